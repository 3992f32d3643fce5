// The coarse grid pass: nearest hit, texture position, light and one secondary ray per sample.
#include <cmath>
#include <cstring>

#include "render/AreaSamples.h"
#include "render/RayCalclight.h"
#include "render/RayIntersect.h"
#include "render/RenderState.h"
#include "render/raykernels.h"
#include "render/raymappinglight.h"
#include "render/rayrender.h"
#include "render/rayshadow.h"
#include "scene/EngineSettings.h"
#include "scene/RenderBuffers.h"
#include "scene/raymath.h"

int32_t BandObjList[BandCount][MaxObjects];
int32_t BandObjCount[BandCount];
int32_t* ColumnBandSlot[BandCount];
int32_t LineShadowLists[2][MaxLights][MaxObjects];
int32_t LineShadowCounts[2][MaxLights];
uint8_t MirrorLineFlags[MaxScreenLines + 1];
uint8_t* ShaGridLineRow = nullptr;
uint8_t FrameParity = 1;

void SetupColumnBandSlots() {
    for (int k = 0; k < BandCount; ++k) ColumnBandSlot[k] = BandObjList[k];
}

namespace {

void BuildLineShadowLists(int y, int height) {
    const int q = y < height / 2 ? 0 : 2;
    for (int a = 0; a < ActiveLightCount; ++a) {
        const int l = ActiveLightList[a];
        for (int h = 0; h < 2; ++h) {
            const int32_t* src = ShadowAllTable[q + h][l];
            const int n = ShadowAllCount[q + h][l];
            int32_t* dst = LineShadowLists[h][l];
            int c = 0;
            for (int k = 0; k < n; ++k) {
                const int o = src[k];
                const int32_t* box = LightObjScreenBox[l][o];
                if (box[0] <= y && y <= box[1]) dst[c++] = o;
            }
            LineShadowCounts[h][l] = c;
        }
    }
    ShadowLineListsChanged();
}

void BuildBandLists(int y, int height) {
    const int32_t* list = y < height / 2 ? UpperHalfObjList : VisibleObjList;
    const int n = y < height / 2 ? UpperHalfObjCount : VisibleObjCount;
    int cnt[BandCount] = {};
    for (int k = 0; k < n; ++k) {
        const int o = list[k];
        if (y < ObjLineRange[o][0] || y > ObjLineRange[o][1]) continue;
        unsigned mask = unsigned(ObjBandMask[o]) & 0xFFFFu;
        while (mask) {
            const int b = __builtin_ctz(mask);
            mask &= mask - 1;
            ColumnBandSlot[b][cnt[b]++] = o;
        }
    }
    std::memcpy(BandObjCount, cnt, sizeof cnt);
}

inline int Light16(float sum, float fog) { return RoundInt((sum * ShadeScale + ShadeOffset) * fog); }

}  // namespace

void RayRenderPass1(int width, int height, int lines, int xsplit) {
    RayHitStateRec& s = RayHitState;
    FrameParity = FrameParity == 1 ? 2 : 1;
    // The area samples' stamps say which samples this frame's first pass found within reach; a
    // stamp left from two frames ago carries this frame's parity as well, so all are cleared.
    for (int l = 0; l < LightCount && l < MaxLights; ++l) {
        const int n = AreaSampleCount[l] < MaxAreaSamples ? AreaSampleCount[l] : MaxAreaSamples;
        if (n <= 0) continue;
        std::memset(AreaSampleStamp[l], 0, size_t(n));
        std::memset(AreaMirrSampleStamp[l], 0, size_t(n));
    }
    if (!RayRecordGrid || width <= 0 || height <= 0) return;
    if (!ColumnBandSlot[0]) SetupColumnBandSlots();
    const int stepX = GridStepX > 0 ? GridStepX : 1, stepY = GridStepY > 0 ? GridStepY : 1;
    const int w16 = width >> 4 > 0 ? width >> 4 : 1;
    const size_t records = GridRecordCount(BufferRenderWidth, BufferRenderHeight);
    const size_t viewSlots = ViewDirSlotCount(width, height);
    const float colScale = ColumnScale[stepX < MaxScreenLines ? stepX : 0];
    const bool reflection = EngineSettings.reflection != 0;
    // The grid reaches one step past the last pixel column and line (the first multiple of the
    // step at or beyond the edge), so that the second pass has a block over every pixel. The
    // samples past the edge take the lists and screen ranges of the last pixel column and line.
    const int xEnd = stepX > 1 ? width + stepX : width;
    if (stepY > 1 && lines >= height) lines = height + stepY;
    if (lines > MaxScreenLines) lines = MaxScreenLines;
    // The pass leaves the mirror lists, the caster lists and the object boxes as they are (its
    // marks only add bits to set cache bytes), so the traces and shadow tests may keep what
    // they derive from them until it ends.
    SetMirrorChunks(true);
    ShadowCasterPassBegin();
    for (int y = 0; y < lines; y += stepY) {
        const int line = y < height ? y : height - 1;
        BuildLineShadowLists(line, height);
        ShaGridLineRow = ShaGridLineTable ? ShaGridLineTable + size_t(y) * 4000u : nullptr;
        float vx = LineStartX[y], vy = LineStartY[y], vz = LineStartZ[y];
        const float sx = LineSpanX[y] * colScale, sy = LineSpanY[y] * colScale, sz = LineSpanZ[y] * colScale;
        MirrorLineFlags[y] = 0;
        BuildBandLists(line, height);
        int band = 0;
        s.TraceList = ColumnBandSlot[0];
        s.TraceCount = BandObjCount[0];
        s.LineHalf = 0;
        const int32_t row = LineRowOffset[y];
        for (int x = 0; x < xEnd; x += stepX) {
            const double len2 = double(vx) * vx + double(vy) * vy + double(vz) * vz;
            const double n = len2 > 0 ? 1.0 / std::sqrt(len2) : 0.0;
            s.RayDir[0] = float(vx * n); s.RayDir[1] = float(vy * n); s.RayDir[2] = float(vz * n);
            s.PixelDirNorm = float(n);
            if (ViewDirTable && x < width && y < height) {
                const size_t slot = ViewDirSlot(x, y, width);
                if (slot < viewSlots) {
                    float* vd = ViewDirTable + size_t(slot) * 4;
                    vd[0] = s.RayDir[0]; vd[1] = s.RayDir[1]; vd[2] = s.RayDir[2];
                }
            }
            const size_t rec = x < width ? size_t(row + x) : GridRecordIndex(x, y, width, height);
            const size_t splits[3] = {GridRecordIndex(x + HalfStepX, y + HalfStepY, width, height),
                                      GridRecordIndex(x, y + HalfStepY, width, height),
                                      GridRecordIndex(x + HalfStepX, y, width, height)};
            if (rec >= records) break;
            // A sample inside starts a block and resets its top, left and centre split points.
            // One past the right edge starts none, but its left split point is the right one of
            // the last block of its row, and one past the bottom edge has the bottom split point
            // of the last block of its column as its top one: those are reset too, or the second
            // pass would take a split point of an earlier frame as traced.
            if (x < width && y < height) {
                for (size_t sp : splits)
                    if (sp < records) RayRecordGrid[sp].f[0] = -2;
            } else if (y < height) {
                if (splits[1] < records) RayRecordGrid[splits[1]].f[0] = -2;
            } else if (x < width) {
                if (splits[2] < records) RayRecordGrid[splits[2]].f[0] = -2;
            }
            RayRecord& r = RayRecordGrid[rec];
            r.f[0] = -2; r.f[1] = -2; r.f[2] = 0; r.f[3] = 0; r.f[14] = 0;
            s.CurRecord = int32_t(rec);
            int b = x / w16;
            if (b > BandCount - 1) b = BandCount - 1;
            if (b != band) {
                band = b;
                s.TraceList = ColumnBandSlot[b];
                s.TraceCount = BandObjCount[b];
            }
            if (x >= xsplit) s.LineHalf = 1;
            const int column = x < width ? x : width - 1;
            RayTracePass1(column);
            float* hd = HitDistGrid ? HitDistGrid + rec * 2 : nullptr;
            if (hd) hd[0] = s.NearestDist2;
            const int hit = s.HitObject;
            if (hit >= 0) {
                if (s.HitListPos > 0) MoveToFront(s.HitListPos, ColumnBandSlot[band]);
                CalcTextureCoords(4, hit);
                const bool mirror = ObjMirror[hit] > 0 && reflection;
                // The mirror texel is read after the light: ask for its line now so the light
                // work hides the miss.
                if (mirror) PrefetchTexel(ObjActTexture[hit][ACT_MIRROR], r.f[4] >> 16, r.f[5] >> 16);
                RayCalcLightPass1(column, line);
                const float fog = FogBase - s.NearestDist2 * FogPerDist2;
                r.f[8] = Light16(s.LightSumR, fog);
                r.f[9] = Light16(s.LightSumG, fog);
                r.f[10] = Light16(s.LightSumB, fog);
                s.MirrorHitObject = -2;
                if (mirror &&
                    TexelAt(ObjActTexture[hit][ACT_MIRROR], r.f[4] >> 16, r.f[5] >> 16) != 0) {
                    StartSecondaryRay(hit);
                    RayTraceMirrPass1();
                    if (hd) hd[1] = s.NearestDist2;
                    const int seen = s.MirrorHitObject;
                    if (seen >= 0) {
                        MirrorObjFlags[hit][seen] |= 1;
                        MirrorLineFlags[y] = 1;
                        int32_t* box = PlaneCutScreen[seen];
                        if (y - stepY < box[0]) box[0] = y - stepY;
                        if (y > box[1]) box[1] = y;
                        if (x - stepX < box[2]) box[2] = x - stepX;
                        if (x > box[3]) box[3] = x;
                        CalcMirrTextureCoords(6, seen);
                        RayCalcLightMirrPass1();
                        const float path = std::sqrt(s.PrimaryDist2) + std::sqrt(s.NearestDist2);
                        const float mfog = FogBase - path * path * FogPerDist2;
                        r.f[11] = Light16(s.LightSumR, mfog);
                        r.f[12] = Light16(s.LightSumG, mfog);
                        r.f[13] = Light16(s.LightSumB, mfog);
                    }
                }
                r.f[0] = hit;
                r.f[1] = s.MirrorHitObject;
            }
            vx += sx; vy += sy; vz += sz;
        }
    }
    ShadowCasterPassEnd();
    SetMirrorChunks(false);
}
