#include "sql/check_design.h"

#include "core/query_design.h"
#include "db/type_codes.h"
#include "sql/query_guard.h"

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

// A value is part of the one query the program runs; it may not end it and
// start another, nor hide where its quotes end.
constexpr const char16_t *kNotOneStatement = u"検索条件に「;」「\\」「$$」やコメント、閉じていない引用符は使えません";

QString indexed(const char *name, int row)
{
    return QString::fromLatin1(name) + QString::number(row);
}

} // namespace

DesignCheck checkStatementDesign(const StatementDesign &design)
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
        if (!isSingleStatement(first))
            return fail(kNotOneStatement, indexed("txtKey1", row));
        if (!isSingleStatement(second))
            return fail(kNotOneStatement, indexed("txtKey2", row));
        for (const auto &[value, box] : {std::pair{first, "txtKey1"}, std::pair{second, "txtKey2"}}) {
            if (const QString call = fileOrCodeCall(value); !call.isEmpty())
                return fail(QStringLiteral("検索条件にファイルやプログラムを扱う関数は使えません: ") + call, indexed(box, row));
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
