// The bitmap font "data\chars.tff": loaded as the engine loads it, then every code drawn
// with it; and read again by the file layer's reader into a block of the size it names.
#include <cstdlib>
#include <vector>

#include "app/WinMain.h"
#include "fuzz_util.h"
#include "platform/MemoryManager.h"
#include "platform/svgahi.h"

namespace {
std::vector<uint16_t> g_page(320 * 240);
svgahi* g_draw = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    LibMemory = new MemoryManager();
    LibMemory->SetMessageMode(0);
    g_draw = new svgahi();
    // The drawing object holds the library's GDI font: released before the host's font table
    // goes, so that the leak check at exit sees nothing of it.
    std::atexit([] {
        delete g_draw;
        g_draw = nullptr;
    });
    ScreenDesc sd{reinterpret_cast<uint8_t*>(g_page.data()), 320, 240, 640};
    g_draw->SetScreen(&sd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteBytes("data\\chars.tff", data, size);
    ErrorCode = 0;
    TffFont* font = nullptr;
    LibMemory->tff_adr("data\\chars.tff", &font);
    if (font) {
        char text[256];
        for (int i = 0; i < 255; ++i) text[i] = char(i + 1);
        text[255] = 0;
        g_draw->SetTextFont(font);
        g_draw->PrintfXY(0, 0, 0xFFFF, 0, "%s", text);
        g_draw->PrintfXY(3, 100, 0x1234, 0xFFFF, "%s", text);
        g_draw->SetTextFont(nullptr);
        LibMemory->Free(font);
    }
    ErrorCode = 0;
    const uint32_t bytes = LibMemory->SizeByType("data\\chars.tff", 3);
    if (bytes) {
        std::vector<uint8_t> block(bytes);
        LibMemory->ReadFont("data\\chars.tff", block.data(), bytes);
    }
    ErrorCode = 0;
    return 0;
}
