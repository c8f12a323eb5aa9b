// "Multiple Case Result Summary" (MultipleCaseResultSummary): the case
// list with its file, the variables to compare and "Create Report".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "app/core/reports/MultipleCase.h"

class QCheckBox;
class QLabel;
class QTreeWidget;

namespace tq::app {
struct AppContext;
class Prompt;
}  // namespace tq::app

namespace tq::ui {

class MultipleCaseForm : public QDialog {
public:
    MultipleCaseForm(app::AppContext& context, app::Prompt& prompt, QWidget* parent = nullptr);

    std::vector<app::CaseListRow> Cases() const;
    void SetCases(const std::vector<app::CaseListRow>& rows);
    app::MultipleCaseSettings Settings() const;

    // The buttons' handlers.
    void Add();
    void Delete();
    void Move(int by);  // -1 "Up", +1 "Down"
    void EditHeader();
    void Import();
    void Export();
    // Returns the written workbook's path, "" when none was written.
    std::string CreateReport();

    std::function<void(const std::string&)> openFile;

protected:
    void reject() override;  // refused while the report runs
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Told after Delete, Up and Down; Add and Import leave the label as it is.
    void ShowCaseCount();
    void SelectRow(int row);  // 0-based, -1: none

    app::AppContext& m_context;
    app::Prompt& m_prompt;
    QTreeWidget* m_list = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_progVar = nullptr;
    QLabel* m_progCase = nullptr;
    std::vector<QCheckBox*> m_constraint, m_generator, m_arz;
    QCheckBox* m_parameters = nullptr;
    bool m_descending = false;
    bool m_running = false;
};

}  // namespace tq::ui
