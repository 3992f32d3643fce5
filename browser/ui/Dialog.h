// The dialog layer: a dialog is a set of controls addressed by their numbers, with
// enabling, focus, check boxes, edit texts and scroll bars, data exchange between those
// and the dialog's fields, painting of its own areas, commands, and modal runs. How it is
// shown (a window of Dear ImGui, or nothing) is the business of the modal runner.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Painter.h"
#include "UiTypes.h"

class CDialog;
class CListCtrl;
class CPropertySheet;

enum class CtlKind { Button, CheckBox, Edit, Static, GroupBox, ScrollBar, List, Sheet };

struct CControl {
    int id = 0;
    CtlKind kind = CtlKind::Static;
    CRect rect;
    std::string text;        // caption, or the contents of an edit (Windows-1252)
    bool enabled = true;
    bool visible = true;
    bool readOnly = false;
    bool rightAligned = false;
    int check = 0;           // check boxes: 0 or 1
    int scrollMin = 0, scrollMax = 100, scrollPos = 0, scrollPage = 1;
    CListCtrl* list = nullptr;        // kind List
    CPropertySheet* sheet = nullptr;  // kind Sheet
};

class CDataExchange {
public:
    CDataExchange(CDialog* dlg, bool save) : Dlg(dlg), SaveAndValidate(save) {}
    CDialog* Dlg;
    bool SaveAndValidate;
    bool Failed = false;
};

// Check box <-> int (0 or 1).
void DDX_Check(CDataExchange& dx, int id, int& value);
// Edit <-> text.
void DDX_Text(CDataExchange& dx, int id, std::string& value);
// Edit <-> integer; reading back a text that is no integer shows "Please enter an integer."
// and fails the exchange.
void DDX_Text(CDataExchange& dx, int id, int& value);
// Edit <- float, up to 6 significant digits, no trailing zeros; reading back as a float.
void DDX_Text(CDataExchange& dx, int id, float& value);
// The float as the framework shows it in an edit.
std::string FloatText(float value);

// A modal run: shows the dialog and returns when it has ended. The runner of the window
// draws frames until then; tests run a script on the dialog.
using ModalRunner = std::function<void(CDialog&)>;
// Sets the runner; null: every modal dialog is answered at once with OK.
void SetModalRunner(ModalRunner runner);

class CDialog {
public:
    CDialog(int resourceId, CDialog* parent);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Set-up, the modal run, and the result EndDialog gave (-1 when the run failed).
    int DoModal();
    void EndDialog(int result);
    bool IsEnded() const { return Ended; }
    // The dialog's window exists (from set-up to the end of its run).
    bool IsCreated() const { return Created; }
    // For dialogs that live as children (pages): their window comes and goes with the parent.
    void SetCreated(bool on) { Created = on; }

    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange& dx) {}
    virtual void OnOK();
    virtual void OnCancel();
    // A button or check box was pressed (check boxes are already toggled).
    virtual void OnCommand(int id);
    virtual void OnPaint(CPainter& p) {}
    virtual void OnMouseMove(int x, int y) {}
    virtual void OnHScroll(int code, int pos, int scrollBarId) {}
    // Application messages between windows; 0 = not handled.
    virtual intptr_t SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) { return 0; }
    // Tooltip text for a control, Windows-1252; empty: none.
    virtual std::string ToolTipText(int id) const { return std::string(); }

    bool UpdateData(bool save);

    CControl& AddControl(int id, CtlKind kind, const CRect& rect, const std::string& text = std::string());
    CControl* GetDlgItem(int id);
    const CControl* GetDlgItem(int id) const;
    // Throws CError kind 1 with the context when the control does not exist.
    CControl& Item(int id);
    const CControl& Item(int id) const;
    void EnableWindow(int id, bool enable);
    bool IsWindowEnabled(int id) const;
    // The focus of the window is in one dialog at a time, as in the system: the one whose
    // SetFocus came last (a page's field as well as the dialog around it). Each dialog keeps
    // its own control with the focus for when it gets the focus back.
    // selectText: an edit that takes the focus so has its whole text selected, as when the
    // dialog opens or the program moves the focus; a click of the user's places the cursor.
    void SetFocus(int id, bool selectText = true);
    int GetFocus() const { return FocusId; }
    // The edit with the focus is to select its text when it takes the keyboard.
    bool FocusSelectsText() const { return FocusSelects; }
    // The dialog that took the focus last; null when it has gone.
    static CDialog* FocusedDialog();
    void CheckDlgButton(int id, int check);
    int IsDlgButtonChecked(int id) const;
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void SetScrollRange(int id, int min, int max);
    void SetScrollPos(int id, int pos);
    int GetScrollPos(int id) const;
    // The control's rectangle in client pixels shrunk by 2 on every side.
    CRect GetControlRect(int id) const;

    void SetWindowText(const std::string& title) { Title = title; }
    const std::string& GetWindowText() const { return Title; }

    // Marks an area to be painted again; every area since the last TakeInvalid.
    void Invalidate(const CRect& r, bool erase);
    void InvalidateAll() { Invalidate(CRect(0, 0, Width, Height), true); }
    struct InvalidArea {
        CRect rect;
        bool erase;
    };
    std::vector<InvalidArea> TakeInvalid();
    bool NeedsPaint() const { return !Invalid.empty(); }

    std::vector<CControl> Controls;
    std::string Title;
    int ResourceId;
    CDialog* Parent;
    int Width = 400, Height = 300;   // client size
    bool Minimised = false;
    // Shown as a window of its own with its caption even when nothing is under it (boxes).
    bool Floating = false;
    // Return away from a button (in a field to type into, a list, a check box) presses the
    // default button (1), as in a small dialog that asks one thing; a dialog whose fields only
    // show data clears it, and there Return presses only the button with the focus.
    bool ReturnMeansOK = true;

protected:
    int FocusId = 0;
    bool FocusSelects = false;
    int ModalResult = -1;
    bool Ended = false;
    bool Created = false;
    std::vector<InvalidArea> Invalid;
};
