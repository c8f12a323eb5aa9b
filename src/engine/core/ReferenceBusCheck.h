// Start-up check of the loss matrix of an earlier run: whether
// "ReferenceBuses.txt" of the case folder still describes the reference
// buses of the case. Its first line is "<count> , <injection bus count>",
// then one "<bus> , <weight>" line per reference bus.
#pragma once

class TQData;

struct ReferenceBusCheckResult {
    bool m_fileRead = false;           // the file could be opened
    bool m_mismatch = false;           // its buses or weights differ from the case
    int m_storedInjectionBusCount = 0; // second number of its first line, 0 when absent
};

// Weights agree when their single-precision values differ by at most this.
inline constexpr float kReferenceWeightTolerance = 0.01f;

// Compares the file with the distributed reference buses (parameter 403 on)
// or with the swing bus at weight 1 (off). A file that cannot be opened logs
// "Can't open file: ReferenceBuses.txt" and sets "Recalculate Loss Matrix"; a
// mismatch sets "Recalculate Loss Matrix", "Recalculate GSF" and
// "Recalculate Base Flow".
ReferenceBusCheckResult CheckReferenceBuses(TQData& data);
