/*
 * Tests ReplacementFile, which writes a new file and puts it under the target name only on commit.
 * replaces runs every data row twice: once letting the folder give an unnamed file, and once
 * forcing a named file beside the target. Each run builds its starting state in a fresh temporary
 * folder. The other slots cover truncation, abandonment, two competing writers, a writer killed
 * mid-write in a child process, a read-only file, a full disk and a read-only mount. The last two
 * need a small tmpfs from REQUIRE_SMALL_TMPFS.
 */
#include "common/replacement_file.h"
#include "support/small_tmpfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Link = ReplacementFile::Link;
using NewFile = ReplacementFile::NewFile;

// Returns the marker "(unreadable)" instead of failing, so a comparison shows that the path could
// not be read.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// QVERIFY and QCOMPARE return only from this helper, so the calling test goes on after a failure
// here. chmod after writing sets the exact bits whatever the umask.
void put(const QString &path, const QByteArray &bytes, mode_t mode = 0644)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Uses lstat, so a symbolic link reports its own type rather than its target's; returns 0 when
// nothing is there.
mode_t modeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

// The umask can only be read by setting it, so it is set to 0 and put straight back. With a mask
// of 022, for example, 0666 & ~022 gives 0644.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Includes hidden and system entries and sorts by name, so rows can list the expected entries in
// order.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestReplacementFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What the folder holds before (kind of thing at the name), how the name
    // is taken, and what the folder holds after writing "new" and committing.
    void replaces_data()
    {
        QTest::addColumn<QString>("before");
        // Link is stored as an int because the row data is held in int columns.
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("name");      // what is opened, in the folder
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("error");     // errorString() when it does not open
        QTest::addColumn<QString>("written");   // the file that holds "new" afterwards
        QTest::addColumn<int>("mode");          // its permission bits; -1: a new file's
        QTest::addColumn<QStringList>("after"); // the folder's entries afterwards

        const int follow = int(Link::Follow);
        const int replace = int(Link::Replace);
        QTest::newRow("new name") << "" << follow << "out.csv" << true << "" << "out.csv" << -1 << QStringList{"out.csv"};
        QTest::newRow("existing file keeps its bits") << "file 0640" << follow << "out.csv" << true << "" << "out.csv" << 0640
                                                      << QStringList{"out.csv"};
        // The link's own bits are not checked; target.csv keeps its 0600 after being replaced.
        QTest::newRow("link followed") << "link to target.csv" << follow << "out.csv" << true << "" << "target.csv" << 0600
                                       << QStringList{"out.csv", "target.csv"};
        // Resolving the link needs sub to exist when the link is followed.
        QTest::newRow("relative link through a folder") << "link to sub/../target.csv" << follow << "out.csv" << true << ""
                                                        << "target.csv" << 0600 << QStringList{"out.csv", "sub", "target.csv"};
        // Following a dangling link creates its target, with a new file's bits.
        QTest::newRow("link to nothing yet") << "link to missing.csv" << follow << "out.csv" << true << "" << "missing.csv" << -1
                                             << QStringList{"missing.csv", "out.csv"};
        // With Replace the link itself gives way to a regular file, and target.csv keeps "old\n".
        QTest::newRow("link replaced, target untouched") << "link to target.csv" << replace << "out.csv" << true << "" << "out.csv"
                                                         << -1 << QStringList{"out.csv", "target.csv"};
        // out.csv points at itself, so the error is the system's text for ELOOP.
        QTest::newRow("link loop") << "loop" << follow << "out.csv" << false << "Too many levels of symbolic links" << "" << 0
                                   << QStringList{"out.csv"};
        // A FIFO is refused before it is opened; opening one for writing with no reader would
        // block.
        QTest::newRow("pipe refused unopened") << "pipe" << follow << "out.csv" << false << "通常のファイルではありません" << "" << 0
                                               << QStringList{"out.csv"};
        QTest::newRow("pipe behind a link") << "link to pipe" << follow << "out.csv" << false << "通常のファイルではありません" << ""
                                            << 0 << QStringList{"out.csv", "pipe"};
        QTest::newRow("folder refused") << "folder" << follow << "out.csv" << false << "Is a directory" << "" << 0
                                        << QStringList{"out.csv"};
        // An absolute name is used as it is, so the temporary folder stays empty.
        QTest::newRow("device refused") << "" << follow << "/dev/null" << false << "通常のファイルではありません" << "" << 0
                                        << QStringList{};
        QTest::newRow("missing folder") << "" << follow << "none/out.csv" << false << "No such file or directory" << "" << 0
                                        << QStringList{};
        // The embedded NUL gives the system's text for EINVAL rather than a shortened name.
        QTest::newRow("NUL in the name") << "" << follow << QStringLiteral("out.csv") + QChar(0) + QStringLiteral(".csv") << false
                                         << "Invalid argument" << "" << 0 << QStringList{};
        // 255 characters, the name limit of common Linux file systems, still opens both ways.
        const QString longest(255, u'x');
        QTest::newRow("longest name") << "" << follow << longest << true << "" << longest << -1 << QStringList{longest};
    }
    // Stops after the first way that fails, so the second way does not repeat its messages.
    void replaces()
    {
        QFETCH(QString, before);
        QFETCH(int, link);
        QFETCH(QString, name);
        QFETCH(bool, opens);
        QFETCH(QString, error);
        QFETCH(QString, written);
        QFETCH(int, mode);
        QFETCH(QStringList, after);
        // Both ways: unnamed where the folder allows it, and the named file
        // of folders that do not.
        for (const NewFile newFile : {NewFile::UnnamedWhereAllowed, NewFile::Named}) {
            replacesOneWay(before, Link(link), name, opens, error, written, mode, after, newFile);
            if (QTest::currentTestFailed())
                return;
        }
    }

private:
    // Builds the starting state, opens, writes "new" in two pieces and commits. It then checks the
    // folder's entries, the written file's contents and bits, and that links and targets were left
    // as the row says.
    void replacesOneWay(const QString &before, Link link, const QString &name, bool opens, const QString &error,
                        const QString &written, int mode, const QStringList &after, NewFile newFile)
    {
        QTemporaryDir dir;
        const QString at = dir.filePath(QStringLiteral("out.csv"));
        if (before == QLatin1String("file 0640")) {
            put(at, "old\n", 0640);
        } else if (before.startsWith(QLatin1String("link to "))) {
            // mid(8) drops the "link to " prefix.
            const QString target = before.mid(8);
            // sub is needed for sub/../target.csv to resolve. For targets without a slash it is
            // removed again, so the entries match the row.
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
            if (target == QLatin1String("pipe"))
                QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(target)).constData(), 0644), 0);
            else if (target != QLatin1String("missing.csv"))
                put(dir.filePath(QStringLiteral("target.csv")), "old\n", 0600);
            // The link text is stored as given, so it resolves relative to the folder.
            QCOMPARE(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
            if (!target.contains(u'/'))
                QVERIFY(QDir(dir.filePath(QStringLiteral("sub"))).removeRecursively());
        } else if (before == QLatin1String("loop")) {
            // A link named out.csv that points to itself.
            QCOMPARE(::symlink("out.csv", QFile::encodeName(at).constData()), 0);
        } else if (before == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(at).constData(), 0644), 0);
        } else if (before == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out.csv")));
        }
        // Absolute names such as /dev/null are used as they are.
        const QString path = name.startsWith(u'/') ? name : dir.filePath(name);
        // Taken after the starting state is built and before open, to compare against both during
        // the write and afterwards.
        const QStringList entriesBefore = entries(dir.path());
        {
            // Scoped so the destructor has run before the folder is listed afterwards.
            ReplacementFile file(path, link, newFile);
            QCOMPARE(file.open(), opens);
            // Named must never give an unnamed file; UnnamedWhereAllowed may give either,
            // depending on the folder.
            if (newFile == NewFile::Named)
                QVERIFY(!file.unnamed());
            if (!opens) {
                QCOMPARE(file.errorString(), error);
                // A file that failed to open takes no writes and cannot commit.
                QVERIFY(!file.write("new"));
                QVERIFY(!file.commit());
            } else {
                QVERIFY(file.write("n"));
                QVERIFY(file.write("ew"));
                // size counts the bytes written so far: 1 + 2 = 3.
                QCOMPARE(file.size(), qint64(3));
                // The new file beside the name, unless it has none yet.
                QCOMPARE(entries(dir.path()).size(), entriesBefore.size() + (file.unnamed() ? 0 : 1));
                QVERIFY(file.commit());
            }
        }
        QCOMPARE(entries(dir.path()), after);
        if (!opens) {
            // A refused open leaves the folder exactly as it was.
            QCOMPARE(entries(dir.path()), entriesBefore);
            return;
        }
        QCOMPARE(contents(dir.filePath(written)), QByteArray("new"));
        // 07777 drops the file-type bits; a mode of -1 means a new file's bits under the current
        // umask.
        QCOMPARE(modeOf(dir.filePath(written)) & 07777, mode < 0 ? newFileMode() : mode_t(mode));
        QVERIFY(S_ISREG(modeOf(dir.filePath(written))));
        // When the link is followed, out.csv stays a link and only its target's contents change.
        if (before.startsWith(QLatin1String("link to ")) && link == Link::Follow)
            QVERIFY(S_ISLNK(modeOf(at)));
        if (link == Link::Replace)
            QCOMPARE(contents(dir.filePath(QStringLiteral("target.csv"))), QByteArray("old\n"));
    }

private Q_SLOTS:
    // The ways a write ends: committed whole, cut back to a length,
    // abandoned, or two writers on one name, the later commit winning whole.
    void endings()
    {
        QTemporaryDir dir;
        const QString at = dir.filePath(QStringLiteral("out.csv"));
        put(at, "old\n");
        {
            ReplacementFile file(at);
            QVERIFY(file.open());
            QVERIFY(file.write("a\r\nb"));
            QCOMPARE(contents(at), QByteArray("old\n")); // the name keeps its file until the end
            // Cuts "a\r\nb" back to 3 bytes, "a\r\n". Later writes go on from the new end, giving
            // "a\r\nc\r\n".
            QVERIFY(file.truncate(3));
            QVERIFY(file.write("c\r\n"));
            QVERIFY(file.commit());
        }
        QCOMPARE(contents(at), QByteArray("a\r\nc\r\n"));
        {
            // Destroyed without commit: the name keeps the earlier file and no temporary file
            // remains.
            ReplacementFile file(at);
            QVERIFY(file.open());
            QVERIFY(file.write("abandoned"));
        }
        QCOMPARE(contents(at), QByteArray("a\r\nc\r\n"));
        QCOMPARE(entries(dir.path()), QStringList{"out.csv"});

        // Both open before either commits, and their writes interleave 1000 times. second commits
        // first and first commits last, so the name ends holding first's bytes only, with no mix.
        ReplacementFile first(at);
        ReplacementFile second(at);
        QVERIFY(first.open() && second.open());
        for (int i = 0; i < 1000; ++i)
            QVERIFY(first.write("first\r\n") && second.write("second\r\n"));
        QVERIFY(second.commit());
        QVERIFY(first.commit());
        QCOMPARE(contents(at), QByteArray("first\r\n").repeated(1000));
        QCOMPARE(entries(dir.path()), QStringList{"out.csv"});
    }

    // A writer killed outright (kill -9) in the middle of its file: the name
    // keeps its file whole, and an unnamed new file goes with the process;
    // a named one (a folder without O_TMPFILE) stays behind. The writer runs
    // in a child process, which says which way its folder took.
    void killedWriter_data()
    {
        QTest::addColumn<int>("newFile");
        QTest::newRow("unnamed where allowed") << int(NewFile::UnnamedWhereAllowed);
        QTest::newRow("named") << int(NewFile::Named);
    }
    void killedWriter()
    {
        QFETCH(int, newFile);
        QTemporaryDir dir;
        const QString at = dir.filePath(QStringLiteral("out.csv"));
        put(at, "previous\r\n");
        // The child writes one byte to this pipe after its 17th block of 64 KiB, so the parent
        // kills it mid-file.
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // In the child, any failure exits with its own code through _exit, skipping the test
        // framework's cleanup, so the parent can tell it ended by itself.
        if (child == 0) {
            ::close(ready[0]);
            ReplacementFile file(at, Link::Follow, NewFile(newFile));
            if (!file.open())
                ::_exit(1);
            const char way = file.unnamed() ? 'u' : 'n';
            const QByteArray block(64 * 1024, 'x');
            // The loop has no end of its own; only the kill or a failed write stops it.
            for (int i = 0;; ++i) {
                if (!file.write(block))
                    ::_exit(2);
                if (i == 16 && ::write(ready[1], &way, 1) != 1)
                    ::_exit(3);
            }
        }
        ::close(ready[1]);
        char way = 0;
        // The parent closed its write end, so if the child exits first, read returns 0 and told is
        // false.
        const bool told = ::read(ready[0], &way, 1) == 1;
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(told, qPrintable(QStringLiteral("the writer ended by itself: %1").arg(status)));
        // The child must have died from the signal, not from one of its own exits.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(contents(at), QByteArray("previous\r\n"));
        if (way == 'u') {
            qInfo("the folder took an unnamed file (O_TMPFILE): nothing left behind");
            QCOMPARE(entries(dir.path()), QStringList{"out.csv"});
        } else {
            qInfo("the folder took a named file: it stays behind");
            const QStringList left = entries(dir.path());
            QCOMPARE(left.size(), 2);
            // "out.csv." plus six characters makes 14; sorted by name, it comes after out.csv.
            QVERIFY2(left[1].startsWith(QLatin1String("out.csv.")) && left[1].size() == 14, qPrintable(left.join(u' ')));
        }
    }

    // A file its owner made read-only is not replaced; root may write any.
    void readOnlyFileRefused()
    {
        // root would open the 0444 file anyway, so the refusal cannot be seen.
        if (::geteuid() == 0)
            QSKIP("root may write any file: the refusal of a read-only file shows only for other users");
        QTemporaryDir dir;
        const QString at = dir.filePath(QStringLiteral("out.csv"));
        put(at, "old\n", 0444);
        ReplacementFile file(at);
        // The file is refused even though its folder is writable.
        QVERIFY(!file.open());
        QCOMPARE(file.errorString(), QStringLiteral("Permission denied"));
        QCOMPARE(contents(at), QByteArray("old\n"));
    }

    // A full disk in the middle of a write: the system's own reason, although
    // the write that filled the disk took part of the bytes, and the name
    // keeps the file it had.
    void fullDisk()
    {
        // The block written below is expected not to fit in this tmpfs.
        REQUIRE_SMALL_TMPFS(disk, 16);
        const QString at = disk.filePath(QStringLiteral("out.csv"));
        put(at, "old\n");
        ReplacementFile file(at);
        QVERIFY(file.open());
        const QByteArray block(48 * 1024, 'x');
        // The write fails although part of the block landed. failed() then stays set, and later
        // writes and the commit fail with the same reason.
        QVERIFY(!file.write(block));
        QVERIFY(file.failed());
        QCOMPARE(file.errorString(), QStringLiteral("No space left on device"));
        QVERIFY(!file.write("more"));
        QVERIFY(!file.commit());
        QCOMPARE(file.errorString(), QStringLiteral("No space left on device"));
        QCOMPARE(contents(at), QByteArray("old\n"));
        QCOMPARE(entries(disk.path()), QStringList{"out.csv"});
    }

    // A folder that takes no new file (read-only here, which even root
    // cannot write): a writable file in it can no longer be replaced.
    void readOnlyFolder()
    {
        REQUIRE_SMALL_TMPFS(disk, 16);
        const QString at = disk.filePath(QStringLiteral("out.csv"));
        put(at, "old\n", 0666);
        // Remounting with MS_RDONLY means no new file can be made beside out.csv, even though
        // out.csv itself is 0666.
        QCOMPARE(::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
        ReplacementFile file(at);
        QVERIFY(!file.open());
        QCOMPARE(file.errorString(), QStringLiteral("Read-only file system"));
        QCOMPARE(contents(at), QByteArray("old\n"));
    }
};

QTEST_GUILESS_MAIN(TestReplacementFile)
#include "test_replacement_file.moc"
