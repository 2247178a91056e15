/*
 * Builds the line for one run and appends it to the log file. runLogLine keeps only the message's
 * first line, escapes the three text fields and joins the nine fields with tabs. appendRunLog
 * opens the file for appending and writes that line with one write call; it returns the system's
 * reason when it fails.
 */
#include "batch/run_log.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A field "a<TAB>b" comes out as the four characters a, backslash, t, b, so a tab or line break
// inside a field cannot split the line.
QString escaped(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        switch (c.unicode()) {
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\\': out += QLatin1String("\\\\"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QByteArray runLogLine(const RunRecord &r)
{
    QString firstLine = r.message;
    // The program's messages break their lines with CR, the drivers' with LF.
    const qsizetype end = firstLine.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (end >= 0)
        firstLine.truncate(end);
    // The start is converted to its own UTC offset so that ISODate prints that offset, such as
    // "+09:00".
    const QStringList fields = {
        r.start.toOffsetFromUtc(r.start.offsetFromUtc()).toString(Qt::ISODate),
        QString::number(r.seconds, 'f', 3),
        QString::number(r.status),
        QString::number(r.rows),
        QString::number(r.bytes),
        QString::number(r.replaced),
        escaped(r.conditionFile),
        escaped(r.csvFile),
        escaped(firstLine),
    };
    return fields.join(u'\t').toUtf8() + '\n';
}

QString appendRunLog(const QString &logPath, const RunRecord &record)
{
    const QByteArray line = runLogLine(record);
    const int fd = ::open(QFile::encodeName(logPath).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ssize_t written;
    do
        written = ::write(fd, line.constData(), size_t(line.size()));
    while (written < 0 && errno == EINTR);
    // A short write is reported as ENOSPC: for example, writing 40 of 60 bytes returns that
    // reason.
    const int error = written < 0 ? errno : written < line.size() ? ENOSPC : 0;
    ::close(fd);
    return error ? QString::fromLocal8Bit(std::strerror(error)) : QString();
}
