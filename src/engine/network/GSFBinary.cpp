// Writing and loading the shift-factor file.
#include "engine/network/GSFBinary.h"

#include <bit>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/Log.h"
#include "common/OpenForWriting.h"
#include "engine/network/FilePtr.h"
#include "engine/network/NetworkModel.h"
#include "engine/output/BinaryWriteBuffer.h"
#include "common/OpenForReading.h"

namespace {

using GSFBinary::Counts;

// Packs the two switches into one number: 1 for the distributed reference, 2 for the loss model,
// so both together give 3. The writer stores it as the second header integer and the loader
// refuses a file whose value differs from the case's.
std::int32_t LossFlags(const NetworkData& net) {
    return (net.m_params.m_distributedReference ? 1 : 0) + (net.m_params.m_useLossModel ? 1 : 0);
}

// Counts with the same two conditions as the record loop in WriteGSFBinary (the contingency has an
// outage, the line is selected). The two must stay alike, or the count in the header would not
// match the records that follow it.
int CheckLineRecords(const NetworkData& net) {
    int count = 0;
    for (const Contingency& cont : net.m_contingencies) {
        if (!cont.HasOutage()) continue;
        for (const ContingencyCheckLine& line : cont.m_checkLines) count += line.m_selected != 0 ? 1 : 0;
    }
    return count;
}

// Sizes of the current case, used from both sides: WriteGSFBinary checks the table against them
// and stores them in the header, LoadGSFBinary compares a file's header with them.
Counts CaseCounts(const NetworkData& net) {
    Counts c;
    c.B = net.m_layout.BranchRows();
    c.I = static_cast<std::int32_t>(net.m_interfaces.size());
    c.C = CheckLineRecords(net);
    c.N = static_cast<std::int32_t>(net.m_nomograms.size());
    c.J = net.m_layout.InjectionColumns();
    c.D = static_cast<std::int32_t>(net.m_dcLines.size());
    c.P = static_cast<std::int32_t>(net.m_phaseShifters.size());
    c.A = static_cast<std::int32_t>(net.m_loadAreas.size());
    return c;
}

// A fixed-width text field: the text, cut to the width, then zero bytes.
void WriteText(std::FILE* file, const std::string& text, size_t width) {
    // Widths passed in must not exceed these 256 bytes. A text as long as the width or longer
    // fills the field without a closing zero, which ReadText allows for.
    char field[256] = {};
    std::memcpy(field, text.data(), std::min(text.size(), width));
    WriteBuffered(field, width, file);
}

std::string ReadText(const unsigned char* bytes, size_t width) {
    // Stops at the first zero byte or at the full width, since a text that fills its field has no
    // terminator.
    size_t n = 0;
    while (n < width && bytes[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

// Puts the bytes together lowest first, so the result does not depend on the byte order of the
// machine. The bytes 1, 1, 0, 0 give 257.
std::int32_t ReadInt32(const unsigned char* p) {
    const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}

const std::string& BusName(const NetworkData& net, int busIndex) {
    // The function returns a reference, so the text for an index outside the bus list has to
    // outlive the call; hence the static.
    static const std::string empty;
    if (busIndex < 0 || busIndex >= static_cast<int>(net.m_buses.size())) return empty;
    return net.m_buses[static_cast<size_t>(busIndex)].Name;
}

// One record is from number, from name, to number, to name and circuit. Each of the three paths
// writes these five fields in the same widths, because the loader finds later records by fixed
// offsets and sizes.
void WriteBranchIdentity(const NetworkData& net, std::FILE* file, int branchIndex) {
    // A negative argument is no branch but a negated interface identifier. For -7 the record holds
    // -7, "-7", 0, "0" and "-1"; the loader recognises it by the negative first number.
    if (branchIndex < 0) {
        WriteInt32(file, branchIndex);
        WriteText(file, std::to_string(branchIndex), GSFBinary::kBusNameBytes);
        WriteInt32(file, 0);
        WriteText(file, "0", GSFBinary::kBusNameBytes);
        WriteText(file, "-1", GSFBinary::kCktBytes);
        return;
    }
    // An index past the end still gets a record of full size, with zero numbers and empty texts,
    // so that whatever follows keeps its place.
    if (branchIndex >= static_cast<int>(net.m_branches.size())) {
        WriteInt32(file, 0);
        WriteText(file, std::string(), GSFBinary::kBusNameBytes);
        WriteInt32(file, 0);
        WriteText(file, std::string(), GSFBinary::kBusNameBytes);
        WriteText(file, std::string(), GSFBinary::kCktBytes);
        return;
    }
    const Branch& br = net.m_branches[static_cast<size_t>(branchIndex)];
    WriteInt32(file, br.FromBus);
    WriteText(file, BusName(net, br.m_fromBusIndex), GSFBinary::kBusNameBytes);
    WriteInt32(file, br.ToBus);
    WriteText(file, BusName(net, br.m_toBusIndex), GSFBinary::kBusNameBytes);
    WriteText(file, br.CKT, GSFBinary::kCktBytes);
}

// The rows in 4096-byte pieces, as little-endian float32.
void WriteRow(std::FILE* file, const std::vector<float>& row) {
    // Counted in floats, not bytes: a piece of 4096 bytes holds 1024 values, so a row of 2500 goes
    // out as 1024, 1024 and 452. An empty row writes nothing.
    constexpr size_t kPiece = kWriteBufferSize / 4;
    unsigned char bytes[kWriteBufferSize];
    for (size_t start = 0; start < row.size(); start += kPiece) {
        const size_t count = std::min(kPiece, row.size() - start);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(bytes, row.data() + start, count * 4);
        } else {
            for (size_t i = 0; i < count; ++i) {
                std::uint32_t raw;
                // The bit pattern is copied into an integer so that shifting can pick out its
                // bytes lowest first, whatever the order in memory.
                std::memcpy(&raw, &row[start + i], 4);
                for (int b = 0; b < 4; ++b) bytes[i * 4 + static_cast<size_t>(b)] = static_cast<unsigned char>(raw >> (8 * b));
            }
        }
        WriteBuffered(bytes, count * 4, file);
    }
}

bool ReadRow(std::FILE* file, std::vector<float>& row) {
    // An empty vector may have no storage to hand to fread, and a row without columns is a valid
    // row.
    if (row.empty()) return true;
    // A short read means a truncated file and fails the whole load; the caller reads into a table
    // of its own, so a half-filled row does no harm.
    if (std::fread(row.data(), 4, row.size(), file) != row.size()) return false;
    if constexpr (std::endian::native != std::endian::little) {
        for (float& value : row) {
            unsigned char b[4];
            // The value read so far is just four file bytes in the wrong order for this machine;
            // they are reassembled as an integer and copied back as a float.
            std::memcpy(b, &value, 4);
            const std::uint32_t raw = static_cast<std::uint32_t>(ReadInt32(b));
            std::memcpy(&value, &raw, 4);
        }
    }
    return true;
}

bool ReadBytes(std::FILE* file, unsigned char* bytes, size_t count) {
    return std::fread(bytes, 1, count, file) == count;
}

// Both spellings mean the file that has a fingerprint beside it. Files under other names are
// written without one and are loaded on their header and check lines alone.
bool IsEngineCache(const std::string& name) { return name.empty() || name == "GSF.bin"; }

std::string FingerprintPath(const NetworkData& net) {
    return net.m_params.m_caseFolder + GSFBinary::kFingerprintFile;
}

bool WriteFingerprint(const NetworkData& net) {
    std::string openError;
    FilePtr file(OpenStdioForWriting(FingerprintPath(net), "wb", openError));
    if (!file) {
        LogOpenError(openError);
        return false;
    }
    const bool ok = std::fprintf(file.get(), "%016" PRIx64 "\n", GSFBinary::Fingerprint(net)) > 0;
    // The handle is released first so that the result of closing can be tested and the pointer
    // does not close it again. fclose stands before the && so that the file is closed even when
    // the print failed.
    return std::fclose(file.release()) == 0 && ok;
}

// A missing, empty or cut-off key file counts as no match, which makes the loader reject the
// table. The comparison includes the newline, so the format here must remain the one
// WriteFingerprint uses.
bool FingerprintMatches(const NetworkData& net) {
    FilePtr file(OpenStdioForReading(FingerprintPath(net)));
    if (!file) return false;
    char text[32] = {};
    if (std::fgets(text, sizeof text, file.get()) == nullptr) return false;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%016" PRIx64 "\n", GSFBinary::Fingerprint(net));
    return std::strcmp(text, expected) == 0;
}

}  // namespace

// Only the leading digits count: "12.3" and "12.7" both give 12, and "v5" gives 0. Files from
// versions that differ only after those digits therefore pass the header check.
std::int32_t GSFBinary::VersionNumber(const std::string& version) {
    std::int64_t value = 0;
    for (char ch : version) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) break;
        value = value * 10 + (ch - '0');
        // Checked after each digit, so the 64-bit value never gets beyond ten times the 32-bit
        // limit plus nine, and a long run of digits ends at INT32_MAX instead of overflowing.
        if (value > INT32_MAX) return INT32_MAX;
    }
    return static_cast<std::int32_t>(value);
}

std::uint64_t GSFBinary::Fingerprint(const NetworkData& net) { return Fingerprint(net, kTableRulesRevision); }

// Feeds the case into one running hash, so the order of the calls is part of the result: adding,
// dropping or moving a field changes every fingerprint and makes existing files recalculate once.
// Names are not mixed in. Neither are the check lines, which the loader matches record by record
// instead.
std::uint64_t GSFBinary::Fingerprint(const NetworkData& net, std::int64_t rulesRevision) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    auto mix = [&hash](const void* data, size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            hash ^= p[i];
            hash *= 1099511628211ull;
        }
    };
    // Widening to 64 bits gives every integer the same eight bytes, whatever the type of its
    // field. Floats go in by bit pattern, so even a change in the last bit counts.
    auto mixInt = [&mix](std::int64_t v) { mix(&v, sizeof v); };
    auto mixFloat = [&mix](float v) { mix(&v, sizeof v); };
    // The revision of the rules the table is computed by: a table written by
    // an engine whose rules differ is recalculated. 2: a checked element that
    // holds a tripped branch counts that branch's flow as gone.
    mixInt(rulesRevision);
    const NetworkParams& p = net.m_params;
    mixFloat(p.m_baseMVA);
    mixInt(p.m_useLossModel);
    mixInt(p.m_distributedReference);
    mixInt(static_cast<std::int64_t>(net.m_buses.size()));
    for (const NetworkBus& bus : net.m_buses) {
        mixInt(bus.m_reference);
        mixInt(bus.m_islandId);
        mixInt(bus.m_loadArea);
    }
    mixInt(static_cast<std::int64_t>(net.m_branches.size()));
    for (const Branch& br : net.m_branches) {
        mixInt(br.m_fromBusIndex);
        mixInt(br.m_toBusIndex);
        mixFloat(br.X);
        mixInt(br.Status);
        mixInt(br.m_type);
        mixInt(br.IsModeled(0, p.m_monteCarlo));
    }
    for (int v : net.m_layout.m_gsfBranches) mixInt(v);
    // Marks the end of a list. Without it, branches {3, 4} with buses {5} would hash the same as
    // branches {3} with buses {4, 5}.
    mixInt(-1);
    for (int v : net.m_layout.m_injectionBuses) mixInt(v);
    mixInt(-1);
    for (const DCLine& line : net.m_dcLines) mixInt(line.m_branchIndex);
    mixInt(-1);
    for (const PhaseShifter& shifter : net.m_phaseShifters) mixInt(shifter.m_branchIndex);
    mixInt(-1);
    for (const NetworkInterface& itf : net.m_interfaces) {
        for (const InterfaceMember& m : itf.m_members) {
            mixInt(m.m_branchIndex);
            mixFloat(m.m_direction);
            mixFloat(m.m_coefficient);
        }
        mixInt(-1);
    }
    for (const NetworkNomogram& nomogram : net.m_nomograms) {
        for (const NomogramElement& e : nomogram.m_elements) {
            mixInt(e.m_kind);
            mixInt(e.m_interfaceIndex);
            mixFloat(e.m_coefficient);
        }
        mixInt(-1);
    }
    for (const NetworkLoadArea& area : net.m_loadAreas) {
        // Only whether the area's region is external goes in, not which region it is; moving an
        // area between two internal regions leaves the fingerprint as it was. A region index out
        // of range counts as internal.
        const bool external = area.m_region >= 0 && area.m_region < static_cast<int>(net.m_regions.size()) &&
                              net.m_regions[static_cast<size_t>(area.m_region)].ExternalSys != 0;
        mixInt(external);
    }
    for (const NetworkBusLoad& load : net.m_busLoads) {
        mixInt(load.m_busIndex);
        mixInt(load.m_loadArea);
        mixFloat(load.MW);
        mixFloat(load.m_nilaAdder);
    }
    for (const DistributedReferenceBus& ref : net.m_distributedReference) {
        mixInt(ref.m_busIndex);
        mixFloat(ref.m_weight);
    }
    for (const Contingency& cont : net.m_contingencies) {
        for (int v : cont.m_outagedBranches) mixInt(v);
        mixInt(-1);
        for (int v : cont.m_outagedUnitBus) mixInt(v);
        mixInt(-1);
        for (int v : cont.m_droppedLoadBus) mixInt(v);
        mixInt(-1);
        for (int v : cont.m_substituteBuses) mixInt(v);
        for (float w : cont.m_substituteWeights) mixFloat(w);
        // A different marker from the one between the lists, closing the whole contingency.
        mixInt(-2);
    }
    return hash;
}

// The folder is joined as it stands, so it must end with its separator. The name is a suffix: ""
// gives GSF.bin and "A" gives GSF_A.bin, whereas LoadGSFBinary expects the complete file name.
std::string GSFBinaryPath(const NetworkData& net, const std::string& name) {
    if (name.empty()) return net.m_params.m_caseFolder + "GSF.bin";
    return net.m_params.m_caseFolder + "GSF_" + name + ".bin";
}

// Runs in a fixed order: check the table, drop the old key, write header, records and rows, close,
// and write the new key last. A key on disk thus vouches for a table that was written to the end.
// Returns 0 once the table is written, even if the key could not be.
int WriteGSFBinary(NetworkData& net, const std::string& name) {
    const std::string path = GSFBinaryPath(net, name);
    const Counts counts = CaseCounts(net);
    // Row and column counts are both tested before any file is touched, so a table that does not
    // fit leaves the previous file and its key in place.
    if (net.m_gsf.RowCount() != counts.Rows()) {
        LogError("Shift-factor table does not match its layout; not written: " + path);
        return 1;
    }
    for (const std::vector<float>& row : net.m_gsf.Rows()) {
        if (static_cast<std::int64_t>(row.size()) != counts.Columns()) {
            LogError("Shift-factor table does not match its layout; not written: " + path);
            return 1;
        }
    }
    // The old fingerprint goes first: a file that fails half-way is never reused.
    if (name.empty()) std::remove(FingerprintPath(net).c_str());
    std::string openError;
    FilePtr file(OpenStdioForWriting(path, "wb", openError));
    if (!file) {
        LogOpenError(openError);
        LogError("Can't open file: " + path);
        return 1;
    }
    std::FILE* f = file.get();
    TakeWriteBufferError(f);  // a mark left by an earlier file at the same address
    // The header is ten integers: version, flags, then the eight counts in the order B, I, C, N,
    // J, D, P, A. LoadGSFBinary reads them by position, so both places must change together.
    WriteInt32(f, GSFBinary::VersionNumber(net.m_params.m_version));
    WriteInt32(f, LossFlags(net));
    for (std::int32_t v : {counts.B, counts.I, counts.C, counts.N, counts.J, counts.D, counts.P, counts.A}) WriteInt32(f, v);
    // From here the sections follow in the order the loader's offsets assume: branches,
    // interfaces, check lines, nomograms, injection buses, DC lines, phase shifters, load areas,
    // rows.
    for (int branch : net.m_layout.m_gsfBranches) WriteBranchIdentity(net, f, branch);
    for (const NetworkInterface& itf : net.m_interfaces) WriteText(f, itf.Name, GSFBinary::kNameBytes);
    for (const Contingency& cont : net.m_contingencies) {
        if (!cont.HasOutage()) continue;
        for (size_t j = 0; j < cont.m_checkLines.size(); ++j) {
            const ContingencyCheckLine& line = cont.m_checkLines[j];
            if (line.m_selected == 0) continue;
            // The contingency name is repeated in front of every check line; the loader uses it to
            // see where one contingency's run of records ends and the next begins.
            WriteText(f, cont.Name, GSFBinary::kContingencyNameBytes);
            if (line.CheckLineType == kCheckLineInterface) {
                const int identifier = j < cont.m_checkLineIds.size() ? cont.m_checkLineIds[j] : 0;
                // Negated so that the sign sets interfaces apart from branches: identifier 12 is
                // stored as -12, and the loader compares with 12 again.
                WriteBranchIdentity(net, f, -identifier);
            } else {
                WriteBranchIdentity(net, f, line.m_elementIndex < 0 ? 0 : line.m_elementIndex);
            }
        }
    }
    for (const NetworkNomogram& nomogram : net.m_nomograms) WriteText(f, nomogram.Name, GSFBinary::kNameBytes);
    for (int bus : net.m_layout.m_injectionBuses) {
        const NetworkBus& b = net.m_buses[static_cast<size_t>(bus)];
        WriteInt32(f, b.BusID);
        WriteText(f, b.Name, GSFBinary::kBusNameBytes);
        WriteFloat32(f, b.BaseKV);
    }
    for (const DCLine& line : net.m_dcLines) WriteBranchIdentity(net, f, line.m_branchIndex);
    for (const PhaseShifter& shifter : net.m_phaseShifters) WriteBranchIdentity(net, f, shifter.m_branchIndex);
    for (const NetworkLoadArea& area : net.m_loadAreas) {
        WriteText(f, area.Name, GSFBinary::kBusNameBytes);
        const bool hasRegion = area.m_region >= 0 && area.m_region < static_cast<int>(net.m_regions.size());
        WriteText(f, hasRegion ? net.m_regions[static_cast<size_t>(area.m_region)].Name : std::string(),
                  GSFBinary::kBusNameBytes);
    }
    for (const std::vector<float>& row : net.m_gsf.Rows()) WriteRow(f, row);
    // The last piece may still sit in the buffer. It has to go out before the error mark is read
    // and before the handle is closed, or a failure in it would go unnoticed.
    FlushWriteBuffer();
    const bool writeFailed = TakeWriteBufferError(f);
    // Closing can fail too, when the C library writes out its own remainder. It is done before the
    // test so that the file is no longer open when it is removed.
    const bool closeFailed = std::fclose(file.release()) != 0;
    if (writeFailed || closeFailed) {
        LogError("Can't write file: " + path);
        std::remove(path.c_str());
        return 1;
    }
    if (name.empty() && !WriteFingerprint(net)) {
        // The table itself is written; without its fingerprint the next run
        // recalculates.
        LogWarning("Can't write file: " + FingerprintPath(net));
    }
    return 0;
}

// Checks in growing depth: header, fingerprint, check lines, then rows. Everything read is held in
// local variables until the last row is in, so a 1 from any of these steps leaves the case
// untouched and the table can be calculated instead.
int LoadGSFBinary(NetworkData& net, const std::string& fileName) {
    const std::string path = net.m_params.m_caseFolder + (fileName.empty() ? std::string("GSF.bin") : fileName);
    FilePtr file(OpenStdioForReading(path));
    if (!file) {
        LogWarning("Can't open file: " + path);
        return 1;
    }
    std::FILE* f = file.get();
    unsigned char header[GSFBinary::kHeaderBytes];
    if (!ReadBytes(f, header, sizeof header)) return 1;
    std::int32_t h[10];
    for (int i = 0; i < 10; ++i) h[i] = ReadInt32(header + 4 * i);
    Counts file_;
    file_.B = h[2];
    file_.I = h[3];
    file_.C = h[4];
    file_.N = h[5];
    file_.J = h[6];
    file_.D = h[7];
    file_.P = h[8];
    file_.A = h[9];
    const Counts own = CaseCounts(net);
    // The number of check lines, C, is left out of this comparison on purpose of the matching
    // below: a case with 500 selected lines accepts a file with 120, provided all 120 are found in
    // it.
    if (h[0] != GSFBinary::VersionNumber(net.m_params.m_version) || h[1] != LossFlags(net) || file_.B != own.B ||
        file_.I != own.I || file_.N != own.N || file_.J != own.J || file_.D != own.D || file_.P != own.P ||
        file_.A != own.A) {
        return 1;
    }
    // C comes from the file unchecked by the comparison above, and it goes into the row count and
    // offsets, so a negative value is refused here.
    if (file_.C < 0) return 1;
    if (IsEngineCache(fileName) && !FingerprintMatches(net)) {
        LogQuiet("GSF.bin does not belong to this network (reactances, statuses or layout changed).");
        return 1;
    }
    // Check lines: match the file's records against the case.
    const long checkLineOffset = GSFBinary::kHeaderBytes + GSFBinary::kBranchIdentityBytes * static_cast<long>(file_.B) +
                                 GSFBinary::kNameBytes * static_cast<long>(file_.I);
    if (std::fseek(f, checkLineOffset, SEEK_SET) != 0) return 1;
    // One flag per check line of each contingency. The matches are noted here rather than in the
    // case, because the file can still be rejected.
    std::vector<std::vector<char>> matched(net.m_contingencies.size());
    for (size_t c = 0; c < net.m_contingencies.size(); ++c) matched[c].assign(net.m_contingencies[c].m_checkLines.size(), 0);
    int recordsRead = 0;
    int matchedCount = 0;
    std::string lastName;
    unsigned char name[GSFBinary::kContingencyNameBytes];
    unsigned char identity[GSFBinary::kBranchIdentityBytes];
    // Reads the name half of the next record ahead of its identity, so the loop can decide whose
    // record it is before going on. After the last record it only clears the name, as the bytes
    // that follow belong to the nomograms.
    auto readName = [&]() -> bool {
        if (recordsRead >= file_.C) {
            lastName.clear();
            return true;
        }
        if (!ReadBytes(f, name, sizeof name)) return false;
        lastName = ReadText(name, sizeof name);
        return true;
    };
    if (!readName()) return 1;
    // A single forward pass over both lists, so the file's contingencies must come in the case's
    // order. Those without records are skipped; a name the case does not have stops the matching,
    // and the count below then rejects the file.
    for (size_t c = 0; c < net.m_contingencies.size() && recordsRead < file_.C; ++c) {
        const Contingency& cont = net.m_contingencies[c];
        if (cont.Name != lastName) continue;
        int lastMatched = -1;
        while (recordsRead < file_.C && cont.Name == lastName) {
            if (!ReadBytes(f, identity, sizeof identity)) return 1;
            ++recordsRead;
            const std::int32_t from = ReadInt32(identity);
            // The second number lies behind the first number and one bus name, the circuit behind
            // both numbers and both names. The bus names themselves are not compared.
            const std::int32_t to = ReadInt32(identity + 4 + GSFBinary::kBusNameBytes);
            const std::string ckt = ReadText(identity + 8 + 2 * GSFBinary::kBusNameBytes, GSFBinary::kCktBytes);
            int found = -1;
            for (int j = lastMatched + 1; j < cont.CheckLineCount(); ++j) {
                const ContingencyCheckLine& line = cont.m_checkLines[static_cast<size_t>(j)];
                const int identifier = static_cast<size_t>(j) < cont.m_checkLineIds.size() ? cont.m_checkLineIds[static_cast<size_t>(j)] : 0;
                if (from < 0) {
                    if (line.CheckLineType == kCheckLineInterface && identifier == -from) found = j;
                } else if (line.CheckLineType == kCheckLineBranch && line.m_elementIndex >= 0 &&
                           line.m_elementIndex < static_cast<int>(net.m_branches.size())) {
                    const Branch& br = net.m_branches[static_cast<size_t>(line.m_elementIndex)];
                    // Branches are recognised by bus numbers and circuit, since the record does
                    // not hold the branch index.
                    if (br.FromBus == from && br.ToBus == to && br.CKT == ckt) found = j;
                }
                if (found >= 0) break;
            }
            if (found >= 0) {
                matched[c][static_cast<size_t>(found)] = 1;
                ++matchedCount;
                lastMatched = found;
            } else {
                LogQuiet("Error: Can not find the contingency: " + cont.Name + "_" + std::to_string(from) + "_" +
                         std::to_string(to) + "_" + ckt);
            }
            if (!readName()) return 1;
        }
    }
    // Each record stands for a row of the table, so one unmatched record would leave a row without
    // its check line: 119 matches out of 120 reject the file.
    if (matchedCount != file_.C) {
        LogQuiet(" Error in reading GSF for contingency constraints !!!" + std::to_string(matchedCount) + "   " +
                 std::to_string(file_.C));
        return 1;
    }
    // The rows.
    if (std::fseek(f, static_cast<long>(file_.RowOffset(0)), SEEK_SET) != 0) return 1;
    const std::int64_t rows = file_.Rows();
    const std::int64_t columns = file_.Columns();
    // Filled completely before the case is changed; a file that ends early costs only this local
    // copy.
    std::vector<std::vector<float>> table(static_cast<size_t>(rows));
    for (auto& row : table) {
        row.resize(static_cast<size_t>(columns));
        if (!ReadRow(f, row)) return 1;
    }
    // Only now the case changes: the matched check lines are the selected ones.
    for (size_t c = 0; c < net.m_contingencies.size(); ++c) {
        Contingency& cont = net.m_contingencies[c];
        std::vector<ContingencyCheckLine> lines;
        std::vector<std::int32_t> ids;
        for (size_t j = 0; j < cont.m_checkLines.size(); ++j) {
            if (!matched[c][j]) continue;
            cont.m_checkLines[j].m_selected = 1;
            lines.push_back(std::move(cont.m_checkLines[j]));
            if (j < cont.m_checkLineIds.size()) ids.push_back(cont.m_checkLineIds[j]);
        }
        cont.m_checkLines = std::move(lines);
        cont.m_checkLineIds = std::move(ids);
    }
    // Works on the shortened check lists, so it has to come after the loop above; the table is
    // handed over only when it succeeds.
    if (PrepareMonitoredElements(net, false, true) != 0) return 1;
    net.m_gsf.Assign(std::move(table));
    return 0;
}
