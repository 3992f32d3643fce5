/*
 * Holds the pages in order with an active index, and runs a page's OnInitDialog once, when it is
 * first activated after Create.
 */
#include "PropertySheet.h"

#include <algorithm>

void CPropertySheet::RemovePage(CPropertyPage* page) {
    Pages.erase(std::remove(Pages.begin(), Pages.end(), page), Pages.end());
    // Removing the last of three pages while it is active moves Active from 2 to 1; an emptied
    // sheet gets -1.
    if (Active >= int(Pages.size())) Active = int(Pages.size()) - 1;
}

bool CPropertySheet::Create(CDialog* parent, const CRect& rect) {
    if (Pages.empty()) return false;
    Parent = parent;
    Rect = rect;
    Created = true;
    // Created must be set by now, or SetActivePage would skip the set-up of page 0.
    SetActivePage(0);
    return true;
}

void CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= int(Pages.size())) return;
    Active = index;
    CPropertyPage* p = Pages[size_t(index)];
    if (Created && !p->IsCreated()) {
        p->SetCreated(true);
        p->OnInitDialog();
    }
    p->InvalidateAll();
}
