// Record layouts of the RAW versions, shared by the import's section readers
// (internal to this folder).
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "app/core/psse/ImportPSSE.h"
#include "common/db/Value.h"

namespace tq::exchange {

// A section ends at a line whose first character after leading blanks is 0.
bool IsRawEndLine(const std::string& line);

// Slots written blank in the record (an empty field between separators, not
// a field left off its end) take the RAW format's default: defaults pairs a
// slot with its default text (slot 0 is ignored, so a layout without the
// field may pass 0).
void ApplyRawDefaults(const std::string& record, FieldSet& fields, int count,
                      std::initializer_list<std::pair<int, const char*>> defaults);

// Fields the format gives no default for: a blank one (or one left off the
// record's end) throws FieldError naming it and its line (0: the line read last).
void RequireFields(const FieldSet& fields, std::initializer_list<int> slots, std::int64_t line = 0);

// The NT_Generator values of a generator record (fields 4 to 14, 16 to 18),
// key first, in the column order of the import.
db::Params RawGeneratorValues(std::int64_t key, const FieldSet& fields);

// Bus record: fields per version (0: not in the record).
struct RawBusLayout {
    int gl, bl, area, zone, vm, va, owner;
};
inline constexpr RawBusLayout kBusV26V30{5, 6, 7, 8, 9, 10, 11};
inline constexpr RawBusLayout kBusV32{0, 0, 5, 6, 8, 9, 7};
inline const RawBusLayout& BusLayout(RawVersion v) { return v == RawVersion::V32 ? kBusV32 : kBusV26V30; }

// Branch record of the branch section (version 26) and of the
// non-transformer branch section (versions 30 and 32): the fields split, and
// where status, length and (version 26) ratio and angle are. Version 32 writes
// ST, MET, LEN; the owner pairs follow the last split field.
struct RawBranchLayout {
    int fieldCount, stringField, ratio, angle, gi, status, length;
    bool trimCircuit;
};
inline constexpr RawBranchLayout kBranchV26{17, 3, 10, 11, 12, 16, 17, true};
inline constexpr RawBranchLayout kBranchV30{15, 3, 0, 0, 10, 14, 15, false};
inline constexpr RawBranchLayout kBranchV32{16, 3, 0, 0, 10, 14, 16, false};
inline const RawBranchLayout& BranchLayout(RawVersion v) {
    switch (v) {
    case RawVersion::V26: return kBranchV26;
    case RawVersion::V30: return kBranchV30;
    case RawVersion::V32: break;
    }
    return kBranchV32;
}

}  // namespace tq::exchange
