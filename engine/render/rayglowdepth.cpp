#include "render/rayglowdepth.h"

#include <cmath>
#include <cstring>

#include "render/RayIntersect.h"
#include "render/RenderState.h"
#include "render/raymappinglight.h"
#include "render/raypreselect.h"
#include "scene/EngineSettings.h"
#include "scene/RenderBuffers.h"
#include "scene/SceneTables.h"

uint8_t LightLineFlags[MaxLightLines];
int VolLineDrawn = 0;
int VolKernelDrew = 0;
int GlowInView = 0;
int LineHasLight = 0;

void RayInitObjectGlow(int, int, int, int) {
    // Every flag goes, not only those of this frame's grid lines: a flag left from an earlier
    // frame (another height or step) would have a line painted that nothing lit.
    std::memset(LightLineFlags, 0, sizeof LightLineFlags);
    RayHitStateRec& s = RayHitState;
    for (int k = 0; k < VisibleObjCount && GlowInView == 0; ++k) {
        const int o = VisibleObjList[k];
        if (ObjGlow[o] != 0.0f) {
            GlowInView = 1;
            break;
        }
        if (ObjMirror[o] == 0) continue;
        s.MirrorList = MirrorObjList[o];
        s.MirrorCount = MirrorObjCount[o];
        for (int j = 0; j < s.MirrorCount; ++j)
            if (ObjGlow[s.MirrorList[j]] != 0.0f) {
                GlowInView = 1;
                break;
            }
    }
}

namespace {

// Texel channels moved to 15 bits: red, green, blue of an RGB565 texel.
inline float Red15(uint16_t t) { return float((t & 0xF800) >> 1); }
inline float Green15(uint16_t t) { return float((t & 0x07E0) << 4); }
inline float Blue15(uint16_t t) { return float((t & 0x001F) << 10); }

}  // namespace

void RayCalcObjectGlow(int width, int height, int stepX, int stepY) {
    LineHasLight = 0;
    if (GlowInView == 0 || !RayRecordGrid || !LightGrid || !HitDistGrid) return;
    if (stepX < 1) stepX = 1;
    if (stepY < 1) stepY = 1;
    const int lines = height < MaxScreenLines ? height : MaxScreenLines;
    const int flagLines = height < MaxLightLines ? height : MaxLightLines;
    const size_t records = size_t(width) * size_t(height);
    // The first pass traced only every gridsize-th pixel of every gridsize-th line. Where this
    // grid is finer, a sample takes the record of the traced point at or before it, never one
    // that nobody wrote.
    int pass = EngineSettings.gridsize;
    if (pass < 1) pass = 1;
    const bool coarse = stepX % pass != 0 || stepY % pass != 0;
    const int lastTraced = height - 1;
    for (int y = 0; y < lines; y += stepY) {
        LineHasLight = 0;
        int srcY = coarse ? y - y % pass : y;
        if (srcY > lastTraced && srcY >= pass) srcY -= pass;
        const int32_t row = LineRowOffset[y];
        const int32_t srcRow = LineRowOffset[srcY];
        for (int x = 0; x < width; x += stepX) {
            const size_t idx = size_t(row + x);
            LightRecord& out = LightGrid[idx];
            if (idx + 1 < records) {
                LightRecord& next = LightGrid[idx + 1];
                next.r = next.g = next.b = 0;
            }
            const size_t src = size_t(srcRow + (coarse ? x - x % pass : x));
            // The samples stride through records last written a pass ago: the one eight samples
            // on is asked for now.
            if (src + size_t(8 * stepX) < records) __builtin_prefetch(RayRecordGrid + src + size_t(8 * stepX));
            const RayRecord& r = RayRecordGrid[src];
            const int h = r.f[0], m = r.f[1];
            if (h < 0 || ObjGlow[h] == 0.0f) {
                out.r = out.g = out.b = 0;
                if (h < 0) continue;
            } else {
                const float g = (1.0f - HitDistGrid[src * 2] * InvFarDist2) * ObjGlow[h];
                const uint16_t t = TexelAt(ObjActTexture[h][ACT_GLOW], r.f[4] >> 16, r.f[5] >> 16);
                out.r = int32_t(std::lrintf(Red15(t) * g));
                out.g = int32_t(std::lrintf(Green15(t) * g));
                out.b = int32_t(std::lrintf(Blue15(t) * g));
            }
            if (m >= 0 && ObjGlow[m] != 0.0f) {
                // The glow seen in a mirror fades with the distance to the mirror.
                const float g = (1.0f - HitDistGrid[src * 2] * InvFarDist2) * ObjGlow[m] * ObjDissolve2[h];
                const uint16_t t = TexelAt(ObjActTexture[m][ACT_GLOW], r.f[6] >> 16, r.f[7] >> 16);
                out.r = int32_t(std::lrintf(float(out.r) + Red15(t) * g));
                out.g = int32_t(std::lrintf(float(out.g) + Green15(t) * g));
                out.b = int32_t(std::lrintf(float(out.b) + Blue15(t) * g));
            }
            if ((out.r | out.g | out.b) != 0) LineHasLight = 1;
        }
        if (LineHasLight != 0) {
            AnyLightLine = 1;
            // Lines beyond the render height are never smoothed, painted or cleared.
            for (int k = -4; k <= 4; ++k) {
                const int yy = y + k * stepY;
                if (yy >= 0 && yy < flagLines) LightLineFlags[yy] = 1;
            }
        }
    }
}
