// The year's file set of the data object that writes results: paths, opening,
// date headers and the closing that makes a year's files visible only when
// every byte of them reached the disk.
#include <cerrno>
#include <filesystem>
#include <system_error>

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

namespace fs = std::filesystem;

constexpr std::size_t kStreamBufferBytes = 1 << 18;

// Files created anew are written here until the set closes cleanly.
std::string TemporaryPathOf(const std::string& finalPath) { return finalPath + ".partial"; }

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

// Leaves no file of the failed trial that could look complete: a file created
// by this trial goes, an appended one is cut back to its length before it.
void DiscardSlot(ResultFileSlot& slot) {
    std::error_code ec;
    if (slot.writePath.empty()) return;
    if (slot.appending) {
        fs::resize_file(slot.writePath, slot.startLength, ec);
        if (ec) LogError("Can't restore file: " + slot.finalPath);
    } else {
        fs::remove(slot.writePath, ec);
    }
}

void ForgetSlots(ResultFileHandles& files) {
    for (ResultFileSlot& slot : files.slots) slot = ResultFileSlot{};
    files.open = false;
}

// Closes everything open and throws the trial's files away (after a failed
// open or a failed write).
void AbandonSet(ResultFileHandles& files) {
    FlushWriteBuffer();
    for (ResultFileSlot& slot : files.slots) {
        if (slot.file != nullptr) {
            TakeWriteBufferError(slot.file);
            std::fclose(slot.file);
            slot.file = nullptr;
        }
        DiscardSlot(slot);
    }
    ForgetSlots(files);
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
    if (m_outputFiles.open) AbandonSet(m_outputFiles);
    const bool create = TQControl.m_modelEmission == 2 || m_trial == 1;
    m_outputFiles.year = m_year;
    m_outputFiles.open = true;
    for (int i = 0; i < kResultFileCount; ++i) {
        const tq::results::ResultFileInfo& info = ResultFileInfoAt(i);
        ResultFileSlot& slot = m_outputFiles.slots[static_cast<std::size_t>(i)];
        slot = ResultFileSlot{};
        slot.finalPath = MakeOutputPath(m_year, info.name, info.extension);
        slot.appending = !create;
        slot.writePath = create ? TemporaryPathOf(slot.finalPath) : slot.finalPath;
        if (slot.appending) {
            std::error_code ec;
            const std::uintmax_t length = fs::file_size(slot.writePath, ec);
            // A later trial appends behind trial 1; a file that is not there
            // means the earlier trials' results are gone.
            if (ec) {
                LogError("Can't open file: " + slot.finalPath);
                slot.writePath.clear();
                AbandonSet(m_outputFiles);
                return 1;
            }
            slot.startLength = length;
        }
        std::string openError;
        slot.file = OpenStdioForWriting(slot.writePath, create ? "wb" : "a+b", openError);
        if (slot.file == nullptr) {
            LogOpenError(openError);
            LogError("Can't open file: " + slot.finalPath);
            slot.writePath.clear();  // nothing of ours to remove or cut back
            AbandonSet(m_outputFiles);
            return 1;
        }
        // The hour records of the staged files come in blocks of their own
        // and go straight to the file; the other files get blocks of 4096
        // bytes from the shared buffer, or rows, which a larger stream buffer
        // turns into fewer system writes (same bytes).
        if (IsStagedResultFile(info.file)) std::setvbuf(slot.file, nullptr, _IONBF, 0);
        else std::setvbuf(slot.file, nullptr, _IOFBF, kStreamBufferBytes);
    }
    if (create) {
        // Creating the set replaces last run's files of the year: none of
        // them may stand beside a set that is not yet complete.
        for (const ResultFileSlot& slot : m_outputFiles.slots) {
            std::error_code ec;
            fs::remove(slot.finalPath, ec);
        }
    }
    return 0;
}

int TQData::CloseOutputFiles() {
    if (!m_outputFiles.open) return 0;
    WriteAllStagedValues(m_outputFiles);
    FlushWriteBuffer();
    bool ok = true;
    for (ResultFile file : kCloseOrder) {
        ResultFileSlot& slot = m_outputFiles.Slot(file);
        if (!CloseSlot(slot)) {
            LogError("Can't write file: " + slot.finalPath);
            ok = false;
        }
    }
    if (!ok) {
        for (ResultFileSlot& slot : m_outputFiles.slots) DiscardSlot(slot);
        ForgetSlots(m_outputFiles);
        return 1;
    }
    for (ResultFileSlot& slot : m_outputFiles.slots) {
        if (slot.appending || slot.writePath.empty()) continue;
        std::error_code ec;
        fs::rename(slot.writePath, slot.finalPath, ec);
        if (ec) {
            LogError("Can't write file: " + slot.finalPath);
            ok = false;
        }
    }
    if (!ok) {
        // Renamed files of the set go again with the rest: the year is
        // complete or absent.
        for (ResultFileSlot& slot : m_outputFiles.slots) {
            std::error_code ec;
            if (!slot.appending) {
                fs::remove(slot.finalPath, ec);
                fs::remove(slot.writePath, ec);
            }
        }
    }
    ForgetSlots(m_outputFiles);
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
