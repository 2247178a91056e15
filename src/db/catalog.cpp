#include "db/catalog.h"

#include "common/codec.h"
#include "common/prompts.h"
#include "db/column_reader.h"
#include "db/odbc_session.h"

#include <sql.h>
#include <sqlext.h>

namespace {

QString errorWithDetails(OdbcSession &session, const QString &message)
{
    return message + u'\r' + session.Odbc_ErrText();
}

// The catalog the connection works in, where the driver has one (MariaDB's
// current database); empty otherwise.
QByteArray currentCatalog(OdbcSession &session)
{
    QByteArray name(1024, '\0');
    SQLINTEGER length = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(session.connHandle.get(), SQL_ATTR_CURRENT_CATALOG, name.data(),
                                         SQLINTEGER(name.size()), &length)))
        return {};
    const qsizetype nul = name.indexOf('\0');
    return nul < 0 ? name : name.left(nul);
}

QByteArray searchPatternEscape(OdbcSession &session)
{
    char escape[16] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(session.connHandle.get(), SQL_SEARCH_PATTERN_ESCAPE, escape, SQLSMALLINT(sizeof escape), &length)))
        return {};
    return QByteArray(escape);
}

// Catalog arguments are LIKE patterns: "_" and "%" in a real name must not
// match other names.
QByteArray escapePattern(const QByteArray &name, const QByteArray &escape)
{
    if (escape.isEmpty())
        return name;
    QByteArray out;
    out.reserve(name.size() + 8);
    for (const char c : name) {
        if (c == '_' || c == '%' || escape.contains(c))
            out += escape;
        out += c;
    }
    return out;
}

} // namespace

QString tableReferenceOf(const TableEntry &table, qint16 hasOwners)
{
    const QString name = table.name.trimmed();
    if (hasOwners == 1 && !table.owner.isEmpty())
        return table.owner + u'.' + name;
    return name;
}

TableListing Table_List(OdbcSession &session)
{
    Prompts &prompts = session.prompts();
    TableListing listing;
    if (!session.allocStatement())
        endProgram(prompts, QStringLiteral("SQL TABLE Get Memory Error(No.1)"));
    void *stmt = session.stmtHandle.get();
    // Asked before the listing is open: MariaDB may ask its server, which a
    // streamed result still being read keeps busy.
    const QByteArray current = currentCatalog(session);
    if (SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0) != SQL_SUCCESS)
        endProgram(prompts, QStringLiteral("SQL TABLE Get Error(No.2)"));
    SQLSMALLINT columnCount = 0;
    if (SQLNumResultCols(stmt, &columnCount) != SQL_SUCCESS)
        endProgram(prompts, QStringLiteral("SQL TABLE Get Error(No.3)"));

    SQLUSMALLINT nameColumn = 0, typeColumn = 0, ownerColumn = 0, catalogColumn = 0;
    for (SQLUSMALLINT column = 1; column <= columnCount; ++column) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, dataType = 0, scale = 0, nullable = 0;
        SQLULEN size = 0;
        if (SQLDescribeCol(stmt, column, name, SQLSMALLINT(sizeof name), &nameLength, &dataType, &size, &scale, &nullable) != SQL_SUCCESS)
            endProgram(prompts, QStringLiteral("SQL TABLE Get Error(No.4)"));
        const QByteArray columnName(reinterpret_cast<const char *>(name));
        if (columnName == "TABLE_NAME")
            nameColumn = column;
        else if (columnName == "TABLE_TYPE")
            typeColumn = column;
        else if (columnName == "TABLE_SCHEM" || columnName == "TABLE_OWNER")
            ownerColumn = column;
        else if (columnName == "TABLE_CAT" || columnName == "TABLE_QUALIFIER")
            catalogColumn = column;
    }
    listing.hasOwners = ownerColumn != 0 ? 1 : 0;

    // MariaDB lists every database's tables under bare names that would then
    // name a table of the current database: keep the current catalog's only.
    const QByteArray catalog = catalogColumn != 0 ? current : QByteArray();

    ColumnReader reader;
    const bool nameFirst = nameColumn < typeColumn;
    while (SQLFetch(stmt) == SQL_SUCCESS) {
        // Columns are read left to right: not every driver can go back.
        if (!catalog.isEmpty()) {
            const ColumnReader::Value rowCatalog = reader.read(stmt, catalogColumn);
            if (rowCatalog.rc == SQL_SUCCESS && !rowCatalog.isNull && rowCatalog.bytes != QByteArrayView(catalog))
                continue;
        }
        // Each value is taken out at once: the reader reuses its buffer.
        TableEntry entry;
        if (listing.hasOwners == 1) {
            const ColumnReader::Value owner = reader.read(stmt, ownerColumn);
            if (owner.rc != SQL_SUCCESS) {
                prompts.showMessage(errorWithDetails(session, QStringLiteral("SQL INFO(OWNER) Get Error")));
                break;
            }
            if (!owner.isNull)
                entry.owner = codec::fromOdbc(owner.bytes);
        }
        bool isTableOrView = false;
        bool nameFailed = false;
        for (const bool readingName : {nameFirst, !nameFirst}) {
            if (readingName) {
                const ColumnReader::Value name = reader.read(stmt, nameColumn);
                nameFailed = name.rc != SQL_SUCCESS;
                if (nameFailed)
                    break;
                entry.name = codec::fromOdbc(name.bytes);
            } else {
                const ColumnReader::Value type = reader.read(stmt, typeColumn);
                if (type.rc != SQL_SUCCESS)
                    endProgram(prompts, errorWithDetails(session, QStringLiteral("SQL TABLE Get Error(No.5)")));
                isTableOrView = type.bytes == QByteArrayView("TABLE") || type.bytes == QByteArrayView("VIEW");
            }
        }
        if (nameFailed) {
            prompts.showMessage(errorWithDetails(session, QStringLiteral("SQL TABLE Get Error(No.6)")));
            break;
        }
        if (!isTableOrView)
            continue;
        listing.tables.append(entry);
    }
    if (session.closeCursor() != SQL_SUCCESS)
        endProgram(prompts, QStringLiteral("SQL TABLE Get Error(No.7)"));
    return listing;
}

ColumnListing Column_List(OdbcSession &session, const TableEntry &table, qint16 hasOwners)
{
    Prompts &prompts = session.prompts();
    ColumnListing listing;
    const QString name = table.name.trimmed();
    listing.owner = hasOwners == 1 ? table.owner : QString();

    if (!session.allocStatement())
        endProgram(prompts, QStringLiteral("SQL TABLE Get Memory Error"));
    void *stmt = session.stmtHandle.get();

    // The owner narrows the listing to this table alone: without it PostgreSQL
    // looks only on its search path, and same-named tables of other owners mix in.
    const QByteArray escape = searchPatternEscape(session);
    const QByteArray tablePattern = escapePattern(codec::toOdbc(name), escape);
    const QByteArray ownerPattern = escapePattern(codec::toOdbc(listing.owner), escape);
    auto text = [](const QByteArray &bytes) { return reinterpret_cast<SQLCHAR *>(const_cast<char *>(bytes.constData())); };
    const SQLRETURN rc = SQLColumns(stmt, nullptr, 0,
                                    ownerPattern.isEmpty() ? nullptr : text(ownerPattern), SQLSMALLINT(ownerPattern.size()),
                                    text(tablePattern), SQLSMALLINT(tablePattern.size()), nullptr, 0);
    if (rc != SQL_SUCCESS)
        endProgram(prompts, QStringLiteral("Get Column Error!!") + session.Odbc_ErrText());
    listing.tableReference = tableReferenceOf(table, hasOwners);

    ColumnReader reader;
    while (SQLFetch(stmt) == SQL_SUCCESS) {
        ColumnEntry entry;
        entry.name = codec::fromOdbc(reader.read(stmt, 4).bytes);
        entry.typeCode = reader.read(stmt, 5).toByteArray().trimmed().toShort();
        listing.columns.append(entry);
    }
    if (session.closeCursor() != SQL_SUCCESS)
        endProgram(prompts, QStringLiteral("SQL TABLE Get Error"));
    return listing;
}
