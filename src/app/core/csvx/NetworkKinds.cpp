/*
 * Enters twelve families of network readers and writers in the catalogue and holds helpers for
 * converting fields, checking lines, building a join and ending a failed import. Field helpers
 * turn text into a db::Value, and two others turn a stored value into an XValue for writing. Those
 * that take an ImportSession stop the import themselves, while the plain converters can throw and
 * leave it to the caller to name the record. No state is kept between calls.
 */
#include "app/core/csvx/NetworkKinds.h"
#include "app/core/csvx/KindHelpers.h"
#include "app/core/shell/Registry.h"
#include "common/TextCase.h"


namespace tq::csvx {

void RegisterNetworkKinds(Catalogue& c) {
    RegisterBusKinds(c);
    RegisterBranchKinds(c);
    RegisterBranchScheduleKinds(c);
    RegisterBranchGroupKinds(c);
    RegisterAreaKinds(c);
    RegisterRegionKinds(c);
    RegisterBusLoadKinds(c);
    RegisterCombinedAreaKinds(c);
    RegisterTemporalDataKinds(c);
    RegisterEEIFormatKinds(c);
    RegisterPricingZoneKinds(c);
    RegisterAreaLoadKinds(c);
}

bool IsNullField(const std::string& field) {
    const std::string t = Trim(field);
    return t.empty() || ToUpper(t) == "#NULL#";
}

db::Value LenientField(const std::string& field) {
    // IsNullField accepts both cases, so the second test parts them again: "" gives 0, "#null#"
    // gives Null.
    if (IsNullField(field)) return Trim(field).empty() ? db::Value(0.0) : db::Value();
    return db::Value(ToNumber(field));
}

// The #NULL# test has to come first, since that text begins with no number and would otherwise
// turn into 0.
db::Value LeadingNumberField(const std::string& field) {
    // #NULL#, the writers' null, reads back as null.
    if (ToUpper(Trim(field)) == "#NULL#") return db::Value();
    // The number the text begins with, blanks anywhere left out ("1 000" is
    // 1000, "12.5MW" 12.5); a text that begins with no number is 0.
    std::string packed;
    // Blanks go even between digits: "12 5MW" is packed to "125MW" and gives 125.
    for (const char c : field)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') packed += c;
    return db::Value(LeadingNumber(packed));
}

XValue PercentValue(const db::Value& fraction) {
    if (fraction.IsNull()) return XValue::Null();
    // The percentage is computed in single precision: seven significant digits.
    const float percent = static_cast<float>(fraction.AsDouble()) * 100.0F;
    // Rounding hides the error of the float product: 0.15 times 100 can land a hair above 15 and
    // is still written as 15.
    return XValue::Number(db::Value(SingleGeneral(percent)));
}

db::Value SingleOrNullAt(const ImportSession& s, const std::string& field, const std::string& column) {
    // SingleAt would stop on this marker, so it is taken out beforehand. An empty field is not
    // excepted and goes on to SingleAt.
    if (EqualsNoCase(Trim(field), "#NULL#")) return db::Value();
    return db::Value(SingleAt(s, field, column));
}

void CheckFieldWidth(const ImportSession& s, const std::string& table, const std::string& column,
                     const std::string& text) {
    // The width check reports by exception, which is turned into s.Fail so that the message gains
    // the record's place.
    try {
        app::CheckTextWidth("case", table, column, text);
    } catch (const std::runtime_error& x) {
        s.Fail(x.what());
    }
}

void NeedLine(const ImportSession& s, const std::vector<std::string>& fields) {
    // Only a line with at most one field can count as empty: "   " is refused, ",," passes.
    if (fields.size() <= 1 && (fields.empty() || Trim(fields[0]).empty())) s.Fail("the line is empty");
}

// Reverses PercentValue: "15" gives 0.15. An empty field gives 0, because LenientField reads it
// so.
db::Value PercentField(const std::string& field) {
    const db::Value p = LenientField(field);
    return p.IsNull() ? p : db::Value(SingleGeneral(p.AsDouble() / 100.0));
}

db::Value YesNoAnyField(const std::string& field) {
    const std::string u = ToUpper(Trim(field));
    if (u.empty() || u == "#NULL#") return db::Value();
    if (u == "#TRUE#" || u == "TRUE" || u == "YES") return db::Value(true);
    if (u == "#FALSE#" || u == "FALSE" || u == "NO") return db::Value(false);
    // Tested before ToNumber so that a stray word gets this wording. Numbers other than 0 mean
    // Yes, so "-1" is true.
    if (!IsNumberText(u)) throw FieldValueError("'" + field + "' is neither Yes nor No", field);
    return db::Value(ToNumber(u) != 0);
}

XValue YesNoWord(const db::Value& value) { return XValue::Text(!value.IsNull() && value.AsBool() ? "YES" : "NO"); }

// The subquery picks the lowest rowid per key and the second join fetches that row, so no outer
// row is multiplied: if rows 3 and 8 share a key, only row 3 joins. The join word is used twice
// because an inner second join would drop the rows a LEFT JOIN keeps.
std::string FirstRowJoin(const std::string& join, const std::string& table, const std::string& key,
                         const std::string& alias, const std::string& expr) {
    const std::string first = alias + "_first";
    return " " + join + " (SELECT " + key + " AS k, min(rowid) AS r FROM " + table + " WHERE " + key +
           " IS NOT NULL GROUP BY " + key + ") " + first + " ON " + first + ".k = " + expr + " " + join + " " + table +
           " " + alias + " ON " + alias + ".rowid = " + first + ".r ";
}

void StopWithReexport(ImportSession& s, const std::exception& error, const std::vector<std::string>& record,
                      std::size_t logged, const std::string& words, const std::string& title,
                      const std::string& questionTitle) {
    const std::string what = ErrorText(s.file, error);
    // The box comes over the bar as the records left it; then the record is
    // logged, the bar filled and hidden and the log closed before the question.
    s.env.prompt.MessageBox("System error: " + what + ".\r\nYou may re-export data using the menu of Export|" + words + ".",
                            app::MsgButtons::OK, app::MsgIcon::Information, title);
    // A record shorter than `logged` is not logged, and the test for 0 keeps `logged` - 1 from
    // wrapping. With `logged` = 3, fields 0 and 1 go in the list and field 2 separately.
    if (record.size() >= logged && logged > 0)
        s.log.Quoted(std::vector<std::string>(record.begin(), record.begin() + static_cast<long>(logged) - 1),
                     record[logged - 1]);
    s.log.Refusal(what);
    if (s.progress.State().visible) s.progress.Finish();
    s.log.Close();
    if (s.env.prompt.MessageBox(s.spec.rejected, app::MsgButtons::YesNo, app::MsgIcon::Critical, questionTitle) ==
            app::MsgResult::Yes &&
        s.env.openInNotepad)
        s.env.openInNotepad(s.log.Path());
    throw ImportStop{};
}

}  // namespace tq::csvx
