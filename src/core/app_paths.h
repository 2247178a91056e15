#pragma once

#include <QString>

namespace app_paths {

// The folder of the running executable, without a trailing "/".
QString programFolder();

// Where "torvelo.ini" lives: the program folder when it is writable, else the
// user's configuration folder.
QString settingsFilePath(const QString &programFolder);

} // namespace app_paths
