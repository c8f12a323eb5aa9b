// The logic of the dialog "AC Load Flow Parameters": the eight settings of
// the AC load flow, SimulationControl rows 901 to 908, which the AC step
// writes into ACPara.DAT. The Qt form frmACPFPara shows these members.
#pragma once

#include <string>

namespace tq::app {
class Prompt;
}
namespace tq::db {
class Connection;
}

namespace tq::exchange {

class ACPFParaForm {
public:
    ACPFParaForm(db::Connection& db, app::Prompt& prompt);

    // Fills the controls from rows 901 to 908.
    void Load();
    // Keys the four text boxes take: digits, ".", Backspace (8), Delete (127).
    static bool AcceptsKey(char key);
    // cmdSave: checks, then stores the eight rows. False when refused (a
    // message was shown; focusField names the box to focus, "" for none).
    bool Save();

    std::string maxIteration, voltageAcc, angleAcc, tolerance;
    bool tapDirect = true, phaseShifterAdjust = false, varLimitsImpose = false, switchedShuntAdjust = false;
    std::string focusField;

private:
    db::Connection& m_db;
    app::Prompt& m_prompt;
};

}  // namespace tq::exchange
