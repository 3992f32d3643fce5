// Helpers of the renderer tests: objects placed straight into the tables, and rays traced
// with the renderer's own functions over a given list.
#pragma once
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/MainLoop.h"
#include "app/RenderFrame.h"
#include "app/WinMain.h"
#include "host/host.h"
#include "platform/NormalWin.h"
#include "render/RayCalclight.h"
#include "render/RayIntersect.h"
#include "render/raybool.h"
#include "render/raymappinglight.h"
#include "render/raymoveprimitive.h"
#include "render/raypreselect.h"
#include "render/rayrender.h"
#include "scene/RenderBuffers.h"
#include "scene/EngineSettings.h"
#include "scene/SceneTables.h"

namespace rendertest {

inline void Clean() {
    ResetSceneTables();
    ResetEngineSettings();
    std::memset(ObjSeeThrough, 0, sizeof ObjSeeThrough);
    std::memset(TexPixels, 0, sizeof TexPixels);
    std::memset(ObjTexOrgU, 0, sizeof ObjTexOrgU);
    std::memset(ObjTexOrgV, 0, sizeof ObjTexOrgV);
    SetCameraPos(0, 0, 0, 0, 0, 0);
    // A rendered frame leaves its eye-ray origin behind; the preselection measures from it.
    RayOrigin[0] = RayOrigin[1] = RayOrigin[2] = 0;
    FarDist2 = 1e8f;
    ViewRange = 1e4f;
    GlobalObjCount = 0;
    AnimTime = 0;
    // No light is an area light until a test lays out its samples.
    std::memset(AreaSampleCount, 0, sizeof AreaSampleCount);
    std::memset(AreaShadowSampleCount, 0, sizeof AreaShadowSampleCount);
}

inline int NewObject(int type) {
    const int i = ObjCount++;
    ObjType[i] = type;
    ObjFactor[i] = 1.0f;
    ObjEnabled[i] = 1;
    ObjParent[i] = -1;
    ObjBumpScale[i] = 1.0f;
    return i;
}

// A sphere at object coordinates (x, y, z): the ray frame sees its centre at (x, -y, z).
inline int Sphere(float x, float y, float z, float r, int type = 1) {
    const int i = NewObject(type);
    ObjPosX[i] = x; ObjPosY[i] = y; ObjPosZ[i] = z;
    ObjRadius[i] = r; ObjRadiusSq[i] = r * r; ObjRadius64[i] = 64.0f / r;
    ObjBoundRadius[i] = r; ObjBoundRadiusSq[i] = r * r;
    ObjInvRadX[i] = ObjInvRadY[i] = ObjInvRadZ[i] = 1.0f;
    ObjBoxMinX[i] = x - r; ObjBoxMaxX[i] = x + r;
    ObjBoxMinY[i] = y - r; ObjBoxMaxY[i] = y + r;
    ObjBoxMinZ[i] = z - r; ObjBoxMaxZ[i] = z + r;
    return i;
}

// An axis plane: type 2 (y = c), 3 (x = c) or 4 (z = c), in the ray frame, with the box bounds
// of the two other axes and the normal component n on its axis.
inline int Plane(int type, float c, float lo1, float hi1, float lo2, float hi2, float n) {
    const int i = NewObject(type);
    const int base = type == 2 || type == 12 ? 1 : type == 3 || type == 13 ? 0 : 2;
    float b[6];
    const int u = base == 0 ? 1 : 0, v = base == 2 ? 1 : 2;
    b[2 * base] = b[2 * base + 1] = c;
    b[2 * u] = lo1; b[2 * u + 1] = hi1;
    b[2 * v] = lo2; b[2 * v + 1] = hi2;
    ObjBoxMinX[i] = b[0]; ObjBoxMaxX[i] = b[1]; ObjBoxMinY[i] = b[2]; ObjBoxMaxY[i] = b[3];
    ObjBoxMinZ[i] = b[4]; ObjBoxMaxZ[i] = b[5];
    ObjPosX[i] = (b[0] + b[1]) * 0.5f; ObjPosY[i] = (b[2] + b[3]) * 0.5f; ObjPosZ[i] = (b[4] + b[5]) * 0.5f;
    ObjNormX[i] = base == 0 ? n : 0.0f; ObjNormY[i] = base == 1 ? n : 0.0f; ObjNormZ[i] = base == 2 ? n : 0.0f;
    const float ex = b[1] - b[0], ey = b[3] - b[2], ez = b[5] - b[4];
    ObjRadius[i] = 0.5f * std::sqrt(ex * ex + ey * ey + ez * ez);
    ObjRadiusSq[i] = ObjRadius[i] * ObjRadius[i];
    return i;
}

// A triangle (type 15), four-point polygon (16) or quad (17) with corners in object coordinates.
inline int Polygon(int type, const float v[4][3]) {
    const int i = NewObject(type);
    ObjVertX[i][0] = 1e9f;  // so that every corner counts as changed
    SetPrimitiveVertices(i, v[0][0], v[0][1], v[0][2], v[1][0], v[1][1], v[1][2], v[2][0], v[2][1], v[2][2], v[3][0],
                         v[3][1], v[3][2], type == 15 ? 3 : 4);
    return i;
}

inline void AllInGlobalList() {
    GlobalObjCount = ObjCount;
    for (int i = 0; i < ObjCount; ++i) GlobalObjList[i] = i;
}

// Eye ray of the first pass from origin O in unit direction D (ray frame), over the list.
inline void SetRay(const float O[3], const float D[3]) {
    RayOrigin[0] = O[0]; RayOrigin[1] = O[1]; RayOrigin[2] = O[2];
    const float l = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
    for (int a = 0; a < 3; ++a) RayHitState.RayDir[a] = D[a] / l;
}

// Prepares the eye terms of every object for rays from O (the eye at the origin).
inline void PrepareEye(const float O[3]) {
    AllInGlobalList();
    SetCameraPos(0, 0, 0, 0, 0, 0);
    for (int i = 0; i < ObjCount; ++i) {
        ObjColumnRange[i][0] = -100000;
        ObjColumnRange[i][1] = 100000;
    }
    // The origin is the eye plus the view offset, whose y enters with the opposite sense.
    GenxyzDummy(0, O[0], -O[1], O[2]);
    RaySetupxyzNull(O[0], O[1], O[2]);
}

inline int TraceEye(const float O[3], const float D[3], const std::vector<int32_t>& list) {
    PrepareEye(O);
    SetRay(O, D);
    RayHitState.TraceList = list.data();
    RayHitState.TraceCount = int32_t(list.size());
    RayTracePass1(0);
    return RayHitState.HitObject;
}

// Reflected ray from S over the mirror list of object m.
inline int TraceMirror(int m, const float S[3], const float D[3], const std::vector<int32_t>& list) {
    for (size_t k = 0; k < list.size(); ++k) MirrorObjList[m][k] = list[k];
    MirrorObjCount[m] = int32_t(list.size());
    RayHitState.HitObject = m;
    RayHitState.PrimaryDist2 = 0;
    for (int a = 0; a < 3; ++a) RayHitState.SecondaryOrigin[a] = S[a];
    const float l = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
    for (int a = 0; a < 3; ++a) RayHitState.RayDir[a] = D[a] / l;
    RayTraceMirrPass1();
    return RayHitState.MirrorHitObject;
}

// The engine's own frame over the objects placed in the tables: a headless page of W x H and
// the real RenderFrame, with the camera as SetCameraPos left it, the view range of FarDist2 and
// every object taken as moved. Without passTwo the frame stops after the first pass (gridonly),
// so that its records can be read as that pass left them.
class EngineFrame {
public:
    EngineFrame(int w, int h) : w_(w), h_(h) {
        ::setenv("LUMENFALL_HOST", "headless", 1);
        host::Init();
        SetupTimer(host::PerformanceFrequency());
        win_ = new NormalWin();
        saved_ = LibNormalWin;
        LibNormalWin = win_;
        win_->InitGameWindow("t", "t", w, h, 32, 2);
        DisplayWidth = w;
        DisplayHeight = h;
    }
    ~EngineFrame() {
        LibNormalWin = saved_;
        delete win_;
        host::Quit();
    }
    EngineFrame(const EngineFrame&) = delete;
    EngineFrame& operator=(const EngineFrame&) = delete;

    void Render(bool passTwo = false, int animFrame = 0) {
        const int saved = EngineSettings.gridonly;
        if (!passTwo) EngineSettings.gridonly = 1;
        FogMaxDist[animFrame % MaxFrames] = std::sqrt(FarDist2);
        std::memset(ObjMovedPending, 1, sizeof ObjMovedPending);
        RenderFrame(w_, h_, 0, animFrame, 0, 0, float(animFrame));
        EngineSettings.gridonly = saved;
    }
    // The drawn page (valid until the next Render).
    const uint32_t* Pixels() const { return FramePos; }
    int Pitch() const { return FramePitch; }

private:
    int w_, h_;
    NormalWin* win_ = nullptr;
    NormalWin* saved_ = nullptr;
};

// One frame through the engine's pipeline up to the first pass (see EngineFrame).
inline void RenderFirstPass(int W, int H) {
    EngineFrame frame(W, H);
    frame.Render(false);
}

// Traces the eye ray of pixel (x, y) of the current frame's line tables over the given
// objects, as the second pass traces one pixel; the nearest hit is RayHitState.HitObject.
inline void TracePixelOver(int x, int y, const std::vector<int32_t>& objects) {
    RayHitStateRec& s = RayHitState;
    const float c = ColumnScale[x];
    s.PixelDir[0] = LineStartX[y] + LineSpanX[y] * c;
    s.PixelDir[1] = LineStartY[y] + LineSpanY[y] * c;
    s.PixelDir[2] = LineStartZ[y] + LineSpanZ[y] * c;
    const double l2 = double(s.PixelDir[0]) * s.PixelDir[0] + double(s.PixelDir[1]) * s.PixelDir[1] +
                      double(s.PixelDir[2]) * s.PixelDir[2];
    s.PixelDirNorm = float(1.0 / std::sqrt(l2));
    s.TraceList = objects.data();
    s.TraceCount = int(objects.size());
    RayTracePass2(x);
}

}  // namespace rendertest
