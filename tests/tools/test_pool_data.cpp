// The pools and the font that lfdata builds from demo/recipes, read back with the
// engine's own readers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/MemoryManager.h"
#include "platform/NormalWin.h"
#include "tools/lfdata/Lfdata.h"

namespace fs = std::filesystem;

namespace {

// Builds texture and picture pools and a font from text sources, then reads the results back and
// checks sizes, depths and texels. Each test runs with a fresh temporary folder as the current
// folder, so relative names such as data/ray.dat or bad.txt resolve there. The usual path is
// builder, then ReadPool, which seeks to each entry, checks its header and hands back decoded
// texels for the test to examine. The MemoryManager made in SetUp does the pool and font reading
// and must outlive whatever it loaded; the global ErrorCode carries its failures and is cleared
// before use.
class PoolData : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array is needed, since mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/lf_pooldata_XXXXXX";
        dir_ = mkdtemp(tmpl);
        old_ = fs::current_path();
        fs::current_path(dir_);
        memory_ = new MemoryManager();
        memory_->SetMessageMode(0);
        ErrorCode = 0;
    }
    void TearDown() override {
        delete memory_;
        // The current folder moves back before the temporary one is deleted. The error_code
        // overload keeps a failed cleanup from throwing.
        fs::current_path(old_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static std::string Recipe(const char* name) { return std::string(LF_SOURCE_DIR) + "/demo/recipes/" + name; }

    struct Entry { int width, height, depth; std::vector<uint16_t> texels; };
    // Every entry of a pool, through SeekPoolEntry and ReadImage.
    std::vector<Entry> ReadPool(const std::string& path) {
        std::vector<Entry> out;
        FILE* f = memory_->Open(path.c_str(), "rb");
        EXPECT_NE(f, nullptr) << path;
        // ASSERT macros need a void function, so a failed open is recorded by EXPECT and ends here
        // with an empty list.
        if (!f) return out;
        uint8_t head[8];
        EXPECT_EQ(fread(head, 1, 8, f), 8u);
        EXPECT_EQ(std::memcmp(head, "CVD", 3), 0);
        // The 16-bit fields are assembled low byte first, independent of the host's byte order.
        EXPECT_EQ(head[4] | head[5] << 8, 21);
        int count = head[6] | head[7] << 8;
        for (int i = 0; i < count; ++i) {
            // Cleared for each entry so that the check after ReadImage blames the right one.
            ErrorCode = 0;
            EXPECT_EQ(memory_->SeekPoolEntry(f, i), i) << path << " " << i;
            long at = ftell(f);
            uint8_t raw[16];
            EXPECT_EQ(fread(raw, 1, 16, f), 16u);
            TbfHeader h = ParseTbfHeader(raw);
            EXPECT_EQ(CheckTbfHeader(h), 0) << path << " " << i;
            // Counted in 16-bit words: two in front of the texels, the texels themselves, and one
            // spare that covers an odd byte size. A size of 8 gives 2 + 4 + 1 = 7 words, with the
            // texels in words 2 to 5.
            std::vector<uint16_t> block(2 + h.size / 2 + 1);
            // Parsing the header moved the file on by 16 bytes; ReadImage has to start at the
            // entry's beginning again.
            fseek(f, at, SEEK_SET);
            int depth = memory_->ReadImage(f, reinterpret_cast<Picture*>(block.data()), nullptr, h.size);
            EXPECT_EQ(ErrorCode, 0) << path << " " << i;
            out.push_back({h.width, h.height, depth, std::vector<uint16_t>(block.begin() + 2, block.begin() + 2 + h.size / 2)});
        }
        memory_->Close(f);
        return out;
    }
    fs::path dir_, old_;
    MemoryManager* memory_ = nullptr;
};

// Clearing the lowest set bit leaves zero only for a power of two: 1024 & 1023 is 0, while 320 &
// 319 is 256. A side of 1 is refused.
bool PowerOfTwo(int v) { return v >= 2 && v <= 2048 && (v & (v - 1)) == 0; }

}  // namespace

TEST_F(PoolData, TexturePoolFromItsRecipe) {
    ASSERT_TRUE(BuildPoolFromRecipe(Recipe("ray.txt"), dir_.string(), "data\\ray.dat", MakeTexture));
    std::vector<Entry> e = ReadPool("data/ray.dat");
    // Must stop the test on failure, because entries are indexed directly below.
    ASSERT_GE(e.size(), 13u);
    bool flare = false;
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].depth, 16) << i;
        EXPECT_TRUE(PowerOfTwo(e[i].width) && PowerOfTwo(e[i].height)) << i;
        flare |= e[i].width == 1024;
    }
    EXPECT_TRUE(flare);
    // Textures tile: the left column continues the right one, the top row the bottom one.
    for (size_t i : {size_t(0), size_t(3), size_t(6)}) {
        const Entry& t = e[i];
        // Rough brightness of a 5-6-5 texel. Red and blue are doubled to match green's six bits,
        // so 0xFFFF gives 62 + 63 + 62 = 187.
        auto luma = [&](int x, int y) {
            uint16_t v = t.texels[size_t(y) * size_t(t.width) + size_t(x)];
            return int(v >> 11) * 2 + int((v >> 5) & 63) + int(v & 31) * 2;
        };
        long seam = 0, inner = 0;
        for (int y = 0; y < t.height; ++y) {
            seam += std::abs(luma(0, y) - luma(t.width - 1, y));
            inner += std::abs(luma(t.width / 2, y) - luma(t.width / 2 - 1, y));
        }
        // The step across the wrap-around edge is measured against the step between two
        // neighbouring middle columns. The allowance of 4 per row lets a nearly flat texture pass,
        // where inner is close to 0.
        EXPECT_LT(seam, inner * 3 + t.height * 4) << i;
    }
}

TEST_F(PoolData, EffectPoolHoldsThePicturesAtTheirEntries) {
    ASSERT_TRUE(BuildPoolFromRecipe(Recipe("gfx.txt"), dir_.string(), "data\\gfx.dat", MakeEffectPicture));
    std::vector<Entry> e = ReadPool("data/gfx.dat");
    // The exact count also keeps the highest index used below, 20 + 5 = 25, in range.
    ASSERT_EQ(e.size(), 26u);
    // The loading picture fits the smallest display and is cut to 320 columns.
    EXPECT_EQ(e[1].width, 320);
    EXPECT_LE(e[1].height, 240);
    // Digits 0 to 9 are at most 8 wide (they stand 8 apart) and differ from each other.
    for (int d = 0; d < 10; ++d) {
        EXPECT_LE(e[size_t(4 + d)].width, 8) << d;
        // Comparing only with smaller digits covers each pair once.
        for (int k = 0; k < d; ++k) EXPECT_NE(e[size_t(4 + d)].texels, e[size_t(4 + k)].texels) << d << " " << k;
    }
    // Corner logos and panels fit the displays of their render widths.
    const int widths[6][2] = {{320, 240}, {512, 384}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    // Top rows for the panel and digits in each mode. At 320x240, row 212 leaves 28 rows for
    // either.
    const int lines[6] = {212, 338, 422, 527, 674, 899};
    for (int m = 0; m < 6; ++m) {
        EXPECT_LE(e[size_t(14 + m)].width, widths[m][0]) << m;
        EXPECT_LE(e[size_t(20 + m)].width, widths[m][0]) << m;
        EXPECT_LE(lines[m] + e[size_t(20 + m)].height, widths[m][1]) << m;
        EXPECT_LE(lines[m] + e[size_t(4)].height, widths[m][1]) << m;
        // The panel is solid where the digits stand (they draw over it).
        EXPECT_NE(e[size_t(20 + m)].texels[size_t(e[size_t(20 + m)].width) * 8 + 142], 0) << m;
    }
    // The logos leave their background transparent.
    EXPECT_EQ(e[14].texels[0], 0);
}

TEST_F(PoolData, MenuPoolFromItsRecipe) {
    ASSERT_TRUE(BuildPoolFromRecipe(Recipe("menu.txt"), dir_.string(), "data\\menu.dat", MakeEffectPicture));
    std::vector<Entry> e = ReadPool("data/menu.dat");
    ASSERT_GE(e.size(), 4u);
    EXPECT_EQ(e[0].width, 320);
}

TEST_F(PoolData, RecipeFaultsAreReportedWithTheirLine) {
    struct Case { const char* what; const char* text; };
    const Case cases[] = {
        {"a gap in the entries", "0 2x2 noise\n2 2x2 noise\n"},
        {"an unknown kind", "0 2x2 plasma\n"},
        {"a bad size", "0 2by2 noise\n"},
        {"no pictures", "; nothing\n"},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the builder opens it. Opening also truncates the previous case's recipe.
        std::ofstream("bad.txt") << c.text;
        EXPECT_FALSE(BuildPoolFromRecipe("bad.txt", dir_.string(), "data\\bad.dat", MakeTexture)) << c.what;
    }
}

TEST_F(PoolData, FontFromItsArtDrawsWithTheEngineStep) {
    std::vector<uint8_t> font;
    ASSERT_TRUE(BuildFontFromArt(Recipe("chars.txt"), &font));
    fs::create_directories("data");
    ASSERT_TRUE(memory_->WriteFont("data\\chars.tff", font.data()));
    TffFont* loaded = nullptr;
    memory_->tff_adr("data\\chars.tff", &loaded);
    // The pointer is checked before anything reads through it.
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(ErrorCode, 0);
    EXPECT_EQ(loaded->width, 8);
    EXPECT_EQ(loaded->first, 32);
    EXPECT_EQ(loaded->last, 126);
    // No row-byte factor is needed: at 8 pixels wide, a glyph row is one byte.
    EXPECT_EQ(loaded->length, uint32_t(loaded->count) * uint32_t(loaded->height));
    // Every printable glyph but the blank is drawn, and only in the three left columns, so
    // a step of 4 leaves a blank column between letters.
    for (int c = 33; c <= 126; ++c) {
        const uint8_t* g = loaded->data + size_t(c - 32) * size_t(loaded->height);
        uint8_t any = 0;
        // OR-ing the rows collects each column the glyph uses. Bit 7 is the leftmost, so 0x1F
        // covers the five right-hand columns that must stay empty.
        for (int r = 0; r < loaded->height; ++r) any |= g[r];
        EXPECT_NE(any, 0) << char(c);
        EXPECT_EQ(any & 0x1F, 0) << char(c);
    }
    // "A": a point, two sides, a bar, two sides.
    const uint8_t* a = loaded->data + size_t('A' - 32) * size_t(loaded->height);
    // In the left three columns, 0x40 is the middle pixel, 0xA0 the two outer ones and 0xE0 all
    // three.
    EXPECT_EQ(std::vector<uint8_t>(a, a + 5), (std::vector<uint8_t>{0x40, 0xA0, 0xE0, 0xA0, 0xA0}));
    memory_->Free(loaded);
}

// Builds nothing itself: the pools and font must already be in LF_RUN_DIR. ReadPool still applies
// its header and decoding checks to each entry.
TEST_F(PoolData, TheRunFolderHoldsWhatTheBuilderMakes) {
    for (const char* f : {"ray.dat", "gfx.dat", "menu.dat"}) {
        std::vector<Entry> e = ReadPool(std::string(LF_RUN_DIR) + "/data/" + f);
        EXPECT_FALSE(e.empty()) << f;
    }
    TffFont* loaded = nullptr;
    memory_->tff_adr((std::string(LF_RUN_DIR) + "/data/chars.tff").c_str(), &loaded);
    EXPECT_NE(loaded, nullptr);
    memory_->Free(loaded);
}
