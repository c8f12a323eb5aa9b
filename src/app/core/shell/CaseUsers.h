// Who holds a case database open, and the exclusive-use decisions built on
// it. Every TQ that holds a case open has one line "<host> <pid>" in the
// sidecar file "<case database>.users"; the file is edited under flock, and
// lines of this host whose process is gone are dropped whenever it is read.
#pragma once

#include <string>
#include <vector>

namespace tq::app {

// The sidecar of a case database path.
std::string CaseUsersFile(const std::string& caseDatabasePath);

// Adds this process's line (once) and gives the hosts of the list after it.
std::vector<std::string> RegisterCaseUser(const std::string& caseDatabasePath);
// Removes this process's line; the file goes when it is left empty.
void UnregisterCaseUser(const std::string& caseDatabasePath);
// The hosts of the list, one entry per holding process, in file order.
std::vector<std::string> ReadCaseUsers(const std::string& caseDatabasePath);

// How many entries of users are this host's, and whether another host is
// among them. Empty entries are skipped; counting stops at the first other
// host.
struct UserCount {
    int own = 0;
    bool otherHost = false;
};
UserCount CountCaseUsers(const std::vector<std::string>& users, const std::string& host);

// The lock test of a case opening: flag is the MSysInfo row 1 value (read
// as a number). Result 1 when another TQ holds the case exclusively; with
// clearFlag the flag is stale and must be written back as "0".
struct LockDecision {
    int result = 0;
    bool clearFlag = false;
};
LockDecision DecideLock(int flag, const std::vector<std::string>& users, const std::string& host);

// Access Exclusively on an open case: with more than two entries of this
// host the user is asked first; with another host present the hold is then
// refused; otherwise it is granted.
struct ExclusiveDecision {
    bool askFirst = false;
    bool refuse = false;
};
ExclusiveDecision DecideExclusive(const std::vector<std::string>& users, const std::string& host);
// The refusal text's list: each user once, each followed by CRLF.
std::string DistinctUserLines(const std::vector<std::string>& users);

}  // namespace tq::app
