// The About dialog: the title, the credits and the same picture twice, the one for a
// palette display (bitmap 197) or the one for deeper displays (bitmap 196).
#pragma once
#include "Dialog.h"

class CAboutDLG : public CDialog {
public:
    explicit CAboutDLG(CDialog* parent);
    bool OnInitDialog() override;
    void OnPaint(CPainter& p) override;

    // Bits per pixel of the display, as the set-up reads it.
    int DisplayBits = 0;
    // The bitmap both pictures show: 197 or 196.
    int ShownBitmap = 0;
    // The two pictures made at set-up in the places of the hidden placeholders.
    CRect Picture1, Picture2;
};
