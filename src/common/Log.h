// The engine's log and console output. Each routine writes one whole line to
// the run's log file and, for errors and information lines, the same line to the
// console. One process-wide mutex keeps lines of different threads apart.
//
//   LogError          "Error: " + message + " "            log and console
//   LogPrefixedError  prefix + "Error: " + message + " "   log and console
//   LogWarning        "Warning: " + message + " "          log only
//   LogInfo           message                              log and console, flushed
//   LogQuiet          message                              log only, flushed
//   LogConsole        message                              console only, flushed
//   LogOpenError      "Error: " + message + " "            log and console, flushed
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

void LogError(std::string_view message);
void LogPrefixedError(std::string_view prefix, std::string_view message);
void LogWarning(std::string_view message);
void LogInfo(std::string_view message);
void LogQuiet(std::string_view message);
// The console copy alone (flushed): lines the log gets in another form.
void LogConsole(std::string_view message);

// Opens the log file, emptied. The file is opened as every file this program
// writes is (OpenForWriting.h): a link or a second name of another file is
// refused.
// Returns false, with `error` naming the file and why, when it cannot be
// opened; the routines then write only their console copies.
bool OpenLogFile(const std::string& path, std::string* error = nullptr);
// "Error: " + message + " " to the log (when open) and to the console: a
// file the run needs that cannot be opened, which ends the run.
void LogOpenError(std::string_view message);
// True when LogOpenError was called since the log was last opened: the
// process then ends with a non-zero exit code, whatever its mode.
bool OpenErrorLogged();
// Flushes and closes the log file; later lines reach only the console.
void CloseLogFile();
// Flushes both streams (at a normal or an error end of the process).
void FlushLog();
// Redirects the console copy (tests); nullptr restores standard output.
void SetLogConsole(std::ostream* console);
