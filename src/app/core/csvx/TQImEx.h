// The logic of the Import and Export dialog: its category and item lists,
// the note of the selected item, and Import/Export dispatched by the visible
// texts to the catalogue's readers and writers (or to what the entries
// without an exchange do).
#pragma once

#include "app/core/csvx/Catalogue.h"

#include <string>
#include <vector>

namespace tq::csvx {

class TQImEx {
public:
    // strCat: the category selected at load ("" selects none; "Ownership"
    // from the owner editor).
    TQImEx(const Catalogue& catalogue, const std::string& strCat);

    const std::vector<std::string>& Categories() const { return m_catalogue.Categories(); }
    const std::vector<std::string>& Items() const { return m_items; }
    const std::string& Notes() const { return m_notes; }
    int SelectedCategory() const { return m_category; }
    int SelectedItem() const { return m_item; }
    std::string CategoryText() const;
    std::string ItemText() const;

    // lstCat_Click: fills the item list (the first item selected).
    void SelectCategory(int index);
    // lstItem_Click: shows the item's note.
    void SelectItem(int index);
    // Selects by text (false when there is no such category or item).
    bool SelectCategory(const std::string& text);
    bool SelectItem(const std::string& text);

    // The buttons.
    Outcome Import(ExchangeEnv& env) const;
    Outcome Export(ExchangeEnv& env) const;

private:
    const Catalogue& m_catalogue;
    int m_category = -1;
    int m_item = -1;
    std::vector<std::string> m_items;
    std::string m_notes;
};

}  // namespace tq::csvx
