// The effect script, its expansion into per-frame tables, and the effect and picture routines.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/Effects.h"
#include "engine_fixture.h"
#include "platform/RuntimeRand.h"
#include "post_fixture.h"
#include "render/raymoveprimitive.h"
#include "scene/EngineSettings.h"

using namespace posttest;

namespace {

void Parse(const std::string& text) { ParseEffectScript(text.data(), text.size()); }

// Columns:        0    5    10   15   20   25
//                 |    |    |    |    |    |
const char* kDark = "eff1 00100     02 004 000 2   ";

std::string Crlf(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
}

// ---- parsing ----

struct ParseCase {
    const char* name;
    std::string text;
    int effEntries, picEntries;
    int frame0, type0, count0, base0, step0;   // eff1 entry 0 when effEntries > 0
};

TEST(EffectScript, ParsingCases) {
    const ParseCase cases[] = {
        {"a CRLF record", Crlf({kDark, "end                           "}), 1, 0, 100, 2, 4, 0, 0},
        {"a comment is skipped though it names a tag", Crlf({";eff1 00100     02 004 000 2  ", kDark}), 1, 0, 100, 2, 4, 0, 0},
        {"the tag in capitals", Crlf({"EFF1 00100     02 004 000 2   "}), 1, 0, 100, 2, 4, 0, 0},
        {"other tags are ignored", Crlf({"eff4 00100     02 004 000 2   ", "effX 00100     02 004 000 2   "}), 0, 0,
         0, 0, 0, 0, 0},
        {"the first column is a digit whatever it holds", Crlf({"eff1 a0100     02 004 000 2   "}), 1, 0,
         49 * 10000 + 100, 2, 4, 0, 0},
        {"other non-digits are skipped", Crlf({"eff1 01x05     02 004 0 7 3   "}), 1, 0, 105, 2, 4, 7, 1},
        {"steps '3' and '1'", Crlf({"eff1 00000     04 010 100 1   "}), 1, 0, 0, 4, 10, 100, -1},
        {"a blank step counts from '2' too", Crlf({"eff1 00100     02 004 000     "}), 1, 0, 100, 2, 4, 0, ' ' - 50},
        {"LF-only lines", std::string(kDark) + "\n" + kDark + "\n", 2, 0, 100, 2, 4, 0, 0},
        {"a short line", "eff1 00100     02 004\r\n", 1, 0, 100, 2, 4, -16, ' ' - 50},
        {"no end: read to the file's end", Crlf({kDark, kDark, kDark}), 3, 0, 100, 2, 4, 0, 0},
        {"end stops the script", Crlf({kDark, "END", kDark}), 1, 0, 100, 2, 4, 0, 0},
        {"a last line without a line end", std::string(kDark), 1, 0, 100, 2, 4, 0, 0},
        {"pictures share one counter", Crlf({"pic1 00010  03 02 004         ", "pic2 00010 -03 02 004         "}), 0,
         2, 0, 0, 0, 0, 0},
        {"an empty file", "", 0, 0, 0, 0, 0, 0, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Parse(c.text);
        EXPECT_EQ(EffEntries[0], c.effEntries);
        EXPECT_EQ(PicEntries, c.picEntries);
        if (c.effEntries > 0) {
            EXPECT_EQ(EffEntryFrame[0][0], c.frame0);
            EXPECT_EQ(EffEntryType[0][0], c.type0);
            EXPECT_EQ(EffEntryCount[0][0], c.count0);
            EXPECT_EQ(EffEntryBase[0][0], c.base0);
            EXPECT_EQ(EffEntryStep[0][0], c.step0);
        }
    }
}

TEST(EffectScript, PictureRecordsLandAtTheNextSharedIndex) {
    Parse(Crlf({"pic1 00010  03 02 004         ", "pic2 00020 -05 07 008         ", "pic1 00030  01 03 010         "}));
    ASSERT_EQ(PicEntries, 3);
    EXPECT_EQ(PicEntryFrame[0][0], 10);
    EXPECT_EQ(PicEntryPicture[0][0], 3);
    EXPECT_EQ(PicEntryKind[0][0], 2);
    EXPECT_EQ(PicEntryCount[0][0], 4);
    EXPECT_EQ(PicEntryFrame[0][1], 0);   // the pic1 table keeps a zero entry where pic2's record went
    EXPECT_EQ(PicEntryCount[0][1], 0);
    EXPECT_EQ(PicEntryPicture[1][1], -5);
    EXPECT_EQ(PicEntryKind[1][1], 7);
    EXPECT_EQ(PicEntryFrame[0][2], 30);
}

TEST(EffectScript, EntriesBeyondTheCapacityAreLeftOut) {
    std::string text;
    for (int i = 0; i < EffectEntryCap + 5; ++i) text += std::string("eff2 ") + (i < 10 ? "0000" : "000") +
                                                        std::to_string(i % 100) + "     01 001 007 2   \r\n";
    for (int i = 0; i < EffectEntryCap + 5; ++i) text += "pic1 00001  01 03 001         \r\n";
    Parse(text);
    EXPECT_EQ(EffEntries[1], EffectEntryCap);
    EXPECT_EQ(PicEntries, EffectEntryCap);
    ExpandEffectScript();
    EXPECT_EQ(EffLayerKind[1][5], 1);
}

// ---- expansion ----

TEST(EffectScript, ExpansionRampsAndParameters) {
    Parse(Crlf({kDark,                                 // darken 100..103
                "eff2 00200     03 004 000 2   ",      // fade up
                "eff3 00300     04 004 010 3   ",      // zoom blur, phase, step +1
                "eff1 00400     09 003 020 3   ",      // eff1: base + k x step
                "eff2 00400     09 003 020 3   ",      // eff2: (k + 1) x base
                "eff1 00500     12 002 005 2   ",      // features on
                "eff3 00800     10 003 100     ",      // bloom, blank step: -18 a frame
                "pic2 00600 -03 02 004         ",      // fade in
                "pic1 00700  04 03 004         "}));   // fade out
    ExpandEffectScript();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(EffLayerKind[0][100 + k], 2);
        EXPECT_EQ(EffLayerRamp[0][100 + k], 255 - 64 * k);
        EXPECT_EQ(EffLayerKind[1][200 + k], 2);
        EXPECT_EQ(EffLayerRamp[1][200 + k], 64 * k);
        EXPECT_EQ(EffLayerKind[2][300 + k], 3);
        EXPECT_EQ(EffLayerRamp[2][300 + k], 131072 * k);
        EXPECT_EQ(EffLayerParam[2][300 + k], 10 + k);
        EXPECT_EQ(PicLayerPicture[1][600 + k], 3);
        EXPECT_EQ(PicLayerKind[1][600 + k], 2);
        EXPECT_EQ(PicLayerFade[1][600 + k], 64 * k);
        EXPECT_EQ(PicLayerPicture[0][700 + k], 4);
        EXPECT_EQ(PicLayerFade[0][700 + k], 255 - 64 * k);
    }
    EXPECT_EQ(EffLayerKind[0][104], 0);
    EXPECT_EQ(EffLayerKind[0][99], 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(EffLayerParam[0][400 + k], 20 + k);
        EXPECT_EQ(EffLayerParam[1][400 + k], 20 * (k + 1));
    }
    for (int k = 0; k < 3; ++k) EXPECT_EQ(EffLayerParam[2][800 + k], 100 - 18 * k) << k;
    EXPECT_EQ(EffLayerKind[0][500], 11);
    EXPECT_EQ(EffLayerParam[0][501], 5);
    EXPECT_EQ(EffLayerRamp[0][501], 0);   // not written
}

TEST(EffectScript, LaterEntriesOverwriteAndFramesStopAtTheTablesEnd) {
    Parse(Crlf({"eff1 00010     02 010 000 2   ", "eff1 00012     01 002 000 2   ", "eff1 09998     02 005 000 2   ",
                "pic1 09999  02 03 004         "}));
    ExpandEffectScript();
    EXPECT_EQ(EffLayerKind[0][11], 2);
    EXPECT_EQ(EffLayerKind[0][12], 1);
    EXPECT_EQ(EffLayerKind[0][13], 1);
    EXPECT_EQ(EffLayerKind[0][14], 2);
    EXPECT_EQ(EffLayerKind[0][9999], 2);
    EXPECT_EQ(PicLayerPicture[0][9999], 2);
    // What runs past the end does not spill into the next layer's first frames.
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(EffLayerKind[1][f], 0) << f;
        EXPECT_EQ(PicLayerPicture[1][f], 0) << f;
    }
}

TEST(EffectScript, PictureZeroTakesTheLayerOffForItsFrames) {
    // A later record of picture 0 overwrites the earlier picture's frames like any entry.
    Parse(Crlf({"pic1 00010  03 02 008         ", "pic1 00012  00 07 002         ",
                "pic2 00020 -00 03 004         "}));
    ExpandEffectScript();
    struct Row { int layer, frame, picture, kind; };
    const Row rows[] = {
        {0, 11, 3, 2}, {0, 12, 0, 7}, {0, 13, 0, 7}, {0, 14, 3, 2}, {0, 17, 3, 2}, {0, 18, 0, 0},
        {1, 19, 0, 0}, {1, 20, 0, 3}, {1, 23, 0, 3}, {1, 24, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(PicLayerPicture[r.layer][r.frame], r.picture) << r.layer << " " << r.frame;
        EXPECT_EQ(PicLayerKind[r.layer][r.frame], r.kind) << r.layer << " " << r.frame;
    }
    EXPECT_EQ(PicLayerFade[0][14], 255 - 128);   // picture 3's fade goes on where it shows again
}

using ScriptFolder = RunFolder;

TEST_F(ScriptFolder, ReadsEffectsCfgElseTheDemoScript) {
    WriteAll(dir_ / "scn/demo/demo.tbx", Crlf({"eff1 00001     01 001 000 2   "}));
    ReadEffectScript();
    EXPECT_EQ(EffEntries[0], 1);
    EXPECT_EQ(EffEntryFrame[0][0], 1);
    WriteAll(dir_ / "effects.cfg", Crlf({"eff1 00002     01 001 000 2   ", kDark}));
    ReadEffectScript();
    EXPECT_EQ(EffEntries[0], 2);
    EXPECT_EQ(EffEntryFrame[0][0], 2);
    fs::remove(dir_ / "effects.cfg");
    fs::remove(dir_ / "scn/demo/demo.tbx");
    ReadEffectScript();
    EXPECT_EQ(EffEntries[0], 0);
}

// The file is read a piece at a time: records that straddle two pieces, a CR at a piece's
// end, lines far longer than a record and whatever follows "end" read as the text does.
TEST_F(ScriptFolder, AScriptReadsAsItsTextWhereverItsPiecesEnd) {
    struct Case {
        const char* what;
        std::string text;
        int entries, frame0;
    };
    const std::string dark = std::string(kDark) + "\r\n";
    const Case cases[] = {
        {"a record across a piece's end", ";" + std::string(4090, 'c') + "\r\n" + dark, 1, 100},
        {"a CR as a piece's last byte", ";" + std::string(4096 - 34, 'c') + "\r\n" + kDark + "\r\n" + dark, 2, 100},
        {"a line of 10000 columns", std::string(kDark) + std::string(10000, '9') + "\r\n" + dark, 2, 100},
        {"comment lines of 1 MB", ";" + std::string(1u << 20, 'c') + "\n" + dark, 1, 100},
        {"records after end are not read", dark + "end\r\n" + std::string(1u << 20, 'x') + dark, 1, 100},
        {"zero bytes after end", dark + "end\r\n" + std::string(1u << 20, '\0'), 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(dir_ / "effects.cfg", c.text);
        ReadEffectScript();
        EXPECT_EQ(EffEntries[0], c.entries);
        EXPECT_EQ(EffEntryFrame[0][0], c.frame0);
        EXPECT_EQ(EffEntryType[0][c.entries - 1], 2);
        EXPECT_EQ(EffEntryCount[0][c.entries - 1], 4);
    }
}

// ---- effect routines on a tiny frame ----

class Effect : public PostFrame {};

TEST_F(Effect, MosaicTilesFromRedTwiceGreenAndTheTopByte) {
    Make(8, 12);
    Fill(0x40000000u);   // top byte 64 only
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x) At(x, y) = Grey(100);
    At(0, 4) = 0x000040u;
    EffMosaic(frame_, pitch_, 8, 12);
    // Top byte 64 only: (16 x 64) >> 6 = 16 in the centre, 8 on the edges, 4 at the corners.
    EXPECT_EQ(At(1, 1), Grey(16));
    EXPECT_EQ(At(1, 0), Grey(8));
    EXPECT_EQ(At(0, 0), Grey(4));
    // Grey 100: blue does not count, (16 x 300) >> 6 = 75.
    EXPECT_EQ(At(5, 2), Grey(75));
    EXPECT_EQ(At(7, 3), Grey(18));
    // The rows below are tiled too: fifteen top bytes of 64 and one of 0, 960 >> 6 = 15, a quarter at the corner.
    EXPECT_EQ(At(0, 4), Grey(3));
    EXPECT_EQ(GuardChanged(), 0);
    // Blue alone makes a black tile.
    Make(4, 11);
    Fill(0x0000FFu);
    EffMosaic(frame_, pitch_, 4, 11);
    EXPECT_EQ(At(1, 1), Grey(0));
    EXPECT_EQ(At(0, 0), Grey(0));
}

TEST_F(Effect, NegativeFilterWorksInPlace) {
    Make(3, 1, 0);
    const int before[3] = {0, 255, 255};
    for (int x = 0; x < 3; ++x) At(x, 0) = Grey(before[x]);
    PicNegativeFilter(frame_, pitch_, 0, 0, 3, 1);
    // By hand, left to right, each pixel reading its left neighbour's new value (one row:
    // every column counts three times): inverted 255 0 0; first pass 3 x 510 / 8 - 24 = 167,
    // 3 x 167 / 8 - 24 = 38, 3 x 38 / 8 - 24 < 0: 0; second pass 115, 33, 0. (Reading a copy
    // of each pass would give 127 65 2.)
    EXPECT_EQ(At(0, 0), Grey(115));
    EXPECT_EQ(At(1, 0), Grey(33));
    EXPECT_EQ(At(2, 0), Grey(0));
    // A column: the same from top to bottom.
    Make(1, 3, 0);
    for (int y = 0; y < 3; ++y) At(0, y) = Grey(before[y]);
    PicNegativeFilter(frame_, pitch_, 0, 0, 1, 3);
    EXPECT_EQ(At(0, 0), Grey(115));
    EXPECT_EQ(At(0, 1), Grey(33));
    EXPECT_EQ(At(0, 2), Grey(0));
    Make(12, 10);
    Fill(Grey(55));
    PicNegativeFilter(frame_, pitch_, 2, 2, 9, 8);
    EXPECT_EQ(At(2, 2), Grey(202));   // 200, then 9 x 200 / 8 - 24 = 201, then 202
    EXPECT_EQ(At(8, 7), Grey(202));
    EXPECT_EQ(At(9, 8), Grey(55));
    EXPECT_EQ(GuardChanged(), 0);
}

// An area reaching past the display is cut at its edge, the last column and row included.
TEST_F(Effect, NegativeFilterStopsAtTheDisplaysEdge) {
    Make(4, 4);
    // The display is the whole buffer here.
    std::fill(buf_.begin(), buf_.end(), Grey(55));
    const size_t size = buf_.size();
    PicNegativeFilter(buf_.data(), pitch_, -3, -3, DisplayWidth + 7, DisplayHeight + 7);
    ASSERT_EQ(buf_.size(), size);
    EXPECT_EQ(buf_[size_t(DisplayWidth) - 1], Grey(202));
    EXPECT_EQ(buf_[size - 1], Grey(202));
    EXPECT_EQ(std::count(buf_.begin(), buf_.end(), Grey(202)), long(size));
}

TEST_F(Effect, PosteriseToMultiplesOfSixteen) {
    Make(8, 8);
    At(0, 0) = Rgb3(100, 50, 30);
    At(1, 0) = Rgb3(255, 255, 255);
    At(2, 0) = Rgb3(100, 50, 30);
    EffPosterGrey(frame_, pitch_, 2, 8, 0xF0);
    EXPECT_EQ(At(0, 0), Grey(48));    // (100 + 100 + 30) >> 2 = 57
    EXPECT_EQ(At(1, 0), Grey(240));
    EXPECT_EQ(At(2, 0), Rgb3(100, 50, 30));
    EffPosterColour(frame_, pitch_, 3, 1, 0xF0);
    EXPECT_EQ(At(2, 0), Rgb3(96, 48, 16));
}

TEST_F(Effect, BloomOfAUniformFrame) {
    for (int v : {0, 64}) {
        Make(9, 7);
        Fill(Grey(128));
        EffBloom(frame_, pitch_, 9, 7, v);
        // T[128]: v 0: trunc(0.5 x 255.99) = 127; v 64: trunc((0.5 + e^0.25 - 1) x 255.99) = 200;
        // the pixel: 9 x T >> 3.
        EXPECT_EQ(NotEqual(Grey(v == 0 ? 142 : 225)), 0) << v;
        EXPECT_EQ(GuardChanged(), 0);
        FreeBuffers();
    }
    Make(4, 4);
    Fill(Grey(255));
    EffBloom(frame_, pitch_, 4, 4, 100000);   // saturates, nothing wraps
    EXPECT_EQ(NotEqual(Grey(255)), 0);
}

// A lone white pixel spreads its whole table value: T[255] at v 64 is
// trunc((255/256 + e^(255/256)^2 - 1) x 255.99) = 689, so it and its eight neighbours get
// 689 >> 3 = 86 (a table held at 255 would give 31).
TEST_F(Effect, BloomHaloOfABrightPixelIsNotHeldAtItsValue) {
    Make(9, 9);
    Fill(0);
    At(4, 4) = Grey(255);
    EffBloom(frame_, pitch_, 9, 9, 64);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) EXPECT_EQ(At(4 + dx, 4 + dy), Grey(86)) << dx << " " << dy;
    EXPECT_EQ(At(2, 4), Grey(0));
    EXPECT_EQ(GuardChanged(), 0);
}

TEST_F(Effect, UniformFramesStayUniformUnderBlurAndZoom) {
    const uint32_t c = 0x80C042;
    Make(21, 13);
    for (int v : {0, 1, 128, 255, 300, -5}) {
        Fill(c);
        EffBlur(frame_, pitch_, 21, 13, v);
        EXPECT_EQ(NotEqual(c), 0) << "blur " << v;
    }
    // Insets inward, outward (reading outside the area is clamped) and none.
    for (int inset : {0, 3 * 65536, -5 * 65536}) {
        Fill(c);
        EffZoomAverage(frame_, pitch_, 21, 13, inset, inset, 21 * 65536 - inset, 13 * 65536 - inset);
        EXPECT_EQ(NotEqual(c), 0) << "zoom " << inset;
    }
    EXPECT_EQ(GuardChanged(), 0);
}

TEST_F(Effect, BlurOfASinglePixel) {
    Make(8, 8);
    At(3, 3) = Grey(255);
    EffBlur(frame_, pitch_, 8, 8, 255);
    EXPECT_EQ(At(3, 3), Grey(0));    // all from the eight neighbours
    EXPECT_EQ(At(4, 4), Grey(31));   // (256 x 255 >> 3) >> 8
    EXPECT_EQ(At(5, 5), Grey(0));
    // Amounts beyond the range act as its ends.
    for (int v : {300, -5}) {
        Fill(Grey(0));
        At(3, 3) = Grey(255);
        EffBlur(frame_, pitch_, 8, 8, v);
        EXPECT_EQ(At(3, 3), Grey(v > 0 ? 0 : 254)) << v;   // v 0: (255 x 255) >> 8
        EXPECT_EQ(At(4, 4), Grey(v > 0 ? 31 : 0)) << v;
    }
}

TEST_F(Effect, CartoonOutlinesAreBlackAndPicturesNotLoadedDrawNothing) {
    Make(16, 16);
    ResetEngineSettings();
    EngineSettings.gridsize = 4;
    Fill(Grey(200));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) Id(x, y) = x < 5 ? 3 : 4;
    Parse(Crlf({"eff1 00000     06 001 000 2   ", "pic1 00001  09 03 004         "}));
    ExpandEffectScript();
    ApplyEffLayer(frame_, frame_, pitch_, 16, 16, 16, 16, 16, 0, EffLayer1);
    EXPECT_EQ(At(4, 3), 0u);            // an outline
    EXPECT_EQ(At(5, 3), 0u);
    EXPECT_EQ(At(2, 3), Grey(143));     // object 3's grey
    EXPECT_EQ(At(8, 3), Grey(175));
    const std::vector<uint32_t> before = buf_;
    ApplyPicLayer(frame_, pitch_, frame_, 16, 16, 1, PicLayer1);   // picture 9 is not loaded
    EXPECT_EQ(buf_, before);
    EXPECT_EQ(GuardChanged(), 0);
    ResetEngineSettings();
}

// Fire and the negative filter draw no picture, so an index that names no loaded picture
// does not stop them; picture 0 is no picture and stops every kind.
TEST_F(Effect, FireAndNegativeFilterNeedNoLoadedPicture) {
    struct Case {
        const char* rec;
        int scrmode;
        bool drawn;
    };
    const Case cases[] = {
        {"pic1 00000  09 06 004         ", 0, true},  {"pic1 00000  09 04 004         ", 0, true},
        {"pic1 00000  09 06 004         ", 1, false}, {"pic1 00000  00 06 004         ", 0, false},
        {"pic1 00000  00 04 004         ", 0, false}, {"pic1 00000  09 03 004         ", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rec);
        Make(320, 240);   // the full-size picture of screen mode 0
        ResetEngineSettings();
        EngineSettings.scrmode = c.scrmode;
        Fill(Grey(55));
        RandomSeed = 777;
        Parse(Crlf({c.rec}));
        ExpandEffectScript();
        ApplyPicLayer(frame_, pitch_, frame_, 320, 240, 0, PicLayer1);
        EXPECT_EQ(NotEqual(Grey(55)) > 0, c.drawn);
        if (c.drawn && std::string(c.rec).substr(15, 2) == "06") {
            // Fade 255: e = 124, the rectangle from (26, 30) to (166, 210), uniform inside.
            EXPECT_EQ(At(26, 30), Grey(202));
            EXPECT_EQ(At(165, 209), Grey(202));
            EXPECT_EQ(At(25, 30), Grey(55));
            EXPECT_EQ(At(166, 209), Grey(55));
            EXPECT_EQ(At(26, 29), Grey(55));
            EXPECT_EQ(At(26, 210), Grey(55));
            EXPECT_EQ(NotEqual(Grey(55)), 140 * 180);
        }
        EXPECT_EQ(GuardChanged(), 0);
    }
    ResetEngineSettings();
}

// A grid size of 0 or below counts as 1: the edge effects keep to the frame.
TEST_F(Effect, EdgeEffectsWithoutAGridSize) {
    for (int gs : {0, -4}) {
        for (const char* rec : {"eff1 00000     06 001 000 2   ", "eff1 00000     07 001 000 2   ",
                                "eff1 00000     08 001 000 2   ", "eff1 00000     09 001 000 2   "}) {
            Make(12, 10);
            ResetEngineSettings();
            EngineSettings.gridsize = gs;
            Fill(Grey(200));
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x) Id(x, y) = x < 6 ? 1 : 2;
            Parse(Crlf({rec}));
            ExpandEffectScript();
            ApplyEffLayer(frame_, frame_, pitch_, 12, 10, 10, 12, 10, 0, EffLayer1);
            EXPECT_EQ(GuardChanged(), 0) << gs << " " << rec;
            FreeBuffers();
        }
    }
    ResetEngineSettings();
}

TEST_F(Effect, ZoomAverageSamplesTheInsetRectangle) {
    Make(8, 1, 0);
    for (int x = 0; x < 8; ++x) At(x, 0) = Grey(x * 20);
    // From 2.0 to 8.0 - 2.0 over 8 pixels: step 4 x 65536 / 9, samples at columns 2, 2, 2, 3, 3, 4, 4, 5.
    EffZoomAverage(frame_, pitch_, 8, 1, 2 * 65536, 0, 6 * 65536, 65536);
    const int col[8] = {2, 2, 2, 3, 3, 4, 4, 5};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(x, 0), Grey((x * 20 >> 1) + (col[x] * 20 >> 1))) << x;
}

TEST_F(Effect, BrightenAndDarkenSaturateInsideTheirArea) {
    Make(6, 4);
    Fill(Rgb3(250, 10, 128));
    EffBrighten(frame_, pitch_, 0, 0, 6, 4, 20);
    EXPECT_EQ(NotEqual(Rgb3(255, 30, 148)), 0);
    EffDarken(frame_, pitch_, 0, 0, 3, 4, 40);
    EXPECT_EQ(At(2, 3), Rgb3(215, 0, 108));
    EXPECT_EQ(At(3, 0), Rgb3(255, 30, 148));   // the end of the area is not part of it
    EXPECT_EQ(GuardChanged(), 0);
}

TEST_F(Effect, EdgeDarkenWithColourMinusOneDrawsBlackOutlines) {
    Make(8, 8);
    Fill(Grey(200));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) Id(x, y) = x < 4 ? 1 : 2;
    EffIdColours(frame_, pitch_, 8, 8, RayRecordGrid, 8);
    EXPECT_EQ(At(0, 0), Grey(79));
    EXPECT_EQ(At(7, 0), Grey(111));
    EffEdgeDarken(frame_, pitch_, 8, 8, RayRecordGrid, 8, 0xFFFFFFu);
    EXPECT_EQ(At(3, 2), 0u);
    EXPECT_EQ(At(4, 2), 0u);
    EXPECT_EQ(At(2, 2), Grey(79));
    EffEdgeGlow(frame_, pitch_, 8, 8, RayRecordGrid, 8, Rgb3(10, 20, 30));
    EXPECT_EQ(At(3, 2), Rgb3(10, 20, 30));   // one differing neighbour
}

TEST_F(Effect, BlendPreviousKeepsATrail) {
    Make(4, 4);
    Fill(Grey(200));
    EffBlendPrevious(frame_, pitch_, 4, 4, 128);   // the trail starts black
    EXPECT_EQ(NotEqual(Grey(100)), 0);
    Fill(Grey(0));
    EffBlendPrevious(frame_, pitch_, 4, 4, 128);
    EXPECT_EQ(NotEqual(Grey(50)), 0);
    // Amounts beyond 0..256 act as the ends: all trail, then all frame.
    Fill(Grey(90));
    EffBlendPrevious(frame_, pitch_, 4, 4, 300);
    EXPECT_EQ(NotEqual(Grey(50)), 0);
    Fill(Grey(90));
    EffBlendPrevious(frame_, pitch_, 4, 4, -5);
    EXPECT_EQ(NotEqual(Grey(90)), 0);
    EXPECT_EQ(GuardChanged(), 0);
}

TEST_F(Effect, DisplaceIsReproducibleAndNothingWithoutAnAmount) {
    Make(16, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) At(x, y) = Grey(x * 16 + y);
    const std::vector<uint32_t> start = buf_;
    for (int v : {0, -3}) {
        EffDisplace(frame_, pitch_, 16, 12, v);
        EXPECT_EQ(buf_, start);
    }
    RuntimeSrand(1);
    EffDisplace(frame_, pitch_, 16, 12, 3);
    const std::vector<uint32_t> once = buf_;
    EXPECT_NE(once, start);
    buf_ = start;
    RuntimeSrand(1);
    EffDisplace(frame_, pitch_, 16, 12, 3);
    EXPECT_EQ(buf_, once);
    EXPECT_EQ(GuardChanged(), 0);
}

TEST_F(Effect, FireStaysInsideItsAreaAndItsRange) {
    Make(10, 10);
    Fill(Grey(0));
    for (int i = 0; i < 40; ++i) PicFire(frame_, pitch_, 10, 10, 255);
    for (int i = 0; i < 100; ++i) ASSERT_LE(FrameBuffers[0][i % 10 + (i / 10) * BufferDisplayWidth], 255u);
    EXPECT_EQ(GuardChanged(), 0);
}

// The bottom row of the heat map feeds on itself: each cell from its left, own and right
// value, plus a random 0..11, less 7. Cells at the area's edges use their own value for the
// neighbour outside, and no cell rises above 255.
TEST_F(Effect, FireEdgeCellsAndHeatCeiling) {
    const int w = 16, h = 6;
    Make(w, h);
    for (int start : {100, 255}) {
        uint32_t* heat = FrameBuffers[0];
        const int st = BufferDisplayWidth;   // wider than the area: what lies beside it must not count
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < st; ++x) heat[y * st + x] = x < w ? uint32_t(start) : 255u;
        RandomSeed = 12345;
        PicFire(frame_, pitch_, w, h, 255);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = heat[(h - 1) * st + x];
            if (start == 100) {
                // By hand: (l + 200 + 100) / 4 with l from 80 to 104 gives 95..101, then -7..+4;
                // a value with bits 0, 3 and 7 clear becomes 80.
                EXPECT_GE(v, 80u) << x;
                EXPECT_LE(v, 105u) << x;
            } else {
                EXPECT_LE(v, 255u) << x;   // 255 + up to 4
                EXPECT_GE(v, 240u) << x;
            }
        }
    }
    EXPECT_EQ(GuardChanged(), 0);
}

// ---- the appliers ----

TEST_F(Effect, LayersOutsideTheTablesDoNothing) {
    Make(8, 8);
    // eff2 at frame 0 lies right after eff1's last frame in memory: a frame past the table
    // must not reach it.
    Parse(Crlf({"eff1 09999     01 001 000 2   ", "eff1 00000     01 001 000 2   ", "eff2 00000     01 001 000 2   "}));
    ExpandEffectScript();
    ResetEngineSettings();
    Fill(Grey(10));
    EngineSettings.startframe = 9999;
    ApplyEffLayer(frame_, frame_, pitch_, 8, 8, 8, 8, 8, 0, EffLayer1);   // frame 9999: brighten by 255
    EXPECT_EQ(At(0, 0), Grey(255));
    Fill(Grey(10));
    for (int run : {1, 5000, -10000})
        ApplyEffLayer(frame_, frame_, pitch_, 8, 8, 8, 8, 8, run, EffLayer1);
    EXPECT_EQ(NotEqual(Grey(10)), 0);
    ResetEngineSettings();
}

TEST_F(Effect, FeatureSwitchesByBits) {
    Make(8, 8);
    Parse(Crlf({"eff1 00010     12 002 005 2   ", "eff1 00020     13 002 005 2   "}));
    ExpandEffectScript();
    ResetEngineSettings();
    EngineSettings.shadows = EngineSettings.volumetric = EngineSettings.volumirror = EngineSettings.reflection = 0;
    ApplyEffLayer(frame_, frame_, pitch_, 8, 8, 8, 8, 8, 10, EffLayer1);
    EXPECT_EQ(EngineSettings.shadows, 1);
    EXPECT_EQ(EngineSettings.volumetric, 1);
    EXPECT_EQ(EngineSettings.volumirror, 1);
    EXPECT_EQ(EngineSettings.reflection, 0);
    ApplyEffLayer(frame_, frame_, pitch_, 8, 8, 8, 8, 8, 21, EffLayer1);
    EXPECT_EQ(EngineSettings.shadows, 0);
    EXPECT_EQ(EngineSettings.volumetric, 0);
    ResetEngineSettings();
}

}  // namespace

#include "render_test_util.h"

namespace {

// The camera shake reads the layers at the animation frame, which holds the start frame already.
TEST(CameraShake, ReadsTheLayersAtTheAnimationFrame) {
    rendertest::Clean();
    EngineSettings.startframe = 100;
    EngineSettings.demoeffects = 1;
    Parse(Crlf({"eff1 00120     16 002 050 2   "}));
    ExpandEffectScript();
    LastZoom = -1;
    MovePrimitives(119, 1, 0, 119.0f);
    EXPECT_FLOAT_EQ(EyeHeading, 0.0f);
    const int count = CameraShakeCount;
    MovePrimitives(120, 1, 0, 120.0f);
    EXPECT_EQ(CameraShakeCount, count + 1);
    EXPECT_FLOAT_EQ(std::fabs(EyeHeading), 5.0f);   // the parameter x 0.1
    EngineSettings.demoeffects = 0;
    MovePrimitives(121, 1, 0, 121.0f);
    EXPECT_FLOAT_EQ(EyeHeading, 0.0f);
    // No shake left in the layers for the frames of later tests.
    Parse("");
    ExpandEffectScript();
    rendertest::Clean();
}

}  // namespace
