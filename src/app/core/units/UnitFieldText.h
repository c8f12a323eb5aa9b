// Stored values as the unit editors show them and typed texts as they store
// them.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/OleDateTime.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"
#include "common/db/Value.h"

namespace tq::app {
class Prompt;
}

namespace tq::app::unitfields {

std::string Trim(const std::string& s);
// A number as the shortest text that reads back as the same double (no
// exponent between 1e-6 and 1e15), so that a value shown and not edited is
// stored again unchanged.
std::string ExactText(double value);
// A stored number as a form shows it (exactly, see ExactText); nullText for
// Null.
std::string Shown(const tq::db::Value& v, const char* nullText = "");
// A stored number of the case table's column as a form shows it: a
// single-precision column to the precision it holds (SingleText: 69.99999999999999
// shows as "70"), any other column as Shown. A field left as shown still
// writes back the stored value itself (KeptFields).
std::string ShownColumn(const tq::db::Value& v, std::string_view table, std::string_view column,
                        const char* nullText = "");
bool IsNumber(const std::string& text);
// The text's number, 0 when it holds none.
double Number(const std::string& text);
// A typed text for a numeric column: Null when empty; a text that is no
// number is refused (std::invalid_argument) with the column it was meant for.
tq::db::Value NumberValue(const std::string& text, const char* column);
// True when both dates are given and the unit would retire before it is
// commissioned (an empty date leaves the engine's default and is no conflict).
bool DatesOutOfOrder(const OleDateTime& commission, const OleDateTime& retirement);

// The stored values behind an editor's fields. Load notes each field with the
// value it came from, then Seal takes the fields as the form shows them; at
// save a field still as sealed gives the stored value back exactly (Null,
// a double's every digit, a date's text), an edited one what it now holds.
class KeptFields {
public:
    void Keep(const std::string* field, tq::db::Value stored) { m_texts[field] = {std::move(stored), {}}; }
    void Keep(const bool* field, tq::db::Value stored) { m_flags[field] = {std::move(stored), false}; }
    void Keep(const int* field, tq::db::Value stored) { m_ints[field] = {std::move(stored), 0}; }
    void Keep(const OleDateTime* field, tq::db::Value stored) { m_dates[field] = {std::move(stored), {}}; }
    void Seal();
    void Clear();

    // A number field: the stored value when untouched, else NumberValue.
    tq::db::Value Number(const std::string& field, const char* column) const;
    // A text, flag, list or date field: the stored value when untouched,
    // else `edited`.
    tq::db::Value Text(const std::string& field, tq::db::Value edited) const;
    tq::db::Value Flag(const bool& field) const;
    tq::db::Value Int(const int& field, tq::db::Value edited) const;
    tq::db::Value Date(const OleDateTime& field) const;
    // True when the text field was noted and is as sealed.
    bool Untouched(const std::string& field) const;

private:
    template <class T>
    using Entries = std::map<const T*, std::pair<tq::db::Value, T>>;
    Entries<std::string> m_texts;
    Entries<bool> m_flags;
    Entries<int> m_ints;
    Entries<OleDateTime> m_dates;
};

// A long id or long name as stored: "NA" when left empty.
std::string NotNA(const std::string& text);

// Ends an editor's transaction level with every level opened inside it:
// commits or rolls back, and leaves `level` 0.
void EndEditLevel(tq::db::Connection& db, int& level, bool commit);

// The open unit's slots the editors keep after a save of its general fields.
void PublishGeneralFields(std::array<tq::db::Value, 16>& currentGenerator, const std::string& name,
                          const std::string& bus, const std::string& unitId, const std::string& areaName,
                          const std::string& regionName);

// Notes the stored values behind a unit's general fields (name, bus, unit
// id, long id and name, sub type, initial dispatch, service and binary flags,
// commission and retirement dates) once Load has filled them.
template <class Fields>
void KeepGeneralFields(KeptFields& kept, const Fields& f, tq::db::Connection& db, long long key) {
    tq::db::Recordset g;
    g.Open(db,
           "SELECT GeneratorName, BusID, GeneratorID, LongID, LongName, SubType, InitialDispatch, ServiceStatus, "
           "SaveToBinary, CommissionDate, RetirementDate FROM Generator WHERE GeneratorKey = ?1",
           {key});
    if (g.IsEOF()) return;
    kept.Keep(&f.name, g.GetValue(0));
    kept.Keep(&f.bus, g.GetValue(1));
    kept.Keep(&f.unitId, g.GetValue(2));
    kept.Keep(&f.longId, g.GetValue(3));
    kept.Keep(&f.longName, g.GetValue(4));
    if constexpr (requires { f.subType; }) kept.Keep(&f.subType, g.GetValue(5));
    kept.Keep(&f.initialDispatch, g.GetValue(6));
    kept.Keep(&f.inService, g.GetValue(7));
    kept.Keep(&f.saveToBinary, g.GetValue(8));
    kept.Keep(&f.commission, g.GetValue(9));
    kept.Keep(&f.retirement, g.GetValue(10));
}

// Writes the commission and retirement dates of a unit's Generator row.
template <class Fields>
void UpdateGeneralDates(tq::db::Connection& db, const Fields& f, long long key, const KeptFields& kept) {
    db.Execute("UPDATE Generator SET CommissionDate = ?1, RetirementDate = ?2 WHERE GeneratorKey = ?3",
               {kept.Date(f.commission), kept.Date(f.retirement), key});
}

// Saves the general fields of a hydro unit or an hourly resource into its
// Generator row, the dates too unless withDates is false; an empty long ID
// or long name is stored as "NA", other fields left as loaded keep their
// stored values.
template <class Fields>
void UpdateGeneralRow(tq::db::Connection& db, const Fields& f, long long areaId, long long key,
                      const KeptFields& kept, bool withDates = true) {
    db.Execute(
        "UPDATE Generator SET GeneratorName = ?1, BusID = ?2, GeneratorID = ?3, LongID = ?4, LongName = ?5, "
        "SubType = ?6, InitialDispatch = ?7, ServiceStatus = ?8, SaveToBinary = ?9, LoadAreaID = ?10 WHERE "
        "GeneratorKey = ?11",
        {kept.Text(f.name, f.name), kept.Text(f.bus, std::stoll(Trim(f.bus))), kept.Text(f.unitId, f.unitId),
         NotNA(f.longId), NotNA(f.longName), kept.Text(f.subType, f.subType),
         kept.Number(f.initialDispatch, "InitialDispatch"), kept.Flag(f.inService), kept.Flag(f.saveToBinary), areaId,
         key});
    if (withDates) UpdateGeneralDates(db, f, key, kept);
}

// Opens the unit's Generator row with its general columns (LoadAreaID is
// column 10); false, after telling the user, when the row is missing.
bool OpenGeneralRow(tq::db::Recordset& g, tq::db::Connection& db, long long key, Prompt& prompt);

// Reads the general fields of a storage unit or a virtual bid from a row
// opened by OpenGeneralRow (all but the area).
template <class Fields>
void ReadGeneralRow(const tq::db::Recordset& g, Fields& f) {
    const auto text = [&](int i) { return g.IsNull(i) ? std::string() : g.GetText(i); };
    f.name = text(0);
    f.longName = text(1);
    f.longId = text(2);
    f.bus = Shown(g.GetValue(3));
    f.unitId = text(4);
    f.initialDispatch = ShownColumn(g.GetValue(5), "Generator", "InitialDispatch");
    f.commission = g.GetDate(6);
    f.retirement = g.GetDate(7);
    f.inService = !g.IsNull(8) && g.GetBool(8);
    f.saveToBinary = !g.IsNull(9) && g.GetBool(9);
}

// Writes the general fields of a storage unit or a virtual bid back into
// the row ReadGeneralRow read (all but the area); fields left as loaded keep
// their stored values.
template <class Fields>
void WriteGeneralRow(tq::db::Connection& db, const Fields& f, long long key, const KeptFields& kept) {
    const auto numberOrText = [](const std::string& t) {
        return IsNumber(t) ? tq::db::Value(Number(t)) : tq::db::Value(t);
    };
    db.Execute(
        "UPDATE Generator SET GeneratorName = ?1, LongName = ?2, LongID = ?3, BusID = ?4, GeneratorID = ?5, "
        "InitialDispatch = ?6, CommissionDate = ?7, RetirementDate = ?8, ServiceStatus = ?9, SaveToBinary = ?10 "
        "WHERE GeneratorKey = ?11",
        {kept.Text(f.name, f.name), kept.Text(f.longName, f.longName), kept.Text(f.longId, f.longId),
         kept.Text(f.bus, IsNumber(f.bus) ? tq::db::Value(std::stoll(Trim(f.bus))) : tq::db::Value(f.bus)),
         kept.Text(f.unitId, f.unitId), kept.Text(f.initialDispatch, numberOrText(f.initialDispatch)),
         kept.Date(f.commission), kept.Date(f.retirement), kept.Flag(f.inService), kept.Flag(f.saveToBinary), key});
}

// The names of a load area and of the region it lies in.
struct AreaPlace {
    std::string areaName;
    std::string regionName;
};

// Looks up the area's and its region's names; when the area is not found the
// user is told so under `title` and nothing is returned.
std::optional<AreaPlace> FindAreaPlace(tq::db::Connection& db, long long areaId, Prompt& prompt, const char* title);

}  // namespace tq::app::unitfields
