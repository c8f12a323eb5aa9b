// A case held by the program that runs it or changes it. The engine holds
// its case for the whole run, and the command-line tools and the desktop
// that change a case hold it (or look whether it is held) first, so a study
// never has its database, log or status files changed under it.
//
// The hold is an advisory lock (an open-file-description lock, released by
// the kernel when its descriptor closes) on "<case database>.lock" beside the
// database. The file names the holder in one line: what holds it, the
// process, user and host, and since when. A process that ends, however it
// ends, lets the case go; a lock file a crash left behind is not a hold.
//
//   CaseHold hold;
//   std::string refusal;
//   if (!hold.Take(database, "tqexchange csv-import", "csv-import", refusal)) {
//       std::cerr << refusal << "\n";   // names the holder; nothing was touched
//       return 1;
//   }
#pragma once

#include <string>

// The lock file of a case database.
std::string CaseLockFile(const std::string& caseDatabasePath);

// The description of what holds the case ("" when nothing does, or only this
// process). Looks without taking: a program that only reads may go on.
std::string CaseHolder(const std::string& caseDatabasePath);

// The refusal of `refused` ("csv-import", "This run", ...) on a case that
// `holder` holds: "<refused> was refused: the case '<folder>' is in use by
// <holder>. Try again when it has finished."
std::string CaseInUseMessage(const std::string& refused, const std::string& caseDatabasePath,
                             const std::string& holder);

// The user's login name ("" when there is none) and this computer's host name.
std::string LoginUserName();
std::string HostName();

class CaseHold {
public:
    CaseHold() = default;
    ~CaseHold() { Release(); }
    CaseHold(CaseHold&& other) noexcept;
    CaseHold& operator=(CaseHold&& other) noexcept;
    CaseHold(const CaseHold&) = delete;
    CaseHold& operator=(const CaseHold&) = delete;

    // Holds the case for `holder` (what the lock file says: "Tarvolen running
    // a study"; the process, user, host and time are added). False, with
    // `refusal` the line that refuses `refused` and names the holder (or says
    // why the lock file cannot be made), when another process holds the case.
    // A case this process holds already is held once more.
    bool Take(const std::string& caseDatabasePath, const std::string& holder, const std::string& refused,
              std::string& refusal);
    // Lets the case go (removes the lock file when this was its last hold).
    void Release() noexcept;
    bool IsHeld() const { return m_held; }
    // As Take, for a case that may not be there yet (one a command is about
    // to make, a case in memory): true, holding nothing, where no file of the
    // name is there.
    bool TakeIfThere(const std::string& caseDatabasePath, const std::string& holder, const std::string& refused,
                     std::string& refusal);

private:
    std::string m_lockFile;
    bool m_held = false;
};
