// A case held by another process, as a running study holds it: a child
// process takes the hold and waits; destroying this kills it, and the kernel
// lets the case go. For tests whose code under test runs in the test process
// (the test process's own holds never refuse it).
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/CaseLock.h"

class CaseHeldElsewhere {
public:
    explicit CaseHeldElsewhere(const std::string& database, const std::string& holder = "Tarvolen running a study") {
        int ready[2];
        if (::pipe(ready) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            CaseHold hold;
            std::string refusal;
            const char taken = hold.Take(database, holder, "The test's hold", refusal) ? '1' : '0';
            if (::write(ready[1], &taken, 1) != 1) ::_exit(2);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char taken = '0';
        if (m_pid > 0 && ::read(ready[0], &taken, 1) == 1 && taken == '1') m_holder = CaseHolder(database);
        ::close(ready[0]);
    }
    ~CaseHeldElsewhere() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    CaseHeldElsewhere(const CaseHeldElsewhere&) = delete;
    CaseHeldElsewhere& operator=(const CaseHeldElsewhere&) = delete;

    // What the lock file names ("" when the hold could not be taken).
    const std::string& Holder() const { return m_holder; }

private:
    pid_t m_pid = -1;
    std::string m_holder;
};
