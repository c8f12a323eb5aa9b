// Routines shared by the power-flow exchanges (PSS/E RAW and PSLF EPC) and by
// every other reader of those files: the free-format record tokenizer, the
// clearing of a case's network model and the default data that make an
// imported network a case the engine can run.
//
// The tokenizer's behaviour is an interface of its own (other subsystems read
// RAW and EPC records with it), so it is fixed exactly:
//  - Only the space character separates and is trimmed; a tab is an ordinary
//    character everywhere.
//  - A token is the text up to the next comma or blank; an empty field between
//    two commas is a token of its own; a text in single or double quotes is
//    one token, character for character (a doubled quote is no escape).
//  - The tokenizer knows no comment syntax and no end-of-section marker.
#pragma once

#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::exchange {

struct ExchangeContext;
class ImportLog;

// One slot of a field set: untouched (empty), a text, or the integer 0.
struct Field {
    enum class Kind { Empty, Text, Zero };
    Kind kind = Kind::Empty;
    std::string text;

    bool IsEmpty() const { return kind == Kind::Empty; }
    // The slot as text: "" when empty, "0" for the integer 0.
    std::string Text() const;
};

// Slots indexed from 1, owned by the caller. Indexing beyond the end grows the
// set (new slots are empty); reading beyond the end gives an empty slot.
class FieldSet {
public:
    explicit FieldSet(int count = 0) : m_slots(static_cast<std::size_t>(count) + 1) {}
    Field& operator[](int k);
    const Field& operator[](int k) const;
    // Every slot empty again.
    void Clear();
    int Count() const { return static_cast<int>(m_slots.size()) - 1; }

private:
    std::vector<Field> m_slots;
};

namespace NetworkDataExIm {

// Splits the first token off text. text is replaced by its trimmed form;
// token and rest are always assigned.
void GetNextToken(std::string& text, std::string& token, std::string& rest);

// Fills slots 1..count of fields from record and returns the rest of the
// record after the count-th token ("" when the record ran out first).
// stringField (1-based, 0 = none) names the slot that keeps its token
// untrimmed; with it, an empty token (or a lone tab) in any other slot stores
// the integer 0. The record itself is not changed.
std::string ParseRecordFields(const std::string& record, FieldSet& fields, int count, int stringField);

// Doubles every apostrophe of text (in place) and returns the result.
std::string DoubleApostrophes(std::string& text);

// The text with leading and trailing blanks (spaces only) removed.
std::string Trim(const std::string& text);

// The system MVA base of the case: parameter 101 ("System MVA Base") of
// SimulationControl, which the engine reads, as a single-precision number.
// Both throw ImportError when the row is missing.
void SetSystemMVABase(db::Connection& db, double mva);
double GetSystemMVABase(db::Connection& db);

// Empties the network model of the case before a new import: buses, branches,
// generators, loads, areas, zones, owners and what refers to them by unit or
// branch key, the raw record tables and the multi-terminal DC tables.
void ClearNetworkData(ExchangeContext& context);
// Empties the raw record tables NT_* (NT_GenInfo keeps its rows).
void ClearRawRecordTables(ExchangeContext& context);
// Empties the tables whose rows belong to a generator or a branch by key
// (fuel switches, outages, curves, assignments ...), so units and branches of
// a new import, whose keys restart at 1, inherit nothing.
void ClearGeneratorAndBranchReferences(ExchangeContext& context);

// Default data after a whole import (see the .cpp for the rows written).
// Errors are shown as "Error Occured. Err=<description>"; with a log, they
// are also written there and counted, so the run is not reported as clean.
void SetDefaultGeneratorData(ExchangeContext& context, ImportLog* log = nullptr);
void CreateDefaultAreasAndRegions(ExchangeContext& context, ImportLog* log = nullptr);
void CreateDefaultEmissionGroups(ExchangeContext& context, ImportLog* log = nullptr);
// The per-generator defaults for one generator just added to a case.
void SetDefaultDataForGenerator(ExchangeContext& context, long generatorKey, ImportLog* log = nullptr);

}  // namespace NetworkDataExIm
}  // namespace tq::exchange
