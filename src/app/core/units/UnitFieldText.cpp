/*
 * Converts between stored database values and the texts a unit form shows, and keeps the stored
 * value behind a noted field so that an unedited one is saved without loss. Fields are noted in
 * KeptFields while loading and sealed once filled; at save it hands back either the stored value
 * or the edited one. The helpers beside it open a Generator row, look up area names, fill the open
 * unit's slots and end nested transaction levels.
 */
#include "app/core/units/UnitFieldText.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "app/schema/CaseSchema.h"
#include "common/NumberText.h"
#include "common/TextCase.h"
#include "common/db/Recordset.h"

namespace tq::app::unitfields {

std::string Trim(const std::string& s) { return TrimCopy(s); }

std::string ExactText(double value) {
    char buffer[400];
    const double magnitude = std::fabs(value);
    // Fixed format is forced in this range because the plain overload picks the shorter form:
    // 100000 would come out as "1e+05". Zero needs its own test since it lies below 1e-6.
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e15);
    const auto r = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                         : std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminator, so the end pointer sets the length.
    return std::string(buffer, r.ptr);
}

std::string Shown(const tq::db::Value& v, const char* nullText) {
    switch (v.Type()) {
    case tq::db::ValueType::Null: return nullText;
    case tq::db::ValueType::Real: return ExactText(v.Real());
    default: return v.AsText();
    }
}

std::string ShownColumn(const tq::db::Value& v, std::string_view table, std::string_view column,
                        const char* nullText) {
    // Only a Real is cut to single precision; other types, and a table or column the schema lacks,
    // fall through to Shown.
    if (v.Type() == tq::db::ValueType::Real) {
        const schema::TableDef* t = schema::FindCaseTable(table);
        const schema::ColumnDef* c = t ? t->FindColumn(std::string(column)) : nullptr;
        if (c && c->type == schema::FieldType::Single) return SingleText(v.Real());
    }
    return Shown(v, nullText);
}

bool IsNumber(const std::string& text) { return IsNumericText(text); }

double Number(const std::string& text) { return IsNumber(text) ? std::stod(Trim(text)) : 0.0; }

tq::db::Value NumberValue(const std::string& text, const char* column) {
    // Tested first, so a blank field becomes Null and never reaches the refusal below.
    if (Trim(text).empty()) return tq::db::Value();
    if (!IsNumber(text))
        throw std::invalid_argument("The value '" + text + "' for " + column + " is not a number.");
    return std::stod(Trim(text));
}

bool DatesOutOfOrder(const OleDateTime& commission, const OleDateTime& retirement) {
    return commission.IsValid() && retirement.IsValid() && commission > retirement;
}

// Reads the fields through the noted pointers, so they must still live at the same addresses.
// Sealing again after an edit would make the edited text count as untouched and bring back the old
// stored value.
void KeptFields::Seal() {
    for (auto& [field, entry] : m_texts) entry.second = *field;
    for (auto& [field, entry] : m_flags) entry.second = *field;
    for (auto& [field, entry] : m_ints) entry.second = *field;
    for (auto& [field, entry] : m_dates) entry.second = *field;
}

void KeptFields::Clear() {
    m_texts.clear();
    m_flags.clear();
    m_ints.clear();
    m_dates.clear();
}

namespace {

// Looks up by address, so a copy of a field is never found. A field edited and then typed back to
// its sealed content counts as untouched.
template <class Map, class T>
const tq::db::Value* StoredIfUntouched(const Map& entries, const T& field) {
    const auto it = entries.find(&field);
    return it != entries.end() && it->second.second == field ? &it->second.first : nullptr;
}

}  // namespace

bool KeptFields::Untouched(const std::string& field) const { return StoredIfUntouched(m_texts, field) != nullptr; }

tq::db::Value KeptFields::Number(const std::string& field, const char* column) const {
    if (const tq::db::Value* v = StoredIfUntouched(m_texts, field)) return *v;
    return NumberValue(field, column);
}

// The caller works out `edited` before this call, so a conversion that throws does so even for an
// untouched field.
tq::db::Value KeptFields::Text(const std::string& field, tq::db::Value edited) const {
    if (const tq::db::Value* v = StoredIfUntouched(m_texts, field)) return *v;
    return edited;
}

tq::db::Value KeptFields::Flag(const bool& field) const {
    if (const tq::db::Value* v = StoredIfUntouched(m_flags, field)) return *v;
    return field;
}

tq::db::Value KeptFields::Int(const int& field, tq::db::Value edited) const {
    if (const tq::db::Value* v = StoredIfUntouched(m_ints, field)) return *v;
    return edited;
}

tq::db::Value KeptFields::Date(const OleDateTime& field) const {
    const auto it = m_dates.find(&field);
    // The status is compared too, so a date whose validity changed counts as edited even if the
    // values match.
    if (it != m_dates.end() && it->second.second.GetStatus() == field.GetStatus() && it->second.second == field)
        return it->second.first;
    return field;
}

std::string NotNA(const std::string& text) { return text.empty() ? "NA" : text; }

void EndEditLevel(tq::db::Connection& db, int& level, bool commit) {
    // With level 2 and depth 3 this ends two transactions and leaves the outer one at depth 1
    // open.
    while (level > 0 && db.TransDepth() >= level) {
        if (commit)
            db.CommitTrans();
        else
            db.RollbackTrans();
    }
    level = 0;
}

void PublishGeneralFields(std::array<tq::db::Value, 16>& g, const std::string& name, const std::string& bus,
                          const std::string& unitId, const std::string& areaName, const std::string& regionName) {
    g[1] = name;
    // The bus text must begin with an integer, or stoll throws with slot 1 already replaced.
    g[2] = std::stoll(Trim(bus));
    g[3] = unitId;
    g[14] = areaName;
    g[15] = regionName;
}

bool OpenGeneralRow(tq::db::Recordset& g, tq::db::Connection& db, long long key, Prompt& prompt) {
    // ReadGeneralRow reads these columns by position, so their order must match its indexes.
    g.Open(db,
           "SELECT GeneratorName, LongName, LongID, BusID, GeneratorID, InitialDispatch, CommissionDate, "
           "RetirementDate, ServiceStatus, SaveToBinary, LoadAreaID FROM Generator WHERE GeneratorKey = ?1",
           {key});
    if (g.IsEOF()) {
        prompt.MessageBox("Error in database table Generator");
        return false;
    }
    return true;
}

std::optional<AreaPlace> FindAreaPlace(tq::db::Connection& db, long long areaId, Prompt& prompt, const char* title) {
    tq::db::Recordset place;
    place.Open(db,
               "SELECT Region.RegionName, LoadArea.LoadAreaName FROM Region INNER JOIN LoadArea ON Region.RegionID = "
               "LoadArea.RegionID WHERE LoadAreaID = ?1",
               {areaId});
    // The inner join also gives no row for an area whose region is missing.
    if (place.IsEOF()) {
        prompt.MessageBox("Cannot find load areas and Region for the AreaID!", MsgButtons::OK, MsgIcon::Information,
                          title);
        return std::nullopt;
    }
    return AreaPlace{place.GetText(1), place.GetText(0)};
}

}  // namespace tq::app::unitfields
