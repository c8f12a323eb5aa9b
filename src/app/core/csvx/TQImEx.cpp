/*
 * Keeps the dialog's selection as two indexes and turns it into an import or export. Choosing a
 * category reloads the items from the catalogue and moves on to the first one, which in turn sets
 * the note. Import and Export read the selection back as text, answer certain pairs themselves and
 * pass the rest to the matching catalogue entry.
 */
#include "app/core/csvx/TQImEx.h"

#include "app/core/shell/ShellHost.h"
#include "common/TextCase.h"

namespace tq::csvx {

using app::MsgButtons;
using app::MsgIcon;

// The catalogue is kept by reference, so it must outlive this object.
TQImEx::TQImEx(const Catalogue& catalogue, const std::string& strCat) : m_catalogue(catalogue) {
    if (!TrimBlanks(strCat).empty()) SelectCategory(strCat);
}

std::string TQImEx::CategoryText() const {
    return m_category >= 0 ? Categories()[static_cast<std::size_t>(m_category)] : std::string();
}

std::string TQImEx::ItemText() const {
    return m_item >= 0 ? m_items[static_cast<std::size_t>(m_item)] : std::string();
}

void TQImEx::SelectCategory(int index) {
    if (index < 0 || index >= static_cast<int>(Categories().size())) return;
    m_category = index;
    m_items = m_catalogue.Items(CategoryText());
    // The old index belongs to the previous list; if kept with an empty new list, ItemText would
    // read past its end.
    m_item = -1;
    if (!m_items.empty()) SelectItem(0);  // the note stays when no item is selected
}

void TQImEx::SelectItem(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    m_item = index;
    m_notes = m_catalogue.Note(CategoryText(), ItemText());
}

// The match is exact, case included, and the first of equal names wins.
bool TQImEx::SelectCategory(const std::string& text) {
    for (std::size_t i = 0; i < Categories().size(); ++i)
        if (Categories()[i] == text) {
            SelectCategory(static_cast<int>(i));
            return true;
        }
    return false;
}

bool TQImEx::SelectItem(const std::string& text) {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == text) {
            SelectItem(static_cast<int>(i));
            return true;
        }
    return false;
}

Outcome TQImEx::Import(ExchangeEnv& env) const {
    const std::string category = CategoryText(), item = ItemText();
    if (category == "Area" && item == "Load Profile Statistics") {
        env.prompt.MessageBox("No import is provided for this function.", MsgButtons::OK, MsgIcon::Exclamation);
        return Outcome::Message;
    }
    if (category == "Miscellaneous" && item == "Post-contingency Events - PSS/E") {
        app::FormRequest request;
        request.form = "frmPostContImportPSSE";
        request.caption = item;
        // An unset openForm and one that returns false both end as NotAvailable.
        if (env.openForm && env.openForm(request)) return Outcome::Message;
        return Outcome::NotAvailable;
    }
    const CatalogueEntry* entry = m_catalogue.Find(category, item);
    if (entry == nullptr) return Outcome::Nothing;
    return StartImport(env, *entry, item);
}

Outcome TQImEx::Export(ExchangeEnv& env) const {
    const std::string category = CategoryText(), item = ItemText();
    // Only this pair is answered here; "Load Profile Statistics", which Import turns away, goes on
    // to the catalogue lookup.
    if (category == "Miscellaneous" && item == "Post-contingency Events - PSS/E") {
        env.prompt.MessageBox("No export is provide for this function.", MsgButtons::OK, MsgIcon::Exclamation);
        return Outcome::Message;
    }
    const CatalogueEntry* entry = m_catalogue.Find(category, item);
    if (entry == nullptr) return Outcome::Nothing;
    return StartExport(env, *entry, item);
}

}  // namespace tq::csvx
