// A TAF animation (or a colour font, whose animation follows its 20-byte header): the
// header and frame chain over the bytes, the frames decoded into one area, then every
// reader and loader by name. Which frames a sequence takes follows from the input's size.
#include <vector>

#include "library_fuzz.h"

namespace {
// Frames larger than this are left to the loaders, which size their own blocks.
constexpr uint64_t kMostArea = 1u << 20;
constexpr uint32_t kPicture = 64 * 64 * 2;
std::vector<uint64_t> g_area(kMostArea / 8);
std::vector<uint64_t> g_pictures[3];
uint32_t g_table[256];

void OverBytes(const uint8_t* data, size_t size) {
    FILE* f = OpenBlock(data, size);
    if (!f) return;
    TafInfo info;
    if (ReadTafInfo(f, 0, &info) == 0) {
        std::vector<TafFrameInfo> frames(size_t(info.count));
        if (WalkTafFrames(f, info, frames.data()) == 0) {
            const uint64_t bytes = TafFrameBytes(frames.data(), info.count);
            std::vector<Picture*> pointers(size_t(info.count));
            if (bytes <= kMostArea)
                ReadTafFramesInto(*LibMemory, f, info, frames.data(), info.count,
                                  reinterpret_cast<uint8_t*>(g_area.data()), bytes, pointers.data());
        }
    }
    std::fclose(f);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartLibrary();
    for (auto& p : g_pictures) p.resize(4 + kPicture / 8);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ErrorCode = 0;
    OverBytes(data, size);
    fuzz::WriteBytes("anim.TAF", data, size);
    fuzz::WriteBytes("font.tff", data, size);
    MemoryManager& m = *LibMemory;
    if (TafAnimation* a = m.taf_adr("anim")) m.Free(a);
    if (TafSequence* s = m.taf_seq_adr("anim", int(size % 3), 1 + int(size / 3 % 3))) m.Free(s);
    TafInfo info;
    m.TafSize("anim", &info);
    Picture* pictures[3];
    for (int i = 0; i < 3; ++i) pictures[i] = reinterpret_cast<Picture*>(g_pictures[i].data());
    m.ReadTafFrame("anim", pictures[0], int(size % 2), kPicture);
    m.ReadTafRange("anim", pictures, 0, 3, kPicture);
    m.ReadTafTable("anim", g_table, sizeof g_table);
    m.ReadTafOffsets("anim", g_table, sizeof g_table);
    m.TafFrameSizes("anim", g_table, sizeof g_table);
    uint8_t palette[PaletteSize];
    m.ReadPalette("anim", palette, 2);
    TffFont* font = nullptr;
    m.tff_adr("font.tff", &font);
    if (font) m.Free(font);
    ErrorCode = 0;
    return 0;
}
