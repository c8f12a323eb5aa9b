// Outside programs, started with an argument vector (posix_spawnp, never a
// shell), watched without blocking.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tq::app {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // a running child is left running and reaped later
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (looked up on PATH when it holds no "/") with argv.
    // With captureOutput, the child's standard output is collected (read it
    // with Output() after it ended). A non-empty workingFolder is the
    // child's current folder. Returns false and fills error when the
    // program cannot be started.
    bool Start(const std::vector<std::string>& argv, std::string& error, bool captureOutput = false,
               const std::string& workingFolder = {});
    // True once the child has ended; exitCode then holds its exit status
    // (128 + signal when it was killed). Never blocks.
    bool Poll(int& exitCode);
    // Waits for the end; the exit status.
    int Wait();
    bool Running() const { return m_pid > 0 && !m_done; }
    // True when the test of the child failed (it could not be waited for):
    // Poll then reported an end that was never seen.
    bool Lost() const { return m_lost; }
    pid_t Pid() const { return m_pid; }
    const std::string& Output() const { return m_output; }

private:
    void DrainOutput(bool blocking);

    pid_t m_pid = -1;
    int m_outFd = -1;
    bool m_done = false;
    bool m_lost = false;
    int m_exitCode = -1;
    std::string m_output;
};

struct ProcessResult {
    bool started = false;
    int exitCode = -1;
    std::string output;
    std::string error;
};
// Runs argv to its end (killed after timeoutMs) and collects its output.
ProcessResult RunAndCapture(const std::vector<std::string>& argv, int timeoutMs);

// Opens a file or folder with the desktop's default program (xdg-open); does
// not wait. False when xdg-open cannot be started.
bool OpenWithDesktop(const std::string& path);

// Opens a file with the desktop's default program (xdg-open) and watches
// xdg-open for up to waitMs: empty when it started a program (or is still
// busy doing so: then watched as OpenWithDesktopWatched says), otherwise
// why the file was not opened ("xdg-open: No such file or directory",
// "xdg-open found no program for it (exit code 3)").
std::string OpenWithDesktopProblem(const std::string& path, int waitMs = 3000);

// The same, but an xdg-open still busy after waitMs is kept watched rather
// than taken for a success (a slow search of the desktop's programs can
// take longer and still end in "no method available"): nullopt then, and
// TakeLateOpenProblems later reports it when it ends without opening.
std::optional<std::string> OpenWithDesktopWatched(const std::string& path, int waitMs);
struct LateOpenProblem {
    std::string path, problem;
};
// The watched xdg-open runs that have ended without opening their file
// since the last call; those still running stay watched. Never blocks.
std::vector<LateOpenProblem> TakeLateOpenProblems();

}  // namespace tq::app
