// Speed of the post-processing routines and of every effect kind on a 640 x 360 frame:
// prints the median nanoseconds per pixel of each over many calls.
//   bench_post [runs]       (Release build; runs default 40)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "app/Effects.h"
#include "app/MainLoop.h"
#include "app/PicturePools.h"
#include "app/PostProcessing.h"
#include "app/RenderFrame.h"
#include "scene/EngineSettings.h"
#include "scene/RenderBuffers.h"
#include "scene/raymath.h"

namespace {

// Draws a synthetic frame with matching hit records and stamps, then times each post-processing
// routine and effect kind on it. Scene fills the page and the engine's global grids, and main
// copies the page and the records into g_start and g_ids. Measure puts both copies back before
// every call, so a routine that works in place never gets its own output as input. The engine
// settings, buffers and math tables must be ready before Scene runs, and the two copies must be
// taken before the first row.
constexpr int W = 640, H = 360;
std::vector<uint32_t> g_start;
std::vector<RayRecord> g_ids;

// A frame like a rendered one: smooth gradients, objects as discs and bands, depths by object.
void Scene(uint32_t* frame, int pitch) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The frame is cut into 160 x 120 cells, each with a disc of radius 45 at its centre,
            // which gives objects 1 to 12 in four columns and three rows; 0 is the background.
            // Pixel (250, 190) has dx = 10 and dy = 10, so it belongs to object 1 + 1 + 4 = 6, at
            // 2000 + 5400 = 7400.
            const int dx = x % 160 - 80, dy = y % 120 - 60;
            const int obj = dx * dx + dy * dy < 45 * 45 ? 1 + (x / 160) + 4 * (y / 120) : 0;
            RayRecordGrid[size_t(y) * W + x].f[0] = obj;
            HitDistGrid[(size_t(y) * W + x) * 2] = obj ? 2000.0f + 900.0f * float(obj) : 60000.0f;
            frame[size_t(y) * size_t(pitch) + size_t(x)] =
                uint32_t((x * 255 / W) << 16 | (y * 255 / H) << 8 | (obj * 40 & 255));
        }
    // Stamps of the second pass on the discs' rims.
    AAStamp = 1;
    // Both loops stop one short of the edge because each pixel is compared with its right and
    // lower neighbours.
    for (int y = 0; y + 1 < H; ++y)
        for (int x = 0; x + 1 < W; ++x) {
            const int32_t a = RayRecordGrid[size_t(y) * W + x].f[0];
            if (a != RayRecordGrid[size_t(y) * W + x + 1].f[0] || a != RayRecordGrid[size_t(y + 1) * W + x].f[0]) {
                // Bit 0 marks the pixel itself, while bit 15 goes to the first pixel of its group
                // of 16: x = 37 marks 32. One word can carry both, hence the OR.
                FrameBuffers[3][size_t(y) * size_t(pitch) + size_t(x)] |= 1u;
                FrameBuffers[3][size_t(y) * size_t(pitch) + size_t(x & ~15)] |= 1u << 15;
            }
        }
}

// Copying back stays outside the timed span. runs must be at least 1; for an even count the upper
// middle value is taken, index 20 of 40.
double Measure(uint32_t* frame, int pitch, int runs, const std::function<void()>& work) {
    std::vector<double> ns;
    for (int r = 0; r < runs; ++r) {
        // Copied row by row because g_start is packed at W pixels a row while the frame has its
        // own pitch.
        for (int y = 0; y < H; ++y)
            std::memcpy(frame + size_t(y) * size_t(pitch), g_start.data() + size_t(y) * W, size_t(W) * 4);
        std::memcpy(RayRecordGrid, g_ids.data(), g_ids.size() * sizeof(RayRecord));
        auto t0 = std::chrono::steady_clock::now();
        work();
        auto t1 = std::chrono::steady_clock::now();
        ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / double(W * H));
    }
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is no number reads as 0 and is raised to 1, so Measure has a sample to return.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    ResetEngineSettings();
    EngineSettings.gridsize = 4;
    EngineSettings.scrmode = 0;
    DisplayWidth = W;
    DisplayHeight = H;
    AllocBuffers(W, H, W, H);
    BuildMathTables();
    std::vector<uint32_t> page(size_t(W) * H);
    const int pitch = W;
    uint32_t* frame = page.data();
    Scene(frame, pitch);
    g_start = page;
    g_ids.assign(RayRecordGrid, RayRecordGrid + size_t(W) * H);
    // An effect picture: a 256 x 64 title.
    std::vector<uint16_t> pic(2 + 256 * 64);
    // The two leading words of pic hold width and height, and the texels follow. The vector keeps
    // ownership; GfxPictures only borrows the pointer.
    Picture* p = reinterpret_cast<Picture*>(pic.data());
    p->width = 256;
    p->height = 64;
    // Every fifth stretch of seven texels is 0: indices 0 to 6, then 35 to 41. The others run down
    // from 0xFFFF to no less than 49152, so they never become 0 by accident.
    for (int i = 0; i < 256 * 64; ++i) PictureTexels(p)[i] = (i / 7) % 5 ? uint16_t(0xFFFF - i) : 0;
    GfxPictures[1] = p;

    GridStepX = GridStepY = 4;
    FarDist2 = 100000.0f;
    FarDist2Scale = 65536.0f / FarDist2;
    std::printf("post-processing and effects on %d x %d, ns per pixel (median of %d):\n", W, H, runs);
    auto row = [&](const char* name, const std::function<void()>& work) {
        std::printf("  %-28s %8.2f\n", name, Measure(frame, pitch, runs, work));
    };
    row("AntiAliasFillGrid", [&] { AntiAliasFillGrid(frame, pitch, 0, 0, W, H, RayRecordGrid, 4, 4, W, H); });
    row("AntiAliasEdges", [&] { AntiAliasEdges(frame, pitch, 0, 0, W, H, RayRecordGrid, 4, 4, W, H, 0); });
    row("AntiAliasObjectEdges", [&] { AntiAliasObjectEdges(frame, pitch, 0, 0, W, H, RayRecordGrid, 4, 4, W, H, 0); });
    row("DepthOfFieldPrepare", [&] { DepthOfFieldPrepare(W, H, frame, pitch); });
    // The preparation is done once here, so the row below times the blur alone.
    DepthOfFieldPrepare(W, H, frame, pitch);
    // 2900 is the distance Scene gives object 1, so that disc lies exactly at the focus.
    const float focus2 = 2900.0f;
    row("DepthOfFieldBlur", [&] {
        DepthOfFieldBlur(W, H, 4, 4, frame, pitch, focus2, FarDist2 * 0.001f, FarDist2 * 0.999f);
    });

    static const struct { int kind, param; const char* name; } kinds[] = {
        {1, 0, "1 brighten"}, {2, 0, "2 darken"}, {3, 40, "3 zoom blur"}, {4, 0, "4 mosaic"},
        {5, 0, "5 cartoon outlines"}, {6, 200, "6 edge glow"}, {7, 0, "7 edge smoothing"},
        {8, 200, "8 glowing outlines"}, {9, 40, "9 additive zoom blur"}, {10, 32, "10 bloom"},
        {13, 0xF0, "13 grey posterise"}, {14, 0xE0, "14 colour posterise"}, {16, 160, "16 blend previous"},
        {17, 3, "17 displace"}, {18, 200, "18 blur"}};
    // All kinds take turns in the same layer slot, each overwriting the kind, ramp and parameter
    // of the one before.
    for (const auto& k : kinds) {
        EffLayerKind[0][0] = k.kind;
        EffLayerRamp[0][0] = 100;
        EffLayerParam[0][0] = k.param;
        char name[64];
        std::snprintf(name, sizeof name, "effect %s", k.name);
        row(name, [&] { ApplyEffLayer(frame, frame, pitch, W, H, H, W, H, 0, EffLayer1); });
    }
    // Clears the slot so that the last effect kind does not stay set during the picture rows.
    EffLayerKind[0][0] = 0;
    static const struct { int kind; const char* name; } pics[] = {
        {1, "1 burn"}, {2, "2 blend"}, {3, "3 additive"}, {4, "4 fire"}, {5, "5 zoom additive"},
        {6, "6 negative filter"}, {7, "7 centred"}};
    for (const auto& k : pics) {
        // Picture number 1 is the GfxPictures entry filled above.
        PicLayerPicture[0][0] = 1;
        PicLayerKind[0][0] = k.kind;
        PicLayerFade[0][0] = 160;
        char name[64];
        std::snprintf(name, sizeof name, "picture %s", k.name);
        row(name, [&] { ApplyPicLayer(frame, pitch, frame, W, H, 0, PicLayer1); });
    }
    // The table must let go of the picture before pic is destroyed at the end of main.
    GfxPictures[1] = nullptr;
    FreeBuffers();
    return 0;
}
