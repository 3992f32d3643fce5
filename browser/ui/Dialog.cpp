/*
 * Keeps dialogs as plain data, their controls, focus and areas to repaint, and leaves showing them
 * to a replaceable runner. DoModal copies the fields into the controls, hands the dialog to the
 * runner and returns the result once it is back. UpdateData moves values both ways through the
 * dialog's DoDataExchange, and OK closes the dialog only if that succeeds. The runner and the
 * dialog holding the focus are shared by all dialogs.
 */
#include "Dialog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "model/AppBox.h"
#include "model/Error.h"
#include "model/TextConvert.h"

namespace {

ModalRunner g_runner;
CDialog* g_focusDialog = nullptr;

// Takes the whole text or nothing: " 12 " gives 12, while "12x" and an empty text fail and leave
// the output untouched.
bool ParseInt(const std::string& text, int* out) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would be mistaken for a
    // new one.
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    // long can be wider than int, so the range is checked before narrowing.
    if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return false;
    *out = int(v);
    return true;
}

}  // namespace

void SetModalRunner(ModalRunner runner) { g_runner = std::move(runner); }

std::string FloatText(float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", double(value));
    return buf;
}

void DDX_Check(CDataExchange& dx, int id, int& value) {
    CControl& c = dx.Dlg->Item(id);
    if (dx.SaveAndValidate) value = c.check;
    else c.check = value ? 1 : 0;
}

void DDX_Text(CDataExchange& dx, int id, std::string& value) {
    CControl& c = dx.Dlg->Item(id);
    if (dx.SaveAndValidate) value = c.text;
    else c.text = value;
}

void DDX_Text(CDataExchange& dx, int id, int& value) {
    CControl& c = dx.Dlg->Item(id);
    if (!dx.SaveAndValidate) {
        c.text = std::to_string(value);
        return;
    }
    int v = 0;
    // On failure the field keeps its old value, the focus goes to the edit and Failed keeps OnOK
    // from closing the dialog.
    if (!ParseInt(c.text, &v)) {
        AppMessageBox("Please enter an integer.", host::MB_OK | host::MB_ICONEXCLAMATION);
        dx.Dlg->SetFocus(id);
        dx.Failed = true;
        return;
    }
    value = v;
}

void DDX_Text(CDataExchange& dx, int id, float& value) {
    CControl& c = dx.Dlg->Item(id);
    if (!dx.SaveAndValidate) {
        c.text = FloatText(value);
        return;
    }
    value = float(AtoF(c.text.c_str()));
}

CDialog::CDialog(int resourceId, CDialog* parent) : ResourceId(resourceId), Parent(parent) {}

CDialog::~CDialog() {
    // Without this FocusedDialog would return a pointer to a destroyed dialog.
    if (g_focusDialog == this) g_focusDialog = nullptr;
}

CDialog* CDialog::FocusedDialog() { return g_focusDialog; }

// The result and pending areas are reset first, so one object can be run repeatedly.
int CDialog::DoModal() {
    Ended = false;
    ModalResult = -1;
    Created = true;
    Invalid.clear();
    if (!OnInitDialog()) {
        // A set-up that failed leaves the dialog to the runner all the same, as the
        // framework does; nothing here asks for that.
    }
    InvalidateAll();
    if (g_runner) g_runner(*this);
    else OnOK();
    // A runner that returns without ending the dialog counts as Cancel, and so does the automatic
    // OK when a field fails to read back.
    if (!Ended) EndDialog(IDCANCEL_);
    Created = false;
    return ModalResult;
}

void CDialog::EndDialog(int result) {
    ModalResult = result;
    Ended = true;
}

// Fills the controls from the fields; overrides call it first to get this.
bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    if (UpdateData(true)) EndDialog(IDOK_);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL_); }

void CDialog::OnCommand(int id) {
    if (id == 1) OnOK();
    else if (id == 2) OnCancel();
}

bool CDialog::UpdateData(bool save) {
    CDataExchange dx(this, save);
    DoDataExchange(dx);
    return !dx.Failed;
}

// The reference returned holds until the next AddControl, since a growing vector may move its
// elements.
CControl& CDialog::AddControl(int id, CtlKind kind, const CRect& rect, const std::string& text) {
    CControl c;
    c.id = id;
    c.kind = kind;
    c.rect = rect;
    c.text = text;
    Controls.push_back(c);
    return Controls.back();
}

CControl* CDialog::GetDlgItem(int id) {
    for (CControl& c : Controls)
        if (c.id == id && id != -1) return &c;
    return nullptr;
}

const CControl* CDialog::GetDlgItem(int id) const {
    for (const CControl& c : Controls)
        if (c.id == id && id != -1) return &c;
    return nullptr;
}

CControl& CDialog::Item(int id) {
    CControl* c = GetDlgItem(id);
    if (!c) throw CError(1, "CDialog::Item #" + std::to_string(id));
    return *c;
}

const CControl& CDialog::Item(int id) const {
    const CControl* c = GetDlgItem(id);
    if (!c) throw CError(1, "CDialog::Item #" + std::to_string(id));
    return *c;
}

void CDialog::EnableWindow(int id, bool enable) {
    CControl& c = Item(id);
    if (c.enabled != enable) Invalidate(c.rect, true);
    c.enabled = enable;
}

bool CDialog::IsWindowEnabled(int id) const { return Item(id).enabled; }

// An unknown control is ignored and the focus stays put; 0 selects no control but still makes this
// the focused dialog.
void CDialog::SetFocus(int id, bool selectText) {
    if (id != 0 && !GetDlgItem(id)) return;
    FocusId = id;
    FocusSelects = selectText;
    g_focusDialog = this;
}

void CDialog::CheckDlgButton(int id, int check) { Item(id).check = check ? 1 : 0; }
int CDialog::IsDlgButtonChecked(int id) const { return Item(id).check; }
void CDialog::SetDlgItemText(int id, const std::string& text) { Item(id).text = text; }
std::string CDialog::GetDlgItemText(int id) const { return Item(id).text; }

void CDialog::SetScrollRange(int id, int min, int max) {
    CControl& c = Item(id);
    c.scrollMin = min;
    // A maximum below the minimum collapses the range to the minimum. The position is then pulled
    // inside: 80 in a new range of 0 to 50 becomes 50.
    c.scrollMax = max < min ? min : max;
    if (c.scrollPos < c.scrollMin) c.scrollPos = c.scrollMin;
    if (c.scrollPos > c.scrollMax) c.scrollPos = c.scrollMax;
}

void CDialog::SetScrollPos(int id, int pos) {
    CControl& c = Item(id);
    c.scrollPos = pos < c.scrollMin ? c.scrollMin : pos > c.scrollMax ? c.scrollMax : pos;
    Invalidate(c.rect, false);
}

int CDialog::GetScrollPos(int id) const { return Item(id).scrollPos; }

CRect CDialog::GetControlRect(int id) const { return Item(id).rect.Deflated(2); }

void CDialog::Invalidate(const CRect& r, bool erase) { Invalid.push_back({r, erase}); }

std::vector<CDialog::InvalidArea> CDialog::TakeInvalid() {
    std::vector<InvalidArea> out;
    // The swap empties the queue, so each area is handed out once.
    out.swap(Invalid);
    return out;
}
