// A report-view list: columns with a header, rows of cell texts with an icon, a check box,
// a focused and a selected state and a pointer of item data. Every change of a row's
// state (focus, selection, check box) is told to the owner's item-changed handler, as the
// list control of the system does, whether the user or the program made it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "UiTypes.h"

struct NMLISTVIEW {
    int iItem = -1;
    unsigned uNewState = 0;
    unsigned uOldState = 0;
    unsigned uChanged = LVIF_STATE;
};

class CListCtrl {
public:
    struct Column {
        std::string text;
        int format = LVCFMT_LEFT;
        int width = 80;
        int image = -1;            // header image: 0 ascending, 1 descending, -1 none
        bool imageOnRight = false;
    };
    struct Row {
        std::vector<std::string> texts;
        int image = -1;
        unsigned state = 0;        // LVIS_FOCUSED | LVIS_SELECTED | state image
        void* data = nullptr;
    };

    virtual ~CListCtrl() = default;

    int InsertColumn(int index, const std::string& text, int format, int width);
    int GetColumnCount() const { return int(Columns.size()); }
    void SetHeaderItem(int column, int format, int image, bool imageOnRight);

    int InsertItem(int index, const std::string& text, int image, unsigned state = 0, void* data = nullptr);
    bool SetItemText(int item, int column, const std::string& text);
    std::string GetItemText(int item, int column) const;
    void* GetItemData(int item) const;
    int GetItemCount() const { return int(Rows.size()); }
    void DeleteAllItems();
    void Reserve(int n) { Rows.reserve(size_t(n > 0 ? n : 0)); }

    // Sets the bits of mask to those of state; tells the change.
    bool SetItemState(int item, unsigned state, unsigned mask);
    unsigned GetItemState(int item, unsigned mask) const;
    bool SetCheck(int item, bool check);
    bool GetCheck(int item) const;
    int GetFocusedItem() const;
    // The user clicked a row: it takes the focus and the selection from the row that had them.
    void ClickItem(int item);

    // Orders the rows by the comparison of their item data (stable; a comparison that
    // fails throws out of here).
    bool SortItems(const std::function<int(void*, void*)>& compare);

    // Report-view extended styles.
    enum : unsigned { LVS_EX_GRIDLINES = 0x1, LVS_EX_CHECKBOXES = 0x4, LVS_EX_FULLROWSELECT = 0x20 };
    unsigned ExtendedStyle = 0;

    // Who hears of changes; set by the owner.
    std::function<void(const NMLISTVIEW&)> OnItemChangedHandler;
    std::function<void(int column)> OnColumnClickHandler;
    std::function<void(int x, int y)> OnRButtonDownHandler;

    std::vector<Column> Columns;
    std::vector<Row> Rows;

private:
    void Changed(int item, unsigned oldState, unsigned newState);
};
