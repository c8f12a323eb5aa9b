/*
 * Lets the user pick an entry of the exchange catalogue in a dialog and runs its reader or writer,
 * or starts such an exchange directly from a named opener. The dialog's selection lives in
 * csvx::TQImEx, and the list widgets mirror it by row number. Run passes an ExchangeEnv of
 * callbacks to a worker thread; progress and status texts are posted to the window's thread
 * without waiting, while the pointer, the text viewer and opened forms are handled there and
 * waited for. The direct openers skip the dialog and its worker thread.
 */
#include "app/ui/csvx/ImExForms.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <exception>
#include <optional>

#include "app/core/csvx/ConstraintKinds.h"
#include "app/core/csvx/TQImEx.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/GuiThreadPrompt.h"

namespace tq::ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Runs f on the window's thread and waits for it.
template <class F>
void OnGuiThread(F&& f) {
    // Callers hand in lambdas that capture their own locals by reference. That holds only because
    // this call returns after f has run; a queued call would read a stack frame that may be gone.
    RunOnGuiThread(std::function<void()>(std::forward<F>(f)));
}

// A row number in either list is also the index used in m_logic, because the lists are filled in
// the order of Categories() and Items(). Sorting or filtering a list widget would break that link.
class TQImExForm : public QDialog {
public:
    TQImExForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers,
               const std::string& strCat, std::function<void(const std::string&)> openFile)
        : QDialog(parent), m_context(context), m_prompt(prompt), m_openers(openers),
          m_logic(csvx::ExchangeCatalogue(), ""), m_openFile(std::move(openFile)) {
        setObjectName("frmTQImEx");
        setWindowTitle("Import and Export");
        auto* layout = new QVBoxLayout(this);
        auto* lists = new QHBoxLayout;
        auto* catColumn = new QVBoxLayout;
        auto* label1 = new QLabel("Category: ", this);
        label1->setObjectName("Label1");
        catColumn->addWidget(label1);
        m_lstCat = new QListWidget(this);
        m_lstCat->setObjectName("lstCat");
        QFont font = m_lstCat->font();
        font.setPointSize(10);
        m_lstCat->setFont(font);
        for (const auto& c : m_logic.Categories()) m_lstCat->addItem(Q(c));
        catColumn->addWidget(m_lstCat);
        lists->addLayout(catColumn, 1);
        auto* itemColumn = new QVBoxLayout;
        auto* label2 = new QLabel("Item:", this);
        label2->setObjectName("Label2");
        itemColumn->addWidget(label2);
        m_lstItem = new QListWidget(this);
        m_lstItem->setObjectName("lstItem");
        m_lstItem->setFont(font);
        itemColumn->addWidget(m_lstItem);
        lists->addLayout(itemColumn, 1);
        layout->addLayout(lists, 3);
        auto* label3 = new QLabel("Note:", this);
        label3->setObjectName("Label3");
        layout->addWidget(label3);
        m_txtNotes = new QPlainTextEdit(this);
        m_txtNotes->setObjectName("txtNotes");
        m_txtNotes->setReadOnly(true);
        layout->addWidget(m_txtNotes, 2);
        m_progress = new QProgressBar(this);
        m_progress->setObjectName("ProgressBar2");
        m_progress->hide();
        layout->addWidget(m_progress);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        m_import = Button(buttons, "cmdImport", "Import");
        m_export = Button(buttons, "cmdExport", "Export");
        m_close = Button(buttons, "cmdClose", "Close");
        layout->addLayout(buttons);

        // A category counts once it is selected: the focus alone makes the
        // first row current without selecting it, and selects no category.
        connect(m_lstCat, &QListWidget::itemSelectionChanged, this, [this] {
            if (m_filling) return;
            const QList<QListWidgetItem*> selected = m_lstCat->selectedItems();
            if (selected.isEmpty()) return;
            m_logic.SelectCategory(m_lstCat->row(selected.front()));
            FillItems();
        });
        connect(m_lstItem, &QListWidget::currentRowChanged, this, [this](int row) {
            if (m_filling) return;
            m_logic.SelectItem(row);
            m_txtNotes->setPlainText(Q(m_logic.Notes()));
        });
        connect(m_import, &QPushButton::clicked, this, [this] { Run(true); });
        connect(m_export, &QPushButton::clicked, this, [this] { Run(false); });
        connect(m_close, &QPushButton::clicked, this, [this] { reject(); });

        if (m_logic.SelectCategory(strCat)) {
            m_filling = true;
            // The logic already holds the category, so the list only has to follow it. The handler
            // is muted for this and FillItems is called once by hand.
            m_lstCat->setCurrentRow(m_logic.SelectedCategory());
            m_filling = false;
            FillItems();
        }
        resize(640, 520);
    }

    // While an exchange runs the dialog stays open (Escape and the close box included).
    void reject() override {
        // QDialog's close event calls reject and drops the close when the dialog is still visible
        // afterwards, so this one test also covers the close box. The flag is on from the start of
        // Run until the worker has ended.
        if (!m_running) QDialog::reject();
    }

    // The dialog's logic (tests select by text through it).
    csvx::TQImEx& Logic() { return m_logic; }
    // The category has to come first: setting its row runs the selection handler, which refills
    // the item list searched by the second loop. Neither loop stops at a match, so with duplicate
    // texts the last one stays selected, and a text that is not found leaves the selection as it
    // was.
    void SelectByText(const std::string& category, const std::string& item) {
        for (int i = 0; i < m_lstCat->count(); ++i)
            if (m_lstCat->item(i)->text() == Q(category)) m_lstCat->setCurrentRow(i);
        for (int i = 0; i < m_lstItem->count(); ++i)
            if (m_lstItem->item(i)->text() == Q(item)) m_lstItem->setCurrentRow(i);
    }

private:
    QPushButton* Button(QHBoxLayout* layout, const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        layout->addWidget(b);
        return b;
    }

    // Rebuilds the item list from the logic's current category. m_filling stays on throughout,
    // because clear() and setCurrentRow() can both emit currentRowChanged, and the first would
    // reach SelectItem with -1 before SelectedItem() is read.
    void FillItems() {
        m_filling = true;
        m_lstItem->clear();
        for (const auto& i : m_logic.Items()) m_lstItem->addItem(Q(i));
        if (m_logic.SelectedItem() >= 0) m_lstItem->setCurrentRow(m_logic.SelectedItem());
        m_filling = false;
        // The muted row handler did not update the note, so it is set here.
        if (m_logic.SelectedItem() >= 0) m_txtNotes->setPlainText(Q(m_logic.Notes()));
    }

    // Called on the worker thread, so the change is posted to the dialog's thread and the worker
    // goes on at once. The state is captured by value because the caller's object may have changed
    // or be gone when the lambda runs.
    void SetProgress(const csvx::ProgressState& s) {
        QMetaObject::invokeMethod(this, [this, s] {
            // The range goes first, since a QProgressBar ignores a value outside its range: with 0
            // to 100 still set, a state of 300 out of 500 would be dropped.
            m_progress->setRange(s.minimum, s.maximum);
            m_progress->setValue(s.value);
            m_progress->setVisible(s.visible);
        });
    }

    // Runs the selected reader or writer on a worker thread with the buttons off.
    void Run(bool import) {
        // With the buttons off no second exchange can start and reuse m_logic while the worker is
        // in it.
        for (auto* b : {m_import, m_export, m_close}) b->setEnabled(false);
        m_running = true;
        // The hourglass over this dialog (not over the reader's own boxes).
        setCursor(Qt::WaitCursor);
        // Takes the place of m_prompt on the worker thread and brings its boxes to the window's
        // thread. It and env are locals used by the worker, which works because RunOnWorkerThread
        // does not return before the worker is done.
        GuiThreadPrompt prompt(m_prompt);
        csvx::ExchangeEnv env{m_context.CaseConnection, prompt, m_context.CasePath, {}, {}, {}, {}};
        env.progress = [this](const csvx::ProgressState& s) { SetProgress(s); };
        // Panel 3 of the main window's status bar (the window is the dialog's parent).
        env.statusPanel = [this](const std::string& text, bool visible) {
            QMetaObject::invokeMethod(this, [this, text, visible] {
                if (auto* host = dynamic_cast<app::ShellHost*>(parentWidget())) host->SetStatusPanel(3, text, visible);
            });
        };
        // The main window's pointer (the window is the dialog's parent).
        env.hourglass = [this](bool on) {
            // WindowBusy is made and destroyed on the window's thread. Turning it on twice
            // replaces the old object, and turning it off when it is already off does nothing.
            OnGuiThread([&] {
                if (on) m_mainBusy.emplace(parentWidget());
                else m_mainBusy.reset();
            });
        };
        env.openInNotepad = [this](const std::string& path) {
            OnGuiThread([&] { m_openFile ? m_openFile(path) : app::OpenInNotepad(path); });
        };
        env.openInExcel = [this, &prompt](const std::string& path) {
            // The spreadsheet is started from the worker itself with the wrapped prompt, which
            // moves any box to the window's thread. Only the replacement m_openFile needs the hop.
            if (m_openFile) OnGuiThread([&] { m_openFile(path); });
            else app::OpenInExcel(path, prompt);
        };
        env.openForm = [this](const app::FormRequest& request) {
            // Written on the window's thread and read after the wait, so it needs no lock. The
            // plain m_prompt fits here because the form opens on that thread.
            bool opened = false;
            OnGuiThread([&] { opened = m_openers.Open(request, m_prompt); });
            return opened;
        };
        std::string failure;
        try {
            RunOnWorkerThread([&] {
                if (import) m_logic.Import(env);
                else m_logic.Export(env);
            });
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // An error the reader or writer left to the button is told first;
        // then the pointer comes back.
        if (!failure.empty())
            m_prompt.MessageBox(failure, app::MsgButtons::OK, app::MsgIcon::Exclamation, import ? "Import" : "Export");
        unsetCursor();
        m_progress->hide();
        m_running = false;
        for (auto* b : {m_import, m_export, m_close}) b->setEnabled(true);
    }

    app::AppContext& m_context;
    app::Prompt& m_prompt;
    app::FormOpeners& m_openers;
    csvx::TQImEx m_logic;
    QListWidget* m_lstCat = nullptr;
    QListWidget* m_lstItem = nullptr;
    QPlainTextEdit* m_txtNotes = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_close = nullptr;
    // On while code, not the user, changes a list; the selection handlers then do nothing.
    bool m_filling = false;
    bool m_running = false;
    std::optional<WindowBusy> m_mainBusy;
    std::function<void(const std::string&)> m_openFile;
};

}  // namespace

// The returned pointer owns the dialog although it is also a Qt child of parent, so it must be
// destroyed before parent is.
std::unique_ptr<QDialog> MakeTQImExForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                        app::FormOpeners& openers, const std::string& strCat,
                                        std::function<void(const std::string&)> openFile) {
    return std::make_unique<TQImExForm>(parent, context, prompt, openers, strCat, std::move(openFile));
}

// The handlers keep parent as a pointer and the other arguments by reference, so all of them must
// outlive the registrations in openers.
void RegisterCsvxForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers) {
    openers.Register("frmTQImEx", [=, &context, &prompt, &openers](const app::FormRequest& request) {
        auto form = MakeTQImExForm(parent, context, prompt, openers, request.Member("strCat"));
        form->exec();
    });
    // Im/Ex > Import Yearly Bus LMP: the year question, then the file.
    openers.Register("TQImport.ImportYearlyBusLMP", [&context, &prompt](const app::FormRequest&) {
        csvx::ExchangeEnv env{context.CaseConnection, prompt, context.CasePath, {}, {}, {}, {}};
        csvx::ImportYearlyBusLMP(env);
    });
    // Exchanges other editors start directly by the reader's or writer's
    // name (the pricing zone editor's Import and Export).
    const auto direct = [parent, &context, &prompt](const std::string& kind, bool import) {
        return [parent, &context, &prompt, kind, import](const app::FormRequest&) {
            // Looked up at each request, not at registration. A kind missing from the catalogue
            // ends the request without a message.
            const csvx::CatalogueEntry* entry = csvx::ExchangeCatalogue().FindKind(kind);
            if (!entry) return;
            csvx::ExchangeEnv env{context.CaseConnection, prompt, context.CasePath, {}, {}, {}, {}};
            env.openInNotepad = [](const std::string& path) { app::OpenInNotepad(path); };
            env.openInExcel = [&prompt](const std::string& path) { app::OpenInExcel(path, prompt); };
            env.statusPanel = [parent](const std::string& text, bool visible) {
                if (auto* host = dynamic_cast<app::ShellHost*>(parent)) host->SetStatusPanel(3, text, visible);
            };
            // A local, so the pointer also comes back when the exchange leaves with an exception.
            // The hourglass callback refers to it and is valid only during this request.
            std::optional<WindowBusy> mainBusy;
            env.hourglass = [parent, &mainBusy](bool on) {
                if (on) mainBusy.emplace(parent);
                else mainBusy.reset();
            };
            if (import)
                csvx::StartImport(env, *entry, entry->item);
            else
                csvx::StartExport(env, *entry, entry->item);
        };
    };
    openers.Register("TQImport.ImportPricingZoneLMPWeight", direct("PricingZoneLMPWeightCsv", true));
    openers.Register("TQExport.ExportPricingZoneLMPWeight", direct("PricingZoneLMPWeightCsv", false));
    // The ownership kinds by their reader's and writer's names too (the owner
    // editor's buttons open the dialog on "Ownership").
    for (const csvx::CatalogueEntry& entry : csvx::ExchangeCatalogue().Entries()) {
        if (entry.category != "Ownership") continue;
        // An entry gets an opener only for the directions it has. With a Name() of X, a reader
        // gives TQImport.ImportX and a writer TQExport.ExportX.
        if (entry.reader) openers.Register("TQImport.Import" + entry.Name(), direct(entry.kind, true));
        if (entry.writer) openers.Register("TQExport.Export" + entry.Name(), direct(entry.kind, false));
    }
}

}  // namespace tq::ui
