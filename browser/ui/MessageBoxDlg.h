// The browser's message box: a dialog of its own layer, shown like every other dialog of
// the browser (its caption bar, its face and buttons), with the buttons and answers of the
// system's message box styles (MB_OK, MB_YESNO ...).
#pragma once
#include <string>
#include <vector>

#include "Dialog.h"

class CMessageBoxDLG : public CDialog {
public:
    // Text in Windows-1252, lines split at '\n'; type: the MB_* style with its icon.
    CMessageBoxDLG(const std::string& text, const std::string& caption, unsigned type, CDialog* parent = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;       // Enter: the focused button's answer
    void OnCancel() override;   // Escape or the close box: Cancel, or OK alone; nothing in Yes/No
    void OnCommand(int id) override;
    void OnPaint(CPainter& p) override;

    // The answers of the buttons, left to right; the first is the default.
    std::vector<int> Answers;
    unsigned Type;
    std::string Text;
};

// How wide a line of text is drawn, in pixels; the window sets the measure of its font.
using TextWidthFn = int (*)(const std::string& cp1252);
void SetMessageBoxTextWidth(TextWidthFn fn);

// Shows the box modally (through the dialog runner) and returns the button pressed (0: none).
int ShowMessageBoxDialog(const std::string& text, const std::string& caption, unsigned type);
