// What a dialog paints with: pens, brushes, two fonts and a horizontal gradient, in the
// dialog's client pixels. The window draws through one painter; tests record another.
#pragma once
#include <cstdint>
#include <string>

#include "UiTypes.h"

enum class PenStyle { Solid, Dot };
struct Pen {
    uint32_t colour = 0;
    PenStyle style = PenStyle::Solid;
};

// The 7-point default face for every small text, the 26-point face of the score.
enum class FontId { Small, Score };
enum class TextAlign { Left, Center, Right };

class CPainter {
public:
    virtual ~CPainter() = default;
    virtual void FillRect(const CRect& r, uint32_t colour) = 0;
    // Outline with the pen, inside filled.
    virtual void Rectangle(const CRect& r, const Pen& pen, uint32_t fill) = 0;
    // A line from (x1, y1) towards (x2, y2), the end point itself left out.
    virtual void Line(int x1, int y1, int x2, int y2, const Pen& pen) = 0;
    // One line of Windows-1252 text in the field, vertically centred, clipped to nothing.
    virtual void Text(const CRect& field, const std::string& text, uint32_t colour, FontId font,
                      TextAlign align) = 0;
    // From colour left at r.left to colour right at r.right.
    virtual void GradientFillH(const CRect& r, uint32_t left, uint32_t right) = 0;

    void MoveTo(int x, int y) {
        curX = x;
        curY = y;
    }
    void LineTo(int x, int y, const Pen& pen) {
        Line(curX, curY, x, y, pen);
        curX = x;
        curY = y;
    }

private:
    int curX = 0, curY = 0;
};
