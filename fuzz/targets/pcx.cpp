// A PCX picture: decoded from its bytes into a block of fixed size, then as the loader
// reads it (size from the header, one block, the palette after the pixels) and its palette.
#include <vector>

#include "library_fuzz.h"

namespace {
// Room for 256 x 64 pixels of 4 planes: larger pictures take the capacity error.
constexpr uint32_t kCapacity = 256 * 64 * 4;
std::vector<uint8_t> g_block(4 + kCapacity);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ErrorCode = 0;
    LibMemory->DecodePcx(data, size, reinterpret_cast<Picture*>(g_block.data()), kCapacity);
    fuzz::WriteBytes("pic.PCX", data, size);
    ErrorCode = 0;
    LibMemory->ReadPcx("pic", reinterpret_cast<Picture*>(g_block.data()), kCapacity);
    Picture* picture = nullptr;
    uint8_t* palette = nullptr;
    if (LibMemory->pcx_adr("pic", &picture, &palette)) {
        LibMemory->Free(picture);
        LibMemory->Free(palette);
    }
    uint8_t colours[PaletteSize];
    LibMemory->ReadPalette("pic", colours, 0);
    ErrorCode = 0;
    return 0;
}
