#include "batch/run_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

RunLock::RunLock(const QString &csvPath)
{
    const QFileInfo csv(csvPath);
    m_path = csv.dir().filePath(QStringLiteral(".") + csv.fileName() + QStringLiteral(".lock"));
    // A link planted at the lock's name is not followed, nor is anything but
    // a plain file locked. Read-only is enough for flock, so that another
    // user's runs of a shared design can lock the same file.
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (m_fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = QString::fromLocal8Bit(std::strerror(EINVAL));
        return;
    }
    int rc;
    do
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_state = State::Held;
    } else if (errno == EWOULDBLOCK) {
        m_state = State::Busy;
    } else {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
}

RunLock::~RunLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock; the file stays
}
