/*
 * Fills and reads the lists of the scenario forms and runs long work away from the GUI thread.
 * Rows are known by their position from the top, so an index read here fits the vector the list
 * was filled from. A fill destroys the items and the selection with them; a caller that wants to
 * keep it takes SelectedRowKeys before and passes them to SelectRowsByKey after. WorkerRun runs
 * only the work on its own thread; the ending and the posted texts come back as queued calls on
 * the GUI thread.
 */
#include "app/ui/scenario/ScenarioUi.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>

#include "app/core/scenario/ScenarioList.h"
#include "app/prompt/Prompt.h"

namespace tq::ui {

QTreeWidget* MakeScenarioList(QWidget* parent, const char* name, const QStringList& headers, bool multi) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

void FillScenarioList(QTreeWidget* list, const std::vector<std::vector<std::string>>& rows) {
    list->clear();
    // Collected first and inserted in one call, so the view is not updated once a row.
    QList<QTreeWidgetItem*> items;
    for (const auto& row : rows) {
        auto* item = new QTreeWidgetItem;
        for (std::size_t c = 0; c < row.size(); ++c) item->setText(static_cast<int>(c), QString::fromStdString(row[c]));
        items.push_back(item);
    }
    list->addTopLevelItems(items);
}

void FillScenarioList(QTreeWidget* list, const std::vector<app::ScenarioRow>& rows) {
    std::vector<std::vector<std::string>> texts;
    texts.reserve(rows.size());
    for (const auto& r : rows) texts.push_back({r.Column(0), r.Column(1), r.Column(2), r.Column(3), r.Column(4)});
    FillScenarioList(list, texts);
}

std::optional<std::size_t> FirstSelectedRow(const QTreeWidget* list) {
    // Goes by position, not by order of clicking: with rows 4 and 2 selected the result is 2.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) return static_cast<std::size_t>(i);
    return std::nullopt;
}

std::vector<std::size_t> SelectedListRows(const QTreeWidget* list) {
    std::vector<std::size_t> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) rows.push_back(static_cast<std::size_t>(i));
    return rows;
}

void SelectListRow(QTreeWidget* list, std::size_t row) {
    // A row past the end leaves the selection as it was; with 3 rows, 3 is already refused.
    if (static_cast<int>(row) >= list->topLevelItemCount()) return;
    list->clearSelection();
    QTreeWidgetItem* item = list->topLevelItem(static_cast<int>(row));
    item->setSelected(true);
    list->setCurrentItem(item);
}

ListRowKeys SelectedRowKeys(const QTreeWidget* list) {
    ListRowKeys keys;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->isSelected()) keys.emplace_back(item->text(0), item->text(1));
    }
    return keys;
}

void SelectRowsByKey(QTreeWidget* list, const ListRowKeys& keys) {
    for (const auto& key : keys)
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            // Rows already selected are passed over, so two equal keys take two different rows.
            if (item->isSelected() || item->text(0) != key.first || item->text(1) != key.second) continue;
            item->setSelected(true);
            // The current row is moved only if it is not a selected one. NoUpdate matters: a plain
            // setCurrentItem would replace the rows selected so far.
            if (!list->currentItem() || !list->currentItem()->isSelected())
                list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
            break;
        }
}

namespace {

class DeleteKeyFilter : public QObject {
public:
    DeleteKeyFilter(QObject* parent, std::function<void()> onDelete) : QObject(parent), m_onDelete(std::move(onDelete)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            m_onDelete();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onDelete;
};

}  // namespace

void OnDeleteKey(QTreeWidget* list, std::function<void()> onDelete) {
    // The list is the filter's parent, so the filter lives exactly as long as the list.
    list->installEventFilter(new DeleteKeyFilter(list, std::move(onDelete)));
}

QPushButton* AddNamedButton(QWidget* parent, QBoxLayout* layout, const char* name, const char* caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    layout->addWidget(b);
    return b;
}

QLineEdit* AddProgressLine(QWidget* parent, QBoxLayout* layout) {
    auto* line = new QLineEdit(parent);
    line->setObjectName("txtProg");
    line->setReadOnly(true);
    layout->addWidget(line);
    return line;
}

WorkerRun::~WorkerRun() {
    // Destroying a joinable std::thread ends the program, so this waits for the work to finish.
    if (m_thread.joinable()) m_thread.join();
}

// Call it on the GUI thread: m_running is touched only there and needs no lock. A call during a
// run is ignored, its work and done dropped. The prompt is held by reference and must outlive the
// run.
void WorkerRun::Start(QWidget* owner, std::vector<QWidget*> off, app::Prompt& prompt, std::function<void()> work,
                      std::function<void()> done, bool busyPointer) {
    if (m_running) return;
    if (m_thread.joinable()) m_thread.join();
    m_running = true;
    if (busyPointer) owner->setCursor(Qt::WaitCursor);
    for (QWidget* w : off) w->setEnabled(false);
    m_thread = std::thread([this, owner, off, &prompt, work = std::move(work), done = std::move(done), busyPointer] {
        std::string failure;
        try {
            work();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        QMetaObject::invokeMethod(
            owner,
            [this, owner, off, &prompt, done, failure, busyPointer] {
                // The worker has nothing left to do after queuing this call, so the join is short.
                if (m_thread.joinable()) m_thread.join();
                m_running = false;
                if (busyPointer) owner->unsetCursor();
                for (QWidget* w : off) w->setEnabled(true);
                if (!failure.empty()) prompt.MessageBox(failure, app::MsgButtons::OK, app::MsgIcon::Critical);
                // Runs after a failed work too, and last, so it may switch widgets off again or
                // start the next run.
                if (done) done();
            },
            Qt::QueuedConnection);
    });
}

void WorkerRun::Post(QWidget* target, const std::string& text) {
    QMetaObject::invokeMethod(
        target,
        [target, t = QString::fromStdString(text)] {
            if (auto* label = qobject_cast<QLabel*>(target)) label->setText(t);
            else if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->setText(t);
        },
        Qt::QueuedConnection);
}

}  // namespace tq::ui
