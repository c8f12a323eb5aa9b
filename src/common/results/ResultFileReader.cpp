/*
 * Decodes the front of a binary result file, the date header and element directory, and then works
 * out how the data behind it divides into records and trials. A directory is parsed from memory
 * through a bounds-checked cursor; the path version first loads just the prefix that the counts
 * call for. The resulting ResultDirectory drives the rest: its counts give the record size, its
 * data offset and file size give the number of records, and its dates give the hours of a trial. A
 * caller therefore parses first, then asks for the record size, and passes both to the splitting
 * and reading functions.
 */
#include "common/results/ResultFileReader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/BinaryWriters.h"
#include "common/OpenForReading.h"

namespace tq::results {

namespace {

// Walks the bytes of a file; every read checks that the bytes are there.
class Cursor {
public:
    Cursor(const std::string& bytes, const std::string& what) : m_bytes(bytes), m_what(what) {}

    // Checks without advancing; the readers move m_pos themselves after a successful check. Since
    // they move only by a checked width, m_pos never passes the end and the unsigned subtraction
    // below can't wrap. The first failure sticks, so the error keeps the place where the file
    // really broke off.
    bool Need(std::size_t n, const char* field) {
        if (m_failed) return false;
        if (m_bytes.size() - m_pos < n) {
            m_failed = true;
            m_error = m_what + ": file ends inside the " + field + " at byte " + std::to_string(m_pos);
            return false;
        }
        return true;
    }
    // Gives 0 once the cursor has failed, so a caller can read a run of fields and test Failed()
    // once at the end instead of after each field.
    std::int32_t Int(const char* field) {
        if (!Need(4, field)) return 0;
        std::int32_t v = LoadInt32LE(Data());
        m_pos += 4;
        return v;
    }
    float Float(const char* field) {
        if (!Need(4, field)) return 0.0f;
        float v = LoadFloat32LE(Data());
        m_pos += 4;
        return v;
    }
    std::string Text(std::size_t width, const char* field) {
        if (!Need(width, field)) return {};
        std::string v = FieldText(Data(), width);
        m_pos += width;
        return v;
    }
    // A count of entries of at least `entryBytes` each that must fit the rest.
    bool CheckCount(std::int32_t count, std::size_t entryBytes, const char* field) {
        if (m_failed) return false;
        if (count < 0 || static_cast<std::uint64_t>(count) * entryBytes > m_bytes.size() - m_pos) {
            m_failed = true;
            m_error = m_what + ": " + field + " count " + std::to_string(count) + " at byte " +
                      std::to_string(m_pos - 4) + " does not fit the file";
            return false;
        }
        return true;
    }
    BranchIdentity Branch(const char* field) {
        BranchIdentity b;
        b.fromBus = Int(field);
        b.toBus = Int(field);
        b.circuit = Text(kCircuitBytes, field);
        return b;
    }
    std::size_t Pos() const { return m_pos; }
    bool Failed() const { return m_failed; }
    const std::string& Error() const { return m_error; }

private:
    // Valid to read only after Need() has confirmed the width; the pointer itself carries no
    // bound.
    const unsigned char* Data() const { return reinterpret_cast<const unsigned char*>(m_bytes.data()) + m_pos; }
    // Held by reference, so the string given to the constructor must outlive the cursor.
    const std::string& m_bytes;
    std::string m_what;
    std::size_t m_pos = 0;
    bool m_failed = false;
    std::string m_error;
};

// For contingencies this is the fixed part alone, 4 + 255 + 4 + 4 = 267 bytes. Their branch and
// element lists come on top, so a count check with this size is a lower bound.
std::size_t EntryBytesOf(DirectoryKind kind) {
    switch (kind) {
        case DirectoryKind::Bus: return kBusEntryBytes;
        case DirectoryKind::Generator: return kGeneratorEntryBytes;
        case DirectoryKind::Branch: return kBranchEntryBytes;
        case DirectoryKind::Interface: return kInterfaceEntryBytes;
        case DirectoryKind::Contingency: return kContingencyFixedBytes;
        case DirectoryKind::Nomogram: return kNomogramEntryBytes;
        case DirectoryKind::Area: return kAreaEntryBytes;
        case DirectoryKind::Region: return kRegionEntryBytes;
        case DirectoryKind::CombinedAreaRegion: return kCombinedEntryBytes;
        case DirectoryKind::PricingZone: return kPricingZoneEntryBytes;
        case DirectoryKind::Owner: return kOwnerEntryBytes;
        case DirectoryKind::System: return kSystemEntryBytes;
        case DirectoryKind::Shifter: return kShifterEntryBytes;
        case DirectoryKind::DCLine: return kDCLineEntryBytes;
        case DirectoryKind::TransInternalP2P: return kTransInternalP2PEntryBytes;
        case DirectoryKind::None: break;
    }
    return 0;
}

// Appends one entry to the vector that belongs to the kind. The order of the reads is the byte
// order in the file, so reordering them breaks the layout even where the widths still add up. An
// entry cut short may still be appended with zero or empty fields; the caller has to look at
// Failed() before using the result.
void ReadEntry(Cursor& c, DirectoryKind kind, ResultDirectory& out) {
    switch (kind) {
        case DirectoryKind::Bus: {
            BusDirectoryEntry e;
            e.busId = c.Int("bus entry");
            e.baseKV = c.Float("bus entry");
            e.name = c.Text(kShortNameBytes, "bus entry");
            out.buses.push_back(std::move(e));
            break;
        }
        case DirectoryKind::Generator: {
            GeneratorDirectoryEntry e;
            e.name = c.Text(kShortNameBytes, "unit entry");
            e.keyOrBus = c.Int("unit entry");
            e.id = c.Text(kCircuitBytes, "unit entry");
            out.generators.push_back(std::move(e));
            break;
        }
        case DirectoryKind::Branch: {
            BranchDirectoryEntry e;
            e.branch = c.Branch("line entry");
            e.rating = c.Float("line entry");
            out.branches.push_back(std::move(e));
            break;
        }
        case DirectoryKind::Interface:
        case DirectoryKind::Nomogram: {
            NamedIdEntry e;
            e.id = c.Int("entry");
            e.name = c.Text(kLongNameBytes, "entry");
            // The limit is the 4 bytes by which a nomogram entry (58) is longer than an interface
            // entry (54); reading it for an interface would shift every later entry.
            if (kind == DirectoryKind::Nomogram) e.limit = c.Float("nomogram entry");
            out.named.push_back(std::move(e));
            break;
        }
        case DirectoryKind::Contingency: {
            ContingencyDirectoryEntry e;
            e.number = c.Int("contingency entry");
            e.name = c.Text(kContingencyNameBytes, "contingency entry");
            const std::int32_t outaged = c.Int("outaged branch count");
            // Leaving here drops the half-read contingency. The cursor is already marked failed,
            // which ends the caller's loop.
            if (!c.CheckCount(outaged, kOutagedBranchBytes, "outaged branch")) return;
            for (std::int32_t i = 0; i < outaged; ++i) e.outaged.push_back(c.Branch("outaged branch"));
            const std::int32_t checked = c.Int("checked element count");
            if (!c.CheckCount(checked, kCheckedElementBytes, "checked element")) return;
            for (std::int32_t i = 0; i < checked; ++i) {
                BranchDirectoryEntry k;
                k.branch = c.Branch("checked element");
                k.rating = c.Float("checked element");
                e.checked.push_back(std::move(k));
            }
            out.contingencies.push_back(std::move(e));
            break;
        }
        case DirectoryKind::Area:
        case DirectoryKind::Region:
        case DirectoryKind::CombinedAreaRegion:
        case DirectoryKind::PricingZone:
        case DirectoryKind::Owner:
        case DirectoryKind::System: {
            PositionedEntry e;
            e.position = c.Int("entry");
            // Owner names are 50 bytes wide and the others of this group 20, so the width must
            // follow the kind to keep the next entry aligned.
            e.name = c.Text(kind == DirectoryKind::Owner ? kLongNameBytes : kShortNameBytes, "entry");
            if (kind == DirectoryKind::Area) e.region = c.Text(kShortNameBytes, "area entry");
            out.positioned.push_back(std::move(e));
            break;
        }
        case DirectoryKind::Shifter: {
            ShifterDirectoryEntry e;
            e.branch = c.Branch("shifter entry");
            for (float& limit : e.limits) limit = c.Float("shifter entry");
            out.shifters.push_back(std::move(e));
            break;
        }
        case DirectoryKind::DCLine:
            out.dcLines.push_back(c.Branch("DC line entry"));
            break;
        // Fields add up to the 170 bytes of the entry size: three int32 and 50-byte name pairs
        // (162) and two floats (8).
        case DirectoryKind::TransInternalP2P: {
            TransactionDirectoryEntry e;
            e.transId = c.Int("transaction entry");
            e.name = c.Text(kLongNameBytes, "transaction entry");
            e.genGroupId = c.Int("transaction entry");
            e.genGroupName = c.Text(kLongNameBytes, "transaction entry");
            e.loadGroupId = c.Int("transaction entry");
            e.loadGroupName = c.Text(kLongNameBytes, "transaction entry");
            e.amountMin = c.Float("transaction entry");
            e.amountMax = c.Float("transaction entry");
            out.transactions.push_back(std::move(e));
            break;
        }
        case DirectoryKind::None: break;
    }
}

}  // namespace

// The width is tested before the byte, so a text that fills its field stops at the field's end
// without a zero byte. A two-byte circuit holding '1' and a zero gives "1"; one holding '1' and
// '2' gives "12".
std::string FieldText(const unsigned char* field, std::size_t width) {
    std::size_t n = 0;
    while (n < width && field[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

bool ParseResultDirectory(const std::string& bytes, DirectoryKind kind, const std::string& what,
                          ResultDirectory& out, std::string& error) {
    // Starts from an empty directory, so a second parse into the same object doesn't append to
    // entries left by a failed first one.
    out = ResultDirectory{};
    out.kind = kind;
    // The size of the bytes passed in, which may be only a prefix of the file; ReadResultDirectory
    // replaces it with the size on disk.
    out.fileBytes = bytes.size();
    if (kind == DirectoryKind::None) {
        error = what + ": no directory for this file";
        return false;
    }
    Cursor c(bytes, what);
    out.header.startYear = c.Int("date header");
    out.header.startMonth = c.Int("date header");
    out.header.startDay = c.Int("date header");
    out.header.endYear = c.Int("date header");
    out.header.endMonth = c.Int("date header");
    out.header.endDay = c.Int("date header");
    out.count = c.Int("directory count");
    if (kind == DirectoryKind::Contingency) {
        out.totalOutaged = c.Int("contingency directory");
        out.totalChecked = c.Int("contingency directory");
    }
    // A failed header read needs no test of its own: CheckCount returns false on a failed cursor
    // and the error is picked up below.
    if (c.CheckCount(out.count, EntryBytesOf(kind), "directory")) {
        for (std::int32_t i = 0; i < out.count && !c.Failed(); ++i) ReadEntry(c, kind, out);
    }
    if (c.Failed()) {
        error = c.Error();
        return false;
    }
    // Measured from where the cursor stopped, not computed from the counts, so variable-length
    // contingency entries come out right. Three buses end at byte 24 + 4 + 84 = 112, which makes
    // 88 directory bytes and a data offset of 112.
    out.directoryBytes = c.Pos() - kDateHeaderBytes;
    return true;
}

bool ReadResultDirectory(const std::filesystem::path& path, DirectoryKind kind, ResultDirectory& out,
                         std::string& error) {
    FileReader in(path.string());
    std::error_code ec;
    const std::uint64_t fileBytes = in ? std::filesystem::file_size(path, ec) : 0;
    if (!in || ec) {
        error = "Can't open file: " + path.string();
        // The call to exists() overwrites ec, so the suffix is added only when that check itself
        // worked and found nothing.
        if (!std::filesystem::exists(path, ec) && !ec) error += ": No such file or directory";
        return false;
    }
    // Only the header and directory are read; the values stay on disk. The
    // counts after the date header give the directory's size.
    const auto readPrefix = [&](std::uint64_t bytes, std::string& into) {
        // Capped at the file size, so an absurd count in the header can't ask for more memory than
        // the file is long.
        into.assign(static_cast<std::size_t>(std::min(bytes, fileBytes)), '\0');
        // Each call rereads from the start; the state is cleared first because seekg does nothing
        // while the fail bit is set.
        in.clear();
        in.seekg(0);
        in.read(into.data(), static_cast<std::streamsize>(into.size()));
        return !in.bad() && in.gcount() == static_cast<std::streamsize>(into.size());
    };
    const std::uint64_t counted = kDateHeaderBytes + (kind == DirectoryKind::Contingency ? 12 : 4);
    std::string bytes;
    bool ok = readPrefix(counted, bytes);
    // A file shorter than its counts skips this step with ok still true; the parser then names the
    // field where it ends.
    if (ok && bytes.size() == counted) {
        const auto count = [&](std::size_t at) {
            std::int32_t v = 0;
            std::memcpy(&v, bytes.data() + at, 4);  // little-endian host, as the files
            // A negative count becomes 0 here, only for sizing the prefix. The parser sees the
            // original value and reports it.
            return static_cast<std::uint64_t>(std::max<std::int32_t>(v, 0));
        };
        // Offsets 24, 28 and 32 hold the entry count, total outaged and total checked. With 2
        // contingencies, 3 outaged branches and 5 checked elements the directory needs 534 + 30 +
        // 70 = 634 bytes, and the prefix is 36 + 634 = 670.
        std::uint64_t directory = count(24) * EntryBytesOf(kind);
        if (kind == DirectoryKind::Contingency)
            directory += count(28) * kOutagedBranchBytes + count(32) * kCheckedElementBytes;
        ok = readPrefix(counted + directory, bytes);
    }
    if (!ok) {
        error = "Can't read file: " + path.string();
        return false;
    }
    // Totals that disagree with the entries: judge the directory against the
    // whole file, so the error names what the file really holds.
    if (!ParseResultDirectory(bytes, kind, path.string(), out, error)) {
        // The whole file was already parsed, so reading it again could not change the verdict.
        if (bytes.size() == fileBytes) return false;
        if (!readPrefix(fileBytes, bytes)) {
            error = "Can't read file: " + path.string();
            return false;
        }
        if (!ParseResultDirectory(bytes, kind, path.string(), out, error)) return false;
    }
    // RecordCount and SplitTrials derive the data length from this, so it has to be the size on
    // disk rather than that of the prefix.
    out.fileBytes = fileBytes;
    return true;
}

// Counts float32 values first and turns them into bytes at the end. The selection must be the one
// the file was written with, since the record size isn't stored in the file. Negative counts are
// taken as 0 before the conversion to unsigned.
std::uint64_t RecordBytes(ResultFile file, const ResultDirectory& dir, const OutputSelection& s) {
    const std::uint64_t n = static_cast<std::uint64_t>(std::max<std::int32_t>(dir.count, 0));
    const std::uint64_t checked = static_cast<std::uint64_t>(std::max<std::int32_t>(dir.totalChecked, 0));
    const int e = s.emissionTypes, a = s.asTypes;
    std::uint64_t values = 0;
    switch (file) {
        case ResultFile::HourlyBus:
            // The system price is there even when no bus variable is selected, leaving a 4-byte
            // record. With 3 buses and 2 values per bus a record has 1 + 3 x 2 = 7 values, 28
            // bytes.
            values = kLeadingSystemPriceValues +
                     (AnySelected(s.bus, kBusVariables) ? n * BusValuesPerElement(s.bus, kBusVariables) : 0);
            break;
        case ResultFile::HourlyGenerator:
            values = kLeadingSystemPriceValues + (AnySelected(s.generator, kGeneratorFlags)
                                                      ? n * GeneratorValuesPerUnit(s.generator, kGeneratorFlags, e, a)
                                                      : 0);
            break;
        case ResultFile::HourlyBranch: values = n * BranchValuesPerElement(s.branch, kBranchVariables); break;
        case ResultFile::HourlyInterface: values = n * kInterfaceHourValues; break;
        case ResultFile::HourlyContingency:
            // Values belong to checked elements, so the size follows the directory's total of
            // these and not the number of contingencies.
            values = checked * ContingencyValuesPerElement(s.contingency, kContingencyVariables);
            break;
        case ResultFile::HourlyNomogram: values = n * kNomogramHourValues; break;
        case ResultFile::HourlyArea:
        case ResultFile::HourlyRegion:
        case ResultFile::HourlyCombinedAreaRegion:
        case ResultFile::HourlyPricingZone:
        case ResultFile::HourlyOwner:
        case ResultFile::HourlySystem:
            values = AnySelected(s.areaRegionZone, kAreaRegionZoneFlags)
                         ? n * AreaValuesPerEntity(s.areaRegionZone, kAreaRegionZoneFlags, e, a)
                         : 0;
            break;
        case ResultFile::HourlyShifter: values = n * kShifterHourValues; break;
        case ResultFile::HourlyDCLine: values = n * kDCLineHourValues; break;
        case ResultFile::SummaryBranch:
        case ResultFile::SummaryInterface:
        case ResultFile::SummaryNomogram: values = n * kBranchSummaryValues; break;
        case ResultFile::SummaryContingency: values = checked * kBranchSummaryValues; break;
        case ResultFile::SummaryBus: values = n * kBusSummaryValues; break;
        case ResultFile::SummaryGenerator: values = n * kGeneratorSummaryValues; break;
        case ResultFile::SummaryArea:
        case ResultFile::SummaryRegion: values = n * kAreaSummaryValues; break;
        default: values = 0; break;
    }
    return values * 4;
}

// Rounds down: 100 data bytes with 28-byte records count as 3, and the 16 left over are ignored.
// SplitTrials reports such a remainder as an error instead. The size test keeps the unsigned
// subtraction from wrapping.
std::uint64_t RecordCount(const ResultDirectory& dir, std::uint64_t recordBytes) {
    if (recordBytes == 0 || dir.fileBytes < dir.DataOffset()) return 0;
    return (dir.fileBytes - dir.DataOffset()) / recordBytes;
}

bool SplitTrials(ResultFile file, const ResultDirectory& dir, std::uint64_t recordBytes, const std::string& what,
                 TrialSplit& out, std::string& error) {
    out = TrialSplit{};
    const ResultFileKind kind = ResultFileInfoOf(file).kind;
    // Also keeps a zero record size away from the divisions below.
    if (kind == ResultFileKind::Csv || recordBytes == 0) {
        error = what + ": the file carries no hour records or trial blocks";
        return false;
    }
    const std::uint64_t data = dir.fileBytes > dir.DataOffset() ? dir.fileBytes - dir.DataOffset() : 0;
    if (data % recordBytes != 0) {
        error = what + ": " + std::to_string(data % recordBytes) + " bytes after the last whole record of " +
                std::to_string(recordBytes) + " bytes";
        return false;
    }
    const std::uint64_t records = data / recordBytes;
    if (kind == ResultFileKind::Summary) {
        out.recordsPerTrial = 1;
    } else {
        // Each covered day counts as 24 hours. A header of two days gives 48 records per trial, so
        // 2688 data bytes in 28-byte records are 96 records and 2 trials.
        const int days = DaysCovered(dir.header);
        // A zero would divide by zero below, and a negative number would become a huge unsigned
        // one.
        if (days <= 0) {
            error = what + ": the date header covers no day";
            return false;
        }
        out.recordsPerTrial = 24ULL * static_cast<std::uint64_t>(days);
    }
    if (records % out.recordsPerTrial != 0) {
        error = what + ": " + std::to_string(records) + " records are not whole trials of " +
                std::to_string(out.recordsPerTrial);
        return false;
    }
    out.trials = records / out.recordsPerTrial;
    return true;
}

// Offsets count from the start of the file, so `bytes` must hold the file from its first byte and
// not just the data part. With a data offset of 112 and 28-byte records, record 2 starts at 168
// and needs 196 bytes. On failure `values` is left empty.
bool ReadRecord(const std::string& bytes, const ResultDirectory& dir, std::uint64_t recordBytes, std::uint64_t index,
                std::vector<float>& values, std::string& error) {
    values.clear();
    const std::uint64_t start = dir.DataOffset() + index * recordBytes;
    if (recordBytes == 0 || start + recordBytes > bytes.size()) {
        error = "record " + std::to_string(index) + " is not complete in the file";
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + start;
    // Decoded from bytes because records needn't start on a multiple of 4: a generator file with
    // one unit has its data at 24 + 4 + 26 = 54.
    for (std::uint64_t k = 0; k < recordBytes / 4; ++k) values.push_back(LoadFloat32LE(p + 4 * k));
    return true;
}

}  // namespace tq::results
