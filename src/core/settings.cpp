#include "core/settings.h"

#include "common/connection_string.h"
#include "common/prompts.h"
#include "core/ini_file.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace settings_file {
namespace {

struct Reader {
    const SettingsFile &file;

    std::optional<QString> raw(const QString &section, const QString &key) const
    {
        const QString value = file.ReadSetting(section, key);
        if (value == kMissingSetting)
            return std::nullopt;
        return value;
    }
    QString text(const QString &section, const QString &key, const QString &fallback = {}) const
    {
        return raw(section, key).value_or(fallback);
    }
    bool flag(const QString &key) const
    {
        return raw(kEnvironment, key) == QStringLiteral("ON");
    }
    template <typename T>
    T number(const QString &section, const QString &key, T fallback) const
    {
        const std::optional<QString> value = raw(section, key);
        if (!value)
            return fallback;
        return static_cast<T>(leadingNumber(*value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }
};

// The row limit is stored as " 65536": the whole value must be a number.
qint32 wholeNumber(const std::optional<QString> &value)
{
    if (!value)
        return 0;
    bool ok = false;
    const double number = value->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return 0;
    const double rounded = std::nearbyint(number);
    if (rounded < std::numeric_limits<qint32>::min() || rounded > std::numeric_limits<qint32>::max())
        return 0;
    return static_cast<qint32>(rounded);
}

// Whole seconds, blanks around them allowed; anything else, or more than a
// day, leaves the default: a slip must not take the limit away.
int loginTimeoutOf(const std::optional<QString> &value)
{
    if (!value)
        return OdbcSession::kDefaultLoginTimeout;
    const QString text = value->trimmed();
    if (text.isEmpty() || text.size() > 5)
        return OdbcSession::kDefaultLoginTimeout;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return OdbcSession::kDefaultLoginTimeout;
    }
    const int seconds = text.toInt();
    return seconds <= Settings::kLongestLoginTimeout ? seconds : OdbcSession::kDefaultLoginTimeout;
}

QString withTrailingSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

void checkConverter(Settings &settings, bool keyFound, const SettingsFile &file, Prompts &prompts)
{
    struct stat info {};
    const QByteArray path = QFile::encodeName(settings.converterPath);
    const bool statFailed = ::stat(path.constData(), &info) != 0;
    const int error = errno;
    if (statFailed || info.st_size == 0) {
        if (keyFound && statFailed) {
            prompts.showMessage(QStringLiteral("ＳＨＥＥＴＣＯＮＶ連携情報の取得に失敗しました") + u'\r'
                                + QStringLiteral("ＳＨＥＥＴＣＯＮＶ連携は無効になります。ＩＮＩファイルを確認してください")
                                + u'\r' + QStringLiteral("詳細：") + QString::fromLocal8Bit(std::strerror(error)));
        }
        settings.converterPath.clear();
        return;
    }
    if (!keyFound)
        file.WriteSetting(kLinkage, QStringLiteral("Ｅｘｃｅｌ連携"), settings.converterPath);
}

QString signedWithBlank(qint64 number)
{
    return number >= 0 ? u' ' + QString::number(number) : QString::number(number);
}

} // namespace

qint64 leadingNumber(const QString &text, qint64 min, qint64 max)
{
    // Like the classic Val(): blanks anywhere are skipped, reading stops at the
    // first character that cannot continue the number.
    QString number;
    bool digits = false, point = false, exponent = false;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        const QChar last = number.isEmpty() ? QChar() : number.back();
        if (c.unicode() >= '0' && c.unicode() <= '9' && c.unicode() < 128) {
            digits = true;
        } else if ((c == u'+' || c == u'-') && (number.isEmpty() || last == u'e')) {
        } else if (c == u'.' && !point && !exponent) {
            point = true;
        } else if ((c == u'e' || c == u'E') && digits && !exponent) {
            exponent = true;
            number += u'e';
            continue;
        } else {
            break;
        }
        number += c;
    }
    while (!number.isEmpty() && !number.back().isDigit() && number.back() != u'.')
        number.chop(1); // a dangling sign or exponent mark
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!digits || !ok || !std::isfinite(value))
        return 0;
    const double rounded = std::nearbyint(value);
    if (rounded < double(min) || rounded > double(max))
        return 0;
    return static_cast<qint64>(rounded);
}

Settings readSettings(const SettingsFile &file, const QString &programFolder, Prompts &prompts)
{
    const Reader read{file};
    Settings s;
    s.dataSourceName = read.text(kEnvironment, QStringLiteral("データソース名"));
    s.connectionString = read.text(kEnvironment, QStringLiteral("ＯＤＢＣ文字列"));
    s.csvFileName = read.text(kEnvironment, QStringLiteral("ＣＳＶファイル"));
    s.showStatement = read.flag(QStringLiteral("ＳＱＬ表示"));
    s.exportRowLimit = wholeNumber(read.raw(kEnvironment, QStringLiteral("最大件数")));
    s.writeHeader = read.flag(QStringLiteral("ヘッダー表示"));
    s.workFolder = withTrailingSlash(read.text(kEnvironment, QStringLiteral("作業フォルダ"), programFolder));
    s.loginTimeout = loginTimeoutOf(read.raw(kEnvironment, QStringLiteral("ログインタイムアウト")));

    const std::optional<QString> converter = read.raw(kLinkage, QStringLiteral("Ｅｘｃｅｌ連携"));
    s.converterPath = converter.value_or(programFolder + u'/' + kConverterFileName);
    checkConverter(s, converter.has_value(), file, prompts);

    s.excelFileName = read.text(kLinkage, QStringLiteral("Ｅｘｃｅｌファイル"));
    s.excelCommand = read.text(kLinkage, QStringLiteral("Ｅｘｃｅｌ"));
    s.sheet = read.text(kLinkage, QStringLiteral("シート番号"), QStringLiteral("1"));
    s.columnPosition = read.number<qint16>(kLinkage, QStringLiteral("カラム位置"), 1);
    s.rowPosition = read.number<qint16>(kLinkage, QStringLiteral("行位置"), 1);
    s.maxRecords = read.number<qint32>(kLinkage, QStringLiteral("最大レコード数"), 0);
    s.clearToMax = read.number<qint16>(kLinkage, QStringLiteral("クリア有無"), 0);
    return s;
}

void writeSettingsAtExit(const SettingsFile &file, Settings &s, bool showStatementChecked, bool writeHeaderChecked)
{
    auto write = [&file](const QString &section, const QString &key, const QString &value) {
        file.WriteSetting(section, key, value); // a failed write is not reported
    };
    write(kEnvironment, QStringLiteral("データソース名"), s.dataSourceName);
    // The completed string may carry the login password; it stays in memory only.
    write(kEnvironment, QStringLiteral("ＯＤＢＣ文字列"), connection_string::withoutPassword(s.connectionString));
    write(kEnvironment, QStringLiteral("ＣＳＶファイル"), s.csvFileName);
    write(kEnvironment, QStringLiteral("作業フォルダ"), s.workFolder);
    write(kEnvironment, QStringLiteral("最大件数"), signedWithBlank(s.exportRowLimit));
    s.showStatement = showStatementChecked;
    write(kEnvironment, QStringLiteral("ＳＱＬ表示"), s.showStatement ? QStringLiteral("ON") : QStringLiteral("OFF"));
    s.writeHeader = writeHeaderChecked;
    write(kEnvironment, QStringLiteral("ヘッダー表示"), s.writeHeader ? QStringLiteral("ON") : QStringLiteral("OFF"));
    if (s.converterPath.isEmpty())
        return;
    write(kLinkage, QStringLiteral("Ｅｘｃｅｌファイル"), s.excelFileName);
    write(kLinkage, QStringLiteral("シート番号"), s.sheet.trimmed());
    write(kLinkage, QStringLiteral("カラム位置"), QString::number(s.columnPosition));
    write(kLinkage, QStringLiteral("行位置"), QString::number(s.rowPosition));
    write(kLinkage, QStringLiteral("最大レコード数"), QString::number(s.maxRecords));
    write(kLinkage, QStringLiteral("クリア有無"), QString::number(s.clearToMax));
    write(kLinkage, QStringLiteral("Ｅｘｃｅｌ"), s.excelCommand.trimmed());
}

} // namespace settings_file
