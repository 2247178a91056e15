#include "common/codec.h"
#include "common/connection_string.h"
#include "condfile/condition_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// What a text becomes on its way through a file.
QString throughFile(const QString &text)
{
    return codec::fromCp932(codec::toCp932(text));
}

bool sameDesign(const QueryDesign &a, const QueryDesign &b)
{
    const auto sameKey = [](const SortKeyRow &x, const SortKeyRow &y) {
        return x.columnName == y.columnName && x.orderIndex == y.orderIndex;
    };
    const auto sameCondition = [](const ConditionRow &x, const ConditionRow &y) {
        return x.columnName == y.columnName && x.operatorIndex == y.operatorIndex && x.value1 == y.value1
            && x.value2 == y.value2 && x.joinOr == y.joinOr;
    };
    return a.comment == b.comment && a.tableName == b.tableName && a.selectedItems == b.selectedItems
        && std::equal(a.sortKeys.begin(), a.sortKeys.end(), b.sortKeys.begin(), b.sortKeys.end(), sameKey)
        && std::equal(a.conditions.begin(), a.conditions.end(), b.conditions.begin(), b.conditions.end(), sameCondition);
}

bool sameCarriedSettings(const Settings &a, const Settings &b)
{
    return a.dataSourceName == b.dataSourceName && a.connectionString == b.connectionString
        && a.csvFileName == b.csvFileName && a.excelFileName == b.excelFileName && a.showStatement == b.showStatement
        && a.writeHeader == b.writeHeader && a.sheet == b.sheet && a.columnPosition == b.columnPosition
        && a.rowPosition == b.rowPosition && a.maxRecords == b.maxRecords && a.clearToMax == b.clearToMax;
}

// The design as it must come back from a file written of it.
void expectAfterWriting(QueryDesign &design, Settings &settings)
{
    design.comment = throughFile(design.comment);
    design.tableName = throughFile(design.tableName);
    for (QString &item : design.selectedItems)
        item = throughFile(item);
    for (SortKeyRow &key : design.sortKeys)
        key.columnName = throughFile(key.columnName);
    for (ConditionRow &condition : design.conditions) {
        condition.columnName = throughFile(condition.columnName);
        condition.value1 = throughFile(condition.value1);
        condition.value2 = throughFile(condition.value2);
    }
    settings.dataSourceName = throughFile(settings.dataSourceName);
    settings.connectionString = throughFile(connection_string::withoutPassword(settings.connectionString));
    settings.csvFileName = throughFile(settings.csvFileName);
    settings.excelFileName = throughFile(settings.excelFileName);
    settings.sheet = throughFile(settings.sheet);
}

} // namespace

// Whatever a file holds, reading never crashes, and what we write of the
// result reads back the same: numbers and list lengths exactly, texts as CP932
// holds them, the connection string without a password. Writing that again
// gives the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QueryDesign design;
    Settings settings;
    if (readConditionBytes(bytes, design, settings) != 0)
        return 0;

    const QByteArray written = conditionFileBytes(design, settings);
    QueryDesign again;
    Settings againSettings;
    if (readConditionBytes(written, again, againSettings) != 0)
        std::abort();
    expectAfterWriting(design, settings);
    if (!sameDesign(again, design) || !sameCarriedSettings(againSettings, settings))
        std::abort();
    if (connection_string::value(againSettings.connectionString, QStringLiteral("PWD"))
        || connection_string::value(againSettings.connectionString, QStringLiteral("PASSWORD")))
        std::abort();
    if (conditionFileBytes(again, againSettings) != written)
        std::abort();
    return 0;
}
