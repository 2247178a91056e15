#include "zip_archive.h"

#include <zip.h>

ZipArchive::~ZipArchive()
{
    if (archive_)
        zip_discard(archive_);
}

ZipArchive::OpenError ZipArchive::open(const std::string &path)
{
    int error = 0;
    archive_ = zip_open(path.c_str(), ZIP_CHECKCONS, &error);
    if (archive_)
        return OpenError::None;
    switch (error) {
    case ZIP_ER_NOENT: return OpenError::NotFound;
    case ZIP_ER_NOZIP: case ZIP_ER_INCONS: case ZIP_ER_COMPNOTSUPP: case ZIP_ER_ENCRNOTSUPP:
        return OpenError::NotZip;
    default: return OpenError::Unreadable;
    }
}

bool ZipArchive::contains(const std::string &name) const
{
    return zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE) >= 0;
}

std::optional<std::string> ZipArchive::read(const std::string &name) const
{
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
    zip_stat_t st;
    if (index < 0 || zip_stat_index(archive_, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    zip_file_t *file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
    if (!file)
        return std::nullopt;
    std::string data(std::size_t(st.size), '\0');
    zip_uint64_t got = 0;
    while (got < st.size) {
        const zip_int64_t n = zip_fread(file, data.data() + got, st.size - got);
        if (n <= 0)
            break;
        got += zip_uint64_t(n);
    }
    zip_fclose(file);
    if (got != st.size)
        return std::nullopt;
    return data;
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
    if (zip_close(archive_) == 0) {
        archive_ = nullptr;
        buffers_.clear();
        return true;
    }
    error = zip_strerror(archive_);
    zip_discard(archive_);
    archive_ = nullptr;
    return false;
}
