// Small conversion and folder helpers shared by the forms.
#pragma once

#include <array>
#include <string>

#include "common/db/Value.h"

namespace tq::app {

class Prompt;

// "" for Null, else the value as text.
std::string NullToEmpty(const db::Value& value);
// "NA" for Null or an empty text, else the value as text.
std::string NullToNA(const db::Value& value);
// 7 -> "07", 0 -> "00"; 10 and more unchanged.
std::string FormatTwoDigits(int number);
// The text before the last "/" (the "/" excluded); "" when no "/" follows the
// first character.
std::string GetParentFolder(const std::string& path);
// Creates every missing folder of the path, from the root down. The root
// alone shows "You cannot create a folder without specifying the name!" and
// returns false. Throws std::runtime_error naming the folder on failure.
bool CreateFolderPath(const std::string& path, Prompt& prompt);
// True when value (as a single-precision number) exceeds the limit of kind
// ("VOM" 100, "FOM" 10000, "MinGen"/"MaxCap" 1000, "MonthEnergy" 1000000,
// "Pvalue" 1).
bool ExceedsCostLimit(double value, const std::string& kind);
// Fills elements 0 to 13 with the defaults of a new generator.
void ResetCurrentGenerator(std::array<db::Value, 16>& generator);

// The engine's version line: runs `<programs>/Tarvolen --version` and gives
// its first output line; "" when the engine is missing or fails.
std::string EngineVersion(const std::string& programsFolder);
// The About box's engine line: "Engine Version: " + version + CRLF, or
// "Engine Version: No version info available.".
std::string EngineVersionLabel(const std::string& version);
// The main window's version label from the install folder's About.txt:
// "Version " + its first line, or "About.txt is missing!".
std::string VersionLabel(const std::string& installFolder);

// Today's date (no time), from the local clock.
OleDateTime Today();
// The present date and time, from the local clock.
OleDateTime Now();
// Short date "m/d/yyyy"; "" for a Null or invalid date.
std::string FormatShortDate(const OleDateTime& date);
// General date "m/d/yyyy h:mm:ss AM/PM"; the time is left out at midnight.
std::string FormatGeneralDate(const OleDateTime& date);

}  // namespace tq::app
