#include "zip_archive.h"

#include "system_error.h"
#include "temp_file.h"
#include "texts.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deflate reaches about 1000:1 on a run of one byte, which is what zip
// bombs are made of, while the XML of real sheets and workbook parts
// deflates 5:1 to 20:1 (a sheet of styled empty cells, as regular as a
// sheet gets, about 17:1). 200:1 leaves ten times that margin and stops a
// bomb before a fifth of it is inflated. A part under 1 MiB is let through
// whatever its ratio: one cell of a repeated character can pass 200:1, and
// so little is harmless.
constexpr std::uint64_t kMaxRatio = 200;
constexpr std::uint64_t kRatioFrom = 1 << 20;

bool writeAll(int fd, const void *data, std::size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

// The package as libzip sees it: read from the workbook, written to a
// temporary file of ours beside it. libzip's own file source would make
// that file under a name only it knows, which a signal handler could not remove.
struct ZipArchive::File {
    std::string path;
    int in = -1;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    time_t mtime = 0;
    mode_t mode = 0;
    std::unique_ptr<TempBeside> out;
    zip_error_t error;

    File() { zip_error_init(&error); }
    ~File()
    {
        if (in >= 0)
            ::close(in);
        zip_error_fini(&error);
    }

    zip_int64_t fail(int zipError, int systemError = 0)
    {
        zip_error_set(&error, zipError, systemError);
        return -1;
    }

    zip_int64_t read(void *data, zip_uint64_t len)
    {
        const std::uint64_t n = std::min<std::uint64_t>(len, size - std::min(size, offset));
        for (;;) {
            const ssize_t got = ::pread(in, data, std::size_t(n), off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return fail(ZIP_ER_READ, errno);
            offset += std::uint64_t(got);
            return got;
        }
    }

    zip_int64_t command(void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ACCEPT_EMPTY);
        case ZIP_SOURCE_ACCEPT_EMPTY:
            return 0;  // an empty file is no workbook
        case ZIP_SOURCE_OPEN:
            offset = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return read(data, len);
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:  // the File belongs to the ZipArchive
            return 0;
        case ZIP_SOURCE_STAT: {
            if (len < sizeof(zip_stat_t))
                return fail(ZIP_ER_INVAL);
            auto *st = static_cast<zip_stat_t *>(data);
            zip_stat_init(st);
            st->size = size;
            st->mtime = mtime;
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to = zip_source_seek_compute_offset(offset, size, data, len, &error);
            if (to < 0)
                return -1;
            offset = zip_uint64_t(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return zip_int64_t(offset);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, len);
        case ZIP_SOURCE_BEGIN_WRITE:
            out = std::make_unique<TempBeside>(path, mode);
            if (!out->valid()) {
                const int why = out->error();
                out.reset();
                return fail(ZIP_ER_TMPOPEN, why);
            }
            return 0;
        case ZIP_SOURCE_WRITE:
            if (!out || !writeAll(out->fd(), data, std::size_t(len)))
                return fail(ZIP_ER_WRITE, errno);
            return zip_int64_t(len);
        case ZIP_SOURCE_SEEK_WRITE: {
            const auto *args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &error);
            if (!args)
                return -1;
            if (!out || ::lseek(out->fd(), off_t(args->offset), args->whence) < 0)
                return fail(ZIP_ER_SEEK, errno);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE: {
            const off_t at = out ? ::lseek(out->fd(), 0, SEEK_CUR) : -1;
            return at < 0 ? fail(ZIP_ER_TELL, errno) : zip_int64_t(at);
        }
        case ZIP_SOURCE_COMMIT_WRITE:
            // The rename waits for commit(), after libzip is done with the file.
            if (!out || !out->closeFile())
                return fail(ZIP_ER_WRITE, errno);
            return 0;
        case ZIP_SOURCE_ROLLBACK_WRITE:
            out.reset();
            return 0;
        case ZIP_SOURCE_REMOVE:  // asked only of a package left with no part
            return fail(ZIP_ER_REMOVE, EPERM);
        default:
            return fail(ZIP_ER_OPNOTSUPP);
        }
    }

    static zip_int64_t callback(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        return static_cast<File *>(state)->command(data, len, cmd);
    }
};

ZipArchive::ZipArchive() = default;

ZipArchive::~ZipArchive()
{
    if (archive_)
        zip_discard(archive_);
}

ZipArchive::OpenError ZipArchive::open(const std::string &path)
{
    file_ = std::make_unique<File>();
    file_->path = path;
    file_->in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file_->in < 0) {
        openErrno_ = errno;
        return errno == ENOENT ? OpenError::NotFound : OpenError::Unreadable;
    }
    struct stat st {};
    if (::fstat(file_->in, &st) != 0) {
        openErrno_ = errno;
        return OpenError::Unreadable;
    }
    if (!S_ISREG(st.st_mode))
        return OpenError::Unreadable;
    file_->size = std::uint64_t(st.st_size);
    file_->mtime = st.st_mtime;
    file_->mode = st.st_mode;

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_function_create(&File::callback, file_.get(), &error);
    if (source)
        archive_ = zip_open_from_source(source, ZIP_CHECKCONS, &error);
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (archive_)
        return OpenError::None;
    if (source)
        zip_source_free(source);
    switch (code) {
    case ZIP_ER_NOZIP: case ZIP_ER_INCONS: case ZIP_ER_COMPNOTSUPP: case ZIP_ER_ENCRNOTSUPP:
        return OpenError::NotZip;
    default: return OpenError::Unreadable;
    }
}

bool ZipArchive::contains(const std::string &name) const
{
    return zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE) >= 0;
}

ZipArchive::ReadError ZipArchive::read(const std::string &name, std::uint64_t maxBytes, std::string &data) const
{
    data.clear();
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return ReadError::Missing;
    zip_stat_t st;
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &st) != 0)
        return ReadError::Broken;
    // The compressed size lies within the file (ZIP_CHECKCONS sees to
    // that); the inflated size is only a claim, which may refuse a part
    // but never sizes a buffer.
    const std::uint64_t packed = st.valid & ZIP_STAT_COMP_SIZE ? st.comp_size : 0;
    const auto bound = [&](std::uint64_t size) {
        if (size > maxBytes)
            return ReadError::TooLarge;
        if (size > kRatioFrom && size / kMaxRatio > packed)
            return ReadError::TooCompressed;
        return ReadError::None;
    };
    if (st.valid & ZIP_STAT_SIZE) {
        if (const ReadError e = bound(st.size); e != ReadError::None)
            return e;
    }
    std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> file(zip_fopen_index(archive_, zip_uint64_t(index), 0),
                                                            &zip_fclose);
    if (!file)
        return ReadError::Broken;
    std::unique_ptr<char[]> chunk(new char[1 << 16]);
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), chunk.get(), 1 << 16);
        ReadError e = n < 0 ? ReadError::Broken : bound(data.size() + std::uint64_t(n));
        if (e != ReadError::None) {
            std::string().swap(data);
            return e;
        }
        if (n == 0)
            return ReadError::None;
        data.append(chunk.get(), std::size_t(n));
    }
}

bool ZipArchive::put(const std::string &name, std::string data, bool fast)
{
    buffers_.push_back(std::move(data));
    const std::string &kept = buffers_.back();
    zip_source_t *source = zip_source_buffer(archive_, kept.data(), kept.size(), 0);
    if (!source)
        return false;
    zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
    // libzip forgets a level set on a replaced entry that was deflated
    // already and then uses its slowest one; a new entry keeps it.
    if (index >= 0 && fast) {
        if (zip_delete(archive_, zip_uint64_t(index)) != 0) {
            zip_source_free(source);
            return false;
        }
        index = -1;
    }
    if (index >= 0) {
        if (zip_file_replace(archive_, zip_uint64_t(index), source, 0) != 0) {
            zip_source_free(source);
            return false;
        }
        return true;
    }
    index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    return !fast || zip_set_file_compression(archive_, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) == 0;
}

bool ZipArchive::remove(const std::string &name)
{
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
    return index >= 0 && zip_delete(archive_, zip_uint64_t(index)) == 0;
}

bool ZipArchive::commit(std::string &error)
{
    if (zip_close(archive_) != 0) {
        // The system's reason when there is one, in the user's language; libzip's own words otherwise.
        const zip_error_t *e = zip_get_error(archive_);
        error = zip_error_system_type(e) == ZIP_ET_SYS && zip_error_code_system(e) != 0
                  ? systemErrorText(zip_error_code_system(e))
                  : std::string(zip_strerror(archive_));
        zip_discard(archive_);
        archive_ = nullptr;
        return false;
    }
    archive_ = nullptr;
    buffers_.clear();
    // Nothing was written when nothing changed.
    if (file_->out && !file_->out->moveTo(file_->path)) {
        error = systemErrorText(errno);
        file_->out.reset();
        return false;
    }
    return true;
}

Failure partFailure(ZipArchive::ReadError error, const std::string &part, std::uint64_t maxBytes)
{
    switch (error) {
    case ZipArchive::ReadError::TooLarge:
        return workbookFailure(texts::partTooLarge(part, maxBytes >> 20));
    case ZipArchive::ReadError::TooCompressed:
        return workbookFailure(texts::partTooCompressed(kMaxRatio, part));
    case ZipArchive::ReadError::Missing:
        return workbookFailure(texts::workbookMalformed(texts::partMissing(part)));
    default:
        return workbookFailure(texts::workbookMalformed(texts::partUnreadable(part)));
    }
}
