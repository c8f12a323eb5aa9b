#include "common/CaseLock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "common/OpenForWriting.h"

namespace {

// The holds of this process, by lock file: one descriptor each, however many
// times the case is held.
struct OwnHold {
    int fd = -1;
    int count = 0;
};

struct OwnHolds {
    std::mutex mutex;
    std::map<std::string, OwnHold> holds;
};

OwnHolds& Own() {
    static OwnHolds own;
    return own;
}

// One spelling per file: a relative path or a linked folder names the same
// lock file as the absolute path does.
std::string Key(const std::string& lockFile) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(lockFile, ec);
    return ec ? lockFile : canonical.string();
}

// The whole-file lock of the description `fd` (F_WRLCK) or a test for one.
struct flock WholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    lock.l_pid = 0;  // required of open-file-description locks
    return lock;
}

bool IsLockedByAnother(int fd) {
    struct flock lock = WholeFile(F_WRLCK);
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// The holder's line of a lock file. A holder that has just taken the lock
// may not have written it yet: read again a few times before giving up.
std::string ReadHolder(int fd) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        char buffer[1024];
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
        std::string text = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (!text.empty()) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "another program";
}

std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
    return buffer;
}

std::string FolderOf(const std::string& caseDatabasePath) {
    const std::string folder = std::filesystem::path(caseDatabasePath).parent_path().string();
    return folder.empty() ? "." : folder;
}

}  // namespace

std::string CaseLockFile(const std::string& caseDatabasePath) { return caseDatabasePath + ".lock"; }

std::string LoginUserName() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
    const char* user = std::getenv("USER");
    return user ? std::string(user) : std::string();
}

std::string HostName() {
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return "localhost";
    return buffer;
}

std::string CaseInUseMessage(const std::string& refused, const std::string& caseDatabasePath,
                             const std::string& holder) {
    return refused + " was refused: the case '" + FolderOf(caseDatabasePath) + "' is in use by " + holder +
           ". Try again when it has finished.";
}

std::string CaseHolder(const std::string& caseDatabasePath) {
    const std::string lockFile = CaseLockFile(caseDatabasePath);
    {
        OwnHolds& own = Own();
        std::lock_guard<std::mutex> guard(own.mutex);
        if (own.holds.count(Key(lockFile))) return "";
    }
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return "";
    std::string holder;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && IsLockedByAnother(fd)) holder = ReadHolder(fd);
    ::close(fd);
    return holder;
}

CaseHold::CaseHold(CaseHold&& other) noexcept : m_lockFile(std::move(other.m_lockFile)), m_held(other.m_held) {
    other.m_held = false;
}

CaseHold& CaseHold::operator=(CaseHold&& other) noexcept {
    if (this != &other) {
        Release();
        m_lockFile = std::move(other.m_lockFile);
        m_held = other.m_held;
        other.m_held = false;
    }
    return *this;
}

bool CaseHold::Take(const std::string& caseDatabasePath, const std::string& holder, const std::string& refused,
                    std::string& refusal) {
    Release();
    refusal.clear();
    const std::string lockFile = CaseLockFile(caseDatabasePath);
    const std::string key = Key(lockFile);
    OwnHolds& own = Own();
    std::lock_guard<std::mutex> guard(own.mutex);
    if (auto it = own.holds.find(key); it != own.holds.end()) {
        ++it->second.count;
        m_lockFile = key;
        m_held = true;
        return true;
    }
    // A holder that lets the case go removes the file: a descriptor locked
    // after that holds a name nobody else sees, so the lock is taken again
    // on the file that is there now.
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string error;
        const int fd = TryOpenForWriting(lockFile, WriteMode::Update, error);
        if (fd < 0) {
            refusal = refused + " was refused: the case cannot be held for it. " + error;
            return false;
        }
        struct flock lock = WholeFile(F_WRLCK);
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            const int why = errno;
            if (why == EAGAIN || why == EACCES)
                refusal = CaseInUseMessage(refused, caseDatabasePath, ReadHolder(fd));
            else
                refusal = refused + " was refused: the case cannot be held for it (\"" + lockFile +
                          "\": " + std::strerror(why) + ").";
            ::close(fd);
            return false;
        }
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) != 0 || ::lstat(lockFile.c_str(), &named) != 0 || opened.st_dev != named.st_dev ||
            opened.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        const std::string line = holder + " (process " + std::to_string(static_cast<long>(::getpid())) + " of " +
                                 LoginUserName() + " on " + HostName() + ", since " + Now() + ")\n";
        // The line is a courtesy to whoever is refused: the lock holds without it.
        if (::ftruncate(fd, 0) == 0) {
            const ssize_t written = ::pwrite(fd, line.data(), line.size(), 0);
            (void)written;
        }
        own.holds[key] = OwnHold{fd, 1};
        m_lockFile = key;
        m_held = true;
        return true;
    }
    refusal = refused + " was refused: the case's lock file \"" + lockFile + "\" keeps changing.";
    return false;
}

bool CaseHold::TakeIfThere(const std::string& caseDatabasePath, const std::string& holder,
                           const std::string& refused, std::string& refusal) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(caseDatabasePath, ec))) {
        Release();
        refusal.clear();
        return true;
    }
    return Take(caseDatabasePath, holder, refused, refusal);
}

void CaseHold::Release() noexcept {
    if (!m_held) return;
    m_held = false;
    OwnHolds& own = Own();
    std::lock_guard<std::mutex> guard(own.mutex);
    const auto it = own.holds.find(m_lockFile);
    if (it == own.holds.end()) return;
    if (--it->second.count > 0) return;
    // Removed while still locked: whoever opened it meanwhile finds it gone
    // once it has the lock, and takes it again on a file of its own.
    ::unlink(m_lockFile.c_str());
    ::close(it->second.fd);
    own.holds.erase(it);
}
