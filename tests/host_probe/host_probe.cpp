// A window of 320 x 240 through the host layer that shows four coloured quarters every
// frame and reports on its standard output each key message ("key <vk>"), character
// ("char <code>") and left click ("click <x> <y>"); the M key puts the cursor at 200, 100;
// Esc ends it with 0. "host_probe fullscreen" opens the window fullscreen (a logical size
// of 320 x 240 on the desktop). "host_probe box TYPE" shows a message box of that MB_ type
// over the window instead and prints "answer <id>"; "host_probe open" and "host_probe save"
// show the file dialog titled "probe dialog" and print "path <path>" or "cancelled". The
// window tests drive it in a real X server.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"

int main(int argc, char** argv) {
    if (!host::Init()) {
        std::fprintf(stderr, "host_probe: no backend\n");
        return 1;
    }
    std::printf("backend %s\n", host::BackendName());
    std::fflush(stdout);
    host::WindowDesc d;
    d.title = "host probe";
    d.width = 320;
    d.height = 240;
    d.fullscreen = argc >= 2 && std::strcmp(argv[1], "fullscreen") == 0;
    host::WindowId w = host::CreateWindow(d);
    if (!w) {
        std::fprintf(stderr, "host_probe: no window\n");
        host::Quit();
        return 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "box") == 0) {
        int answer = host::MessageBox(w, "Gr\xF6\xDF" "e \x80\n End Program ??", "probe box",
                                      unsigned(std::strtoul(argv[2], nullptr, 0)));
        std::printf("answer %d\n", answer);
        host::Quit();
        return 0;
    }
    if (argc >= 2 && (std::strcmp(argv[1], "open") == 0 || std::strcmp(argv[1], "save") == 0)) {
        host::FileDialogDesc fd;
        fd.save = argv[1][0] == 's';
        fd.title = "probe dialog";
        fd.filter = "Text File\0*.TXT\0All Files\0*.*\0";
        fd.flags = fd.save ? host::OFN_OVERWRITEPROMPT : host::OFN_FILEMUSTEXIST;
        char path[256];
        if (host::FileDialog(w, fd, path, sizeof path)) std::printf("path %s\n", path);
        else std::printf("cancelled\n");
        host::Quit();
        return 0;
    }
    static uint32_t page[240][320];
    // Red, green / blue, yellow quarters.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            page[y][x] = y < 120 ? (x < 160 ? 0xFF0000u : 0x00FF00u) : (x < 160 ? 0x0000FFu : 0xFFFF00u);
    int code = -1;
    while (code < 0) {
        host::Message m;
        while (code < 0 && host::PeekMessage(&m)) {
            if (m.message == host::WM_KEYDOWN || m.message == host::WM_SYSKEYDOWN) {
                std::printf("key %d\n", int(m.wParam));
                std::fflush(stdout);
                if (m.wParam == uintptr_t(host::VK_ESCAPE)) code = 0;
                if (m.wParam == uintptr_t('M')) host::SetCursorPos(w, 200, 100);
            } else if (m.message == host::WM_CHAR) {
                std::printf("char %d\n", int(m.wParam));
                std::fflush(stdout);
            } else if (m.message == host::WM_LBUTTONDOWN) {
                std::printf("click %d %d\n", int(m.lParam & 0xFFFF), int((m.lParam >> 16) & 0xFFFF));
                std::fflush(stdout);
            } else if (m.message == host::WM_CLOSE || m.message == host::WM_QUIT) {
                code = 2;
            }
        }
        host::Present(w, &page[0][0], 320, 240, 320);
        host::Sleep(10);
    }
    host::DestroyWindow(w);
    host::Quit();
    return code;
}
