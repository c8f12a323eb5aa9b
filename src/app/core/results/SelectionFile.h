// Plot selection files (.SEL): the selected elements of a view with their
// "Plot" marks, saved and loaded by matching key columns against the
// available list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/results/ElementListModel.h"

namespace tq::app {

class Prompt;

// "PlotAndReport_Options_Bus.SEL" ... ; "" for kinds without selection files.
std::string SelectionFileName(ElementKind kind);
// "FORMAT: BusID, Plot." ...
std::string SelectionHeader(ElementKind kind);
// Columns of the list that identify an entry in the file, in field order.
std::vector<std::string> SelectionKeyColumns(ElementKind kind);

// Writes the selected list (header line, then one quoted line per entry).
// False with `error` naming the file.
bool SaveSelection(const std::string& path, const ElementListModel& model, std::string& error);
// Replaces the selected list from a file: the model's selected entries go
// back first, then each record moves the first matching available entry
// (key columns equal after trimming, letter case kept); "Yes" (trimmed, any
// case) marks it while fewer than ten are marked. Records that match
// nothing are dropped. False with `error` on a file that cannot be read or a
// record with too few fields (what was loaded before stays).
bool LoadSelection(const std::string& path, ElementListModel& model, std::string& error);

// The buttons' dialog: ask for the file (filter "(*.SEL)|*.SEL", case
// folder, proposed name); nullopt when cancelled. For saving the save dialog,
// which takes a name that does not exist yet.
std::optional<std::string> AskSelectionFile(ElementKind kind, const std::string& caseFolder, Prompt& prompt,
                                            bool saving = false);

// Splits a comma-separated line; double-quoted fields keep their commas.
std::vector<std::string> SplitQuotedFields(const std::string& line);

}  // namespace tq::app
