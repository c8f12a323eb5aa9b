// The CRR forms: "CRR Allocation" (frmFTRPair), "CRR Source & Sink Editor"
// (frmFTRDef) and "CRR Combination" (frmFTRCombination).
#pragma once

#include <QDialog>

#include <memory>

#include "app/core/market/ExternalLMP.h"
#include "app/core/market/FTRCombination.h"
#include "app/core/market/FTRDef.h"
#include "app/core/market/FTRPair.h"
#include "app/ui/market/MarketForms.h"
#include "app/ui/shell/DateField.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;

namespace tq::ui {

// MarketForms.cpp calls this with a local MarketEnv, so an opener registered here needs its own
// copy of env to outlive the call.
void RegisterCrrForms(const MarketEnv& env);

// One model serves both sides, source and sink, while the widgets exist once per side in a
// FrameWidgets.
class FTRDefForm : public QDialog {
public:
    explicit FTRDefForm(MarketEnv env);
    app::market::FTRDef& Model() { return *m_model; }
    void ShowAll();

private:
    struct FrameWidgets {
        QListWidget* names;
        QLabel *subType, *total;
        QTreeWidget* elements;
    };
    QWidget* MakeFrame(app::market::PNodeSide side, FrameWidgets& w);
    void ShowFrame(app::market::PNodeSide side);
    // Source gives m_src and any other value gives m_snk. The result is a reference, so a write
    // through it lands in the member.
    FrameWidgets& Of(app::market::PNodeSide side) { return side == app::market::PNodeSide::Source ? m_src : m_snk; }
    MarketEnv m_env;
    std::unique_ptr<app::market::FTRDef> m_model;
    // These pointers have no initialiser, so the constructor must set them before anything reads
    // them.
    QTreeWidget *m_buses, *m_areas, *m_zones;
    // The braces set the pointers in both structs to null until the frames are built.
    FrameWidgets m_src{}, m_snk{};
    bool m_filling = false;
};

class FTRPairForm : public QDialog {
public:
    explicit FTRPairForm(MarketEnv env);
    // The reference points into m_model and dies with the form, so a caller must not keep it
    // longer.
    app::market::FTRPair& Model() { return *m_model; }
    QTreeWidget* CRRs() const { return m_crrs; }
    void ShowAll();

protected:
    // accept() and reject() both end in done(), so this one override meets either way of closing
    // the dialog.
    void done(int result) override;

private:
    void ShowCurrent();
    MarketEnv m_env;
    std::unique_ptr<app::market::FTRPair> m_model;
    QTreeWidget *m_crrs, *m_sources, *m_sinks, *m_curSources, *m_curSinks;
    QLineEdit *m_id, *m_title, *m_mw;
    DateField *m_start, *m_end;
    QComboBox *m_pattern, *m_type;
    QGroupBox* m_frame;
    bool m_closed = false;
};

class FTRCombinationForm : public QDialog {
public:
    explicit FTRCombinationForm(MarketEnv env);
    app::market::FTRCombination& Model() { return *m_model; }
    void ShowAll();

private:
    void TakeChecks();
    void ShowCandidate();
    MarketEnv m_env;
    std::unique_ptr<app::market::FTRCombination> m_model;
    QTreeWidget *m_sources, *m_sinks, *m_candidates, *m_curSources, *m_curSinks;
    QLineEdit *m_base, *m_mw;
    DateField *m_start, *m_end;
    QGroupBox* m_frame;
    bool m_filling = false;
};

class ExternalLMPForm : public QDialog {
public:
    explicit ExternalLMPForm(MarketEnv env);
    app::market::ExternalLMP& Model() { return *m_model; }
    QTreeWidget* Nodes() const { return m_nodes; }
    void ShowNodes();
    void TakeChecks();

private:
    MarketEnv m_env;
    std::unique_ptr<app::market::ExternalLMP> m_model;
    QTreeWidget* m_nodes;
    QLabel* m_status;
};

}  // namespace tq::ui
