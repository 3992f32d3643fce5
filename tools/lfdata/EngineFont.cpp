// font: the engine's bitmap font "data\chars.tff" from glyph art, written with the
// engine's own font writer.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Lfdata.h"
#include "platform/MemoryManager.h"

namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

}  // namespace

// Art lines: "<char> <row> <row> ...", the character written as itself, or as "sp" for
// the blank, "hash" for '#' and "semi" for ';'; ';' at the start of a line is a comment. "size W H"
// gives the glyph cell (W a multiple of 8).
bool BuildFontFromArt(const std::string& artPath, std::vector<uint8_t>* font) {
    std::ifstream f(artPath);
    if (!f) {
        std::fprintf(stderr, "lfdata: cannot read %s\n", artPath.c_str());
        return false;
    }
    int width = 8, height = 8, number = 0;
    std::map<int, std::vector<std::string>> glyphs;
    std::string text;
    while (std::getline(f, text)) {
        ++number;
        if (text.empty() || text[0] == ';') continue;
        std::istringstream in(text);
        std::string ch;
        if (!(in >> ch)) continue;
        if (ch == "size") {
            in >> width >> height;
            if (width <= 0 || width % 8 != 0 || height <= 0 || height > 64) {
                std::fprintf(stderr, "%s:%d: bad glyph size\n", artPath.c_str(), number);
                return false;
            }
            continue;
        }
        int code = ch == "sp" ? ' ' : ch == "hash" ? '#' : ch == "semi" ? ';' : ch.size() == 1 ? (unsigned char)ch[0] : -1;
        std::vector<std::string> rows;
        std::string r;
        while (in >> r) rows.push_back(r);
        if (code < 0 || int(rows.size()) > height) {
            std::fprintf(stderr, "%s:%d: expected a character and at most %d rows\n", artPath.c_str(), number, height);
            return false;
        }
        glyphs[code] = rows;
    }
    if (glyphs.empty()) return false;
    int first = glyphs.begin()->first, last = glyphs.rbegin()->first;
    for (int c = 'a'; c <= 'z'; ++c)
        if (!glyphs.count(c) && glyphs.count(c - 32)) glyphs[c] = glyphs[c - 32];
    last = std::max(last, glyphs.rbegin()->first);
    int count = last - first + 1, rowBytes = width / 8;
    font->assign(20 + size_t(count) * size_t(rowBytes) * size_t(height), 0);
    std::vector<uint8_t>& b = *font;
    b[0] = 'T';
    b[1] = 'F';
    b[2] = 'F';
    uint32_t length = uint32_t(count * rowBytes * height);
    Put16(b, 4, length);
    Put16(b, 6, length >> 16);
    Put16(b, 8, uint32_t(count));
    Put16(b, 10, uint32_t(first));
    Put16(b, 12, uint32_t(last));
    Put16(b, 14, uint32_t(width));
    Put16(b, 16, uint32_t(height));
    for (const auto& [code, rows] : glyphs)
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size() && int(c) < width; ++c)
                if (rows[r][c] == '#')
                    b[20 + size_t(code - first) * size_t(rowBytes * height) + r * size_t(rowBytes) + c / 8] |=
                        uint8_t(0x80 >> (c % 8));
    return true;
}

int CmdEngineFont(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lfdata font <glyph art> <run folder>\n");
        return 2;
    }
    std::vector<uint8_t> font;
    if (!BuildFontFromArt(argv[1], &font)) return 1;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(argv[2]) / "data", ec);
    if (chdir(argv[2]) != 0) {
        std::fprintf(stderr, "lfdata: no run folder %s\n", argv[2]);
        return 1;
    }
    MemoryManager memory;
    memory.SetMessageMode(0);
    ErrorCode = 0;
    if (!memory.WriteFont("data\\chars.tff", font.data())) {
        std::fprintf(stderr, "lfdata: writing data\\chars.tff failed (code %d)\n", int(ErrorCode));
        return 1;
    }
    // The writer gives the name its extension in capitals; the run folder keeps the
    // system's own spelling (the writer reuses a file of either spelling).
    if (std::filesystem::exists("data/chars.TFF", ec)) std::filesystem::rename("data/chars.TFF", "data/chars.tff", ec);
    return std::filesystem::exists("data/chars.tff", ec) ? 0 : 1;
}
