/*
 * Starts outside programs, collects their output through a pipe and reports how they ended. Start
 * spawns the child, and Poll or Wait then both drain the pipe and reap the process. A ChildProcess
 * destroyed before its child ended hands the process id to a shared list, which the next Start
 * clears of finished entries. The desktop openers build on this: one forgets its child at once,
 * the others watch it and move a slow one to a second shared list that TakeLateOpenProblems
 * empties.
 */
#include "app/core/shell/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

// The program's own environment, passed on to each child; POSIX leaves its declaration to the
// user.
extern char** environ;

namespace tq::app {

namespace {

// Children given up before they ended; reaped at the next chance.
std::mutex g_orphanMutex;
// Guarded by the mutex above. An ended child stays a zombie until it is waited for, so its id must
// not be lost.
std::vector<pid_t> g_orphans;

void ReapOrphans() {
    std::lock_guard lock(g_orphanMutex);
    for (auto it = g_orphans.begin(); it != g_orphans.end();) {
        int status = 0;
        pid_t r = waitpid(*it, &status, WNOHANG);
        // A result of 0 means still running, so the entry stays. ECHILD means there is nothing
        // left to wait for.
        if (r == *it || (r < 0 && errno == ECHILD)) it = g_orphans.erase(it);
        else ++it;
    }
}

// Follows the shell's convention: exit code 3 gives 3, and a child killed by SIGKILL (9) gives
// 137.
int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (m_outFd >= 0) close(m_outFd);
    if (m_pid > 0 && !m_done) {
        std::lock_guard lock(g_orphanMutex);
        g_orphans.push_back(m_pid);
    }
}

bool ChildProcess::Start(const std::vector<std::string>& argv, std::string& error, bool captureOutput,
                         const std::string& workingFolder) {
    ReapOrphans();
    if (argv.empty()) {
        error = "no program given";
        return false;
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end with a null pointer. The others point into argv's strings, which
    // outlive the spawn call.
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Takes effect in the child only; the caller's current folder does not change.
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    int pipeFds[2] = {-1, -1};
    if (captureOutput) {
        // Close-on-exec keeps both pipe ends out of started programs. The copy made as standard
        // output does not inherit that flag, so it stays open in the child. Standard error is not
        // captured.
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            error = std::strerror(errno);
            posix_spawn_file_actions_destroy(&actions);
            return false;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    }
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or reading would never reach the end of the output
    // and a blocking drain would hang.
    if (captureOutput) close(pipeFds[1]);
    if (rc != 0) {
        if (captureOutput) close(pipeFds[0]);
        // posix_spawnp returns the error number instead of setting errno.
        error = argv[0] + ": " + std::strerror(rc);
        return false;
    }
    m_pid = pid;
    m_done = false;
    m_output.clear();
    if (captureOutput) {
        m_outFd = pipeFds[0];
        fcntl(m_outFd, F_SETFL, O_NONBLOCK);
    }
    return true;
}

// Without blocking it takes what is there and leaves the pipe open for the next call; with
// blocking it reads until the writers have closed their end.
void ChildProcess::DrainOutput(bool blocking) {
    if (m_outFd < 0) return;
    if (blocking) fcntl(m_outFd, F_SETFL, 0);
    char buffer[4096];
    for (;;) {
        ssize_t n = read(m_outFd, buffer, sizeof buffer);
        if (n > 0) {
            m_output.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || blocking) {
            close(m_outFd);
            m_outFd = -1;
        }
        break;
    }
}

bool ChildProcess::Poll(int& exitCode) {
    if (m_pid <= 0) return false;
    if (!m_done) {
        // Emptying the pipe at each poll keeps a child with much output from stalling on a full
        // pipe and never ending.
        DrainOutput(false);
        int status = 0;
        pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_done = true;
            m_exitCode = DecodeStatus(status);
            // Fetches what was written between the first drain and the child's end.
            DrainOutput(true);
        } else if (r < 0 && errno != EINTR) {
            // The child can no longer be waited for, so an end with code -1 is reported; otherwise
            // a caller's polling loop would run forever.
            m_done = true;
            m_lost = true;
            m_exitCode = -1;
        }
    }
    if (m_done) exitCode = m_exitCode;
    return m_done;
}

int ChildProcess::Wait() {
    if (m_pid <= 0) return -1;
    if (!m_done) {
        // Must come before waitpid: a child blocked on a full pipe would never exit.
        DrainOutput(true);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
        m_done = true;
        m_exitCode = DecodeStatus(status);
    }
    return m_exitCode;
}

ProcessResult RunAndCapture(const std::vector<std::string>& argv, int timeoutMs) {
    ProcessResult result;
    ChildProcess child;
    if (!child.Start(argv, result.error, true)) return result;
    result.started = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int code = -1;
    while (!child.Poll(code)) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The killed child is still waited for, so it leaves no zombie; its code is then
            // normally 137, and output collected up to that point is kept.
            kill(child.Pid(), SIGKILL);
            code = child.Wait();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.exitCode = code;
    result.output = child.Output();
    return result;
}

bool OpenWithDesktop(const std::string& path) {
    ChildProcess child;
    std::string error;
    // The child object ends with this return, so a running xdg-open goes to the orphan list.
    return child.Start({"xdg-open", path}, error);
}

namespace {

// Empty means success. A lost child arrives as -1 and gets the default text.
std::string OpenerExitProblem(int code) {
    switch (code) {
        case 0: return {};
        case 1: return "xdg-open refused the file name (exit code 1)";
        case 2: return "xdg-open did not find the file (exit code 2)";
        case 3: return "xdg-open found no program for it (exit code 3)";
        case 4: return "the program xdg-open chose failed (exit code 4)";
        default: return "xdg-open ended with exit code " + std::to_string(code);
    }
}

// xdg-open runs still busy when their caller stopped waiting.
struct WatchedOpen {
    // Held by pointer because ChildProcess can be neither copied nor moved, while vector elements
    // must be movable.
    std::unique_ptr<ChildProcess> child;
    std::string path;
};
std::mutex g_watchedMutex;
std::vector<WatchedOpen> g_watched;

}  // namespace

// Three outcomes: a text says why it failed, an empty string means xdg-open ended well, and
// nullopt means it is still busy.
std::optional<std::string> OpenWithDesktopWatched(const std::string& path, int waitMs) {
    auto child = std::make_unique<ChildProcess>();
    std::string error;
    if (!child->Start({"xdg-open", path}, error)) return error;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    int code = 0;
    while (!child->Poll(code)) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::lock_guard lock(g_watchedMutex);
            g_watched.push_back({std::move(child), path});
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return OpenerExitProblem(code);
}

std::vector<LateOpenProblem> TakeLateOpenProblems() {
    std::vector<LateOpenProblem> out;
    std::lock_guard lock(g_watchedMutex);
    // Ended runs leave the list whether they failed or not, so a problem is reported once and a
    // success silently.
    for (auto it = g_watched.begin(); it != g_watched.end();) {
        int code = 0;
        if (!it->child->Poll(code)) {
            ++it;
            continue;
        }
        if (std::string problem = OpenerExitProblem(code); !problem.empty())
            out.push_back({it->path, std::move(problem)});
        it = g_watched.erase(it);
    }
    return out;
}

std::string OpenWithDesktopProblem(const std::string& path, int waitMs) {
    // A run still busy counts as no problem here; a later failure comes out only through
    // TakeLateOpenProblems.
    return OpenWithDesktopWatched(path, waitMs).value_or(std::string());
}

}  // namespace tq::app
