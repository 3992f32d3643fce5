/*
 * Shows the average, lowest and highest frame rate of the base and reference records, as rounded
 * numbers and as bars on the common scale MaxFPSAll. OnInitDialog works out BarArea, the region
 * that Refresh invalidates, so it has to run before the first Refresh. The numbers go out through
 * DoDataExchange, while OnPaint draws the bars straight from the records.
 */
#include "ResultsPage.h"

#include "Resources.h"
#include "model/Rounding.h"
#include "model/StringTable.h"

CResultsPage::CResultsPage(bool logRead) : CBrowserPage(IDD_RESULTS, "Results", logRead) {
    LoadDialogResource(IDD_RESULTS, *this);
}

void CResultsPage::DoDataExchange(CDataExchange& dx) {
    // The page only displays: an exchange in the saving direction leaves the records untouched.
    if (dx.SaveAndValidate) return;
    // A pointer to member lets one loop read the same field from both records.
    struct Pair {
        int baseEdit, refEdit;
        float CBenchData::* field;
    };
    static const Pair kPairs[] = {{IDC_EDIT_AVG_BASE, IDC_EDIT_AVG_REF, &CBenchData::AvgFPS},
                                  {IDC_EDIT_MIN_BASE, IDC_EDIT_MIN_REF, &CBenchData::MinFPS},
                                  {IDC_EDIT_MAX_BASE, IDC_EDIT_MAX_REF, &CBenchData::MaxFPS}};
    for (const Pair& pr : kPairs) {
        float b = RoundFloat(BaseRecord.*pr.field, 2);
        // Without a reference the edit shows 0 and not what RefRecord happens to hold.
        float r = NoRef() ? 0.0f : RoundFloat(RefRecord.*pr.field, 2);
        DDX_Text(dx, pr.baseEdit, b);
        DDX_Text(dx, pr.refEdit, r);
    }
}

bool CResultsPage::OnInitDialog() {
    CDialog::OnInitDialog();
    // Union returns the other rectangle when one is empty, so starting empty does not stretch the
    // area to the origin; the six bars give 104, 16, 620, 143.
    BarArea = CRect();
    for (int id : {IDC_BAR_AVG_BASE, IDC_BAR_AVG_REF, IDC_BAR_MIN_BASE, IDC_BAR_MIN_REF, IDC_BAR_MAX_BASE,
                   IDC_BAR_MAX_REF})
        BarArea = BarArea.Union(GetControlRect(id));
    SetLabels();
    return true;
}

void CResultsPage::SetLabels() {
    const char* label = GetString(BaseID != 0 ? 172 : 103);
    for (int id : {IDC_LABEL_AVG, IDC_LABEL_MIN, IDC_LABEL_MAX}) SetDlgItemText(id, label);
}

void CResultsPage::Refresh() {
    UpdateData(false);
    Invalidate(BarArea, true);
    SetLabels();
}

void CResultsPage::DrawFPSBar(CPainter& p, int control, float value, uint32_t colour) {
    // Without any rate there is no scale: no bar, rather than ending the program (and the
    // session's unsaved work) over a painting. Any rate on a scale, 0 too, is at least one
    // pixel wide.
    if (!(MaxFPSAll > 0.0f)) return;
    const CRect R = GetControlRect(control);
    // With a bar from 104 to 620, MaxFPSAll 100 and a value of 50, x is 516 / 100 * 50 + 104 =
    // 362.
    int x = TruncToInt(RoundFloat(double(R.Width()) / double(MaxFPSAll) * double(value) + R.left, 0));
    if (x < R.left + 1) x = R.left + 1;
    // A value above MaxFPSAll is cut off at the bar's right edge.
    if (x > R.right) x = R.right;
    p.GradientFillH(CRect(R.left, R.top, x, R.bottom), Rgb(0, 0, 0), colour);
}

void CResultsPage::OnPaint(CPainter& p) {
    if (Minimised) return;
    const uint32_t red = Rgb(255, 127, 127), blue = Rgb(127, 127, 255);
    if (!NoBase()) {
        DrawFPSBar(p, IDC_BAR_AVG_BASE, BaseRecord.AvgFPS, red);
        DrawFPSBar(p, IDC_BAR_MIN_BASE, BaseRecord.MinFPS, red);
        DrawFPSBar(p, IDC_BAR_MAX_BASE, BaseRecord.MaxFPS, red);
    }
    if (!NoRef()) {
        DrawFPSBar(p, IDC_BAR_AVG_REF, RefRecord.AvgFPS, blue);
        DrawFPSBar(p, IDC_BAR_MIN_REF, RefRecord.MinFPS, blue);
        DrawFPSBar(p, IDC_BAR_MAX_REF, RefRecord.MaxFPS, blue);
    }
}
