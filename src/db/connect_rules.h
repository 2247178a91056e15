#pragma once

#include <QList>
#include <QString>

struct DiagnosticRecord;

// How a connection string is completed here, where the driver manager has no
// dialogs of its own.
namespace connect_rules {

// True when the string leads to a driver: DSN= with a value, DRIVER= or FILEDSN=.
bool namesDataSource(const QString &connectionString);

// The string with the chosen data source in front and any empty DSN= dropped.
QString withDataSource(const QString &connectionString, const QString &dataSource);

// The string with UID and PWD set to the login given (replacing earlier ones).
QString withLogin(const QString &connectionString, const QString &user, const QString &password);

// The completed string, repaired where it lost its way to the driver: the
// SQLite driver completes a DRIVER= connection as "DSN=;…", and an empty DSN=
// makes unixODBC load some other data source's driver.
QString repairCompleted(const QString &completed, const QString &connectedWith);

// True when the driver refused the login (28000, or 08001 that speaks of the
// password or authentication), so that asking for a login and retrying helps.
bool isLoginFailure(const QList<DiagnosticRecord> &diagnostics);

// The string with KEY=value added at its end, where a driver that reads the
// string left to right lets it win over the same key before it.
QString withAttribute(const QString &connectionString, const QString &key, const QString &value);

// The string without what withAttribute added: the last attribute of that
// key, when it holds that value. One the string held before stays.
QString withoutAddedAttribute(const QString &connectionString, const QString &key, const QString &value);

// A value as a connection string attribute needs it: braced when it holds ";",
// "{", "}" or blanks at its ends.
QString attributeValue(const QString &value);

} // namespace connect_rules
