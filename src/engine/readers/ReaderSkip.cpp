/*
 * Composes a single warning text from its arguments and hands it to LogWarning, without touching
 * the row itself.
 */
#include "engine/readers/ReaderSkip.h"

#include "common/Log.h"

void LogSkippedRow(std::string_view table, int row, std::string_view what, const std::string& value) {
    std::string line(table);
    line += " row " + std::to_string(row) + ": " + std::string(what) + " " + value + " not loaded; row skipped.";
    LogWarning(line);
}
