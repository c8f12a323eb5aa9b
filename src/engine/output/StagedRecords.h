// The hour records of the hourly binary result files are gathered in their
// file's slot and handed to the stream in blocks of about kStagedBlockBytes,
// one write call per block. The streams of these files are unbuffered, so a
// block goes to the file in one system call without another copy.
//
// A file's staged values follow whatever the shared write buffer holds for it
// (the header): handing them over writes that out first. Nothing may write
// to a staged file through the shared buffer while it holds staged values
// (those bytes would land before them). Everything staged
// reaches the file when the set closes (CloseOutputFiles); a block that fails
// marks its slot, and the closing then reports the file.
#pragma once

#include <cstddef>

#include "engine/output/ResultFileHandles.h"

constexpr std::size_t kStagedBlockBytes = std::size_t{1} << 16;

// True for the files whose hour records are staged (the hourly binary files
// the hour writers fill).
bool IsStagedResultFile(tq::results::ResultFile file);

// Hands the slot's staged values to its stream in one write.
void WriteStagedValues(ResultFileSlot& slot);
// Hands `count` values to the slot's stream in one write, behind what the
// shared buffer holds for it; the slot's staged values must have gone first.
void WriteValues(ResultFileSlot& slot, const float* values, std::size_t count);
// Hands over the staged values of every slot that holds a block or more.
void WriteFullStagedBlocks(ResultFileHandles& files);
// Hands over the staged values of every slot (before closing the set).
void WriteAllStagedValues(ResultFileHandles& files);

// Makes room for `count` more staged values (used by StageValues).
void GrowStaged(ResultFileSlot& slot, std::size_t count);

// Room for `count` more values at the end of the slot's staged values; the
// caller fills all of them, or gives the last ones back.
inline float* StageValues(ResultFileSlot& slot, std::size_t count) {
    if (slot.stagedCount + count > slot.staged.size()) GrowStaged(slot, count);
    float* at = slot.staged.data() + slot.stagedCount;
    slot.stagedCount += count;
    return at;
}

inline void ReturnStagedValues(ResultFileSlot& slot, std::size_t count) { slot.stagedCount -= count; }
