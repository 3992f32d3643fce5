// The texture set-up: which pictures load, their masks and shift, brightening, and the
// binding of flare spheres to their volumes; then the run folder's own pools.
#include <cstring>
#include <set>

#include "app/PicturePools.h"
#include "picture_fixture.h"
#include "render/Procedural.h"
#include "scene/EngineSettings.h"
#include "scene/SceneTables.h"
#include "scene/TextureSetup.h"

using namespace picfix;

namespace {

// The file body is one run, a 16-bit count of w * h followed by the texel it repeats, so the
// picture has a single colour. The count limits a picture to 65535 texels; the largest used here,
// 256 x 64, needs 16384.
Bytes Texture(int w, int h, uint16_t texel) {
    Bytes b = TbfHead("TBF", 16, 2, uint32_t(w * h * 2), w, h);
    return b.U16(uint16_t(w * h)).U16(texel);
}

// Gives each test empty scene tables and an empty texture set. These tables are globals shared by
// the whole program, so whatever a test marks or loads would otherwise reach the next one.
class Textures : public Folder {
protected:
    void SetUp() override {
        Folder::SetUp();
        ResetSceneTables();
        std::memset(TexUsed, 0, sizeof TexUsed);
        std::memset(TexWidthMask, 0, sizeof TexWidthMask);
        std::memset(TexWidthShift, 0, sizeof TexWidthShift);
        std::memset(TexHeightMask, 0, sizeof TexHeightMask);
        savedBrightness_ = EngineSettings.texturebrightness;
    }
    // Pictures, procedurals and the pool go first, then the tables are emptied, and the folder
    // that held ray.dat goes last.
    void TearDown() override {
        FreeTextures();
        FreeProcedurals();
        ClosePools();
        ResetSceneTables();
        std::memset(TexUsed, 0, sizeof TexUsed);
        EngineSettings.texturebrightness = savedBrightness_;
        Folder::TearDown();
    }
    // Entries 0 .. 19: 2 x 2 pictures of texel 0x1000 + entry, except those given.
    void WritePool(std::vector<std::pair<int, Bytes>> special) {
        std::vector<Bytes> entries;
        for (int i = 0; i < 20; ++i) entries.push_back(Texture(2, 2, uint16_t(0x1000 + i)));
        // A special entry replaces the plain one at its index, which has to lie between 0 and 19.
        // With two for the same index the later one stays.
        for (auto& s : special) entries[size_t(s.first)] = s.second;
        WriteFile(dir_ / "data" / "ray.dat", Pool(entries).b);
        ASSERT_EQ(OpenRayPool(), 1);
    }
    std::vector<int> Loaded() const {
        std::vector<int> out;
        // TexPicture decides, not TexPixels: a picture that was not loaded still has a texel
        // pointer, so that pointer would count every slot.
        for (int k = 0; k < MaxTextures; ++k)
            if (TexPicture[k]) out.push_back(k);
        return out;
    }
    int savedBrightness_ = 0;
};

}  // namespace

TEST_F(Textures, OnlyThePicturesObjectsCanShowAreLoaded) {
    WritePool({});
    ObjCount = 4;
    // With -1 an object asks for no picture through ObjMatTex, so each object below opts in by
    // getting 0 or more.
    for (int i = 0; i < 4; ++i) ObjMatAni[i] = -1;
    // The value is the last step, not a count: first picture 10 plus 3 gives 10, 11, 12 and 13.
    ObjMatAni[0] = 3;   // shows 10 to 13
    ObjMatTex[0] = 10;
    ObjMatAni[1] = 0;
    ObjMatTex[1] = 2;
    ObjGlow[1] = 0.5f;
    ObjMatGlo[1] = 4;
    ObjMirror[1] = 0;   // no mirror: its slot is not loaded
    ObjMatMir[1] = 5;
    ObjMatBmn[1] = 1;
    ObjMatBum[1] = 6;
    ObjMatGen[1] = 2;
    ObjMatShg[1] = 7;
    ObjMatTex[2] = 15;   // animation -1: nothing
    ObjMatAni[3] = 0;
    ObjMatTex[3] = 600;   // outside the tables
    SetupTextures(0, LoadRayPicture);
    // Object 1 brings 2, 4, 6 and 7, object 0 brings 10 to 13. Missing are 5 (mirror strength 0),
    // 15 (animation -1) and 600 (no such slot).
    EXPECT_EQ(Loaded(), (std::vector<int>{2, 4, 6, 7, 10, 11, 12, 13}));
    EXPECT_EQ(TexPixels[12][0], 0x100C);
    // A picture not loaded reads as one black texel.
    EXPECT_NE(TexPixels[3], nullptr);
    EXPECT_EQ(TexPixels[3][0], 0);
    // A mask of 0 folds every column onto column 0, so a lookup stays on the single texel.
    EXPECT_EQ(TexWidthMask[3], 0);
}

TEST_F(Textures, EditorLoadsEveryPictureOfThePool) {
    WritePool({});
    // With 1 as first argument the pictures load although no object or TexUsed mark asks for them.
    SetupTextures(1, LoadRayPicture);
    EXPECT_EQ(Loaded().size(), 20u);
}

TEST_F(Textures, MasksAndShiftFollowPowerOfTwoSizes) {
    WritePool({{0, Texture(256, 64, 1)}, {1, Texture(3, 4, 1)}, {2, Texture(2048, 2, 1)}, {3, Texture(8, 6, 1)}});
    // A mark set by hand makes the picture load without an object that shows it.
    for (int k = 0; k < 4; ++k) TexUsed[k] = 1;
    SetupTextures(0, LoadRayPicture);
    struct Case { int k, wmask, shift, hmask; };
    // A power of two gives size - 1 as mask, and its exponent as shift: 256 gives 255 and 8. Other
    // sizes, such as width 3 or height 6, give 0, each axis on its own.
    const Case cases[] = {{0, 255, 8, 63}, {1, 0, 0, 3}, {2, 2047, 11, 1}, {3, 7, 3, 0}};
    for (const Case& c : cases) {
        ASSERT_NE(TexPicture[c.k], nullptr) << c.k;
        EXPECT_EQ(TexWidthMask[c.k], c.wmask) << c.k;
        EXPECT_EQ(TexWidthShift[c.k], c.shift) << c.k;
        EXPECT_EQ(TexHeightMask[c.k], c.hmask) << c.k;
    }
}

TEST_F(Textures, BrightnessScalesEveryChannelUpToItsLimit) {
    uint16_t mixed = uint16_t((10 << 11) | (20 << 5) | 30);
    WritePool({{0, Texture(2, 2, 0xFFFF)}, {1, Texture(2, 2, mixed)}});
    TexUsed[0] = TexUsed[1] = 1;
    struct Case { int brightness; uint16_t white, mixed; };
    // The setting is a percentage added to 100. At 100 the channels 10, 20, 30 double to 20, 40
    // and 60, the last held at 31; at -50 they halve, with 31 rounding down to 15; -300 would be
    // negative and stops at 0.
    const Case cases[] = {
        {0, 0xFFFF, mixed},
        {100, 0xFFFF, uint16_t((20 << 11) | (40 << 5) | 31)},
        {-50, uint16_t((15 << 11) | (31 << 5) | 15), uint16_t((5 << 11) | (10 << 5) | 15)},
        {-300, 0, 0},
    };
    for (const Case& c : cases) {
        EngineSettings.texturebrightness = c.brightness;
        // Each set-up has to start again from the pool's texels. Scaling the result of the pass
        // before would turn red 20 into 10 at -50, not the expected 5.
        SetupTextures(0, LoadRayPicture);
        EXPECT_EQ(TexPixels[0][3], c.white) << c.brightness;
        EXPECT_EQ(TexPixels[1][2], c.mixed) << c.brightness;
    }
}

TEST_F(Textures, FlareSpheresWithWideTexturesGetTheirVolumeAndRamp) {
    WritePool({{0, Texture(1024, 2, 1)}, {1, Texture(512, 2, 1)}});
    TexUsed[0] = TexUsed[1] = 1;
    struct Case { int type, enabled, texture, space, ramp; int wantSpace, wantRamp; };
    // Volume and ramp numbers in the objects count from 1 and 0 means none, so space 3 with ramp 2
    // binds slots 2 and 1. Each later row breaks one condition of the first.
    const Case cases[] = {
        {OBJ_SPHERE, 0, 0, 3, 2, 2, 1},    // volume 2, ramp slot 1
        {OBJ_SPHERE, 0, 0, 0, 2, -1, -1},  // no volume
        {OBJ_SPHERE, 0, 1, 3, 2, -1, -1},  // 512 wide
        {OBJ_SPHERE, 1, 0, 3, 2, -1, -1},  // an enabled sphere is no flare
        {OBJ_PLANE_Y, 0, 0, 3, 2, -1, -1},
        {OBJ_SPHERE, 0, 0, 12, 2, -1, -1},  // past the nine volumes
        {OBJ_SPHERE, 0, 0, 1, 17, -1, -1},  // past the sixteen ramps
        {OBJ_SPHERE, 0, 5, 1, 1, -1, -1},   // its picture did not load
    };
    ObjCount = int(sizeof cases / sizeof cases[0]);
    for (int i = 0; i < ObjCount; ++i) {
        const Case& c = cases[i];
        ObjType[i] = c.type;
        ObjEnabled[i] = uint8_t(c.enabled);
        ObjTexture[i] = c.texture;
        ObjVolSpaceIdx[i] = int8_t(c.space);
        ObjVolRampIdx[i] = int8_t(c.ramp);
        ObjMatAni[i] = -1;
    }
    SetupTextures(0, LoadRayPicture);
    // Has to follow SetupTextures, since the binding depends on whether the object's picture
    // loaded and how wide it is.
    SetupProcedurals();
    for (int i = 0; i < ObjCount; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(ObjProcSpace[i], c.wantSpace < 0 ? nullptr : ProcSpace[c.wantSpace]) << i;
        EXPECT_EQ(ObjProcGradient[i], c.wantRamp < 0 ? nullptr : ProcGradient[c.wantRamp]) << i;
    }
}

// The texture pool the build makes: every entry loads, with the sizes the demo scenes
// need (power-of-two textures and the 1024-wide flare picture).
TEST_F(Textures, TheRunFoldersTexturePoolLoadsWhole) {
    fs::copy_file(fs::path(LF_RUN_DIR) / "data" / "ray.dat", dir_ / "ray.dat");
    std::snprintf(EngineSettings.data, sizeof EngineSettings.data, "%s", "ray.dat");
    ASSERT_EQ(OpenRayPool(), 1);
    // The setting is global, so it goes back to the usual path as soon as the pool is open.
    std::snprintf(EngineSettings.data, sizeof EngineSettings.data, "%s", "data\\ray.dat");
    ASSERT_GE(TextureCount, 13);
    SetupTextures(1, LoadRayPicture);
    bool flare = false;
    for (int k = 0; k < TextureCount; ++k) {
        ASSERT_NE(TexPicture[k], nullptr) << k;
        // A shift above 0 already proves the width a power of two, because other widths get 0.
        EXPECT_GT(TexWidthShift[k], 0) << k;
        EXPECT_EQ(TexWidthMask[k], TexPicture[k]->width - 1) << k;
        EXPECT_EQ(TexHeightMask[k], TexPicture[k]->height - 1) << k;
        flare |= TexPicture[k]->width == 1024;
    }
    EXPECT_TRUE(flare);
    // Picture 0, the one every object of a scene without side files shows, is not flat.
    std::set<uint16_t> colours(TexPixels[0], TexPixels[0] + TexPicture[0]->width * TexPicture[0]->height);
    EXPECT_GT(colours.size(), 50u);
}
