#pragma once

#include <QString>
#include <QStringList>

// Connection strings in condition files travel between people, and the
// driver manager and the drivers act on some attributes before any query:
// they load libraries, run statements at connect time, or read and write
// files other than the data source. Such a string is checked before anything
// connects with it; strings the user types or picks are the user's own and
// are not checked.
namespace connection_check {

// The attribute that makes the string unsafe to connect with, as written in
// it ("LoadExt", "DRIVER", …); empty when the string is safe. A driver may be
// named only by one of the registered names (odbcinst.ini), never by a path.
QString unsafeAttribute(const QString &connectionString, const QStringList &registeredDrivers);

// What the user is told, naming the attribute.
QString refusalMessage(const QString &attribute);

// One attribute as one of the readings below sees it.
struct Piece {
    QString key;   // trimmed
    QString value; // as written
};

// Every attribute of the string in every way a driver may read it: the
// driver manager's braces, and the plain split at every ";" of the SQLite
// driver. A key may come more than once.
QList<Piece> everyReading(const QString &connectionString);

} // namespace connection_check
