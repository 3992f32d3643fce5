/*
 * Takes and gives back the global heap arrays that the renderer works in. AllocBuffers sizes them
 * from the render size, the display size and the motion-blur setting, passes each request through
 * Take and presets some of the contents. FreeBuffers returns them through Give, which also nulls
 * the pointers. The flag g_allocated ties the two together, so a second AllocBuffers releases the
 * first set before it takes another. The math tables get only memory here, so they have to be
 * filled after AllocBuffers, and pointers kept into a buffer are stale after FreeBuffers.
 */
#include "scene/RenderBuffers.h"

#include <cstdlib>
#include <cstring>

#include "scene/EngineSettings.h"
#include "scene/SceneReport.h"
#include "scene/SceneTables.h"
#include "scene/raymath.h"

RayRecord* RayRecordGrid;
RayRecord* RayRecordGridLw;
LightRecord* LightGrid;
int32_t* DepthOfFieldGrid;
float* HitDistGrid;
uint8_t* ShaGridLineTable;
uint8_t* ShaGridLineMirrTable;
uint32_t* HalfSizeBuffer;
float* ViewDirTable;
uint32_t* FrameBuffers[4];
uint32_t* MotionBlurBuffers[MaxMotionBlurFrames];
uint32_t* MotionBlurSumR;
uint32_t* MotionBlurSumG;
uint32_t* MotionBlurSumB;
int MotionBlurBufferCount;
int BufferRenderWidth, BufferRenderHeight, BufferDisplayWidth, BufferDisplayHeight;

namespace {

bool g_allocated;

// The memory comes uninitialised, so a buffer that must start at known values is set by the
// caller. The result is never null, because SceneFatal does not return.
template <typename T>
T* Take(size_t bytes, const char* what) {
    // On cache-line bounds, so that a 64-byte ray record is one line, not two. aligned_alloc
    // wants a multiple of the alignment; every buffer gets at least one line.
    constexpr size_t Line = 64;
    // Rounds up to whole lines: 64 bytes give 1 line, 65 give 2. Subtracting first keeps a huge
    // size from wrapping round, and 0 is split off because 0 - 1 would wrap.
    const size_t lines = bytes ? (bytes - 1) / Line + 1 : 1;
    void* p = std::aligned_alloc(Line, lines * Line);
    if (!p) SceneFatal("not enough memory for %s (%zu bytes)", what, bytes);
    return static_cast<T*>(p);
}

// Takes the pointer by reference so that the global itself becomes null. Freeing null does
// nothing, so giving the same pointer twice is harmless.
template <typename T>
void Give(T*& p) {
    std::free(p);
    p = nullptr;
}

int ClampMotionBlur(int n) {
    if (n < 0) return 0;
    return n > MaxMotionBlurFrames ? MaxMotionBlurFrames : n;
}

}  // namespace

// Arithmetic only, nothing is taken. The terms that depend on the sizes mirror the Take calls in
// AllocBuffers, so a buffer added there needs a term here too.
size_t RenderBufferBytes(int w, int h, int W, int H, int motionblur) {
    // Widened before multiplying, since the product of two large int sizes could overflow.
    const size_t px = (size_t)w * (size_t)h, dpx = (size_t)W * (size_t)H;
    size_t n = GridRecordCount(w, h) * (64 + 8) + px * (16 + 8) + (size_t)(h + GridEdgePad) * MaxObjects * 2 + (size_t)(w / 2) * (size_t)(h / 2) * 4;
    n += 3 * 65536 + 17 * 16384 + 120000 + 32768 + 65536 + 2 * 240000;
    n += ViewDirSlotCount(w, h) * 16 + 4 * dpx * 4;
    n += (size_t)ClampMotionBlur(motionblur) * px * 4 + 3 * px * 4;
    return n;
}

void AllocBuffers(int w, int h, int W, int H) {
    // Without this the old buffers would leak. FreeBuffers also releases the null objects' paths,
    // so on a repeated call those have to be built after AllocBuffers, not before.
    if (g_allocated) FreeBuffers();
    if (w < 1 || h < 1 || W < 1 || H < 1) {
        SceneReport("render buffers for %d x %d on %d x %d: sizes below 1 taken as 1", w, h, W, H);
        if (w < 1) w = 1;
        if (h < 1) h = 1;
        if (W < 1) W = 1;
        if (H < 1) H = 1;
    }
    BufferRenderWidth = w;
    BufferRenderHeight = h;
    BufferDisplayWidth = W;
    BufferDisplayHeight = H;
    const size_t px = (size_t)w * (size_t)h, dpx = (size_t)W * (size_t)H;

    // More than one record per pixel: 640 x 480 needs 640 * 496 + 496 * 16 = 325376 records for
    // 307200 pixels.
    const size_t records = GridRecordCount(w, h);
    RayRecordGrid = Take<RayRecord>(records * sizeof(RayRecord), "the ray records");
    LightGrid = Take<LightRecord>(px * sizeof(LightRecord), "the light grid");
    // The glow and volumetric stages raise records that they assume start dark, and the paint
    // stage leaves them dark for the next frame: the grid starts cleared.
    std::memset(LightGrid, 0, px * sizeof(LightRecord));
    DepthOfFieldGrid = Take<int32_t>(px * 8, "the depth-of-field grid");
    HitDistGrid = Take<float>(records * 8, "the hit distances");
    // Depth of field reads the distances at every fourth pixel and line, also where a coarser
    // grid traced none: those start at 0, not at what the heap held.
    std::memset(HitDistGrid, 0, records * 8);
    ShaGridLineTable = Take<uint8_t>((size_t)(h + GridEdgePad) * MaxObjects, "the shadow line table");
    ShaGridLineMirrTable = Take<uint8_t>((size_t)(h + GridEdgePad) * MaxObjects, "the mirror shadow line table");
    // A render one pixel wide or high asks for 0 bytes here, and Take still returns one line.
    HalfSizeBuffer = Take<uint32_t>((size_t)(w / 2) * (size_t)(h / 2) * 4, "the half-size buffer");
    AcosTable = Take<float>(AcosTableSize * sizeof(float), "the acos table");
    AcosCubeTable = Take<float>(AcosTableSize * sizeof(float), "the acos table");
    AcosSqTable = Take<float>(AcosTableSize * sizeof(float), "the acos table");
    for (float*& c : LightModelCurves) c = Take<float>(LightModelCurveSize * sizeof(float), "the light-model curves");
    InvSqrtTable = Take<float>(InvSqrtTableSize * sizeof(float), "the square-root table");
    GaussTable = Take<float>(GaussTableSize * sizeof(float), "the Gauss table");
    RecipTable = Take<int32_t>(RecipTableSize * sizeof(int32_t), "the reciprocal table");
    AtanTable = Take<float>(AtanTableSize * sizeof(float), "the atan table");
    AtanIntTable = Take<int32_t>(AtanTableSize * sizeof(int32_t), "the atan table");
    ViewDirTable = Take<float>(ViewDirSlotCount(w, h) * 16, "the view directions");
    // The frame buffers hold the effects' scratch, trails and heat and the anti-aliasing stamps:
    // they start cleared, so that nothing of an earlier run shows or matches.
    for (uint32_t*& f : FrameBuffers) {
        f = Take<uint32_t>(dpx * 4, "the frame buffers");
        std::memset(f, 0, dpx * 4);
    }
    // The clamped count is stored because FreeBuffers goes by it; the setting may have changed by
    // then.
    MotionBlurBufferCount = ClampMotionBlur(EngineSettings.motionblur);
    for (int i = 0; i < MotionBlurBufferCount; ++i) {
        MotionBlurBuffers[i] = Take<uint32_t>(px * 4, "the motion-blur frames");
        std::memset(MotionBlurBuffers[i], 0, px * 4);
    }
    MotionBlurSumR = Take<uint32_t>(px * 4, "the motion-blur sums");
    MotionBlurSumG = Take<uint32_t>(px * 4, "the motion-blur sums");
    MotionBlurSumB = Take<uint32_t>(px * 4, "the motion-blur sums");
    std::memset(MotionBlurSumR, 0, px * 4);
    std::memset(MotionBlurSumG, 0, px * 4);
    std::memset(MotionBlurSumB, 0, px * 4);

    // Covers the edge records as well as the pixels. Only the first four fields are set, the other
    // twelve keep whatever the heap held.
    for (size_t i = 0; i < records; ++i) {
        RayRecord& r = RayRecordGrid[i];
        r.f[0] = -2;
        r.f[1] = -2;
        r.f[2] = 0;
        r.f[3] = 0;
    }
    // Points at the middle of each curve, so that negative indices down to minus half the size
    // stay inside it.
    for (int c = 0; c < LightModelCurveCount; ++c) LightModelCurveCentre[c] = LightModelCurves[c] + LightModelCurveSize / 2;
    RayRecordGridLw = RayRecordGrid;
    g_allocated = true;
}

void FreeBuffers() {
    // Runs before the test of g_allocated, so paths are released even when no buffers were taken.
    // Entries without a path are null and pass through Give unharmed.
    for (int i = 0; i < MaxObjects; ++i) {
        Give(ObjFrameX[i]);
        Give(ObjFrameY[i]);
        Give(ObjFrameZ[i]);
    }
    if (!g_allocated) return;
    Give(RayRecordGrid);
    // An alias of RayRecordGrid, so it is only nulled; giving it back as well would free the same
    // block twice.
    RayRecordGridLw = nullptr;
    Give(LightGrid);
    Give(DepthOfFieldGrid);
    Give(HitDistGrid);
    Give(ShaGridLineTable);
    Give(AcosTable);
    Give(AcosCubeTable);
    Give(AcosSqTable);
    for (float*& c : LightModelCurves) Give(c);
    Give(AtanTable);
    Give(AtanIntTable);
    Give(InvSqrtTable);
    Give(GaussTable);
    Give(ShaGridLineMirrTable);
    Give(HalfSizeBuffer);
    Give(RecipTable);
    Give(ViewDirTable);
    for (uint32_t*& f : FrameBuffers) Give(f);
    for (int i = 0; i < MotionBlurBufferCount; ++i) Give(MotionBlurBuffers[i]);
    MotionBlurBufferCount = 0;
    Give(MotionBlurSumR);
    Give(MotionBlurSumG);
    Give(MotionBlurSumB);
    // The centre pointers lead into tables that have just been freed and own nothing themselves,
    // so they are nulled to leave none dangling.
    AtanTableCentre = AcosTableCentre = AcosCubeTableCentre = AcosSqTableCentre = nullptr;
    AtanIntTableCentre = nullptr;
    for (float*& c : LightModelCurveCentre) c = nullptr;
    g_allocated = false;
}
