// The scene: static struct-of-arrays tables that live for the whole process. Loading
// fills them once per run; frame preparation adds per-frame arrays beside them in its
// own headers. Capacities are fixed; counts live beside the tables.
#pragma once
#include <cstdint>

inline constexpr int MaxObjects = 4000;
inline constexpr int MaxLights = 32;
inline constexpr int MaxFrames = 10000;
inline constexpr int MaxMeshes = 128;
inline constexpr int MaxMeshVerts = 10000;
inline constexpr int MaxMeshFaces = 4000;

// Object types (ObjType).
enum : int32_t {
    OBJ_NULL = 0, OBJ_SPHERE = 1, OBJ_PLANE_Y = 2, OBJ_PLANE_X = 3, OBJ_PLANE_Z = 4,
    OBJ_CYL_Z = 5, OBJ_CYL_Y = 6, OBJ_CYL_X = 7, OBJ_ELLIPSOID = 10, OBJ_ELLIPSOID_BOX = 11,
    OBJ_DISC_Y = 12, OBJ_DISC_X = 13, OBJ_DISC_Z = 14, OBJ_TRIANGLE = 15, OBJ_POLY4 = 16, OBJ_QUAD = 17,
};

// The sense of y an object type keeps its ObjPosY in: +1 the scene's own y (spheres,
// ellipsoids, the cylinders along z and x, polygons), -1 the negated y that ray points,
// lights, planes and the cylinder along y use; 0 for types without a position sense.
// Box y bounds: the negated sense for planes and all three cylinders, the scene's sense
// for spheres, ellipsoids and polygons.
inline int ObjYSign(int type) {
    switch (type) {
        case OBJ_SPHERE: case OBJ_CYL_Z: case OBJ_CYL_X: case OBJ_ELLIPSOID: case OBJ_ELLIPSOID_BOX:
        case OBJ_TRIANGLE: case OBJ_POLY4: case OBJ_QUAD:
            return 1;
        case OBJ_PLANE_Y: case OBJ_PLANE_X: case OBJ_PLANE_Z: case OBJ_CYL_Y: case OBJ_DISC_Y: case OBJ_DISC_X:
        case OBJ_DISC_Z:
            return -1;
        default:
            return 0;
    }
}

// ---- counters -------------------------------------------------------------------------
extern int ObjCount, LightCount, LightObjStart, MeshCount, MeshVertCount, PolyCount, MeshGroupCount;

// ---- ObjectTable ------------------------------------------------------------------------
#define LF_OBJ_INT_ARRAYS(X) \
    X(ObjType) X(ObjParent) X(ObjGroup) X(ObjTexture) X(ObjTexType) X(ObjMirror) X(ObjDissolveDist) \
    X(ObjBoolKind) X(ObjBoolGroup) \
    /* side-file values: texture slots, light-model choices, radiosity, animation */ \
    X(ObjMatTex) X(ObjMatGlo) X(ObjMatBum) X(ObjMatPhm) X(ObjMatDim) X(ObjMatShg) \
    X(ObjMatPht2) X(ObjMatPht1) X(ObjMatDft2) X(ObjMatDft1) X(ObjMatBmn) X(ObjMatMir) X(ObjMatAni) \
    X(ObjMatRd1) X(ObjMatRd2) X(ObjMatRd3) \
    /* volumetric fields of the flare spheres */ \
    X(ObjVolLightIdx) X(ObjVolWave) X(ObjVolCase) X(ObjVolSeenPrev) X(ObjVolSeenNow)

#define LF_OBJ_FLOAT_ARRAYS(X) \
    X(ObjFactor) X(ObjPosX) X(ObjPosY) X(ObjPosZ) X(ObjStartPosX) X(ObjStartPosY) X(ObjStartPosZ) \
    X(ObjRadius) X(ObjRadiusSq) X(ObjInvRadius) X(ObjInvRadiusSq) X(ObjRadius64) X(ObjQuarterInvRadSq) \
    X(ObjBoundRadius) X(ObjBoundRadiusSq) X(ObjInvRadX) X(ObjInvRadY) X(ObjInvRadZ) \
    X(ObjDiagXY) X(ObjDiagXZ) X(ObjDiagYZ) X(ObjCoefA) X(ObjCoefB) X(ObjCoefC) \
    X(ObjNormX) X(ObjNormY) X(ObjNormZ) X(ObjFaceNormX) X(ObjFaceNormY) X(ObjFaceNormZ) \
    X(ObjBoxMinX) X(ObjBoxMaxX) X(ObjBoxMinY) X(ObjBoxMaxY) X(ObjBoxMinZ) X(ObjBoxMaxZ) \
    X(ObjTexX1) X(ObjTexY1) X(ObjTexX2) X(ObjTexY2) X(ObjTexScaleX) X(ObjTexScaleY) X(ObjTexScaleZ) \
    X(ObjTexScaleFixX) X(ObjTexScaleFixY) X(ObjTexScaleFixZ) X(ObjTexOrgFixU) X(ObjTexOrgFixV) \
    X(ObjMatAdd) X(ObjDissolve2) X(ObjBumpAmount) X(ObjGlow) X(ObjBumpScale) \
    X(ObjMatBup2) X(ObjMatBup1) X(ObjMatBxy2) X(ObjMatBxy1) X(ObjMatPho) X(ObjMatDii) X(ObjMatRad) \
    X(ObjVolStepRate) X(ObjVolInvRing) X(ObjVolFade) X(ObjVolStrength) X(ObjVolCellScale) \
    X(ObjVolWaveScale) X(ObjVolWaveSpeed) X(ObjVolColR) X(ObjVolColG) X(ObjVolColB) \
    X(ObjVolFactorR) X(ObjVolFactorG) X(ObjVolFactorB) X(ObjVolDist) X(ObjVolDensity)

#define LF_OBJ_BYTE_ARRAYS(X) \
    X(ObjEnabled) X(ObjBoolFlag) X(ObjCastShadow) X(ObjNoRecvShadow) X(ObjNoSelfShadow) \
    X(ObjUnseenByCamera) X(ObjUnseenByRays) X(ObjSliceStart) \
    X(ObjVolLight) X(ObjVolNominal) X(ObjVolDistort) X(ObjVolRampMode)

// 1-based procedural volume and ramp numbers of a flare sphere (signed bytes).
#define LF_OBJ_SBYTE_ARRAYS(X) X(ObjVolSpaceIdx) X(ObjVolRampIdx)

#define LF_DECLARE_INT(n) extern int32_t n[MaxObjects];
#define LF_DECLARE_FLOAT(n) extern float n[MaxObjects];
#define LF_DECLARE_BYTE(n) extern uint8_t n[MaxObjects];
#define LF_DECLARE_SBYTE(n) extern int8_t n[MaxObjects];
LF_OBJ_INT_ARRAYS(LF_DECLARE_INT)
LF_OBJ_FLOAT_ARRAYS(LF_DECLARE_FLOAT)
LF_OBJ_BYTE_ARRAYS(LF_DECLARE_BYTE)
LF_OBJ_SBYTE_ARRAYS(LF_DECLARE_SBYTE)
#undef LF_DECLARE_SBYTE
#undef LF_DECLARE_INT
#undef LF_DECLARE_FLOAT
#undef LF_DECLARE_BYTE

// Per-frame position path of a null object, from the heap (MaxFrames floats each).
extern float* ObjFrameX[MaxObjects];
extern float* ObjFrameY[MaxObjects];
extern float* ObjFrameZ[MaxObjects];

// Shape records (6, 4, 4, 4, 9, 4, 4 floats per object).
extern float ObjInnerBox[MaxObjects][6];
extern float ObjVertX[MaxObjects][4];
extern float ObjVertY[MaxObjects][4];
extern float ObjVertZ[MaxObjects][4];
extern float ObjProj[MaxObjects][9];
extern float ObjTexU[MaxObjects][4];
extern float ObjTexV[MaxObjects][4];

// ".gen" flags, one byte per object; a record is 4 bytes and reading writes entries
// i to i + 3, so the array carries three bytes of slack at its end.
extern uint8_t ObjMatGen[MaxObjects + 3];
// Working texture slots: glow, mirror, bump, second ".pht", second ".dft", shadow glow.
enum { ACT_GLOW = 0, ACT_MIRROR = 1, ACT_BUMP = 2, ACT_PHT = 3, ACT_DFT = 4, ACT_SHG = 5 };
extern int32_t ObjActTexture[MaxObjects][6];
// Procedural volume (32x32x32 16-bit cells) and colour ramp of a flare sphere; null unless
// the texture set-up binds them.
extern uint16_t* ObjProcSpace[MaxObjects];
extern float* ObjProcGradient[MaxObjects];

// ---- LightTable ---------------------------------------------------------------------------
#define LF_LIGHT_FLOAT_ARRAYS(X) \
    X(LightPosX) X(LightPosY) X(LightPosZ) X(LightStartPosX) X(LightStartPosY) X(LightStartPosZ) \
    X(LightRange) X(LightRangeG) X(LightRangeG2) X(LightRange2) X(LightInvRangeG2) \
    X(LightColR) X(LightColG) X(LightColB) X(LightBaseR) X(LightBaseG) X(LightBaseB) \
    X(LightFlareIntensity) X(LightFlareDissolve) X(LightSizeX) X(LightSizeY) X(LightSizeZ) \
    X(LightFlareRingSize) X(LightStreakDensity) X(LightStreakSharpness)
#define LF_LIGHT_INT_ARRAYS(X) X(LightType) X(LightFlareObj) X(LightParent) X(LightAreaSamples) \
    X(LightStreakIntensity) X(LightStarFilter)
// Lens-flare values of the light block: fade bit value 8, nominal-distance flag, distort
// flag, option bit values 128 (procedural area light) and 1, the flare rotation byte (the
// star filter when the rotation is 0).
#define LF_LIGHT_BYTE_ARRAYS(X) X(LightFlicker) X(LightFlareFade) X(LightFlareNominal) X(LightFlareDistort) \
    X(LightProcOption) X(LightFlareOption1) X(LightFlareRotation)

#define LF_DECLARE_INT(n) extern int32_t n[MaxLights];
#define LF_DECLARE_FLOAT(n) extern float n[MaxLights];
#define LF_DECLARE_BYTE(n) extern uint8_t n[MaxLights];
LF_LIGHT_INT_ARRAYS(LF_DECLARE_INT)
LF_LIGHT_FLOAT_ARRAYS(LF_DECLARE_FLOAT)
LF_LIGHT_BYTE_ARRAYS(LF_DECLARE_BYTE)
#undef LF_DECLARE_INT
#undef LF_DECLARE_FLOAT
#undef LF_DECLARE_BYTE

// ---- MeshTable ------------------------------------------------------------------------------
#define LF_MESH_INT_ARRAYS(X) X(MeshFirstObj) X(MeshLastObj) X(MeshFirstVert) X(MeshLastVert) X(MeshPivotObj)
#define LF_MESH_FLOAT_ARRAYS(X) \
    X(MeshPosX) X(MeshPosY) X(MeshPosZ) X(MeshAngleX) X(MeshAngleY) X(MeshAngleZ) \
    X(MeshRotRateX) X(MeshRotRateY) X(MeshRotRateZ)
#define LF_DECLARE_INT(n) extern int32_t n[MaxMeshes];
#define LF_DECLARE_FLOAT(n) extern float n[MaxMeshes];
LF_MESH_INT_ARRAYS(LF_DECLARE_INT)
LF_MESH_FLOAT_ARRAYS(LF_DECLARE_FLOAT)
#undef LF_DECLARE_INT
#undef LF_DECLARE_FLOAT

struct MeshFaceRec { uint16_t v[4]; };   // a triangle when v[2] == v[3]
extern MeshFaceRec MeshFace[MaxMeshes][MaxMeshFaces];
extern float MeshVertX[MaxMeshVerts], MeshVertY[MaxMeshVerts], MeshVertZ[MaxMeshVerts];
extern float MeshVertU[MaxMeshVerts], MeshVertV[MaxMeshVerts];

// ---- per-frame tables -------------------------------------------------------------------------
extern float CamFrameX[MaxFrames], CamFrameY[MaxFrames], CamFrameZ[MaxFrames];
extern float CamFrameH[MaxFrames], CamFrameP[MaxFrames], CamFrameB[MaxFrames];
extern float CamFrameZoom[MaxFrames];
extern float FogMinDist[MaxFrames], FogMaxDist[MaxFrames];
extern float LightPathX[MaxLights][MaxFrames], LightPathY[MaxLights][MaxFrames], LightPathZ[MaxLights][MaxFrames];
extern float LightRangeFrame[MaxLights][MaxFrames];
extern int32_t KeyFrameFlags[MaxFrames];

// Every table back to its start-of-process state; the scene loader starts with it, keeping
// the fog presets that the math tables set before it. Heap paths of null objects are
// dropped, not freed: FreeBuffers and the loader own them.
void ResetSceneTables(bool keepFogPresets = false);
