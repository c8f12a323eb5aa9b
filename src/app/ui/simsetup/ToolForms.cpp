// The merge of distributed runs and the single-hour analytical tool.
#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ResultChecks.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/simsetup/MergeCases.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/DateField.h"
#include "app/ui/shell/FitColumns.h"
#include "app/ui/shell/ListSort.h"
#include "app/ui/simsetup/SimsetupDialogs.h"

namespace tq::ui {

// Runs the merge dialog until it is closed. The MergeCases object holds the rows, the chosen kinds
// and the Monte Carlo mode, and the widgets mirror them: read() copies the boxes into it and
// show() redraws everything from it. Button handlers call read() first when they use or redraw
// that state, because show() would otherwise overwrite boxes ticked since the last read.
void ShowMergeCases(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    app::MergeCases logic(context, prompt);
    QDialog d(parent);
    d.setObjectName("frmMergeCaseResults");
    d.setWindowTitle("Merge Results from Distributed Processing");
    // The layout and the widgets made with new belong to the dialog through Qt parenthood, so they
    // go when d leaves scope and need no delete.
    auto* v = new QVBoxLayout(&d);
    auto* caption = new QLabel("Combine results from the following cases in the sequence of appearance : ", &d);
    caption->setObjectName("Label2");
    v->addWidget(caption);
    auto* list = new QTreeWidget(&d);
    list->setObjectName("ListView1");
    list->setHeaderLabels({"Case Path", "Start Date", "End Date", "# of Trials", "MC Seed"});
    list->setRootIsDecorated(false);
    // Several rows may be selected at once for Delete, while Up and Down insist on exactly one.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetColumnTwips(list, {4000, 1000, 1000, 1000, 1000});
    v->addWidget(list);
    auto* mc = new QCheckBox("Monte Carlo Simulation", &d);
    mc->setObjectName("chkMCSimulation");
    v->addWidget(mc);
    auto* files = new QGroupBox("File Selection", &d);
    auto* fg = new QGridLayout(files);
    // The position in this array is the merge kind: name i, MergeKindCaption(i) and logic.kinds[i]
    // must describe the same kind. A name left out would still compile and leave a null pointer at
    // the end, so change the array together with kMergeKinds.
    static constexpr std::array<const char*, app::kMergeKinds> kBoxNames = {
        "chkBus",          "chkBranch",   "chkGenerator", "chkInterface",   "chkContingency",
        "chkNomogram",     "chkDCLine",   "chkPhaseShifter", "chkLoadArea", "chkRegion",
        "chkOwner",        "chkPricingZone", "chkSystem"};
    std::array<QCheckBox*, app::kMergeKinds> boxes{};
    for (int i = 0; i < app::kMergeKinds; ++i) {
        boxes[static_cast<std::size_t>(i)] = new QCheckBox(app::MergeKindCaption(i), files);
        boxes[static_cast<std::size_t>(i)]->setObjectName(kBoxNames[static_cast<std::size_t>(i)]);
        // Five boxes to a grid row: kind 7 lands in row 1, column 2, both counted from 0.
        fg->addWidget(boxes[static_cast<std::size_t>(i)], i / 5, i % 5);
    }
    v->addWidget(files);
    auto* status = new QLabel("", &d);
    status->setObjectName("lblStatus");
    v->addWidget(status);
    // The text is repainted at once because the merge runs inside the click handler; setText alone
    // only schedules a paint, which would wait for the event loop.
    logic.status = [status](const std::string& t) {
        status->setText(Q(t));
        status->repaint();
    };
    // Pending events are processed without user input: a click cannot start
    // a second merge into the same files while one runs.
    logic.yield = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    logic.hourglass = BusyPointer::Hook;
    // Rebuilds the list so that item i is always logic.rows[i], the link selectedRows() depends
    // on. Clearing the list also drops the selection, so callers that want a row selected must set
    // it afterwards. The caption changes only when relabel is true.
    auto show = [&](bool relabel) {
        list->clear();
        for (const auto& r : logic.rows)
            list->addTopLevelItem(new QTreeWidgetItem({Q(r.folder), Q(r.startDate), Q(r.endDate), Q(r.trials), Q(r.seed)}));
        for (int i = 0; i < app::kMergeKinds; ++i) boxes[static_cast<std::size_t>(i)]->setChecked(logic.kinds[static_cast<std::size_t>(i)]);
        mc->setChecked(logic.monteCarlo);
        if (relabel) caption->setText(Q(logic.Caption()));
    };
    // Copies the boxes only. The rows need no copying back, since the handlers change them in
    // logic.rows first and then redraw.
    auto read = [&] {
        for (int i = 0; i < app::kMergeKinds; ++i) logic.kinds[static_cast<std::size_t>(i)] = boxes[static_cast<std::size_t>(i)]->isChecked();
        logic.monteCarlo = mc->isChecked();
    };
    // Gives positions in logic.rows. They come in the order Qt reports the selection, which need
    // not be top to bottom, and they go stale as soon as rows are added, moved or deleted.
    auto selectedRows = [&] {
        std::vector<std::size_t> rows;
        for (QTreeWidgetItem* item : list->selectedItems()) rows.push_back(static_cast<std::size_t>(list->indexOfTopLevelItem(item)));
        return rows;
    };
    auto row = new QHBoxLayout;
    v->addLayout(row);
    // The action is captured by value because the parameter is gone once add returns. The actions
    // themselves refer to locals of the enclosing function, which stay alive while exec() blocks.
    auto add = [&](const char* name, const char* text, std::function<void()> action) {
        auto* b = new QPushButton(text, &d);
        b->setObjectName(name);
        row->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, &d, [action] { action(); });
    };
    // A header click sorts the rows by that column's text (letter case
    // aside), ascending at the first click and then alternately; the sorted
    // order is the merge order. Selected rows stay selected as they move.
    bool descendingNext = false;
    // The rows themselves are sorted, not just the view, so that list positions and logic.rows
    // keep matching.
    QObject::connect(list->header(), &QHeaderView::sectionClicked, &d, [&](int column) {
        read();
        const bool descending = descendingNext;
        // One flag serves all the columns: a first click on Case Path sorts ascending, and a
        // following click on Start Date sorts descending.
        descendingNext = !descendingNext;
        // Column numbers follow the header labels, and the default branch covers column 0, the
        // case path. The explicit reference return type avoids copying a string at each
        // comparison.
        auto key = [column](const app::MergeRow& r) -> const std::string& {
            switch (column) {
                case 1: return r.startDate;
                case 2: return r.endDate;
                case 3: return r.trials;
                case 4: return r.seed;
                default: return r.folder;
            }
        };
        KeepSelections(&d, [&] {
            // A stable sort keeps rows with equal keys in their present order, so sorting by one
            // column and then another nests the two orders. Descending swaps the arguments instead
            // of negating the result, because a negated "less" would call equal keys smaller than
            // each other and break the rule std::stable_sort requires.
            std::stable_sort(logic.rows.begin(), logic.rows.end(), [&](const app::MergeRow& a, const app::MergeRow& b) {
                return descending ? SortLess(Q(key(b)), Q(key(a))) : SortLess(Q(key(a)), Q(key(b)));
            });
            show(false);
        });
    });
    add("cmdAdd", "Add", [&] {
        read();
        auto file = prompt.OpenFileDialog("Open", "*.mdb|*.mdb", context.ProjectLocation, app::kCaseDBName);
        if (!file) return;
        // The list is redrawn only when Add returns true, and the last row is then taken to be the
        // new one and made current. A false return leaves the list and its selection as they were.
        if (logic.Add(*file)) {
            show(true);
            list->setCurrentItem(list->topLevelItem(list->topLevelItemCount() - 1));
        }
    });
    add("cmdDelete", "Delete", [&] {
        read();
        // The positions are taken before Delete and used again after the redraw, when the old
        // selection no longer exists.
        const auto rows = selectedRows();
        logic.Delete(rows);
        show(true);
        // The row above the topmost removed one becomes the only selected row.
        if (!rows.empty()) {
            // With rows 2 and 4 deleted, top is 2 and row 1 becomes current. With row 0 among the
            // deleted there is no row above, so none is picked; testing top > 0 first also keeps
            // top - 1 from wrapping round, as the type is unsigned.
            const std::size_t top = *std::min_element(rows.begin(), rows.end());
            if (top > 0 && top - 1 < static_cast<std::size_t>(list->topLevelItemCount()))
                list->setCurrentItem(list->topLevelItem(static_cast<int>(top - 1)));
        }
    });
    auto move = [&](bool up) {
        read();
        const auto rows = selectedRows();
        // An empty selection gets the same message as a multiple one.
        if (rows.size() != 1) {
            prompt.MessageBox("Only one case should be selected. ");
            return;
        }
        if (logic.Move(rows[0], up)) {
            show(true);
            // Selects the moved row at its new place, so repeated clicks carry it along: row 3
            // moved up is selected again at 2. This needs Move to return true only when there is a
            // neighbour on that side, as the index is not checked here.
            list->setCurrentItem(list->topLevelItem(static_cast<int>(up ? rows[0] - 1 : rows[0] + 1)));
        }
    };
    add("cmdUp", "Up", [&] { move(true); });
    add("cmdDown", "Down", [&] { move(false); });
    // Changes the kind boxes alone, not the Monte Carlo box; the logic learns of it at the next
    // read().
    add("cmdSelectAll", "Select All", [&] { for (QCheckBox* b : boxes) b->setChecked(true); });
    add("cmdUnSeleAll", "Unselect All", [&] { for (QCheckBox* b : boxes) b->setChecked(false); });
    add("cmdExport", "Export", [&] {
        read();
        auto file = prompt.SaveFileDialog("Save As", "*.txt|*.txt", context.CasePath, "Merge_Log.txt");
        if (!file) return;
        try {
            // Notepad opens only after the export has finished without an exception. Both calls
            // are in the try block, so a failure thrown by either ends in the same message box.
            logic.Export(*file);
            app::OpenInNotepad(*file);
        } catch (const std::exception& e) {
            prompt.MessageBox("Error:" + app::VbDescribedText(app::ErrorDescription(e)), app::MsgButtons::OK,
                              app::MsgIcon::Information);
        }
    });
    add("cmdImport", "Import", [&] {
        // A case whose Monte Carlo row is neither 0 nor 1 keeps the mode the box shows.
        read();
        auto file = prompt.OpenFileDialog("Open", "(*.txt)|*.txt", context.CasePath, "Merge_Log.txt");
        if (!file) return;
        try {
            logic.Import(*file);
        } catch (const std::exception& e) {
            prompt.MessageBox("Error:" + app::VbDescribedText(app::ErrorDescription(e)), app::MsgButtons::OK,
                              app::MsgIcon::Information);
        }
        // Runs after a failed import too, so the dialog shows whatever rows and modes the logic
        // holds at that point. The caption is left alone.
        show(false);
    });
    add("cmdHelp", "?", [&] { prompt.MessageBox(app::MergeCases::RulesText(), app::MsgButtons::OK, app::MsgIcon::Information); });
    add("cmdMerge", "Merge", [&] {
        read();
        logic.Merge();
    });
    add("cmdCancel", "Close", [&] { d.accept(); });
    // The first fill takes the boxes from the logic's starting values, so the two agree before the
    // user touches anything.
    show(false);
    d.resize(900, 450);
    d.exec();
}

// Runs the single-hour tool in a dialog. The hour controls feed the logic through readHour(), the
// option buttons refill the two lists, and the report buttons write a file from the ticked
// entries. Open comes first, since the date field and lists start from the logic's values; if it
// throws, the message is shown and no dialog appears.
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
    hourFrame->setObjectName("Frame2");
    auto* hl = new QHBoxLayout(hourFrame);
    auto* date = new DateField(QDate(logic.year, logic.month, logic.day), hourFrame);
    date->setObjectName("DTPicker1");
    auto* clock = new QComboBox(hourFrame);
    clock->setObjectName("comboHour");
    for (int i = 1; i <= 12; ++i) clock->addItem(QString::number(i) + ":00");
    // Index 11 is 12:00, which together with AM below makes the starting time 12:00 AM.
    clock->setCurrentIndex(11);
    auto* am = new QRadioButton("AM", hourFrame);
    am->setObjectName("HourOpt0");
    auto* pm = new QRadioButton("PM", hourFrame);
    pm->setObjectName("HourOpt1");
    am->setChecked(true);
    auto* hourOfYear = new QLineEdit(hourFrame);
    hourOfYear->setObjectName("txtHour");
    hourOfYear->setReadOnly(true);
    auto* trial = new QComboBox(hourFrame);
    trial->setObjectName("cmbMonteCarlo");
    for (const auto& t : app::TrialChoices(logic.Settings())) trial->addItem(Q(t));
    // The trial can be chosen only when the case settings have Monte Carlo on; otherwise the box
    // shows its choice greyed out.
    trial->setEnabled(logic.Settings().monteCarlo);
    for (QWidget* w : std::initializer_list<QWidget*>{date, clock, am, pm, new QLabel("Hour of Year:"), hourOfYear,
                                                      new QLabel("Monte Carlo:"), trial})
        hl->addWidget(w);
    v->addWidget(hourFrame);
    // The chosen hour; the date and hour only show their hour of the year
    // (the lists keep the year of the last analysis).
    auto readHour = [&] {
        logic.year = date->date().year();
        logic.month = date->date().month();
        logic.day = date->date().day();
        logic.clock = clock->currentIndex() + 1;
        logic.pm = pm->isChecked();
        // "All" is passed on as 0 and any other choice as its position plus one, so the third
        // entry gives 3. Numbered trials must therefore stay in order at the front of the list. An
        // empty box has index -1 and also gives 0.
        logic.trial = trial->currentText() == "All" ? 0 : trial->currentIndex() + 1;
        hourOfYear->setText(QString::number(app::AnalysisHourOfYear(logic.month, logic.day, logic.year, logic.clock, logic.pm)));
    };
    // Sets the logic and the hour-of-year box once before the signals are connected. The trial box
    // has no handler of its own; its value is picked up by the next readHour().
    readHour();
    date->OnDateChanged([&](const QDate&) { readHour(); });
    QObject::connect(clock, &QComboBox::currentIndexChanged, &d, [&] { readHour(); });
    // Watching PM alone is enough: the two buttons share a parent and exclude each other, so PM
    // toggles on either choice.
    QObject::connect(pm, &QRadioButton::toggled, &d, [&] { readHour(); });

    // Report lists with check boxes, sorted by their text; a header click
    // sorts by that column, one direction toggle per list.
    auto makeList = [&](QGroupBox* frame, const char* name) {
        auto* l = new QTreeWidget(frame);
        l->setObjectName(name);
        l->setRootIsDecorated(false);
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->header()->setStretchLastSection(false);
        EnableHeaderSort(l);
        return l;
    };
    auto makeCombo = [&](QGroupBox* frame, const char* name) {
        auto* c = new QComboBox(frame);
        c->setObjectName(name);
        return c;
    };
    auto* lmpFrame = new QGroupBox("LMP Decomposition", &d);
    lmpFrame->setObjectName("Frame1");
    auto* lv = new QVBoxLayout(lmpFrame);
    auto* lmpKinds = new QHBoxLayout;
    lv->addLayout(lmpKinds);
    auto* lmpList = makeList(lmpFrame, "lvwLMP");
    lv->addWidget(lmpList);
    auto* lmpLines = makeCombo(lmpFrame, "CombLMP");
    lv->addWidget(lmpLines);
    auto* cong = new QPushButton("LMP Congestion Analysis", lmpFrame);
    cong->setObjectName("CongReport");
    lv->addWidget(cong);
    auto* flowFrame = new QGroupBox("Flow Decomposition", &d);
    flowFrame->setObjectName("Frame3");
    auto* fv = new QVBoxLayout(flowFrame);
    auto* flowKinds = new QHBoxLayout;
    fv->addLayout(flowKinds);
    auto* flowList = makeList(flowFrame, "lvwFlow");
    fv->addWidget(flowList);
    auto* flowLines = makeCombo(flowFrame, "CombConstr");
    fv->addWidget(flowLines);
    auto* flow = new QPushButton("Flow Analysis", flowFrame);
    flow->setObjectName("FlowReport");
    fv->addWidget(flow);
    auto* lists = new QHBoxLayout;
    lists->addWidget(lmpFrame);
    lists->addWidget(flowFrame);
    v->addLayout(lists);

    // Column captions and widths in twips (a width of 0 hides the column).
    struct Column {
        const char* caption;
        int twips;
    };
    using Columns = std::vector<Column>;
    auto fillList = [&](QTreeWidget* list, QComboBox* lines, const std::vector<app::SingleHourTool::Entry>& entries,
                        const Columns& columns, bool refillLines = true) {
        list->clear();
        QStringList headers;
        for (const Column& c : columns) headers << c.caption;
        list->setHeaderLabels(headers);
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            const int twips = columns[static_cast<std::size_t>(i)].twips;
            // Set for each column in both directions, because the same tree is reused: a column
            // hidden for one option must come back for the next.
            list->setColumnHidden(i, twips == 0);
            // There are 15 twips to a pixel at 96 dots per inch, and the division drops the
            // remainder: 1000 twips become 66 pixels.
            if (twips > 0) list->setColumnWidth(i, twips / 15);
        }
        if (refillLines) lines->clear();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            QStringList texts{Q(e.text)};
            // Column 0 is the entry's text and column c is cols[c - 1], so each entry needs at
            // least one fewer cols value than there are columns, hidden ones included.
            for (std::size_t c = 1; c < columns.size(); ++c) texts << Q(e.cols[c - 1]);
            auto* item = AddSortRow(list, texts);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            // Stores the entry's index in the item, since sorting moves rows and the row number
            // then no longer says which entry it is.
            item->setData(0, Qt::UserRole, static_cast<int>(i));
            if (refillLines) lines->addItem(Q(e.line));
        }
        if (refillLines && lines->count() > 0) lines->setCurrentIndex(0);
    };
    const Columns busColumns{{"BusID", 1000}, {"BusName", 1400}, {"BasekV", 900}};
    const Columns lineColumns{{"FromBus", 1000}, {"ToBus", 1000}, {"CKT", 1000}, {"", 0}};
    // An option set from code selects it and refills its list; at opening
    // the lists already hold the buses and lines.
    auto option = [&](QHBoxLayout* row, QWidget* frame, const char* name, const char* caption, const char* kind,
                      const Columns& columns, bool lmp, bool checked) {
        auto* b = new QRadioButton(caption, frame);
        b->setObjectName(name);
        row->addWidget(b);
        // Checked before the signal is connected, so the starting options do not trigger a refill;
        // the two fillList calls after the options do the first fill instead.
        b->setChecked(checked);
        // The kind, columns and lmp values are copied because they are parameters of option, which
        // has returned by the time the button is clicked. The rest is captured by reference from
        // the enclosing function.
        QObject::connect(b, &QRadioButton::toggled, &d, [&, kind, columns, lmp](bool on) {
            // Choosing a button also switches the former one off, which fires this signal too;
            // only the one going on does the work.
            if (!on) return;
            readHour();
            // A result file that cannot be read leaves its list empty, unreported.
            if (lmp) {
                // Wrapped in std::string so that the text is compared, not the pointers.
                if (std::string(kind) == "Generator") {
                    // The generator files must be there; the check also
                    // reads whether the run saved generator keys. Without
                    // them the list is left empty; the drop-down keeps its lines.
                    if (!app::CheckResultFiles(context, "Generator", prompt)) {
                        logic.lmpList.clear();
                        fillList(lmpList, lmpLines, logic.lmpList, columns, false);
                        return;
                    }
                    // Must follow the check, which updates the flag in the context, and come
                    // before the list is filled.
                    logic.UseSaveGeneratorKey(context.SaveGeneratorKey);
                }
                logic.FillLMPList(kind);
            } else {
                logic.FillFlowList(kind);
            }
            fillList(lmp ? lmpList : flowList, lmp ? lmpLines : flowLines, lmp ? logic.lmpList : logic.flowList,
                     columns);
        });
    };
    option(lmpKinds, lmpFrame, "OptBus", "Bus", "Bus", busColumns, true, true);
    option(lmpKinds, lmpFrame, "OptGenerator", "Generator", "Generator",
           {{"BusID", 1000}, {"GeneratorName", 1400}, {"GenID", 900}}, true, false);
    option(lmpKinds, lmpFrame, "optArea", "Load Area", "Area", {{"AreaID", 1000}, {"AreaName", 1400}, {"RegionName", 900}},
           true, false);
    option(flowKinds, flowFrame, "OptLine", "Line", "Branch", lineColumns, false, true);
    option(flowKinds, flowFrame, "OptCont", "Contingency", "Contingency",
           {{"ContName", 1300}, {"FrBus", 800}, {"ToBus", 800}, {"CKT", 600}}, false, false);
    // Only the first column shows. The zero-width ones hide the columns that Line and Contingency
    // use in the same tree.
    option(flowKinds, flowFrame, "OptInterface", "Interface", "Interface",
           {{"InterfaceName", 3300}, {"", 0}, {"", 0}, {"", 0}}, false, false);
    option(flowKinds, flowFrame, "OptNomo", "Nomogram", "Nomogram", {{"NomogramName", 3300}, {"", 0}, {"", 0}, {"", 0}},
           false, false);
    fillList(lmpList, lmpLines, logic.lmpList, busColumns);
    fillList(flowList, flowLines, logic.flowList, lineColumns);

    // The ticked entries in the list's order as it shows (sorted).
    auto ticked = [](QTreeWidget* list) {
        // Returns entry indices, not row numbers: if entries 2, 0, 1 show in that order and the
        // first and last are ticked, the result is 2, 1. The indices fit only the list the logic
        // holds now, so any change to that list needs a fillList call.
        std::vector<std::size_t> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
                out.push_back(static_cast<std::size_t>(list->topLevelItem(i)->data(0, Qt::UserRole).toInt()));
        return out;
    };
    auto report = [&](bool lmp) {
        const auto items = ticked(lmp ? lmpList : flowList);
        // The number of ticks is checked before a file name is asked for, so a refused choice
        // costs the user no further dialog.
        if (auto refuse = app::SingleHourTool::CheckTicks(items.size(), lmp)) {
            prompt.MessageBox(*refuse, app::MsgButtons::OK, app::MsgIcon::Exclamation);
            return;
        }
        auto file = prompt.SaveFileDialog("Save As", "*.csv|*.csv", context.CasePath, lmp ? "LMP_Report.csv" : "Flow_Report.csv");
        if (!file) return;
        // Read again just before writing, mainly for the trial, which may have changed without any
        // signal reaching the logic.
        readHour();
        std::vector<app::SingleHourTool::Notice> messages;
        // Qt stacks override cursors, so this call needs exactly one matching restore.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool ok = lmp ? logic.WriteLMPReport(*file, items, messages) : logic.WriteFlowReport(*file, items, messages);
        // The report's boxes come under the hourglass, which goes back
        // before the spreadsheet opens the file.
        for (const auto& m : messages) prompt.MessageBox(m.text, app::MsgButtons::OK, m.icon);
        QApplication::restoreOverrideCursor();
        // The messages are shown whether or not the report succeeded, but the file is opened only
        // on success.
        if (ok) app::OpenInExcel(*file, prompt);
    };
    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton("Close", &d);
    close->setObjectName("cmdClose");
    buttons->addStretch();
    buttons->addWidget(close);
    v->addLayout(buttons);
    QObject::connect(cong, &QPushButton::clicked, &d, [&] { report(true); });
    QObject::connect(flow, &QPushButton::clicked, &d, [&] { report(false); });
    QObject::connect(close, &QPushButton::clicked, &d, &QDialog::accept);
    d.resize(1000, 600);
    // Blocks until the dialog closes, which keeps the logic and the helper lambdas alive for the
    // handlers that refer to them.
    d.exec();
}

}  // namespace tq::ui
