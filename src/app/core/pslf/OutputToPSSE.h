// The logic of the dialog "Output Hourly Dispatch Snapshot": the hour of a
// finished run (date, clock hour and hour of the year kept in step), the
// file format and load-flow choice, and the export: the reference power-flow
// records, the checks, the engine's single-hour DC power flow, the RAW or EPC
// export and, for a RAW file on request, the AC load flow. The Qt form
// frmOutputToPSSE shows these members and calls these handlers.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "app/core/psse/ExportPSSE.h"
#include "app/core/psse/SingleHourPowerFlow.h"
#include "common/OleDateTime.h"

namespace tq::app {
class Prompt;
}

namespace tq::exchange {

struct ExchangeContext;
class ExchangeHost;
class ProgramRunner;

// The date and the time of day as the failure message of a snapshot names
// them: short date "m/d/yyyy" and "h:mm:ss AM/PM".
std::pair<std::string, std::string> DateAndTimeTexts(const OleDateTime& when);

class OutputToPSSEForm {
public:
    enum class FileOption { PSSE26, PSSE30, PSLF16, PSLF18 };
    enum class LoadFlow { DC, None, AC };

    // programFolder: where Tarvolen and Quarvin are installed.
    OutputToPSSEForm(ExchangeContext& context, app::Prompt& prompt, ProgramRunner& runner, std::string programFolder);

    // Form load: the study's start date (none when the case holds none),
    // 12:00 AM, its hour of the year, "Output PSLF 18 File", "DC Load Flow",
    // default targets.
    void Load();
    void ChooseFileOption(FileOption option);
    void ChooseLoadFlow(LoadFlow flow);
    // The date picker, the hour combo or AM/PM changed: the hour field follows.
    void HourControlsChanged();
    // The hour of the year the date, combo and AM/PM select; 0 without a
    // date.
    long SelectedHourOfYear() const;
    // Keys the hour field takes: digits, Backspace (8), Delete (127).
    static bool AcceptsHourKey(char key);
    // Leaving the hour field (or Enter): false when the number is out of the
    // year's range (the message was shown; the focus stays in the field).
    // Without a date there is no year: a typed hour is left as typed, with
    // the message asking for the date.
    bool HourFieldLeft();
    // cmdExport. True when the file was exported (and, with the AC choice,
    // solved). Without a date nothing is done but asking for it.
    bool Export();

    // Controls.
    FileOption fileOption = FileOption::PSLF18;
    LoadFlow loadFlow = LoadFlow::DC;
    bool acEnabled = false;
    bool settingEnabled = false;
    bool psseFrameVisible = false;
    bool pslfFrameVisible = true;
    SnapshotDate date;  // year 0: no date
    bool Dated() const { return date.year > 0; }
    std::string hourCombo = "12:00";
    bool pm = false;
    std::string hourField;
    std::string targetRaw, targetEpc;
    std::string status;
    bool statusVisible = false;
    // The hourglass: on from the engine's run until the outcome is reported.
    bool busy = false;
    // Called whenever statusVisible or busy changes during an export, so the
    // form shows lblStatus (its texts come through the context's host) and
    // the pointer at once.
    std::function<void()> runningChanged;
    bool monteCarlo = false;

    // Where the re-read of a reference RAW file or the store of a reference
    // EPC file shows its progress: the main window's third status panel,
    // hidden again afterwards (nullptr: the dialog's status line).
    ExchangeHost* referenceHost = nullptr;
    // Waits one second between two reads of the engine's status file (the
    // clock; tests give one that returns at once). Ten reads at most.
    std::function<void()> pause;
    // The hour check of the run's settings (default: the shell's).
    std::function<int(int year, long hourOfYear)> checkSnapshotHour;
    // Now as "<date>" and "<time>" for the failure message.
    std::function<std::pair<std::string, std::string>()> now;

private:
    bool ExportFile();
    // The status line: shown, with text, at once.
    void ShowStatus(const std::string& text);
    void SetRunning(bool statusShown, bool hourglass);
    // filter: the file dialog's filter (the asked-for and the missing
    // reference show their own).
    bool ImportReference(bool raw, const char* filter);
    bool RunSingleHourPowerFlow(long hour);
    void Fail(const std::string& message);

    // Set by the ends before the export proper (a declined overwrite, a
    // refused hour, a missing result file, a failed snapshot): the status
    // line then keeps its last text.
    bool m_endedEarly = false;
    ExchangeContext& m_context;
    app::Prompt& m_prompt;
    ProgramRunner& m_runner;
    std::string m_programFolder;
};

}  // namespace tq::exchange
