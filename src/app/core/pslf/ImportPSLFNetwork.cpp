// EPC sections of buses, areas, zones, owners, lines and transformers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_set>

#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/RowWriter.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

using namespace NetworkDataExIm;

namespace {

// Fills the Bus, PSSEArea, PSSEZone, Owner and Branch tables from the records of the matching EPC
// sections. Each section reader takes the record count from the section header, calls ReadRecord
// that many times and inserts rows inside its own SectionTransaction. An exception ends that
// section alone: it is reported through SectionError and control returns to the caller. Lines and
// transformers both become Branch rows, with impedances brought to per unit on m_mvaBase, so the
// base must be set before either section is read. A zero divisor is turned into an ImportError
// here instead of letting an infinity reach the tables.
double Quotient(double a, double b) {
    if (b == 0.0) throw ImportError("Division by zero");
    return a / b;
}

// Rounds to single precision after a double division, so callers that need the full quotient use
// Quotient directly.
float Divide(double a, double b) { return ToSingle(Quotient(a, b)); }

// A text that goes into a whole-number column: empty stays empty (Null),
// anything else must be a number.
db::Value WholeOrNull(const std::string& text) {
    // A blank must be caught before ParseNumber: the owner column then holds Null, not 0, which
    // would read as an owner number.
    if (Trim(text).empty()) return db::Value();
    return RoundToLong(ParseNumber(text));
}

}  // namespace

// Reads 17 fields per bus for versions 14 and 15 and 21 for the later ones, because the
// coordinates in fields 19 and 20 lie past the short form. Columns and values are built in step: a
// column added to one list needs its value at the same place in the other.
void ImportPSLF_Old::ImportBuses(std::int32_t count) {
    m_context.host.ShowStatus("Importing bus data...");
    db::Connection& db = m_context.db;
    const bool v1415 = m_version == "14" || m_version == "15";
    const bool latLon = m_version == "16" || m_version == "17";
    try {
        SectionTransaction tx(db);
        std::vector<std::string> columns{"BusID", "Name", "BaseKV", "Type", "VM", "VA", "PSSEAreaID",
                                         "PSSEZoneID", "Owner", "PricingZoneID", "PZLMPWeight"};
        if (latLon) {
            columns.push_back("Latitude");
            columns.push_back("Longitude");
        }
        RowWriter rows(db, "Bus", columns);
        // A bus number is refused when the case holds it already.
        std::unordered_set<std::int64_t> known;
        {
            // The numbers are loaded once, so the check of a record needs no query. When buses are
            // appended, this is what makes a clash with the existing case visible.
            db::Statement all = db.Prepare("SELECT BusID FROM Bus WHERE BusID IS NOT NULL");
            while (all.Step()) known.insert(all.GetInt64(0));
        }
        for (std::int32_t k = 1; k <= count; ++k) {
            ReadRecord(v1415 ? 17 : 21);
            const std::int32_t id = Whole(1);
            // The set also takes the new number, so a bus repeated within the section is refused
            // as well. The throw ends the section, and the buses inserted before it stay.
            if (!known.insert(id).second) throw ImportError("Bus " + std::to_string(id) + " is already in the Bus table.");
            // The sign of the type is dropped and 0 is stored as 3, so -2 becomes 2 and an empty
            // field becomes 3.
            const double type = std::fabs(Num(5));
            db::Params values{id, Field(2), ToSingle(Num(3)), type == 0.0 ? 3 : RoundToLong(type),
                              ToSingle(Num(7)), ToSingle(Num(8)), Whole(9), Whole(10),
                              WholeOrNull(Field(17)), 0, 0};
            if (latLon) {
                values.push_back(Num(19));
                values.push_back(Num(20));
            }
            rows.Insert(values);
            Counting("Importing bus data...", k, " buses counted!");
        }
    } catch (const std::exception& e) {
        SectionError(e);
    }
}

// Works in two passes, because whether the numbers move up is known only after the last record: an
// area 0 may stand anywhere in the section. A read error in the first pass returns before anything
// is stored and leaves m_areaZero as it was.
void ImportPSLF_Old::ImportAreas(std::int32_t count) {
    m_context.host.ShowStatus("Importing area data...");
    bool zero = false;
    std::vector<std::pair<std::int32_t, std::string>> kept;
    try {
        for (std::int32_t k = 1; k <= count; ++k) {
            ReadRecord(20);
            const std::int32_t id = Whole(1);
            std::string name = Field(2).empty() ? "Area_" + Field(1) : Field(2);
            // A long name keeps its last 19 characters, so one of 25 characters loses its first 6.
            if (name.size() > 19) name = name.substr(name.size() - 19);
            if (id == 0) zero = true;
            kept.emplace_back(id, name);
        }
    } catch (const std::exception& e) {
        SectionError(e);
        return;
    }
    // Area 0 cannot be a load area: the section's areas move up by one, and
    // so (after the sections) do the buses and loads of this import.
    if (zero) m_areaZero = true;
    try {
        SectionTransaction tx(m_context.db);
        RowWriter rows(m_context.db, "PSSEArea", {"PSSEAreaID", "PSSEAreaName"});
        // With an area 0 present, areas 0, 1 and 7 are stored as 1, 2 and 8; the shift is the same
        // for the whole list, so distinct numbers stay distinct.
        for (const auto& [id, name] : kept) rows.Insert({id + (zero ? 1 : 0), name});
    } catch (const std::exception& e) {
        SectionError(e);
    }
}

void ImportPSLF_Old::ImportZones(std::int32_t count) {
    m_context.host.ShowStatus("Importing zone data...");
    try {
        SectionTransaction tx(m_context.db);
        RowWriter rows(m_context.db, "PSSEZone", {"PSSEZoneID", "PSSEZoneName"});
        for (std::int32_t k = 1; k <= count; ++k) {
            ReadRecord(20);
            std::string name = Field(2).empty() ? "PSSE_Zone_" + Field(1) : Field(2);
            // Quotes and commas become blanks before the name is trimmed and wrapped in double
            // quotes, so N,W' is stored as "N W" with the quotes as part of the value.
            std::replace(name.begin(), name.end(), '\'', ' ');
            std::replace(name.begin(), name.end(), ',', ' ');
            rows.Insert({Whole(1), "\"" + Trim(name) + "\""});
        }
    } catch (const std::exception& e) {
        SectionError(e);
    }
}

void ImportPSLF_Old::ImportOwners(std::int32_t count) {
    m_context.host.ShowStatus("Importing owner data...");
    try {
        SectionTransaction tx(m_context.db);
        RowWriter rows(m_context.db, "Owner", {"ID", "Name", "Type"});
        for (std::int32_t k = 1; k <= count; ++k) {
            ReadRecord(20);
            rows.Insert({Whole(1), Field(2).empty() ? "Owner_" + Field(1) : Field(2), 0});
        }
    } catch (const std::exception& e) {
        SectionError(e);
    }
}

// The rows a further line section can continue: the case's Branch rows and
// those this section adds, with the values a merge reads.
class LineRows {
public:
    // One Branch row as a merge sees it. The rowid ties it to the table, and a merge that copies
    // values between rows has to keep each row's own.
    struct Row {
        std::int64_t rowid = 0;
        float r = 0, x = 0, length = 0, rate[3] = {0, 0, 0};
        bool status = false;
        bool changed = false;  // merged since it was read or added
    };

    // Loads the Branch table without a filter, so rows that were there before this import can be
    // continued too. The order by BranchID matters: Add keeps the first row of a key for Match.
    explicit LineRows(db::Connection& db) {
        db::Statement all = db.Prepare("SELECT rowid, FromBus, ToBus, CKT, R, X, Length, RateA, RateB, RateC, Status "
                                       "FROM Branch ORDER BY BranchID, rowid");
        while (all.Step()) {
            Row row;
            row.rowid = all.GetInt64(0);
            row.r = ToSingle(all.GetDouble(4));
            row.x = ToSingle(all.GetDouble(5));
            row.length = ToSingle(all.GetDouble(6));
            for (int n = 0; n < 3; ++n) row.rate[n] = ToSingle(all.GetDouble(7 + n));
            row.status = all.GetBool(10);
            Add(all.GetInt64(1), all.GetInt64(2), all.GetText(3), row);
        }
    }
    // Enters the row under both keys. The end buses are keyed in the order given, so a line from 5
    // to 9 is not found as 9 to 5.
    void Add(std::int64_t from, std::int64_t to, const std::string& ckt, const Row& row) {
        const std::size_t index = m_rows.size();
        // Growing the vector may move its rows, so pointers obtained from Match or Alike must not
        // be used after an Add.
        m_rows.push_back(row);
        m_exact.emplace(Key{from, to, ckt}, index);  // the first row (by BranchID) stays
        // The lower-case key gathers circuits such as "A1" and "a1", which the exact key keeps
        // apart.
        m_sameText[Key{from, to, ToLowerAscii(ckt)}].push_back(index);
    }
    // The first row with these end buses and exactly this circuit.
    Row* Match(std::int64_t from, std::int64_t to, const std::string& ckt) {
        const auto found = m_exact.find(Key{from, to, ckt});
        return found == m_exact.end() ? nullptr : &m_rows[found->second];
    }
    // Every row whose circuit equals ckt as the case compares text.
    std::vector<Row*> Alike(std::int64_t from, std::int64_t to, const std::string& ckt) {
        std::vector<Row*> rows;
        const auto found = m_sameText.find(Key{from, to, ToLowerAscii(ckt)});
        if (found != m_sameText.end())
            for (std::size_t i : found->second) rows.push_back(&m_rows[i]);
        return rows;
    }

    // Writes the merged values of every changed row.
    void Flush(db::Statement& update) {
        for (Row& row : m_rows) {
            // Rows that were only read or inserted already agree with the table, so just the
            // merged ones cost an update.
            if (!row.changed) continue;
            update.Reset();
            // The values follow the parameter numbers of the UPDATE prepared in ImportBranches;
            // rowid comes last, for its WHERE clause. A change to either list needs the same
            // change in the other.
            update.BindAll({row.r, row.x, row.length, row.rate[0], row.rate[1], row.rate[2], row.status, row.rowid});
            update.Execute();
            row.changed = false;
        }
    }

private:
    using Key = std::tuple<std::int64_t, std::int64_t, std::string>;
    std::vector<Row> m_rows;
    std::map<Key, std::size_t> m_exact;
    std::map<Key, std::vector<std::size_t>> m_sameText;
};

// Holds the transaction, the insert writer and the merge statement, while ReadBranchRecords does
// the reading. Added rows go to the table at once, but merged values gather in LineRows and are
// written by Flush, which must run before the transaction ends.
void ImportPSLF_Old::ImportBranches(std::int32_t count) {
    m_context.host.ShowStatus("Importing branch data...");
    db::Connection& db = m_context.db;
    try {
        SectionTransaction tx(db);
        RowWriter rows(db, "Branch",
                       {"BranchID", "FromBus", "ToBus", "CKT", "R", "X", "B", "RateA", "RateB", "RateC", "Status",
                        "Length", "PhaseShiftMWUB", "PhaseShiftMWLB", "LineFlowRecorded", "Cost", "DerateA",
                        "DerateB", "DerateC"});
        db::Statement merge = db.Prepare(
            "UPDATE Branch SET R = ?1, X = ?2, Length = ?3, RateA = ?4, RateB = ?5, RateC = ?6, Status = ?7 "
            "WHERE rowid = ?8");
        LineRows lines(db);
        // An empty table gives 0, so the first branch gets number 1.
        std::int64_t last = db.Scalar("SELECT COALESCE(MAX(BranchID), 0) FROM Branch").AsInt64();
        try {
            ReadBranchRecords(count, lines, rows, last);
        } catch (...) {
            // Merges made before the error stay, as the rows added do.
            lines.Flush(merge);
            throw;
        }
        lines.Flush(merge);
    } catch (const std::exception& e) {
        SectionError(e);
    }
}

// Treats a record either as a further section of a known line, merged into its row, or as a new
// row. The number in last is raised before each insert, so the caller must start it at the highest
// BranchID in use.
void ImportPSLF_Old::ReadBranchRecords(std::int32_t count, LineRows& lines, RowWriter& rows, std::int64_t& last) {
    {
        for (std::int32_t k = 1; k <= count; ++k) {
            ReadRecord(51);
            // Bus numbers may carry a sign in the file; the stored row and the lookup keys both
            // use the absolute value.
            const std::int32_t from = std::abs(Whole(1));
            const std::int32_t to = std::abs(Whole(4));
            const std::string ckt = Field(7);
            const double section = Num(8);
            const double status = Num(11);
            const bool ohms = Trim(Field(51)) == "1";
            // The base impedance is kV squared over MVA: 230 kV on 100 MVA gives 529 ohms. For
            // records already in per unit it is 1 and takes no part in the conversions.
            const float zb = ohms ? Divide(Num(3) * Num(3), m_mvaBase) : 1.0f;
            // Section 1 with a status up to 1 starts a new row even when the circuit is known.
            // Other records look for a row to continue and become a row of their own if there is
            // none.
            LineRows::Row* match = (section != 1 || status > 1) ? lines.Match(from, to, ckt) : nullptr;
            if (match != nullptr) {
                // A status of 3 or more is taken as in service.
                const double mergedStatus = (status == 0 || !match->status) ? 0.0 : (status < 3 ? status : 1.0);
                double r = Num(12);
                double x = Num(13);
                // Status 2 replaces the section's impedance by a tiny value, so it adds next to
                // nothing to the line and a row made from it does not have zero impedance.
                if (status == 2) r = x = 1e-8;
                LineRows::Row merged = *match;
                // Sections are in series, so resistance, reactance and length add up: 0.01 and
                // 0.02 give 0.03.
                merged.r = ToSingle(match->r + (ohms ? r / zb : r));
                merged.x = ToSingle(match->x + (ohms ? x / zb : x));
                merged.length = ToSingle(match->length + Num(20));
                float rate[3] = {ToSingle(Num(15)), ToSingle(Num(16)),
                                 ToSingle(Num(17))};
                if (rate[2] <= 0.0f) rate[2] = rate[1];
                // The weakest section limits the line: ratings of 200 and 150 merge to 150. The
                // fallback of the third rating to the second must come first, or a blank third
                // rating would win as 0.
                for (int n = 0; n < 3; ++n) merged.rate[n] = rate[n] > match->rate[n] ? match->rate[n] : rate[n];
                merged.status = mergedStatus != 0;
                // Every row of these buses and circuit takes the merged values
                // (written once per row when the section ends).
                for (LineRows::Row* row : lines.Alike(from, to, ckt)) {
                    // The assignment below overwrites the whole row, so its rowid is saved and put
                    // back; otherwise Flush would write several results to the same table row. The
                    // merged values are a separate copy because match itself is among the rows
                    // visited.
                    const std::int64_t rowid = row->rowid;
                    *row = merged;
                    row->rowid = rowid;
                    row->changed = true;
                }
            } else {
                LineRows::Row row;
                row.r = ToSingle(ohms ? Num(12) / zb : Num(12));
                row.x = ToSingle(ohms ? Num(13) / zb : Num(13));
                // Charging is an admittance, so it is multiplied by the base impedance where R and
                // X are divided by it. The divisor of a million takes off the micro scale: 100 at
                // 529 ohms gives 0.0529.
                const float b = ToSingle(ohms ? Num(14) * zb / 1000000.0 : Num(14));
                // This follows the conversion from ohms, so the row holds exactly this small value
                // whatever unit the record uses.
                if (status == 2) row.r = row.x = 1e-8f;
                row.rate[0] = ToSingle(Num(15));
                row.rate[1] = ToSingle(Num(16));
                row.rate[2] = Num(17) > 0 ? ToSingle(Num(17)) : row.rate[1];
                row.status = !(status == 0 || status == -4);
                row.length = ToSingle(Num(20));
                rows.Insert({++last, from, to, ckt, row.r, row.x, b, row.rate[0], row.rate[1], row.rate[2], row.status,
                             row.length, 0, 0, false, 0, 1.0, 1.0, 1.0});
                // Must directly follow the insert, as it asks for the connection's latest row;
                // Flush needs this rowid if a later record continues the line.
                row.rowid = m_context.db.LastInsertId();
                // Makes the new line visible to Match, so the following sections of the same
                // circuit in this file can join it.
                lines.Add(from, to, ckt, row);
            }
            Counting("Importing branch data...", k, " branches counted !");
        }
    }
}

// Makes one Branch row for a two-winding transformer and up to three for a three-winding one,
// which meet at the star bus. Numbers continue from the highest BranchID, and a zero base or
// voltage used as a divisor ends the section.
void ImportPSLF_Old::ImportTransformers(std::int32_t count) {
    m_context.host.ShowStatus("Importing transformer data...");
    db::Connection& db = m_context.db;
    const int fieldCount = (m_version == "14" || m_version == "15") ? 50 : 92;
    try {
        SectionTransaction tx(db);
        RowWriter rows(db, "Branch",
                       {"BranchID", "FromBus", "ToBus", "CKT", "R", "X", "Ratio", "Angle", "Length", "Status", "RateA",
                        "RateB", "RateC", "PhaseShiftMWUB", "PhaseShiftMWLB", "PhaseShiftUB", "PhaseShiftLB",
                        "LineFlowMonitored", "Cost", "LineFlowRecorded", "DerateA", "DerateB", "DerateC"});
        std::int64_t last = db.Scalar("SELECT COALESCE(MAX(BranchID), 0) FROM Branch").AsInt64();
        const double s = m_mvaBase;
        for (std::int32_t k = 1; k <= count; ++k) {
            ReadRecord(fieldCount);
            const double tbase = Num(24);
            // The base impedance on the transformer's own MVA base: 230 kV on 50 MVA gives 1058
            // ohms. It turns impedances given in ohms into per unit on that base.
            const float zt = Divide(Num(3) * Num(3), tbase);
            // Carries per-unit impedance from the transformer base to the system base: from 50 to
            // 100 MVA the factor is 2, so 0.1 becomes 0.2. The other winding pairs use their own
            // base where the record gives one above 0.
            const float k12 = Divide(s, tbase);
            const float k13 = Num(76) > 0 ? Divide(s, Num(76)) : k12;
            const float k23 = Num(77) > 0 ? Divide(s, Num(77)) : k12;
            const bool ohms = Num(75) >= 1;
            const double type = Num(11);
            const bool shifter = type == 4 || type == 14;
            const double status = Num(10);
            const float rateA1 = ToSingle(Num(37));
            const float rateB1 = ToSingle(Num(38));
            const float rateC1 = Num(39) > 0 ? ToSingle(Num(39)) : rateB1;
            auto add = [&](std::int32_t from, std::int32_t to, double r, double x, bool inService, float a, float b,
                           float c) {
                // Ratio is stored as 1.0 because the tap ratios are already multiplied into R and
                // X by the callers. Only phase shifters get angle and MW limits, a monitored flow
                // and a cost; other types store zeros there.
                rows.Insert({++last, std::abs(from), std::abs(to), Field(7), ToSingle(r), ToSingle(x), 1.0, ToSingle(Num(34)),
                             0, inService, a, b, c, shifter ? Num(44) : 0.0, shifter ? Num(45) : 0.0,
                             shifter ? Num(42) : 0.0, shifter ? Num(43) : 0.0, shifter, shifter ? 0.001 : 0.0, false,
                             1.0, 1.0, 1.0});
            };
            // Field 16 names the star bus; 0 or -1 means there is none and the record describes
            // two windings.
            const double star = Num(16);
            if (star == -1 || star == 0) {
                // The two-winding factors stay in double precision; only
                // the off-nominal ratio is taken in single precision.
                const double t1 = Quotient((Num(47) + Num(48) - 1) * Num(31), Num(3));
                const double t2 = Quotient(Num(49) * Num(32), Num(6));
                // Together with n below, the impedance is scaled by t1 times t2 times s over
                // tbase. With t1 = 1.05, t2 = 1, s = 100 and tbase = 50, an R of 0.01 becomes
                // 0.021.
                const double f = t2 * t2 * s / tbase;
                double r = Num(25) * f;
                double x = Num(26) * f;
                if (ohms) {
                    // Dividing by zt gives per unit on the transformer base; f already holds the
                    // step to the system base.
                    r = Quotient(r, zt);
                    x = Quotient(x, zt);
                }
                const float n = Divide(t1, t2);
                add(Whole(1), Whole(4), r * n, x * n, status != 0, rateA1, rateB1, rateC1);
            } else {
                const double r12 = Num(25) * k12, x12 = Num(26) * k12;
                const double r13 = Num(27) * k13, x13 = Num(28) * k13;
                const double r23 = Num(29) * k23, x23 = Num(30) * k23;
                const std::int32_t starBus = Whole(16);
                // The half-sums are single-precision values.
                auto winding = [&](float halfR, float halfX, float factor, std::int32_t bus, bool inService,
                                   int ratingField) {
                    double r = halfR, x = halfX;
                    if (ohms) {
                        r = Quotient(r, zt);
                        x = Quotient(x, zt);
                    }
                    float a = rateA1, b = rateB1, c = rateC1;
                    if (ratingField != 0) {
                        // A winding's own rating replaces the primary one only where it is above
                        // 0, separately for A, B and C, so a partly filled set is completed from
                        // fields 37 to 39.
                        if (Num(ratingField) > 0) a = ToSingle(Num(ratingField));
                        if (Num(ratingField + 1) > 0) b = ToSingle(Num(ratingField + 1));
                        if (Num(ratingField + 2) > 0) c = ToSingle(Num(ratingField + 2));
                    }
                    add(bus, starBus, r * factor, x * factor, inService, a, b, c);
                };
                // A bus of -1 marks an absent winding, which gets no row.
                if (Num(1) != -1) {
                    const float t1 = Divide((Num(47) + Num(48) - 1) * Num(31), Num(3));
                    // Splits the pair impedances into star branches. With x12 = 0.10, x13 = 0.16
                    // and x23 = 0.08 the three get 0.09, 0.01 and 0.07; a branch may come out
                    // negative. Status 0 opens all three, while 4, 2 and 3 open just the first,
                    // second or third winding.
                    winding(ToSingle(0.5 * (r12 + r13 - r23)), ToSingle(0.5 * (x12 + x13 - x23)), t1, Whole(1),
                            !(status == 4 || status == 0), 0);
                }
                if (Num(4) != -1) {
                    const float t2 = Divide(Num(49) * Num(32), Num(6));
                    winding(ToSingle(0.5 * (r12 + r23 - r13)), ToSingle(0.5 * (x12 + x23 - x13)), t2, Whole(4),
                            !(status == 2 || status == 0), 80);
                }
                // The third winding is also absent when its bus is 0, as an empty field reads.
                if (Num(19) != -1 && Num(19) != 0) {
                    const float t3 = Divide(Num(50) * Num(33), Num(21));
                    winding(ToSingle(0.5 * (r23 + r13 - r12)), ToSingle(0.5 * (x23 + x13 - x12)), t3, Whole(19),
                            !(status == 3 || status == 0), 83);
                }
            }
            Counting("Importing transformer data...", k, " transformers counted !");
        }
    } catch (const std::exception& e) {
        SectionError(e);
    }
}

}  // namespace tq::exchange
