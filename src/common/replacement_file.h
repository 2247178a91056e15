#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

// A file the program writes (a CSV file, a condition file) replaces its name
// whole: it is written into a new file beside the name and renamed over it at
// the end. Until then the name keeps what it held, a second writer of the same
// name cannot mix its bytes into this one, and a failed write leaves the
// previous file as it was. A name that is there but is no regular file (a
// folder, a pipe, a device) is refused without being opened, and so is a file
// the user may not write. An existing file's permission bits (and its owner
// and group, where the user may keep them) pass to the new one; a new file
// gets the mode of any new file.
//
// Until commit() the new file is discarded when this goes. Where the file
// system allows it the new file has no name until commit(), so that a process
// killed on the way (kill -9, the OOM killer, a shutdown) leaves nothing
// behind; elsewhere (NFS, CIFS, some overlay file systems) it is a named
// file beside the name, which such a kill leaves.
class ReplacementFile {
public:
    // A symbolic link at the name: followed to the file it names (a name the
    // user gave, who may keep a link to the real place), or replaced itself,
    // never written through (a name from elsewhere).
    enum class Link { Follow, Replace };
    // How the new file is made: unnamed where the file system allows it, or
    // named always, as where it does not.
    enum class NewFile { UnnamedWhereAllowed, Named };

    explicit ReplacementFile(const QString &name, Link link = Link::Follow, NewFile newFile = NewFile::UnnamedWhereAllowed);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // Creates the new file in the folder of the name (of the link's target
    // when followed). False when the name may not be replaced or the folder
    // refuses the new file; errorString() then gives the reason.
    bool open();
    bool isOpen() const { return m_fd >= 0; }
    // The new file has no name yet (O_TMPFILE).
    bool unnamed() const { return m_unnamed; }

    // Writes all of it, retrying what the system took only in part, so that a
    // failure carries the system's own reason. After a failure every write
    // fails, and commit() discards the file.
    bool write(const char *data, qsizetype size);
    bool write(QByteArrayView bytes) { return write(bytes.data(), bytes.size()); }
    bool failed() const { return m_failed; }
    // Bytes in the new file.
    qint64 size() const { return m_size; }

    // Cuts the new file back to its first `size` bytes.
    bool truncate(qint64 size);

    // The new file takes the name. False when it was not written whole or the
    // rename failed: the new file is then removed, the name keeps what it
    // held, and errorString() gives the reason.
    bool commit();
    // Removes the new file; the name keeps what it held.
    void discard();

    const QString &errorString() const { return m_error; }

private:
    void fail(int error);
    bool resolve();
    bool createBeside();
    bool createUnnamed(const QByteArray &folder);
    bool nameUnnamed();
    QByteArray temporaryName() const;

    QByteArray m_name;   // as given, in the file system's encoding
    Link m_link;
    NewFile m_newFile;
    bool m_unnamed = false;
    QByteArray m_target; // the name the new file takes
    QByteArray m_temporary;
    int m_fd = -1;
    qint64 m_size = 0;
    bool m_failed = false;
    bool m_existing = false;
    mode_t m_mode = 0;
    uid_t m_owner = 0;
    gid_t m_group = 0;
    QString m_error;
};
