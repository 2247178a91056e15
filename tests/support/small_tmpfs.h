#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

// A tmpfs of a few pages mounted on a temporary folder: a disk that fills up.
// Mounting needs root (CAP_SYS_ADMIN); without it the test is skipped.
class SmallTmpfs {
public:
    explicit SmallTmpfs(int kibibytes)
    {
        const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0777";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0)
            m_mounted = true;
        else
            m_problem = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return m_mounted; }
    QString skipMessage() const
    {
        return QStringLiteral("a full disk needs a small tmpfs, and mounting one failed (%1): run the tests as root").arg(m_problem);
    }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_problem;
};

// Declares `var`, a SmallTmpfs of that many KiB, or skips the test function.
#define REQUIRE_SMALL_TMPFS(var, kibibytes)                                                                            \
    SmallTmpfs var(kibibytes);                                                                                         \
    if (!var.mounted())                                                                                                \
        QSKIP(qPrintable(var.skipMessage()));
