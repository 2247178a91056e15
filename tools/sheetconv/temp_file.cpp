#include "temp_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The handler can only read what is already in memory and may call only
// async-signal-safe functions, so the names it removes sit in fixed
// buffers. A new workbook needs two at once (libxlsxwriter's file, then the
// copy marked macro-enabled); the rest is room to spare.
constexpr int kSlots = 4;
char g_paths[kSlots][4096];
volatile std::sig_atomic_t g_armed[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// While a name is being written into its buffer, or the file is renamed
// into place, the handler must wait: it would otherwise read half a name,
// or remove a file that has already become the workbook.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (const int s : kSignals)
            sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t old_;
};

extern "C" void removeTempFiles(int signal)
{
    for (int i = 0; i < kSlots; ++i) {
        if (g_armed[i])
            ::unlink(g_paths[i]);
    }
    // Dying of the signal tells the parent what happened.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

TempBeside::TempBeside(const std::string &target, mode_t mode)
{
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string pattern = dir + "." + base + ".XXXXXX";
    if (pattern.size() >= sizeof g_paths[0]) {
        error_ = ENAMETOOLONG;
        return;
    }
    SignalsHeld held;
    for (int i = 0; i < kSlots; ++i) {
        if (g_armed[i])
            continue;
        std::memcpy(g_paths[i], pattern.c_str(), pattern.size() + 1);
        const int fd = ::mkostemp(g_paths[i], O_CLOEXEC);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        g_armed[i] = 1;
        slot_ = i;
        fd_ = fd;
        path_ = g_paths[i];
        // mkstemp makes the file private; the workbook gets the permissions it should have.
        ::fchmod(fd, mode & 07777);
        return;
    }
    error_ = EMFILE;
}

TempBeside::~TempBeside()
{
    closeFile();
    if (path_.empty())
        return;
    SignalsHeld held;
    ::unlink(path_.c_str());
    g_armed[slot_] = 0;
}

bool TempBeside::closeFile()
{
    if (fd_ < 0)
        return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
}

bool TempBeside::moveTo(const std::string &target)
{
    if (path_.empty() || !closeFile())
        return false;
    SignalsHeld held;
    if (::rename(path_.c_str(), target.c_str()) != 0)
        return false;
    g_armed[slot_] = 0;
    path_.clear();
    return true;
}

mode_t TempBeside::defaultMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void removeTempFilesOnSignal()
{
    struct sigaction action {};
    action.sa_handler = removeTempFiles;
    sigemptyset(&action.sa_mask);
    for (const int s : kSignals)
        sigaddset(&action.sa_mask, s);
    for (const int s : kSignals) {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(s, &action, nullptr);
    }
}
