#pragma once

#include <string>
#include <sys/types.h>

// A file written in full beside its target and then renamed over it, so
// that the target is never seen half-written. It stays on the target's
// file system, which is what makes the rename atomic.
//
// An interrupted save (SIGINT, SIGTERM, SIGHUP) removes the file: the
// handler installed by removeTempFilesOnSignal() unlinks every temporary
// file still open and then dies of the signal as it would have, so the
// workbook keeps its old bytes and nothing is left beside it.
class TempBeside {
public:
    // `mode`: the file's permission bits; by default those a new file gets.
    explicit TempBeside(const std::string &target, mode_t mode = defaultMode());
    ~TempBeside();
    TempBeside(const TempBeside &) = delete;
    TempBeside &operator=(const TempBeside &) = delete;

    bool valid() const { return !path_.empty(); }
    // Why the file could not be made (an errno value); 0 when it was.
    int error() const { return error_; }
    const std::string &path() const { return path_; }
    // Open for writing until closeFile(); -1 after.
    int fd() const { return fd_; }
    bool closeFile();

    // Renames the file over `target`; false (the file still here) when that fails.
    bool moveTo(const std::string &target);

    static mode_t defaultMode();

private:
    std::string path_;
    int fd_ = -1;
    int slot_ = -1;
    int error_ = 0;
};

// Installs the handler for SIGINT, SIGTERM and SIGHUP, except for a signal
// the parent process chose to ignore.
void removeTempFilesOnSignal();
