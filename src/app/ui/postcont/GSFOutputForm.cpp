// The GSF output form (frmGSFOutput): the shift-factor file's rows and
// columns on eight tabs, report flags, and the CSV report.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

#include "app/core/postcont/GSFReport.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/postcont/PostContForms.h"
#include "app/ui/shell/ListSort.h"

namespace tq::ui {

namespace {

// fromStdString reads the bytes as UTF-8, so the report's texts must be in that encoding.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Loads the report's lists in the constructor, shows each on its own tab and lets the user flag
// items for the CSV output. Flags are stored in the report's items at once, and the last column
// only mirrors them. Rows can be sorted apart from the vectors behind them, so each row carries
// the index of its item in Qt::UserRole. Report() first brings the vectors into display order and
// then writes the file. The context and the prompt are held by reference and must outlive the
// dialog.
class GSFOutputDialog : public QDialog {
public:
    GSFOutputDialog(QWidget* parent, app::AppContext& context, app::Prompt& prompt)
        : QDialog(parent), m_context(context), m_prompt(prompt) {
        setWindowTitle("GSF Output");
        setObjectName("frmGSFOutput");
        auto* layout = new QVBoxLayout(this);
        m_tabs = new QTabWidget(this);
        m_tabs->setObjectName("SSTab1");
        // The same index l identifies the tab, its tree, its label and its vector in
        // m_report.lists, so all four have to stay in step.
        for (int l = 0; l < app::GSFReport::kLists; ++l) {
            auto* page = new QWidget(m_tabs);
            auto* pl = new QVBoxLayout(page);
            auto* list = new QTreeWidget(page);
            list->setObjectName(QString("ListViewArr%1").arg(l));
            QStringList headers;
            for (const std::string& h : app::GSFReport::Headers(l)) headers << Q(h);
            // The flag column must stay last, because SetFlag finds it as columnCount() - 1.
            headers << "Report";
            list->setHeaderLabels(headers);
            list->setRootIsDecorated(false);
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
            list->setSelectionBehavior(QAbstractItemView::SelectRows);
            list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
            EnableHeaderSort(list);
            auto* label = new QLabel(page);
            label->setObjectName(QString("lblStatArr%1").arg(l));
            pl->addWidget(list, 1);
            pl->addWidget(label);
            m_tabs->addTab(page, app::GSFReport::TabCaption(l));
            m_lists[l] = list;
            m_labels[l] = label;
            // The first selected item in the list's order.
            connect(list, &QTreeWidget::itemDoubleClicked, this, [this, l] {
                for (int i = 0; i < m_lists[l]->topLevelItemCount(); ++i) {
                    QTreeWidgetItem* item = m_lists[l]->topLevelItem(i);
                    if (!item->isSelected()) continue;
                    // The new state is the opposite of the flag in the report, not of the text in
                    // the cell.
                    SetFlag(l, item, !Item(l, item).report);
                    UpdateLabel(l);
                    return;
                }
            });
        }
        layout->addWidget(m_tabs, 1);

        auto* flags = new QHBoxLayout;
        auto button = [&](const char* name, const char* caption) {
            auto* b = new QPushButton(caption, this);
            b->setObjectName(name);
            flags->addWidget(b);
            return b;
        };
        auto* setFlag = button("cmdSetFlag", "Set Report Flag");
        auto* clearFlag = button("cmdClearFlag", "Clear Report Flag");
        auto* setAll = button("cmdSetFlagForAll", "Set Report Flag for All");
        auto* clearAll = button("cmdClearFlagForAll", "Clear Report Flag for All");
        layout->addLayout(flags);

        auto* bottom = new QHBoxLayout;
        m_injRows = new QRadioButton("Injections as Rows", this);
        m_injRows->setObjectName("OptReportFormat0");
        m_conRows = new QRadioButton("Constraints as Rows", this);
        m_conRows->setObjectName("OptReportFormat1");
        // Both buttons have the dialog as parent, so Qt keeps them exclusive and Report() needs to
        // read only one of them.
        m_injRows->setChecked(true);
        bottom->addWidget(m_injRows);
        bottom->addWidget(m_conRows);
        bottom->addStretch();
        bottom->addWidget(new QLabel("GSF Selection:", this));
        m_selection = new QComboBox(this);
        m_selection->setObjectName("cmbGSFSelection");
        bottom->addWidget(m_selection);
        auto* report = new QPushButton("Report", this);
        report->setObjectName("cmdReport");
        auto* exit = new QPushButton("Exit", this);
        exit->setObjectName("cmdExit");
        bottom->addWidget(report);
        bottom->addWidget(exit);
        layout->addLayout(bottom);
        resize(1120, 560);

        // Works on the current tab only, so "for All" means all rows of that tab. The lambda
        // captures nothing but this and is copied into the connections, so it can outlive the
        // constructor.
        auto mark = [this](bool on, bool all) {
            const int l = m_tabs->currentIndex();
            for (int i = 0; i < m_lists[l]->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = m_lists[l]->topLevelItem(i);
                if (all || item->isSelected()) SetFlag(l, item, on);
            }
            UpdateLabel(l);
        };
        connect(setFlag, &QPushButton::clicked, this, [mark] { mark(true, false); });
        connect(clearFlag, &QPushButton::clicked, this, [mark] { mark(false, false); });
        connect(setAll, &QPushButton::clicked, this, [mark] { mark(true, true); });
        connect(clearAll, &QPushButton::clicked, this, [mark] { mark(false, true); });
        connect(report, &QPushButton::clicked, this, [this] { Report(); });
        connect(exit, &QPushButton::clicked, this, &QDialog::reject);

        // Override cursors stack, so each one set needs one restore. The catch turns a failed load
        // into a message, which lets both outcomes reach the restore below.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::string message;
        try {
            message = m_report.Load(m_context.CaseConnection, m_context.CasePath);
        } catch (const std::exception& e) {
            message = app::GSFReport::LoadError(app::ErrorDescription(e));
        }
        QApplication::restoreOverrideCursor();
        for (int l = 0; l < app::GSFReport::kLists; ++l) {
            const auto& items = m_report.lists[static_cast<std::size_t>(l)];
            for (std::size_t i = 0; i < items.size(); ++i) {
                QStringList cols;
                for (const std::string& c : items[i].cols) cols << Q(c);
                // The cell starts at "No" without looking at the item, which matches only if Load
                // leaves the report flags off.
                cols << "No";
                QTreeWidgetItem* item = AddSortRow(m_lists[l], cols);
                // Stored before sorting: an item at index 5 that sorts to the top still carries 5
                // and so still finds its own entry.
                item->setData(0, Qt::UserRole, static_cast<int>(i));
            }
            m_lists[l]->sortByColumn(0, Qt::AscendingOrder);
            UpdateLabel(l);
        }
        for (const std::string& s : m_report.selections) m_selection->addItem(Q(s));
        m_selection->setCurrentIndex(0);
        // Comes last, when the lists are filled and the wait cursor is gone. The constructor is
        // still running, so the message appears before the dialog does.
        if (!message.empty()) m_prompt.MessageBox(message);
    }

private:
    // Returns a reference into the report, so a change reaches the real item. The row must belong
    // to list l, and the reference must not be kept across TakeDisplayOrder, which replaces the
    // vector.
    app::GSFItem& Item(int l, QTreeWidgetItem* item) {
        return m_report.lists[static_cast<std::size_t>(l)][static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt())];
    }
    // Changes the item and its cell together so they cannot drift apart. The label is left to the
    // caller, so marking many rows updates it only once.
    void SetFlag(int l, QTreeWidgetItem* item, bool on) {
        Item(l, item).report = on;
        item->setText(item->columnCount() - 1, on ? "Yes" : "No");
    }
    void UpdateLabel(int l) { m_labels[l]->setText(Q(m_report.StatusLabel(l))); }
    // The report follows each list's display order.
    void TakeDisplayOrder() {
        // Rebuilds each vector in the order of its rows. If the rows carry 2, 0, 1, the new vector
        // is old items 2, 0 and 1, and the rows are renumbered 0, 1, 2.
        for (int l = 0; l < app::GSFReport::kLists; ++l) {
            std::vector<app::GSFItem> ordered;
            auto& items = m_report.lists[static_cast<std::size_t>(l)];
            for (int i = 0; i < m_lists[l]->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = m_lists[l]->topLevelItem(i);
                ordered.push_back(items[static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt())]);
                // The stored index has to follow the new order, or the next flag change would hit
                // another item. Old entries are still read correctly, as items is not replaced
                // until the loop ends.
                item->setData(0, Qt::UserRole, i);
            }
            items = std::move(ordered);
        }
    }
    // Checks the flags, asks for a path, then reorders and writes. Stopping at either of the first
    // two steps leaves the order of the items alone.
    void Report() {
        if (const std::string stop = m_report.CheckFlags(); !stop.empty()) {
            m_prompt.MessageBox(stop, app::MsgButtons::OK, app::MsgIcon::Exclamation);
            return;
        }
        const auto path = m_prompt.SaveFileDialog("", "*.csv|*.csv", m_context.CasePath, "GSF_Report.csv");
        if (!path) return;
        TakeDisplayOrder();
        m_report.constraintsAsRows = m_conRows->isChecked();
        // Done once the order and format are settled but before writing, and flushed at once, so
        // the block is recorded even if the write then fails.
        if (m_context.IsRecording && m_context.RecordingStream) {
            *m_context.RecordingStream << m_report.RecordingBlock("Report", *path);
            m_context.RecordingStream->flush();
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The main window's progress bar follows the rows read, then the
        // lines written.
        auto* host = dynamic_cast<app::ShellHost*>(parentWidget());
        // Outcomes are kept in strings and shown only after the progress bar and the cursor have
        // been reset.
        std::string warning, error;
        try {
            warning = m_report.Write(*path, m_selection->currentText().toStdString(),
                                     [host](std::size_t done, std::size_t of) {
                                         // Multiplying before dividing keeps the integer
                                         // percentage useful: 50 of 200 gives 5000 / 200 = 25. The
                                         // test of the total avoids a division by zero, and
                                         // without a ShellHost as parent no progress is shown.
                                         if (host && of > 0) host->SetProgress(static_cast<int>(done * 100 / of), true);
                                     });
        } catch (const std::exception& e) {
            error = "Error Occured. Err=" + app::ErrorDescription(e);
        }
        if (host) host->SetProgress(0, false);
        QApplication::restoreOverrideCursor();
        if (!error.empty()) {
            // An error ends here and the file is not opened. A warning, by contrast, is shown and
            // the file is opened after it.
            m_prompt.MessageBox(error);
            return;
        }
        if (!warning.empty()) m_prompt.MessageBox(warning, app::MsgButtons::OK, app::MsgIcon::Information, "Warning");
        app::OpenInExcel(*path, m_prompt);
    }

    app::AppContext& m_context;
    app::Prompt& m_prompt;
    app::GSFReport m_report;
    QTabWidget* m_tabs;
    QTreeWidget* m_lists[app::GSFReport::kLists];
    QLabel* m_labels[app::GSFReport::kLists];
    QRadioButton *m_injRows, *m_conRows;
    QComboBox* m_selection;
};

}  // namespace

// The constructor loads the data, so this call can take a while and may show a message before it
// returns. The caller owns the dialog, even though it also has a Qt parent.
std::unique_ptr<QDialog> MakeGSFOutputForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    return std::make_unique<GSFOutputDialog>(parent, context, prompt);
}

}  // namespace tq::ui
