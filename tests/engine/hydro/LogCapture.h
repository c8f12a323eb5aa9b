// The engine log of a test, read back after the routine under test wrote it
// (the console copy is kept off the test output).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "common/Log.h"

class LogCapture {
public:
    LogCapture()
        : m_path(std::filesystem::temp_directory_path() / ("hydro_test_log_" + std::to_string(::getpid()) + ".txt")) {
        OpenLogFile(m_path.string());
        SetLogConsole(&m_console);
    }
    ~LogCapture() {
        SetLogConsole(nullptr);
        CloseLogFile();
        std::filesystem::remove(m_path);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::string Text() {
        FlushLog();
        std::ifstream in(m_path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path m_path;
    std::ostringstream m_console;
};
