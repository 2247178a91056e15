#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Where a connection string leads: the server, port, socket or database file
// and the way there. A condition file that names a data source may repeat
// what the data source's own entry says (the drivers' completed strings do),
// but may not lead the connection, and the password typed for it, elsewhere.
namespace connection_place {

// What unixODBC's files say, read through the driver manager's installer
// library (db/odbc_ini.h); tests give their own.
struct OdbcIni {
    // The value of a key in a data source's entry (odbc.ini), keys without
    // regard to case; nothing when the entry lacks the key.
    std::function<std::optional<QString>(const QString &dataSource, const QString &key)> dataSourceValue;
    // The library a registered driver loads (odbcinst.ini "Driver"); empty when unknown.
    std::function<QString(const QString &driver)> driverLibrary;
};

struct Refusal {
    enum class Reason {
        OtherPlace, // differs from the data source's entry
        NoFile,     // names a database file that does not exist
    };
    Reason reason = Reason::OtherPlace;
    QString attribute;  // as written in the string
    QString dataSource; // the data source the string names, if any
};

// Why the string, read from a condition file, may not be connected with as
// it is; nothing when it may. A string without a data source is checked only
// for what it does to an SQLite file (journal, sync, a file that is missing).
std::optional<Refusal> check(const QString &connectionString, const OdbcIni &ini);

QString refusalMessage(const Refusal &refusal);

// What a password typed for this string goes to: "host:port", a socket or a
// database file, from the string and else from the data source's entry;
// empty when neither says.
QString destination(const QString &connectionString, const OdbcIni &ini);

} // namespace connection_place
