/*
 * Keeps the layout of every dialog as a constant table and fills a dialog from the table that
 * belongs to its id. LoadDialogResource chooses the table and client size, and Load replaces the
 * dialog's controls with one control per row, in table order. A last pass over the finished
 * controls decides which edits are read-only, so it has to come after the loading.
 */
#include "Resources.h"

namespace {

// One row of a layout table. l, t, r and b are edges in the dialog's client pixels, not a position
// with a size. Group boxes and fixed captions share the id -1, so that id cannot pick out a single
// control.
struct Ctl {
    int id;
    CtlKind kind;
    int l, t, r, b;
    const char* text;
    bool hidden;
};

constexpr CtlKind B = CtlKind::Button, C = CtlKind::CheckBox, E = CtlKind::Edit, S = CtlKind::Static,
                  G = CtlKind::GroupBox, H = CtlKind::ScrollBar;

// The hidden IDC_SHEET_PLACE row is 744 wide and 170 high; less the 24 pixels of
// CPropertySheet::TabHeight that is 744 x 146, the size given to the four pages below. Change
// these numbers together.
const Ctl kMain[] = {
    {-1, G, 8, 6, 240, 112, "Glintpoints", false},
    {IDC_PANEL, S, 16, 22, 232, 80, "", false},
    {-1, S, 16, 86, 96, 106, "Ref. System:", false},
    {IDC_REF_SCORE, E, 100, 84, 232, 106, "", false},
    {IDC_ADD, B, 8, 122, 240, 146, "Add to Database", false},
    {IDC_IMPORT, B, 8, 152, 240, 176, "Import Database", false},
    {IDC_IMPORT_DUPLICATE, C, 12, 180, 240, 200, "Import Duplicate", false},
    {IDC_REMOVE_DUPLICATE, B, 8, 206, 240, 230, "Remove Duplicate", false},
    {IDC_CLEAR, B, 8, 236, 240, 260, "Clear Database", false},
    {IDC_ABOUT, B, 8, 274, 240, 298, "About", false},
    {IDC_UPDATES, B, 8, 304, 240, 328, "Check for Updates", false},
    {IDC_EXIT_SAVE, B, 8, 356, 240, 380, "Exit and Save", false},
    {IDC_EXIT, B, 8, 386, 240, 410, "Exit", false},
    {-1, G, 248, 6, 992, 250, "Reference System Database", false},
    {IDC_LIST_PLACE, S, 254, 22, 986, 244, "", true},
    {IDC_SHEET_PLACE, S, 248, 256, 992, 426, "", true},
    {-1, G, 8, 430, 992, 676, "Timeline", false},
    {IDC_TIMELINE, S, 12, 444, 988, 650, "", false},
    {IDC_SCROLL, H, 14, 652, 986, 670, "", false},
    {IDC_ZOOM_OUT, B, 8, 694, 120, 716, "Zoom -", false},
    {IDC_ZOOM_IN, B, 128, 694, 240, 716, "Zoom +", false},
    {IDC_KEEP_CENTER, C, 256, 695, 400, 715, "Keep Center", false},
    {IDC_MINMAX, C, 408, 695, 540, 715, "Min/Max", false},
    {-1, S, 556, 680, 992, 722, "Information:\n\nRaytraced pixels per second (RPPS) = Glintpoints * 1000", false},
};

// Three groups, each 48 pixels below the one before, with the reference row 16 pixels under the
// base row. All six bars run from x 104 to 620, so equal rates give bars of equal length.
const Ctl kResults[] = {
    {-1, G, 6, 2, 736, 48, "Average FPS", false},
    {IDC_LABEL_AVG, S, 14, 16, 100, 31, "", false},
    {IDC_BAR_AVG_BASE, S, 104, 16, 620, 31, "", false},
    {IDC_EDIT_AVG_BASE, E, 626, 15, 728, 31, "", false},
    {-1, S, 14, 32, 100, 47, "Ref.System", false},
    {IDC_BAR_AVG_REF, S, 104, 32, 620, 47, "", false},
    {IDC_EDIT_AVG_REF, E, 626, 31, 728, 47, "", false},
    {-1, G, 6, 50, 736, 96, "Min. FPS", false},
    {IDC_LABEL_MIN, S, 14, 64, 100, 79, "", false},
    {IDC_BAR_MIN_BASE, S, 104, 64, 620, 79, "", false},
    {IDC_EDIT_MIN_BASE, E, 626, 63, 728, 79, "", false},
    {-1, S, 14, 80, 100, 95, "Ref.System", false},
    {IDC_BAR_MIN_REF, S, 104, 80, 620, 95, "", false},
    {IDC_EDIT_MIN_REF, E, 626, 79, 728, 95, "", false},
    {-1, G, 6, 98, 736, 144, "Max. FPS", false},
    {IDC_LABEL_MAX, S, 14, 112, 100, 127, "", false},
    {IDC_BAR_MAX_BASE, S, 104, 112, 620, 127, "", false},
    {IDC_EDIT_MAX_BASE, E, 626, 111, 728, 127, "", false},
    {-1, S, 14, 128, 100, 143, "Ref.System", false},
    {IDC_BAR_MAX_REF, S, 104, 128, 620, 143, "", false},
    {IDC_EDIT_MAX_REF, E, 626, 127, 728, 143, "", false},
};

// The list leaves a margin of 4 pixels inside the 744 x 146 page: 744 - 4 = 740 and 146 - 4 = 142.
const Ctl kSettings[] = {{IDC_SETTINGS_LIST, CtlKind::List, 4, 4, 740, 142, "", false}};
const Ctl kDetails[] = {{IDC_DETAILS_LIST, CtlKind::List, 4, 4, 740, 142, "", false}};
const Ctl kSystem[] = {{IDC_SYSTEM_LIST, CtlKind::List, 4, 4, 740, 142, "", false}};

// The OK button reuses IDC_EXIT_SAVE, which is "Exit and Save" in the main dialog, so what the id
// means depends on the dialog that receives it.
const Ctl kAbout[] = {
    {IDC_PICTURE1, S, 12, 12, 76, 76, "", true},
    {IDC_PICTURE2, S, 324, 12, 388, 76, "", true},
    {IDC_STATIC_TEXT, S, 88, 12, 312, 150, "", false},
    {IDC_EXIT_SAVE, B, 150, 160, 250, 184, "OK", false},
};

const Ctl kComment[] = {
    {IDC_COMMENT, E, 12, 14, 428, 38, "", false},
    {IDC_EXIT_SAVE, B, 224, 50, 320, 74, "OK", false},
    {IDC_EXIT, B, 332, 50, 428, 74, "Cancel", false},
};

const Ctl kCPUFreq[] = {
    {IDC_CPUFREQ, E, 12, 14, 228, 38, "", false},
    {IDC_EXIT_SAVE, B, 24, 50, 120, 74, "OK", false},
    {IDC_EXIT, B, 132, 50, 228, 74, "Cancel", false},
};

// The array is taken by reference so that N follows from the table; a row can be added without
// keeping a count.
template <size_t N>
void Load(CDialog& dlg, const Ctl (&table)[N], int width, int height) {
    // Clearing first makes a second load replace the controls instead of doubling them.
    dlg.Controls.clear();
    for (const Ctl& c : table) {
        CControl& ctl = dlg.AddControl(c.id, c.kind, CRect(c.l, c.t, c.r, c.b), c.text);
        ctl.visible = !c.hidden;
        if (c.kind == E) ctl.readOnly = false;
    }
    dlg.Width = width;
    dlg.Height = height;
}

}  // namespace

// An unknown id loads no table and leaves the size alone, but the read-only pass at the end still
// runs over whatever controls the dialog has.
void LoadDialogResource(int id, CDialog& dlg) {
    switch (id) {
        case IDD_MAIN: Load(dlg, kMain, 1000, 722); break;
        case IDD_RESULTS: Load(dlg, kResults, 744, 146); break;
        case IDD_SETTINGS: Load(dlg, kSettings, 744, 146); break;
        case IDD_DETAILS: Load(dlg, kDetails, 744, 146); break;
        case IDD_SYSTEM: Load(dlg, kSystem, 744, 146); break;
        case IDD_ABOUT: Load(dlg, kAbout, 400, 196); break;
        case IDD_COMMENT: Load(dlg, kComment, 440, 86); break;
        case IDD_CPUFREQ: Load(dlg, kCPUFreq, 240, 86); break;
        default: break;
    }
    // The read-only edits: the score of the reference and the numbers of the Results page.
    for (CControl& c : dlg.Controls)
        if (c.kind == E && id != IDD_COMMENT && id != IDD_CPUFREQ) c.readOnly = true;
}
