// The engine's picture pools: opening and checking them, loading entries, and the blits
// of effect pictures onto a small page.
#include <cstring>

#include "app/MainLoop.h"
#include "app/PicturePools.h"
#include "picture_fixture.h"
#include "scene/EngineSettings.h"

using namespace picfix;

namespace {

Bytes OnePicture(uint16_t texel) { return TbfHead("TBF", 16, 0, 2, 1, 1).U16(texel); }

class Pools : public Folder {
protected:
    void SetUp() override {
        Folder::SetUp();
        std::memset(GfxPictures, 0, sizeof GfxPictures);
    }
    void TearDown() override {
        FreePoolPictures();
        ClosePools();
        Folder::TearDown();
    }
};

// A picture kept in the test, put at GfxPictures[slot].
struct Held {
    std::vector<uint16_t> store;
    Held(int slot, int w, int h, std::vector<uint16_t> texels) : store(2 + size_t(w) * size_t(h)) {
        Picture* p = reinterpret_cast<Picture*>(store.data());
        p->width = int16_t(w);
        p->height = int16_t(h);
        std::memcpy(PictureTexels(p), texels.data(), texels.size() * 2);
        GfxPictures[slot] = p;
    }
};

class Blits : public ::testing::Test {
protected:
    void SetUp() override {
        savedW_ = DisplayWidth;
        savedH_ = DisplayHeight;
        DisplayWidth = 8;
        DisplayHeight = 6;
        page_.assign(size_t(pitch_) * 6, 0x00101010);
        std::memset(GfxPictures, 0, sizeof GfxPictures);
    }
    void TearDown() override {
        std::memset(GfxPictures, 0, sizeof GfxPictures);
        DisplayWidth = savedW_;
        DisplayHeight = savedH_;
    }
    uint32_t At(int x, int y) const { return page_[size_t(y) * size_t(pitch_) + size_t(x)]; }
    // The page as text: 'o' where the frame kept its colour, '#' where a picture drew.
    std::string Cells() const {
        std::string s;
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) s += At(x, y) == 0x00101010 ? 'o' : '#';
            s += '\n';
        }
        return s;
    }
    int pitch_ = 10;   // wider than the display: blits step by the pitch
    std::vector<uint32_t> page_;
    int savedW_ = 0, savedH_ = 0;
};

}  // namespace

TEST_F(Pools, OpeningChecksTheHeader) {
    struct Case { const char* what; Bytes file; int texture, effect; const char* info; };
    std::vector<Bytes> many(513, OnePicture(1));
    const Case cases[] = {
        {"a graphics pool", Pool({OnePicture(1)}), 1, 1, nullptr},
        {"a sound pool", Pool({OnePicture(1)}, 22), 0, 0, "NO TGP-FILE !"},
        {"wrong magic", Pool({OnePicture(1)}, 21, "XYZ"), 0, 0, "NO TGP-FILE !"},
        {"short header", Bytes().Text("CVD", 3), 0, 0, "TGP-FILE"},
        {"more entries than the tables hold", Pool(many), 0, 0, "NO TGP-FILE !"},
    };
    for (const Case& c : cases) {
        WriteFile(dir_ / "data" / "ray.dat", c.file.b);
        WriteFile(dir_ / "data" / "gfx.dat", c.file.b);
        WriteFile(dir_ / "data" / "menu.dat", c.file.b);
        ClosePools();
        memory_->SetErrorInfo(nullptr);
        EXPECT_EQ(OpenRayPool(), c.texture) << c.what;
        // The texture pool fails without a text unless its header was short.
        if (c.info && std::strcmp(c.info, "TGP-FILE") != 0) EXPECT_EQ(memory_->GetErrorInfo(), nullptr) << c.what;
        EXPECT_EQ(OpenGfxPool(), c.effect) << c.what;
        EXPECT_EQ(OpenMenuPool(), c.effect) << c.what;
        if (c.info) EXPECT_STREQ(memory_->GetErrorInfo(), c.info) << c.what;
        // A pool that failed its check is not left open.
        EXPECT_EQ(memory_->GetOpenCount(), c.texture ? 3 : 0) << c.what;
    }
}

// A pool cut or lengthened by a few bytes reads its entry offsets from the wrong place, and
// one with a changed count or chunk length walks its chunks differently from its table: it is
// damaged, and an entry whose offset is not its own loads nothing rather than a neighbour's
// picture or bytes that are none. Entries the damage leaves in place still load.
TEST_F(Pools, ADamagedPoolIsToldAndLoadsOnlyTheEntriesInTheirPlace) {
    std::vector<Bytes> entries;
    for (int i = 0; i < 5; ++i) entries.push_back(OnePicture(uint16_t(0x2000 + i)));
    const std::vector<uint8_t> whole = Pool(entries).b;
    auto cut = [&](size_t n) { return std::vector<uint8_t>(whole.begin(), whole.end() - long(n)); };
    auto longer = [&](size_t n, uint8_t v) {
        std::vector<uint8_t> b = whole;
        b.insert(b.end(), n, v);
        return b;
    };
    auto changed = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = whole;
        b[at] = v;
        return b;
    };
    const size_t chunk = 6 + 18;   // chunk header and a one-texel picture
    struct Case {
        std::string what;
        std::vector<uint8_t> file;
        std::string loads;   // per entry: 'o' its own picture, '-' nothing
    };
    std::vector<Case> cases = {
        {"whole", whole, "ooooo"},
        {"a count of 4", changed(6, 4), "-----"},
        {"a count of 6", changed(6, 6), "-----"},
        // The third chunk claims a byte more: the walk no longer meets the fourth entry.
        {"a chunk length changed", changed(8 + 2 * chunk, 19), "ooo--"},
        {"the last offset changed", changed(whole.size() - 4, 0x20), "oooo-"},
    };
    for (size_t n = 1; n <= 20; ++n) {
        cases.push_back({"cut by " + std::to_string(n), cut(n), "-----"});
        cases.push_back({"longer by " + std::to_string(n), longer(n, 0), "-----"});
    }
    // Four bytes more that repeat the last offset: the table, read four bytes later, names
    // entries 1 to 4 and then 4 again, where only the last is in its place.
    std::vector<uint8_t> repeated = whole;
    repeated.insert(repeated.end(), whole.end() - 4, whole.end());
    cases.push_back({"the last offset repeated", repeated, "----o"});
    for (const Case& c : cases) {
        WriteFile(dir_ / "data" / "ray.dat", c.file);
        ClosePools();
        ASSERT_EQ(OpenRayPool(), 1) << c.what;
        EXPECT_EQ(PoolDamaged(TexturePool), c.what != "whole") << c.what;
        std::string loads;
        for (int i = 0; i < 5; ++i) {
            Picture* p = LoadRayPicture(i);
            const bool own = p && p->width == 1 && p->height == 1 && PictureTexels(p)[0] == 0x2000 + i;
            loads += own ? 'o' : '-';
            // Never a neighbour's picture.
            if (p && !own) ADD_FAILURE() << c.what << ": entry " << i << " loaded another picture";
            if (p) memory_->Free(p);
        }
        EXPECT_EQ(loads, c.loads) << c.what;
    }
    // The other pools are measured alike, each for itself.
    WriteFile(dir_ / "data" / "gfx.dat", cut(3));
    WriteFile(dir_ / "data" / "menu.dat", whole);
    ClosePools();
    ASSERT_EQ(OpenGfxPool(), 1);
    ASSERT_EQ(OpenMenuPool(), 1);
    EXPECT_TRUE(PoolDamaged(GfxPool));
    EXPECT_FALSE(PoolDamaged(MenuPool));
    EXPECT_EQ(LoadPoolPicture(GfxPool, 0), nullptr);
    Picture* p = LoadPoolPicture(MenuPool, 0);
    ASSERT_NE(p, nullptr);
    memory_->Free(p);
}

TEST_F(Pools, EffectPoolIsLookedForInTheSiblingFolderFirst) {
    WriteFile(dir_ / "data" / "gfx.dat", Pool({OnePicture(1), OnePicture(2)}).b);
    ASSERT_EQ(OpenGfxPool(), 1);
    EXPECT_EQ(GfxCount, 2);
    WriteFile(dir_ / "Marlow Drift" / "gfx.dat", Pool({OnePicture(3)}).b);
    ASSERT_EQ(OpenGfxPool(), 1);
    EXPECT_EQ(GfxCount, 1);
    // Opening again closed the pool kept before.
    EXPECT_EQ(memory_->GetOpenCount(), 1);
}

TEST_F(Pools, EntriesLoadAsPicturesOrFailWithTheirText) {
    std::vector<Bytes> entries;
    for (int i = 0; i < 5; ++i) entries.push_back(OnePicture(uint16_t(0x1000 + i)));
    entries.push_back(TbfHead("TBF", 16, 0, 9, 1, 1).U16(1));      // size not 1 x 1 x 2
    entries.push_back(TbfHead("TBF", 16, 1, 8, 2, 2).U8(200).U8(1));   // runs past the picture
    entries.push_back(TbfHead("TBF", 8, 0, 2, 2, 1).U8(1).U8(2));   // 8-bit: no texels to draw
    entries.push_back(TbfHead("TBF", 19, 0, 1, 1, 1).Fill(PaletteSize, 3).U8(1));
    entries.push_back(Bytes().Text("TBF", 3));                      // header cut short
    WriteFile(dir_ / "data" / "ray.dat", Pool(entries).b);
    ASSERT_EQ(OpenRayPool(), 1);
    EXPECT_EQ(TextureCount, 10);
    uint32_t before = memory_->GetTotal();
    Picture* p = LoadRayPicture(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 1);
    EXPECT_EQ(PictureTexels(p)[0], 0x1003);
    EXPECT_EQ(memory_->GetTotal(), before + 2 + 4 + 4);
    memory_->Free(p);
    struct Case { int entry; const char* info; };
    const Case cases[] = {{10, "Pool Entry NOT AVAILABLE"}, {-1, "Pool Entry NOT AVAILABLE"},
                          {5, "Pool Image Header"}, {6, "Pool Picture"},
                          {7, "Pool Image Header"}, {8, "Pool Image Header"}};
    for (const Case& c : cases) {
        memory_->SetErrorInfo(nullptr);
        EXPECT_EQ(LoadRayPicture(c.entry), nullptr) << c.entry;
        EXPECT_STREQ(memory_->GetErrorInfo(), c.info) << c.entry;
        EXPECT_EQ(memory_->GetTotal(), before) << c.entry;
    }
    // The last entry's header runs into the offset table: read, judged and refused.
    EXPECT_EQ(LoadRayPicture(9), nullptr);
}

TEST_F(Blits, PlacementClippingAndTransparency) {
    Held small(1, 3, 2, {0xF800, 0, 0x07E0, 0x001F, 0xFFFF, 0});
    struct Case { const char* what; void (*draw)(uint32_t*, int); std::string cells; };
    const Case cases[] = {
        {"top left", [](uint32_t* f, int p) { DrawPicture(f, p, 1); },
         "#o#ooooo\n##oooooo\noooooooo\noooooooo\noooooooo\noooooooo\n"},
        {"centred", [](uint32_t* f, int p) { DrawPictureCentred(f, p, 1); },
         "oooooooo\noooooooo\noo#o#ooo\noo##oooo\noooooooo\noooooooo\n"},
        {"centred, two columns", [](uint32_t* f, int p) { DrawPictureCentredClipped(f, p, 1, 0, 2); },
         "oooooooo\noooooooo\noo#ooooo\noo##oooo\noooooooo\noooooooo\n"},
        {"centred, no column", [](uint32_t* f, int p) { DrawPictureCentredClipped(f, p, 1, 0, 0); },
         "oooooooo\noooooooo\noooooooo\noooooooo\noooooooo\noooooooo\n"},
        {"centred, more columns than it has", [](uint32_t* f, int p) { DrawPictureCentredClipped(f, p, 1, 0, 99); },
         "oooooooo\noooooooo\noo#o#ooo\noo##oooo\noooooooo\noooooooo\n"},
        {"at 5, 4", [](uint32_t* f, int p) { DrawPictureAt(f, p, 1, 5, 4); },
         "oooooooo\noooooooo\noooooooo\noooooooo\nooooo#o#\nooooo##o\n"},
        {"at a place it does not fit", [](uint32_t* f, int p) { DrawPictureAt(f, p, 1, 6, 4); },
         "oooooooo\noooooooo\noooooooo\noooooooo\noooooooo\noooooooo\n"},
        {"an entry that did not load", [](uint32_t* f, int p) { DrawPicture(f, p, 2); },
         "oooooooo\noooooooo\noooooooo\noooooooo\noooooooo\noooooooo\n"},
        {"an index outside the table", [](uint32_t* f, int p) { DrawPictureCentred(f, p, 9999); },
         "oooooooo\noooooooo\noooooooo\noooooooo\noooooooo\noooooooo\n"},
    };
    for (const Case& c : cases) {
        page_.assign(page_.size(), 0x00101010);
        c.draw(page_.data(), pitch_);
        EXPECT_EQ(Cells(), c.cells) << c.what;
    }
    page_.assign(page_.size(), 0x00101010);
    DrawPicture(page_.data(), pitch_, 1);
    EXPECT_EQ(At(0, 0), 0x00F80000u);
    EXPECT_EQ(At(2, 0), 0x0000FC00u);
    EXPECT_EQ(At(0, 1), 0x000000F8u);
    EXPECT_EQ(At(1, 1), 0x00F8FCF8u);
}

TEST_F(Blits, PicturesLargerThanTheDisplayAreNotDrawn) {
    Held wide(3, 9, 1, std::vector<uint16_t>(9, 0xFFFF));
    Held tall(4, 1, 7, std::vector<uint16_t>(7, 0xFFFF));
    for (int slot : {3, 4}) {
        DrawPicture(page_.data(), pitch_, slot);
        DrawPictureCentred(page_.data(), pitch_, slot);
        DrawPictureAlpha(page_.data(), pitch_, slot, 0, 255);
    }
    EXPECT_EQ(Cells(), "oooooooo\noooooooo\noooooooo\noooooooo\noooooooo\noooooooo\n");
}

TEST_F(Blits, AlphaWeighsByBrightness) {
    // Pure red (R5 31) at full strength: g = 255 * 124 >> 8 = 123.
    Held red(5, 1, 1, {0xF800});
    page_.assign(page_.size(), 0x00204060);
    DrawPictureAlpha(page_.data(), pitch_, 5, 0, 255);
    uint32_t px = page_[size_t(2) * size_t(pitch_) + 3];
    int g = 123;
    EXPECT_EQ((px >> 16) & 255, uint32_t((248 * g + 0x20 * (255 - g)) >> 8));
    EXPECT_EQ((px >> 8) & 255, uint32_t((0x40 * (255 - g)) >> 8));
    EXPECT_EQ(px & 255, uint32_t((0x60 * (255 - g)) >> 8));
    // Strength 0 leaves the frame as it was... almost: each channel loses 1/256.
    page_.assign(page_.size(), 0x00204060);
    DrawPictureAlpha(page_.data(), pitch_, 5, 0, 0);
    EXPECT_EQ(page_[size_t(2) * size_t(pitch_) + 3], uint32_t(((0x20 * 255) >> 8) << 16 | ((0x40 * 255) >> 8) << 8 | ((0x60 * 255) >> 8)));
}
