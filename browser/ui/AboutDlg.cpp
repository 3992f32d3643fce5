#include "AboutDlg.h"

#include "Resources.h"
#include "host/host.h"
#include "model/Error.h"
#include "model/StringTable.h"

CAboutDLG::CAboutDLG(CDialog* parent) : CDialog(IDD_ABOUT, parent) { LoadDialogResource(IDD_ABOUT, *this); }

bool CAboutDLG::OnInitDialog() {
    CDialog::OnInitDialog();
    // The depth of the screen the dialog is shown on: a palette display gets the picture made
    // for 256 colours.
    host::DisplayMode desktop{0, 0, 32};
    host::GetDesktopMode(&desktop);
    DisplayBits = desktop.bitsPerPixel;
    ShownBitmap = DisplayBits < 9 ? 197 : 196;
    const CControl* a = GetDlgItem(IDC_PICTURE1);
    if (!a) throw CError(1, "CAboutDLG::OnInitDialog #01");
    Picture1 = a->rect;
    const CControl* b = GetDlgItem(IDC_PICTURE2);
    if (!b) throw CError(1, "CAboutDLG::OnInitDialog #02");
    Picture2 = b->rect;
    SetWindowText(GetString(IDS_ABOUT_TITLE));
    SetDlgItemText(IDC_STATIC_TEXT, GetString(IDS_CREDITS));
    return true;
}

// The pictures are drawn here rather than loaded: a light falling on a sphere, in bands
// of flat colour for a palette display and as smooth ramps for a deeper one.
void CAboutDLG::OnPaint(CPainter& p) {
    for (const CRect* r : {&Picture1, &Picture2}) {
        if (r->IsEmpty()) continue;
        p.FillRect(*r, Rgb(0, 0, 0));
        const int bands = 8;
        for (int k = 0; k < bands; ++k) {
            const int inset = k * r->Width() / (2 * bands + 2);
            CRect band = r->Deflated(inset);
            const int level = 40 + k * 215 / (bands - 1);
            if (ShownBitmap == 196)
                p.GradientFillH(band, Rgb(level / 3, level / 3, level / 2), Rgb(level, level, 255));
            else
                p.FillRect(band, Rgb(level, level, 255));
        }
    }
}
