// The stream handles of one year's result files, held by the data object that
// writes results: created ("wb") by trial 1 (every opening in emission mode
// 2), appended to ("a+b") by a later Monte Carlo trial.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/results/ResultFileLayout.h"

struct ResultFileSlot {
    std::FILE* file = nullptr;
    std::string path;            // the file's name in the case folder
    // Hour records not yet handed to the stream (see StagedRecords.h): the
    // first stagedCount values of staged.
    std::vector<float> staged;
    std::size_t stagedCount = 0;
    bool stagedWriteFailed = false;  // a block of staged values did not reach the file
};

struct ResultFileHandles {
    std::array<ResultFileSlot, tq::results::kResultFileCount> slots;
    int year = 0;
    bool open = false;           // a set is open (some slots may still be null)

    ResultFileSlot& Slot(tq::results::ResultFile file) { return slots[static_cast<std::size_t>(file)]; }
    const ResultFileSlot& Slot(tq::results::ResultFile file) const {
        return slots[static_cast<std::size_t>(file)];
    }
    std::FILE* operator[](tq::results::ResultFile file) const { return Slot(file).file; }
};
