/*
 * Keeps the list of processes that hold a case database open in a sidecar file, and derives the
 * lock and exclusive-use decisions from it. Register, unregister and read each take the file's
 * lock, drop stale lines and, where needed, rewrite the whole file before the lock is released.
 * The decision functions work only on the list of hosts and touch no file, so they can be called
 * on any list a caller has read. One host name stands for one process, and repeated names are
 * therefore meaningful.
 */
#include "app/core/shell/CaseUsers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "app/core/shell/AppContext.h"
#include "common/OpenForWriting.h"
#include "common/TextCase.h"

namespace tq::app {

namespace {

// One line of the sidecar. Host and process id together identify a holder, since ids repeat
// between machines.
struct Entry {
    std::string host;
    long pid = 0;
};

// The open, locked sidecar; unlocked and closed on destruction.
class LockedFile {
public:
    explicit LockedFile(const std::string& path, bool create) : m_path(path) {
        struct stat st {};
        // Without create, a missing file is a normal state: the object stays closed and callers
        // must test IsOpen before Read or Write. Other failures go on to the open below and throw
        // there.
        if (!create && ::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return;
        std::string error;
        m_fd = TryOpenForWriting(path, WriteMode::Update, error);
        if (m_fd < 0) throw std::runtime_error(error);
        // A signal may interrupt the wait for the lock, so that case is tried again; any other
        // failure throws.
        while (flock(m_fd, LOCK_EX) != 0)
            if (errno != EINTR) throw std::runtime_error("Cannot lock " + path);
    }
    ~LockedFile() {
        if (m_fd >= 0) {
            flock(m_fd, LOCK_UN);
            close(m_fd);
        }
    }
    bool IsOpen() const { return m_fd >= 0; }

    std::vector<Entry> Read() const {
        std::string text;
        lseek(m_fd, 0, SEEK_SET);
        char buffer[4096];
        ssize_t n;
        while ((n = read(m_fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
        std::vector<Entry> entries;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            Entry e;
            // A line that does not hold a host and a number is skipped, so it also disappears at
            // the next Write.
            if (fields >> e.host >> e.pid) entries.push_back(e);
        }
        return entries;
    }

    void Write(const std::vector<Entry>& entries) const {
        std::string text;
        for (const auto& e : entries) text += e.host + " " + std::to_string(e.pid) + "\n";
        // The file is rewritten in place, not replaced, because the lock belongs to this open
        // file. An empty list leaves a file of length zero.
        if (ftruncate(m_fd, 0) != 0) throw std::runtime_error("Cannot write " + m_path);
        lseek(m_fd, 0, SEEK_SET);
        if (write(m_fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("Cannot write " + m_path);
    }

private:
    std::string m_path;
    int m_fd = -1;
};

// Drops lines of this host whose process no longer runs.
std::vector<Entry> Live(std::vector<Entry> entries, const std::string& host) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) {
                                     // Processes of another host cannot be tested from here, so
                                     // their lines stay until that host removes them.
                                     if (e.host != host) return false;
                                     // Signal 0 only tests for existence. A failure other than
                                     // ESRCH, such as EPERM for another user's process, means it
                                     // exists and is kept. Ids of zero or below are dropped first,
                                     // as kill would take them for process groups.
                                     return e.pid <= 0 || (kill(static_cast<pid_t>(e.pid), 0) != 0 && errno == ESRCH);
                                 }),
                  entries.end());
    return entries;
}

std::vector<std::string> Hosts(const std::vector<Entry>& entries) {
    std::vector<std::string> hosts;
    for (const auto& e : entries) hosts.push_back(e.host);
    return hosts;
}

}  // namespace

std::string CaseUsersFile(const std::string& caseDatabasePath) { return caseDatabasePath + ".users"; }

std::vector<std::string> RegisterCaseUser(const std::string& caseDatabasePath) {
    const std::string host = HostName();
    LockedFile file(CaseUsersFile(caseDatabasePath), true);
    std::vector<Entry> entries = Live(file.Read(), host);
    const long pid = static_cast<long>(getpid());
    // Registering twice from one process leaves a single line. The list is written even when
    // nothing is added, which stores the removal of stale lines.
    if (std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.host == host && e.pid == pid; }))
        entries.push_back({host, pid});
    file.Write(entries);
    return Hosts(entries);
}

void UnregisterCaseUser(const std::string& caseDatabasePath) {
    const std::string path = CaseUsersFile(caseDatabasePath);
    const std::string host = HostName();
    LockedFile file(path, false);
    if (!file.IsOpen()) return;
    std::vector<Entry> entries = Live(file.Read(), host);
    const long pid = static_cast<long>(getpid());
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return e.host == host && e.pid == pid; }),
                  entries.end());
    file.Write(entries);
    // Removed while the lock is still held; the destructor unlocks afterwards.
    if (entries.empty()) unlink(path.c_str());
}

std::vector<std::string> ReadCaseUsers(const std::string& caseDatabasePath) {
    const std::string host = HostName();
    LockedFile file(CaseUsersFile(caseDatabasePath), false);
    if (!file.IsOpen()) return {};
    std::vector<Entry> all = file.Read();
    std::vector<Entry> live = Live(all, host);
    // Reading normally leaves the file untouched; it is rewritten only when stale lines were
    // dropped.
    if (live.size() != all.size()) file.Write(live);
    return Hosts(live);
}

// The order of the list counts: for host A, the list A, A, B, A gives own 2 and otherHost true,
// because the last A is not reached.
UserCount CountCaseUsers(const std::vector<std::string>& users, const std::string& host) {
    UserCount count;
    for (const auto& u : users) {
        if (TrimBlanks(u).empty()) continue;
        if (u != host) {
            count.otherHost = true;
            break;
        }
        ++count.own;
    }
    return count;
}

// With flag 1 and host A, the list A means only one holder on this host, so the flag is cleared;
// A, A or A, B gives result 1. An empty list, or one whose first entry is blank, also clears the
// flag.
LockDecision DecideLock(int flag, const std::vector<std::string>& users, const std::string& host) {
    LockDecision decision;
    if (flag != 1) return decision;
    const UserCount count = CountCaseUsers(users, host);
    const bool nobody = users.empty() || TrimBlanks(users.front()).empty();
    if ((count.own == 1 && !count.otherHost) || nobody) {
        decision.clearFlag = true;
        return decision;
    }
    decision.result = 1;
    return decision;
}

ExclusiveDecision DecideExclusive(const std::vector<std::string>& users, const std::string& host) {
    ExclusiveDecision decision;
    if (users.empty() || TrimBlanks(users.front()).empty()) return decision;
    const UserCount count = CountCaseUsers(users, host);
    // Both answers can be set at once. For host A, the list A, A, A, B asks first and refuses,
    // while B, A, A, A only refuses, since counting stops at B with own still 0.
    decision.askFirst = count.own > 2;
    decision.refuse = count.otherHost;
    return decision;
}

std::string DistinctUserLines(const std::vector<std::string>& users) {
    std::vector<std::string> seen;
    std::string text;
    for (const auto& u : users) {
        if (TrimBlanks(u).empty() || std::find(seen.begin(), seen.end(), u) != seen.end()) continue;
        seen.push_back(u);
        text += u + "\r\n";
    }
    return text;
}

}  // namespace tq::app
