// The PSS/E contingency import dialog (frmPostContImportPSSE).
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>
#include <optional>

#include "app/core/postcont/PSSEContingencyImport.h"
#include "app/core/postcont/PostContEvents.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/ui/postcont/PostContForms.h"
#include "app/ui/shell/BusyPointer.h"

namespace tq::ui {

namespace {

// The constructor builds the file rows and prepares the case's tables; Import and the Delete All
// handler then work on the same case connection. Both catch what their core call throws and tell
// it in a message box, since Qt does not support exceptions that leave a slot.
class ImportDialog : public QDialog {
public:
    ImportDialog(QWidget* parent, app::AppContext& context, app::Prompt& prompt)
        : QDialog(parent), m_context(context), m_prompt(prompt) {
        setWindowTitle("Post-Contingency Import of PSSE format");
        setObjectName("frmPostContImportPSSE");
        auto* layout = new QVBoxLayout(this);
        const std::string folder = context.CasePath;
        // This helper captures the constructor's locals by reference, so it must not outlive the
        // constructor. The clicked handler does outlive it and therefore takes copies of the edit
        // pointer and the filter text. A dialog that returns no path leaves the box as it was.
        auto file = [&](const char* frame, const char* field, const char* browse, const char* name,
                        const char* filter) {
            auto* box = new QGroupBox(frame, this);
            auto* row = new QHBoxLayout(box);
            auto* edit = new QLineEdit(QString::fromStdString((std::filesystem::path(folder) / name).string()), box);
            edit->setObjectName(field);
            auto* button = new QPushButton("...", box);
            button->setObjectName(browse);
            row->addWidget(edit, 1);
            row->addWidget(button);
            layout->addWidget(box);
            const std::string f = filter;
            connect(button, &QPushButton::clicked, this, [this, edit, f] {
                if (auto path = m_prompt.OpenFileDialog("", f, m_context.CasePath))
                    edit->setText(QString::fromStdString(*path));
            });
            return edit;
        };
        m_sub = file("Post-Contingency SUB File (*.sub)", "txtSubFile", "cmdSubBrowse", "Test.sub",
                     "PSSE Sub(*.sub)|*.sub|");
        m_con = file("Post-Contingency CON File (*.con)", "txtConFile", "cmdConBrowse", "Test.con",
                     "PSSE Con File(*.con)|*.con|");
        file("Post-Contingency MON File (*.mon)", "txtMonFile", "cmdMonBrowse", "Test.mon",
             "PSSE Mon File(*.mon)|*.mon|");
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* import = new QPushButton("Import", this);
        import->setObjectName("cmdImport");
        auto* delAll = new QPushButton("Delete All", this);
        delAll->setObjectName("cmdDelAll");
        buttons->addWidget(import);
        buttons->addWidget(delAll);
        layout->addLayout(buttons);
        resize(620, 260);

        connect(import, &QPushButton::clicked, this, [this] { Import(); });
        connect(delAll, &QPushButton::clicked, this, [this] {
            try {
                {
                    // The inner scope ends the hourglass before the success message. On a throw,
                    // unwinding ends it before the catch block shows its own.
                    BusyPointer busy;
                    app::DeleteAllPostContRows(m_context.CaseConnection);
                }
                m_prompt.MessageBox("Data has been successfully deleted!");
            } catch (const std::exception& e) {
                m_prompt.MessageBox("Error occured: Err=" + app::ErrorDescription(e));
            }
        });
        // A failure to prepare the tables is told, but the dialog still opens with its boxes and
        // buttons working.
        try {
            WithHourglass([&] { app::PreparePostContTables(m_context.CaseConnection, m_prompt, m_context.CasePath); });
        } catch (const std::exception& e) {
            m_prompt.MessageBox(app::ErrorDescription(e));
        }
    }

private:
    void Import() {
        // A missing file is told with the normal pointer; the hourglass
        // shows from the reading on.
        std::optional<BusyPointer> busy;
        bool partial = false;
        std::string message, error;
        try {
            // The last argument is called back by the importer and creates the hourglass held in
            // busy. If the importer returns or throws before that, busy stays empty and the reset
            // below does nothing.
            message = app::ImportPSSEContingencies(m_context.CaseConnection, m_prompt, m_context.CasePath,
                                                   m_sub->text().toStdString(), m_con->text().toStdString(),
                                                   &partial, [&busy] { busy.emplace(); });
        } catch (const std::exception& e) {
            error = "Error Occured. Err = " + app::ErrorDescription(e);
        }
        // Both the normal and the failed path come through here, so the pointer is back to normal
        // before any of the message boxes below.
        busy.reset();
        if (!error.empty()) {
            m_prompt.MessageBox(error);
            return;
        }
        // An empty message without an error means there is nothing to tell, and the log is not
        // opened either.
        if (message.empty()) return;
        m_prompt.MessageBox(message, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        // The importer sets partial through the pointer passed above. The log is offered after the
        // message has been closed, so the two do not cover each other.
        if (partial)
            app::OpenInNotepad((std::filesystem::path(m_context.CasePath) / "ImportContingency_Log.txt").string());
    }

    app::AppContext& m_context;
    app::Prompt& m_prompt;
    // The group boxes own these edits through Qt's parent chain, so they live as long as the
    // dialog and are not deleted here.
    QLineEdit *m_sub, *m_con;
};

}  // namespace

std::unique_ptr<QDialog> MakePostContImportForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    return std::make_unique<ImportDialog>(parent, context, prompt);
}

}  // namespace tq::ui
