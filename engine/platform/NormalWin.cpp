#include "platform/NormalWin.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/paths.h"

namespace {

DisplayRec g_rec;
MsgHandler g_table[2048];
MsgHandler g_extra = nullptr;     // message 0x8000
char g_className[81] = "";
char g_title[81] = "";
char g_errorText[256] = "";
int g_logLevel = 0;
S_GpxModes g_modes;
// Memory of the two drawing pages; reallocated only when a display mode is set.
std::vector<uint8_t> g_pages[2];
std::vector<uint8_t> g_screen15;   // the screen pages of a 15-bit screen
const char* kLog = "Normhi.log";

void Trace(const char* text) { if (g_logLevel == 1) WriteLog(kLog, "%s", text); }

void SetErrorText(const char* text) { std::snprintf(g_errorText, sizeof g_errorText, "%s", text); }

void AppendErrorText(const char* text) {
    size_t len = std::strlen(g_errorText);
    std::snprintf(g_errorText + len, sizeof g_errorText - len, "%s", text);
}

void AppendDDError(int32_t result) {
    char buf[64] = "";
    svgahi::DDErrorText(buf, result);
    AppendErrorText(buf);
}

void CopyName(char* out, const char* in) { std::snprintf(out, 81, "%s", in && *in ? in : "Default Window"); }

// Two drawing pages of width x height; the screen pages show the last one presented, or
// on a 15-bit screen are RGB555 memory of their own.
void MakePages(int width, int height, int bits) {
    int bpp = bits >= 24 ? 4 : 2;
    size_t bytes = size_t(width) * size_t(height) * size_t(bpp);
    for (int i = 0; i < 2; ++i) g_pages[i].assign(bytes, 0);
    g_rec.screenBits = host::GetDisplayFormat(g_rec.window);
    if (g_rec.screenBits == 15) g_screen15.assign(size_t(width) * size_t(height) * 2, 0);
    for (int p = 0; p < 4; ++p) {
        const bool screen15 = p < 2 && g_rec.screenBits == 15;
        g_rec.page[p].address = screen15 ? g_screen15.data() : p >= 2 ? g_pages[p - 2].data() : g_pages[0].data();
        g_rec.page[p].width = int16_t(width);
        g_rec.page[p].height = int16_t(height);
        g_rec.page[p].bytesPerLine = int16_t(width * (screen15 ? 2 : bpp));
    }
    g_rec.bitsPerPixel = bits;
}

}  // namespace

NormalWin::NormalWin() {
    SetTextFont(BuiltInFont);
    SetTextStep(6, 0);
    SetDrawMode(0);
    std::memset(&g_rec, 0, sizeof g_rec);
    g_className[0] = 0;
    g_title[0] = 0;
    g_errorText[0] = 0;
    std::memset(g_table, 0, sizeof g_table);
    g_extra = nullptr;
    host::RemoveFile("NORMHI.LOG");
}

NormalWin::~NormalWin() {
    std::memset(g_table, 0, sizeof g_table);
    g_extra = nullptr;
    ReleaseDirectDraw();
    if (g_rec.window) {
        host::KillTimer(g_rec.window, 1);
        host::DestroyWindow(g_rec.window);
    }
    if (GetDisplay() == &g_rec) SelectDisplay(nullptr);
}

host::WindowId NormalWin::InitGameWindow(const char* className, const char* title, int width, int height, int bits,
                                         int pageMode) {
    CopyName(g_className, className);
    CopyName(g_title, title);
    host::WindowDesc d;
    d.title = g_title;
    d.x = 0; d.y = 0; d.width = width; d.height = height;
    d.fullscreen = true;
    host::WindowId w = host::CreateWindow(d);
    g_rec.window = w;
    if (!w || !host::SetTimer(w, 1, 1)) {
        if (w) host::DestroyWindow(w);
        else SetErrorText("Main Window Init Failed \n ");
        g_rec.window = 0;
        ErrorCode = 20;
    } else {
        host::ShowWindow(w, true);
        SetDirectDrawMode(width, height, bits, 0, pageMode);
    }
    ErrorExit();
    return host::WindowExists(g_rec.window) ? g_rec.window : 0;
}

host::WindowId NormalWin::InitApplicationWindow(const char* className, const char* title, const char*, int x, int y,
                                                int width, int height, bool resizable) {
    CopyName(g_className, className);
    CopyName(g_title, title);
    if (width <= 0 || height <= 0) {
        host::DisplayMode m;
        host::GetDesktopMode(&m);
        x = 0; y = 0; width = m.width; height = m.height;
    }
    host::WindowDesc d;
    d.title = g_title;
    d.x = x; d.y = y; d.width = width; d.height = height;
    d.fullscreen = false;
    d.resizable = resizable;
    host::WindowId w = host::CreateWindow(d);
    g_rec.window = w;
    if (!w) {
        ErrorCode = 20;
        SetErrorText("Main Window Init Failed \n ");
    } else if (!host::SetTimer(w, 1, 1)) {
        ErrorCode = 20;
        SetErrorText("Timer not initialized !! \n ");
    } else {
        host::ShowWindow(w, true);
    }
    if (ErrorCode == 0 && g_errorText[0] == 0 && SetNormalLevel()) {
        ReleaseDirectDraw();
        g_rec.ddraw = 1;
        g_rec.windowed = 1;
        g_rec.pageMode = 1;
        MakePages(width, height, 32);
        g_rec.originX = 0;
        g_rec.originY = 0;
        SetDisplay(&g_rec);
        ClearScreen(0);
        BltPage();
        ClearScreen(0);
        BltPage();
    }
    ErrorExit();
    return host::WindowExists(g_rec.window) ? g_rec.window : 0;
}

int NormalWin::SetNormalLevel() {
    if (!g_rec.window) {
        ErrorCode = 20;
        SetErrorText("Direct Draw ERROR!!\n No Main Window initialized! \n ");
        return 0;
    }
    return 1;
}

int NormalWin::SetExclusiveLevel() { return SetNormalLevel(); }

int32_t NormalWin::SetDirectDrawMode(int width, int height, int bits, int windowed, int pageMode) {
    Trace("SetDirectDrawMode \n ");
    ReleaseDirectDraw();
    if (!(windowed ? SetNormalLevel() : SetExclusiveLevel())) return host::DDERR_GENERIC;
    int32_t result = host::SetDisplayMode(g_rec.window, width, height, bits);
    if (result != host::DD_OK) {
        ErrorCode = 20;
        SetErrorText("Couldn't set Display Mode! \n ");
        AppendDDError(result);
        return result;
    }
    g_rec.ddraw = 1;
    g_rec.windowed = windowed ? 1 : 0;
    g_rec.pageMode = uint8_t(windowed ? 1 : pageMode);
    g_rec.visiblePage = 0;
    g_rec.drawPage = 2;
    g_rec.originX = 0;
    g_rec.originY = 0;
    MakePages(width, height, bits);
    SetDisplay(&g_rec);
    FlipToGDI();
    return result;
}

void NormalWin::ReleaseDirectDraw() {
    g_rec.ddraw = 0;
    for (ScreenDesc& p : g_rec.page) p = ScreenDesc{nullptr, 0, 0, 0};
    for (auto& p : g_pages) { p.clear(); p.shrink_to_fit(); }
    g_screen15.clear();
    g_screen15.shrink_to_fit();
    // The drawing target must not keep pointing at released pages.
    if (GetDisplay() == &g_rec) ClearTarget();
}

S_GpxModes* NormalWin::GetGpxModes(host::WindowId, int filter) {
    Trace("GetGpxModes \n ");
    std::memset(&g_modes, 0, sizeof g_modes);
    host::DisplayMode modes[256];
    int n = host::EnumDisplayModes(modes, 256);
    for (int i = 0; i < n; ++i) {
        if (g_modes.count >= 100) break;
        if (filter != 0 && filter != modes[i].bitsPerPixel) continue;
        g_modes.mode[g_modes.count][0] = int16_t(modes[i].width);
        g_modes.mode[g_modes.count][1] = int16_t(modes[i].height);
        g_modes.mode[g_modes.count][2] = int16_t(modes[i].bitsPerPixel);
        ++g_modes.count;
    }
    Trace("End GetGpxModes \n ");
    return &g_modes;
}

void NormalWin::ErrorExit() {
    if (g_errorText[0] == 0 && ErrorCode == 0) return;
    AppendErrorText("\n End Program ??");
    FlipToGDI();
    int answer = host::MessageBox(g_rec.window, g_errorText, "ERROR", host::MB_OKCANCEL | host::MB_ICONHAND);
    if (g_rec.window && host::WindowExists(g_rec.window) && answer == host::IDOK) {
        ReleaseDirectDraw();
        host::KillTimer(g_rec.window, 1);
        host::DestroyWindow(g_rec.window);
    }
    g_errorText[0] = 0;
}

void NormalWin::SetHandler(uint32_t message, MsgHandler handler) {
    if (message < 2048) g_table[message] = handler;
    else if (message == 0x8000) g_extra = handler;
}

MsgHandler NormalWin::GetHandler(uint32_t message) {
    if (message < 2048) return g_table[message];
    return nullptr;
}

intptr_t NormalWin::WindowProc(host::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    MsgHandler h = message < 2048 ? g_table[message] : message == 0x8000 ? g_extra : nullptr;
    if (h) {
        int r = h(window, wParam, lParam);
        if (r != 0) return r;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

DisplayRec* NormalWin::GetDisplayRec() { return &g_rec; }
void NormalWin::SetLogLevel(int level) {
    // One level for both modules' logs.
    g_logLevel = (level == 0 || level == 1 || level == 10) ? level : 0;
    SetSvgaLogLevel(g_logLevel);
}
int NormalWin::GetLogLevel() { return g_logLevel; }
const char* NormalWin::GetErrorTextBuffer() { return g_errorText; }

intptr_t DispatchMessage(const host::Message& m) { return NormalWin::WindowProc(m.window, m.message, m.wParam, m.lParam); }

intptr_t DefWindowProc(host::WindowId window, uint32_t message, uintptr_t, intptr_t) {
    // Closing a window destroys it, as the window manager does.
    if (message == host::WM_CLOSE && window) host::DestroyWindow(window);
    return 0;
}
