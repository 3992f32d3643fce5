/*
 * Hands a menu to the installed runner and turns an unknown or greyed choice into 0.
 */
#include "PopupMenu.h"

namespace {
PopupRunner g_popup;
}

void SetPopupRunner(PopupRunner runner) { g_popup = std::move(runner); }

int CPopupMenu::Track(int x, int y) const {
    if (!g_popup) return 0;
    const int id = g_popup(*this, x, y);
    for (const Entry& e : Items)
        if (e.id == id) return e.grayed ? 0 : id;
    return 0;
}
