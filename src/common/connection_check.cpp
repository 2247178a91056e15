#include "common/connection_check.h"

#include "common/connection_string.h"
#include "common/texts.h"

#include <QRegularExpression>

#include <array>

namespace connection_check {
namespace {

enum class Rule {
    Present,      // acted on even when empty
    NonEmpty,     // acted on when it holds a value
    ZeroOnly,     // anything but 0 switches on a log file
    JournalMode,  // pasted into a PRAGMA by the SQLite driver
    SyncPragma,   // likewise
    MariaOptions, // a bit mask with a debug log and option-file bits
};

struct Entry {
    const char *key;
    Rule rule;
};

// Every attribute of the driver manager and the tested drivers (SQLite ODBC
// 0.9998, psqlODBC 13, MariaDB Connector/ODBC 3.1) that loads code, runs
// statements, or reads or writes other files; aliases and abbreviations
// included. Keys compare without regard to case.
constexpr std::array kUnsafe = {
    // unixODBC
    Entry{"FILEDSN", Rule::Present},     // reads a file DSN from any path and adds its attributes
    Entry{"SAVEFILE", Rule::Present},    // writes a file DSN to any path
    Entry{"DMEnvAttr", Rule::Present},   // sets environment variables (putenv)
    Entry{"DMConnAttr", Rule::Present},  // sets any connection attribute, trace files included
    Entry{"DMStmtAttr", Rule::Present},  // sets any statement attribute
    // SQLite ODBC
    Entry{"LoadExt", Rule::NonEmpty},    // loads extension libraries
    Entry{"Tracefile", Rule::NonEmpty},  // appends every statement to any file
    Entry{"JournalMode", Rule::JournalMode},
    Entry{"SyncPragma", Rule::SyncPragma},
    // psqlODBC
    Entry{"ConnSettings", Rule::NonEmpty}, // statements run at connect
    Entry{"A6", Rule::NonEmpty},
    Entry{"pqopt", Rule::NonEmpty},        // any libpq option: passfile, service, sslkey, options …
    Entry{"D5", Rule::NonEmpty},
    Entry{"CX", Rule::NonEmpty},           // packed options, the log files among them
    Entry{"Debug", Rule::ZeroOnly},        // writes a log file
    Entry{"B2", Rule::ZeroOnly},
    Entry{"CommLog", Rule::ZeroOnly},      // writes a log of every statement
    Entry{"B3", Rule::ZeroOnly},
    // MariaDB Connector/ODBC
    Entry{"INITSTMT", Rule::NonEmpty},     // a statement run at connect
    Entry{"PLUGIN_DIR", Rule::NonEmpty},   // loads authentication plugins from there
    Entry{"USE_MYCNF", Rule::ZeroOnly},    // reads the option files, which can set all of the above
    Entry{"OPTIONS", Rule::MariaOptions},
    Entry{"OPTION", Rule::MariaOptions},
    Entry{"SSLKEY", Rule::NonEmpty},       // files read for TLS
    Entry{"SSLCERT", Rule::NonEmpty},
    Entry{"SSLCA", Rule::NonEmpty},
    Entry{"SSLCAPATH", Rule::NonEmpty},
    Entry{"SSLCRL", Rule::NonEmpty},
    Entry{"SSLCRLPATH", Rule::NonEmpty},
    Entry{"SERVERKEY", Rule::NonEmpty},
    Entry{"TLSPEERFPLIST", Rule::NonEmpty},
    Entry{"SSLFPLIST", Rule::NonEmpty},
    Entry{"TRACE", Rule::NonEmpty},
};

bool acceptable(Rule rule, const QString &rawValue)
{
    const QString value = connection_string::unbraced(rawValue.trimmed());
    switch (rule) {
    case Rule::Present:
        return false;
    case Rule::NonEmpty:
        return rawValue.trimmed().isEmpty();
    case Rule::ZeroOnly:
        return value.isEmpty() || value == QLatin1String("0");
    case Rule::JournalMode: {
        static const QRegularExpression modes(QStringLiteral("^(|DELETE|TRUNCATE|PERSIST|MEMORY|WAL|OFF)$"),
                                              QRegularExpression::CaseInsensitiveOption);
        return modes.match(rawValue).hasMatch();
    }
    case Rule::SyncPragma: {
        static const QRegularExpression levels(QStringLiteral("^(|OFF|NORMAL|FULL|EXTRA|[0-3])$"),
                                               QRegularExpression::CaseInsensitiveOption);
        return levels.match(rawValue).hasMatch();
    }
    case Rule::MariaOptions: {
        if (value.isEmpty())
            return true;
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
        if (!digits.match(value).hasMatch())
            return false;
        constexpr quint64 kDebugLog = 4;
        constexpr quint64 kOptionFiles = 65536;
        return (value.toULongLong() & (kDebugLog | kOptionFiles)) == 0;
    }
    }
    return false;
}

// Each driver splits the string its own way: the driver manager honours
// braces after "=", the SQLite driver ignores them and splits at every ";",
// MariaDB trims keys and values. Every reading is checked, every occurrence
// of a key, so that no attribute hides from one reading inside another.
QList<Piece> naivePieces(const QString &text)
{
    QList<Piece> pieces;
    for (const QString &part : text.split(u';')) {
        const qsizetype eq = part.indexOf(u'=');
        pieces.append(eq < 0 ? Piece{part.trimmed(), QString()} : Piece{part.left(eq).trimmed(), part.mid(eq + 1)});
    }
    return pieces;
}

QList<Piece> bracedPieces(const QString &text, bool &wellFormed)
{
    QList<Piece> pieces;
    wellFormed = true;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        const qsizetype eq = text.indexOf(u'=', pos);
        if (eq < 0) {
            pieces.append({text.mid(pos).trimmed(), QString()});
            break;
        }
        const QString key = text.mid(pos, eq - pos);
        // The driver manager reads a key up to "=", a ";" included.
        if (key.contains(u'{') || key.contains(u'}'))
            wellFormed = false;
        qsizetype end = eq + 1;
        if (end < size && text[end] == u'{') {
            ++end;
            for (;; ++end) {
                if (end >= size) {
                    wellFormed = false;
                    break;
                }
                if (text[end] == u'}') {
                    if (end + 1 < size && text[end + 1] == u'}') {
                        ++end;
                        continue;
                    }
                    ++end;
                    break;
                }
            }
            // MariaDB skips one character after "}", whatever it is.
            if (end < size && text[end] != u';')
                wellFormed = false;
        } else {
            while (end < size && text[end] != u';')
                ++end;
        }
        for (const QString &part : key.split(u';'))
            pieces.append({part.trimmed(), QString()});
        pieces.last().value = text.mid(eq + 1, end - eq - 1);
        pos = end + 1;
    }
    return pieces;
}

QString checkPiece(const Piece &piece, const QStringList &registeredDrivers)
{
    if (piece.key.compare(QLatin1String("DRIVER"), Qt::CaseInsensitive) == 0) {
        // Any other value is handed to the library loader as it is.
        const QString name = connection_string::unbraced(piece.value.trimmed());
        for (const QString &registered : registeredDrivers) {
            if (registered.compare(name, Qt::CaseInsensitive) == 0)
                return {};
        }
        return piece.key;
    }
    for (const Entry &entry : kUnsafe) {
        if (piece.key.compare(QLatin1String(entry.key), Qt::CaseInsensitive) == 0 && !acceptable(entry.rule, piece.value))
            return piece.key;
    }
    return {};
}

} // namespace

QString unsafeAttribute(const QString &connectionString, const QStringList &registeredDrivers)
{
    for (const QChar c : connectionString) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return texts::controlCharacterAttribute();
    }
    bool wellFormed = true;
    const QList<Piece> braced = bracedPieces(connectionString, wellFormed);
    for (const QList<Piece> &reading : {braced, naivePieces(connectionString)}) {
        for (const Piece &piece : reading) {
            const QString unsafe = checkPiece(piece, registeredDrivers);
            if (!unsafe.isEmpty())
                return unsafe;
        }
    }
    if (!wellFormed)
        return QStringLiteral("{ }");
    return {};
}

QList<Piece> everyReading(const QString &connectionString)
{
    bool wellFormed = true;
    return bracedPieces(connectionString, wellFormed) + naivePieces(connectionString);
}

QString refusalMessage(const QString &attribute)
{
    return texts::connectionAttributeUnsafe()
           + attribute.left(64); // a key from a file may be as long as the file
}

} // namespace connection_check
