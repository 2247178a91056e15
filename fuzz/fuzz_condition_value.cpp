#include "db/identifiers.h"
#include "sql/condition_value.h"
#include "sql/query_guard.h"
#include "sql/statement_builder.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

// A value the grammar accepts is one literal: the statement built around it,
// with any operator, is one statement as the database reads it, and a ";"
// after the value is never taken for part of it. The first byte picks the
// operator and the second value's use; the rest is the value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int op = data[0] % 8;
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    struct Reading {
        SqlDialect dialect;
        IdentifierRules names;
    };
    const Reading readings[] = {
        {{QChar(u'"'), false}, IdentifierRules(QStringLiteral("\""), IdentifierRules::Folding::ToLower)},
        {{QChar(u'`'), true}, IdentifierRules(QStringLiteral("`"), IdentifierRules::Folding::None)},
        {{}, IdentifierRules(QStringLiteral("\""), IdentifierRules::Folding::None)},
    };
    for (const Reading &r : readings) {
        using condition_value::Form;
        for (const Form form : {Form::Value, Form::SecondValue, Form::Pattern}) {
            if (condition_value::check(value, form, r.dialect) != condition_value::Problem::None)
                continue;
            if (isSingleStatement(value + QStringLiteral("; DELETE FROM t"), r.dialect))
                std::abort();
            StatementDesign design;
            design.selectedItems = {{QStringLiteral("a;b"), 12, false}, {QStringLiteral("x -- y:合計<c'd>"), 4, false}};
            design.tableName = QStringLiteral("t\"`");
            DesignedCondition c;
            c.columnName = QStringLiteral("c");
            c.operatorIndex = qint16(form == Form::Pattern ? 7 : form == Form::SecondValue ? 6 : op);
            c.value1 = c.operatorIndex == 6 ? QStringLiteral("1") : value;
            c.value2 = value;
            design.conditions = {c, c};
            const QString sql = buildStatement(design, r.names, QDate(2024, 6, 1));
            if (!isSingleStatement(sql, r.dialect))
                std::abort();
            if (isSingleStatement(sql + QStringLiteral("; DELETE FROM t"), r.dialect))
                std::abort();
        }
    }
    return 0;
}
