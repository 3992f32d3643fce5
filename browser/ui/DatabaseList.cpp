/*
 * Copies the database entries that pass the filter into row descriptions, shows and sorts those,
 * and turns clicks into a base and a reference entry. FillList rebuilds all rows from the
 * database, so commands that change an entry or the filter call it afterwards. The selection is
 * kept as entry IDs, not row numbers, and so survives refilling and sorting. ValidateSelection
 * drops IDs that no longer fit and has to run before the refill. Changes reach the owner dialog as
 * messages, which it must answer with a non-zero value.
 */
#include "DatabaseList.h"

#include <cstdio>
#include <cstring>

#include "Dialog.h"
#include "model/AppBox.h"
#include "model/Error.h"
#include "model/Rounding.h"
#include "model/StringTable.h"

namespace {

enum Field { FNumber, FSceneName, FCPUName, FMHz, FScreenX, FScreenY, FBitDepth, FAvgFPS, FMemoryMB, FComment };

// The field order of each sort key, keys in the order of the sort modes 2/3, 4/5 ... 16/17.
const int kFieldOrder[8][10] = {
    {FNumber, FSceneName, FCPUName, FMHz, FScreenX, FScreenY, FBitDepth, FAvgFPS, FMemoryMB, FComment},
    {FSceneName, FCPUName, FMHz, FScreenX, FScreenY, FBitDepth, FAvgFPS, FMemoryMB, FComment, FNumber},
    {FCPUName, FMHz, FSceneName, FScreenX, FScreenY, FBitDepth, FAvgFPS, FMemoryMB, FComment, FNumber},
    {FMHz, FCPUName, FSceneName, FScreenX, FScreenY, FBitDepth, FAvgFPS, FMemoryMB, FComment, FNumber},
    {FMemoryMB, FSceneName, FCPUName, FMHz, FScreenX, FScreenY, FBitDepth, FAvgFPS, FComment, FNumber},
    {FScreenX, FScreenY, FBitDepth, FSceneName, FCPUName, FMHz, FAvgFPS, FMemoryMB, FComment, FNumber},
    {FAvgFPS, FSceneName, FCPUName, FMHz, FScreenX, FScreenY, FBitDepth, FMemoryMB, FComment, FNumber},
    {FComment, FSceneName, FCPUName, FMHz, FScreenX, FScreenY, FBitDepth, FAvgFPS, FMemoryMB, FNumber},
};

// The ascending sort mode of each column.
const int kColumnMode[8] = {2, 4, 6, 8, 12, 14, 10, 16};

// -1 stands for an unknown value here, as in the defaults of CEntryDesc.
std::string IntOrNA(int32_t v) { return v == -1 ? std::string(GetString(IDS_NA)) : std::to_string(v); }

// Compares instead of subtracting, so extreme values cannot overflow and floats work too.
template <typename T>
int Cmp(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Byte by byte in the system code page, as the multibyte comparison does for it.
int CmpText(const std::string& a, const std::string& b) {
    // strcmp promises only a sign; it is reduced to -1, 0 or 1 so that CompareItems can negate it.
    const int r = std::strcmp(a.c_str(), b.c_str());
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

}  // namespace

// The handlers capture this, so the list has to stay at its address for as long as they can be
// called.
CDatabaseList::CDatabaseList(CDatabase* database, CDialog* owner)
    : Database(database), Owner(owner), CPUFreqDialog(owner), CommentDialog(owner) {
    PopupMenu.Append(ID_FILTER, GetString(212));
    PopupMenu.Append(ID_EDIT_COMMENT, GetString(224));
    PopupMenu.Append(ID_REMOVE_ENTRY, GetString(211));
    OnItemChangedHandler = [this](const NMLISTVIEW& nm) { OnItemChanged(nm); };
    OnColumnClickHandler = [this](int c) { OnColumnClick(c); };
    OnRButtonDownHandler = [this](int x, int y) { OnRButtonDown(x, y); };
}

void CDatabaseList::InitColumns() {
    struct Col {
        int text;
        int width;
        int format;
    };
    static const Col kCols[8] = {{111, 82, LVCFMT_RIGHT}, {226, 74, LVCFMT_LEFT},  {76, 114, LVCFMT_LEFT},
                                 {109, 72, LVCFMT_RIGHT}, {231, 100, LVCFMT_RIGHT}, {203, 88, LVCFMT_RIGHT},
                                 {118, 68, LVCFMT_RIGHT}, {202, 380, LVCFMT_LEFT}};
    Columns.clear();
    for (int c = 0; c < 8; ++c) {
        std::string text = GetString(kCols[c].text);
        // The tilde marks the clock as approximate, because the rows show it after RoundToTens.
        if (c == 3) text = "~" + text;
        InsertColumn(c, text, kCols[c].format, kCols[c].width);
    }
    SetHeaderImages();
}

// The rows hold pointers into Descs, so it may be resized only while the list has no items. With
// an unchanged size the old contents stay, and FillList overwrites each field of the descriptions
// it uses.
void CDatabaseList::AllocDescArray(int n) {
    if (int(Descs.size()) == n) return;
    Descs.clear();
    Descs.resize(size_t(n));
}

void CDatabaseList::FillList() {
    // While Ready is false OnItemChanged returns at once, so the selecting and ticking done below
    // is not taken for the user's.
    Ready = false;
    DeleteAllItems();
    RowCount = 0;
    const int n = Database->GetEntryCount();
    if (n > 0) {
        Reserve(n);
        AllocDescArray(n);
        int i = 0;
        // i counts entries visited, including those filtered out, while RowCount counts rows kept.
        // RowCount never passes i, so the index into Descs stays below n.
        for (const CDatabaseEntry* e = Database->First(); e && i < n; e = e->Next, ++i) {
            if (!Database->PassesFilter(e->Record())) continue;
            CEntryDesc& d = Descs[size_t(RowCount++)];
            // The number comes from the entry's index in the database, so a filtered list shows
            // gaps. With 37 entries, index 4 reads "005/037 ": the total counts hidden entries
            // too.
            d.Number = e->Index + 1;
            d.EntryID = e->ID;
            d.ScreenX = e->Settings.Screen_X_Size;
            d.ScreenY = e->Settings.Screen_Y_Size;
            d.BitDepth = e->Settings.Screen_Bitdepth;
            // The rounded clock is what is shown and sorted by; OnEditCPUFreq works on the entry's
            // stored value.
            d.MHz = RoundToTens(e->System.CPUMHz);
            d.MemoryMB = e->System.MemoryMB;
            d.AvgFPS = e->AvgFPS;
            d.CPUName = e->System.CPUName;
            d.Comment = e->Comment;
            d.SceneName = e->Settings.ActSceneName;
        }
        // A second pass, after Descs has its final size: each row keeps the address of its
        // description as item data for sorting and for OnItemChanged.
        for (int r = 0; r < RowCount; ++r) {
            const CEntryDesc& d = Descs[size_t(r)];
            const CDatabaseEntry* e = Database->FindEntry(d.EntryID);
            char first[32];
            std::snprintf(first, sizeof first, "%03i/%03i ", d.Number, n);
            InsertItem(r, first, e && e->IsNew ? 1 : 0, d.EntryID == RefEntryID ? unsigned(LVIS_SELECTED) : 0u,
                       &Descs[size_t(r)]);
            if (d.EntryID == BaseEntryID) SetCheck(r, true);
            char fps[32];
            std::snprintf(fps, sizeof fps, "%.2f", double(d.AvgFPS));
            // Heights below 1000 get two more spaces to line up with four-digit ones: 1024 by 768
            // becomes "1024 x   768".
            std::string mode = IntOrNA(d.ScreenX) + " x " + (d.ScreenY < 1000 ? "  " : "") + IntOrNA(d.ScreenY);
            SetItemText(r, 1, d.SceneName);
            SetItemText(r, 2, d.CPUName);
            SetItemText(r, 3, IntOrNA(d.MHz));
            SetItemText(r, 4, mode);
            SetItemText(r, 5, fps);
            SetItemText(r, 6, IntOrNA(d.MemoryMB));
            SetItemText(r, 7, d.Comment);
        }
    }
    // Rows went in in database order; sorting again keeps the order the user chose across a
    // refill.
    const int mode = SortMode;
    SortItems([mode](void* a, void* b) {
        return MySortFunc(static_cast<const CEntryDesc*>(a), static_cast<const CEntryDesc*>(b), mode);
    });
    Ready = true;
}

// Each column owns two neighbouring modes, ascending and then descending: 12 and 13 both give
// column 4. An unknown mode gives -1, and then no header is marked.
int CDatabaseList::SortColumn(int sortMode) {
    for (int c = 0; c < 8; ++c)
        if (sortMode == kColumnMode[c] || sortMode == kColumnMode[c] + 1) return c;
    return -1;
}

void CDatabaseList::SetHeaderImages() {
    const int sorted = SortColumn(SortMode);
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int format = Columns[size_t(c)].format;
        // Ascending modes are even and descending ones odd, so the lowest bit picks the header
        // icon; -1 means no icon.
        SetHeaderItem(c, format, c == sorted ? (SortMode & 1) : -1, format == LVCFMT_LEFT);
    }
}

void CDatabaseList::OnColumnClick(int column) {
    if (column < 0 || column > 7) throw CError(1, "CDatabaseList::OnColumnClick #01");
    const int ascending = kColumnMode[column];
    // A first click on a column sorts ascending, the next one descending. On column 1 the mode
    // goes 4, 5, 4; coming from another column it starts at 4.
    SortMode = SortMode == ascending ? ascending + 1 : ascending;
    const int mode = SortMode;
    if (!SortItems([mode](void* a, void* b) {
            return MySortFunc(static_cast<const CEntryDesc*>(a), static_cast<const CEntryDesc*>(b), mode);
        }))
        throw CError(1, "CDatabaseList::OnColumnClick #01");
    SetHeaderImages();
}

// Splits the mode into a key and a direction: 12 and 13 both give key 5, which starts with the
// screen width, with direction 0 and 1.
int CDatabaseList::MySortFunc(const CEntryDesc* a, const CEntryDesc* b, int sortMode) {
    if (sortMode < 2 || sortMode > 17) throw CError(1, "CDatabaseList::MySortFunc");
    return Sort(a, b, (sortMode - 2) / 2, sortMode & 1);
}

// The first field that differs decides. The entry number is among the fields of every key, so rows
// alike in all else still get a fixed order. The direction applies to the tie-breaking fields as
// well.
int CDatabaseList::Sort(const CEntryDesc* a, const CEntryDesc* b, int key, int direction) {
    if (key < 0 || key > 7) throw CError(1, "CDatabaseList::Sort #01");
    for (int i = 0; i < 10; ++i) {
        const int r = CompareItems(a, b, kFieldOrder[key][i], direction);
        if (r != 0) return r;
    }
    return 0;
}

int CDatabaseList::CompareItems(const CEntryDesc* a, const CEntryDesc* b, int field, int direction) {
    if (direction != 0 && direction != 1) throw CError(1, "CDatabaseList::CompareItems");
    int r = 0;
    switch (field) {
        case FNumber: r = Cmp(a->Number, b->Number); break;
        case FSceneName: r = CmpText(a->SceneName, b->SceneName); break;
        case FCPUName: r = CmpText(a->CPUName, b->CPUName); break;
        case FMHz: r = Cmp(a->MHz, b->MHz); break;
        case FScreenX: r = Cmp(a->ScreenX, b->ScreenX); break;
        case FScreenY: r = Cmp(a->ScreenY, b->ScreenY); break;
        case FBitDepth: r = Cmp(a->BitDepth, b->BitDepth); break;
        case FAvgFPS: r = Cmp(a->AvgFPS, b->AvgFPS); break;
        case FMemoryMB: r = Cmp(a->MemoryMB, b->MemoryMB); break;
        case FComment: r = CmpText(a->Comment, b->Comment); break;
        default: throw CError(1, "CDatabaseList::Sort #02");
    }
    return direction == 1 ? -r : r;
}

// One change notice can mean a new reference, a new base or the base being unticked, and the
// branches are tried in that order. The row's ID is copied first, because FillList below rewrites
// the descriptions.
void CDatabaseList::OnItemChanged(const NMLISTVIEW& nm) {
    if (!Ready) return;
    const CEntryDesc* d = static_cast<const CEntryDesc*>(GetItemData(nm.iItem));
    if (!d) return;
    const int32_t id = d->EntryID;
    bool changed = false;
    // The focus decides only when this change brought it; a check box toggled on the
    // focused row is a change of the base.
    const bool gainedFocus = (nm.uNewState & LVIS_FOCUSED) && !(nm.uOldState & LVIS_FOCUSED);
    // Ticking the box of a row that already has the focus leaves the focus bit set but changes the
    // state image, so it must go on to the base branches.
    const bool checkChanged = (nm.uNewState & LVIS_STATEIMAGEMASK) != (nm.uOldState & LVIS_STATEIMAGEMASK);
    if (gainedFocus || ((nm.uNewState & LVIS_FOCUSED) && !checkChanged)) {
        if (RefEntryID != id) {
            RefEntryID = id;
            changed = true;
        }
    } else if ((nm.uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2)) {
        if (BaseEntryID != id) {
            // The new base is stored before the other boxes are cleared. A notice caused by
            // unticking the old base then no longer matches BaseEntryID and cannot reset the base
            // to 0.
            BaseEntryID = id;
            changed = true;
            for (int r = 0; r < GetItemCount(); ++r)
                if (r != nm.iItem && GetCheck(r)) SetCheck(r, false);
        }
    } else if (BaseEntryID == id) {
        // 0 means that no database entry is the base. The filter is switched off with it and the
        // hidden rows come back; the box explaining this appears only the first time.
        BaseEntryID = 0;
        changed = true;
        if (Database->IsFilterOn()) {
            Database->SetFilterOn(false);
            FillList();
            if (FilterNoticePending) {
                FilterNoticePending = false;
                AppMessageBox(GetString(214), host::MB_OK | host::MB_ICONASTERISK);
            }
        }
    }
    // Sent last, so the owner gets both IDs in their final state and one message per change.
    if (changed) NotifySelectionChanged();
}

void CDatabaseList::OnRButtonDown(int x, int y) {
    // Removing and commenting act on the reference, so both are greyed while there is none (-1).
    PopupMenu.EnableItem(ID_REMOVE_ENTRY, RefEntryID != -1);
    PopupMenu.EnableItem(ID_EDIT_COMMENT, RefEntryID != -1);
    PopupMenu.CheckItem(ID_FILTER, Database->IsFilterOn());
    const int id = PopupMenu.Track(x, y);
    // An ID of 0 means that nothing was chosen.
    if (id) OnCommand(id);
}

void CDatabaseList::OnCommand(int id) {
    switch (id) {
        case ID_FILTER: OnToggleFilter(); break;
        case ID_REMOVE_ENTRY: OnRemoveEntry(); break;
        case ID_EDIT_CPUFREQ: OnEditCPUFreq(); break;
        case ID_EDIT_COMMENT: OnEditComment(); break;
        default: break;
    }
}

// Works on the reference entry, after a question. The selection is checked between removal and
// refill, so that the new rows are not marked from an ID that has gone.
void CDatabaseList::OnRemoveEntry() {
    if (RefEntryID == -1) return;
    if (AppMessageBox(GetString(177), host::MB_YESNO | host::MB_ICONQUESTION) != host::IDYES) return;
    Database->RemDatabaseEntry(Database->GetEntryPtrByID(RefEntryID));
    ValidateSelection();
    FillList();
}

void CDatabaseList::OnToggleFilter() {
    if (!Database->IsFilterOn()) {
        Database->SetFilterOn(true);
        // Switching the filter on can hide the reference, which is then dropped before the refill.
        // Switching it off hides nothing, so the other branch needs no check.
        ValidateSelection();
        FillList();
    } else {
        Database->SetFilterOn(false);
        FillList();
    }
    NotifyFilterModeChanged();
}

void CDatabaseList::OnEditComment() {
    if (RefEntryID == -1) return;
    CDatabaseEntry* e = Database->GetEntryPtrByID(RefEntryID);
    // A copy, since the entry's own text is replaced later and the comparison needs the text from
    // before the dialog.
    const std::string old = e->Comment;
    CommentDialog.SetText(old);
    const int r = CommentDialog.DoModal();
    if (r == -1 || r == 3) throw CError(1, "CDatabaseList::OnEditComment");
    if (r != IDOK_) return;   // Cancel changes nothing
    if (CommentDialog.GetText() != old) {
        // The entry is looked up again by ID instead of relying on a pointer held across the modal
        // run.
        e = Database->GetEntryPtrByID(RefEntryID);
        e->Comment = CommentDialog.GetText();
        Database->SetModified(true);
        // Rows hold copies of the entry's data, so the edit shows only after a refill; the owner
        // is told once the list is up to date.
        FillList();
        NotifyDataChanged();
    }
}

void CDatabaseList::OnEditCPUFreq() {
    if (RefEntryID == -1) return;
    CDatabaseEntry* e = Database->GetEntryPtrByID(RefEntryID);
    const int32_t old = e->System.CPUMHz;
    CPUFreqDialog.Value = old;
    const int r = CPUFreqDialog.DoModal();
    if (r == -1 || r == 3) throw CError(1, "CDatabaseList::OnEditCPUFreq");
    if (r != IDOK_) return;   // Cancel changes nothing
    // Compared with the stored clock, not the rounded one on show, so OK without an edit does not
    // mark the database as modified.
    if (CPUFreqDialog.Value != old) {
        e = Database->GetEntryPtrByID(RefEntryID);
        e->System.CPUMHz = CPUFreqDialog.Value;
        Database->SetModified(true);
        FillList();
        NotifyDataChanged();
    }
}

// Drops selected IDs that no longer fit. The base goes first, because losing it switches the
// filter off, and with the filter off the reference only has to exist. A base of 0 and a reference
// of -1 need no entry and pass unchecked.
void CDatabaseList::ValidateSelection() {
    bool changed = false;
    if (BaseEntryID != 0 && !Database->FindEntry(BaseEntryID)) {
        BaseEntryID = 0;
        Database->SetFilterOn(false);
        changed = true;
        AppMessageBox(GetString(178), host::MB_OK | host::MB_ICONASTERISK);
    }
    if (RefEntryID != -1) {
        const CDatabaseEntry* e = Database->FindEntry(RefEntryID);
        if (!e || (Database->IsFilterOn() && !Database->PassesFilter(e->Record()))) {
            RefEntryID = -1;
            changed = true;
        }
    }
    if (changed) NotifySelectionChanged();
}

// 0 is the dialog's answer for a message it did not handle, so a missing owner and an unhandled
// message both end in an error naming the sender.
void CDatabaseList::Notify(uint32_t message, uintptr_t wParam, intptr_t lParam, const char* context) {
    if (!Owner || Owner->SendMessage(message, wParam, lParam) == 0) throw CError(1, context);
}

void CDatabaseList::NotifySelectionChanged() {
    // The base travels in wParam and the reference in lParam; going through intptr_t keeps the
    // sign of a negative ID.
    Notify(host::WM_APP + 0, uintptr_t(intptr_t(BaseEntryID)), intptr_t(RefEntryID),
           "CDatabaseList::NotifySelectionChanged");
}
void CDatabaseList::NotifyFilterModeChanged() {
    // Carries no data: the owner has to read the new filter state itself.
    Notify(host::WM_APP + 1, 0, 0, "CDatabaseList::NotifyFilterModeChanged");
}
void CDatabaseList::NotifyDataChanged() { Notify(host::WM_APP + 2, 0, 0, "CDatabaseList::NotifyDataChanged"); }
