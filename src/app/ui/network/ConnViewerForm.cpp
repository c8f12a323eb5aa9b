/*
 * Shows one bus of the case as a drawing with its branches on the right and its loads and
 * generators on the left, one page of slots at a time, and lets the user walk the network from bus
 * to bus. The text of the ID box decides what is loaded: picks, Backward and clicks on a far bus
 * bar fill it first and then call Refresh. Refresh reads the bus into m_bus and goes through
 * SetPage to LayoutPage, which fills the labels and boxes and repaints the canvas from the same
 * m_bus and m_page. A click on a component stores it in the shared m_env.viewerItem, which
 * EditCommand later uses to choose the editor.
 */
#include "app/ui/network/ConnViewerForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "app/core/network/ReserveCommands.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicText.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ShellHost.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/shell/FitToScreen.h"
#include "app/ui/shell/ShellDialogs.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/shell/BusyPointer.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::ui {

namespace v = app::viewer;

namespace {

constexpr int kPx = v::kTwipsPerPixel;

// A pen of `pixels` width whatever the painter's scale.
QPen Pen(bool red, int pixels = 1) {
    // Red marks what is out of service, or a bus of type 4; the callers pass that condition in.
    QPen pen(red ? QColor(255, 0, 0) : QColor(Qt::black));
    // The canvas painter is scaled down from twips to pixels, so a pen that is not cosmetic would
    // have its width scaled down too.
    pen.setCosmetic(true);
    pen.setWidth(pixels);
    // A flat cap ends the thick bus bar exactly at its end points; Qt's default square cap would
    // lengthen it by half the pen's width at both ends.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void Circle(QPainter& p, double cx, double cy, double r) { p.drawEllipse(QPointF(cx, cy), r, r); }

// Draws to the right from (x, y), the point where the branch leaves the main bus. The painter must
// already be scaled to twips. The colour of the branch follows its own status, while the bar at
// the far end has a pen of its own.
void DrawBranch(QPainter& p, const app::ViewerBranch& b, int x, int y) {
    const int R = v::kRadius, L = v::kBranchLength;
    p.setPen(Pen(!b.inService));
    switch (b.symbol) {
    case app::BranchSymbol::Transformer: {
        // The two circles overlap, with centres at c and c - R, so together they reach from c - 2R
        // to c + R. The two line pieces stop at those edges and leave the circles empty.
        const int c = x + 1500;
        p.drawLine(x, y, c - 2 * R, y);
        p.drawLine(c + R, y, x + L, y);
        Circle(p, c, y, R);
        Circle(p, c - R, y, R);
        break;
    }
    case app::BranchSymbol::DCLine: {
        const int c = x + 1250;
        p.drawLine(x, y, x + L, y);
        p.drawLine(c - R, y - R, c - R, y + R);
        p.drawLine(c + R, y - R, c + R, y + R);
        p.drawLine(c - R, y - R, c + R, y + R);
        p.drawLine(c - R, y + R, c + R, y - R);
        break;
    }
    case app::BranchSymbol::PhaseShifter: {
        // Centre of the 500 wide box that runs from x + 1000 to x + 1500. The circle of radius 150
        // leaves 100 free on both sides, and the line is broken at the box's edges.
        const int c = x + 1250;
        p.drawRect(x + 1000, y - 250, 500, 500);
        p.drawLine(x + 1100, y + 230, x + 1400, y - 230);
        p.drawLine(x, y, x + 1000, y);
        p.drawLine(x + 1500, y, x + L, y);
        Circle(p, c, y, 150);
        break;
    }
    case app::BranchSymbol::Line: p.drawLine(x, y, x + L, y); break;
    }
    // The far bus bar.
    p.setPen(Pen(b.farType == 4, v::kBarWidthPixels));
    // The bar stands at the fixed kBarX whatever x is passed, so moving the start of a branch does
    // not move its far bus.
    p.drawLine(v::kBarX, y - R, v::kBarX, y + R);
}

// Draws to the left from x, the edge of the main bus box: a line of 580, then a triangle whose tip
// at x - 1000 points away from the bus.
void DrawLoad(QPainter& p, bool inService, int x, int y) {
    const int R = v::kRadius;
    p.setPen(Pen(!inService));
    p.drawLine(x, y, x - 580, y);
    const QPointF tri[3] = {QPointF(x - 1000, y), QPointF(x - 580, y - R), QPointF(x - 580, y + R)};
    p.drawPolygon(tri, 3);
}

void DrawGenerator(QPainter& p, bool inService, int x, int y) {
    const int R = v::kRadius;
    p.setPen(Pen(!inService));
    p.drawLine(x, y, x - 580, y);
    Circle(p, x - 790, y, R);
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is half a turn. The upper half
    // circle around x - 842 and the lower one around x - 738, both of radius 52, meet at x - 790,
    // the centre of the symbol, and form one wave.
    p.drawArc(QRectF(x - 842 - 52, y - 52, 104, 104), 0, 180 * 16);
    p.drawArc(QRectF(x - 738 - 52, y - 52, 104, 104), 180 * 16, 180 * 16);
}

// The drawing area: paints the page and hands clicks (in twips) on.
class ViewerCanvas : public QWidget {
public:
    // The bus and the page are kept as references, so a new value assigned by the form shows at
    // the next paint without being handed over. Both must outlive any painting.
    ViewerCanvas(const app::ViewerBus& bus, const int& page, std::function<void(int, int)> click, QWidget* parent)
        : QWidget(parent), m_bus(bus), m_page(page), m_click(std::move(click)) {
        setFixedSize(kViewerCanvasWidth, kViewerCanvasHeight);
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // From here on the page is painted in twips, the unit of the layout constants and the hit
        // tests.
        p.scale(1.0 / kPx, 1.0 / kPx);
        PaintViewerPage(p, m_bus, m_page);
    }
    void mousePressEvent(QMouseEvent* e) override {
        const QPointF at = e->position();
        // The reverse of the scale in paintEvent; the two must stay in step, or clicks would miss
        // the symbols drawn under them.
        m_click(static_cast<int>(std::lround(at.x() * kPx)), static_cast<int>(std::lround(at.y() * kPx)));
    }

private:
    const app::ViewerBus& m_bus;
    const int& m_page;
    std::function<void(int, int)> m_click;
};

// Takes its place in twips and converts it to whole pixels. The label starts hidden, since
// LayoutPage decides which slots are in use; the parent owns it.
QLabel* SlotLabel(QWidget* parent, int left, int top, int width, int height) {
    auto* l = new QLabel(parent);
    l->setGeometry(left / kPx, top / kPx, width / kPx, height / kPx);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->hide();
    return l;
}

QString Lines(const std::string& text) { return Q(text).replace("\r\n", "\n"); }

// Enter in a bus box runs its pick on the typed text; the box's list keeps
// only the buses of the case.
class EnterPicks : public QObject {
public:
    // The filter is a child of the box and is deleted with it, which is why the constructor of the
    // form keeps no pointer. The box must already be editable, as lineEdit() is null otherwise.
    EnterPicks(QComboBox* box, std::function<void()> pick) : QObject(box), m_pick(std::move(pick)) {
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setCompleter(nullptr);  // what is typed is what is looked up
        box->lineEdit()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_pick();
                // The key is swallowed here; passed on, it could also press the dialog's default
                // button.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_pick;
};

}  // namespace

// Expects a painter scaled to twips and a page counted from 1. The assignment of items to slots
// must match LayoutPage, which puts the texts and tick boxes over this drawing.
void PaintViewerPage(QPainter& p, const app::ViewerBus& bus, int page) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(Pen(bus.type == 4, 3));
    p.drawRect(v::kX0, v::kY0, v::kBoxWidth, v::kBoxHeight);
    const int first = (page - 1) * v::kSlotsPerPage;
    const int loads = static_cast<int>(bus.loads.size());
    for (int s = 0; s < v::kSlotsPerPage; ++s) {
        const int j = first + s;
        const int y = app::SlotY(s + 1);
        if (j < static_cast<int>(bus.branches.size())) DrawBranch(p, bus.branches[static_cast<std::size_t>(j)], v::kBranchX, y);
        // The left side runs through the loads first and then the generators, independently of the
        // branches on the right. With 3 loads, j = 2 is the last load and j = 3 is generator 0.
        if (j < loads) DrawLoad(p, bus.loads[static_cast<std::size_t>(j)].inService, v::kX0, y);
        else if (j - loads < static_cast<int>(bus.generators.size()))
            DrawGenerator(p, bus.generators[static_cast<std::size_t>(j - loads)].inService, v::kX0, y);
    }
    p.restore();
}

// Builds the widgets and their connections first and loads a bus last, because Refresh writes to
// the labels, boxes and page buttons.
ConnViewerForm::ConnViewerForm(NetworkEnv& env) : QDialog(env.parent), m_env(env) {
    setWindowTitle("Connectivity");
    setObjectName("frmConnViewer");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_ids = new QComboBox;
    m_ids->setObjectName("cmbIdList");
    m_ids->setEditable(true);
    m_names = new QComboBox;
    m_names->setObjectName("cmbNameList");
    m_names->setEditable(true);
    m_kv = new QLabel;
    m_kv->setObjectName("lblKV");
    auto* refresh = new QPushButton("Refresh");
    refresh->setObjectName("cmdRefresh");
    auto* backward = new QPushButton("Backward");
    backward->setObjectName("cmdBackward");
    top->addWidget(m_ids);
    top->addWidget(m_names, 1);
    top->addWidget(m_kv);
    top->addWidget(refresh);
    top->addWidget(backward);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    m_canvas = new ViewerCanvas(m_bus, m_page, [this](int x, int y) { ClickAt(x, y); }, this);
    m_canvas->setObjectName("ViewerCanvas");
    for (int s = 0; s < v::kSlotsPerPage; ++s) {
        // SlotY counts slots from 1, while the widget arrays count from 0.
        const int y = app::SlotY(s + 1);
        m_checks[s] = new QCheckBox(m_canvas);
        m_checks[s]->setObjectName(QString("Check1_%1").arg(s + 1));
        // The box is 200 twips high and starts 100 above the slot's line, so it sits centred on
        // the branch.
        m_checks[s]->setGeometry(v::kBranchX / kPx, (y - 100) / kPx, 200 / kPx, 200 / kPx);
        m_checks[s]->hide();
        // The clicked signal comes from the user and not from setChecked, so filling the boxes in
        // LayoutPage does not raise it.
        connect(m_checks[s], &QCheckBox::clicked, this, [this, s](bool t) { StatusClicked(s + 1, t); });
        m_ckt[s] = SlotLabel(m_canvas, 4920, y - 300, 615, 255);
        m_ckt[s]->setObjectName(QString("lblCKT_%1").arg(s));
        m_far[s] = SlotLabel(m_canvas, 7560, y - 300, 1575, 615);
        m_far[s]->setObjectName(QString("lblConnBus_%1").arg(s));
        m_left[s] = SlotLabel(m_canvas, 120, y - 300, 1575, 495);
        m_left[s]->setObjectName(QString("lblLeft_%1").arg(s));
    }
    m_mainInfo = SlotLabel(m_canvas, 2880, 1560, 1695, 3615);
    m_mainInfo->setObjectName("lblMainBusInfo");
    middle->addWidget(m_canvas);
    auto* pages = new QVBoxLayout;
    m_up = new QPushButton("Up");
    m_up->setObjectName("cmdUp");
    m_down = new QPushButton("Down");
    m_down->setObjectName("cmdDown");
    m_pageInfo = new QLabel;
    m_pageInfo->setObjectName("lblPageInfo");
    pages->addWidget(m_up);
    pages->addWidget(m_pageInfo);
    pages->addWidget(m_down);
    pages->addStretch(1);
    middle->addLayout(pages);
    layout->addLayout(middle);

    auto* frame = new QGroupBox("Information");
    frame->setObjectName("Information");
    auto* frameLayout = new QHBoxLayout(frame);
    m_info = new QTextEdit;
    m_info->setObjectName("txtInfo");
    m_info->setReadOnly(true);
    m_info->setFixedHeight(90);
    auto* edit = new QPushButton("Edit");
    edit->setObjectName("cmdEdit");
    frameLayout->addWidget(m_info, 1);
    frameLayout->addWidget(edit);
    layout->addWidget(frame);

    connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(backward, &QPushButton::clicked, this, [this] { Backward(); });
    // No range check is needed at the buttons, since SetPage clamps the number.
    connect(m_up, &QPushButton::clicked, this, [this] { SetPage(m_page - 1); });
    connect(m_down, &QPushButton::clicked, this, [this] { SetPage(m_page + 1); });
    connect(edit, &QPushButton::clicked, this, [this] { EditCommand(); });
    // The activated signal is sent for a choice by the user, not for setCurrentIndex or
    // setEditText, so code can fill one box from the other without starting a second lookup.
    connect(m_ids, &QComboBox::activated, this, [this](int) { PickId(m_ids->currentText()); });
    connect(m_names, &QComboBox::activated, this, [this](int) { PickName(m_names->currentText()); });
    new EnterPicks(m_ids, [this] { PickId(m_ids->currentText()); });
    new EnterPicks(m_names, [this] { PickName(m_names->currentText()); });

    // The drawing scrolls when the screen leaves too little room for it.
    FitToScreen(*this, m_canvas);

    m_env.context.ConnViewerOpen = true;
    m_up->setEnabled(false);
    m_down->setEnabled(false);
    // A failure while reading is reported and leaves the form open with what was loaded so far.
    try {
        tq::db::Statement st = m_env.context.CaseConnection.Prepare("SELECT BusID, Name FROM Bus ORDER BY rowid");
        while (st.Step()) {
            m_ids->addItem(Q(st.GetText(0)));
            m_names->addItem(Q(st.GetText(1)));
        }
        // The first bus is looked up, then the one the opener asked for; a
        // last refresh shows it again (so it is also the previous bus).
        if (m_ids->count() > 0) {
            m_ids->setCurrentIndex(0);
            PickId(m_ids->itemText(0));
        }
        if (m_env.viewerBusId != 0) {
            // The box has to be filled before the pick: PickId checks the text it is given, but
            // the Refresh it calls loads the number standing in the box.
            m_ids->setEditText(QString::number(m_env.viewerBusId));
            PickId(m_ids->currentText());
        }
        // A case without buses has none to show.
        if (m_ids->count() > 0 || m_env.viewerBusId != 0) Refresh();
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox(std::string("Error Occured. Err=") + e.what());
    }
}

ConnViewerForm::~ConnViewerForm() {
    // The requested bus and the picked item live in the shared environment, so they are cleared
    // here; otherwise the next viewer would start from this one's request.
    m_env.viewerBusId = 0;
    m_env.viewerItem = {};
    m_env.context.ConnViewerOpen = false;
}

// Loads the bus whose number stands in the ID box, records it in m_nav and shows its first page,
// also when a later page was open. Errors end in a message and are not passed on, so callers
// cannot tell; if the load throws, m_bus keeps the bus drawn before.
void ConnViewerForm::Refresh() {
    try {
        // Declared inside the try block, so it is destroyed before the catch block shows its
        // message.
        const BusyPointer busy;
        const QString typed = m_ids->currentText().trimmed();
        if (!app::IsNumericText(S(typed))) {
            // The shown bus becomes the previous one and stays shown.
            m_nav.Show(m_nav.Current());
            throw std::runtime_error("'" + S(typed) + "' is no bus number.");
        }
        // The text goes through a double, so 102.0 gives 102. Fractions are rounded, with halves
        // going to the even number in the default rounding mode: 102.5 gives 102 and 103.5 gives
        // 104.
        m_nav.Show(std::llrint(typed.toDouble()));
        app::ViewerBus bus = app::LoadViewerBus(m_env.context.CaseConnection, m_nav.Current());
        if (!bus.found) {
            // A number no bus has: the main bus's texts and type stay as they were.
            bus.caption = m_bus.caption;
            bus.info = m_bus.info;
            bus.type = m_bus.type;
        }
        m_bus = std::move(bus);
        // The bus itself becomes the picked item, so Edit without a click on a component opens the
        // bus editor. When no bus was found, the earlier pick stays.
        if (m_bus.found) {
            m_env.viewerItem = {};
            m_env.viewerItem.kind = "Bus";
            m_env.viewerItem.busId = m_bus.busId;
        }
        SetPage(1);
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox(std::string("Error Occured. Err = ") + e.what());
    }
}

// The previous number must be read before Refresh, which records a new step in m_nav.
void ConnViewerForm::Backward() {
    m_ids->setEditText(QString::number(m_nav.Previous()));
    Refresh();
}

void ConnViewerForm::SetPage(int page) {
    const int count = m_bus.Pages();
    // With 3 pages, 0 becomes 1 and 4 becomes 3. The outer max comes last so that a count of 0
    // still gives page 1 and the first slot index never turns negative.
    m_page = std::max(1, std::min(page, count));
    const app::PageButtons b = app::SetPage(m_page, count);
    m_up->setEnabled(b.up);
    m_down->setEnabled(b.down);
    m_pageInfo->setText(Lines(b.label));
    LayoutPage();
}

// Puts the texts and tick boxes of the current page over the canvas, using the same slot order as
// PaintViewerPage. It reads m_bus and m_page, so both must be set before the call.
void ConnViewerForm::LayoutPage() {
    // While this is set, StatusClicked returns at once, so filling the boxes cannot write a status
    // to the database.
    m_drawing = true;
    const int first = (m_page - 1) * v::kSlotsPerPage;
    const int loads = static_cast<int>(m_bus.loads.size());
    m_mainInfo->setText(Lines(m_bus.caption));
    m_mainInfo->setVisible(!m_bus.caption.empty());
    m_info->setPlainText(Lines(m_bus.info));
    for (int s = 0; s < v::kSlotsPerPage; ++s) {
        const int j = first + s;
        const bool branch = j < static_cast<int>(m_bus.branches.size());
        m_checks[s]->setVisible(branch);
        m_ckt[s]->setVisible(branch);
        m_far[s]->setVisible(branch);
        if (branch) {
            const app::ViewerBranch& b = m_bus.branches[static_cast<std::size_t>(j)];
            m_checks[s]->setChecked(b.inService);
            m_ckt[s]->setText(Q("CKT=" + b.ckt));
            m_far[s]->setText(Q("'" + b.farName + "'\n" + std::to_string(b.farBus) + "\n" + app::FormatSingle(b.farKV) + "kV"));
        }
        // Hidden first, so a slot beyond the last load and generator stays blank instead of
        // keeping the text of the page before.
        m_left[s]->hide();
        if (j < loads) {
            m_left[s]->setText(Q("LoadID=" + m_bus.loads[static_cast<std::size_t>(j)].loadId));
            m_left[s]->show();
        } else if (j - loads < static_cast<int>(m_bus.generators.size())) {
            const app::ViewerGenerator& g = m_bus.generators[static_cast<std::size_t>(j - loads)];
            m_left[s]->setText(Q("'" + g.name + "'\nID=" + g.generatorId));
            m_left[s]->show();
        }
    }
    m_canvas->update();
    m_drawing = false;
}

namespace {

// A bus looked up by ID or by name: how many rows match, and the first one's
// other key (name or ID) and base kV as texts.
struct BusLookup {
    int rows = 0;
    std::string other;
    std::string kv;
};

// The statement must have one parameter and return the other key in column 0 and the base kV in
// column 1. A missing kV gives an empty text.
BusLookup LookUpBus(tq::db::Connection& db, const char* sql, const tq::db::Value& key) {
    BusLookup found;
    tq::db::Statement st = db.Prepare(sql);
    st.Bind(1, key);
    // Reads on after the first match, because the callers refuse a key that fits several buses and
    // need the count for their message.
    while (st.Step())
        if (++found.rows == 1) {
            found.other = st.GetText(0);
            found.kv = st.IsNull(1) ? "" : app::FormatSingle(st.GetDouble(1));
        }
    return found;
}

}  // namespace

// True means that exactly one bus matched, and then the name box, the kV label and the drawing
// follow. On a refusal they stay as they are. Errors inside Refresh show their own message and do
// not change the result.
bool ConnViewerForm::PickId(const QString& text) {
    if (!app::IsNumericText(S(text))) {
        m_env.prompt.MessageBox("Input in Bus ID is not valid.", app::MsgButtons::OK, app::MsgIcon::Critical);
        return false;
    }
    // The number is looked up as it is typed: 102.0 finds bus 102, 102.5 none.
    bool whole = false;
    // A text such as 102.0 is not accepted as a whole number and is bound as a double, which SQL
    // compares with the ID by value. Messages show a whole number in plain form, so 0102 appears
    // as 102, and anything else as typed.
    const long long id = text.trimmed().toLongLong(&whole);
    const std::string shown = whole ? std::to_string(id) : S(text.trimmed());
    BusLookup bus;
    try {
        bus = LookUpBus(m_env.context.CaseConnection, "SELECT Name, BaseKV FROM Bus WHERE BusID = ?1",
                        whole ? tq::db::Value(id) : tq::db::Value(text.trimmed().toDouble()));
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox(std::string("Error Occured. Err=") + e.what());
        return false;
    }
    if (bus.rows != 1) {
        m_env.prompt.MessageBox(bus.rows == 0 ? "Warning: No bus found with ID=" + shown +
                                                    ". Please check your bus data."
                                              : "Warning: There are more than one buses with ID= " + shown +
                                                    ". Please check your bus data.");
        return false;
    }
    m_names->setEditText(Q(bus.other));
    m_kv->setText(Q("KV=" + bus.kv));
    Refresh();
    return true;
}

// The counterpart of PickId for names, which need not be unique. The name is not trimmed here, so
// blanks typed around it take part in the comparison.
bool ConnViewerForm::PickName(const QString& nameText) {
    const std::string name = S(nameText);
    BusLookup bus;
    try {
        bus = LookUpBus(m_env.context.CaseConnection, "SELECT BusID, BaseKV FROM Bus WHERE Name = ?1", name);
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox(std::string("Error Occured. Err=") + e.what());
        return false;
    }
    if (bus.rows != 1) {
        m_env.prompt.MessageBox(bus.rows == 0 ? "Warning: No bus found with Name='" + name +
                                                    "'. Please check your bus data."
                                              : "Warning: There are more than one buses with Name='" + name +
                                                    "'. Please select from your BusID list.");
        return false;
    }
    // Refresh reads the ID box, so the ID found must be put there before it is called.
    m_ids->setEditText(Q(bus.other));
    m_kv->setText(Q("KV=" + bus.kv));
    Refresh();
    return true;
}

// The slot counts from 1 and is turned into an index over all pages: slot 2 on page 1 is branch 1,
// and slot 1 on page 2 is branch kSlotsPerPage.
void ConnViewerForm::StatusClicked(int slot, bool ticked) {
    if (m_drawing) return;
    const int e = slot - 1 + (m_page - 1) * v::kSlotsPerPage;
    if (e >= static_cast<int>(m_bus.branches.size())) return;
    // A reference into m_bus, valid until Refresh replaces the bus, so the write has to come
    // first.
    const app::ViewerBranch& b = m_bus.branches[static_cast<std::size_t>(e)];
    try {
        app::SetBranchStatus(m_env.context.CaseConnection, m_bus.busId, b.farBus, b.ckt, ticked);
    } catch (const std::exception& ex) {
        m_env.prompt.MessageBox(std::string("Error Occured. Err=") + ex.what());
    }
    // Runs after a failed write too, so that the box shows the stored status again and not the
    // tick that was refused.
    Refresh();
}

// Makes two tests one after the other: first for a component, whose details are shown and which
// becomes the item to edit, then for a far bus bar, which moves the viewer to that bus. A hit in
// the first test does not skip the second.
void ConnViewerForm::ClickAt(int x, int y) {
    const app::ViewerHit hit = app::HitTest(m_bus, m_page, x, y);
    if (!hit.kind.empty()) {
        try {
            // Works on a copy that is stored back after details were found, so an empty result or
            // an error leaves the earlier pick in place.
            app::ViewerItem item = m_env.viewerItem;
            const std::string text = app::ComponentInfo(m_env.context.CaseConnection, m_bus, hit, item);
            if (hit.kind == "Branch") {
                // Shows the far bus number first; the details replace it when there are any,
                // otherwise it stays behind the warning.
                m_info->setPlainText(QString::number(m_bus.branches[static_cast<std::size_t>(hit.index)].farBus));
                if (text.empty())
                    m_env.prompt.MessageBox("Warning: No branch can be found. Please check your branch data.",
                                            app::MsgButtons::OK, app::MsgIcon::Exclamation);
            }
            if (!text.empty()) {
                m_info->setPlainText(Lines(text));
                QFont bold = m_info->font();
                bold.setBold(true);
                bold.setPointSize(12);
                m_info->setFont(bold);
                m_env.viewerItem = item;
            }
        } catch (const std::exception& e) {
            m_env.prompt.MessageBox(std::string("ShowComponentInfo: ") + e.what());
        }
    }
    // The result is an index into the branches of all pages, not a slot number, and is negative
    // when no bar was hit.
    const int e = app::FarBusBarHit(x, y, m_page, static_cast<int>(m_bus.branches.size()));
    if (e >= 0) {
        const app::ViewerBranch& b = m_bus.branches[static_cast<std::size_t>(e)];
        // Both boxes are filled from b before Refresh, which replaces m_bus and leaves the
        // reference dangling.
        m_ids->setEditText(QString::number(b.farBus));
        m_names->setEditText(Q(b.farName));
        Refresh();
    }
}

void ConnViewerForm::EditCommand() {
    // The hourglass from the click until the picked element is cleared, also
    // while an editor is open.
    const BusyPointer busy;
    const std::string kind = m_env.viewerItem.kind;
    struct Target {
        const char* kind;
        // Points to the flag in the application context that tells whether this editor is already
        // open.
        bool app::AppContext::*flag;
        const char* form;
        const char* caption;
        const char* busyText;
    };
    static const Target targets[] = {
        {"Branch", &app::AppContext::BranchEditorOpen, "Branch", "Branch", "Branch window is already open."},
        {"Generator", &app::AppContext::GeneratorEditorOpen, "Generator", "Generator", "Generator window is already open."},
        {"Bus", &app::AppContext::BusEditorOpen, "Bus", "Bus", "Bus window is already open."},
        {"Load", &app::AppContext::LoadEditorOpen, "frmLoad", "Load Distribution", "Load window is already open."},
    };
    for (const Target& t : targets) {
        if (kind != t.kind) continue;
        // A second window of the same kind is refused. The pick is dropped and the bus is not
        // reloaded, as nothing was edited.
        if (m_env.context.*t.flag) {
            m_env.prompt.MessageBox(t.busyText, app::MsgButtons::OK, app::MsgIcon::Exclamation);
            m_env.viewerItem = {};
            return;
        }
        // The generator editor is told its element by arguments, such as BusID 102 with the
        // generator's ID; the other forms are opened without any.
        if (kind == "Generator")
            OpenForm(m_env, t.form, t.caption,
                     {{"BusID", std::to_string(m_env.viewerItem.busId)}, {"GeneratorID", m_env.viewerItem.generatorId}});
        else
            OpenForm(m_env, t.form, t.caption);
        break;
    }
    // Reloads the bus after the editor was called, so that saved changes show. It also runs when
    // nothing was picked and no editor matched.
    Refresh();
    // Must follow Refresh, which makes the shown bus the picked item again. With the pick cleared,
    // another Edit without a click opens no editor and just reloads.
    m_env.viewerItem = {};
}

}  // namespace tq::ui
