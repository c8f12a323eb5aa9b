/*
 * Builds the controls for a total reserve block and one tab per service, and copies their values
 * to and from a ReserveRequirements model. Show fills the controls from the model and Take reads
 * them back; typing alone does not reach the model, so an editor must call Take before it uses the
 * values. Shape boxes share one numbering throughout: 0 is the total block and k + 1 is the
 * service at index k. The shape commands use that number to find the combo box and to tell the
 * model which box a new shape belongs to.
 */
#include "app/ui/network/RequirementPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/core/network/ReserveCommands.h"
#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/network/NetworkWidgets.h"
#include "common/db/Connection.h"

namespace tq::ui {

namespace {

// Like the helpers below, this makes a control without a parent. The layout it is later added to
// supplies one, and with it the ownership.
QLineEdit* Box(const std::string& name) {
    auto* e = new QLineEdit;
    e->setObjectName(Q(name));
    e->setMaximumWidth(90);
    return e;
}
QCheckBox* Check(const std::string& name, const char* caption) {
    auto* c = new QCheckBox(caption);
    c->setObjectName(Q(name));
    return c;
}
QComboBox* Combo(const std::string& name) {
    auto* c = new QComboBox;
    c->setObjectName(Q(name));
    c->setMinimumContentsLength(10);
    return c;
}
QPushButton* Button(const std::string& name, const char* caption) {
    auto* b = new QPushButton(caption);
    b->setObjectName(Q(name));
    return b;
}
// The field goes in the column right after its label, so pairs placed at columns 0, 2 and 4 fill a
// grid of six columns.
void AddPair(QGridLayout* grid, int row, int col, const char* label, QWidget* field) {
    grid->addWidget(new QLabel(label), row, col);
    grid->addWidget(field, row, col + 1);
}
// A percent box with its up-down control beside it.
QWidget* WithUpDown(QLineEdit* box, const std::string& upDown) {
    // The wrapper lets the box and its arrows count as one widget, so the pair can be passed to
    // AddPair. Without margins and spacing they sit directly against each other.
    auto* pair = new QWidget;
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(box);
    row->addWidget(PercentUpDown(upDown, box));
    return pair;
}

// Refills the box and selects by exact, case-sensitive text. An empty name, or one that is not
// among the items, leaves nothing picked, because findText returns -1 for no match. ComboText then
// reads that state back as an empty string.
void ShowCombo(QComboBox* box, const std::vector<std::string>& items, const std::string& selected) {
    box->clear();
    for (const std::string& s : items) box->addItem(Q(s));
    box->setCurrentIndex(selected.empty() ? -1 : box->findText(Q(selected), Qt::MatchExactly | Qt::MatchCaseSensitive));
}
// Tests the index first so that "nothing picked" reads as an empty string, the same value
// ShowCombo takes to mean no selection.
std::string ComboText(const QComboBox* box) { return box->currentIndex() < 0 ? std::string() : S(box->currentText()); }

}  // namespace

// Keeps references to the environment and the model, so both must outlive the panel. The model's
// owner is read here to choose captions and object names. No values are loaded: the controls stay
// blank until Show is called.
RequirementPanel::RequirementPanel(NetworkEnv& env, app::ReserveRequirements& model, QWidget* parent)
    : QWidget(parent), m_env(env), m_model(model) {
    // Selects the load area editor's own control names and captions. The region and combined
    // editors share the other set.
    const bool area = model.Owner() == app::ReserveOwner::LoadArea;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The load area editor's total block has a frame without a caption.
    auto* totalBox = new QGroupBox(model.Owner() == app::ReserveOwner::Combined ? "Combined Areas and Regions Reserve"
                                   : model.Owner() == app::ReserveOwner::Region ? "Regional Reserve"
                                                                                : "");
    auto* grid = new QGridLayout(totalBox);
    // An alias of the member, so the pointers assigned here are the ones Show and Take use later.
    TotalControls& t = m_total;
    t.baseLoad = Box("TxtBaseLoad");
    t.reserve = Box("TxtReserve");
    t.generation = Box(area ? "TxtRevGeneration" : "TxtRev_Generation");
    t.mw = Box("TxtMWReserve");
    t.capMultiplier = Box("TxtMultiplier");
    t.shapeMultiplier = Box("TextShapeAdder");
    t.spin = Box("txtSpinPortion");
    t.largestUnit = Check("ChkLargeComUnit", "Largest Committed Unit");
    t.shapeFlag = Check(area ? "CheckReserveShape" : "ChkShapeAdder", "Shape Adder");
    t.enforce = Check("ChkEnforceReserve", "Enforce Reserve");
    t.commit = Check("ChkCommit", "Commitment");
    t.dispatch = Check("ChkDispatch", "Dispatch");
    t.shape = Combo("ComboShapeAdder");
    // The panel connects no action to this button; MWButton() hands it out to the editor that
    // holds the panel.
    m_mwButton = Button("cmdAutoMW", "MW");
    auto* help = Button("cmdHelp", "?");
    auto* newShape = Button(area ? "CmdNewReserveShape" : "CmdNewShapeFile", "New");
    auto* editShape = Button("CmdEditShapeAdder", "Edit");
    auto* flags = new QHBoxLayout;
    for (QCheckBox* c : {t.enforce, t.commit, t.dispatch}) flags->addWidget(c);
    flags->addStretch(1);
    flags->addWidget(help);
    grid->addLayout(flags, 0, 0, 1, 6);
    // The percent boxes with their up-down controls (the load area editor
    // names these UpDown1, UpDown2 and UpDownGeneration).
    AddPair(grid, 1, 0, "Load %:", WithUpDown(t.baseLoad, area ? "UpDown1" : "UpDownBaseLoad"));
    AddPair(grid, 1, 2, area ? "Rev % for Load:" : "Res % for Load:",
            WithUpDown(t.reserve, area ? "UpDown2" : "UpDownReserve"));
    AddPair(grid, 1, 4, area ? "Rev % for Generation:" : "Res % for Generation:",
            WithUpDown(t.generation, area ? "UpDownGeneration" : "UpDownRev_Generation"));
    // Built by hand because AddPair takes a single widget, while this cell holds both the box and
    // its button.
    auto* mwRow = new QHBoxLayout;
    mwRow->addWidget(t.mw);
    mwRow->addWidget(m_mwButton);
    grid->addWidget(new QLabel("MW Reserve * :"), 2, 0);
    grid->addLayout(mwRow, 2, 1);
    grid->addWidget(t.largestUnit, 2, 2, 1, 2);
    AddPair(grid, 2, 4, "Multiplier: ", t.capMultiplier);
    grid->addWidget(t.shapeFlag, 3, 0);
    auto* shapeRow = new QHBoxLayout;
    shapeRow->addWidget(t.shape, 1);
    shapeRow->addWidget(newShape);
    shapeRow->addWidget(editShape);
    grid->addWidget(new QLabel("Shape Name:"), 3, 1);
    grid->addLayout(shapeRow, 3, 2, 1, 2);
    AddPair(grid, 3, 4, area ? "Shape Adder Multiplier: " : "Multiplier: ", t.shapeMultiplier);
    auto* spinRow = new QHBoxLayout;
    spinRow->addWidget(t.spin);
    spinRow->addWidget(new QLabel("% of the total reserve."));
    spinRow->addStretch(1);
    grid->addWidget(new QLabel("Spinning Reserve * :"), 4, 0);
    grid->addLayout(spinRow, 4, 1, 1, 5);
    layout->addWidget(totalBox);

    m_tabs = new QTabWidget;
    // The split differs from the one used for the other names: here the region editor stands alone
    // and the combined editor goes with the load area.
    m_tabs->setObjectName(model.Owner() == app::ReserveOwner::Region ? "TabRegion" : "SSTab1");
    for (int k = 0; k < app::kServiceCount; ++k) {
        // The infix is worked into the control names of the page, which keeps the same control on
        // different tabs apart.
        const std::string x = app::ServiceInfix(k);
        // Refers into the member array, so the assignments below are kept after the loop ends.
        ServiceControls& s = m_services[k];
        s.enforce = Check("Chk_AS_" + x, "Enforce Reserve");
        s.baseLoad = Box("TxtAS_" + x + "_BaseLoad");
        s.generation = Box("TxtAS_" + x + "_Generation");
        s.mw = Box("Txt_AS_" + x + "_MW");
        s.largestUnit = Check("Chk_AS_" + x + "_LargestUnit", "Largest Online Unit");
        s.capMultiplier = Box("Txt_AS_" + x + "_LargestUnit_Multiplier");
        s.shapeFlag = Check("Chk_AS_" + x + "_ShapeAdder", "Shape Adder");
        s.shape = Combo("Combo_AS_" + x + "_Shape_Adder");
        s.shapeMultiplier = Box("Txt_AS_" + x + "_ShapeAdder_Multiplier");
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        g->addWidget(s.enforce, 0, 0, 1, 2);
        AddPair(g, 1, 0, "Load %:", WithUpDown(s.baseLoad, "UpDown_AS_" + x));
        AddPair(g, 1, 2, "Generation %:", WithUpDown(s.generation, "UpDown_AS_" + x + "_Generation"));
        AddPair(g, 1, 4, "MW:", s.mw);
        g->addWidget(s.largestUnit, 2, 0, 1, 2);
        AddPair(g, 2, 2, "Multiplier: ", s.capMultiplier);
        g->addWidget(s.shapeFlag, 3, 0);
        auto* row = new QHBoxLayout;
        row->addWidget(s.shape, 1);
        auto* n = Button("CmdNewShape_AS_" + x, "New");
        auto* e = Button("CmdEditShape_AS_" + x, "Edit");
        row->addWidget(n);
        row->addWidget(e);
        g->addWidget(new QLabel("Shape Name:"), 3, 1);
        g->addLayout(row, 3, 2, 1, 2);
        AddPair(g, 3, 4, "Multiplier: ", s.shapeMultiplier);
        m_tabs->addTab(page, app::ServiceCaption(k));
        // k is captured by value because the loop variable moves on before any click. The first
        // tab, k = 0, passes box 1, since box 0 means the total block.
        connect(n, &QPushButton::clicked, this, [this, k] { NewShapeCommand(k + 1); });
        connect(e, &QPushButton::clicked, this, [this, k] { EditShapeCommand(k + 1); });
    }
    layout->addWidget(m_tabs);
    connect(newShape, &QPushButton::clicked, this, [this] { NewShapeCommand(0); });
    connect(editShape, &QPushButton::clicked, this, [this] { EditShapeCommand(0); });
    connect(help, &QPushButton::clicked, this, [this] {
        // Combined areas and regions have no branch of their own and show the region's definition.
        const auto [title, text] = app::ReserveDefinition(m_model.Owner() == app::ReserveOwner::LoadArea
                                                              ? app::ReserveForm::LoadArea
                                                              : app::ReserveForm::Region);
        m_env.prompt.MessageBox(text, app::MsgButtons::OK, app::MsgIcon::None, title);
    });
}

// Box 1 maps to m_services[0]. The number is not checked, so it must lie between 0 and
// kServiceCount.
QComboBox* RequirementPanel::ShapeBox(int box) const { return box == 0 ? m_total.shape : m_services[box - 1].shape; }

// Overwrites what is in the controls, so typing that has not gone through Take is lost.
void RequirementPanel::Show() {
    const app::TotalBoxes& t = m_model.total;
    m_total.baseLoad->setText(Q(t.baseLoad));
    m_total.reserve->setText(Q(t.reserve));
    m_total.generation->setText(Q(t.generation));
    m_total.mw->setText(Q(t.mw));
    m_total.capMultiplier->setText(Q(t.capMultiplier));
    m_total.shapeMultiplier->setText(Q(t.shapeMultiplier));
    m_total.spin->setText(Q(t.spin));
    m_total.largestUnit->setChecked(t.largestUnit);
    m_total.shapeFlag->setChecked(t.shapeFlag);
    m_total.enforce->setChecked(t.enforce);
    m_total.commit->setChecked(t.commit);
    m_total.dispatch->setChecked(t.dispatch);
    // shapeLists uses the shape box numbering: entry 0 serves the total block, and the service at
    // index k takes entry k + 1 below.
    ShowCombo(m_total.shape, m_model.shapeLists[0], t.shape);
    for (int k = 0; k < app::kServiceCount; ++k) {
        const app::ServiceBoxes& s = m_model.services[k];
        ServiceControls& c = m_services[k];
        c.enforce->setChecked(s.enforce);
        c.largestUnit->setChecked(s.largestUnit);
        c.shapeFlag->setChecked(s.shapeFlag);
        c.baseLoad->setText(Q(s.baseLoad));
        c.generation->setText(Q(s.generation));
        c.mw->setText(Q(s.mw));
        c.capMultiplier->setText(Q(s.capMultiplier));
        c.shapeMultiplier->setText(Q(s.shapeMultiplier));
        ShowCombo(c.shape, m_model.shapeLists[k + 1], s.shape);
    }
}

// Copies the texts exactly as typed, with no check or conversion to numbers, so whoever uses the
// model must expect blank or non-numeric values.
void RequirementPanel::Take() {
    app::TotalBoxes& t = m_model.total;
    t.baseLoad = S(m_total.baseLoad->text());
    t.reserve = S(m_total.reserve->text());
    t.generation = S(m_total.generation->text());
    t.mw = S(m_total.mw->text());
    t.capMultiplier = S(m_total.capMultiplier->text());
    t.shapeMultiplier = S(m_total.shapeMultiplier->text());
    t.spin = S(m_total.spin->text());
    t.largestUnit = m_total.largestUnit->isChecked();
    t.shapeFlag = m_total.shapeFlag->isChecked();
    t.enforce = m_total.enforce->isChecked();
    t.commit = m_total.commit->isChecked();
    t.dispatch = m_total.dispatch->isChecked();
    t.shape = ComboText(m_total.shape);
    for (int k = 0; k < app::kServiceCount; ++k) {
        app::ServiceBoxes& s = m_model.services[k];
        const ServiceControls& c = m_services[k];
        s.enforce = c.enforce->isChecked();
        s.largestUnit = c.largestUnit->isChecked();
        s.shapeFlag = c.shapeFlag->isChecked();
        s.baseLoad = S(c.baseLoad->text());
        s.generation = S(c.generation->text());
        s.mw = S(c.mw->text());
        s.capMultiplier = S(c.capMultiplier->text());
        s.shapeMultiplier = S(c.shapeMultiplier->text());
        s.shape = ComboText(c.shape);
    }
}

// Asks for a name and has the model create the shape. Take must come before NewShape, because the
// Show that follows rewrites all the controls from the model and would otherwise discard unsaved
// typing.
void RequirementPanel::NewShapeCommand(int box) {
    const auto name = m_env.prompt.InputBox("Shape Name :", "Input Reserve Shape File Name");
    // Without an answer the command ends before Take, so the model is left as it was.
    if (!name) return;
    // Only the blanks at both ends are removed. A name that is empty after this is still passed
    // on, and NewShape has to deal with it.
    const std::string trimmed = S(Q(*name).trimmed());
    Take();
    std::vector<app::PanelMessage> messages;
    // The result of Guarded is not tested: after a failure messages is still empty, so the panel
    // is redrawn and the loop shows nothing.
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        messages = m_model.NewShape(m_env.context.CaseConnection, m_env.context.CasePath, box, trimmed);
    });
    Show();
    // Shown after the redraw, so the controls already hold the new state while the user reads the
    // messages.
    for (const app::PanelMessage& m : messages)
        m_env.prompt.MessageBox(m.text, app::MsgButtons::OK, m.icon, m.title);
}

// Looks up the shape named in the box and opens the shape editor on it. The name is read straight
// from the combo box, so no Take is needed and the model is not changed.
void RequirementPanel::EditShapeCommand(int box) {
    // Declared outside the lambda so the result survives it. The command stops both when the
    // lookup fails and when it finishes without finding a shape.
    std::optional<app::ShapeToEdit> shape;
    if (!Guarded(
            m_env.prompt, app::MsgIcon::None,
            [&] {
                shape = app::FindShapeToEdit(m_env.context.CaseConnection, m_env.context.CasePath,
                                             ComboText(ShapeBox(box)));
            },
            "Error: ") ||
        !shape)
        return;
    // The name, id and file come from the lookup's result, not from the combo box text.
    OpenForm(m_env, "ShapeEditForm", "Reserve Shape",
             {{"ShapeName", shape->shapeName}, {"activeid", shape->id}, {"ShapeFile", shape->file}, {"setType", "2"}});
}

}  // namespace tq::ui
