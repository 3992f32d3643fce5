// Graphics pools written with the engine's own file layer: the pool header, one picture
// chunk per entry, then the entry offset table.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Lfdata.h"
#include "host/paths.h"
#include "platform/MemoryManager.h"

uint16_t ToRgb565(uint32_t rgb) {
    uint32_t r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    // Rounded to the nearest level of each channel.
    uint32_t r5 = (r * 31 + 127) / 255, g6 = (g * 63 + 127) / 255, b5 = (b * 31 + 127) / 255;
    return uint16_t((r5 << 11) | (g6 << 5) | b5);
}

PoolPicture ToPoolPicture(const LfImage& img, int compression) {
    PoolPicture p;
    p.width = img.width;
    p.height = img.height;
    p.compression = compression;
    p.texels.resize(img.pixels.size());
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        uint32_t c = img.pixels[i];
        uint16_t t = c == 0 ? 0 : ToRgb565(c);
        // A drawn pixel that rounds to black must not turn transparent.
        p.texels[i] = (c != 0 && t == 0) ? 0x0821 : t;
    }
    return p;
}

namespace {

bool WritePoolHere(const char* systemName, const std::vector<PoolPicture>& pictures);

}  // namespace

bool WritePicturePool(const std::string& runDir, const char* systemName, const std::vector<PoolPicture>& pictures) {
    // The engine's writers take the system's relative names: they run in the run folder,
    // and the caller's working folder is given back afterwards.
    std::error_code ec;
    std::filesystem::path back = std::filesystem::current_path(ec);
    std::filesystem::create_directories(runDir, ec);
    if (chdir(runDir.c_str()) != 0) {
        std::fprintf(stderr, "lfdata: no run folder %s\n", runDir.c_str());
        return false;
    }
    bool ok = WritePoolHere(systemName, pictures);
    std::filesystem::current_path(back, ec);
    return ok;
}

namespace {

bool WritePoolHere(const char* systemName, const std::vector<PoolPicture>& pictures) {
    if (pictures.empty() || pictures.size() > size_t(MaxPoolEntries)) {
        std::fprintf(stderr, "lfdata: %s: %zu pictures (1 to %d)\n", systemName, pictures.size(), MaxPoolEntries);
        return false;
    }
    MemoryManager memory;
    memory.SetMessageMode(0);
    host::MakeParentDirs(systemName);
    FILE* pool = memory.Open(systemName, "wb+");
    if (!pool) {
        std::fprintf(stderr, "lfdata: cannot write %s\n", systemName);
        return false;
    }
    ErrorCode = 0;
    const uint8_t header[PoolHeaderSize] = {'C', 'V', 'D', 0, uint8_t(FILETYPE_TGP), 0, 0, 0};
    bool ok = memory.Write(header, 1, PoolHeaderSize, pool) == size_t(PoolHeaderSize);
    std::vector<uint32_t> offsets;
    for (const PoolPicture& p : pictures) {
        if (!ok) break;
        std::vector<uint16_t> block(2 + p.texels.size());
        Picture* pic = reinterpret_cast<Picture*>(block.data());
        pic->width = int16_t(p.width);
        pic->height = int16_t(p.height);
        uint8_t* px = PictureBytes(pic);
        // The texels as little-endian bytes, whatever the machine's order.
        for (size_t i = 0; i < p.texels.size(); ++i) {
            px[2 * i] = uint8_t(p.texels[i]);
            px[2 * i + 1] = uint8_t(p.texels[i] >> 8);
        }
        long chunk = memory.Tell(pool);
        offsets.push_back(uint32_t(chunk + ChunkHeaderSize));
        ok = memory.AppendPoolPicture(pool, pic, nullptr, p.compression, 16) == 1;
    }
    for (uint32_t o : offsets) {
        const uint8_t b[4] = {uint8_t(o), uint8_t(o >> 8), uint8_t(o >> 16), uint8_t(o >> 24)};
        if (ok) ok = memory.Write(b, 1, 4, pool) == 4;
    }
    memory.Close(pool);
    if (!ok || ErrorCode != 0) {
        std::fprintf(stderr, "lfdata: writing %s failed (code %d)\n", systemName, int(ErrorCode));
        return false;
    }
    return true;
}

}  // namespace

bool BuildPoolFromRecipe(const std::string& recipe, const std::string& runDir, const char* systemName,
                         bool (*make)(const RecipeLine& line, int width, int height, LfImage* out)) {
    std::vector<RecipeLine> lines;
    if (!ReadRecipe(recipe, &lines)) return false;
    std::vector<PoolPicture> pictures;
    for (const RecipeLine& l : lines) {
        int w = 0, h = 0;
        if (l.words.size() < 3 || std::atoi(l.words[0].c_str()) != int(pictures.size()) || !ParseSize(l.words[1], &w, &h)) {
            std::fprintf(stderr, "%s:%d: expected \"%zu WxH kind ...\"\n", recipe.c_str(), l.line, pictures.size());
            return false;
        }
        LfImage img(w, h);
        if (!make(l, w, h, &img)) {
            std::fprintf(stderr, "%s:%d: unknown picture \"%s\"\n", recipe.c_str(), l.line, l.words[2].c_str());
            return false;
        }
        pictures.push_back(ToPoolPicture(img, int(l.Num("pack", 2))));
    }
    // The recipe names are relative to where lfdata was started, before the change to the run folder.
    return WritePicturePool(runDir, systemName, pictures);
}
