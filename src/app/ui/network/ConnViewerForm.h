// The connectivity viewer ("Connectivity"): a one-line drawing of one bus
// with its branches to the right and its loads and generators to the left,
// eight to a page; walking from bus to bus, switching branches in and out of
// service, and opening the editor of a picked element.
#pragma once

#include <QDialog>

#include "app/core/network/ConnectivityLayout.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QPushButton;
class QTextEdit;
class QWidget;

namespace tq::ui {

struct NetworkEnv;

// Draws page `page` of the bus in twips (the painter scaled 15 twips to a
// pixel by the caller): the box, the branch symbols and far-bus bars, the
// loads and the generators; out-of-service elements red.
void PaintViewerPage(QPainter& painter, const app::ViewerBus& bus, int page);
// The drawing area's size in pixels; the "Information" frame follows at 8040.
constexpr int kViewerCanvasWidth = 9200 / app::viewer::kTwipsPerPixel;
constexpr int kViewerCanvasHeight = 8040 / app::viewer::kTwipsPerPixel;

class ConnViewerForm : public QDialog {
public:
    explicit ConnViewerForm(NetworkEnv& env);
    ~ConnViewerForm() override;

    const app::ViewerBus& Bus() const { return m_bus; }
    int Page() const { return m_page; }
    QWidget* Canvas() const { return m_canvas; }
    QCheckBox* StatusBox(int slot) const { return m_checks[slot - 1]; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }
    QLabel* PageLabel() const { return m_pageInfo; }
    QTextEdit* InfoBox() const { return m_info; }

    // The commands behind the controls.
    void Refresh();
    void Backward();
    void SetPage(int page);
    bool PickId(const QString& text);
    bool PickName(const QString& name);
    void StatusClicked(int slot, bool ticked);
    // A click on the drawing at (x, y) in twips.
    void ClickAt(int x, int y);
    void EditCommand();

private:
    void LayoutPage();

    NetworkEnv& m_env;
    app::ViewerNavigation m_nav;
    app::ViewerBus m_bus;
    int m_page = 1;
    bool m_drawing = false;
    QComboBox* m_ids = nullptr;
    QComboBox* m_names = nullptr;
    QLabel* m_kv = nullptr;
    QWidget* m_canvas = nullptr;
    QCheckBox* m_checks[app::viewer::kSlotsPerPage] = {};
    QLabel* m_ckt[app::viewer::kSlotsPerPage] = {};
    QLabel* m_far[app::viewer::kSlotsPerPage] = {};
    QLabel* m_left[app::viewer::kSlotsPerPage] = {};
    QLabel* m_mainInfo = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QLabel* m_pageInfo = nullptr;
    QTextEdit* m_info = nullptr;
};

}  // namespace tq::ui
