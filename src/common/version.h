#pragma once

#include <QString>

namespace version {

inline constexpr int kMajor = 2;
inline constexpr int kMinor = 1;
inline constexpr int kRevision = 813;

// "Ver.2.1": what the designer's version button shows.
inline QString VersionText()
{
    return QStringLiteral("Ver.%1.%2").arg(kMajor).arg(kMinor);
}

// "2.1.813": what the about window shows.
inline QString fullVersion()
{
    return QStringLiteral("%1.%2.%3").arg(kMajor).arg(kMinor).arg(kRevision);
}

} // namespace version
