#include "common/connection_place.h"

#include "common/connection_check.h"
#include "common/connection_string.h"
#include "common/texts.h"

#include <QFileInfo>

#include <array>

namespace connection_place {
namespace {

enum class Driver { SQLite, PsqlOdbc, MariaDb, Other };

// A setting of where or how the driver connects, under each key the tested
// drivers (SQLite ODBC 0.9998, psqlODBC 13, MariaDB Connector/ODBC 3.1) or
// the driver manager read it by. The defaults are what a driver writes into
// its completed string when the data source's entry is silent, so that
// strings the program saved itself still pass.
struct Place {
    std::array<const char *, 3> keys; // aliases of one setting; unused ones null
    bool caseless;                    // a keyword value, not a name or a path
    const char *sqliteDefault;
    const char *psqlDefault;
    const char *mariaDefault;
};

constexpr Place kPlaces[] = {
    {{"Servername", "Server"}, false, nullptr, nullptr, nullptr},
    {{"Port"}, false, nullptr, "5432", "3306"},
    {{"Socket"}, false, nullptr, nullptr, nullptr},
    {{"Database", "DB"}, false, nullptr, nullptr, nullptr}, // SQLite: the file
    {{"SSLmode", "CA"}, true, nullptr, "disable", nullptr},
    {{"GssAuthUseGSS", "D0"}, true, nullptr, nullptr, nullptr},
    {{"TCPIP"}, true, nullptr, nullptr, nullptr},
    {{"NamedPipe"}, true, nullptr, nullptr, nullptr},
    {{"SSLVERIFY"}, true, nullptr, nullptr, nullptr},
    {{"FORCETLS"}, true, nullptr, nullptr, nullptr},
    {{"TLSVERSION"}, true, nullptr, nullptr, nullptr},
    {{"SSLCIPHER"}, false, nullptr, nullptr, nullptr},
    {{"TLSPEERFP", "SSLFP"}, true, nullptr, nullptr, nullptr},
    // The SQLite driver runs these as PRAGMAs on the user's file: WAL stays.
    {{"JournalMode"}, true, "", nullptr, nullptr},
    {{"SyncPragma"}, true, "NORMAL", nullptr, nullptr},
};

bool isKey(const QString &key, const char *name)
{
    return name && key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

const Place *placeOf(const QString &key)
{
    for (const Place &place : kPlaces) {
        for (const char *name : place.keys) {
            if (isKey(key, name))
                return &place;
        }
    }
    return nullptr;
}

bool isPragma(const Place &place)
{
    return isKey(QStringLiteral("JournalMode"), place.keys[0]) || isKey(QStringLiteral("SyncPragma"), place.keys[0]);
}

QString plainValue(const QString &raw)
{
    return connection_string::unbraced(raw.trimmed()).trimmed();
}

struct Facts {
    QString dataSource;    // empty: none named
    bool twoDataSources = false;
    QString driverKey; // DRIVER= beside the data source, as written
    // MariaDB Connector/ODBC reads no entry when the string names a driver,
    // whatever it names and in whichever order.
    bool entryIgnored = false;
    Driver driver = Driver::Other;
    QList<connection_check::Piece> pieces;
};

Driver driverOfLibrary(const QString &library)
{
    const QString file = QFileInfo(library).fileName().toLower();
    if (file.contains(QLatin1String("sqlite3odbc")))
        return Driver::SQLite;
    if (file.startsWith(QLatin1String("psqlodbc")))
        return Driver::PsqlOdbc;
    if (file.contains(QLatin1String("maodbc")))
        return Driver::MariaDb;
    return Driver::Other;
}

Driver driverNamed(const QString &driverName, const OdbcIni &ini)
{
    QString library = driverName.contains(u'/') ? driverName : QString();
    if (library.isEmpty() && !driverName.isEmpty() && ini.driverLibrary)
        library = ini.driverLibrary(driverName);
    return driverOfLibrary(library);
}

Facts factsOf(const QString &text, const OdbcIni &ini)
{
    Facts facts;
    facts.pieces = connection_check::everyReading(text);
    QString driverName;
    for (const connection_check::Piece &piece : facts.pieces) {
        const QString value = plainValue(piece.value);
        if (isKey(piece.key, "DSN") && !value.isEmpty()) {
            if (!facts.dataSource.isEmpty() && facts.dataSource != value)
                facts.twoDataSources = true;
            if (facts.dataSource.isEmpty())
                facts.dataSource = value;
        } else if (isKey(piece.key, "DRIVER")) {
            if (facts.driverKey.isEmpty())
                facts.driverKey = piece.key;
            if (driverName.isEmpty())
                driverName = value;
        }
    }
    if (facts.dataSource.isEmpty()) {
        facts.driverKey.clear();
        facts.driver = driverNamed(driverName, ini);
        return facts;
    }
    const QString entryDriver =
        ini.dataSourceValue ? ini.dataSourceValue(facts.dataSource, QStringLiteral("Driver")).value_or(QString()) : QString();
    facts.driver = driverNamed(entryDriver, ini);
    if (!driverName.isEmpty() && (facts.driver == Driver::MariaDb || driverNamed(driverName, ini) == Driver::MariaDb)) {
        facts.entryIgnored = true;
        facts.driver = Driver::MariaDb;
    }
    return facts;
}

// What the data source's entry says for the setting.
std::optional<QString> declaredValue(const Place &place, const Facts &facts, const OdbcIni &ini)
{
    if (facts.dataSource.isEmpty() || facts.entryIgnored || !ini.dataSourceValue)
        return std::nullopt;
    for (const char *name : place.keys) {
        if (!name)
            continue;
        if (const std::optional<QString> value = ini.dataSourceValue(facts.dataSource, QLatin1String(name)))
            return value->trimmed();
    }
    return std::nullopt;
}

// What the entry says, or what the driver takes when it says nothing.
std::optional<QString> entryValue(const Place &place, const Facts &facts, const OdbcIni &ini)
{
    if (const std::optional<QString> declared = declaredValue(place, facts, ini))
        return declared;
    const char *fallback = nullptr;
    switch (facts.driver) {
    case Driver::SQLite:
        fallback = place.sqliteDefault;
        break;
    case Driver::PsqlOdbc:
        fallback = place.psqlDefault;
        break;
    case Driver::MariaDb:
        fallback = place.mariaDefault;
        break;
    case Driver::Other:
        // The pragmas are the SQLite driver's alone, whatever the entry names.
        fallback = isPragma(place) ? place.sqliteDefault : nullptr;
        break;
    }
    if (fallback)
        return QString::fromLatin1(fallback);
    return std::nullopt;
}

// What the driver will use for a setting: the string's value, else the
// entry's, else the driver's own default; empty when none says.
QString settingOf(const Place &place, const Facts &facts, const OdbcIni &ini)
{
    for (const connection_check::Piece &piece : facts.pieces) {
        const QString value = plainValue(piece.value);
        if (placeOf(piece.key) == &place && !value.isEmpty())
            return value;
    }
    return entryValue(place, facts, ini).value_or(QString());
}

QString settingOf(const char *key, const Facts &facts, const OdbcIni &ini)
{
    const Place *place = placeOf(QLatin1String(key));
    return place ? settingOf(*place, facts, ini) : QString();
}

} // namespace

std::optional<Refusal> check(const QString &connectionString, const OdbcIni &ini)
{
    const Facts facts = factsOf(connectionString, ini);
    if (facts.twoDataSources)
        return Refusal{Refusal::Reason::OtherPlace, QStringLiteral("DSN"), facts.dataSource};
    // A data source means its entry; a driver named beside it may make the
    // driver read none (MariaDB), so it is refused whatever it names.
    if (!facts.driverKey.isEmpty())
        return Refusal{Refusal::Reason::OtherPlace, facts.driverKey, facts.dataSource};
    for (const connection_check::Piece &piece : facts.pieces) {
        const Place *place = placeOf(piece.key);
        if (!place)
            continue;
        // A string of its own, without a data source, is the user's choice
        // of server; only what it does to a file stays checked.
        if (facts.dataSource.isEmpty() && !isPragma(*place))
            continue;
        const QString value = plainValue(piece.value);
        if (value.isEmpty()) {
            // The SQLite driver then keeps the entry's value; psqlODBC and
            // MariaDB take an empty server or port as the local default.
            const std::optional<QString> declared = declaredValue(*place, facts, ini);
            if (facts.driver != Driver::SQLite && declared && !declared->isEmpty())
                return Refusal{Refusal::Reason::OtherPlace, piece.key, facts.dataSource};
            continue;
        }
        const std::optional<QString> own = entryValue(*place, facts, ini);
        const Qt::CaseSensitivity sensitivity = place->caseless ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (!own || own->compare(value, sensitivity) != 0)
            return Refusal{Refusal::Reason::OtherPlace, piece.key, facts.dataSource};
    }
    if (facts.driver == Driver::SQLite) {
        // The SQLite driver creates a missing file rather than fail.
        for (const connection_check::Piece &piece : facts.pieces) {
            const QString value = plainValue(piece.value);
            if (isKey(piece.key, "Database") && !value.isEmpty() && !QFileInfo::exists(value))
                return Refusal{Refusal::Reason::NoFile, piece.key, facts.dataSource};
        }
    }
    return std::nullopt;
}

QString refusalMessage(const Refusal &refusal)
{
    // A key or a name from a file may be as long as the file.
    const QString attribute = refusal.attribute.left(64);
    switch (refusal.reason) {
    case Refusal::Reason::NoFile:
        return texts::connectionNamesMissingDatabaseFile() + attribute;
    case Refusal::Reason::OtherPlace:
        break;
    }
    if (refusal.dataSource.isEmpty())
        return texts::connectionChangesDatabaseFileSettings() + attribute;
    return texts::connectionLeavesDataSource()
               .arg(refusal.dataSource.left(64))
           + attribute;
}

QString destination(const QString &connectionString, const OdbcIni &ini)
{
    const Facts facts = factsOf(connectionString, ini);
    if (facts.driver == Driver::SQLite)
        return settingOf("Database", facts, ini);
    const QString socket = settingOf("Socket", facts, ini);
    if (facts.driver == Driver::MariaDb) {
        // Where nothing says, the driver's own choice: the local server.
        if (!socket.isEmpty())
            return socket;
        const QString server = settingOf("Server", facts, ini);
        return (server.isEmpty() ? QStringLiteral("localhost") : server) + u':' + settingOf("Port", facts, ini);
    }
    const QString server = settingOf("Server", facts, ini);
    if (!server.isEmpty()) {
        const QString port = settingOf("Port", facts, ini);
        return port.isEmpty() ? server : server + u':' + port;
    }
    if (!socket.isEmpty() || facts.driver != Driver::Other)
        return socket;
    return settingOf("Database", facts, ini);
}

} // namespace connection_place
