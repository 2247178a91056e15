#include "db/odbc_catalog.h"

#include "common/codec.h"
#include "db/dbms_traits.h"
#include "db/odbc_session.h"
#include "db/type_codes.h"

#include <sql.h>
#include <sqlext.h>

namespace {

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

TableListing OdbcCatalog::listTables()
{
    TableListing listing;
    auto failed = [&listing](CatalogStep step, const DbStatus &status) {
        listing.failures.append({step, status.error()});
        return listing;
    };
    DbResult<Cursor> opened = m_session.openCursor();
    if (!opened.ok())
        return failed(CatalogStep::TableStatement, opened.status());
    Cursor &cursor = opened.value();
    // Asked before the listing is open: MariaDB may ask its server, which a
    // streamed result still being read keeps busy.
    // The catalog the connection works in, where the driver has one
    // (MariaDB's current database); empty otherwise.
    // A driver without catalogs may not know the attribute at all.
    const DbResult<QByteArray> current = m_session.attributeText(SQL_ATTR_CURRENT_CATALOG);
    if (!current.ok() && !notSupported(current.error()))
        return failed(CatalogStep::Tables, current.status());
    if (const DbStatus status = cursor.tables(); !status.clean())
        return failed(CatalogStep::Tables, status);
    const DbResult<short> columnCount = cursor.columnCount();
    if (!columnCount.status().clean())
        return failed(CatalogStep::TableColumnCount, columnCount.status());

    unsigned short nameColumn = 0, typeColumn = 0, ownerColumn = 0, catalogColumn = 0;
    for (unsigned short column = 1; column <= columnCount.value(); ++column) {
        const DbResult<QString> described = cursor.columnName(column);
        if (!described.status().clean())
            return failed(CatalogStep::TableColumnName, described.status());
        // ODBC 3 names them TABLE_CAT and TABLE_SCHEM, ODBC 2 drivers TABLE_QUALIFIER and TABLE_OWNER.
        const QString &columnName = described.value();
        if (columnName == QLatin1StringView("TABLE_NAME"))
            nameColumn = column;
        else if (columnName == QLatin1StringView("TABLE_TYPE"))
            typeColumn = column;
        else if (columnName == QLatin1StringView("TABLE_SCHEM") || columnName == QLatin1StringView("TABLE_OWNER"))
            ownerColumn = column;
        else if (columnName == QLatin1StringView("TABLE_CAT") || columnName == QLatin1StringView("TABLE_QUALIFIER"))
            catalogColumn = column;
    }
    listing.hasOwners = ownerColumn != 0 ? 1 : 0;

    // MariaDB lists every database's tables under bare names that would then
    // name a table of the current database: keep the current catalog's only.
    const QByteArray catalog = catalogColumn != 0 && current.ok() ? current.value() : QByteArray();

    const bool nameFirst = nameColumn < typeColumn;
    while (cursor.fetch().clean()) {
        // Columns are read left to right: not every driver can go back.
        if (!catalog.isEmpty()) {
            const DbResult<ColumnReader::Value> rowCatalog = cursor.read(catalogColumn);
            if (rowCatalog.ok() && !rowCatalog->isNull && rowCatalog->bytes != QByteArrayView(catalog))
                continue;
        }
        // Each value is taken out at once: the cursor reuses its buffer.
        TableEntry entry;
        if (listing.hasOwners == 1) {
            const DbResult<ColumnReader::Value> owner = cursor.read(ownerColumn);
            if (!owner.ok()) {
                listing.failures.append({CatalogStep::Owner, owner.error()});
                break;
            }
            if (!owner->isNull)
                entry.owner = codec::fromOdbc(owner->bytes);
        }
        bool isTableOrView = false;
        bool nameFailed = false;
        for (const bool readingName : {nameFirst, !nameFirst}) {
            if (readingName) {
                const DbResult<ColumnReader::Value> name = cursor.read(nameColumn);
                nameFailed = !name.ok();
                if (nameFailed) {
                    listing.failures.append({CatalogStep::TableName, name.error()});
                    break;
                }
                entry.name = codec::fromOdbc(name->bytes);
            } else {
                const DbResult<ColumnReader::Value> type = cursor.read(typeColumn);
                if (!type.ok())
                    return failed(CatalogStep::TableType, type.status());
                isTableOrView = type->bytes == QByteArrayView("TABLE") || type->bytes == QByteArrayView("VIEW");
            }
        }
        if (nameFailed)
            break;
        if (!isTableOrView)
            continue;
        listing.tables.append(entry);
    }
    if (const DbStatus closed = cursor.close(); !closed.clean())
        listing.failures.append({CatalogStep::CloseTables, closed.error()});
    return listing;
}

ColumnListing OdbcCatalog::listColumns(const TableEntry &table, qint16 hasOwners)
{
    ColumnListing listing;
    const QString name = table.name.trimmed();
    listing.owner = hasOwners == 1 ? table.owner : QString();

    DbResult<Cursor> opened = m_session.openCursor();
    if (!opened.ok()) {
        listing.failures.append({CatalogStep::ColumnStatement, opened.error()});
        return listing;
    }
    Cursor &cursor = opened.value();

    // The owner narrows the listing to this table alone: without it PostgreSQL
    // looks only on its search path, and same-named tables of other owners mix in.
    // A driver without an escape takes the name as it is.
    const DbResult<QByteArray> escape = m_session.infoText(SQL_SEARCH_PATTERN_ESCAPE);
    if (!escape.ok() && !notSupported(escape.error())) {
        listing.failures.append({CatalogStep::Columns, escape.error()});
        return listing;
    }
    const QByteArray escapeText = escape.ok() ? escape.value() : QByteArray();
    const DbStatus status = cursor.columns(escapePattern(codec::toOdbc(listing.owner), escapeText),
                                           escapePattern(codec::toOdbc(name), escapeText));
    if (!status.clean()) {
        listing.failures.append({CatalogStep::Columns, status.error()});
        return listing;
    }
    listing.tableReference = tableReferenceOf(table, hasOwners);

    while (cursor.fetch().clean()) {
        ColumnEntry entry;
        // Their return codes are not looked at: a value not read is empty.
        const DbResult<ColumnReader::Value> columnName = cursor.read(4);
        entry.name = columnName.ok() ? codec::fromOdbc(columnName->bytes) : QString();
        const DbResult<ColumnReader::Value> dataType = cursor.read(5);
        entry.typeCode = dataType.ok() ? type_codes::fromDriver(dataType->toByteArray().trimmed().toShort()) : 0;
        listing.columns.append(entry);
    }
    if (const DbStatus closed = cursor.close(); !closed.clean())
        listing.failures.append({CatalogStep::CloseColumns, closed.error()});
    return listing;
}

DistinctValueListing OdbcCatalog::listValues(const QString &statement)
{
    DistinctValueListing listing;
    DbResult<Cursor> opened = m_session.openCursor();
    if (!opened.ok()) {
        listing.failures.append({CatalogStep::ValueStatement, opened.error()});
        return listing;
    }
    Cursor &cursor = opened.value();
    if (const DbStatus executed = cursor.execute(statement); !executed.clean()) {
        listing.failures.append({CatalogStep::ValueQuery, executed.error()});
        cursor.close(); // its result adds nothing: the failure is reported already
        listing.statementFailed = true;
        return listing;
    }
    while (cursor.fetch().clean()) {
        const DbResult<ColumnReader::Value> value = cursor.read(1);
        if (!value.ok()) {
            listing.failures.append({CatalogStep::Value, value.error()});
            return listing;
        }
        // A text ends at its first NUL (MariaDB hands binary values over raw).
        const qsizetype nul = value->bytes.indexOf('\0');
        listing.values.append(codec::fromOdbc(nul < 0 ? value->bytes : value->bytes.first(nul)));
        listing.nulls.append(value->isNull);
    }
    if (const DbStatus closed = cursor.close(); !closed.clean())
        listing.failures.append({CatalogStep::CloseValues, closed.error()});
    return listing;
}

IdentifierRules OdbcCatalog::identifierRules()
{
    return IdentifierRules::of(m_session);
}

bool OdbcCatalog::stringsKeepBackslashes()
{
    return ::stringsKeepBackslashes(m_session);
}

bool OdbcCatalog::keepsDatesAsIsoText()
{
    return ::keepsDatesAsIsoText(m_session);
}
