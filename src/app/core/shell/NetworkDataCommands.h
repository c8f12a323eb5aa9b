// The main window's network data commands: import of a PSS/E RAW or PSLF EPC
// file into the open case, after the checks that must pass before anything
// of the case is deleted, and the reporting of the importer's warnings.
#pragma once

#include <optional>
#include <string>

namespace tq::app {

class Prompt;

// The readers that do the work (the exchange subsystem; fakes in tests).
class NetworkImporters {
public:
    virtual ~NetworkImporters() = default;
    // Each returns the number of warnings it logged.
    virtual int ImportPSSERAW(const std::string& file, const std::string& version) = 0;
    virtual int ImportPSLFEPC(const std::string& file, bool append, const std::string& version) = 0;
};

// The change code and system MVA base of a RAW file's first record (a field
// left blank takes the format's default: 0 and 100 MVA); nullopt when a field
// given is no number. Throws when the file cannot be opened or has no record.
struct RawFirstRecord {
    int changeCode = 0;
    double baseMVA = 0.0;
};
std::optional<RawFirstRecord> ReadRawFirstRecord(const std::string& file);

// Import > PSS/E V26/V30/V32. Returns true when the importer ran.
bool ImportPSSERawFile(Prompt& prompt, NetworkImporters& importers, const std::string& caseFolder,
                       const std::string& version);
// Import > PSLF V14..V18.
bool ImportPSLFEpcFile(Prompt& prompt, NetworkImporters& importers, const std::string& caseFolder,
                       const std::string& version);

}  // namespace tq::app
