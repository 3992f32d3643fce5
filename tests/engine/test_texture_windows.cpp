// Texture windows through a whole engine run: the scene text, its side files and a texture
// pool of the test's own, the real loader and frame pipeline, the saved pictures. Texels wrap,
// so a window moved by whole texture sizes, below 0 or far past the texture, shows the same
// picture as the window it was moved from.
#include <cstring>
#include <set>

#include "engine_fixture.h"
#include "picture_fixture.h"
#include "scene_test_util.h"

namespace {

constexpr int kTexSize = 64;

// A 64 x 64 picture whose texels all differ from their neighbours and from 0, raw.
picfix::Bytes PatternTexture() {
    picfix::Bytes b = picfix::TbfHead("TBF", 16, 0, uint32_t(kTexSize * kTexSize * 2), kTexSize, kTexSize);
    for (int y = 0; y < kTexSize; ++y)
        for (int x = 0; x < kTexSize; ++x) {
            const uint32_t h = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u + 0x9E37u);
            b.U16(uint16_t((h >> 7) | 0x0821));
        }
    return b;
}

std::string Floats(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    std::string s;
    for (int k = 0; k < 4; ++k) s += char(bits >> (8 * k));
    return s;
}

// The wall lies where every world coordinate of its hits (8192 to 16384) has a float spacing
// that its texture origins share and the differences keep, and its texture scale is 1: the
// positions of a moved window differ from the first ones by exactly the move, so any
// difference in the pictures is the window's, not rounding's.
class TextureWindows : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        scenetest::SceneText s;
        s.Camera({{"12288 12288 0 0 0 0", 0}});
        s.Object("vorne", {12288, 12288, 100, 0, 0, 0, 128, 128, 0});   // a wall facing the eye
        s.Light("12300 12280 30 0 0 0 1 1 1", {"LightColor 255 255 255", "LgtIntensity 1.0", "LightType 1",
                                               "Falloff 0", "LightRange 1000", "ShadowType 1"});
        s.End();
        WriteAll(dir_ / "scn" / "demo" / "demo.lws", s.str());
        picfix::WriteFile(dir_ / "data" / "ray.dat", picfix::Pool({PatternTexture()}).b);
        WriteConfig({"framestep=1", "lengthframe=00002", "animationsave=1"});
    }
    // The saved pictures of a two-frame run of the wall with window (x1, y1) to
    // (x1 + 128, y1 + 128): the texture twice over the wall's 128 units each way.
    std::vector<std::string> Pictures(float x1, float y1) {
        fs::remove_all(dir_ / "shots");
        const fs::path stem = dir_ / "scn" / "demo" / "demo";
        WriteAll(stem.string() + ".tx1", Floats(x1));
        WriteAll(stem.string() + ".tx2", Floats(x1 + 128.0f));
        WriteAll(stem.string() + ".ty1", Floats(y1));
        WriteAll(stem.string() + ".ty2", Floats(y1 + 128.0f));
        EXPECT_EQ(Run(), 0);
        std::vector<std::string> shots;
        for (const char* name : {"pic00000.bmp", "pic00001.bmp"}) shots.push_back(ReadAll(dir_ / "shots" / name));
        return shots;
    }
};

TEST_F(TextureWindows, WindowsMovedByWholeTexturesShowTheSamePicture) {
    const std::vector<std::string> first = Pictures(0.0f, 0.0f);
    ASSERT_EQ(first.size(), 2u);
    for (const std::string& shot : first) {
        ASSERT_EQ(shot.size(), 54u + 320u * 240u * 3u);
        // The plane shows its texture: many colours, not one.
        std::set<uint32_t> colours;
        for (size_t p = 54; p + 3 <= shot.size(); p += 3)
            colours.insert(uint32_t(uint8_t(shot[p])) | uint32_t(uint8_t(shot[p + 1])) << 8 |
                           uint32_t(uint8_t(shot[p + 2])) << 16);
        EXPECT_GT(colours.size(), 500u);
    }
    struct Move { float x1, y1; };
    const Move moves[] = {
        {-1024.0f, -1024.0f}, {-64.0f, -64.0f}, {8192.0f, 8192.0f}, {4096.0f, 4096.0f},
        {-1024.0f, 8192.0f},  {8192.0f, -64.0f},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(testing::Message() << "window from " << m.x1 << ", " << m.y1);
        const std::vector<std::string> moved = Pictures(m.x1, m.y1);
        for (size_t k = 0; k < first.size(); ++k) EXPECT_TRUE(moved[k] == first[k]) << "frame " << k;
    }
}

}  // namespace
