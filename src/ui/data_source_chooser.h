#pragma once

#include "common/prompts.h"

class QWidget;

// Our stand-in for the driver manager's data source selection: the user and
// system data sources unixODBC knows, with their drivers. Nothing when the
// user cancels.
std::optional<QString> chooseDataSourceDialog(QWidget *parent, const QList<DataSourceInfo> &sources);
