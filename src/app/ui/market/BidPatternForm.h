// "Bid Pattern Editor" (frmBidPattern) over app::market::BidPattern. The
// chart of the drawn prices waits for the shared chart builder of the result
// windows; until then "Show Curve" says it is not available.
#pragma once

#include "app/core/results/PlotRequest.h"

#include <QDialog>

#include <memory>

#include "app/core/market/BidPattern.h"
#include "app/ui/market/MarketForms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tq::ui {

void RegisterBidPatternForm(const MarketEnv& env);

class BidPatternForm : public QDialog {
public:
    BidPatternForm(MarketEnv env, long long generatorKey, const std::string& name);
    app::market::BidPattern& Model() { return *m_model; }
    QTableWidget* DayGrid() const { return m_day; }
    // blockChosen: a block was just chosen, which sizes its columns.
    void ShowGrids(bool blockChosen = false);
    void ShowCurve();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // The loaded unit shown: its block columns and list, OK and "Show Curve"
    // only for a unit with blocks, the pattern in the grids.
    void ShowUnit();
    void ApplyCheck();
    // Draws the request in the chart area in place of the chart before.
    void Draw(const app::PlotRequest& request);
    MarketEnv m_env;
    std::unique_ptr<app::market::BidPattern> m_model;
    QTableWidget *m_day, *m_week, *m_month;
    QComboBox *m_block, *m_year;
    QCheckBox* m_useFile;
    QLabel* m_file;
    QWidget* m_chart;  // holds the drawn chart
    QPushButton *m_ok, *m_graph, *m_assign;
};

}  // namespace tq::ui
