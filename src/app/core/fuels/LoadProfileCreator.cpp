/*
 * Keeps a list of load areas with a peak and an energy percentage each, and makes new-year hourly
 * load files from base-year ones. The list is filled from the database or from a CSV file, its
 * percentages can be set in bulk, and it can be exported in the column order the import reads.
 * Creation then takes each checked row through lookup, reading, scaling, shifting to the new year,
 * writing the file and recording its name in LoadAreaLoad. Problems confined to one area go to a
 * log and the run moves on, while exceptions end the run with a message.
 */
#include "app/core/fuels/LoadProfileCreator.h"

#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/DatYearShift.h"
#include "app/core/shell/LoadProfileAdjust.h"
#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/CalendarDate.h"
#include "common/CaseFiles.h"
#include "common/OpenForWriting.h"
#include "common/ReplaceFile.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tq::app {

// The showFile callback holds prompt by reference, so prompt must outlive this object. Both
// callbacks are set here and tested before use, so a caller may replace or empty them.
LoadProfileCreator::LoadProfileCreator(tq::db::Connection& db, Prompt& prompt, std::string caseFolder)
    : showFile([&prompt](const std::string& path) { OpenInExcel(path, prompt); }),
      showLog([](const std::string& path) { OpenInNotepad(path); }),
      m_db(db),
      m_prompt(prompt),
      m_caseFolder(std::move(caseFolder)) {
    // File names are appended directly to the folder, so it must end in a slash; "cases/a" becomes
    // "cases/a/". An empty folder stays empty, which keeps the paths relative instead of pointing
    // at the root.
    if (!m_caseFolder.empty() && m_caseFolder.back() != '/') m_caseFolder += '/';
}

std::string LoadProfileCreator::LogPath() const { return m_caseFolder + "LoadArea_Log.txt"; }

void LoadProfileCreator::Load() {
    rows.clear();
    tq::db::Recordset rs;
    // The inner join leaves out an area whose RegionID matches no region. The column order here is
    // what the numeric indexes below rely on.
    rs.Open(m_db,
            "SELECT LoadArea.LoadAreaID, LoadArea.LoadAreaName, Region.RegionName FROM Region INNER JOIN LoadArea ON "
            "Region.RegionID = LoadArea.RegionID ORDER BY LoadArea.LoadAreaName");
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CreationRow r;
        r.id = std::to_string(rs.GetLong(0));
        r.name = rs.GetText(1);
        r.region = rs.GetText(2);
        rows.push_back(r);
    }
}

// The texts are stored as given, without a check; Create tests them for being numeric when it
// reaches the row.
void LoadProfileCreator::ApplyChecked(const std::string& peak, const std::string& energy) {
    for (auto& r : rows)
        if (r.checked) {
            r.peakPct = peak;
            r.energyPct = energy;
        }
}

// Overwrites the percentages of unchecked rows too, though Create still handles only the checked
// ones.
void LoadProfileCreator::ApplyAll(const std::string& peak, const std::string& energy) {
    for (auto& r : rows) {
        r.peakPct = peak;
        r.energyPct = energy;
    }
}

// The checked flag is not written, so a list that goes out and comes back through Import returns
// with nothing checked.
std::string LoadProfileCreator::FormatCsv(const std::vector<CreationRow>& rows) {
    std::string out = "Area ID, Area Name, Region, Peak(%), Energy(%)\r\n";
    for (const auto& r : rows) out += r.id + "," + r.name + "," + r.region + "," + r.peakPct + "," + r.energyPct + "\r\n";
    return out;
}

// False means either a cancelled dialog or a failed write; only the failure shows a message.
bool LoadProfileCreator::Export() {
    const auto path = m_prompt.SaveFileDialog("Save As", "*.csv|*.csv", m_caseFolder, "Load_Profile_Creation.csv");
    if (!path) return false;
    try {
        WriteOutputFile(*path, FormatCsv(rows));
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::string("Export error: ") + e.what(), MsgButtons::OK, MsgIcon::Information);
        return false;
    }
    // Runs only after the write has succeeded, so the viewer opens a finished file.
    if (showFile) showFile(*path);
    return true;
}

// Replaces the list with the file's rows, all unchecked. False covers a cancelled dialog, an
// unreadable file and a malformed line.
bool LoadProfileCreator::Import() {
    const auto path = m_prompt.OpenFileDialog("Open", "(*.csv)|*.csv", m_caseFolder, "Load_Profile_Creation.csv");
    if (!path) return false;
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        m_prompt.MessageBox("System error:Cannot read '" + *path + "'.", MsgButtons::OK, MsgIcon::Information);
        return false;
    }
    std::string line;
    // The heading line is skipped; a file without one stops the import with the list as it was.
    if (!std::getline(in, line)) {
        m_prompt.MessageBox("System error:'" + *path + "' holds no heading line.", MsgButtons::OK,
                            MsgIcon::Information);
        return false;
    }
    rows.clear();
    long number = 1;
    while (std::getline(in, line)) {
        ++number;
        // The file is opened in binary, so the CR of a CR LF ending is still there. It has to go
        // before the trailing comma test below, which looks at the last character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> f;
        std::stringstream s(line);
        std::string part;
        while (std::getline(s, part, ',')) f.push_back(part);
        // getline yields no field after a final comma. "7,North,West,90," splits into four parts,
        // and this adds the empty energy field as the fifth.
        if (!line.empty() && line.back() == ',') f.emplace_back();
        // A line without its five fields stops the import; the items added so far remain.
        if (f.size() < 5) {
            m_prompt.MessageBox("System error:'" + *path + "' line " + std::to_string(number) + " holds " +
                                    std::to_string(f.size()) + " of the 5 fields.",
                                MsgButtons::OK, MsgIcon::Information);
            return false;
        }
        rows.push_back({f[0], f[1], f[2], f[3], f[4], false});
    }
    m_prompt.MessageBox("Importing successful!", MsgButtons::OK, MsgIcon::Information, "Import Data");
    return true;
}

// Returns the number of load files written, also when an exception cuts the run short; files and
// table rows finished before that stay.
int LoadProfileCreator::Create(int baseYear, int newYear, bool replace) {
    if (rows.empty()) return 0;
    m_partial = false;
    FileWriter log;
    std::string logError;
    // The log is emptied on each run, so it describes the latest one only. Without a log nothing
    // is created.
    if (!log.TryOpen(LogPath(), WriteMode::Truncate, logError)) {
        m_prompt.MessageBox("Create Load Error: " + logError);
        return 0;
    }
    // Any logged line marks the run as partial, which selects the closing message.
    const auto logLine = [&](const std::string& text) {
        log << text << "\r\n";
        m_partial = true;
    };
    const int e = DaysInYear(baseYear);
    int written = 0;
    try {
        for (std::size_t line = 0; line < rows.size(); ++line) {
            const CreationRow& row = rows[line];
            // Unchecked rows are passed over without a log entry and do not make the run partial.
            if (!row.checked) continue;
            // The id keys every statement (a whole number, bound); the name names the file and the log.
            char* end = nullptr;
            const long long id = std::strtoll(row.id.c_str(), &end, 10);
            // strtoll stops at the first character it cannot use, so "12a" leaves end on "a" and
            // is refused. An empty id needs its own test because end would then already be on the
            // terminator.
            if (row.id.empty() || *end != '\0')
                throw std::invalid_argument("the area id '" + row.id + "' of '" + row.name + "' is not a number");
            const std::string& areaName = row.name;
            const auto existing = m_db.Scalar("SELECT rowid FROM LoadAreaLoad WHERE LoadAreaID = ?1 AND Year = ?2",
                                              {id, newYear});
            // An area that already has the new year is left alone unless replace is set. This is
            // not logged, so the run can still be reported as completed.
            if (!existing.IsNull() && !replace) continue;
            const auto baseFile = m_db.Scalar(
                "SELECT LoadFile FROM LoadAreaLoad WHERE LoadAreaID = ?1 AND Year = ?2 ORDER BY rowid LIMIT 1",
                {id, baseYear});
            // A null result can mean no row or a row whose LoadFile is null. The second query
            // tells them apart, and only a missing row is logged as a missing profile.
            if (baseFile.IsNull() &&
                m_db.Scalar("SELECT 1 FROM LoadAreaLoad WHERE LoadAreaID = ?1 AND Year = ?2", {id, baseYear}).IsNull()) {
                logLine("'" + areaName + "' load profile of " + std::to_string(baseYear) +
                        " does not exist. New load profile cannot be created.");
                continue;
            }
            std::string basePath, error;
            if (!ResolveCaseFile(m_caseFolder, baseFile.IsNull() ? "" : baseFile.AsText(), basePath, error)) {
                logLine(error);
                continue;
            }
            if (!IsRegularFile(basePath)) {
                logLine("File '" + basePath + "' does not exist. New load profile cannot be created.");
                continue;
            }
            // The area name becomes part of the output file name, so it is checked before any
            // reading or writing.
            if (!FolderNameProblem(areaName).empty() || areaName.find('\\') != std::string::npos) {
                logLine("For '" + areaName + "', the area name cannot name a load file. New load profile cannot be created.");
                continue;
            }
            // The base year's first 2 x e lines are read (a shorter file stops
            // the run); each line that is not blank gives the next twelve hours,
            // each taken through its general text form (seven significant digits).
            std::ifstream in(basePath, std::ios::binary);
            if (!in) throw std::runtime_error("Cannot read '" + basePath + "'.");
            // A 365-day year gives 8760 hours, read from 730 lines of twelve. Blank lines count
            // towards the 730 but supply no hours, so filled cannot pass the end and unfilled
            // hours at the tail stay 0.
            std::vector<float> base(24 * static_cast<std::size_t>(e), 0.0f);
            std::size_t filled = 0;
            std::string text;
            for (int k = 0; k < 2 * e; ++k) {
                if (!std::getline(in, text))
                    throw std::runtime_error("'" + basePath + "' holds " + std::to_string(k) + " of the " +
                                             std::to_string(2 * e) + " half-day lines of " + std::to_string(baseYear) + ".");
                if (!text.empty() && text.back() == '\r') text.pop_back();
                if (TrimWhitespace(text).empty()) continue;
                for (const float v : ParseEEILineChecked(text, "'" + basePath + "'", k + 1))
                    base[filled++] = std::strtof(GeneralSingle(v).c_str(), nullptr);
            }
            // Tested before strtod, which would silently turn a non-numeric text into 0. The
            // exception ends the whole run, not just this row.
            for (const std::string* pct : {&row.peakPct, &row.energyPct})
                if (!IsNumericText(*pct))
                    throw std::invalid_argument("the percentage '" + *pct + "' of '" + areaName + "' is not a number");
            const float p0 = FindMaximum(base, 0, static_cast<int>(base.size()) - 1).first;
            const double e0 = SumArray(base, 0, static_cast<int>(base.size()) - 1);
            // The percentages are relative to the base year: a base peak of 500 with "110" gives a
            // target peak of 550.
            const float pt = static_cast<float>(p0 * (std::strtod(row.peakPct.c_str(), nullptr) / 100.0));
            const double et = e0 * (std::strtod(row.energyPct.c_str(), nullptr) / 100.0);
            // Energy cannot exceed the peak held for every hour of the base year. With a peak of
            // 550 and 365 days the limit is 550 x 8760 = 4,818,000. Both sides are compared in
            // single precision.
            if (static_cast<float>(et) > pt * static_cast<float>(e) * 24.0f) {
                logLine("For '" + areaName +
                        "', the combination of new peak and new energy will cause that load factor exceeds 1.0. New "
                        "load profile cannot be created.");
                continue;
            }
            std::vector<float> adjusted;
            if (!AdjustLoadProfile(base, pt, et, false, adjusted)) {
                logLine("For '" + areaName + "', creating new load profile was failed.");
                continue;
            }
            // Scaling is done on the base year's hours first; only the adjusted series is moved to
            // the new year.
            const std::vector<float> shifted = ShiftYearSeries(adjusted, baseYear, newYear);
            const std::string file = "Load_" + areaName + "_" + std::to_string(newYear) + ".dat";
            // The file is written before the table is touched, so a failed write leaves no row
            // newly pointing at it. The hours are stored as rounded whole numbers.
            WriteEEIYearFile(m_caseFolder + file, newYear, shifted, EEIWidthRule::Always5);
            ++written;
            // An update changes LoadFile alone and keeps the row's other columns; a new row gets a
            // single blank as SourceLoadFiles.
            if (existing.IsNull())
                m_db.Execute("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile, SourceLoadFiles) VALUES (?1, ?2, ?3, ' ')",
                             {id, newYear, file});
            else  // "Replace by new load": the row names the file just written.
                m_db.Execute("UPDATE LoadAreaLoad SET LoadFile = ?1 WHERE rowid = ?2", {file, existing.AsInt64()});
        }
    } catch (const std::exception& ex) {
        log.close();
        m_prompt.MessageBox("Create Load Error: " + ErrorDescription(ex));
        return written;
    }
    // Closed before the question below, so that the log is complete on disk when the user opens
    // it.
    log.close();
    if (m_partial) {
        if (m_prompt.Question("Load creation was partially completed. Please refer to the following log file.\r\n" +
                                  LogPath() + "\r\nDo you want to open the log file?",
                              MsgIcon::Exclamation) &&
            showLog)
            showLog(LogPath());
    } else {
        m_prompt.MessageBox("Load creation has been completed.", MsgButtons::OK, MsgIcon::Exclamation);
    }
    return written;
}

}  // namespace tq::app
