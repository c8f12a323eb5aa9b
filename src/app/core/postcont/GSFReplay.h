// The output recording's GSF block replayed without the form: the block's
// lists and reporting format over the case's GSF.bin, then "Report" to the
// block's file.
#pragma once

#include "app/core/results/MacroReplay.h"

namespace tq::app {

class GSFReport;
class Prompt;

// Takes the block's items into the report's lists (loaded from GSF.bin):
// each list becomes the block's items of that list in the block's order,
// flagged as recorded; the format "Injections as Rows" keeps the injections
// as rows, any other (or none) puts the constraints as rows. An item is found by its key; its columns come from
// GSF.bin. Throws std::runtime_error naming an item whose key is not in
// GSF.bin's list.
void ApplyGSFBlock(const AutoSettings& s, GSFReport& report);

// One GSF block whose export is "Report": loads GSF.bin of the case,
// applies the block and writes the report to the block's "File Name". An
// unreadable GSF.bin, no flagged constraint or injection, or a failed write
// shows the report form's box on `prompt` and the replay goes on. A block
// of another export writes nothing.
void ReplayGSF(const AutoSettings& s, AppContext& context, Prompt& prompt, ReplayContext& replay);

// Registers ReplayGSF for "GSF" blocks. Unattended replays, and every replay
// with logBoxes, write the boxes to the replay log ("GSF block: <text>").
void RegisterGSFReplay(ReplayRegistry& registry, AppContext& context, Prompt& prompt, bool logBoxes = false);

}  // namespace tq::app
