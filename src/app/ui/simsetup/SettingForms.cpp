// The setting dialogs of the configuration form, the time-of-use form and
// the hour converter.
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/prompt/Prompt.h"
#include "app/core/simsetup/HourConverter.h"
#include "app/core/simsetup/SettingDialogs.h"
#include "app/core/simsetup/SimsetupText.h"
#include "app/ui/shell/DateField.h"
#include "app/ui/shell/FitColumns.h"
#include "app/ui/shell/FitToScreen.h"
#include "app/ui/shell/ListSort.h"
#include "app/ui/simsetup/SimsetupDialogs.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"

namespace tq::ui {

namespace {

// The refusal's box; then the box it names (if the form has it) takes the focus.
void Show(app::Prompt& prompt, const app::ConfigError& e, QWidget* form = nullptr) {
    // Without a form, with an empty focus, or with a name that no child bears, the message is all
    // that happens. findChild searches by object name, so the names given to the boxes with
    // setObjectName must stay equal to the ones the logic puts in e.focus; renaming one side
    // silently loses the focus.
    prompt.MessageBox(e.message, app::MsgButtons::OK, e.icon);
    if (form && !e.focus.empty())
        if (auto* w = form->findChild<QWidget*>(QString::fromStdString(e.focus))) w->setFocus();
}

// Digits, the full stop (and a minus where negative numbers are typed).
QLineEdit* NumberBox(QWidget* parent, const std::string& text, bool dot = true, bool minus = true) {
    auto* e = new QLineEdit(Q(text), parent);
    // The minus stands first in its class, so it is a plain character and not a range. The pattern
    // limits which characters are typed, not their order: "1.2.3", "--" and an empty text pass, so
    // whoever reads the box still has to parse it. When dot is false, minus is not looked at and
    // digits alone are allowed.
    const char* pattern = !dot ? "[0-9]*" : minus ? "[-0-9.]*" : "[0-9.]*";
    // setValidator does not take ownership, so the validator is made a child of the edit and goes
    // with it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    return e;
}

// A button of a form's button row: its control name (when the form names
// it), caption and command.
struct ButtonDef {
    // The number of arguments decides whether a control name is given. The pointers are stored,
    // not the characters, so names and captions must outlive the list, as string literals do.
    ButtonDef(const char* text, std::function<void()> action) : text(text), action(std::move(action)) {}
    ButtonDef(const char* name, const char* text, std::function<void()> action)
        : name(name), text(text), action(std::move(action)) {}
    // Stays null with the two-argument constructor; Buttons then gives the push button no object
    // name.
    const char* name = nullptr;
    const char* text;
    std::function<void()> action;
};

// The stretch goes in first, so the buttons sit at the right end in the order of the list. connect
// copies each command, so the list may be a temporary. What a command captures by reference has to
// live as long as the dialog can be clicked; the callers meet this by keeping dialog, logic and
// lambdas as locals and blocking in exec().
QHBoxLayout* Buttons(QDialog& d, const std::vector<ButtonDef>& list) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (const ButtonDef& def : list) {
        auto* b = new QPushButton(def.text, &d);
        if (def.name) b->setObjectName(def.name);
        QObject::connect(b, &QPushButton::clicked, &d, def.action);
        row->addWidget(b);
    }
    return row;
}

}  // namespace

// Lets the user tick the hourly outputs in five groups. settings goes in and comes out: the logic
// turns the strings into flags in logic.boxes, the check boxes start from those flags, and the OK
// command reads them back and assigns the new strings. Cancel and the window's close box skip that
// assignment.
void ShowHourVarSetting(QWidget* parent, std::array<std::string, 5>& settings) {
    // A caption's place in its group is the index of its flag in logic.boxes. A caption inserted
    // in the middle would tie all later ones to the wrong flag, and a group may not have more
    // captions than the logic has flags for it.
    static const std::array<std::vector<const char*>, 5> captions = {{
        {"LMP ($/MWh)", "LMP - Congestion Price ($/MWh)", "LMP - Loss Price ($/MWh)", "Capacity (MW)", "Generation (MWh)",
         "Total Cost ($)", "Revenue ($)", "Net Revuenue ($)", "Maintenance", "Forced Ourage", "Commitment",
         "Avg Dispatch Price at Full Load ($/MWh)", "Reserve (MW)", "Fuel Cost ($)", "Price Markup Ratio",
         "Delivery Factor", "PrimaryFuel Consumption", "Secondary Fuel Consumption", "Primary Fuel Generation",
         "Secondary Fuel Generation", "Marginal Unit", "Emission Amount By Type", "Emission Cost By Type",
         "Ancillary Service Served Amount", "Ancillary Service Price", "Ancillary Service Revenue"},
        {"LMP ($/MWh)", "LMP - Congestion Price ($/MWh)", "LMP - Loss Price ($/MWh)", "Load (MW)", "Load Payment ($)",
         "Unserved Load (MWh)", "Unserved Load Cost ($)", "Delivery Factor"},
        {"Power Flow (MW)", "Shadow Price ($/MW)", "Congestion Cost ($)", "Wheeling Charges ($)"},
        {"Power Flow (MW)", "Shadow Price ($/MW)", "Congestion Cost ($)"},
        {"Avg LMP Weighted by Gen ($/MWh)", "Avg LMP Weighted by Load ($/MWh)", "Avg LMP Weighted by Energy ($/MWh)",
         "Simple Average LMP ($/MWh)", "Generation (MWh)", "Generation Revenue (k$)", "Served Load (MWh)",
         "Load Payment (k$)", "Unserved Load (MWh)", "Unserved Load Cost (k$)", "Load (MWh)", "Generation Cost (k$)",
         "Installed Capacity (MW)", "Available Capacity (MW)", "Committed Capacity (MW)", "Reserve Margin (%)",
         "LMP Loss Component ($/MWh)", "LMP Congestion Component ($/MWh)", "Delivery Factor", "Pumping (MWh)",
         "Fixed Init. Export (MWh)", "Scheduled Export (MWh)", "Estimated Losses (MWh)", "Emission Amount By Type",
         "Emission Cost By Type", "Ancillary Service Requirement", "Ancillary Service Served Amount",
         "Ancillary Service Price"},
    }};
    static const char* frames[5] = {"Generator", "Bus", "Line", "Lines Under Contingencies",
                                    "Area/PricingZone/Region/System"};
    // Same order as frames and captions; the group index g reads all three tables and logic.boxes.
    static const char* names[5] = {"ChkHourGen", "ChkHourBus", "ChkHourLine", "ChkHourConMonLine", "chkARZ"};
    app::HourVarSetting logic;
    logic.Show(settings);
    QDialog d(parent);
    d.setObjectName("frmHourVarSetting");
    d.setWindowTitle("Hourly Output Setting");
    auto* v = new QVBoxLayout(&d);
    auto* body = new QWidget(&d);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    v->addWidget(body);
    std::array<std::vector<QCheckBox*>, 5> boxes;
    for (std::size_t g = 0; g < 5; ++g) {
        auto* frame = new QGroupBox(frames[g], &d);
        auto* inner = new QGridLayout(frame);
        for (std::size_t i = 0; i < captions[g].size(); ++i) {
            auto* c = new QCheckBox(captions[g][i], frame);
            // The name is the group's prefix and the flag's index, counted from 0: the third box
            // of the bus group is "ChkHourBus_2".
            c->setObjectName(QString("%1_%2").arg(names[g]).arg(i));
            c->setChecked(logic.boxes[g][i]);
            // Fills downwards in columns of 14. Box 13 is the last of column 0 and box 14 starts
            // column 1 at row 0, so the 26 generator boxes make columns of 14 and 12, and the 28
            // of the last group two full ones.
            inner->addWidget(c, static_cast<int>(i % 14), static_cast<int>(i / 14));
            boxes[g].push_back(c);
        }
        // Generator left and Area/PricingZone/Region/System right, each over
        // the full height; bus, line and contingency lines stacked between.
        if (g == 0 || g == 4)
            grid->addWidget(frame, 0, g == 0 ? 0 : 2, 3, 1, Qt::AlignTop);
        else
            grid->addWidget(frame, static_cast<int>(g) - 1, 1, Qt::AlignTop);
    }
    // Changes the check boxes on the screen and leaves logic.boxes alone, so "Select All" followed
    // by Cancel has no effect.
    auto setAll = [&](bool on) {
        for (auto& group : boxes)
            for (QCheckBox* c : group) c->setChecked(on);
    };
    v->addLayout(Buttons(d, {{"cmdSelectAll", "Select All", [&] { setAll(true); }},
                             {"cmdUnSelectAll", "Unselect All", [&] { setAll(false); }},
                             {"cmdOk", "OK",
                              [&] {
                                  // The check boxes are not bound to the logic, so all flags are
                                  // copied back before Ok() is asked for the strings. The loop
                                  // runs over the boxes that were made, which keeps the indexes
                                  // the same as when they were filled.
                                  for (std::size_t g = 0; g < 5; ++g)
                                      for (std::size_t i = 0; i < boxes[g].size(); ++i) logic.boxes[g][i] = boxes[g][i]->isChecked();
                                  settings = logic.Ok();
                                  d.accept();
                              }},
                             {"cmdCancel", "Cancel", [&] { d.reject(); }}}));
    FitToScreen(d, body);
    d.exec();
}

// Edits the two factors of the area loss formula. Load runs before the dialog is built and outside
// a try, so an exception from it goes to the caller. There is no cancel button; closing the window
// leaves without calling Save.
void ShowAreaLossSettings(QWidget* parent, db::Connection& db, app::Prompt& prompt) {
    app::AreaLossSettings logic;
    logic.Load(db);
    QDialog d(parent);
    d.setObjectName("frmDeleteLossSettings");
    d.setWindowTitle("Area Loss Calculation");
    auto* f = new QFormLayout(&d);
    // The formula's own lines label the two factor boxes.
    f->addRow(new QLabel("Area loss caalculation formula:", &d));
    // The last term, 1 - a - b, makes the factor exactly 1 when the actual load equals the base
    // case load, whatever a and b are. With a = 0.2 and b = 0.3, c = 1 gives 0.2 + 0.3 + 0.5 = 1,
    // and c = 2 gives 0.8 + 0.6 + 0.5 = 1.9 times the base case loss.
    f->addRow(new QLabel("(a * c * c + b * c + (1 - a - b)) * base case loss", &d));
    // Both factors use the default filter, so a minus and a full stop can be typed.
    auto* quad = NumberBox(&d, logic.quadratic);
    auto* lin = NumberBox(&d, logic.linear);
    quad->setObjectName("TextQuadFactor");
    lin->setObjectName("TextLinearFactor");
    f->addRow(new QLabel("a - Quadratic factor", &d), quad);
    f->addRow(new QLabel("b - Linear factor", &d), lin);
    f->addRow(new QLabel("c - Actual load / base case load", &d));
    f->addRow(Buttons(d, {{"CmdSave", "Save", [&] {
                               logic.quadratic = quad->text().toStdString();
                               logic.linear = lin->text().toStdString();
                               // Save answers a refusal with an error and success with nothing. On
                               // a refusal the message is shown and accept() is skipped, so the
                               // dialog stays open with the typed text; no form is passed, so Show
                               // moves no focus.
                               if (auto e = logic.Save(db)) return Show(prompt, *e);
                               d.accept();
                           }}}));
    d.exec();
}

// Offers two fixed choices and exchanges them with the logic as list indexes. The Save button is
// the one way to store them; closing the window changes nothing.
void ShowHTCSettings(QWidget* parent, db::Connection& db) {
    app::HTCSettings logic;
    logic.Load(db);
    QDialog d(parent);
    d.setObjectName("frmHTCSettings");
    d.setWindowTitle("HTC Settings");
    auto* f = new QFormLayout(&d);
    auto* method = new QComboBox(&d);
    method->addItems({"1 - Rectangle Method", "2 - Triangle Method"});
    method->setCurrentIndex(logic.methodIndex);
    auto* iter = new QComboBox(&d);
    // This list starts with the entry numbered 2, unlike the one above: index 0 is "2 - Rectangle
    // Method" and index 1 is "1 - Triangle Method". The logic is given the index and not the
    // number in the text, so reordering the entries would change what iterationIndex selects.
    iter->addItems({"2 - Rectangle Method", "1 - Triangle Method"});
    iter->setCurrentIndex(logic.iterationIndex);
    method->setObjectName("ComboHTCMethod");
    iter->setObjectName("ComboHTCIterationNum");
    f->addRow(method);
    f->addRow(iter);
    f->addRow(Buttons(d, {{"CmdSave", "Save", [&] {
                               logic.methodIndex = method->currentIndex();
                               logic.iterationIndex = iter->currentIndex();
                               logic.Save(db);
                               d.accept();
                           }}}));
    d.exec();
}

// Edits the look-ahead days and the hour limits that define base load and peaker units. The dialog
// is built after a successful Load, so its boxes are never filled from a half-read logic.
void ShowLookAheadSettings(QWidget* parent, db::Connection& db, app::Prompt& prompt) {
    app::LookAheadSettings logic;
    // A database error is told and ends the command (the program goes on).
    try {
        logic.Load(db);
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what());
        return;
    }
    QDialog d(parent);
    d.setObjectName("frmLookAheadSetting");
    d.setWindowTitle("Look Ahead Setting");
    auto* f = new QFormLayout(&d);
    auto* days = new QComboBox(&d);
    // The entries run from 0 to 8 without a gap, so the list index is itself the number of days;
    // starting the list at another number would break daysIndex.
    for (int i = 0; i <= 8; ++i) days->addItem(QString::number(i));
    days->setCurrentIndex(logic.daysIndex);
    days->setObjectName("ComboLookAheadDays");
    // Hands the label back after naming it, so that a label can be made, named and placed in a
    // single call.
    const auto named = [](QLabel* label, const char* name) {
        label->setObjectName(name);
        return label;
    };
    f->addRow(named(new QLabel("LookAhead Days:", &d), "Label1"), days);
    auto* frame = new QGroupBox("Unit Type Definition", &d);
    frame->setObjectName("Frame1");
    auto* g = new QFormLayout(frame);
    // The hour boxes take any text; OK refuses one that is no number.
    auto* bmut = new QLineEdit(Q(logic.baseMUT), frame);
    auto* bmdt = new QLineEdit(Q(logic.baseMDT), frame);
    auto* pmut = new QLineEdit(Q(logic.peakerMUT), frame);
    auto* pmdt = new QLineEdit(Q(logic.peakerMDT), frame);
    // Each box with its label before it and "Hours" after it.
    const auto hoursRow = [&](const char* label, const char* labelName, QLineEdit* box, const char* boxName,
                              const char* hoursName) {
        box->setObjectName(boxName);
        auto* row = new QHBoxLayout;
        row->addWidget(box);
        row->addWidget(named(new QLabel("Hours", frame), hoursName));
        g->addRow(named(new QLabel(label, frame), labelName), row);
    };
    // The captions set the limits in opposite directions: the base load hours are lower bounds
    // (>=) and the peaker hours are upper bounds (<=).
    hoursRow("BaseLoad Unit: MUT >=", "Label2", bmut, "TxtBaseLoadMUT", "Label4");
    hoursRow("MDT >=", "Label3", bmdt, "TxtBaseLoadMDT", "Label5");
    hoursRow("Peaker Unit:      MUT <=", "Label6", pmut, "TxtPeakerMUT", "Label7");
    hoursRow("MDT <=", "Label8", pmdt, "TxtPeakerMDT", "Label9");
    f->addRow(frame);
    f->addRow(Buttons(d, {{"CmdOK", "OK", [&] {
                               logic.daysIndex = days->currentIndex();
                               // The texts go to the logic as typed and Save judges them. After a
                               // refusal the logic still holds the refused texts, which does no
                               // harm because the next OK overwrites all five fields first.
                               logic.baseMUT = bmut->text().toStdString();
                               logic.baseMDT = bmdt->text().toStdString();
                               logic.peakerMUT = pmut->text().toStdString();
                               logic.peakerMDT = pmdt->text().toStdString();
                               try {
                                   if (auto e = logic.Save(db)) {
                                       Show(prompt, *e);
                                       // Show was called without the form, so the name in focus is
                                       // not searched for; when there is one, the first hour box
                                       // takes the focus.
                                       if (!e->focus.empty()) bmut->setFocus();
                                       return;
                                   }
                               } catch (const std::exception& e) {
                                   // Nothing was written; the dialog stays open.
                                   prompt.MessageBox(e.what());
                                   return;
                               }
                               d.accept();
                           }}}));
    d.exec();
}

// Edits the Monte Carlo settings and the correlation pairs. The controls are filled once from the
// logic; from then on read() carries their state back and enable() asks the logic which of them
// are usable. The pairs take another path: bind() shows them from the database, and Add, Delete
// and Update write to it directly. The connections are made after the controls have been filled,
// so the lists and the enabled states are set by explicit calls near the end.
void ShowMonteCarloSettings(QWidget* parent, db::Connection& db, app::Prompt& prompt) {
    app::MonteCarloSettings logic;
    try {
        logic.Load(db);
    } catch (const db::DbError& e) {
        // A database error does not end the command here, as it does for the look-ahead settings:
        // there is no return, and the dialog opens with what the logic holds.
        prompt.MessageBox(std::string("Form_Load: ") + e.what());
    } catch (const std::exception& e) {
        // No load area: the critical box, and the form shows what was read so far.
        prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
    }
    QDialog d(parent);
    d.setObjectName("frmMonteCarloSetting");
    d.setWindowTitle("Monte Carlo Setting");
    auto* outer = new QVBoxLayout(&d);
    auto* body = new QWidget(&d);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body);
    auto* comp = new QGroupBox("Components Selection", &d);
    auto* cg = new QGridLayout(comp);
    const char* names[5] = {"Generator", "Branch", "Load Uncertainty ", "Fuel", "Wind"};
    const char* boxNames[5] = {"chkGenerator", "chkBranch", "chkLoad", "chkFuel", "ChkWind"};
    // boxes[i] belongs to logic.components[i]. Further down, boxes[2] (load) and boxes[3] (fuel)
    // are reached by number, so a new component must not shift these places.
    std::array<QCheckBox*, 5> boxes{};
    for (int i = 0; i < 5; ++i) {
        boxes[static_cast<std::size_t>(i)] = new QCheckBox(names[i], comp);
        boxes[static_cast<std::size_t>(i)]->setObjectName(boxNames[i]);
        boxes[static_cast<std::size_t>(i)]->setChecked(logic.components[static_cast<std::size_t>(i)]);
        cg->addWidget(boxes[static_cast<std::size_t>(i)], i, 0);
    }
    auto* genN = new QCheckBox("N-", comp);
    genN->setChecked(logic.oneGenCont);
    // The four outage limits pass dot as false, so they take digits alone: no sign and no
    // fraction. An empty box is still possible.
    auto* genMax = NumberBox(comp, logic.maxGenOutage, false);
    auto* genHour = NumberBox(comp, logic.maxGenOutageHourly, false);
    auto* brN = new QCheckBox("N-", comp);
    brN->setChecked(logic.oneTransCont);
    auto* brMax = NumberBox(comp, logic.maxTransOutage, false);
    auto* brHour = NumberBox(comp, logic.maxTransOutageHourly, false);
    genN->setObjectName("chkOneGenCont");
    brN->setObjectName("chkOneTransCont");
    genMax->setObjectName("txtMaxGenOutage");
    genHour->setObjectName("txtMaxGenOutageHourly");
    brMax->setObjectName("txtMaxTransOutage");
    brHour->setObjectName("txtMaxTransOutageHourly");
    // These labels are made without a parent; the layout already belongs to comp and makes them
    // its children.
    cg->addWidget(new QLabel("Max of Total Outage"), 5, 1);
    cg->addWidget(new QLabel("Max of Outage Per-hour"), 5, 2);
    cg->addWidget(genN, 0, 1);
    cg->addWidget(genMax, 0, 2);
    cg->addWidget(genHour, 0, 3);
    cg->addWidget(brN, 1, 1);
    cg->addWidget(brMax, 1, 2);
    cg->addWidget(brHour, 1, 3);
    auto* userPattern = new QRadioButton("User-defined Pattern", comp);
    auto* distribution = new QRadioButton("Probability Distribution Function", comp);
    // loadUncertainty is 1 for the pattern and 2 for the distribution; with another value neither
    // button is checked. read() goes the other way and gives 0 when neither is checked.
    userPattern->setChecked(logic.loadUncertainty == 1);
    distribution->setChecked(logic.loadUncertainty == 2);
    userPattern->setObjectName("optLoadUncert_UserDef");
    distribution->setObjectName("optLoadUncert_ProbDist");
    cg->addWidget(userPattern, 2, 1);
    cg->addWidget(distribution, 2, 2);
    auto* derate = new QCheckBox("Thermal Unit Capacity Temperature Deration", comp);
    derate->setChecked(logic.tempDerate);
    auto* iface = new QCheckBox("Interface Limit Transition Rate Model", comp);
    iface->setChecked(logic.interfaceLimit);
    derate->setObjectName("chkTHCapTempDerate");
    iface->setObjectName("chkInterfaceLimit");
    cg->addWidget(derate, 6, 0, 1, 3);
    cg->addWidget(iface, 7, 0, 1, 3);
    v->addWidget(comp);
    auto* basic = new QGroupBox("Basic Setting", &d);
    auto* bg = new QHBoxLayout(basic);
    // Radio buttons with the same parent exclude one another. The start choice and the rating
    // choice each have their own group box as parent, so a click in one does not clear a button in
    // the other.
    auto* random = new QRadioButton("Random Start", basic);
    auto* seeded = new QRadioButton("Start With Seed", basic);
    random->setObjectName("optRandomStart");
    seeded->setObjectName("optStartSeed");
    (logic.randomStart ? random : seeded)->setChecked(true);
    auto* seed = NumberBox(basic, logic.seed, true, false);
    seed->setObjectName("txtNumSeed");
    bg->addWidget(random);
    bg->addWidget(seeded);
    auto* seedLabel = new QLabel("Seed: ", basic);
    seedLabel->setObjectName("lblSeed");
    bg->addWidget(seedLabel);
    bg->addWidget(seed);
    v->addWidget(basic);
    auto* rating = new QGroupBox("Transmission Rating Selection", &d);
    auto* rg = new QHBoxLayout(rating);
    auto* tq = new QRadioButton("Tarvolen", rating);
    auto* mc = new QRadioButton("Monte Carlo", rating);
    tq->setObjectName("optTQRating");
    mc->setObjectName("optMCRating");
    (logic.tqRating ? tq : mc)->setChecked(true);
    auto* ratingList = new QComboBox(rating);
    ratingList->setObjectName("cmbRatingSelection");
    ratingList->addItems({"A", "B", "C"});
    ratingList->setCurrentIndex(logic.ratingIndex);
    rg->addWidget(tq);
    rg->addWidget(mc);
    rg->addWidget(ratingList);
    v->addWidget(rating);

    // Copies the state of the controls above into the logic, as text, flags or indexes and without
    // checking them; the correlation controls are left out. The logic does not see the widgets, so
    // this has to run before it is asked anything that depends on them: before Enabled, before the
    // type lists and before Save.
    auto read = [&] {
        for (std::size_t i = 0; i < 5; ++i) logic.components[i] = boxes[i]->isChecked();
        logic.oneGenCont = genN->isChecked();
        logic.oneTransCont = brN->isChecked();
        logic.maxGenOutage = genMax->text().toStdString();
        logic.maxGenOutageHourly = genHour->text().toStdString();
        logic.maxTransOutage = brMax->text().toStdString();
        logic.maxTransOutageHourly = brHour->text().toStdString();
        // The pattern is asked first, then the distribution; 0 stands for no choice, the state
        // left when the load box is unticked.
        logic.loadUncertainty = userPattern->isChecked() ? 1 : distribution->isChecked() ? 2 : 0;
        logic.tempDerate = derate->isChecked();
        logic.interfaceLimit = iface->isChecked();
        logic.randomStart = random->isChecked();
        logic.seed = seed->text().toStdString();
        logic.tqRating = tq->isChecked();
        logic.ratingIndex = ratingList->currentIndex();
    };
    // The logic decides by control name from its own fields, which is why read() comes first. The
    // seed label follows the seed box, and the two load uncertainty buttons share the name
    // "optLoadUncert". Disabling a control does not clear it: read() still copies its value.
    auto enable = [&] {
        read();
        seed->setEnabled(logic.Enabled("txtNumSeed"));
        seedLabel->setEnabled(logic.Enabled("txtNumSeed"));
        ratingList->setEnabled(logic.Enabled("cmbRatingSelection"));
        genN->setEnabled(logic.Enabled("chkOneGenCont"));
        genMax->setEnabled(logic.Enabled("txtMaxGenOutage"));
        genHour->setEnabled(logic.Enabled("txtMaxGenOutageHourly"));
        brN->setEnabled(logic.Enabled("chkOneTransCont"));
        brMax->setEnabled(logic.Enabled("txtMaxTransOutage"));
        brHour->setEnabled(logic.Enabled("txtMaxTransOutageHourly"));
        userPattern->setEnabled(logic.Enabled("optLoadUncert"));
        distribution->setEnabled(logic.Enabled("optLoadUncert"));
    };

    // Components Correlation: pairs are added, changed and deleted in the
    // table at once, apart from "Save".
    auto* corr = new QGroupBox("Components Correlation", &d);
    auto* kg = new QGridLayout(corr);
    const auto combo = [&](const char* name) {
        auto* c = new QComboBox(corr);
        c->setObjectName(name);
        return c;
    };
    QComboBox* aType = combo("cmb_A_Type");
    QComboBox* aName = combo("cmb_A_Name");
    QComboBox* bType = combo("cmb_B_Type");
    QComboBox* bName = combo("cmb_B_Name");
    auto* value = NumberBox(corr, "0", true, false);
    value->setObjectName("txtCorrelaValue");
    // editingFinished comes on Enter or when the box loses the focus, so a bad value is told
    // before the user goes on, and the box takes the focus back. The handler holds the widget
    // pointer by value and the prompt by reference; the prompt comes from the caller and outlives
    // the dialog.
    QObject::connect(value, &QLineEdit::editingFinished, &d, [&prompt, value] {
        if (const auto refused = app::CorrelationBoxRefusal(value->text().toStdString())) {
            prompt.MessageBox(*refused, app::MsgButtons::OK, app::MsgIcon::Critical);
            value->setFocus();
        }
    });
    auto* grid = new QTableWidget(0, 9, corr);
    grid->setObjectName("dgdMCCorrelation");
    grid->setHorizontalHeaderLabels(
        {"ATypeID", "Type 1", "AID", "Name 1", "BTypeID", "Type 2", "BID", "Name 2", "Correlation"});
    // The even columns up to 6 hold the type and name ids. They are hidden but still filled, so
    // the column numbers used below count them: the visible names are columns 3 and 7, and the
    // value is column 8.
    for (int col : {0, 2, 4, 6}) grid->setColumnHidden(col, true);
    const std::pair<int, int> twips[] = {{1, 1095}, {3, 1400}, {5, 1150}, {7, 1400}, {8, 850}};
    // The widths are in twips, at 15 to the pixel. 1095 gives 73 pixels; 850 gives 56, as the
    // integer division drops the rest.
    for (const auto& [col, width] : twips) grid->setColumnWidth(col, width / 15);
    // Cells cannot be edited in place, because a typed cell would not reach the database; a value
    // is changed through change() instead.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    kg->addWidget(aType, 0, 1);
    kg->addWidget(aName, 0, 2);
    kg->addWidget(bType, 1, 1);
    kg->addWidget(bName, 1, 2);
    kg->addWidget(value, 2, 1);
    kg->addWidget(grid, 3, 0, 1, 4);
    std::vector<long long> keys;  // table row of each grid row
    // Reads the pairs again and rebuilds the grid and keys together, so that keys[r] is the key of
    // grid row r. Delete and change() pick the database row by that rule, so the grid must not be
    // sorted or filtered on its own. If the read fails, rows stays empty and so do the grid and
    // keys, after the message.
    const auto bind = [&] {
        keys.clear();
        grid->setRowCount(0);
        std::vector<app::MonteCarloSettings::Correlation> rows;
        try {
            rows = logic.Correlations(db);
        } catch (const std::exception& e) {
            prompt.MessageBox(std::string("Form_Load: ") + e.what());
        }
        grid->setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const auto& c = rows[static_cast<std::size_t>(r)];
            const QString cells[9] = {QString::number(c.aType), Q(c.aTypeName), QString::number(c.aId),
                                      Q(c.aName),               QString::number(c.bType), Q(c.bTypeName),
                                      QString::number(c.bId),   Q(c.bName), QString::number(c.value)};
            // The cells stand in the order of the header labels. The grid owns the items and
            // deletes them when the row count is set to 0.
            for (int col = 0; col < 9; ++col) grid->setItem(r, col, new QTableWidgetItem(cells[col]));
            keys.push_back(c.key);
        }
        // A freshly opened recordset stands on its first row.
        if (!rows.empty()) grid->setCurrentCell(0, 1);
    };
    // Fills a name list to match the chosen type: "AreaLoad" lists the areas, and any other type
    // lists the fuel groups. With no type chosen the list stays empty, which also covers the
    // moment when the type box is being cleared.
    const auto fillNames = [&](QComboBox* type, QComboBox* name) {
        name->clear();
        if (type->currentIndex() < 0) return;
        for (const auto& [n, id] : type->currentText() == "AreaLoad" ? logic.areas : logic.fuelGroups)
            name->addItem(Q(n));
    };
    // These connections have to stand before the first fillTypes(): the first entry added to an
    // empty combo box becomes the current one, and the signal this sends is what fills the name
    // list beside it.
    QObject::connect(aType, &QComboBox::currentTextChanged, &d, [&] { fillNames(aType, aName); });
    QObject::connect(bType, &QComboBox::currentTextChanged, &d, [&] { fillNames(bType, bName); });
    const auto fillTypes = [&] {
        // The name lists are cleared along with the types, so no old names remain when
        // CorrelationTypes() gives nothing to add.
        for (QComboBox* c : {aType, aName, bType, bName}) c->clear();
        for (const std::string& t : logic.CorrelationTypes()) {
            aType->addItem(Q(t));
            bType->addItem(Q(t));
        }
    };
    // Asks for a new value for the current pair; a double click and the Update button both come
    // here. The row is checked against keys, so an empty grid, where currentRow() is -1, ends the
    // command before the user is asked.
    const auto change = [&] {
        const int r = grid->currentRow();
        if (r < 0 || r >= static_cast<int>(keys.size())) return;
        try {
            const auto answer = prompt.InputBox("Enter correlation value:");
            // No answer means that the input box was left, and the pair stays as it is.
            if (!answer) return;
            if (auto refused = app::MonteCarloSettings::UpdateCorrelation(db, keys[static_cast<std::size_t>(r)], *answer)) {
                // A refusal ends the command in either case, but an empty one does so without a
                // message.
                if (!refused->empty()) prompt.MessageBox(*refused, app::MsgButtons::OK, app::MsgIcon::Critical);
                return;
            }
            bind();
            // bind() has just made the first row current, so the changed row is chosen again, at
            // its value column.
            grid->setCurrentCell(r, 8);
        } catch (const std::exception& e) {
            prompt.MessageBox(std::string("MCCorrelation_DblClick: ") + e.what());
        }
    };
    QObject::connect(grid, &QTableWidget::cellDoubleClicked, &d, [&] { change(); });
    // The index in this table is also the button's grid row and selects the command in the
    // branches below: 0 adds, 1 deletes, and the last one changes. A reordered table needs
    // reordered branches.
    const std::pair<const char*, const char*> commands[] = {{"cmdAdd", "Add"}, {"cmdDelete", "Delete"}, {"cmdUpdate", "Update"}};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(commands[i].second, corr);
        b->setObjectName(commands[i].first);
        kg->addWidget(b, i, 3);
        if (i == 0)
            QObject::connect(b, &QPushButton::clicked, &d, [&] {
                try {
                    // The icon is chosen by comparing the refusal's whole text, so a new wording
                    // of that message in the logic has to be repeated here, or the box shows the
                    // exclamation icon instead of the critical one.
                    if (auto refused = logic.AddCorrelation(db, aType->currentText().toStdString(),
                                                            aName->currentText().toStdString(),
                                                            bType->currentText().toStdString(),
                                                            bName->currentText().toStdString(), value->text().toStdString()))
                        // A value outside 0..1 is refused as the value box refuses it.
                        prompt.MessageBox(*refused, app::MsgButtons::OK,
                                          *refused == "Please input number between 1 and 0." ? app::MsgIcon::Critical
                                                                                            : app::MsgIcon::Exclamation);
                    else {
                        // The added row, last in table order, becomes the current one.
                        bind();
                        // bind() leaves an empty grid when its read fails, hence the check before
                        // the last row is taken.
                        if (grid->rowCount() > 0) grid->setCurrentCell(grid->rowCount() - 1, 1);
                    }
                } catch (const std::exception& e) {
                    prompt.MessageBox(std::string("Add: ") + e.what());
                }
            });
        else if (i == 1)
            QObject::connect(b, &QPushButton::clicked, &d, [&] {
                const int r = grid->currentRow();
                if (r < 0 || r >= static_cast<int>(keys.size())) return;
                // A failed delete is told (the program goes on; the row stays).
                try {
                    app::MonteCarloSettings::DeleteCorrelation(db, keys[static_cast<std::size_t>(r)]);
                } catch (const std::exception& e) {
                    prompt.MessageBox(std::string("Delete: ") + e.what());
                }
                // Runs after a failed delete too, so the grid shows what the database holds. The
                // row is then limited to the new count: deleting row 2 of rows 0 to 2 leaves two
                // rows and selects min(2, 1) = 1, while deleting row 0 keeps row 0.
                bind();
                // The row that took the deleted one's place is the current one.
                if (grid->rowCount() > 0) grid->setCurrentCell(std::min(r, grid->rowCount() - 1), 1);
            });
        else QObject::connect(b, &QPushButton::clicked, &d, [&] { change(); });
    }
    v->addWidget(corr);
    // Load and Fuel decide the type lists and the pairs shown.
    for (QCheckBox* box : {boxes[2], boxes[3]})
        QObject::connect(box, &QCheckBox::toggled, &d, [&] {
            // The order matters: the logic must know the new ticks before it is asked for the
            // types and the pairs. The types are then filled anew, which also resets the user's
            // choice in the four lists.
            read();
            fillTypes();
            bind();
        });
    // The ticks were set before the handlers were connected, so nothing has filled the lists and
    // the grid yet.
    fillTypes();
    bind();
    // The list type is written out because check boxes and radio buttons are different pointer
    // types, from which the compiler cannot deduce one. The two load uncertainty buttons are left
    // out; their state reaches the logic with the next read().
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{boxes[0], boxes[1], boxes[2], boxes[3], boxes[4], genN, brN,
                                                                     random, seeded, tq, mc})
        QObject::connect(b, &QAbstractButton::toggled, &d, [&] { enable(); });
    // Ticking load chooses the user-defined pattern, and unticking it leaves neither choice. This
    // handler is connected last and runs after the others of the same box, so the logic gets the
    // new choice at the next read(), at the latest on Save.
    QObject::connect(boxes[2], &QCheckBox::toggled, &d, [&](bool on) {
        if (on) userPattern->setChecked(true);
        else {
            // A checked radio button in an auto-exclusive group ignores setChecked(false). Taking
            // userPattern out lets it be cleared, and leaves distribution alone in the group,
            // where it can be cleared as well. Afterwards userPattern is put back, so that the two
            // exclude each other again.
            userPattern->setAutoExclusive(false);
            userPattern->setChecked(false);
            distribution->setChecked(false);
            userPattern->setAutoExclusive(true);
        }
    });
    // Sets the first enabled states, which no signal has done so far.
    enable();
    outer->addLayout(Buttons(d, {{"CmdSave", "Save", [&] {
                                  // Collects the final state, including edits in text boxes that
                                  // no toggle has carried over. The form is passed to Show, so the
                                  // box named by a refusal gets the focus. Close skips all this,
                                  // but pairs already added, changed or deleted stay so.
                                  read();
                                  if (auto e = logic.Save(db)) return Show(prompt, *e, &d);
                                  d.accept();
                              }},
                             {"cmdClose", "Close", [&] { d.reject(); }}}));
    FitToScreen(d, body);
    d.exec();
}

void ShowASRamping(QWidget* parent, db::Connection& db, app::Prompt& prompt) {
    app::ASRampingSettings logic;
    logic.Load(db);
    QDialog d(parent);
    d.setObjectName("FrmASRamping");
    d.setWindowTitle("AS Ramping Minutes Setting");
    auto* f = new QFormLayout(&d);
    // labels, names and logic.minutes share one index, so their orders must agree: index 2 is
    // regulation up, "TxtRU". Moving an entry in one table alone would store a value under another
    // service.
    const char* labels[6] = {"Ramping Minutes for Regulation Down:", "Ramping Minutes for Load Following Down:",
                             "Ramping Minutes for Regulation Up:",   "Ramping Minutes for Spin Reserve:",
                             "Ramping Minutes for Non-Spin Reserve:", "Ramping Minutes for Load Following Up:"};
    const char* names[6] = {"TxtRD", "TxtFD", "TxtRU", "TxtSR", "TxtNS", "TxtFU"};
    std::array<QLineEdit*, 6> boxes{};
    for (std::size_t i = 0; i < 6; ++i) {
        // Any text is typed; OK tells a box that holds no number.
        boxes[i] = new QLineEdit(Q(logic.minutes[i]), &d);
        boxes[i]->setObjectName(names[i]);
        f->addRow(labels[i], boxes[i]);
    }
    f->addRow(Buttons(d, {{"cmdOk", "OK",
                           [&] {
                               // All six texts are copied before Save judges them. A refusal shows
                               // its message and keeps the dialog open with the texts as typed.
                               for (std::size_t i = 0; i < 6; ++i) logic.minutes[i] = boxes[i]->text().toStdString();
                               if (auto e = logic.Save(db)) return Show(prompt, *e);
                               d.accept();
                           }},
                          {"CmdCencel", "Cancel", [&] { d.reject(); }}}));
    d.exec();
}

// Edits the weekend days, the on-peak hours and the holidays. Add and Delete change the holiday
// list of the logic and are given no database; Save is the one command that gets it. If Load
// fails, the message is shown and no dialog opens, so Save cannot run on settings that were not
// read.
void ShowTimeOfUse(QWidget* parent, db::Connection& db, app::Prompt& prompt) {
    app::TimeOfUseSettings logic;
    try {
        logic.Load(db);
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what());
        return;
    }
    QDialog d(parent);
    d.setObjectName("frmHoliday");
    d.setWindowTitle("Time-Of-Use and Holiday");
    auto* v = new QVBoxLayout(&d);
    auto* weekend = new QGroupBox("Weekend Days", &d);
    auto* wl = new QHBoxLayout(weekend);
    auto* sun = new QRadioButton("Sunday", weekend);
    // Qt takes a single & in a caption as the mark of a shortcut key; the doubled one shows as
    // one.
    auto* satSun = new QRadioButton("Saturday && Sunday", weekend);
    sun->setObjectName("optSunOnly");
    satSun->setObjectName("optSatAndSun");
    (logic.satAndSun ? satSun : sun)->setChecked(true);
    wl->addWidget(sun);
    wl->addWidget(satSun);
    v->addWidget(weekend);
    auto* peak = new QGroupBox("On Peak Hours", &d);
    auto* pg = new QGridLayout(peak);
    pg->addWidget(new QLabel("Start Hour"), 0, 1);
    pg->addWidget(new QLabel("End Hour"), 0, 2);
    std::array<QComboBox*, 6> hours{};
    const char* rows[3] = {"Weekday: ", "Weekend: ", "Holiday:"};
    const char* hourNames[3][2] = {
        {"cmbWeekdayStart", "cmbWeekdayEnd"}, {"cmbWeekendStart", "cmbWeekendEnd"}, {"cmbHolidayStart", "cmbHolidayEnd"}};
    for (int r = 0; r < 3; ++r) {
        pg->addWidget(new QLabel(rows[r]), r + 1, 0);
        for (int c = 0; c < 2; ++c) {
            auto* cb = new QComboBox(peak);
            cb->setObjectName(hourNames[r][c]);
            for (int h = 1; h <= 24; ++h) cb->addItem(QString::number(h));
            // The six hours lie in pairs of start and end, row by row: the weekend's end hour is r
            // = 1, c = 1, so index 3. The list starts at 1, so hour 7 is entry 6. An hour of 0
            // would give entry -1, which selects nothing.
            cb->setCurrentIndex(logic.hours[static_cast<std::size_t>(2 * r + c)] - 1);
            hours[static_cast<std::size_t>(2 * r + c)] = cb;
            pg->addWidget(cb, r + 1, c + 1);
        }
    }
    v->addWidget(peak);
    auto* list = new QTreeWidget(&d);
    list->setObjectName("ListView1");
    list->setHeaderLabels({"Name", "Date"});
    SetColumnTwips(list, {2200, 1300});
    list->setRootIsDecorated(false);
    // Row i of the list must be logic.holidays[i], because Delete uses the row number as the index
    // into the vector. The list is therefore refilled from the vector after a change and must not
    // be sorted by itself.
    auto fill = [&] {
        list->clear();
        for (const auto& h : logic.holidays) list->addTopLevelItem(new QTreeWidgetItem({Q(h.name), Q(h.date)}));
    };
    fill();
    v->addWidget(list);
    auto* add = new QGroupBox("Holiday **", &d);
    auto* al = new QHBoxLayout(add);
    auto* name = new QLineEdit(add);
    name->setObjectName("txtName");
    auto* date = new DateField(DateField::Parse(Q(app::Trim(logic.pickerDate))), add);
    date->setObjectName("DateStart");
    al->addWidget(new QLabel("Name: "));
    al->addWidget(name);
    al->addWidget(new QLabel("Date: "));
    al->addWidget(date);
    v->addWidget(add);
    v->addLayout(Buttons(
        d, {{"cmdAdd", "Add",
             [&] {
                 std::vector<std::string> msgs;
                 // Add can leave several messages, and each gets its own box. The list is refilled
                 // whatever the outcome, so it shows what the logic holds.
                 logic.Add(name->text().toStdString(), date->date().month(), date->date().day(), date->date().year(), msgs);
                 for (const auto& m : msgs) prompt.MessageBox(m, app::MsgButtons::OK, app::MsgIcon::Exclamation);
                 if (name->text().trimmed().isEmpty()) name->setFocus();  // the name is asked for
                 // The new row takes its sorted place; the selected row stays selected.
                 KeepSelections(&d, fill);
             }},
            {"cmdDelete", "Delete",
             [&] {
                 const QList<QTreeWidgetItem*> selected = list->selectedItems();
                 // With no selection the index is -1 and nothing is erased. The refill that
                 // follows makes new items, so no row stays selected after a delete.
                 const int i = selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.front());
                 if (i >= 0) logic.holidays.erase(logic.holidays.begin() + i);
                 fill();
             }},
            {"cmdSave", "Save",
             [&] {
                 logic.satAndSun = satSun->isChecked();
                 // Turns entries back into hours, the reverse of the filling above: entry 6
                 // becomes hour 7, and a list with nothing selected, at -1, becomes 0.
                 for (std::size_t i = 0; i < 6; ++i) logic.hours[i] = hours[i]->currentIndex() + 1;
                 if (auto e = logic.Save(db)) return Show(prompt, *e, &d);
                 d.accept();
             }},
            {"cmdNotes", "?", [&] {
                 // By this rule a start hour of 8 and an end hour of 23 make 22 the last on-peak
                 // hour.
                 prompt.MessageBox("- The end hour is not included in on peak hour.\r\n"
                                   "- Each holiday is specified by day, month and year.",
                                   app::MsgButtons::OK, app::MsgIcon::Information);
             }}}));
    // The form has no close button of its own: its window's close box
    // leaves without saving.
    d.exec();
}

// Converts between a date with a clock hour and a year with an hour of the year. Each arrow button
// reads one side and writes the other; the sides are not kept equal while the user types. Nothing
// is stored, and closing the window ends it.
void ShowHourConverter(QWidget* parent, app::Prompt& prompt) {
    QDialog d(parent);
    d.setObjectName("frmHourFormatConverter");
    d.setWindowTitle("Convert Hour Format");
    auto* h = new QHBoxLayout(&d);
    auto* cal = new QGroupBox("Month/Day/Year : AM/PM Format", &d);
    auto* cl = new QVBoxLayout(cal);
    auto* date = new DateField(QDate(2001, 1, 1), cal);
    auto* clock = new QComboBox(cal);
    for (int i = 1; i <= 12; ++i) clock->addItem(QString::number(i) + ":00");
    // An entry's index is the clock hour less one, so 11 is "12:00". With AM checked this is
    // midnight on January 1, shown beside hour 1 of the same year.
    clock->setCurrentIndex(11);
    auto* am = new QRadioButton("AM", cal);
    auto* pm = new QRadioButton("PM", cal);
    am->setChecked(true);
    date->setObjectName("DTPicker1");
    clock->setObjectName("comboHour");
    am->setObjectName("HourOpt0");
    pm->setObjectName("HourOpt1");
    cl->addWidget(date);
    cl->addWidget(clock);
    cl->addWidget(am);
    cl->addWidget(pm);
    auto* en = new QGroupBox("Enumeration Format", &d);
    auto* ef = new QFormLayout(en);
    // Digits and the full stop only.
    auto* year = NumberBox(en, "2001", true, false);
    auto* hour = NumberBox(en, "1", true, false);
    year->setObjectName("txtYear");
    hour->setObjectName("txtHourOfYear");
    // The first text fits the year 2001 set above, which has 365 * 24 = 8760 hours. It is replaced
    // when a conversion or an edited year brings another text.
    auto* label = new QLabel("Hour (1 to 8760):", en);
    label->setObjectName("lblHour");
    ef->addRow("Year:", year);
    ef->addRow(label, hour);
    auto* mid = new QVBoxLayout;
    auto* toHour = new QPushButton("==> ", &d);
    auto* toCal = new QPushButton("<==", &d);
    toHour->setObjectName("cmdConvert1");
    toCal->setObjectName("cmdConvert2");
    mid->addWidget(toHour);
    mid->addWidget(toCal);
    h->addWidget(cal);
    h->addLayout(mid);
    h->addWidget(en);
    QObject::connect(toHour, &QPushButton::clicked, &d, [&] {
        // The fields are filled by position: month, day, year, clock hour, afternoon. The clock
        // hour stays on the 12-hour scale, so 3:00 PM is passed as 3 and true, not as 15.
        app::ClockHour c{date->date().month(), date->date().day(), date->date().year(), clock->currentIndex() + 1,
                         pm->isChecked()};
        hour->setText(QString::number(app::HourOfYear(c)));
        year->setText(QString::number(c.year));
        // setText does not send editingFinished, so the label is renewed here as well as in the
        // handler of the year box.
        if (auto l = app::HourLabel(year->text().toStdString())) label->setText(Q(*l));
    });
    QObject::connect(year, &QLineEdit::editingFinished, &d, [&] {
        // When HourLabel gives no text for what was typed, the label keeps the last one.
        if (auto l = app::HourLabel(year->text().toStdString())) label->setText(Q(*l));
    });
    QObject::connect(toCal, &QPushButton::clicked, &d, [&] {
        const auto y = app::ParseWholeNumber(year->text().toStdString());
        // The boxes filter characters but still let through an empty text or a lone full stop, so
        // both are parsed before either is used. If one of them gives no number, the calendar side
        // is left untouched.
        const auto k = app::ParseWholeNumber(hour->text().toStdString());
        if (!y || !k) {
            prompt.MessageBox("Err=Type mismatch");
            return;
        }
        std::string msg;
        // No result means the hour was refused, and msg then holds the text to show.
        const auto c = app::ClockOfHour(static_cast<int>(*y), static_cast<long>(*k), msg);
        if (!c) {
            prompt.MessageBox(msg, app::MsgButtons::OK, app::MsgIcon::Exclamation);
            return;
        }
        // A date the picker cannot show ends the conversion before the clock
        // hour is set.
        const QDate target(c->year, c->month, c->day);
        // Validity is asked first, since QDate takes any three numbers and becomes invalid for a
        // day such as February 29, 2001. The three controls are set after this test, so they
        // change together or not at all.
        if (!target.isValid() || target < date->minimumDate() || target > date->maximumDate()) {
            prompt.MessageBox("Err=Invalid property value");
            return;
        }
        date->setDate(target);
        // The reverse of the + 1 in the other direction: clock hour 12 selects entry 11.
        clock->setCurrentIndex(c->clock - 1);
        (c->pm ? pm : am)->setChecked(true);
    });
    d.exec();
}

}  // namespace tq::ui
