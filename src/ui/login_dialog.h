#pragma once

#include "common/prompts.h"

class QWidget;

// Our stand-in for a driver's login prompt: user and masked password, with
// the driver's own reason for asking. Nothing when the user cancels.
std::optional<Login> askLoginDialog(QWidget *parent, const LoginRequest &request);
