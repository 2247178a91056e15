#pragma once

#include <string>

// The system's text for an error number in the user's language (LANG,
// LC_MESSAGES, LC_ALL), as UTF-8 whatever the locale's own character set:
// the messages around it are UTF-8. The program's own locale stays "C", so
// numbers are still read and written with a full stop.
std::string systemErrorText(int error);
