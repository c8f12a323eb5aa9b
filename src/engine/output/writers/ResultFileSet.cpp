// The year's file set of the data object that writes results: paths, opening,
// date headers and closing.
#include "common/BinaryWriters.h"
#include "common/Log.h"
#include "common/OpenForWriting.h"
#include "engine/core/TQData.h"
#include "engine/output/BinaryWriteBuffer.h"
#include "engine/output/StagedRecords.h"
#include "common/OpenForReading.h"

using tq::results::ResultFile;
using tq::results::ResultFileInfoAt;
using tq::results::kResultFileCount;

namespace {

constexpr std::size_t kStreamBufferBytes = 1 << 18;

// The closing order: hourly bus .. nomogram, the nine summaries, then the rest.
constexpr ResultFile kCloseOrder[kResultFileCount] = {
    ResultFile::HourlyBus, ResultFile::HourlyGenerator, ResultFile::HourlyBranch,
    ResultFile::HourlyInterface, ResultFile::HourlyContingency, ResultFile::HourlyNomogram,
    ResultFile::SummaryBranch, ResultFile::SummaryInterface, ResultFile::SummaryContingency,
    ResultFile::SummaryNomogram, ResultFile::SummaryBus, ResultFile::SummaryGenerator,
    ResultFile::SummaryArea, ResultFile::SummaryRegion, ResultFile::SummaryCombinedAreaRegion,
    ResultFile::HourlyTransMultiMarket, ResultFile::HourlyBidMarkup, ResultFile::HourlyTransInternalP2P,
    ResultFile::HourlyArea, ResultFile::HourlyRegion, ResultFile::HourlyCombinedAreaRegion,
    ResultFile::HourlySystem, ResultFile::HourlyPricingZone, ResultFile::HourlyOwner,
    ResultFile::HourlyShifter, ResultFile::HourlyDCLine, ResultFile::ThermalExtraCommit,
    ResultFile::ThermalCommitRecord,
};

// Closes one slot's stream; false when a byte of it may not have reached the file.
bool CloseSlot(ResultFileSlot& slot) {
    if (slot.file == nullptr) return true;
    bool ok = !slot.stagedWriteFailed;
    if (TakeWriteBufferError(slot.file)) ok = false;
    if (std::fflush(slot.file) != 0) ok = false;
    if (std::ferror(slot.file) != 0) ok = false;
    if (std::fclose(slot.file) != 0) ok = false;
    slot.file = nullptr;
    return ok;
}

}  // namespace

std::string TQData::MakeOutputPath(int year, const std::string& name, const std::string& extension) const {
    std::string path = TQControl.m_caseFolder;
    path += name;
    path += '_';
    path += std::to_string(year);
    if (TQControl.m_monteCarlo) path += "_MonteCarlo";
    path += '.';
    path += extension;
    return path;
}

std::string TQData::MakeBinOutputPath(int year, const std::string& name) const {
    return MakeOutputPath(year, name, "bin");
}

int TQData::OpenOutputFiles() {
    // A set left open (a year that ended early) is closed first.
    if (m_outputFiles.open) CloseOutputFiles();
    const char* mode = TQControl.m_modelEmission == 2 || m_trial == 1 ? "wb" : "a+b";
    m_outputFiles.year = m_year;
    m_outputFiles.open = true;
    for (ResultFileSlot& slot : m_outputFiles.slots) slot = ResultFileSlot{};
    for (int i = 0; i < kResultFileCount; ++i) {
        const tq::results::ResultFileInfo& info = ResultFileInfoAt(i);
        ResultFileSlot& slot = m_outputFiles.slots[static_cast<std::size_t>(i)];
        slot.path = MakeOutputPath(m_year, info.name, info.extension);
        std::string openError;
        slot.file = OpenStdioForWriting(slot.path, mode, openError);
        if (slot.file == nullptr) {
            // The opening stops here; the files opened before stay open.
            LogOpenError(openError);
            LogError("Can't open file: " + slot.path);
            return 1;
        }
        // The hour records of the staged files come in blocks of their own
        // and go straight to the file; the other files get blocks of 4096
        // bytes from the shared buffer, or rows, which a larger stream buffer
        // turns into fewer system writes (same bytes).
        if (IsStagedResultFile(info.file)) std::setvbuf(slot.file, nullptr, _IONBF, 0);
        else std::setvbuf(slot.file, nullptr, _IOFBF, kStreamBufferBytes);
    }
    return 0;
}

int TQData::CloseOutputFiles() {
    if (!m_outputFiles.open) return 0;
    WriteAllStagedValues(m_outputFiles);
    FlushWriteBuffer();
    // Every file is closed; one whose bytes did not all reach the disk is
    // named and fails the run.
    bool ok = true;
    for (ResultFile file : kCloseOrder) {
        ResultFileSlot& slot = m_outputFiles.Slot(file);
        if (!CloseSlot(slot)) {
            LogError("Can't write file: " + slot.path);
            ok = false;
        }
    }
    for (ResultFileSlot& slot : m_outputFiles.slots) slot = ResultFileSlot{};
    m_outputFiles.open = false;
    return ok ? 0 : 1;
}

int TQData::WriteFileHeader(std::FILE* file, int year) {
    const CalendarDate& s = TQControl.m_startDate;
    const CalendarDate& e = TQControl.m_endDate;
    const tq::results::DateHeader h = tq::results::DateHeaderForYear(
        year, s.GetYear(), s.GetMonth(), s.GetDay(), e.GetYear(), e.GetMonth(), e.GetDay());
    for (std::int32_t v : {h.startYear, h.startMonth, h.startDay, h.endYear, h.endMonth, h.endDay}) {
        WriteInt32(file, v);
    }
    return 0;
}

int TQData::OpenResultFileForRead(const std::string& path, std::FILE*& slot) {
    slot = OpenStdioForReading(path);
    if (slot == nullptr) {
        LogError("Can't open file: " + path);
        return 1;
    }
    return 0;
}
