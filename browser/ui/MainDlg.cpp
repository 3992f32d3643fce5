/*
 * Runs the main window: it owns the database, the record of the user's own system and the child
 * dialogs, and compares a base record with an optional reference. BaseID and RefID choose the two;
 * SetBenchData copies the chosen records, and the scale, pages, controls and painted areas are
 * then renewed from those copies. The list reports a new selection or filter through SendMessage,
 * which leads to the same chain. TimelineStart and TimelineWidth describe the visible part of the
 * timeline, and zooming and scrolling clamp the start before the scroll bar and buttons follow.
 * Leaving goes through OnOK or OnCancel, which close only when saving worked or was not wanted.
 */
#include "MainDlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "FileDialog.h"
#include "Resources.h"
#include "model/AppBox.h"
#include "model/Error.h"
#include "model/Rounding.h"
#include "model/StringTable.h"

const char* const ProductWebPage = "https://lumenfall.example.org/tallyscope";

namespace {

constexpr int kMaxTimeline = MaxTimelineFrames;
// How long "Check for Updates" waits for the page opener to fail before it takes the start
// as done (an opener that works hands the page on well within this).
constexpr int kOpenerFailMs = 3000;

struct ToolTip {
    int control;
    int text;
};
// Pairs a control with the number of its tool tip string; OnToolTip falls back to string 171 for
// controls not listed.
const ToolTip kToolTips[] = {
    {IDC_PANEL, 153}, {IDC_REF_SCORE, 154}, {IDC_ADD, 155}, {IDC_IMPORT, 156}, {IDC_IMPORT_DUPLICATE, 157},
    {IDC_ABOUT, 158}, {IDC_EXIT_SAVE, 159}, {IDC_EXIT, 160}, {IDC_SCROLL, 161}, {IDC_ZOOM_IN, 162},
    {IDC_ZOOM_OUT, 163}, {IDC_KEEP_CENTER, 164}, {IDC_DATABASE_LIST, 200}, {IDC_COMMENT, 166},
    {IDC_REMOVE_DUPLICATE, 169}, {IDC_CLEAR, 176}, {IDC_UPDATES, 223}, {IDC_MINMAX, 232},
};

// An executable file of that name on the search path; empty when there is none.
std::string FindOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::string();
    std::string all = path;
    size_t start = 0;
    // The bound includes the size so that the last folder is handled too: for "/a:/b" (5
    // characters) start runs 0, 3 and then 6, which ends the loop.
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string dir = all.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            struct stat st{};
            // The test for a regular file is needed because a folder can carry the execute bit as
            // well.
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

}  // namespace

CMainDLG::CMainDLG(CDialog* parent, const std::string& workFolder, CSystemProbe* probe)
    : CDialog(IDD_MAIN, parent), WorkFolder(workFolder) {
    LoadDialogResource(IDD_MAIN, *this);
    // Its fields show data: Return in them (the reference score, the list, a check box) is no
    // "Exit and Save"; only a button with the focus is pressed.
    ReturnMeansOK = false;
    BaseRecord.Reset();
    RefRecord.Reset();
    try {
        Analyse = probe ? std::make_unique<CSystemAnalyse>(probe) : std::make_unique<CSystemAnalyse>();
    } catch (const std::bad_alloc&) {
        throw CError(0, "CMainDLG::CMainDLG #01");
    }
    try {
        Database = std::make_unique<CDatabase>(Analyse.get());
        YourSystem = std::make_unique<CYourSystem>(Analyse.get());
        SceneData = std::make_unique<CSceneData>();
    } catch (const std::bad_alloc&) {
        throw CError(0, "CMainDLG::CMainDLG #02");
    }
    // The log is read before the property sheet is made, since the sheet's constructor takes the
    // result.
    LogRead = YourSystem->ReadData(WorkFolder);
    Database->LoadDatabase(WorkFolder);
    try {
        PropSheet = std::make_unique<CPropSheet>(LogRead);
        List = std::make_unique<CDatabaseList>(Database.get(), this);
        About = std::make_unique<CAboutDLG>(this);
        Comment = std::make_unique<CCommentDLG>(this);
    } catch (const std::bad_alloc&) {
        throw CError(0, "CMainDLG::CMainDLG #03");
    }
}

CMainDLG::~CMainDLG() {
    Analyse.reset();
    Database.reset();
    YourSystem.reset();
    SceneData.reset();
    PropSheet.reset();
    List.reset();
    About.reset();
    Comment.reset();
}

bool CMainDLG::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(GetString(IDS_APP_VERSION_TITLE));
    PanelRect = GetControlRect(IDC_PANEL);
    TimelineRect = GetControlRect(IDC_TIMELINE);
    const CRect& T = TimelineRect;
    // The other rectangles are cut from the timeline's. A timeline of (10, 100, 510, 300) gives
    // axes (40, 111, 500, 264), a plot of (40, 126, 475, 264) and a legend of (40, 283, 168, 296).
    AxesRect = CRect(T.left + 30, T.top + 11, T.right - 10, T.bottom - 36);
    const CRect& G = AxesRect;
    PlotRect = CRect(G.left, G.top + 15, G.right - 25, G.bottom);
    ZoomRect = CRect(G.right - 32, G.top - 6, G.right, G.top + 7);
    LegendRect = CRect(G.left, G.bottom + 19, G.left + 128, G.bottom + 32);

    const CControl* place = GetDlgItem(IDC_LIST_PLACE);
    // The list is created here on the rectangle of its place holder, so a control with its id must
    // not exist yet.
    if (!place || GetDlgItem(IDC_DATABASE_LIST)) throw CError(1, "CMainDLG::OnInitDialog #01");
    CControl& list = AddControl(IDC_DATABASE_LIST, CtlKind::List, place->rect);
    list.list = List.get();
    // The check box style has to be set before FillList, because InsertItem gives a row its box
    // only at insertion.
    List->ExtendedStyle |= CListCtrl::LVS_EX_GRIDLINES | CListCtrl::LVS_EX_CHECKBOXES | CListCtrl::LVS_EX_FULLROWSELECT;

    const CControl* sheetPlace = GetDlgItem(IDC_SHEET_PLACE);
    if (!sheetPlace || !PropSheet->Create(this, sheetPlace->rect)) throw CError(1, "CMainDLG::OnInitDialog #03");
    CControl& sheet = AddControl(-1, CtlKind::Sheet, sheetPlace->rect);
    sheet.sheet = PropSheet.get();

    List->InitColumns();
    // The order matters from here: the scale is taken from the records, the pages are handed
    // MaxFPSAll from the scale, and the button states depend on the entry count and the timeline.
    // UpdateData(false) comes last and shows the values in the controls.
    SetBenchData();
    UpdateScale();
    List->FillList();
    UpdatePages();
    UpdateScrollBar();
    UpdateControls();
    UpdateData(false);
    return true;
}

void CMainDLG::DoDataExchange(CDataExchange& dx) {
    DDX_Check(dx, IDC_KEEP_CENTER, KeepCenter);
    DDX_Check(dx, IDC_IMPORT_DUPLICATE, ImportDuplicate);
    DDX_Check(dx, IDC_MINMAX, MarkMinMax);
    // The reference score is only shown, never read back, so what is typed into the field does not
    // reach the record. Without a reference it is 0.
    if (!dx.SaveAndValidate) {
        int score = RefID == -1 ? 0 : RefRecord.Score;
        DDX_Text(dx, IDC_REF_SCORE, score);
    }
}

// BaseID 0 stands for the user's own system, which is an empty record when no log was read; RefID
// -1 stands for no reference. Any other id must exist in the database, otherwise this throws, so
// ids of removed entries have to be dropped before it is called.
void CMainDLG::SetBenchData() {
    SceneLoaded = false;
    if (BaseID == 0) {
        if (LogRead) BaseRecord = *YourSystem;
        else BaseRecord.Reset();
    } else {
        const CDatabaseEntry* e = Database->FindEntry(BaseID);
        if (!e) throw CError(1, "CMainDLG::SetBenchData #01");
        BaseRecord = e->Record();
    }
    // The filter follows the base record, so it is set again whenever the base may have changed.
    Database->SetFilterSettings(BaseRecord.Settings);
    if (RefID == -1) {
        RefRecord.Reset();
    } else {
        const CDatabaseEntry* e = Database->FindEntry(RefID);
        if (!e) throw CError(1, "CMainDLG::SetBenchData #02");
        RefRecord = e->Record();
    }
    BaseRecord.FindMinMaxFrames();
    RefRecord.FindMinMaxFrames();
    // Scene data is loaded only when the base names a scene and the reference, if there is one,
    // ran the same scene. In all other cases SceneLoaded keeps the false set at the top.
    const std::string& scene = BaseRecord.Settings.ActSceneName;
    if (scene != GetString(IDS_NA) && (RefID == -1 || scene == RefRecord.Settings.ActSceneName))
        SceneLoaded = SceneData->LoadSceneData(WorkFolder, BaseRecord);
}

void CMainDLG::UpdateScale() {
    // Starting at 0 and taking only greater values leaves out negative rates and NaN, for which
    // the comparison is false.
    float m = 0.0f;
    for (const CBenchData* r : {&BaseRecord, &RefRecord})
        for (float v : {r->MaxFPS, r->MinFPS, r->AvgFPS})
            if (v > m) m = v;
    MaxFPSAll = m;
    // A rate beyond any screen's (a damaged entry) must not overflow the scale.
    const double top = 10.0 * std::ceil(double(MaxFPSAll) * 0.1);
    // The scale ends at the next multiple of ten, at least 10: a top rate of 143 gives 150, and 0
    // gives 10. Infinity also gives 10. The limit is applied before the cast, because converting a
    // double that does not fit into int32_t is undefined.
    FPSScaleTop = top <= 10.0 || !std::isfinite(top) ? 10 : top > 1e8 ? 100000000 : int32_t(top);
}

void CMainDLG::UpdatePages() {
    PropSheet->SetData(BaseRecord, RefRecord, RefID, BaseID, MaxFPSAll);
    PropSheet->RefreshPages();
}

void CMainDLG::UpdateScrollBar() {
    // The last start still shows a full width, so the range depends on TimelineWidth and must be
    // set again after each zoom.
    SetScrollRange(IDC_SCROLL, 0, kMaxTimeline - TimelineWidth);
    Item(IDC_SCROLL).scrollPage = TimelineWidth;
    SetScrollPos(IDC_SCROLL, TimelineStart);
}

int32_t CMainDLG::ClampTimelineStart(int32_t value) const {
    const int32_t hi = kMaxTimeline - TimelineWidth;
    return value < 0 ? 0 : value > hi ? hi : value;
}

void CMainDLG::UpdateControls() {
    auto enable = [this](int id, bool on) {
        // The focus moves to the Exit button before the control that is being switched off can
        // keep it.
        if (!on && IsWindowEnabled(id)) SetFocus(IDC_EXIT);
        EnableWindow(id, on);
    };
    const int32_t count = Database->GetEntryCount();
    // With KeepCenter on, a zoom is offered only if the start it leads to is in range. With start
    // 100 and width 320 the centre is 260: zooming out would start at 260 - 320 = -60, so that
    // button is off, while zooming in would start at 260 - 80 = 180.
    const int32_t centre = TimelineStart + TimelineWidth / 2;
    auto inRange = [this](int32_t start) { return start >= 0 && start <= kMaxTimeline - TimelineWidth; };
    enable(IDC_REMOVE_DUPLICATE, count >= 2);
    enable(IDC_ZOOM_OUT, TimelineWidth < 2560 && (KeepCenter != 1 || inRange(centre - TimelineWidth)));
    enable(IDC_ZOOM_IN, TimelineWidth > 80 && (KeepCenter != 1 || inRange(centre - (TimelineWidth / 2) / 2)));
    enable(IDC_CLEAR, count >= 1);
    // Only the user's own system can be added, and only when its log was read; entries already in
    // the database have another BaseID.
    enable(IDC_ADD, BaseID == 0 && Opt1 && LogRead);
}

void CMainDLG::OnOK() {
    // When saving fails the dialog stays open, so the changes are not lost with it.
    if (SaveOnExit()) EndDialog(IDOK_);
}

void CMainDLG::OnCancel() {
    if (Database->IsModified()) {
        // Yes leaves without saving, No saves first; a box closed with neither stays here.
        const int answer = AppMessageBox(GetString(IDS_EXIT_WITHOUT_SAVING), host::MB_YESNO | host::MB_ICONQUESTION);
        // SaveOnExit runs only after No, and the dialog closes then only if it succeeded. An
        // unmodified database skips the question.
        if (answer != host::IDYES && !(answer == host::IDNO && SaveOnExit())) return;
    }
    EndDialog(IDCANCEL_);
}

bool CMainDLG::SaveOnExit() {
    SaveFailed = !Database->SaveDatabase(WorkFolder);
    return !SaveFailed;
}

void CMainDLG::OnCommand(int id) {
    switch (id) {
        case IDC_EXIT_SAVE: OnOK(); break;
        case IDC_EXIT: OnCancel(); break;
        case IDC_ABOUT: OnAbout(); break;
        case IDC_UPDATES: OnCheckForUpdates(); break;
        case IDC_ADD: OnAdd(); break;
        case IDC_REMOVE_DUPLICATE: OnRemoveDuplicate(); break;
        case IDC_ZOOM_OUT: OnZoomOut(); break;
        case IDC_ZOOM_IN: OnZoomIn(); break;
        case IDC_KEEP_CENTER:
        case IDC_MINMAX: OnCheckOption(); break;
        case IDC_IMPORT_DUPLICATE: OnImportDuplicate(); break;
        case IDC_IMPORT: OnImportDatabase(); break;
        case IDC_CLEAR: OnClearDatabase(); break;
        default: break;
    }
}

std::string CMainDLG::OnToolTip(int id) const {
    // Controls without a real id, such as the property sheet added with -1, must not be asked for
    // a tip.
    if (id <= 0) throw CError(1, "CMainDLG::OnToolTip");
    for (const ToolTip& t : kToolTips)
        if (t.control == id) return GetString(t.text);
    return GetString(171);
}

std::string CMainDLG::ToolTipText(int id) const { return OnToolTip(id); }

void CMainDLG::OnAbout() {
    const int r = About->DoModal();
    if (r == -1 || r == 3) throw CError(1, "CMainDLG::OnAbout");
}

void CMainDLG::OnCheckForUpdates() {
    // The program that opens web pages for the desktop; the address is our own constant.
    std::string program = WebBrowserProgram;
    if (program.empty())
        for (const char* name : {"xdg-open", "x-www-browser", "sensible-browser"}) {
            program = FindOnPath(name);
            if (!program.empty()) break;
        }
    const char* args[] = {ProductWebPage, nullptr};
    // The opener hands the page on and ends, or fails at once when there is nothing to hand
    // it to (it then only writes to the terminal): a little time to fail is given it, and
    // the box says where the page is, so that the user can open it another way.
    if (program.empty() || host::StartProcessChecked(program.c_str(), args, kOpenerFailMs) < 0)
        AppMessageBox(std::string(GetString(222)) + "\n\nThe page could not be opened:\n" + ProductWebPage,
                      host::MB_OK | host::MB_ICONHAND);
}

void CMainDLG::OnAdd() {
    // An equal entry does not forbid adding, but the user has to confirm it with Yes.
    if (Database->FindEqualEntry(BaseRecord, 0) != -1 &&
        AppMessageBox(GetString(119), host::MB_YESNO | host::MB_ICONQUESTION) != host::IDYES)
        return;
    Comment->SetText(std::string(GetString(213)) + ": " + YourSystem->Date);
    const int r = Comment->DoModal();
    if (r == -1 || r == 3) throw CError(1, "CMainDLG::OnAdd");
    // Cancel (the button, Escape or the window's close box) adds nothing.
    if (r != IDOK_) return;
    // The comment goes into the record before it is handed to the database, so that the new entry
    // carries it.
    BaseRecord.Comment = Comment->GetText();
    Database->AddDatabaseEntry(BaseRecord);
    List->FillList();
    UpdateControls();
}

void CMainDLG::OnRemoveDuplicate() {
    const int32_t n = Database->RemoveDuplicates();
    AppMessageBox(std::to_string(n) + " " + GetString(133), host::MB_OK | host::MB_ICONASTERISK);
    // Removed entries may have been the base or the reference, so the selection is put right
    // before the list is filled again.
    List->ValidateSelection();
    List->FillList();
}

void CMainDLG::OnZoomOut() {
    if (TimelineWidth < 2560) SetTimelineWidth(TimelineWidth * 2);
}

void CMainDLG::OnZoomIn() {
    if (TimelineWidth > 80) SetTimelineWidth(TimelineWidth / 2);
}

void CMainDLG::SetTimelineWidth(int32_t width) {
    // The centre is taken with the old width, before that changes. With start 100 and width 320 it
    // is 260; zooming in to 160 then starts at 180 with KeepCenter on, and stays at 100 with it
    // off.
    const int32_t centre = TimelineStart + TimelineWidth / 2;
    TimelineWidth = width;
    if (KeepCenter == 1) TimelineStart = centre - TimelineWidth / 2;
    // Needed with either setting: a greater width lowers the highest start allowed, so a start
    // near the end of the timeline may now be too far right.
    TimelineStart = ClampTimelineStart(TimelineStart);
    UpdateScrollBar();
    UpdateControls();
    InvalidateTimeline();
}

void CMainDLG::OnCheckOption() {
    // The check boxes are read first, because UpdateControls decides on the zoom buttons by
    // KeepCenter.
    UpdateData(true);
    UpdateControls();
    InvalidateTimeline();
}

// Nothing is redrawn, since the option is used only by the next import.
void CMainDLG::OnImportDuplicate() { UpdateData(true); }

void CMainDLG::OnImportDatabase() {
    // The model's import asks the host for the file; in the window the layer's own dialog
    // asks, and the model reads what was chosen.
    std::string path;
    if (!AskOpenFileName(this, "Import Database", "*.ldb", &path)) return;
    const int32_t n = Database->ImportFile(path, ImportDuplicate != 0);
    // At -1 the method ends without a message and leaves the list as it was; a count of 0 is still
    // reported.
    if (n == -1) return;
    AppMessageBox(std::to_string(n) + " " + GetString(152), host::MB_OK | host::MB_ICONASTERISK);
    List->FillList();
    UpdatePages();
    UpdateControls();
    InvalidateTimeline();
    UpdateData(false);
}

void CMainDLG::OnClearDatabase() {
    if (AppMessageBox(GetString(177), host::MB_YESNO | host::MB_ICONQUESTION) != host::IDYES) return;
    // Counting down keeps the index valid while the entries become fewer: of three entries, 2, 1
    // and 0 are removed in turn.
    for (int32_t i = Database->GetEntryCount() - 1; i >= 0; --i)
        Database->RemDatabaseEntry(Database->GetEntryPtrByIndex(i));
    // The buttons follow at the next control update; pressing them on what is left does no harm.
    List->ValidateSelection();
    List->FillList();
}

void CMainDLG::OnHScroll(int code, int pos, int scrollBarId) {
    if (scrollBarId != IDC_SCROLL) return;
    int32_t start = TimelineStart;
    switch (code) {
        // Steps grow with the visible width: at a width of 320 an arrow moves 20 frames and a page
        // 320. The position is used only while the thumb is dragged; the clamp below catches steps
        // past either end.
        case SB_LINELEFT: start -= TimelineWidth / 16; break;
        case SB_LINERIGHT: start += TimelineWidth / 16; break;
        case SB_PAGELEFT: start -= TimelineWidth; break;
        case SB_PAGERIGHT: start += TimelineWidth; break;
        case SB_THUMBTRACK: start = pos; break;
        default: break;
    }
    TimelineStart = ClampTimelineStart(start);
    SetScrollPos(IDC_SCROLL, TimelineStart);
    UpdateControls();
    InvalidateTimeline();
}

void CMainDLG::OnMouseMove(int x, int y) {
    CRect marker;
    // The mouse counts as in the graph down to the bottom of the whole timeline, so also below the
    // plot, but the marker line ends with the plot.
    if (x > PlotRect.left && x < PlotRect.right && y > PlotRect.top && y < TimelineRect.bottom) {
        MouseX = x;
        marker = CRect(x - 1, PlotRect.top, x + 1, PlotRect.bottom);
        MarkerShown = true;
        MouseInGraph = true;
    } else {
        MouseInGraph = false;
    }
    if (MarkerShown) {
        // The old marker's place is redrawn as well as the new one, otherwise the old line would
        // remain. When the mouse leaves the graph the new marker is the default rectangle, and
        // storing it makes the next move skip this step.
        if (MarkerRect.left && MarkerRect.top && MarkerRect.right && MarkerRect.bottom) Invalidate(MarkerRect, false);
        Invalidate(marker, false);
        MarkerRect = marker;
        InvalidateReadout();
    }
}

intptr_t CMainDLG::SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        // The list sends the base id in wParam and the reference id in lParam. Going through the
        // signed intptr_t keeps negative ids such as -1 intact.
        case host::WM_APP + 0: return OnSelectionChanged(int32_t(intptr_t(wParam)), int32_t(lParam));
        case host::WM_APP + 1: return OnFilterModeChanged();
        case host::WM_APP + 2: return OnDataChanged();
        default: return 0;
    }
}

intptr_t CMainDLG::OnSelectionChanged(int32_t baseID, int32_t refID) {
    // Both ids are set before the records are fetched, so base and reference are never mixed from
    // two selections. UpdateData(false) then shows the new reference score.
    BaseID = baseID;
    RefID = refID;
    ShowRecords();
    UpdateData(false);
    return 1;
}

intptr_t CMainDLG::OnFilterModeChanged() {
    ShowRecords();
    return 1;
}

void CMainDLG::ShowRecords() {
    // The same order as in OnInitDialog: records, scale, then the pages that take the scale's
    // maximum.
    SetBenchData();
    UpdateScale();
    UpdatePages();
    UpdateControls();
    InvalidatePanel();
    InvalidateTimeline();
}

intptr_t CMainDLG::OnDataChanged() {
    // The records are copies, so changed data reaches the pages only after they are fetched again.
    SetBenchData();
    UpdatePages();
    return 1;
}

void CMainDLG::InvalidateTimeline() { Invalidate(TimelineRect, false); }
void CMainDLG::InvalidatePanel() { Invalidate(PanelRect, true); }

void CMainDLG::InvalidateReadout() {
    const int x0 = AxesRect.left + 6, top = AxesRect.top - 6, bottom = AxesRect.top + 7;
    // Left and right offsets of the readout's fields, counted from six pixels right of the axes'
    // left edge. With that edge at 40, the first field spans 80 to 110 before it is deflated.
    // Invalidating the fields one by one leaves the gaps between them alone on each mouse move.
    static const int kFields[][2] = {{34, 64}, {143, 277}, {323, 357}, {357, 391}, {448, 482}, {482, 516}, {545, 571}};
    for (const auto& f : kFields) Invalidate(CRect(x0 + f[0], top, x0 + f[1], bottom).Deflated(1), false);
}
