/*
 * Turns matrix, bound and cost items, each a row name, a column name and a value, into fixed-width
 * buffers and passes them on to the solver layer in batches. Owners set MaxNumItemToAdd and size
 * the buffers before the first item. An item goes through the limit check of AddItem to
 * AppendItem, which sends a full batch first. On a kept model whole lists may bypass the buffers;
 * a refused list falls back to single items. NumItems counts what waits in the buffers,
 * TotNumItems what counts toward MaxNonZeros, so the two move separately.
 */
#include "engine/lp/XALP.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "common/Log.h"
#include "engine/lp/XA.h"
#include "engine/lp/XASolverContext.h"

namespace {

constexpr int kColNameListChars = 100000;

// The text of a 10-byte name slot: up to its first NUL (the first eight
// bytes are searched as one word).
std::string_view SlotText(const char* slot) {
  std::uint64_t word;
  std::memcpy(&word, slot, 8);
  // Sets the top bit of each zero byte; a borrow can mark wrong bytes only above the first real
  // zero, so the lowest mark counts. This relies on little-endian order. For "MIN" the lowest mark
  // is bit 31, and 31 / 8 gives length 3.
  const std::uint64_t zero = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
  if (zero != 0) return std::string_view(slot, std::size_t(std::countr_zero(zero) / 8));
  return std::string_view(slot, slot[8] == '\0' ? 8 : slot[9] == '\0' ? 9 : 10);
}

// Writes a name of 1 to 10 characters into its slot, zero-padded, as one
// 8-byte and one 2-byte store.
inline void PutName(char* slot, std::string_view text) {
  const XANameKey key = XANameKey::FromText(text);
  std::memcpy(slot, &key.lo, 8);
  std::memcpy(slot + 8, &key.hi, 2);
}

void WriteSlot(char* slot, std::string_view text, const char* what) {
  if (text.empty() || text.size() > std::size_t(kXANameWidth)) {
    throw std::length_error(std::string("LP ") + what + " name \"" + std::string(text) +
                            "\" must have 1 to 10 characters");
  }
  PutName(slot, text);
}

} // namespace

void XANameEntry::SetName(std::string_view text) {
  // Checked before the slot is cleared, so an entry keeps its old name when this throws.
  if (text.size() > std::size_t(kXANameWidth)) {
    throw std::length_error("LP name \"" + std::string(text) + "\" is longer than 10 characters");
  }
  std::memset(name, 0, kXANameWidth);
  std::memcpy(name, text.data(), text.size());
  // Counted from the slot rather than taken from text.size(), so a NUL inside the text ends the
  // name there.
  length = std::uint8_t(SlotText(name).size());
}

XALP::XALP() {
  ParameterBlock[0] = 20210;
  const char* names[5] = {"MIN", "MAX", "FIX", "OBJ", "EBA"};
  // Copies no terminator: the slots start zeroed, which ends each name.
  for (int i = 0; i < 5; ++i) std::memcpy(ReservedNames[i], names[i], 3);
}

// Defined here because destroying m_solver needs the complete XASolverContext, which the header
// only declares.
XALP::~XALP() = default;

std::string_view XALP::ReservedName(Reserved which) const { return SlotText(ReservedNames[which]); }

void XALP::AllocateRowNameList() {
  RowNameList.assign(std::size_t(std::max(MaxNumItemToAdd, 0)) * kXANameWidth, '\0');
}

void XALP::AllocateColNameList() {
  // The minimum does not raise the item capacity: with MaxNumItemToAdd 2000 this holds 10000
  // slots, but the other two buffers hold 2000.
  ColNameList.assign(std::max<std::size_t>(kColNameListChars,
                                           std::size_t(std::max(MaxNumItemToAdd, 0)) * kXANameWidth),
                     '\0');
}

void XALP::AllocateCoeffList() { CoeffList.assign(std::size_t(std::max(MaxNumItemToAdd, 0)), 0.0); }

bool XALP::AllocateItemBuffers(const char* columnNamesError, const char* rowNamesError, const char* valuesError) {
  void (XALP::*steps[3])() = {&XALP::AllocateColNameList, &XALP::AllocateRowNameList, &XALP::AllocateCoeffList};
  const char* errors[3] = {columnNamesError, rowNamesError, valuesError};
  for (int k = 0; k < 3; ++k) {
    try {
      (this->*steps[k])();
    } catch (const std::bad_alloc&) {
      LogError(errors[k]);
      return false;
    }
  }
  return true;
}

void XALP::StoreItem(int slot, std::string_view row, std::string_view column, double value) {
  // The negative test comes first, since the casts would turn a negative slot into a huge index.
  if (slot < 0 || std::size_t(slot) >= CoeffList.size() ||
      (std::size_t(slot) + 1) * kXANameWidth > RowNameList.size() ||
      (std::size_t(slot) + 1) * kXANameWidth > ColNameList.size()) {
    throw std::out_of_range("LP item slot " + std::to_string(slot) + " is outside the item buffers");
  }
  WriteSlot(&RowNameList[std::size_t(slot) * kXANameWidth], row, "row");
  WriteSlot(&ColNameList[std::size_t(slot) * kXANameWidth], column, "column");
  CoeffList[std::size_t(slot)] = value;
}

void XALP::SendBufferedItems() {
  if (XARCCM(*this, NumItems) != 0) {
    TransferFailed = true;
    ReportError("Finalize()");
    if (XAMODEL(*this) != 0) ReportError("Finalize()-XAMODEL");
  }
  // Reset after a failure too, so the failed batch is dropped and TransferFailed alone remembers
  // it.
  NumItems = 0;
}

void XALP::AppendItem(std::string_view row, std::string_view column, double value) {
  if (NumItems >= MaxNumItemToAdd) SendBufferedItems();
  const std::size_t slot = std::size_t(NumItems);
  const std::size_t end = (slot + 1) * kXANameWidth;
  // An empty name wraps size() - 1 to the largest value, so one comparison refuses both 0 and more
  // than 10 characters.
  if (row.size() - 1 < std::size_t(kXANameWidth) && column.size() - 1 < std::size_t(kXANameWidth) &&
      slot < CoeffList.size() && end <= RowNameList.size() && end <= ColNameList.size()) {
    PutName(&RowNameList[slot * kXANameWidth], row);
    PutName(&ColNameList[slot * kXANameWidth], column);
    CoeffList[slot] = value;
  } else {
    // Reached only when one of StoreItem's own checks fails, so the counters below stay unchanged.
    StoreItem(NumItems, row, column, value); // throws
  }
  ++NumItems;
  ++TotNumItems;
}

void XALP::AddRowItems(std::string_view row, const int* columns, const double* values, int count, bool multiPeriod) {
  XASolverContext* solver = m_solver.get();
  if (solver && solver->KeptPassOpen() && count > 0) {
    // As a whole only when no item of the list can reach the item limit.
    if (TotNumItems <= MaxNonZeros - count && solver->AddRecordedRow(*this, row, columns, values, count)) {
      // With MaxNonZeros 1000 and 10 items, a list starting at 990 may go whole and ends at 1000;
      // from 991 on the items go singly, so AddItem meets the limit at the exact item.
      TotNumItems += count;
      return;
    }
    solver->NoteRow(*this, row, columns, count);
  }
  for (int k = 0; k < count; ++k) AddItem(row, ColumnTable[std::size_t(columns[k])].Name(), values[k], multiPeriod);
}

void XALP::AddColumnItems(Reserved which, const int* columns, const double* values, int count, bool multiPeriod) {
  XASolverContext* solver = m_solver.get();
  // As a list only when no item of it can reach the item limit.
  if (solver && solver->KeptPassOpen() && count > 0 && TotNumItems <= MaxNonZeros - count &&
      solver->AddColumnList(*this, ReservedName(which), columns, values, count)) {
    TotNumItems += count;
    return;
  }
  // Adds every item again from the first, so AddColumnList may return false only when it has sent
  // none of them.
  for (int k = 0; k < count; ++k) {
    AddItem(ReservedName(which), ColumnTable[std::size_t(columns[k])].Name(), values[k], multiPeriod);
  }
}

// Must be called before the object goes: the destructor clears a pending run without sending it.
void XAColumnRuns::Flush() {
  if (m_columns.empty()) return;
  m_lp.AddColumnItems(m_which, m_columns.data(), m_values.data(), int(m_columns.size()), m_multiPeriod);
  m_columns.clear();
  m_values.clear();
}

void XALP::ItemLimitReached(bool multiPeriod) {
  if (!multiPeriod) {
    LogQuiet("TotNumItems=" + std::to_string(TotNumItems) + ", MaxNonZeros=" + std::to_string(MaxNonZeros));
    LogError("XA buffer overflown");
    FlushLog();
    std::exit(1);
  }
  // AppendItem then counts the item, so at a limit of 1000 the total alternates between 1001 and
  // 1000 while items are still stored.
  TotNumItems = MaxNonZeros;
}

// An estimate on a boundary takes the higher tier: 39999 gives 50000 without a warning, 40000
// gives 200000, and 200000 gives 500000.
int XAMemoryTier(int estimate) {
  if (estimate < 40000) return 50000;
  int tier = 1000000;
  const char* text = "Estimated memory requirement exceeds 1000 MB";
  if (estimate < 200000) {
    tier = 200000;
    text = "Estimated memory requirement exceeds 200 MB";
  } else if (estimate < 500000) {
    tier = 500000;
    text = "Estimated memory requirement exceeds 500 MB";
  }
  LogWarning(text);
  return tier;
}

// The view points into the buffer and the slot is not range-checked; it holds until the slot is
// rewritten or the buffer resized.
std::string_view XALP::SlotRowName(int slot) const {
  return SlotText(&RowNameList[std::size_t(slot) * kXANameWidth]);
}

std::string_view XALP::SlotColumnName(int slot) const {
  return SlotText(&ColNameList[std::size_t(slot) * kXANameWidth]);
}

void XALP::ClearInUseFlags() {
  // Only the flags set since the last clear (a table filled again since
  // holds clear flags: a position past its end is skipped).
  for (const int p : m_usedColumns) {
    if (std::size_t(p) < ColumnTable.size()) ColumnTable[std::size_t(p)].inUse = 0;
  }
  for (const int p : m_usedRows) {
    if (std::size_t(p) < RowTable.size()) RowTable[std::size_t(p)].inUse = 0;
  }
  // Emptied together with the flags, because MarkInUse lists a position only when it finds the
  // flag at 0.
  m_usedColumns.clear();
  m_usedRows.clear();
}

void XALP::ReportError(std::string_view tag) {
  // The code is read before XAMSG is handed the context.
  LogError("XA encountered error at " + std::string(tag) + ". Code=" + std::to_string(ErrorCode()) + " ");
  XAMSG(*this);
}
