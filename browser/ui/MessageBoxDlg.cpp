/*
 * Builds a message box around its text and runs it modally. The constructor measures the lines,
 * sizes the window, and places the text and a centred row of buttons, whose answers it keeps in
 * Answers. Enter, Escape and the buttons then end the dialog with an answer, which
 * ShowMessageBoxDialog checks against that list. The text measure is shared by all boxes and is
 * read during construction, so a new one affects only boxes built later.
 */
#include "MessageBoxDlg.h"

#include "host/host.h"

namespace {

// Until the window tells its font: an average width of the dialog face.
int EstimatedWidth(const std::string& text) { return int(text.size()) * 7; }
TextWidthFn g_width = EstimatedWidth;

constexpr int Margin = 12, IconSize = 32, LineHeight = 16;
constexpr int ButtonW = 75, ButtonH = 23, ButtonGap = 8;
constexpr int MinWidth = 200, MaxWidth = 640;

// Starts with one line, so empty text still yields one. "\r\n" counts as a single break, and a
// break at the end adds an empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\n') out.emplace_back();
        else if (c != '\r') out.back() += c;
    }
    return out;
}

}  // namespace

void SetMessageBoxTextWidth(TextWidthFn fn) { g_width = fn ? fn : EstimatedWidth; }

CMessageBoxDLG::CMessageBoxDLG(const std::string& text, const std::string& caption, unsigned type, CDialog* parent)
    : CDialog(0, parent), Type(type), Text(text) {
    Floating = true;
    SetWindowText(caption);
    host::BoxButton buttons[3];
    const int n = host::BoxButtons(type, buttons);
    const bool icon = (type & 0xF0) != 0;
    const std::vector<std::string> lines = Lines(text);
    int textW = 0;
    for (const std::string& l : lines) {
        const int w = g_width(l);
        if (w > textW) textW = w;
    }
    const int textH = int(lines.size()) * LineHeight;
    const int textLeft = icon ? Margin + IconSize + Margin : Margin;
    // Text shorter than the icon is centred beside it: one line of 16 against 32 starts 8 pixels
    // below the margin.
    const int textTop = Margin + (icon && textH < IconSize ? (IconSize - textH) / 2 : 0);
    const int rowW = n * ButtonW + (n - 1) * ButtonGap;
    int width = textLeft + textW + 4 + Margin;
    // The button row and the minimum can widen the box, but the maximum is applied last and wins.
    // Text is not wrapped to fit it.
    if (width < rowW + 2 * Margin) width = rowW + 2 * Margin;
    if (width < MinWidth) width = MinWidth;
    if (width > MaxWidth) width = MaxWidth;
    int body = textTop + textH;
    if (icon && body < Margin + IconSize) body = Margin + IconSize;
    const int buttonsTop = body + 14;
    Width = width;
    Height = buttonsTop + ButtonH + Margin;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int top = textTop + int(i) * LineHeight;
        AddControl(-1, CtlKind::Static, CRect(textLeft, top, width - Margin, top + LineHeight), lines[i]);
    }
    int x = (width - rowW) / 2;
    for (int i = 0; i < n; ++i) {
        AddControl(buttons[i].answer, CtlKind::Button, CRect(x, buttonsTop, x + ButtonW, buttonsTop + ButtonH),
                   buttons[i].label);
        Answers.push_back(buttons[i].answer);
        x += ButtonW + ButtonGap;
    }
    SetFocus(Answers.front());
}

bool CMessageBoxDLG::OnInitDialog() {
    SetFocus(Answers.front());
    return true;
}

void CMessageBoxDLG::OnOK() {
    // The focused button decides; if the focus is on none of them, the first one, the default,
    // answers.
    for (int a : Answers)
        if (a == GetFocus()) {
            EndDialog(a);
            return;
        }
    EndDialog(Answers.front());
}

// A box without Cancel (Yes/No) stays: Escape and the window's close box press nothing there.
void CMessageBoxDLG::OnCancel() {
    if (const int answer = host::BoxEscapeAnswer(Type)) EndDialog(answer);
}

void CMessageBoxDLG::OnCommand(int id) {
    // Ids that belong to no button, such as the -1 of the text lines, are ignored.
    for (int a : Answers)
        if (a == id) EndDialog(id);
}

void CMessageBoxDLG::OnPaint(CPainter& p) {
    // The icon of the style: a plate with its sign.
    struct Sign { unsigned icon; uint32_t colour; const char* text; };
    static const Sign signs[] = {
        {host::MB_ICONHAND, Rgb(196, 40, 32), "X"},
        {host::MB_ICONQUESTION, Rgb(40, 92, 180), "?"},
        {host::MB_ICONEXCLAMATION, Rgb(224, 160, 24), "!"},
        {host::MB_ICONASTERISK, Rgb(40, 92, 180), "i"},
    };
    for (const Sign& s : signs)
        if ((Type & 0xF0) == s.icon) {
            const CRect r(Margin, Margin, Margin + IconSize, Margin + IconSize);
            p.Rectangle(r, Pen{Rgb(64, 64, 64)}, s.colour);
            p.Text(r, s.text, Rgb(255, 255, 255), FontId::Small, TextAlign::Center);
        }
}

int ShowMessageBoxDialog(const std::string& text, const std::string& caption, unsigned type) {
    CMessageBoxDLG dlg(text, caption, type);
    const int r = dlg.DoModal();
    for (int a : dlg.Answers)
        if (a == r) return r;
    // Ended by no button (the run failed): Cancel or OK where the box has them, else 0,
    // which no caller takes for Yes or No.
    return host::BoxEscapeAnswer(type);
}
