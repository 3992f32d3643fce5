/*
 * Shows the program's dialogs through ImGui: each frame draws the dialogs on g_stack and turns
 * clicks and keys into closures that run once the frame is finished. WindowRunner pushes a dialog
 * and loops in RunUntil until it ends, and WindowPopup loops the same way for a menu; the loops
 * nest, since an action may open a further dialog. DrawFrame passes each dialog to
 * DrawDialogContents, which draws the controls by kind and comes back to itself through DrawSheet
 * for a page. Start must succeed before anything is drawn, and InstallRunners or
 * InstallHeadlessRunner sets how modal dialogs run.
 */
#include "ImGuiView.h"

#include <imgui.h>

#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Dialog.h"
#include "FileDialog.h"
#include "ListCtrl.h"
#include "MessageBoxDlg.h"
#include "Painter.h"
#include "PopupMenu.h"
#include "PropertySheet.h"
#include "host/paths.h"
#include "host/sdl/ui/ui_window.h"
#include "model/AppBox.h"

namespace view {
namespace {

ImFont* g_uiFont = nullptr;
ImFont* g_smallFont = nullptr;
ImFont* g_scoreFont = nullptr;
bool g_started = false;

// The last entry is the top dialog, the one that takes input. The pointers are borrowed from the
// callers, which must keep the dialogs alive while they are listed.
std::vector<CDialog*> g_stack;
// Where the dialogs of the stack were drawn last, by level.
struct Origin {
    // Used for comparing addresses only: an entry stays here after its dialog has ended, so it
    // must not be followed.
    const CDialog* dlg;
    int x, y;
} g_origins[8] = {};
std::vector<std::function<void()>> g_actions;   // what the frame's input asked for, run after it

// The popup being tracked: its menu, place and the answer.
const CPopupMenu* g_menu = nullptr;
ImVec2 g_menuPos;
// 0 means that nothing was chosen.
int g_menuAnswer = 0;
bool g_menuDone = false;
bool g_menuOpened = false;

// Tooltip timing.
int g_hoverId = 0;
std::chrono::steady_clock::time_point g_hoverSince;
bool g_tooltipWaiting = false;
// Set when a dialog or a menu has gone; the main window clears it when it next draws as the active
// one.
bool g_refocus = false;
// The last mouse place reported, counted from the dialog's origin, so that a still mouse is not
// reported again in each frame.
int g_mouseX = -1, g_mouseY = -1;
const CDialog* g_mouseDlg = nullptr;

// The colour comes as 0xRRGGBB: 0xFF8000 gives red 255, green 128 and blue 0.
ImU32 Col(uint32_t rgb, int a = 255) {
    return IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, a);
}

std::string U8(const std::string& cp1252) { return host::ui::Cp1252ToUtf8(cp1252); }

// The painter over an ImGui draw list, at an origin in screen pixels.
class ImPainter : public CPainter {
public:
    ImPainter(ImDrawList* dl, ImVec2 origin) : Dl(dl), O(origin) {}
    void FillRect(const CRect& r, uint32_t c) override {
        if (r.IsEmpty()) return;
        Dl->AddRectFilled(P(r.left, r.top), P(r.right, r.bottom), Col(c));
    }
    void Rectangle(const CRect& r, const Pen& pen, uint32_t fill) override {
        if (r.IsEmpty()) return;
        Dl->AddRectFilled(P(r.left, r.top), P(r.right, r.bottom), Col(fill));
        Dl->AddRect(ImVec2(O.x + r.left + 0.5f, O.y + r.top + 0.5f), ImVec2(O.x + r.right - 0.5f, O.y + r.bottom - 0.5f),
                    Col(pen.colour));
    }
    void Line(int x1, int y1, int x2, int y2, const Pen& pen) override {
        if (pen.style == PenStyle::Dot && x1 == x2) {
            // The ends are put in order first, and the lower one is left out: from 10 to 15 the
            // dots fall on 10, 12 and 14.
            const int a = y1 < y2 ? y1 : y2, b = y1 < y2 ? y2 : y1;
            for (int y = a; y < b; y += 2)
                Dl->AddRectFilled(P(x1, y), P(x1 + 1, y + 1), Col(pen.colour));
            return;
        }
        Dl->AddLine(ImVec2(O.x + x1 + 0.5f, O.y + y1 + 0.5f), ImVec2(O.x + x2 + 0.5f, O.y + y2 + 0.5f), Col(pen.colour));
    }
    void Text(const CRect& f, const std::string& text, uint32_t c, FontId font, TextAlign align) override {
        ImFont* fnt = font == FontId::Score ? g_scoreFont : g_smallFont;
        // The small and the score faces stay null when the font file is missing, so ImGui's
        // current font takes their place.
        if (!fnt) fnt = ImGui::GetFont();
        const std::string s = U8(text);
        const ImVec2 size = fnt->CalcTextSizeA(fnt->FontSize, 100000.0f, 0.0f, s.c_str());
        float x = float(f.left);
        if (align == TextAlign::Center) x = f.left + (f.Width() - size.x) * 0.5f;
        else if (align == TextAlign::Right) x = f.right - size.x;
        const float y = f.top + (f.Height() - size.y) * 0.5f;
        // The offset is cut to whole pixels, since centring can give halves that would blur the
        // glyphs.
        Dl->AddText(fnt, fnt->FontSize, ImVec2(O.x + float(int(x)), O.y + float(int(y))), Col(c), s.c_str());
    }
    void GradientFillH(const CRect& r, uint32_t l, uint32_t rr) override {
        if (r.IsEmpty()) return;
        // ImGui takes the corners clockwise from the upper left, so left, right, right, left makes
        // the colour change across and not down.
        Dl->AddRectFilledMultiColor(P(r.left, r.top), P(r.right, r.bottom), Col(l), Col(rr), Col(rr), Col(l));
    }

private:
    ImVec2 P(int x, int y) const { return ImVec2(O.x + float(x), O.y + float(y)); }
    ImDrawList* Dl;
    ImVec2 O;
};

// Handlers may change rows, controls or pages, or run a whole modal loop. None of that may happen
// while a frame is walking those same lists, so drawing code queues the call and RunActions makes
// it afterwards.
void Queue(std::function<void()> f) { g_actions.push_back(std::move(f)); }

// The edit's text grows as it is typed: the buffer is the string itself.
int GrowEditBuffer(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        std::string* s = static_cast<std::string*>(data->UserData);
        // Resizing may move the string's storage, so ImGui must be given the new address or it
        // would go on writing to the old one.
        s->resize(size_t(data->BufTextLen));
        data->Buf = s->data();
    }
    return 0;
}

void ToolTipFor(CDialog& dlg, int id, bool active) {
    // The hover test asks about the item submitted last, so this call must follow its item
    // directly. Disabled items count too, which lets a greyed button explain itself.
    if (!active || id <= 0 || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
    const auto now = std::chrono::steady_clock::now();
    // One timer serves all controls: moving on to another id starts the half second anew.
    if (g_hoverId != id) {
        g_hoverId = id;
        g_hoverSince = now;
    }
    if (now - g_hoverSince >= std::chrono::milliseconds(500)) {
        const std::string t = U8(dlg.ToolTipText(id));
        if (!t.empty()) ImGui::SetTooltip("%s", t.c_str());
    } else {
        // Tells RunUntil to keep drawing with short waits; with a still mouse there is no event,
        // and the tip would otherwise not appear on time.
        g_tooltipWaiting = true;
    }
}

void DrawScrollBar(CDialog& dlg, CControl& c, ImVec2 o, bool active) {
    const CRect& r = c.rect;
    const float h = float(r.Height()), arrow = h;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImGui::PushID(c.id);
    const int id = c.id;
    ImGui::SetCursorScreenPos(ImVec2(o.x + r.left, o.y + r.top));
    // A press anywhere on the bar gives it the focus.
    auto focus = [&dlg, id] {
        if (ImGui::IsItemActivated()) Queue([&dlg, id] { dlg.SetFocus(id, false); });
    };
    if (ImGui::ArrowButton("##l", ImGuiDir_Left)) Queue([&dlg, id] { dlg.OnHScroll(SB_LINELEFT, 0, id); });
    focus();
    ToolTipFor(dlg, id, active);
    ImGui::SetCursorScreenPos(ImVec2(o.x + r.right - arrow, o.y + r.top));
    if (ImGui::ArrowButton("##r", ImGuiDir_Right)) Queue([&dlg, id] { dlg.OnHScroll(SB_LINERIGHT, 0, id); });
    focus();
    ToolTipFor(dlg, id, active);
    const float tl = o.x + r.left + arrow + 1, tr = o.x + r.right - arrow - 1, top = o.y + r.top;
    const float track = tr - tl;
    const int range = c.scrollMax - c.scrollMin;
    const float page = float(c.scrollPage > 0 ? c.scrollPage : 1);
    // The thumb takes the page's share of the whole: a track of 200 with range 90 and page 10
    // gives 200 * 10 / 100 = 20 pixels. An empty range fills the track, and 12 pixels is the
    // least, so that it can still be grasped.
    float thumb = range > 0 ? track * page / (float(range) + page) : track;
    if (thumb < 12) thumb = 12;
    // The thumb travels over the track less its own length. In the example above, position 45 of
    // 90 puts it 180 * 0.5 = 90 pixels from the track's left end.
    const float tx = range > 0 ? tl + (track - thumb) * float(c.scrollPos - c.scrollMin) / float(range) : tl;
    dl->AddRectFilled(ImVec2(tl, top), ImVec2(tr, top + h), IM_COL32(230, 228, 222, 255));
    ImGui::SetCursorScreenPos(ImVec2(tl, top));
    ImGui::InvisibleButton("##track", ImVec2(track > 1 ? track : 1, h));
    focus();
    ToolTipFor(dlg, id, active);
    const bool held = ImGui::IsItemActive();
    // A press on the thumb takes hold of it where it was pressed; one beside it pages. The
    // thumb then follows the pointer from that hold, however far the first move goes.
    static int grabbed = 0;
    // These two outlast the frame and are shared by all scroll bars; grabbed holds the id of the
    // bar whose thumb is held, or 0, and grab the distance from the thumb's left edge to the
    // press.
    static float grab = 0;
    if (ImGui::IsItemActivated()) {
        const float mx = ImGui::GetIO().MousePos.x;
        grabbed = 0;
        if (mx < tx) Queue([&dlg, id] { dlg.OnHScroll(SB_PAGELEFT, 0, id); });
        else if (mx > tx + thumb) Queue([&dlg, id] { dlg.OnHScroll(SB_PAGERIGHT, 0, id); });
        else {
            grabbed = id;
            grab = mx - tx;
        }
    }
    if (held && grabbed == id && range > 0) {
        const float mx = ImGui::GetIO().MousePos.x;
        // The reverse of the thumb's placing: pixels back to a share of the travel, kept within 0
        // and 1 when the pointer leaves the track. The divisor is at least 1 because the thumb may
        // fill the track or, at its least length, exceed it.
        float f = (mx - grab - tl) / (track - thumb > 1 ? track - thumb : 1);
        f = f < 0 ? 0 : f > 1 ? 1 : f;
        const int pos = c.scrollMin + int(f * float(range) + 0.5f);
        // A pointer that rests, or moves by less than one position, sends nothing.
        if (pos != c.scrollPos) Queue([&dlg, id, pos] { dlg.OnHScroll(SB_THUMBTRACK, pos, id); });
    }
    if (!held && grabbed == id) grabbed = 0;
    dl->AddRectFilled(ImVec2(tx, top + 1), ImVec2(tx + thumb, top + h - 1),
                      held ? IM_COL32(150, 150, 150, 255) : IM_COL32(185, 185, 185, 255), 2.0f);
    ImGui::PopID();
}

void DrawList(CDialog& dlg, CControl& c, ImVec2 o, bool active) {
    CListCtrl& list = *c.list;
    const CRect& r = c.rect;
    ImGui::SetCursorScreenPos(ImVec2(o.x + r.left, o.y + r.top));
    ImGui::PushID(c.id);
    const int cols = list.GetColumnCount();
    // ImGui accepts no table without columns. The ID pushed above has to be popped on this way out
    // too.
    if (cols == 0) {
        ImGui::PopID();
        return;
    }
    const bool checks = (list.ExtendedStyle & CListCtrl::LVS_EX_CHECKBOXES) != 0;
    const ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY |
                                  ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit;
    if (ImGui::BeginTable("##list", cols, flags, ImVec2(float(r.Width()), float(r.Height())))) {
        // Keeps the header row in place while the rows scroll under it.
        ImGui::TableSetupScrollFreeze(0, 1);
        // ImGui counts a fixed width without the cell padding, while the list's widths include it:
        // 452 with a padding of 3 on each side becomes 446.
        for (int k = 0; k < cols; ++k)
            ImGui::TableSetupColumn(("##h" + std::to_string(k)).c_str(), ImGuiTableColumnFlags_WidthFixed,
                                    float(list.Columns[size_t(k)].width) - 2 * ImGui::GetStyle().CellPadding.x);
        ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
        for (int k = 0; k < cols; ++k) {
            const CListCtrl::Column& col = list.Columns[size_t(k)];
            ImGui::TableSetColumnIndex(k);
            std::string label = U8(col.text);
            // Image 0 adds an upward triangle and a higher one a downward triangle; both
            // characters are in GlyphRanges, without which they would not show.
            if (col.image >= 0) label += col.image == 0 ? " \xE2\x96\xB2" : " \xE2\x96\xBC";
            ImGui::PushID(k);
            if (ImGui::Selectable((label + "##hd").c_str(), false) && list.OnColumnClickHandler)
                Queue([&list, k] { list.OnColumnClickHandler(k); });
            ImGui::PopID();
        }
        const int rows = list.GetItemCount();
        // Just the rows in view are submitted, which keeps a long list cheap. The clipper works
        // from a single row height, so rows must stay equally high.
        ImGuiListClipper clipper;
        clipper.Begin(rows);
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd && i < int(list.Rows.size()); ++i) {
                const CListCtrl::Row& row = list.Rows[size_t(i)];
                ImGui::TableNextRow();
                // The rows use the same labels, "##chk" and "##row"; the row number on the ID
                // stack is what tells them apart.
                ImGui::PushID(i);
                ImGui::TableSetColumnIndex(0);
                if (checks) {
                    // A copy for ImGui to flip; the list itself changes when the queued SetCheck
                    // runs.
                    bool v = list.GetCheck(i);
                    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(1, 1));
                    if (ImGui::Checkbox("##chk", &v)) Queue([&list, i, v] { list.SetCheck(i, v); });
                    ImGui::PopStyleVar();
                    ImGui::SameLine(0, 2);
                }
                if (row.image >= 0) {
                    const ImVec2 p = ImGui::GetCursorScreenPos();
                    const ImU32 ic = row.image == 1 ? IM_COL32(220, 120, 40, 255) : IM_COL32(60, 110, 190, 255);
                    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(p.x + 1, p.y + 3), ImVec2(p.x + 11, p.y + 13), ic, 2.0f);
                    ImGui::Dummy(ImVec2(12, 14));
                    ImGui::SameLine(0, 2);
                }
                // The selectable carries no text of its own and spans the row; the cells' texts
                // are drawn over it below.
                const bool selected = (row.state & LVIS_SELECTED) != 0;
                if (ImGui::Selectable("##row", selected,
                                      ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap))
                    Queue([&list, i] { list.ClickItem(i); });
                // A right click selects the row under the pointer first, as the system's list
                // does, so that the menu that follows acts on it; the check box on the row
                // counts as the row.
                if (active && ImGui::IsMouseClicked(1) && ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) {
                    // The rectangle asked for is that of the row's selectable, so no other item
                    // may be submitted between the two.
                    const ImVec2 m = ImGui::GetIO().MousePos;
                    if (m.y >= ImGui::GetItemRectMin().y && m.y < ImGui::GetItemRectMax().y)
                        Queue([&list, i] { list.ClickItem(i); });
                }
                for (int k = 0; k < cols && k < int(row.texts.size()); ++k) {
                    ImGui::TableSetColumnIndex(k);
                    const std::string t = U8(row.texts[size_t(k)]);
                    if (k == 0) ImGui::SameLine(0, 2);
                    // Right alignment moves the cursor by the space left over. A text wider than
                    // its cell stays at the left edge, where its beginning can be read.
                    if (list.Columns[size_t(k)].format == LVCFMT_RIGHT) {
                        const float w = ImGui::CalcTextSize(t.c_str()).x;
                        const float avail = ImGui::GetContentRegionAvail().x;
                        if (avail > w) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + avail - w);
                    }
                    ImGui::TextUnformatted(t.c_str());
                }
                ImGui::PopID();
            }
        }
        // A click anywhere on the list gives it the focus (Return in it then presses nothing).
        if (active && ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) &&
            (ImGui::IsMouseClicked(0) || ImGui::IsMouseClicked(1))) {
            const int id = c.id;
            Queue([&dlg, id] { dlg.SetFocus(id, false); });
        }
        // Queued after the row's ClickItem and the list's SetFocus. Actions run in the order
        // queued, so the handler finds the row under the pointer already selected. The place is
        // given in the dialog's coordinates.
        if (active && ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && ImGui::IsMouseClicked(1) &&
            list.OnRButtonDownHandler) {
            const ImVec2 m = ImGui::GetIO().MousePos;
            const int x = int(m.x - o.x), y = int(m.y - o.y);
            Queue([&list, x, y] { list.OnRButtonDownHandler(x, y); });
        }
        if (active && checks && ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows)) {
            // The arrow keys stop at the ends: with 5 rows and the focus on row 4, Down would ask
            // for 5, which is not below rows.
            const int f = list.GetFocusedItem();
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow)) && f + 1 < rows)
                Queue([&list, f] { list.ClickItem(f + 1); });
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow)) && f > 0)
                Queue([&list, f] { list.ClickItem(f - 1); });
        }
        ImGui::EndTable();
    }
    ToolTipFor(dlg, c.id, active);
    ImGui::PopID();
}

void DrawDialogContents(CDialog& dlg, ImVec2 o, bool active);

// The dialog of the stack's top that holds the focus: the top itself, or one of the pages
// of its sheets. The focus may also have been left in a dialog that has ended since; then
// the top's own control counts.
CDialog& FocusOwner(CDialog& top) {
    const CDialog* f = CDialog::FocusedDialog();
    // The pointer is compared and not followed, because the dialog it names may be gone; what is
    // returned comes from the sheet's own pages.
    if (f && f != &top)
        for (const CControl& c : top.Controls)
            if (c.kind == CtlKind::Sheet && c.sheet)
                for (int i = 0; i < c.sheet->GetPageCount(); ++i)
                    if (c.sheet->GetPage(i) == f) return *c.sheet->GetPage(i);
    return top;
}

// Return presses the focused button. Elsewhere it presses the default button (1) only in a
// dialog where Return means OK, and never from a field that takes no typing or from a page
// (the numbers and lists of the sheet).
void PressReturn(CDialog& top) {
    // The owner may be a page, and its button's command must go to the page, not to the dialog
    // around it.
    CDialog& owner = FocusOwner(top);
    const CControl* f = owner.GetDlgItem(owner.GetFocus());
    if (f && f->kind == CtlKind::Button && f->enabled) {
        const int id = f->id;
        Queue([&owner, id] { owner.OnCommand(id); });
        return;
    }
    // From here on the focus is in no enabled button.
    if (&owner != &top || !top.ReturnMeansOK) return;
    if (f && ((f->kind == CtlKind::Edit && f->readOnly) || f->kind == CtlKind::Sheet)) return;
    Queue([&top] { top.OnCommand(1); });
}

void DrawSheet(CDialog& dlg, CControl& c, ImVec2 o, bool active) {
    CPropertySheet& sheet = *c.sheet;
    const CRect& r = c.rect;
    ImGui::SetCursorScreenPos(ImVec2(o.x + r.left, o.y + r.top));
    ImGui::PushID("sheet");
    // Tabs as buttons: the page shown is always the sheet's own.
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        CPropertyPage* page = sheet.GetPage(i);
        const bool current = sheet.GetActiveIndex() == i;
        if (i > 0) ImGui::SameLine(0, 2);
        ImGui::PushStyleColor(ImGuiCol_Button, current ? IM_COL32(255, 255, 255, 255) : IM_COL32(200, 198, 192, 255));
        ImGui::PushID(i);
        // The switch is queued, so this frame still draws the old page under the old tab. A click
        // on the current tab does nothing.
        if (ImGui::Button(U8(page->Caption).c_str(), ImVec2(0, float(CPropertySheet::TabHeight - 2))) && !current)
            Queue([&sheet, i] { sheet.SetActivePage(i); });
        ImGui::PopID();
        ImGui::PopStyleColor();
    }
    ImGui::PopID();
    const CRect pr = sheet.PageRect();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRect(ImVec2(o.x + pr.left, o.y + pr.top - 1), ImVec2(o.x + pr.right, o.y + pr.bottom),
                IM_COL32(160, 160, 160, 255));
    // The page is drawn as a dialog of its own with its origin moved to the page area, so its
    // controls keep coordinates counted from the page's corner. A page not yet created is passed
    // over.
    if (CPropertyPage* page = sheet.GetActivePage())
        if (page->IsCreated()) DrawDialogContents(*page, ImVec2(o.x + pr.left, o.y + pr.top), active);
}

void DrawDialogContents(CDialog& dlg, ImVec2 o, bool active) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Frames and texts first, then what the dialog paints itself, then the controls.
    for (CControl& c : dlg.Controls) {
        if (!c.visible) continue;
        const CRect& r = c.rect;
        if (c.kind == CtlKind::GroupBox) {
            const std::string t = U8(c.text);
            const ImVec2 ts = ImGui::CalcTextSize(t.c_str());
            // The frame's upper edge runs through the middle of the caption's height.
            const float mid = o.y + r.top + ts.y * 0.5f;
            dl->AddRect(ImVec2(o.x + r.left + 0.5f, mid), ImVec2(o.x + r.right - 0.5f, o.y + r.bottom - 0.5f),
                        IM_COL32(150, 150, 150, 255));
            // A patch in the colour of the dialog's face, the WindowBg set in Start, breaks the
            // frame line behind the caption. It must come after the frame and before the text, and
            // the two colours must be changed together.
            dl->AddRectFilled(ImVec2(o.x + r.left + 6, o.y + r.top), ImVec2(o.x + r.left + 10 + ts.x, o.y + r.top + ts.y),
                              IM_COL32(212, 208, 200, 255));
            dl->AddText(ImVec2(o.x + r.left + 8, o.y + r.top), IM_COL32(0, 0, 0, 255), t.c_str());
        } else if (c.kind == CtlKind::Static && !c.text.empty()) {
            const std::string t = U8(c.text);
            dl->AddText(nullptr, 0.0f, ImVec2(o.x + r.left, o.y + r.top + 2), IM_COL32(0, 0, 0, 255), t.c_str(), nullptr,
                        float(r.Width()));
        }
    }
    ImPainter painter(dl, o);
    dlg.OnPaint(painter);
    for (CControl& c : dlg.Controls) {
        if (!c.visible) continue;
        const CRect& r = c.rect;
        const int id = c.id;
        // Controls with id -1 would share one ImGui ID, so their index stands in: the control at
        // index 3 gets 100003. The offset keeps these apart from ordinary ids.
        ImGui::PushID(id == -1 ? int(&c - dlg.Controls.data()) + 100000 : id);
        // A dialog that is not on top, or that lies under a menu, is drawn with its controls
        // disabled.
        const bool disabled = !c.enabled || !active;
        switch (c.kind) {
            case CtlKind::Button: {
                ImGui::SetCursorScreenPos(ImVec2(o.x + r.left, o.y + r.top));
                ImGui::BeginDisabled(disabled);
                if (ImGui::Button(U8(c.text).c_str(), ImVec2(float(r.Width()), float(r.Height())))) {
                    // The button takes the focus before its command runs, so a handler that moves
                    // the focus elsewhere has the last word.
                    Queue([&dlg, id] {
                        dlg.SetFocus(id, false);
                        dlg.OnCommand(id);
                    });
                }
                ImGui::EndDisabled();
                ToolTipFor(dlg, id, active);
                break;
            }
            case CtlKind::CheckBox: {
                ImGui::SetCursorScreenPos(ImVec2(o.x + r.left, o.y + r.top));
                ImGui::BeginDisabled(disabled);
                bool v = c.check != 0;
                if (ImGui::Checkbox(U8(c.text).c_str(), &v)) {
                    // The new state is stored before OnCommand, so that the handler reads the
                    // state after the click.
                    Queue([&dlg, id, v] {
                        dlg.CheckDlgButton(id, v ? 1 : 0);
                        dlg.SetFocus(id, false);
                        dlg.OnCommand(id);
                    });
                }
                ImGui::EndDisabled();
                ToolTipFor(dlg, id, active);
                break;
            }
            case CtlKind::Edit: {
                ImGui::SetCursorScreenPos(ImVec2(o.x + r.left, o.y + r.top));
                ImGui::PushItemWidth(float(r.Width()));
                // The whole text, in a buffer that grows with the typing.
                std::string buf = U8(c.text);
                // The dialog's own focus is passed on to ImGui just when no item is in use;
                // otherwise a press on a button or a drag would be cut short by the edit.
                // SetKeyboardFocusHere acts on the next item, so it has to stand before InputText.
                const bool takesKeyboard = active && dlg.GetFocus() == id && !c.readOnly && !ImGui::IsAnyItemActive();
                if (takesKeyboard) ImGui::SetKeyboardFocusHere();
                ImGuiInputTextFlags f = ImGuiInputTextFlags_CallbackResize;
                // The text offered when the dialog opens is selected: typing replaces it.
                if (takesKeyboard && dlg.FocusSelectsText()) f |= ImGuiInputTextFlags_AutoSelectAll;
                // A field that takes no typing shows the dialog's face, as a read-only edit does.
                if (c.readOnly) {
                    f |= ImGuiInputTextFlags_ReadOnly;
                    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImGui::GetStyleColorVec4(ImGuiCol_WindowBg));
                }
                ImGui::BeginDisabled(!active);
                // The size counts the terminator, for which the string keeps room beyond its
                // capacity. Longer text goes through GrowEditBuffer, which needs the string itself
                // as user data.
                const bool edited = ImGui::InputText("##e", buf.data(), buf.capacity() + 1, f, GrowEditBuffer, &buf);
                if (c.readOnly) ImGui::PopStyleColor();
                if (edited && !c.readOnly) {
                    // c_str() takes the text up to its terminator, whatever length the string
                    // still records.
                    const std::string back = host::ui::Utf8ToCp1252(buf.c_str());
                    // Points into dlg.Controls, so no control may be added or removed before this
                    // action has run.
                    CControl* cp = &c;
                    Queue([cp, back] { cp->text = back; });
                    // Typed text must not wait for the queue: OK may come in the same frame.
                    c.text = back;
                }
                ImGui::EndDisabled();
                ImGui::PopItemWidth();
                // A click into the edit has to reach the dialog's own record of the focus too; the
                // test at the top of this case would otherwise go by the old one.
                if (ImGui::IsItemActivated()) Queue([&dlg, id] { dlg.SetFocus(id, false); });
                ToolTipFor(dlg, id, active);
                break;
            }
            case CtlKind::ScrollBar:
                ImGui::BeginDisabled(disabled);
                DrawScrollBar(dlg, c, o, active);
                ImGui::EndDisabled();
                break;
            case CtlKind::List:
                if (c.list) DrawList(dlg, c, o, active);
                break;
            case CtlKind::Sheet:
                if (c.sheet) DrawSheet(dlg, c, o, active);
                break;
            case CtlKind::Static:
                // The text went straight into the draw list and is no ImGui item, so an invisible
                // button of the same size gives the tooltip something to hover. ImGui refuses a
                // size of zero, hence the 1.
                if (id > 0 && !c.text.empty()) {
                    ImGui::SetCursorScreenPos(ImVec2(o.x + r.left, o.y + r.top));
                    ImGui::InvisibleButton("##s", ImVec2(float(r.Width() > 0 ? r.Width() : 1), float(r.Height() > 0 ? r.Height() : 1)));
                    ToolTipFor(dlg, id, active);
                } else if (id == 1024) {
                    ImGui::SetCursorScreenPos(ImVec2(o.x + r.left, o.y + r.top));
                    ImGui::InvisibleButton("##s", ImVec2(float(r.Width()), float(r.Height())));
                    ToolTipFor(dlg, id, active);
                }
                break;
            default: break;
        }
        ImGui::PopID();
    }
}

// Draws the stack from the bottom up, then the menu. Each dialog is an ImGui window named by its
// level; the keys and the mouse go to the active one alone.
void DrawFrame() {
    g_tooltipWaiting = false;
    const ImGuiIO& io = ImGui::GetIO();
    bool anyHover = false;
    for (size_t k = 0; k < g_stack.size(); ++k) {
        CDialog& dlg = *g_stack[k];
        // While a menu is up no dialog is active, so clicks and Escape belong to the menu.
        const bool active = k + 1 == g_stack.size() && !g_menu;
        const ImGuiWindowFlags base = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoScrollWithMouse;
        // Without padding a control's coordinates can be counted from the window's corner.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImVec2 origin;
        if (k == 0 && !dlg.Floating) {
            // After a dialog over it has gone the main window takes the focus back, so that
            // the first click on it counts.
            if (active && g_refocus) {
                ImGui::SetNextWindowFocus();
                g_refocus = false;
            }
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(io.DisplaySize);
            ImGui::Begin(("##dlg" + std::to_string(k)).c_str(), nullptr,
                         base | ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoBringToFrontOnFocus);
            origin = ImGui::GetWindowPos();
        } else {
            // Width and Height mean the area inside, so the title bar is added on top: with the 12
            // pixel face and a padding of 2 it is 16 high, and a dialog of 480 by 330 gets a
            // window of 480 by 346. The origin lies below the bar for the same reason.
            const float title = ImGui::GetFrameHeight();
            ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing,
                                    ImVec2(0.5f, 0.5f));
            ImGui::SetNextWindowSize(ImVec2(float(dlg.Width), float(dlg.Height) + title));
            if (active) ImGui::SetNextWindowFocus();
            // The level after "##" keeps the windows apart when two dialogs have the same title.
            ImGui::Begin((U8(dlg.GetWindowText()) + "##dlg" + std::to_string(k)).c_str(), nullptr, base);
            origin = ImVec2(ImGui::GetWindowPos().x, ImGui::GetWindowPos().y + title);
        }
        ImGui::PopStyleVar();
        // Levels beyond the array are drawn but not recorded, so DialogOrigin does not find them
        // there.
        if (k < sizeof g_origins / sizeof g_origins[0]) g_origins[k] = {&dlg, int(origin.x), int(origin.y)};
        DrawDialogContents(dlg, origin, active);
        if (active && ImGui::IsMousePosValid()) {
            // Every new place of the mouse over the dialog, as the window messages bring it.
            const int x = int(io.MousePos.x - origin.x), y = int(io.MousePos.y - origin.y);
            // Called at once rather than queued, so OnMouseMove runs in the middle of a frame. The
            // dialog is compared as well as the place, so a dialog that has just come on top hears
            // of the mouse even if it has not moved.
            if ((x != g_mouseX || y != g_mouseY || &dlg != g_mouseDlg) && x >= 0 && y >= 0 && x < dlg.Width &&
                y < dlg.Height) {
                g_mouseX = x;
                g_mouseY = y;
                g_mouseDlg = &dlg;
                dlg.OnMouseMove(x, y);
            }
        }
        // While an edit is being typed in, Escape belongs to that edit; the dialog takes it when
        // no item is active and no popup is open.
        if (active && !ImGui::IsAnyItemActive() && !ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopup)) {
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) Queue([&dlg] { dlg.OnCancel(); });
        }
        // Return, unlike Escape, works while an edit is active, so that a name can be typed and
        // confirmed.
        if (active && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                       ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false)))
            PressReturn(dlg);
        anyHover = anyHover || ImGui::IsAnyItemHovered();
        ImGui::End();
    }
    // Leaving the controls clears the timer; coming back to the same one waits the full half
    // second again.
    if (!anyHover) g_hoverId = 0;
    if (g_menu) {
        // OpenPopup is called once per menu: called in each frame, it would open the menu again
        // after a click beside it had closed it.
        if (!g_menuOpened) {
            ImGui::SetNextWindowPos(g_menuPos, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
            ImGui::OpenPopup("##menu");
            g_menuOpened = true;
        }
        if (ImGui::BeginPopup("##menu")) {
            for (const CPopupMenu::Entry& e : g_menu->Items)
                if (ImGui::MenuItem(U8(e.text).c_str(), nullptr, e.checked, !e.grayed)) {
                    g_menuAnswer = e.id;
                    g_menuDone = true;
                }
            // Escape closes a menu without a choice, as the system's menus do.
            if (!g_menuDone && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
                g_menuAnswer = 0;
                g_menuDone = true;
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        } else {
            // ImGui has closed the popup, for example after a click outside it. The answer is
            // still 0, and the wait in WindowPopup ends.
            g_menuDone = true;
        }
    }
}

// True when anything ran: its effects are drawn in the frames that follow.
bool RunActions() {
    // The queue is emptied into a local first. An action may open a dialog whose own loop queues,
    // runs and clears g_actions; the actions being walked here, and those still to come, are not
    // touched by that.
    std::vector<std::function<void()>> now;
    now.swap(g_actions);
    for (auto& a : now) a();
    return !now.empty();
}

// Called by RunUntil at the start of each round, before the input is read, and so also from nested
// loops.
std::function<void()> g_frameHook;

// Frames until the dialog has ended; a frame only after input or a change.
void RunUntil(const std::function<bool()>& done) {
    // Frames still owed after the last change. An event draws its own frame and two quiet ones
    // after it, which count settle from 2 to 0; after that Pump is told that it may wait.
    int settle = 2;
    while (!done()) {
        if (g_frameHook) g_frameHook();
        const bool event = host::ui::Pump(settle == 0, g_tooltipWaiting ? 100 : 1000);
        // The close box cancels the top dialog through the queue, as Escape does, so the dialog
        // decides what cancelling means.
        if (host::ui::TakeCloseRequest() && !g_stack.empty()) {
            CDialog* top = g_stack.back();
            Queue([top] { top->OnCancel(); });
        }
        if (event) settle = 2;
        bool dirty = false;
        // TakeInvalid stands left of the || on purpose: it must be called for each dialog, even
        // when an earlier one was already dirty, or its mark would remain for the next round.
        for (CDialog* d : g_stack) dirty = !d->TakeInvalid().empty() || dirty;
        if (event || dirty || settle > 0 || g_tooltipWaiting || !g_actions.empty()) {
            host::ui::BeginFrame();
            DrawFrame();
            host::ui::EndFrame(true);
            if (settle > 0 && !event) --settle;
        }
        // What the actions changed has not been drawn yet, so two more frames are owed.
        if (RunActions()) settle = 2;
    }
}

void WindowRunner(CDialog& dlg) {
    g_stack.push_back(&dlg);
    dlg.InvalidateAll();
    // Blocks until the dialog has ended. When it was opened by an action of another dialog, that
    // dialog's loop is waiting further up the call stack, and this loop draws both.
    RunUntil([&dlg] { return dlg.IsEnded(); });
    g_stack.pop_back();
    // Actions left over may hold a reference to the dialog that has just ended, and must not run
    // once the caller has let it go.
    g_actions.clear();
    g_refocus = true;
}

// Shows the menu centred on x, y in window pixels and returns the id chosen, or 0. The menu is
// borrowed until the loop ends; the answer and the flags are reset first, since they still hold
// the last menu's values.
int WindowPopup(const CPopupMenu& menu, int x, int y) {
    g_menu = &menu;
    g_menuPos = ImVec2(float(x), float(y));
    g_menuAnswer = 0;
    g_menuDone = false;
    g_menuOpened = false;
    // A menu does not outlive the dialog it was opened over (the close box ends it).
    RunUntil([] { return g_menuDone || (!g_stack.empty() && g_stack.back()->IsEnded()); });
    g_menu = nullptr;
    g_refocus = true;
    return g_menuAnswer;
}

// Pairs of first and last character, closed by a 0. The array is static because ImGui keeps the
// pointer and reads it when the atlas is built, after this call has returned.
const ImWchar* GlyphRanges() {
    // Latin-1 and the other characters of Windows-1252, with the arrows of the headers.
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0152, 0x0153, 0x0160, 0x0161, 0x0178, 0x0178,
                                     0x017D, 0x017E, 0x0192, 0x0192, 0x02C6, 0x02C6, 0x02DC, 0x02DC,
                                     0x2013, 0x2014, 0x2018, 0x201E, 0x2020, 0x2022, 0x2026, 0x2026,
                                     0x2030, 0x2030, 0x2039, 0x203A, 0x20AC, 0x20AC, 0x2122, 0x2122,
                                     0x25B2, 0x25B2, 0x25BC, 0x25BC, 0};
    return ranges;
}

// The width of a line in the dialogs' face.
int UiTextWidth(const std::string& cp1252) {
    // Before Start there is no face to measure with, so 7 pixels a character are assumed: 10
    // characters give 70.
    if (!g_uiFont) return int(cp1252.size()) * 7;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // Glyph widths are known once the atlas is built, and a text may be measured before the first
    // frame has done that.
    if (!atlas->IsBuilt()) atlas->Build();
    const std::string s = U8(cp1252);
    // Rounded up, so that a box sized from this width is not a fraction too narrow.
    return int(std::ceil(g_uiFont->CalcTextSizeA(g_uiFont->FontSize, 1e9f, 0.0f, s.c_str()).x));
}

}  // namespace

bool Start(const char* title, int width, int height) {
    if (g_started) return true;
    // GetIO needs an ImGui context, and none is created here, so the host's window has to be open
    // first.
    if (!host::ui::Open(title, width, height)) return false;
    ImGuiIO& io = ImGui::GetIO();
    const char* face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ImFontConfig cfg;
    // No oversampling and whole-pixel advances keep small text sharp.
    cfg.OversampleH = 1;
    cfg.PixelSnapH = true;
    // ImGui uses the first font added as its default, so the dialogs' 12 pixel face must be loaded
    // before the other two.
    g_uiFont = io.Fonts->AddFontFromFileTTF(face, 12.0f, &cfg, GlyphRanges());
    if (g_uiFont) {
        g_smallFont = io.Fonts->AddFontFromFileTTF(face, 10.0f, &cfg, GlyphRanges());
        g_scoreFont = io.Fonts->AddFontFromFileTTF(face, 35.0f, &cfg, GlyphRanges());
    } else {
        std::fprintf(stderr, "Tallyscope: %s is missing, the built-in face stands in\n", face);
        // The other two faces stay null here, and ImPainter::Text falls back on this one.
        g_uiFont = io.Fonts->AddFontDefault();
    }
    ImGui::StyleColorsLight();
    ImGuiStyle& st = ImGui::GetStyle();
    st.AntiAliasedLines = false;
    st.AntiAliasedFill = false;
    st.WindowRounding = 0;
    st.FrameBorderSize = 1;
    st.FramePadding = ImVec2(4, 2);
    st.CellPadding = ImVec2(3, 1);
    st.Colors[ImGuiCol_WindowBg] = ImVec4(212 / 255.f, 208 / 255.f, 200 / 255.f, 1);
    st.Colors[ImGuiCol_Button] = ImVec4(0.88f, 0.87f, 0.85f, 1);
    st.Colors[ImGuiCol_Text] = ImVec4(0, 0, 0, 1);
    g_started = true;
    return true;
}

// The message box hooks are taken out before the window closes, because they draw and measure with
// it. The fonts belong to ImGui's atlas, so their pointers are dropped and not freed; UiTextWidth
// then goes back to its estimate.
void Stop() {
    if (!g_started) return;
    SetAppBoxShow(nullptr);
    SetMessageBoxTextWidth(nullptr);
    host::ui::Close();
    g_started = false;
    g_uiFont = g_smallFont = g_scoreFont = nullptr;
}

void InstallRunners() {
    SetFileDialogInWindow(true);
    SetModalRunner(WindowRunner);
    SetPopupRunner(WindowPopup);
    // The boxes are dialogs of this window, drawn like the others.
    SetMessageBoxTextWidth(UiTextWidth);
    SetAppBoxShow(ShowMessageBoxDialog);
}

void RenderStack(const std::vector<CDialog*>& dialogs) {
    // The caller's stack is set aside and put back at the end, so this can be called from within a
    // running loop.
    std::vector<CDialog*> kept;
    kept.swap(g_stack);
    g_stack = dialogs;
    // Two frames: the first places the windows.
    RenderOnce(false);
    RenderOnce(false);
    g_stack.swap(kept);
}

// One frame for a caller that drives the dialogs itself. Unlike RenderOnce it runs the queued
// actions, so input takes effect, and it does so while the given stack is still in place.
void StepFrame(const std::vector<CDialog*>& dialogs) {
    if (!g_started) return;
    std::vector<CDialog*> kept;
    kept.swap(g_stack);
    g_stack = dialogs;
    host::ui::Pump(false, 0);
    host::ui::BeginFrame();
    DrawFrame();
    host::ui::EndFrame(false);
    RunActions();
    g_stack.swap(kept);
}

// Draws the stack as it stands and throws away what the input asked for, so that making a picture
// presses nothing.
void RenderOnce(bool present) {
    if (!g_started) return;
    host::ui::Pump(false, 0);
    host::ui::BeginFrame();
    DrawFrame();
    host::ui::EndFrame(present);
    g_actions.clear();
}

bool SavePicture(const std::string& path) { return g_started && host::ui::SavePicture(path); }

void SetFrameHook(std::function<void()> hook) { g_frameHook = std::move(hook); }

bool MenuShown() { return g_menu != nullptr; }

CDialog* TopDialog() { return g_stack.empty() ? nullptr : g_stack.back(); }

// Gives the place of the last drawing, which may be out of date for a dialog no longer shown. Null
// is refused because the unused entries hold null too; x and y are left alone when nothing is
// found.
bool DialogOrigin(const CDialog* dlg, int* x, int* y) {
    for (const Origin& o : g_origins)
        if (o.dlg == dlg && dlg) {
            *x = o.x;
            *y = o.y;
            return true;
        }
    return false;
}

void InstallHeadlessRunner(const std::string& picturePath, const std::vector<int>& commands) {
    SetPopupRunner(nullptr);
    SetModalRunner([picturePath, commands](CDialog& dlg) {
        // The commands are meant for the main dialog; a dialog opened by one of them finds the
        // stack in use and is answered here, without being drawn.
        if (!g_stack.empty()) {   // a dialog over the main one: OK at once
            dlg.OnOK();
            return;
        }
        g_stack.push_back(&dlg);
        // The picture shows the dialog after the scripted commands, just before the one
        // that ends it: each command is preceded by a drawing of the dialog as it stands,
        // and the last drawing is kept. Two frames each: the first lays out the tabs and
        // the table anew.
        auto draw = [] {
            RenderOnce(false);
            RenderOnce(false);
        };
        for (int id : commands) {
            if (dlg.IsEnded()) break;
            const CControl* c = dlg.GetDlgItem(id);
            // A command whose control does not exist or is disabled is skipped, as no user could
            // press it.
            if (!c || !c->enabled) continue;
            if (g_started) draw();
            // The box is flipped before its command, the same order that a click gives.
            if (c->kind == CtlKind::CheckBox) dlg.CheckDlgButton(id, c->check ? 0 : 1);
            dlg.OnCommand(id);
        }
        // Taken before the last drawing: a dialog that a command has ended is not drawn again, so
        // the picture kept is the one from just before that command.
        const bool ended = dlg.IsEnded();
        if (g_started) {
            if (!ended) draw();
            char full[4096];
            // Cleared so that the message does not report an older error; if the failure sets
            // none, EIO is reported.
            errno = 0;
            if (SavePicture(picturePath) && realpath(picturePath.c_str(), full))
                std::printf("Tallyscope: main dialog picture %s\n", full);
            else
                std::fprintf(stderr, "Tallyscope: the picture %s could not be written (%s)\n", picturePath.c_str(),
                             host::ErrorText(errno ? errno : EIO));
            std::fflush(stdout);
        }
        // "Exit"; a dialog still open after it (its save failed, and no one is here to mend
        // that) is ended by the modal run, and the program's status tells of the failure.
        if (!ended) dlg.OnCancel();
        g_stack.pop_back();
    });
}

}  // namespace view
