// A TPF (or TBF) picture file: its size from the header, a block of that size from the
// memory manager, then the picture read into it; and the same through the image loader.
#include "app/WinMain.h"
#include "fuzz_util.h"
#include "platform/MemoryManager.h"

namespace {
// A 2048 x 2048 16-bit picture, the largest texture, with room to spare.
constexpr uint32_t kMostBytes = 16u << 20;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    LibMemory = new MemoryManager();
    LibMemory->SetMessageMode(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The readers take a picture under its default extension, whatever kind it is.
    fuzz::WriteBytes("pic.TBF", data, size);
    ErrorCode = 0;
    const uint32_t bytes = LibMemory->SizeByType("pic", 5);
    if (bytes >= 4 && bytes <= kMostBytes) {
        if (auto* p = static_cast<Picture*>(LibMemory->Alloc(bytes))) {
            uint8_t palette[PaletteSize];
            LibMemory->ReadImageFile("pic", p, palette, bytes - 4);
            LibMemory->Free(p);
        }
    }
    // The loader, which sizes its block from the header itself.
    ErrorCode = 0;
    Picture* picture = nullptr;
    uint8_t* palette = nullptr;
    if (LibMemory->image_adr("pic", &picture, &palette)) {
        LibMemory->Free(picture);
        LibMemory->Free(palette);
    }
    ErrorCode = 0;
    return 0;
}
