/*
 * Keeps the columns and rows of a report list in two plain vectors and reaches cells by row and
 * column number. Insertions, deletions and sorting change the vectors silently. Changes of focus,
 * selection and check box run through SetItemState, which stores the new bits and then lets
 * Changed call the owner's handler. That handler may alter the list, so no row reference is held
 * across a call to it.
 */
#include "ListCtrl.h"

#include <algorithm>
#include <numeric>

int CListCtrl::InsertColumn(int index, const std::string& text, int format, int width) {
    // An index out of range appends, and the returned index tells where the column really went.
    if (index < 0 || index > int(Columns.size())) index = int(Columns.size());
    Column c;
    c.text = text;
    c.format = format;
    c.width = width;
    Columns.insert(Columns.begin() + index, c);
    for (Row& r : Rows) r.texts.resize(Columns.size());
    return index;
}

void CListCtrl::SetHeaderItem(int column, int format, int image, bool imageOnRight) {
    if (column < 0 || column >= int(Columns.size())) return;
    Columns[size_t(column)].format = format;
    Columns[size_t(column)].image = image;
    Columns[size_t(column)].imageOnRight = imageOnRight;
}

int CListCtrl::InsertItem(int index, const std::string& text, int image, unsigned state, void* data) {
    if (index < 0 || index > int(Rows.size())) index = int(Rows.size());
    Row r;
    // A row gets at least one cell, so that the write to texts[0] is valid even before a column
    // exists.
    r.texts.resize(Columns.size() > 0 ? Columns.size() : 1);
    r.texts[0] = text;
    r.image = image;
    // State image 1 is the unchecked box and 2 the checked one. Rows get the box only when the
    // style is set before they are inserted.
    r.state = state | ((ExtendedStyle & LVS_EX_CHECKBOXES) ? INDEXTOSTATEIMAGEMASK(1) : 0);
    r.data = data;
    Rows.insert(Rows.begin() + index, std::move(r));
    return index;
}

bool CListCtrl::SetItemText(int item, int column, const std::string& text) {
    if (item < 0 || item >= int(Rows.size()) || column < 0 || column >= int(Rows[size_t(item)].texts.size()))
        return false;
    Rows[size_t(item)].texts[size_t(column)] = text;
    return true;
}

std::string CListCtrl::GetItemText(int item, int column) const {
    if (item < 0 || item >= int(Rows.size()) || column < 0 || column >= int(Rows[size_t(item)].texts.size()))
        return std::string();
    return Rows[size_t(item)].texts[size_t(column)];
}

void* CListCtrl::GetItemData(int item) const {
    return item >= 0 && item < int(Rows.size()) ? Rows[size_t(item)].data : nullptr;
}

void CListCtrl::DeleteAllItems() { Rows.clear(); }

void CListCtrl::Changed(int item, unsigned oldState, unsigned newState) {
    if (oldState == newState || !OnItemChangedHandler) return;
    NMLISTVIEW nm;
    nm.iItem = item;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    OnItemChangedHandler(nm);
}

bool CListCtrl::SetItemState(int item, unsigned state, unsigned mask) {
    if (item < 0 || item >= int(Rows.size())) return false;
    const unsigned old = Rows[size_t(item)].state;
    // Bits outside the mask survive: clearing LVIS_SELECTED on a row that is focused and selected
    // leaves it focused.
    const unsigned now = (old & ~mask) | (state & mask);
    // Stored before the handler is told, so that a handler asking for the state sees the new one.
    Rows[size_t(item)].state = now;
    Changed(item, old, now);
    return true;
}

unsigned CListCtrl::GetItemState(int item, unsigned mask) const {
    return item >= 0 && item < int(Rows.size()) ? Rows[size_t(item)].state & mask : 0;
}

bool CListCtrl::SetCheck(int item, bool check) {
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

bool CListCtrl::GetCheck(int item) const { return GetItemState(item, LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2); }

int CListCtrl::GetFocusedItem() const {
    for (size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].state & LVIS_FOCUSED) return int(i);
    return -1;
}

void CListCtrl::ClickItem(int item) {
    if (item < 0 || item >= int(Rows.size())) return;
    // A handler may rebuild the rows: look the old rows up again after each change.
    for (size_t i = 0; i < Rows.size(); ++i)
        if (int(i) != item && (Rows[i].state & (LVIS_FOCUSED | LVIS_SELECTED)))
            SetItemState(int(i), 0, LVIS_FOCUSED | LVIS_SELECTED);
    // The count is tested again because a handler called in the loop may have left fewer rows.
    if (item < int(Rows.size())) SetItemState(item, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
}

bool CListCtrl::SortItems(const std::function<int(void*, void*)>& compare) {
    // Whole rows move, so state, icon and data stay with their texts, and the focused row may have
    // a new index afterwards.
    std::stable_sort(Rows.begin(), Rows.end(), [&](const Row& a, const Row& b) { return compare(a.data, b.data) < 0; });
    return true;
}
