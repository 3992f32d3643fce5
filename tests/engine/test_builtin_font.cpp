// The library's built-in 8 x 8 font: a glyph for every character of the IBM PC set, letters
// in the left six columns, line-drawing characters that join at the cell edges, shades and
// blocks by their meaning.
#include <gtest/gtest.h>

#include <bitset>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "platform/svgahi.h"

namespace {

const uint8_t* Glyph(int code) { return BuiltInFont + 20 + code * 8; }

int Lit(int code) {
    int n = 0;
    for (int r = 0; r < 8; ++r) n += int(std::bitset<8>(Glyph(code)[r]).count());
    return n;
}

bool At(int code, int row, int column) { return (Glyph(code)[row] & (0x80 >> column)) != 0; }

// The lit pixels of one edge of a cell as a mask over its 8 positions.
enum Edge { Top, Bottom, Left, Right };
int EdgeMask(int code, Edge e) {
    int m = 0;
    for (int i = 0; i < 8; ++i) {
        bool lit = e == Top ? At(code, 0, i) : e == Bottom ? At(code, 7, i) : e == Left ? At(code, i, 0) : At(code, i, 7);
        if (lit) m |= 1 << i;
    }
    return m;
}

}  // namespace

TEST(BuiltInFont, HeaderOfTheFont) {
    const uint8_t expect[20] = {'T', 'F', 'F', 0, 0xF8, 0x07, 0, 0, 255, 0, 0, 0, 255, 0, 8, 0, 8, 0, 0, 0};
    EXPECT_EQ(std::memcmp(BuiltInFont, expect, 20), 0);
}

TEST(BuiltInFont, EveryCharacterOfTheSetHasAGlyph) {
    EXPECT_EQ(Lit(0), 0);
    EXPECT_EQ(Lit(' '), 0);
    for (int code = 1; code <= 254; ++code)
        if (code != ' ') EXPECT_GT(Lit(code), 0) << code;
}

TEST(BuiltInFont, NoTwoCharactersLookAlike) {
    std::map<std::string, int> seen;
    for (int code = 1; code <= 254; ++code) {
        if (code == ' ') continue;
        const std::string key(reinterpret_cast<const char*>(Glyph(code)), 8);
        auto [it, fresh] = seen.emplace(key, code);
        EXPECT_TRUE(fresh) << code << " looks like " << it->second;
    }
}

TEST(BuiltInFont, LettersAndSignsKeepToTheLeftSixColumns) {
    // The text step of the font is 6: what is drawn in the last two columns would touch the
    // next character.
    for (int code = 1; code <= 254; ++code) {
        const bool wholeCell = code == 8 || code == 10 || (code >= 176 && code <= 223);
        if (wholeCell) continue;
        for (int r = 0; r < 8; ++r) EXPECT_EQ(Glyph(code)[r] & 0x03, 0) << code << " row " << r;
    }
}

TEST(BuiltInFont, LineDrawingCharactersJoinAtTheirEdges) {
    // Edges by the characters' meaning: a single line crosses the edge at position 3, a
    // double one at 2 and 4, none leaves the edge dark.
    constexpr int N = 0, S = 1 << 3, D = (1 << 2) | (1 << 4);
    struct Case { int code; const char* shape; int top, bottom, left, right; };
    const Case cases[] = {
        {179, "vertical", S, S, N, N},        {196, "horizontal", N, N, S, S},
        {186, "double vertical", D, D, N, N}, {205, "double horizontal", N, N, D, D},
        {197, "cross", S, S, S, S},           {206, "double cross", D, D, D, D},
        {218, "top left corner", N, S, N, S}, {188, "double bottom right corner", D, N, D, N},
        {201, "double top left corner", N, D, N, D}, {181, "single with double left", S, S, D, N},
        {199, "double with single right", D, D, N, S}, {209, "double across, single down", N, S, D, D},
        {210, "single across, double down", N, D, S, S}, {216, "single through double", S, S, D, D},
        {215, "double through single", D, D, S, S},  {183, "single left, double down", N, D, S, N},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EdgeMask(c.code, Top), c.top) << c.shape;
        EXPECT_EQ(EdgeMask(c.code, Bottom), c.bottom) << c.shape;
        EXPECT_EQ(EdgeMask(c.code, Left), c.left) << c.shape;
        EXPECT_EQ(EdgeMask(c.code, Right), c.right) << c.shape;
    }
    // Every line-drawing character is lines only: no lit pixel off rows and columns 2 to 4.
    for (int code = 179; code <= 218; ++code) {
        for (int r = 0; r < 8; ++r)
            for (int col = 0; col < 8; ++col)
                if (At(code, r, col)) EXPECT_TRUE((r >= 2 && r <= 4) || (col >= 2 && col <= 4)) << code;
    }
    // The double corner is two nested corners: the outer one at row and column 2, the
    // inner one at 4, and nothing between them.
    for (auto [row, col] : {std::pair{2, 2}, {2, 4}, {4, 2}, {4, 4}, {2, 7}, {7, 2}, {4, 7}, {7, 4}})
        EXPECT_TRUE(At(201, row, col)) << row << "," << col;
    for (auto [row, col] : {std::pair{3, 3}, {3, 4}, {4, 3}, {3, 7}, {7, 3}, {0, 2}, {2, 0}})
        EXPECT_FALSE(At(201, row, col)) << row << "," << col;
}

TEST(BuiltInFont, ShadesAndBlocks) {
    EXPECT_LT(Lit(176), Lit(177));
    EXPECT_LT(Lit(177), Lit(178));
    EXPECT_EQ(Lit(219), 64);
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(Glyph(220)[r], r < 4 ? 0x00 : 0xFF) << r;   // lower half
        EXPECT_EQ(Glyph(223)[r], r < 4 ? 0xFF : 0x00) << r;   // upper half
        EXPECT_EQ(Glyph(221)[r], 0xF0) << r;                  // left half
        EXPECT_EQ(Glyph(222)[r], 0x0F) << r;                  // right half
    }
}

TEST(BuiltInFont, AccentedLettersSitOverTheirLetter) {
    // The letter's body (rows 2 to 6) is the plain small letter's; the accent is above it.
    struct Case { int code; char letter; };
    const Case cases[] = {{129, 'u'}, {130, 'e'}, {133, 'a'}, {148, 'o'}, {160, 'a'}, {164, 'n'}, {152, 'y'}};
    for (const Case& c : cases) {
        for (int r = 2; r <= 6; ++r) EXPECT_EQ(Glyph(c.code)[r], Glyph(c.letter)[r]) << c.code << " row " << r;
        EXPECT_NE(Glyph(c.code)[0] | Glyph(c.code)[1], 0) << c.code;
        EXPECT_EQ(Glyph(c.letter)[0] | Glyph(c.letter)[1], 0) << c.letter;
    }
    // A cedilla hangs below the c.
    EXPECT_EQ(Glyph('c')[7], 0);
    EXPECT_NE(Glyph(135)[7], 0);
}
