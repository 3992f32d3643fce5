// The list "Reference System Database": one row per database entry that passes the
// settings filter. The focused row is the reference, the checked row the base; every
// change is told to the main dialog.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "CPUFreqDlg.h"
#include "CommentDlg.h"
#include "ListCtrl.h"
#include "PopupMenu.h"
#include "model/Database.h"

class CDialog;

// What one row shows and sorts by.
struct CEntryDesc {
    int32_t Number = 0;
    int32_t EntryID = -1;
    int32_t ScreenX = -1, ScreenY = -1, BitDepth = -1;
    int32_t MHz = -1;
    int32_t MemoryMB = -1;
    float AvgFPS = 0.0f;
    std::string CPUName = "N/A", Comment = "N/A", SceneName = "N/A";
};

enum : int { ID_FILTER = 501, ID_REMOVE_ENTRY = 502, ID_EDIT_CPUFREQ = 503, ID_EDIT_COMMENT = 504 };

class CDatabaseList : public CListCtrl {
public:
    CDatabaseList(CDatabase* database, CDialog* owner);

    void InitColumns();
    void FillList();
    void SetHeaderImages();
    void OnColumnClick(int column);
    void OnItemChanged(const NMLISTVIEW& nm);
    void OnRButtonDown(int x, int y);
    void OnCommand(int id);
    void OnRemoveEntry();
    void OnToggleFilter();
    void OnEditComment();
    void OnEditCPUFreq();
    void ValidateSelection();

    void NotifySelectionChanged();
    void NotifyFilterModeChanged();
    void NotifyDataChanged();

    static int MySortFunc(const CEntryDesc* a, const CEntryDesc* b, int sortMode);
    static int Sort(const CEntryDesc* a, const CEntryDesc* b, int key, int direction);
    static int CompareItems(const CEntryDesc* a, const CEntryDesc* b, int field, int direction);
    // The column a sort mode sorts by.
    static int SortColumn(int sortMode);

    CDatabase* Database;
    CDialog* Owner;
    int32_t RefEntryID = -1;
    int32_t BaseEntryID = 0;
    int SortMode = 2;
    bool Ready = false;
    bool FilterNoticePending = true;
    std::vector<CEntryDesc> Descs;
    int RowCount = 0;
    // Icons of the rows (0: from the file, icon 157; 1: added since start, icon 158) and
    // of the header (0 ascending, icon 159; 1 descending, icon 160).
    int RowImages[2] = {157, 158};
    int HeaderImages[2] = {159, 160};
    CPopupMenu PopupMenu;
    CCPUFreqDLG CPUFreqDialog;
    CCommentDLG CommentDialog;

private:
    void AllocDescArray(int n);
    void Notify(uint32_t message, uintptr_t wParam, intptr_t lParam, const char* context);
};
