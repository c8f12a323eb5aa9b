/*
 * Gathers hour records in memory per result file and hands them to the stream in large writes.
 * Values collect in a slot through StageValues, which calls GrowStaged when room runs out; the
 * block functions then empty slots through WriteStagedValues and WriteValues. A failure is not
 * returned but kept in the slot's stagedWriteFailed.
 */
#include "engine/output/StagedRecords.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <vector>

#include "common/BinaryWriters.h"
#include "engine/output/BinaryWriteBuffer.h"

using tq::results::ResultFile;

bool IsStagedResultFile(ResultFile file) {
    switch (file) {
        case ResultFile::HourlyBus: case ResultFile::HourlyGenerator: case ResultFile::HourlyBranch:
        case ResultFile::HourlyInterface: case ResultFile::HourlyContingency: case ResultFile::HourlyNomogram:
        case ResultFile::HourlyArea: case ResultFile::HourlyRegion: case ResultFile::HourlyCombinedAreaRegion:
        case ResultFile::HourlySystem: case ResultFile::HourlyPricingZone: case ResultFile::HourlyOwner:
        case ResultFile::HourlyShifter: case ResultFile::HourlyDCLine:
            return true;
        default:
            return false;
    }
}

// The first growth gives at least 16384 + 1024 = 17408 values, and a later one at least doubles
// that to 34816. Resizing may move the storage, so pointers from earlier StageValues calls on this
// slot become invalid.
void GrowStaged(ResultFileSlot& slot, std::size_t count) {
    const std::size_t needed = slot.stagedCount + count;
    slot.staged.resize(std::max({needed, 2 * slot.staged.size(), kStagedBlockBytes / 4 + std::size_t{1024}}));
}

void WriteValues(ResultFileSlot& slot, const float* values, std::size_t count) {
    // Tested before the file, so a slot without a file and with nothing staged is not marked as
    // failed.
    if (count == 0) return;
    std::FILE* file = slot.file;
    if (file == nullptr) {
        slot.stagedWriteFailed = true;
        return;
    }
    // The header (or anything else) the shared buffer holds for this file
    // comes first.
    if (SharedWriteBuffer().HeldFile() == file && SharedWriteBuffer().HeldBytes() > 0) FlushWriteBuffer();
    bool written;
    if constexpr (std::endian::native == std::endian::little) {
        written = std::fwrite(values, 4 * count, 1, file) == 1;
    } else {
        std::vector<unsigned char> bytes(4 * count);
        for (std::size_t i = 0; i < count; ++i) StoreFloat32LE(bytes.data() + 4 * i, values[i]);
        written = std::fwrite(bytes.data(), bytes.size(), 1, file) == 1;
    }
    if (!written) slot.stagedWriteFailed = true;
}

void WriteStagedValues(ResultFileSlot& slot) {
    const std::size_t count = slot.stagedCount;
    // Reset before the write, so a failed block is dropped, not written again.
    slot.stagedCount = 0;
    WriteValues(slot, slot.staged.data(), count);
}

void WriteFullStagedBlocks(ResultFileHandles& files) {
    for (ResultFileSlot& slot : files.slots) {
        // A block is 65536 / 4 = 16384 values; smaller amounts stay staged.
        if (4 * slot.stagedCount >= kStagedBlockBytes) WriteStagedValues(slot);
    }
}

void WriteAllStagedValues(ResultFileHandles& files) {
    for (ResultFileSlot& slot : files.slots) WriteStagedValues(slot);
}
