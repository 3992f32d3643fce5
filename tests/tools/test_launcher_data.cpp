// The launcher's pictures and music as lfdata makes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/lfdata/Lfdata.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    std::string b = s.str();
    return std::vector<uint8_t>(b.begin(), b.end());
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
std::string Tag(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + long(at), b.begin() + long(at) + 4); }

int Luma(uint32_t c) { return int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255); }

}  // namespace

TEST(LauncherWave, FileFieldsDescribeTheSamples) {
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768};
    const std::vector<uint8_t> f = EncodeWavPcm16(samples, 22050, 1);
    ASSERT_EQ(f.size(), 44u + 10u);
    EXPECT_EQ(Tag(f, 0), "RIFF");
    EXPECT_EQ(U32(f, 4), f.size() - 8);
    EXPECT_EQ(Tag(f, 8), "WAVE");
    EXPECT_EQ(Tag(f, 12), "fmt ");
    EXPECT_EQ(U32(f, 16), 16u);
    EXPECT_EQ(U16(f, 20), 1);         // PCM
    EXPECT_EQ(U16(f, 22), 1);         // mono
    EXPECT_EQ(U32(f, 24), 22050u);
    EXPECT_EQ(U32(f, 28), 44100u);    // bytes per second
    EXPECT_EQ(U16(f, 32), 2);         // block
    EXPECT_EQ(U16(f, 34), 16);
    EXPECT_EQ(Tag(f, 36), "data");
    EXPECT_EQ(U32(f, 40), 10u);
    EXPECT_EQ(int16_t(U16(f, 44 + 6)), 32767);
    EXPECT_EQ(int16_t(U16(f, 44 + 8)), -32768);
    const std::vector<uint8_t> stereo = EncodeWavPcm16(std::vector<int16_t>(4, 0), 44100, 2);
    EXPECT_EQ(U32(stereo, 28), 44100u * 4u);
    EXPECT_EQ(U16(stereo, 32), 4);
}

TEST(LauncherWave, ThemeIsFourBarsLoudButUnclippedAndLoopsWithoutASeam) {
    const std::vector<int16_t> a = SynthLauncherTheme(LauncherWaveRate);
    // Four bars of four beats at 96 a minute: ten seconds.
    ASSERT_EQ(a.size(), size_t(10 * LauncherWaveRate));
    EXPECT_EQ(a, SynthLauncherTheme(LauncherWaveRate));
    int peak = 0, maxStep = 0;
    double energy = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        peak = std::max(peak, std::abs(int(a[i])));
        if (i) maxStep = std::max(maxStep, std::abs(int(a[i]) - int(a[i - 1])));
        energy += double(a[i]) * a[i];
    }
    EXPECT_NEAR(peak, int(0.6 * 32767), 2);
    double rms = std::sqrt(energy / double(a.size()));
    EXPECT_GT(rms, 1500.0);   // music, not near-silence
    // The step from the last sample back to the first is no bigger than any step inside.
    EXPECT_LE(std::abs(int(a.back()) - int(a.front())), maxStep);
    // Every second of it sounds: no gap of silence in the loop.
    for (size_t s = 0; s < 10; ++s) {
        int loud = 0;
        for (size_t i = s * LauncherWaveRate; i < (s + 1) * LauncherWaveRate; ++i) loud = std::max(loud, std::abs(int(a[i])));
        EXPECT_GT(loud, 3000) << "second " << s;
    }
}

TEST(LauncherPictures, BitmapFileFieldsAndRowPadding) {
    LfImage img(3, 2);
    img.At(0, 0) = 0x112233;
    img.At(2, 0) = 0xAABBCC;
    img.At(0, 1) = 0x445566;
    const std::vector<uint8_t> f = EncodeBmp24(img);
    const size_t stride = 12;   // 9 bytes of pixels padded to 12
    ASSERT_EQ(f.size(), 54u + stride * 2);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(U32(f, 2), f.size());
    EXPECT_EQ(U32(f, 10), 54u);
    EXPECT_EQ(U32(f, 14), 40u);
    EXPECT_EQ(U32(f, 18), 3u);
    EXPECT_EQ(U32(f, 22), 2u);
    EXPECT_EQ(U16(f, 26), 1);
    EXPECT_EQ(U16(f, 28), 24);
    EXPECT_EQ(U32(f, 30), 0u);
    EXPECT_EQ(U32(f, 34), stride * 2);
    // Bottom row first, blue-green-red.
    EXPECT_EQ(f[54], 0x66);
    EXPECT_EQ(f[55], 0x55);
    EXPECT_EQ(f[56], 0x44);
    EXPECT_EQ(f[54 + stride], 0x33);
    EXPECT_EQ(f[54 + stride + 6], 0xCC);
    EXPECT_EQ(f[54 + stride + 8], 0xAA);
    EXPECT_EQ(f[54 + 9], 0);   // padding
}

// A stand-in for an engine frame: a different colour in each part, so that a picture
// placed or scaled wrongly shows.
LfImage TestFrame() {
    LfImage f(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) f.At(x, y) = uint32_t(x * 255 / 639) << 16 | uint32_t(y * 255 / 479) << 8 | 0x40u;
    return f;
}

TEST(LauncherPictures, BackgroundLeavesRoomForTheLauncherAndLabelsItsButtons) {
    const LfImage back = DrawLauncherBackground(TestFrame());
    ASSERT_EQ(back.width, 640);
    ASSERT_EQ(back.height, 480);
    // The scene text goes at x 390 from y 40 in light grey and pale yellow: the panel
    // under it stays dark.
    long sum = 0, n = 0;
    for (int y = 40; y < 176; ++y)
        for (int x = 390; x < 630; ++x, ++n) sum += Luma(back.At(x, y));
    EXPECT_LT(sum / n, 90);
    // Each button has its label beside it: label-coloured pixels in the band to its right
    // (or, for the two at x 341, to its left).
    struct Row { int x0, x1, y; } rows[] = {
        {92, 200, 0},  {92, 200, 32},  {92, 200, 78},  {92, 200, 111}, {92, 200, 144},
        {92, 200, 177}, {92, 200, 223}, {92, 200, 257}, {92, 200, 291}, {92, 200, 325},
        {92, 200, 359}, {92, 200, 393}, {92, 200, 441}, {280, 336, 0},  {210, 336, 32},
    };
    for (const Row& r : rows) {
        int labelled = 0;
        for (int y = r.y + 9; y < r.y + 23; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                if (back.At(x, y) == 0xffc878 || back.At(x, y) == 0xc4d2ff) ++labelled;
        EXPECT_GT(labelled, 40) << "button row at y " << r.y << " x " << r.x0;
    }
    // Every character of the labels has a glyph.
    for (const char* t : {"BENCHMARK", "RESULTS", "320 x 240", "1024 x 768", "ANTI-ALIAS", "DEPTH OF FIELD", "NEXT SCENE",
                          "REALTIME RAY TRACING ON THE PROCESSOR"})
        for (const char* p = t; *p; ++p) {
            uint8_t rows7[7];
            EXPECT_TRUE(TinyGlyph(*p, rows7)) << *p;
        }
}

TEST(LauncherPictures, ButtonFacesShowOffAndOn) {
    const LfImage off = DrawLauncherButtonFace(false), on = DrawLauncherButtonFace(true);
    ASSERT_EQ(off.width, 32);
    ASSERT_EQ(on.height, 32);
    EXPECT_GT(Luma(on.At(16, 16)), Luma(off.At(16, 16)) + 200);
}

TEST(LauncherPictures, TheSceneFramesMiddleFillsThePictureOfATracedScene) {
    const LfImage frame = TestFrame();
    const LfImage back = DrawLauncherBackground(frame);
    const LfImage pic = LauncherScenePicture(frame);
    ASSERT_EQ(pic.width, LauncherSceneW);
    ASSERT_EQ(pic.height, LauncherSceneH);
    // Inside its frame line.
    for (int y = 3; y < LauncherSceneH - 3; ++y)
        for (int x = 3; x < LauncherSceneW - 3; ++x)
            ASSERT_EQ(back.At(LauncherSceneX + x, LauncherSceneY + y), pic.At(x, y)) << x << "," << y;
    // Its middle is the frame's middle (the vignette darkens only towards the border): red
    // from the frame's column, green from its row.
    const uint32_t mid = pic.At(LauncherSceneW / 2, LauncherSceneH / 2), want = frame.At(320, 200);
    EXPECT_NEAR(double((mid >> 16) & 255), double((want >> 16) & 255), 3.0);
    EXPECT_NEAR(double((mid >> 8) & 255), double((want >> 8) & 255), 3.0);
    // Left and right edges come from columns 132 and 507 of the frame, the last row from
    // row 399: clear of the logo and the frame-rate panel.
    EXPECT_NEAR(double((pic.At(0, 130) >> 16) & 255) / 0.85, 132.0 * 255 / 639, 6.0);
    EXPECT_NEAR(double((pic.At(LauncherSceneW - 1, 130) >> 16) & 255) / 0.85, 507.0 * 255 / 639, 6.0);
    EXPECT_NEAR(double((pic.At(LauncherSceneW / 2, LauncherSceneH - 1) >> 8) & 255) / 0.85, 399.0 * 255 / 479, 6.0);
}

TEST(LauncherPictures, ScaledCropAveragesWhatEachPixelCovers) {
    LfImage src(4, 2);
    const uint32_t px[8] = {0x000000, 0x080808, 0x100000, 0x300000, 0x000010, 0x000008, 0x001000, 0x003000};
    for (int i = 0; i < 8; ++i) src.pixels[size_t(i)] = px[i];
    const LfImage half = ScaledCrop(src, 0, 0, 4, 2, 2, 1);
    EXPECT_EQ(half.At(0, 0), 0x020208u);   // (0 + 8 + 0 + 0) / 4, (0 + 8 + 0 + 0) / 4, (0 + 8 + 16 + 8) / 4
    EXPECT_EQ(half.At(1, 0), 0x101000u);   // (16 + 48) / 4, (16 + 48) / 4, 0
    const LfImage right = ScaledCrop(src, 2, 0, 2, 2, 1, 1);
    EXPECT_EQ(right.At(0, 0), 0x101000u);
    const LfImage same = ScaledCrop(src, 0, 0, 4, 2, 4, 2);
    EXPECT_EQ(same.pixels, src.pixels);
}

TEST(LauncherPictures, RunFolderHoldsWhatTheBuilderMakes) {
    const std::string run = LF_RUN_DIR;
    // The picture of a traced scene is the frame the engine renders of the benchmark scene.
    SceneShot shot;
    shot.engine = run + "/Lumenfall.dat";
    shot.runDir = run;
    shot.demoDir = std::string(LF_SOURCE_DIR) + "/demo";
    shot.frame = LauncherSceneFrame;
    LfImage frame;
    ASSERT_TRUE(RenderSceneFrame(shot, &frame));
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    long lit = 0;
    for (uint32_t p : frame.pixels) lit += (p & 0xFFFFFFu) > 0x101010u;
    EXPECT_GT(lit, 640L * 480 / 2) << "the engine's frame is mostly dark";
    EXPECT_EQ(ReadAll(run + "/IMAGES/BACK.BMP"), EncodeBmp24(DrawLauncherBackground(frame)));
    EXPECT_EQ(ReadAll(run + "/IMAGES/B1.BMP"), EncodeBmp24(DrawLauncherButtonFace(false)));
    EXPECT_EQ(ReadAll(run + "/IMAGES/B2.BMP"), EncodeBmp24(DrawLauncherButtonFace(true)));
    EXPECT_EQ(ReadAll(run + "/WAVES/MAIN.WAV"), EncodeWavPcm16(SynthLauncherTheme(LauncherWaveRate), LauncherWaveRate, 1));
}
