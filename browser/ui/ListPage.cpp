/*
 * Fills a list page in two passes: OnInitDialog makes the columns and one row per entry of
 * Cells(), then InitItems writes every cell. Refresh repeats only the second pass and renews the
 * header texts, so it relies on the rows made before.
 */
#include "ListPage.h"

#include "model/Error.h"
#include "model/StringTable.h"

CListPage::CListPage(int resourceId, const char* caption, bool logRead, int listId, const char* context)
    : CBrowserPage(resourceId, caption, logRead), ListId(listId), Context(context) {}

bool CListPage::OnInitDialog() {
    CDialog::OnInitDialog();
    CControl* c = GetDlgItem(ListId);
    if (!c) throw CError(1, Context + "::InitItems #01");
    c->list = &List;
    List.ExtendedStyle |= CListCtrl::LVS_EX_GRIDLINES | CListCtrl::LVS_EX_FULLROWSELECT;
    List.Columns.clear();
    List.DeleteAllItems();
    const std::vector<ColumnDef> cols = ColumnDefs();
    for (size_t i = 0; i < cols.size(); ++i)
        if (List.InsertColumn(int(i), GetString(cols[i].text), cols[i].format, cols[i].width) != int(i))
            throw CError(1, Context + "::OnInitDialog #01");
    // Each row must have at least its name, which is read here without a test.
    const std::vector<std::vector<std::string>> cells = Cells();
    for (size_t r = 0; r < cells.size(); ++r)
        if (List.InsertItem(int(r), cells[r][0], -1) != int(r)) throw CError(1, Context + "::OnInitDialog #02");
    InitItems();
    return true;
}

void CListPage::InitItems() {
    // SetItemText refuses cells beyond the existing rows and columns, so Cells() may not grow past
    // what OnInitDialog made; otherwise this throws.
    const std::vector<std::vector<std::string>> cells = Cells();
    for (size_t r = 0; r < cells.size(); ++r)
        for (size_t c = 0; c < cells[r].size(); ++c)
            if (!List.SetItemText(int(r), int(c), cells[r][c])) throw CError(1, Context + "::InitItems #03");
}

void CListPage::Refresh() {
    if (!GetDlgItem(ListId)) throw CError(1, Context + "::InitItems #01");
    // The header names follow the base.
    const std::vector<ColumnDef> cols = ColumnDefs();
    // The bound on List.Columns keeps this harmless while no columns have been made.
    for (size_t i = 0; i < cols.size() && i < List.Columns.size(); ++i) List.Columns[i].text = GetString(cols[i].text);
    InitItems();
    InvalidateAll();
}
