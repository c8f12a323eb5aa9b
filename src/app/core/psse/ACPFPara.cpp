/*
 * Carries the AC load flow settings from the database to the form's members and back. Load copies
 * the stored rows into public members, which may then be edited freely. Save checks the four texts
 * for emptiness, then as numbers, then the two factors against their limit, and stops at the first
 * failure with one message. The database is untouched until every check has passed.
 */
#include "app/core/psse/ACPFPara.h"

#include "app/core/psse/FieldValues.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"

namespace tq::exchange {

namespace {

// A NULL value becomes empty text, which Save later refuses for the four text settings.
std::string ValueOf(db::Connection& db, int id) {
    const db::Value v = db.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = ?1", {id});
    return v.IsNull() ? std::string() : v.AsText();
}

// Text that does not parse counts as off, the same as zero.
bool NonZero(const std::string& text) {
    double v = 0;
    return TryParseNumber(text, v) && v != 0;
}

}  // namespace

ACPFParaForm::ACPFParaForm(db::Connection& db, app::Prompt& prompt) : m_db(db), m_prompt(prompt) {}

void ACPFParaForm::Load() {
    maxIteration = ValueOf(m_db, 901);
    tapDirect = NonZero(ValueOf(m_db, 902));
    phaseShifterAdjust = NonZero(ValueOf(m_db, 903));
    varLimitsImpose = NonZero(ValueOf(m_db, 904));
    switchedShuntAdjust = NonZero(ValueOf(m_db, 905));
    voltageAcc = ValueOf(m_db, 906);
    angleAcc = ValueOf(m_db, 907);
    tolerance = ValueOf(m_db, 908);
}

bool ACPFParaForm::AcceptsKey(char key) { return (key >= '0' && key <= '9') || key == '.' || key == 8 || key == 127; }

bool ACPFParaForm::Save() {
    using app::MsgButtons;
    using app::MsgIcon;
    // Cleared first so that a box named by an earlier refusal does not linger.
    focusField.clear();
    // Only truly empty text is caught here; a single space goes on to the number check.
    const std::string fields[] = {maxIteration, tolerance, angleAcc, voltageAcc};
    for (const auto& f : fields) {
        if (f.empty()) {
            m_prompt.MessageBox("Please make sure that all parameters are provided.", MsgButtons::OK,
                                MsgIcon::Exclamation);
            return false;
        }
    }
    double iterations = 0, volt = 0, angle = 0, tol = 0;
    const std::pair<const std::string*, double*> numbers[] = {
        {&maxIteration, &iterations}, {&voltageAcc, &volt}, {&angleAcc, &angle}, {&tolerance, &tol}};
    for (const auto& [text, value] : numbers) {
        if (!TryParseNumber(*text, *value)) {
            m_prompt.MessageBox("'" + *text + "' is not a number. Please modify it.", MsgButtons::OK,
                                MsgIcon::Critical);
            return false;
        }
    }
    if (volt > 1) {
        m_prompt.MessageBox("Voltage Acceleration Factor must be less than 1. Please modify it.", MsgButtons::OK,
                            MsgIcon::Critical);
        focusField = "txtVAcc";
        return false;
    }
    if (angle > 1) {
        m_prompt.MessageBox("Angle Acceleration Factor must be less than 1. Please modify it.", MsgButtons::OK,
                            MsgIcon::Critical);
        focusField = "txtAAcc";
        return false;
    }
    // The iteration count is stored as whole-number text, so "20.0" becomes "20". The other three
    // keep the typed digits, only trimmed. Flags become 1 or 0, which NonZero reads back.
    const std::pair<int, db::Value> rows[] = {{901, std::to_string(RoundToLong(iterations))},
                                              {902, tapDirect ? 1 : 0},
                                              {903, phaseShifterAdjust ? 1 : 0},
                                              {904, varLimitsImpose ? 1 : 0},
                                              {905, switchedShuntAdjust ? 1 : 0},
                                              {906, NetworkDataExIm::Trim(voltageAcc)},
                                              {907, NetworkDataExIm::Trim(angleAcc)},
                                              {908, NetworkDataExIm::Trim(tolerance)}};
    // One transaction keeps the eight rows consistent; it begins outside the try, so a failed
    // begin is not rolled back.
    m_db.BeginTrans();
    try {
        for (const auto& [id, value] : rows)
            m_db.Execute("UPDATE SimulationControl SET Value = ?1 WHERE ParameterID = ?2", {value, id});
        m_db.CommitTrans();
    } catch (...) {
        m_db.RollbackTrans();
        // Database errors reach the caller as exceptions; false means refused input only.
        throw;
    }
    return true;
}

}  // namespace tq::exchange
