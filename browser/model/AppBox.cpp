/*
 * An installed show function takes precedence and gets no owner window; otherwise the host's box
 * opens under AppBoxOwner.
 */
#include "AppBox.h"

#include "StringTable.h"

host::WindowId AppBoxOwner = 0;

namespace {
AppBoxShowFn g_show = nullptr;
}

void SetAppBoxShow(AppBoxShowFn fn) { g_show = fn; }

int AppMessageBox(const std::string& text, unsigned type) {
    if (g_show) return g_show(text, GetString(IDS_APP_TITLE), type);
    return host::MessageBox(AppBoxOwner, text.c_str(), GetString(IDS_APP_TITLE), type);
}
