#pragma once

#include "failure.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

struct zip;

// A workbook package opened for editing. Nothing reaches the file until
// commit(), which writes the whole package beside it and renames it into
// place; without commit the file stays as it was. Parts that are neither
// put nor removed are copied over as they are stored, never inflated.
class ZipArchive {
public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    enum class OpenError { None, NotFound, NotZip, Unreadable };
    OpenError open(const std::string &path);
    // The system's error number behind an open() that failed, 0 when none.
    int openErrno() const { return openErrno_; }

    // Part names are compared without regard to case, as the package format has them.
    bool contains(const std::string &name) const;

    enum class ReadError { None, Missing, TooLarge, TooCompressed, Broken };
    // The part inflated into `data`, refused when it would pass `maxBytes`
    // or inflate far beyond what real parts do, whatever the package claims.
    ReadError read(const std::string &name, std::uint64_t maxBytes, std::string &data) const;

    // Adds or replaces the part. `fast` trades some size for speed (big parts);
    // such a part moves to the end of the package, where order does not matter.
    bool put(const std::string &name, std::string data, bool fast = false);
    bool remove(const std::string &name);

    // False with `error` set when the package could not be written; the file is then unchanged.
    bool commit(std::string &error);

private:
    struct File;
    std::unique_ptr<File> file_;
    zip *archive_ = nullptr;
    int openErrno_ = 0;
    std::list<std::string> buffers_;  // parts given to libzip stay alive until commit
};

// The user's message for a part that read() refused.
Failure partFailure(ZipArchive::ReadError error, const std::string &part, std::uint64_t maxBytes);
