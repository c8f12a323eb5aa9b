// The engine log of a test: the log file in a temporary folder and the
// console lines, both readable as text.
#pragma once

#include <sstream>
#include <string>

#include "common/Log.h"
#include "engine/core/TempFolder.h"

class LogCapture {
public:
    LogCapture() {
        OpenLogFile(m_folder.File("Tarvolen_Log.txt"));
        SetLogConsole(&m_console);
    }
    ~LogCapture() {
        CloseLogFile();
        SetLogConsole(nullptr);
    }
    std::string File() const {
        FlushLog();
        return m_folder.Read("Tarvolen_Log.txt");
    }
    std::string Console() const { return m_console.str(); }
    const TempFolder& Folder() const { return m_folder; }

private:
    TempFolder m_folder;
    std::ostringstream m_console;
};
