#include "sql/check_design.h"

#include "core/query_design.h"
#include "db/type_codes.h"
#include "sql/condition_value.h"

#include <QRegularExpression>

namespace {

bool enclosedIn(const QString &value, QChar c)
{
    return !value.isEmpty() && value.front() == c && value.back() == c;
}

bool isNullWord(const QString &value)
{
    return value.toUpper() == QLatin1String("NULL");
}

bool isNumber(const QString &value)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return number.match(value).hasMatch();
}

QString indexed(const char *name, int row)
{
    return QString::fromLatin1(name) + QString::number(row);
}

DesignCheck checkDesignAsTyped(const StatementDesign &design)
{
    auto fail = [](QStringView message, QString focus) {
        return DesignCheck{message.toString(), std::move(focus)};
    };

    if (design.selectedItems.isEmpty())
        return fail(u"選択項目は最低１項目選んでください", QStringLiteral("lstSelected"));

    for (const DesignedCondition &c : design.conditions) {
        const int row = c.row;
        const QString first = c.value1.trimmed();
        if (first.isEmpty())
            return fail(u"検索条件を入力してください", indexed("txtKey1", row));
        QString second;
        if (c.value2Open) {
            second = c.value2.trimmed();
            if (second.isEmpty())
                return fail(u"検索条件を入力してください", indexed("txtKey2", row));
        }
        const type_codes::TypeClass typeClass = type_codes::typeClass(c.typeCode);
        if (c.operatorIndex == design::OpFuzzy) {
            if (typeClass != type_codes::TypeClass::Text)
                return fail(u"曖昧検索はテキスト以外にはできません", indexed("cmbPtn", row));
            static const QRegularExpression wildcard(QStringLiteral("[%_*?]"));
            if (!first.contains(wildcard))
                return fail(u"曖昧検索には'％(＊）'か'＿（？）'の記号が必要です", indexed("cmbPtn", row));
        }
        switch (typeClass) {
        case type_codes::TypeClass::Text:
            if (!enclosedIn(first, u'\'') && !isNullWord(first))
                return fail(u"テキストデータは’で括ってください", indexed("txtKey1", row));
            if (!second.isEmpty() && !enclosedIn(second, u'\''))
                return fail(u"テキストデータは’で括ってください", indexed("txtKey2", row));
            break;
        case type_codes::TypeClass::Numeric:
            if (!isNumber(first) && !isNullWord(first))
                return fail(u"数字を入力してください", indexed("txtKey1", row));
            if (!second.isEmpty() && !isNumber(second))
                return fail(u"数字を入力してください", indexed("txtKey2", row));
            break;
        case type_codes::TypeClass::DateTime:
            if (!enclosedIn(first, u'#') && !enclosedIn(first, u'\'') && !isNullWord(first))
                return fail(u"日付データは’または＃で括ってください", indexed("txtKey1", row));
            if (!second.isEmpty() && !enclosedIn(second, u'#') && !enclosedIn(second, u'\''))
                return fail(u"日付データは’または＃で括ってください", indexed("txtKey2", row));
            break;
        case type_codes::TypeClass::None:
            break;
        }
    }

    if (!design.rowLimitAsked)
        return {}; // "行わない" means no limit, whatever an earlier run used
    // The box may hold line breaks; anything but a whole number is no limit the user could mean.
    bool ok = false;
    const qint32 limit = design.rowLimitText.trimmed().toInt(&ok);
    if (!ok || limit < 0)
        return fail(u"最大取得件数をセットしてください", QStringLiteral("txtMax"));
    DesignCheck accepted;
    accepted.rowLimit = limit;
    return accepted;
}

DesignCheck checkValues(const StatementDesign &design, const IdentifierRules &names, const SqlDialect &dialect)
{
    // The checks above look only at a value's ends; what they let through
    // must still be one literal, or a shared design could add to the query.
    DesignCheck checked = checkDesignAsTyped(design);
    if (!checked.message.isEmpty())
        return checked;
    auto fail = [](const QString &message, QString focus) { return DesignCheck{message, std::move(focus)}; };
    for (const DesignedCondition &c : design.conditions) {
        const bool pattern = c.operatorIndex == design::OpFuzzy;
        auto refusal = [&](condition_value::Problem problem) {
            return QStringLiteral("検索条件%1行目の値が正しくありません（%2）").arg(c.row + 1).arg(condition_value::reason(problem));
        };
        using condition_value::Form;
        using condition_value::Problem;
        if (const Problem p = condition_value::check(c.value1, pattern ? Form::Pattern : Form::Value, dialect); p != Problem::None)
            return fail(refusal(p), indexed("txtKey1", c.row));
        if (c.operatorIndex != design::OpRange)
            continue;
        // The checks above let a column of no class take anything, the null word included.
        const Form second = type_codes::typeClass(c.typeCode) == type_codes::TypeClass::None ? Form::Value : Form::SecondValue;
        if (const Problem p = condition_value::check(c.value2, second, dialect); p != Problem::None)
            return fail(refusal(p), indexed("txtKey2", c.row));
    }
    // An alias is a name, written as one identifier.
    for (qsizetype i = 0; i < design.selectedItems.size(); ++i) {
        const design::SelectedItem item = design::parseSelectedItem(design.selectedItems.at(i).text);
        if (!item.aggregate)
            continue;
        if (item.alias.isEmpty())
            return fail(QStringLiteral("別名を指定してください"), QStringLiteral("lstSelected"));
        if (!design::isAliasText(item.alias))
            return fail(QStringLiteral("選択項目%1番目の別名に「:」「<」「>」や制御文字は使用できません").arg(i + 1),
                        QStringLiteral("lstSelected"));
        if (!names.isRegular(item.alias) && names.quoted(item.alias) == item.alias)
            return fail(QStringLiteral("選択項目%1番目の別名は、このデータソースでは英数字と「_」だけで書いてください").arg(i + 1),
                        QStringLiteral("lstSelected"));
    }
    return checked;
}

} // namespace

DesignCheck checkStatementDesign(const StatementDesign &design, const IdentifierRules &names, const SqlDialect &dialect)
{
    DesignCheck checked = checkValues(design, names, dialect);
    // A refused value that holds a full-width character was most likely
    // typed with the input method on: say which character it is.
    for (const DesignedCondition &c : design.conditions) {
        const QString *value = checked.focus == indexed("txtKey1", c.row) ? &c.value1
                             : checked.focus == indexed("txtKey2", c.row) ? &c.value2
                                                                         : nullptr;
        if (!value)
            continue;
        const QChar wide = condition_value::fullWidthCharacter(*value);
        if (!wide.isNull())
            checked.message += QStringLiteral("（全角の %1 が含まれています）")
                                   .arg(wide == u'\u3000' ? QStringLiteral("空白") : QString(wide));
        break;
    }
    return checked;
}
