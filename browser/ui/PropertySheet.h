// A property sheet: pages under tabs, one shown at a time. A page's window is made when it
// is first shown and lives as long as the sheet's; its set-up runs then.
#pragma once
#include <string>
#include <vector>

#include "Dialog.h"

class CPropertyPage : public CDialog {
public:
    CPropertyPage(int resourceId, const std::string& caption) : CDialog(resourceId, nullptr), Caption(caption) {}
    std::string Caption;
};

class CPropertySheet {
public:
    virtual ~CPropertySheet() = default;
    void AddPage(CPropertyPage* page) { Pages.push_back(page); }
    void RemovePage(CPropertyPage* page);
    // Makes the sheet's window in the rectangle of the parent: the first page is shown.
    bool Create(CDialog* parent, const CRect& rect);
    bool IsCreated() const { return Created; }
    void SetActivePage(int index);
    int GetActiveIndex() const { return Active; }
    CPropertyPage* GetActivePage() const { return Active >= 0 && Active < int(Pages.size()) ? Pages[size_t(Active)] : nullptr; }
    int GetPageCount() const { return int(Pages.size()); }
    CPropertyPage* GetPage(int i) const { return Pages[size_t(i)]; }

    // Where the pages lie in the parent's client pixels, below the tabs.
    CRect PageRect() const { return CRect(Rect.left, Rect.top + TabHeight, Rect.right, Rect.bottom); }
    CRect Rect;
    static constexpr int TabHeight = 24;

protected:
    std::vector<CPropertyPage*> Pages;
    CDialog* Parent = nullptr;
    int Active = -1;
    bool Created = false;
};
