// "Add New Case": a new case folder in the current project, from the
// template or from a reference case, registered and then opened.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tq::app {

class Tarvolen;

struct CaseNewInput {
    std::string name, creator, description;
    // The reference case: its folder, with or without the closing "/", or
    // the path of its case database; empty: a brand-new case.
    std::string referenceFolder;
    bool copyText = false;        // *.csv, *.txt, *.raw, *.sel, *.xlsx, *.rec
    bool copyInputBinaries = false;
    bool copyOutputBinaries = false;
    std::string projectKey;       // "B<ProjectID>A<WorkspaceID>" of the project node
};

// True when the case was made; false leaves the form open. Once the case is
// registered, `unloadForm` closes the form before the new case is selected
// in the tree (and so opened).
bool CreateCase(Tarvolen& window, const CaseNewInput& input, const std::function<void()>& unloadForm = {});
// The files copied from a reference folder, in order, by the chosen groups.
// TQStatus.txt comes only when both the text and the result files come;
// GSF.bin.key and BaseFlow.bin.key with GSF.bin and BaseFlow.bin.
std::vector<std::string> ReferenceFilesToCopy(const std::string& referenceFolder, const CaseNewInput& input);
// The case database of a reference case folder typed with its closing "/"
// (the database's name compared without regard to letter case); empty when
// there is none.
std::string ReferenceCaseDatabase(const std::string& reference);
// Writes the reference case line of a new case's ScenarioHistory.
void AddReferenceCaseHistory(const std::string& databasePath, const std::string& name, const std::string& user);
// Deletes the scenario engine's work databases of a case folder.
void DeleteTempCaseFiles(const std::string& caseFolder);

}  // namespace tq::app
