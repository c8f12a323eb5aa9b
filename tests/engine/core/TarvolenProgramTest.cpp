// The engine program itself, run as a child process in a fresh folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TempFolder.h"

extern char** environ;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string console;
};

// Runs Tarvolen with `arguments` in `folder`, its standard output captured
// into a file of the folder.
Outcome RunTarvolen(const TempFolder& folder, const std::vector<std::string>& arguments) {
    std::vector<std::string> texts = {TARVOLEN_PATH};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    const std::string consoleFile = folder.File("console.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, consoleFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());

    Outcome outcome;
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return outcome;
    }
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    outcome.console = folder.Read("console.txt");
    return outcome;
}

TEST(TarvolenProgram, WithoutADatabaseItStopsAndMakesNoLog) {
    TempFolder folder;
    const Outcome outcome = RunTarvolen(folder, {});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.console, "Error: No input database. An unknown error occured in GUI. \n");
    EXPECT_FALSE(folder.Exists("Tarvolen_Log.txt"));
}

TEST(TarvolenProgram, AMissingDatabaseEndsTheRunWithItsLog) {
    TempFolder folder;
    const Outcome outcome = RunTarvolen(folder, {folder.File("TQ Case Template.mdb")});
    EXPECT_EQ(outcome.exitCode, 1);
    const std::string log = folder.Read("Tarvolen_Log.txt");
    EXPECT_NE(log.find("Tarvolen Starting...\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Error: Database can't be opened. \n"), std::string::npos) << log;
    EXPECT_FALSE(folder.Exists("TQStatus.txt"));
}

}  // namespace
