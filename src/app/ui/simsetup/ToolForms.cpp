// The merge of distributed runs and the single-hour analytical tool.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/MergeCases.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "app/ui/shell/DateField.h"
#include "app/ui/simsetup/SimsetupDialogs.h"

namespace tq::ui {

void ShowMergeCases(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    app::MergeCases logic(context, prompt);
    QDialog d(parent);
    d.setObjectName("frmMergeCaseResults");
    d.setWindowTitle("Merge Results from Distributed Processing");
    auto* v = new QVBoxLayout(&d);
    auto* caption = new QLabel("Combine results from the following cases in the sequence of appearance : ", &d);
    v->addWidget(caption);
    auto* list = new QTreeWidget(&d);
    list->setHeaderLabels({"Case Path", "Start Date", "End Date", "# of Trials", "MC Seed"});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->addWidget(list);
    auto* mc = new QCheckBox("Monte Carlo Simulation", &d);
    v->addWidget(mc);
    auto* files = new QGroupBox("File Selection", &d);
    auto* fg = new QGridLayout(files);
    std::array<QCheckBox*, app::kMergeKinds> boxes{};
    for (int i = 0; i < app::kMergeKinds; ++i) {
        boxes[static_cast<std::size_t>(i)] = new QCheckBox(app::MergeKindCaption(i), files);
        fg->addWidget(boxes[static_cast<std::size_t>(i)], i / 5, i % 5);
    }
    v->addWidget(files);
    auto* status = new QLabel("", &d);
    status->setObjectName("lblStatus");
    v->addWidget(status);
    logic.status = [status](const std::string& t) {
        status->setText(Q(t));
        status->repaint();
    };
    auto show = [&](bool relabel) {
        list->clear();
        for (const auto& r : logic.rows)
            list->addTopLevelItem(new QTreeWidgetItem({Q(r.folder), Q(r.startDate), Q(r.endDate), Q(r.trials), Q(r.seed)}));
        for (int i = 0; i < app::kMergeKinds; ++i) boxes[static_cast<std::size_t>(i)]->setChecked(logic.kinds[static_cast<std::size_t>(i)]);
        mc->setChecked(logic.monteCarlo);
        if (relabel) caption->setText(Q(logic.Caption()));
    };
    auto read = [&] {
        for (int i = 0; i < app::kMergeKinds; ++i) logic.kinds[static_cast<std::size_t>(i)] = boxes[static_cast<std::size_t>(i)]->isChecked();
        logic.monteCarlo = mc->isChecked();
    };
    auto selectedRows = [&] {
        std::vector<std::size_t> rows;
        for (QTreeWidgetItem* item : list->selectedItems()) rows.push_back(static_cast<std::size_t>(list->indexOfTopLevelItem(item)));
        return rows;
    };
    auto row = new QHBoxLayout;
    v->addLayout(row);
    auto add = [&](const char* name, const char* text, std::function<void()> action) {
        auto* b = new QPushButton(text, &d);
        b->setObjectName(name);
        row->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, &d, [action] { action(); });
    };
    add("cmdAdd", "Add", [&] {
        read();
        auto file = prompt.OpenFileDialog("Case", "*.mdb|*.mdb", context.ProjectLocation);
        if (!file) return;
        if (logic.Add(*file)) {
            show(true);
            list->setCurrentItem(list->topLevelItem(list->topLevelItemCount() - 1));
        }
    });
    add("cmdDelete", "Delete", [&] {
        read();
        logic.Delete(selectedRows());
        show(true);
    });
    auto move = [&](bool up) {
        read();
        const auto rows = selectedRows();
        if (rows.size() != 1) {
            prompt.MessageBox("Only one case should be selected. ");
            return;
        }
        if (logic.Move(rows[0], up)) {
            show(true);
            list->setCurrentItem(list->topLevelItem(static_cast<int>(up ? rows[0] - 1 : rows[0] + 1)));
        }
    };
    add("cmdUp", "Up", [&] { move(true); });
    add("cmdDown", "Down", [&] { move(false); });
    add("cmdSelectAll", "Select All", [&] { for (QCheckBox* b : boxes) b->setChecked(true); });
    add("cmdUnSeleAll", "Unselect All", [&] { for (QCheckBox* b : boxes) b->setChecked(false); });
    add("cmdExport", "Export", [&] {
        read();
        auto file = prompt.SaveFileDialog("Export", "*.txt|*.txt", context.CasePath, "Merge_Log.txt");
        if (!file) return;
        try {
            logic.Export(*file);
            app::OpenInNotepad(*file);
        } catch (const std::exception& e) {
            prompt.MessageBox(std::string("Error:") + e.what(), app::MsgButtons::OK, app::MsgIcon::Information);
        }
    });
    add("cmdImport", "Import", [&] {
        auto file = prompt.OpenFileDialog("Import", "(*.txt)|*.txt", context.CasePath);
        if (!file) return;
        logic.Import(*file);
        show(false);
    });
    add("cmdHelp", "?", [&] { prompt.MessageBox(app::MergeCases::RulesText(), app::MsgButtons::OK, app::MsgIcon::Information); });
    add("cmdMerge", "Merge", [&] {
        read();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        logic.Merge();
        QApplication::restoreOverrideCursor();
    });
    add("cmdCancel", "Close", [&] { d.accept(); });
    show(false);
    d.resize(900, 450);
    d.exec();
}

void ShowDebugTool(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    app::SingleHourTool logic(context.CaseConnection, context.CasePath);
    try {
        logic.Open();
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what());
        return;
    }
    QDialog d(parent);
    d.setObjectName("DebugTool");
    d.setWindowTitle("Analytical Tool");
    auto* v = new QVBoxLayout(&d);
    auto* hourFrame = new QGroupBox("Simulation Hour Selection", &d);
    auto* hl = new QHBoxLayout(hourFrame);
    auto* date = new DateField(QDate(logic.year, logic.month, logic.day), hourFrame);
    auto* clock = new QComboBox(hourFrame);
    for (int i = 1; i <= 12; ++i) clock->addItem(QString::number(i) + ":00");
    clock->setCurrentIndex(11);
    auto* am = new QRadioButton("AM", hourFrame);
    auto* pm = new QRadioButton("PM", hourFrame);
    am->setChecked(true);
    auto* hourOfYear = new QLabel(hourFrame);
    auto* trial = new QComboBox(hourFrame);
    for (const auto& t : app::TrialChoices(logic.Settings())) trial->addItem(Q(t));
    trial->setEnabled(logic.Settings().monteCarlo);
    for (QWidget* w : std::initializer_list<QWidget*>{date, clock, am, pm, new QLabel("Hour of Year:"), hourOfYear,
                                                      new QLabel("Monte Carlo:"), trial})
        hl->addWidget(w);
    v->addWidget(hourFrame);
    auto readHour = [&] {
        logic.year = date->date().year();
        logic.month = date->date().month();
        logic.day = date->date().day();
        logic.clock = clock->currentIndex() + 1;
        logic.pm = pm->isChecked();
        logic.trial = trial->currentIndex() + 1;
        hourOfYear->setText(QString::number(app::AnalysisHourOfYear(logic.month, logic.day, logic.year, logic.clock, logic.pm)));
    };
    readHour();
    date->OnDateChanged([&](const QDate&) { readHour(); });
    QObject::connect(clock, &QComboBox::currentIndexChanged, &d, [&] { readHour(); });
    QObject::connect(pm, &QRadioButton::toggled, &d, [&] { readHour(); });

    auto makeList = [&](QGroupBox* frame) {
        auto* l = new QTreeWidget(frame);
        l->setRootIsDecorated(false);
        l->setSortingEnabled(true);
        return l;
    };
    auto* lmpFrame = new QGroupBox("LMP Decomposition", &d);
    auto* lv = new QVBoxLayout(lmpFrame);
    auto* lmpKinds = new QHBoxLayout;
    lv->addLayout(lmpKinds);
    auto* lmpList = makeList(lmpFrame);
    lv->addWidget(lmpList);
    auto* flowFrame = new QGroupBox("Flow Decomposition", &d);
    auto* fv = new QVBoxLayout(flowFrame);
    auto* flowKinds = new QHBoxLayout;
    fv->addLayout(flowKinds);
    auto* flowList = makeList(flowFrame);
    fv->addWidget(flowList);
    auto* lists = new QHBoxLayout;
    lists->addWidget(lmpFrame);
    lists->addWidget(flowFrame);
    v->addLayout(lists);

    auto fillList = [&](QTreeWidget* list, const std::vector<app::SingleHourTool::Entry>& entries, QStringList headers) {
        list->clear();
        list->setHeaderLabels(headers);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            auto* item = new QTreeWidgetItem({Q(e.text), Q(e.cols[0]), Q(e.cols[1]), Q(e.cols[2])});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            item->setData(0, Qt::UserRole, static_cast<int>(i));
            list->addTopLevelItem(item);
        }
    };
    auto lmpOption = [&](const char* caption, const char* kind, QStringList headers, bool checked) {
        auto* b = new QRadioButton(caption, lmpFrame);
        lmpKinds->addWidget(b);
        QObject::connect(b, &QRadioButton::toggled, &d, [&, kind, headers](bool on) {
            if (!on) return;
            readHour();
            const std::string msg = logic.FillLMPList(kind);
            if (!msg.empty()) prompt.MessageBox(msg);
            fillList(lmpList, logic.lmpList, headers);
        });
        if (checked) b->setChecked(true);
    };
    auto flowOption = [&](const char* caption, const char* kind, QStringList headers, bool checked) {
        auto* b = new QRadioButton(caption, flowFrame);
        flowKinds->addWidget(b);
        QObject::connect(b, &QRadioButton::toggled, &d, [&, kind, headers](bool on) {
            if (!on) return;
            readHour();
            const std::string msg = logic.FillFlowList(kind);
            if (!msg.empty()) prompt.MessageBox(msg);
            fillList(flowList, logic.flowList, headers);
        });
        if (checked) b->setChecked(true);
    };
    fillList(lmpList, logic.lmpList, {"BusID", "BusName", "BasekV", ""});
    fillList(flowList, logic.flowList, {"FromBus", "ToBus", "CKT", ""});
    lmpOption("Bus", "Bus", {"BusID", "BusName", "BasekV", ""}, false);
    lmpOption("Generator", "Generator", {"BusID", "GeneratorName", "GenID", ""}, false);
    lmpOption("Load Area", "Area", {"AreaID", "AreaName", "RegionName", ""}, false);
    flowOption("Line", "Branch", {"FromBus", "ToBus", "CKT", ""}, false);
    flowOption("Contingency", "Contingency", {"ContName", "FrBus", "ToBus", "CKT"}, false);
    flowOption("Interface", "Interface", {"InterfaceName", "", "", ""}, false);
    flowOption("Nomogram", "Nomogram", {"NomogramName", "", "", ""}, false);

    auto ticked = [](QTreeWidget* list) {
        std::vector<std::size_t> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
                out.push_back(static_cast<std::size_t>(list->topLevelItem(i)->data(0, Qt::UserRole).toInt()));
        std::sort(out.begin(), out.end());
        return out;
    };
    auto report = [&](bool lmp) {
        const auto items = ticked(lmp ? lmpList : flowList);
        if (auto refuse = app::SingleHourTool::CheckTicks(items.size(), lmp)) {
            prompt.MessageBox(*refuse, app::MsgButtons::OK, app::MsgIcon::Exclamation);
            return;
        }
        auto file = prompt.SaveFileDialog("Report", "*.csv|*.csv", context.CasePath, lmp ? "LMP_Report.csv" : "Flow_Report.csv");
        if (!file) return;
        readHour();
        std::vector<std::string> messages;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool ok = lmp ? logic.WriteLMPReport(*file, items, messages) : logic.WriteFlowReport(*file, items, messages);
        QApplication::restoreOverrideCursor();
        for (const auto& m : messages) prompt.MessageBox(m);
        if (ok) app::OpenInExcel(*file, prompt);
    };
    auto* buttons = new QHBoxLayout;
    auto* cong = new QPushButton("LMP Congestion Analysis", &d);
    auto* flow = new QPushButton("Flow Analysis", &d);
    auto* close = new QPushButton("Close", &d);
    buttons->addWidget(cong);
    buttons->addWidget(flow);
    buttons->addStretch();
    buttons->addWidget(close);
    v->addLayout(buttons);
    QObject::connect(cong, &QPushButton::clicked, &d, [&] { report(true); });
    QObject::connect(flow, &QPushButton::clicked, &d, [&] { report(false); });
    QObject::connect(close, &QPushButton::clicked, &d, &QDialog::accept);
    d.resize(1000, 600);
    d.exec();
}

}  // namespace tq::ui
