// A lit point on a unit sphere with one light and a light-model curve that is 1 everywhere,
// so that a light's intensity is its weights alone.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/RayCalclight.h"
#include "render/raypreselect_lights.h"
#include "render/rayrender.h"
#include "render/rayrender_pass2.h"
#include "render/rayshadow.h"
#include "render_test_util.h"
#include "scene/RenderBuffers.h"
#include "scene/raymath.h"

namespace lightfixture {

using namespace rendertest;

// A light-model curve that is 1 everywhere, so that the intensity is the weights alone.
inline float g_flat[LightModelCurveSize];

class LightFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        AllocBuffers(16, 16, 320, 240);
        BuildMathTables();
        for (float& v : g_flat) v = 1.0f;
        for (int k = 0; k < LightModelCurveCount; ++k) {
            saved_[k] = LightModelCurveCentre[k];
            LightModelCurveCentre[k] = g_flat + 2048;
        }
        FindLightModelCurveTails();
        std::memset(AreaSampleCount, 0, sizeof AreaSampleCount);
        std::memset(LightTextured, 0, sizeof LightTextured);
        std::memset(LineShadowCounts, 0, sizeof LineShadowCounts);
        LightShadeThreshold = 0.0f;
        // The lit point: on a unit sphere at the origin, at (0, 0, 1) of the ray frame.
        hit_ = Sphere(0, 0, 0, 1);
        ObjMatDii[hit_] = 1.0f;
        ObjMatPho[hit_] = 0.0f;
        ObjHitX[hit_] = 0; ObjHitY[hit_] = 0; ObjHitZ[hit_] = 1;
        RayHitState.HitObject = hit_;
        RayHitState.CurRecord = 0;
        RayHitState.LineHalf = 0;
        RayHitState.RayDir[0] = 0; RayHitState.RayDir[1] = 0; RayHitState.RayDir[2] = -1;
        std::memset(&RayRecordGrid[0], 0, sizeof(RayRecord));
        LightCount = 1;
        ObjLightList[hit_][0] = 0;
        ObjLightCount[hit_] = 1;
        ShaGridLineRow = shaRow_;
        std::memset(shaRow_, 0, sizeof shaRow_);
    }
    // For the light preselection: no view planes, no mirror walls, no pyramid test of shadows.
    void OpenView() {
        EngineSettings.checkpyramidsha = 0;
        std::memset(ViewPlaneNormal, 0, sizeof ViewPlaneNormal);
        MirrorPlaneCount = 0;
        ViewRange = 1e4f;
    }
    void TearDown() override {
        for (int k = 0; k < LightModelCurveCount; ++k) LightModelCurveCentre[k] = saved_[k];
        FindLightModelCurveTails();
        std::memset(ShadowObjObjTable[hit_], 0, size_t(ObjCount));
        FreeBuffers();
        ResetSceneTables();
    }
    void PlaceLight(float x, float y, float z, float range, float r, float g, float b) {
        LightPosX[0] = x; LightPosY[0] = y; LightPosZ[0] = z;
        LightRangeG[0] = range;
        LightRangeG2[0] = range * range;
        LightInvRangeG2[0] = 1.0f / (range * range);
        LightColR[0] = r; LightColG[0] = g; LightColB[0] = b;
        LightType[0] = 1;
    }
    // The per-light offset terms of a sphere occluder, as the light preselection writes them.
    void Terms(int o) {
        const float cx = LightPosX[0] - ObjPosX[o], cy = LightPosY[0] + ObjPosY[o], cz = LightPosZ[0] - ObjPosZ[o];
        const float t[6] = {cx, cy, cz, cx * cx, cy * cy, cz * cz};
        for (int k = 0; k < 6; ++k) LightObjTerms[0][o][k] = t[k];
    }
    // Curve k for diffuse and specular light, weights 1 and 0, no light maps: the hit's intensity
    // is the diffuse curve's entry alone.
    void DiffuseOnly(int k) {
        ObjMatDim[hit_] = k;
        ObjMatPhm[hit_] = k;
        ObjMatPht1[hit_] = 0;
        ObjMatDft1[hit_] = 0;
        ObjMatDii[hit_] = 1.0f;
        ObjMatPho[hit_] = 0.0f;
    }
    const RayRecord& Rec() const { return RayRecordGrid[0]; }
    float* saved_[LightModelCurveCount];
    uint8_t shaRow_[MaxObjects];
    int hit_ = -1;
};

}  // namespace lightfixture
