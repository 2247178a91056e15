#include "sheet_name.h"

#include <QString>

namespace sheet_name {
namespace {

QString q(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

} // namespace

std::string problem(const std::string &name)
{
    const QString n = q(name);
    if (n.isEmpty() || n.size() > 31)
        return "シート名は1文字以上31文字以下にしてください: " + name;
    for (const QChar c : n) {
        if (c == u':' || c == u'\\' || c == u'/' || c == u'?' || c == u'*' || c == u'[' || c == u']')
            return "シート名に使えない文字（: \\ / ? * [ ]）が含まれています: " + name;
    }
    if (n.startsWith(u'\'') || n.endsWith(u'\''))
        return "シート名の先頭と末尾に ' は使えません: " + name;
    if (n.compare(QStringLiteral("History"), Qt::CaseInsensitive) == 0)
        return "History はシート名に使えません";
    return {};
}

bool same(const std::string &a, const std::string &b)
{
    return q(a).compare(q(b), Qt::CaseInsensitive) == 0;
}

std::string forPosition(int n, const std::vector<std::string> &taken)
{
    for (int k = n;; ++k) {
        const std::string candidate = "Sheet" + std::to_string(k);
        bool used = false;
        for (const std::string &t : taken)
            used = used || same(t, candidate);
        if (!used)
            return candidate;
    }
}

} // namespace sheet_name
