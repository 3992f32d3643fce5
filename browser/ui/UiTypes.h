// Plain value types of the dialog layer: rectangles in client pixels and colours as
// 0x00RRGGBB, the numbering the dialogs keep (answers, list states, scroll codes).
#pragma once
#include <cstdint>

struct CRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    CRect() = default;
    CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    CRect Deflated(int d) const { return CRect(left + d, top + d, right - d, bottom - d); }
    CRect Offset(int dx, int dy) const { return CRect(left + dx, top + dy, right + dx, bottom + dy); }
    CRect Union(const CRect& o) const {
        if (IsEmpty()) return o;
        if (o.IsEmpty()) return *this;
        return CRect(left < o.left ? left : o.left, top < o.top ? top : o.top, right > o.right ? right : o.right,
                     bottom > o.bottom ? bottom : o.bottom);
    }
    bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

constexpr uint32_t Rgb(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

// Dialog answers, as the message box gives them.
enum : int { IDOK_ = 1, IDCANCEL_ = 2 };

// List item states and the change mask of a notification.
enum : unsigned {
    LVIS_FOCUSED = 0x0001,
    LVIS_SELECTED = 0x0002,
    LVIS_STATEIMAGEMASK = 0xF000,
    LVIF_STATE = 0x0008,
};
// A check box as a state image: 1 cleared, 2 set.
constexpr unsigned INDEXTOSTATEIMAGEMASK(unsigned i) { return i << 12; }

// Column alignment.
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

// Scroll codes of a horizontal scroll bar.
enum : int { SB_LINELEFT = 0, SB_LINERIGHT = 1, SB_PAGELEFT = 2, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4,
             SB_THUMBTRACK = 5, SB_LEFT = 6, SB_RIGHT = 7, SB_ENDSCROLL = 8 };
