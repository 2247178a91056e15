#include "designer/detail_exchange.h"

#include "common/prompts.h"
#include "db/type_codes.h"
#include "designer/texts.h"

namespace {

QString enclosed(const QString &value, QChar quote)
{
    QString inner = value;
    if (quote == u'\'')
        inner.replace(QStringLiteral("'"), QStringLiteral("''"));
    return quote + inner + quote;
}

// The part of a date/time value that the extraction keeps. A time column's
// values have no date in front to cut away, and a value without a time part
// stays whole rather than becoming an empty literal.
QString extracted(const QString &value, qint16 normalisedCode, qint16 extractMode)
{
    if (normalisedCode == 10)
        return value;
    QString part = value;
    if (extractMode == 0)
        part = value.left(10);
    else if (extractMode == 2)
        part = value.mid(10).trimmed();
    return part.isEmpty() ? value : part;
}

} // namespace

DetailTarget detailTargetOf(int buttonIndex)
{
    return {buttonIndex / 2, buttonIndex % 2 == 1};
}

bool prepareDetail(DetailExchange &exchange, const DetailSource &source, Prompts &prompts)
{
    // Cleared first: a refused opening must not hand over an earlier result.
    exchange.resultText.clear();
    if (source.tableName.isEmpty()) {
        prompts.showMessage(texts::specifyTable());
        return false;
    }
    exchange.sourceTable = source.tableReference;
    exchange.sourceOwner = source.owner;
    exchange.sourceTableName = source.tableName.trimmed();
    if (source.columnName.isEmpty()) {
        prompts.showMessage(texts::specifyColumn());
        return false;
    }
    exchange.sourceColumn = source.columnName.trimmed();
    exchange.sourceTypeCode = source.typeCode;
    exchange.isDateColumn = type_codes::typeClass(source.typeCode) == type_codes::TypeClass::DateTime;
    return true;
}

QString formatDetailResult(const QString &resultText, qint16 typeCode, bool odbcNotation, qint16 extractMode)
{
    const qint16 code = type_codes::normalise(typeCode);
    switch (type_codes::typeClass(code)) {
    case type_codes::TypeClass::DateTime:
        return enclosed(extracted(resultText, code, extractMode), odbcNotation ? u'\'' : u'#');
    case type_codes::TypeClass::Text:
        return enclosed(resultText, u'\'');
    default:
        return resultText;
    }
}

QString detailValueBoxText(const DetailExchange &exchange, const QString &currentText)
{
    if (exchange.resultText.isEmpty())
        return currentText;
    return formatDetailResult(exchange.resultText, exchange.sourceTypeCode, exchange.odbcNotation, exchange.extractMode);
}
