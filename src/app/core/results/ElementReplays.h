// Replay steps of the network-element views: each block loads a fresh view
// (settings, lists and defaults of its kind), takes the block's year,
// trial, dates, options, variables and items, and presses the block's
// button through the same procedures as the form.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/core/results/ElementListModel.h"
#include "app/core/results/MacroFormat.h"
#include "app/core/results/MacroReplay.h"
#include "app/core/results/PlotRequest.h"

namespace tq::app {

struct AppContext;
class Prompt;

// Splits a recorded "Item" value at every "," and trims each column.
std::vector<std::string> SplitItem(const std::string& item);
// The selected rows of a block's items: "ALL" as first column stops and
// reports `all`; each other item becomes a row of its columns, the last
// recorded column (after the kind's list columns) its Plot flag.
std::vector<ElementRow> ItemRows(ElementKind kind, const std::vector<std::string>& items, bool& all);
// The same for lists of `columns` columns.
std::vector<ElementRow> ItemRows(std::size_t columns, const std::vector<std::string>& items, bool& all);

// Registers the element blocks: "BUS", "TransmissionLine", "Contingency", "Interface", "Nomogram", "PAR",
// "HVDC", "Generator" and the aggregate kinds. Boxes of the procedures go to `prompt` (a logging prompt
// in batch runs and from the command line); charts to `charts`.
void RegisterElementReplays(ReplayRegistry& registry, AppContext& context, Prompt& prompt, ChartWindows& charts);
// The same with chart windows the steps keep alive. With `logBoxes` (runs
// without a window: the command line), and in every unattended replay (a
// batch run), each box of a block becomes a line of the replay log naming
// the block, and questions are answered No.
void RegisterElementReplays(ReplayRegistry& registry, AppContext& context, Prompt& prompt,
                            std::shared_ptr<ChartWindows> charts, bool logBoxes = false);

// The blocks registered above.
void ReplayBus(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
               ChartWindows& charts);
void ReplayLine(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
                ChartWindows& charts);
void ReplayNomogram(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
                    ChartWindows& charts);
void ReplayInterface(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
                     ChartWindows& charts);
void ReplayContingency(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
                       ChartWindows& charts);
// "Generator": items found by name in the available list ("YES" in the
// second column marks one for the chart); an unknown name is skipped.
void ReplayGenerator(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
                     ChartWindows& charts);
// "Area", "PricingZone", "Region", "System" and "Owner" (setType 1..5).
void ReplayAggregate(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
                     ChartWindows& charts);
// "PAR" and "HVDC".
void ReplayShifterOrDCLine(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
                           ChartWindows& charts);

}  // namespace tq::app
