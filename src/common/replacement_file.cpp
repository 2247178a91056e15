#include "common/replacement_file.h"
#include "common/texts.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the kernel follows before it gives up on a chain of links.
constexpr int kMaxLinks = 40;
constexpr char kSuffixCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kSuffixLength = 6;

} // namespace

ReplacementFile::ReplacementFile(const QString &name, Link link, NewFile newFile)
    : m_name(QFile::encodeName(name)), m_link(link), m_newFile(newFile)
{
}

ReplacementFile::~ReplacementFile()
{
    discard();
}

void ReplacementFile::fail(int error)
{
    if (!m_failed)
        m_error = qt_error_string(error);
    m_failed = true;
}

bool ReplacementFile::open()
{
    if (m_fd >= 0 || !m_temporary.isEmpty())
        return false;
    m_failed = false;
    m_error.clear();
    m_size = 0;
    return resolve() && createBeside();
}

bool ReplacementFile::resolve()
{
    if (m_name.isEmpty()) {
        fail(ENOENT);
        return false;
    }
    // The system would see the name only up to a NUL.
    if (m_name.contains('\0')) {
        fail(EINVAL);
        return false;
    }
    m_target = m_name;
    m_existing = false;
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(m_target.constData(), &status) != 0) {
            if (errno == ENOENT)
                return true; // a new name; a missing folder is the new file's to report
            fail(errno);
            return false;
        }
        if (S_ISLNK(status.st_mode)) {
            if (m_link == Link::Replace)
                return true;
            if (links == kMaxLinks) {
                fail(ELOOP);
                return false;
            }
            QByteArray to(PATH_MAX, Qt::Uninitialized);
            const ssize_t length = ::readlink(m_target.constData(), to.data(), size_t(to.size()));
            if (length < 0) {
                fail(errno);
                return false;
            }
            to.truncate(length);
            m_target = to.startsWith('/') ? to : m_target.left(m_target.lastIndexOf('/') + 1) + to;
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            fail(EISDIR);
            return false;
        }
        if (!S_ISREG(status.st_mode)) {
            // A pipe would keep the run waiting for a reader; a device is no file to keep.
            m_failed = true;
            m_error = texts::notRegularFile();
            return false;
        }
        // A file its owner made read-only is not to be replaced.
        if (::faccessat(AT_FDCWD, m_target.constData(), W_OK, AT_EACCESS) != 0) {
            fail(errno);
            return false;
        }
        m_existing = true;
        m_mode = status.st_mode;
        m_owner = status.st_uid;
        m_group = status.st_gid;
        return true;
    }
}

QByteArray ReplacementFile::temporaryName() const
{
    const qsizetype slash = m_target.lastIndexOf('/');
    // Room for the suffix within the longest name a folder takes.
    QByteArray name = m_target.left(slash + 1) + m_target.mid(slash + 1).left(NAME_MAX - 1 - kSuffixLength) + '.';
    QRandomGenerator *random = QRandomGenerator::global();
    for (int i = 0; i < kSuffixLength; ++i)
        name += kSuffixCharacters[random->bounded(int(sizeof kSuffixCharacters - 1))];
    return name;
}

bool ReplacementFile::createUnnamed(const QByteArray &folder)
{
    const int fd = ::open(folder.isEmpty() ? "." : folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // Refused by the file system or the kernel: the named file instead, which
    // reports the folder's own refusals.
    if (fd < 0)
        return false;
    // The file takes a name through /proc (AT_EMPTY_PATH would need a
    // capability); without /proc it never could.
    if (::access(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), F_OK) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_unnamed = true;
    return true;
}

bool ReplacementFile::createBeside()
{
    m_unnamed = false;
    const QByteArray folder = m_target.left(m_target.lastIndexOf('/') + 1);
    if (m_newFile != NewFile::UnnamedWhereAllowed || !createUnnamed(folder)) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = temporaryName();
            // O_EXCL: a name someone placed there meanwhile, a link included, is never opened.
            m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
            if (m_fd >= 0) {
                m_temporary = name;
                break;
            }
            if (errno != EEXIST) {
                fail(errno);
                return false;
            }
        }
        if (m_fd < 0) {
            fail(EEXIST);
            return false;
        }
    }
    if (m_existing) {
        // Owner and group first: changing them may clear mode bits. Only root
        // may give a file away, and only a member may keep its group; else the
        // file gets what any new file gets.
        if (::fchown(m_fd, m_owner, m_group) != 0)
            (void)!::fchown(m_fd, uid_t(-1), m_group);
        (void)!::fchmod(m_fd, m_mode & 0777);
    }
    return true;
}

bool ReplacementFile::nameUnnamed()
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = temporaryName();
        // Never over a name that is there: a link placed there is not followed.
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            m_temporary = name;
            m_unnamed = false;
            return true;
        }
        if (errno != EEXIST) {
            fail(errno);
            return false;
        }
    }
    fail(EEXIST);
    return false;
}

bool ReplacementFile::write(const char *data, qsizetype size)
{
    if (m_fd < 0 || m_failed)
        return false;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
            return false;
        }
        if (n == 0) {
            fail(EIO);
            return false;
        }
        data += n;
        size -= n;
        m_size += n;
    }
    return true;
}

bool ReplacementFile::truncate(qint64 size)
{
    if (m_fd < 0 || m_failed)
        return false;
    if (::ftruncate(m_fd, off_t(size)) != 0 || ::lseek(m_fd, off_t(size), SEEK_SET) < 0) {
        fail(errno);
        return false;
    }
    m_size = size;
    return true;
}

bool ReplacementFile::commit()
{
    if (m_fd < 0)
        return false;
    if (m_failed) {
        discard();
        return false;
    }
    // The unnamed file takes a temporary name, then the name: a kill between
    // the two leaves that name behind, as it would a named file.
    if (m_unnamed && !nameUnnamed()) {
        discard();
        return false;
    }
    // A file system that writes late reports its failure here.
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0 || ::rename(m_temporary.constData(), m_target.constData()) != 0) {
        fail(errno);
        discard();
        return false;
    }
    m_temporary.clear();
    return true;
}

void ReplacementFile::discard()
{
    // An unnamed file goes with its last descriptor.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_unnamed = false;
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}
