// The catalogue of exchange kinds: every entry of the Import and Export
// dialog with its kind, proposed file, keyword, file forms, the lines its
// reader skips, its note, and the reader and writer registered for it. One
// table for the dialog, the command line and the tests.
#pragma once

#include "app/core/csvx/ExchangeProtocol.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tq::csvx {

struct CatalogueEntry;

// A reader or writer of one kind. item is the dialog's item text (the
// temporal-data kind serves every item of its category with it).
using Exchange = std::function<Outcome(ExchangeEnv& env, const CatalogueEntry& entry, const std::string& item)>;

struct CatalogueEntry {
    std::string category;
    std::string item;      // "*": every item of the category (Temporal Data)
    std::string kind;      // "GeneratorListCsv"
    std::string file;      // proposed file name ("Temporal_Data-" + item + ".csv" for temporal data)
    std::string keyword;   // of line 1; empty when the file has no keyword line
    std::string written;   // Q2, Q1, P, H, or empty: no writer
    std::string read;      // Ff, Fs, Lf, Ls, Nf, Ns, or empty: no reader
    bool readerDropsExtension = false;  // the reader proposes the name without ".csv"
    std::string tables;    // main tables the reader writes
    bool listed = true;    // offered by the dialog's item list
    int linesSkipped = -1; // lines before the first record (-1: the kind's reader knows)
    Exchange reader;       // empty: not built
    Exchange writer;       // empty: not built

    // Reader/writer names: Import/Export + kind less its "Csv".
    std::string Name() const;
    // The proposed file of the item for the open (reader) or save dialog.
    std::string ProposedFile(const std::string& itemText, bool forReader) const;
};

// The dialog's separator category (32 "-") and the CRR separator item (39 "-").
const std::string& CategorySeparator();
const std::string& CrrSeparator();

class Catalogue {
public:
    // The entries in dialog order, without readers and writers.
    Catalogue();

    const std::vector<CatalogueEntry>& Entries() const { return m_entries; }
    // The categories of the dialog in order (separators included).
    const std::vector<std::string>& Categories() const { return m_categories; }
    // The items the dialog lists for a category (none for a separator or unknown text).
    std::vector<std::string> Items(const std::string& category) const;
    // The note of an item ("" when it has none).
    std::string Note(const std::string& category, const std::string& item) const;
    // The entry of category and item (exact texts); nullptr when none.
    const CatalogueEntry* Find(const std::string& category, const std::string& item) const;
    const CatalogueEntry* FindKind(const std::string& kind) const;

    // Registers the reader or writer of a kind (replacing the one there).
    // Throws std::logic_error for a kind the catalogue does not hold.
    void RegisterReader(const std::string& kind, Exchange reader, int linesSkipped = -1);
    void RegisterWriter(const std::string& kind, Exchange writer);

private:
    CatalogueEntry& Entry(const std::string& kind);
    std::vector<CatalogueEntry> m_entries;
    std::vector<std::string> m_categories;
};

// The application's catalogue with every reader and writer built in this
// program registered (made once, on first use).
const Catalogue& ExchangeCatalogue();

// The registrations of the unit-data kinds.
void RegisterUnitKinds(Catalogue& catalogue);

// Starts the reader or writer of an entry. A kind whose reader or writer is
// not built answers "<item> is not available in this build." (exclamation).
Outcome StartImport(ExchangeEnv& env, const CatalogueEntry& entry, const std::string& item);

// The most hourly rows one date-range line of an area's date-keyed values may
// expand to (ten years of hours unless set); an import writes at most ten
// times that. The import fuzzer lowers it so that every input stays quick.
void SetRangeHoursPerLine(long long hours);
Outcome StartExport(ExchangeEnv& env, const CatalogueEntry& entry, const std::string& item);

}  // namespace tq::csvx
