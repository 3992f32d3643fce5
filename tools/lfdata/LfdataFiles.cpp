// Output helpers shared by the subcommands.
#include <cstdio>

#include "Lfdata.h"
#include "host/paths.h"

bool WriteRunFile(const std::string& runDir, const char* systemName, const std::vector<uint8_t>& bytes) {
    std::string name = runDir + "/" + systemName;
    // Backslashes in runDir are converted too, not just those of systemName: "out" with
    // "IMAGES\BACK.BMP" becomes out/IMAGES/BACK.BMP.
    for (char& c : name)
        if (c == '\\') c = '/';
    if (!host::MakeParentDirs(name.c_str()) || !host::WriteFileAtomic(name.c_str(), bytes.data(), bytes.size())) {
        std::fprintf(stderr, "lfdata: cannot write %s\n", name.c_str());
        return false;
    }
    return true;
}

std::vector<uint8_t> EncodeBmp24(const LfImage& img) {
    // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16,
    // a width of 32 needs 96 and gets no padding.
    const uint32_t stride = (uint32_t(img.width) * 3 + 3) & ~3u;
    const uint32_t imageSize = stride * uint32_t(img.height);
    ByteWriter w;
    // File header.
    w.Text("BM");
    w.U32(14 + 40 + imageSize);
    w.U16(0);
    w.U16(0);
    w.U32(14 + 40);
    // Information header.
    w.U32(40);
    w.I32(img.width);
    w.I32(img.height);   // positive: bottom row first
    w.U16(1);
    w.U16(24);
    w.U32(0);            // uncompressed
    w.U32(imageSize);
    w.I32(2835);         // 72 dots per inch
    w.I32(2835);
    w.U32(0);
    w.U32(0);
    for (int y = img.height - 1; y >= 0; --y) {
        for (int x = 0; x < img.width; ++x) {
            uint32_t c = img.At(x, y);
            // The low byte of 0x00RRGGBB is blue, so shifting upwards yields the blue, green, red
            // order that the format wants.
            w.U8(c);
            w.U8(c >> 8);
            w.U8(c >> 16);
        }
        for (uint32_t pad = uint32_t(img.width) * 3; pad < stride; ++pad) w.U8(0);
    }
    return w.bytes;
}
