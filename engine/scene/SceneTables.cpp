/*
 * Defines the storage of the scene tables and puts it back to its starting state. Most arrays come
 * from the name lists in the header, which are expanded once to define them and again in
 * ResetSceneTables to clear them, so a name added to a list is covered in both places. Arrays with
 * a second dimension or another element type are written out by hand and need their own line in
 * the reset. Everything has static storage and starts at zero, except ObjBumpScale.
 */
#include "scene/SceneTables.h"

#include <cstring>

int ObjCount, LightCount, LightObjStart, MeshCount, MeshVertCount, PolyCount, MeshGroupCount;

// Each macro turns one name of a list into one array definition. They are undefined after use
// because the light and mesh lists reuse the same macro names with other capacities.
#define LF_DEFINE_INT(n) int32_t n[MaxObjects];
#define LF_DEFINE_FLOAT(n) float n[MaxObjects];
#define LF_DEFINE_BYTE(n) uint8_t n[MaxObjects];
#define LF_DEFINE_SBYTE(n) int8_t n[MaxObjects];
LF_OBJ_INT_ARRAYS(LF_DEFINE_INT)
LF_OBJ_FLOAT_ARRAYS(LF_DEFINE_FLOAT)
LF_OBJ_BYTE_ARRAYS(LF_DEFINE_BYTE)
LF_OBJ_SBYTE_ARRAYS(LF_DEFINE_SBYTE)
#undef LF_DEFINE_SBYTE
#undef LF_DEFINE_INT
#undef LF_DEFINE_FLOAT
#undef LF_DEFINE_BYTE

float* ObjFrameX[MaxObjects];
float* ObjFrameY[MaxObjects];
float* ObjFrameZ[MaxObjects];
float ObjInnerBox[MaxObjects][6];
float ObjVertX[MaxObjects][4];
float ObjVertY[MaxObjects][4];
float ObjVertZ[MaxObjects][4];
float ObjProj[MaxObjects][9];
float ObjTexU[MaxObjects][4];
float ObjTexV[MaxObjects][4];
uint8_t ObjMatGen[MaxObjects + 3];
int32_t ObjActTexture[MaxObjects][6];
uint16_t* ObjProcSpace[MaxObjects];
float* ObjProcGradient[MaxObjects];

#define LF_DEFINE_INT(n) int32_t n[MaxLights];
#define LF_DEFINE_FLOAT(n) float n[MaxLights];
#define LF_DEFINE_BYTE(n) uint8_t n[MaxLights];
LF_LIGHT_INT_ARRAYS(LF_DEFINE_INT)
LF_LIGHT_FLOAT_ARRAYS(LF_DEFINE_FLOAT)
LF_LIGHT_BYTE_ARRAYS(LF_DEFINE_BYTE)
#undef LF_DEFINE_INT
#undef LF_DEFINE_FLOAT
#undef LF_DEFINE_BYTE

#define LF_DEFINE_INT(n) int32_t n[MaxMeshes];
#define LF_DEFINE_FLOAT(n) float n[MaxMeshes];
LF_MESH_INT_ARRAYS(LF_DEFINE_INT)
LF_MESH_FLOAT_ARRAYS(LF_DEFINE_FLOAT)
#undef LF_DEFINE_INT
#undef LF_DEFINE_FLOAT

MeshFaceRec MeshFace[MaxMeshes][MaxMeshFaces];
// One pool shared by all meshes. An index into it is at most 9999 and so fits the 16-bit corners
// of MeshFaceRec.
float MeshVertX[MaxMeshVerts], MeshVertY[MaxMeshVerts], MeshVertZ[MaxMeshVerts];
float MeshVertU[MaxMeshVerts], MeshVertV[MaxMeshVerts];

float CamFrameX[MaxFrames], CamFrameY[MaxFrames], CamFrameZ[MaxFrames];
float CamFrameH[MaxFrames], CamFrameP[MaxFrames], CamFrameB[MaxFrames];
float CamFrameZoom[MaxFrames];
float FogMinDist[MaxFrames], FogMaxDist[MaxFrames];
float LightPathX[MaxLights][MaxFrames], LightPathY[MaxLights][MaxFrames], LightPathZ[MaxLights][MaxFrames];
float LightRangeFrame[MaxLights][MaxFrames];
int32_t KeyFrameFlags[MaxFrames];

namespace {
// The only default that is not zero: an object no option line touches keeps a bump scale of 1.
struct BumpScaleDefault {
    // Runs during static initialisation, so the scale is already 1 in a process that never calls
    // ResetSceneTables.
    BumpScaleDefault() {
        for (float& v : ObjBumpScale) v = 1.0f;
    }
} g_bumpScaleDefault;
}  // namespace

// Clearing the path pointers means that a later FreeBuffers finds null there and releases nothing,
// so paths still in use must be freed before this call.
void ResetSceneTables(bool keepFogPresets) {
    ObjCount = LightCount = LightObjStart = MeshCount = MeshVertCount = PolyCount = MeshGroupCount = 0;
// sizeof needs the array itself: ObjType gives 4000 * 4 = 16000 bytes, whereas a pointer would
// clear only its own few bytes. For the pointer tables it is the pointers that are cleared, not
// what they lead to.
#define LF_CLEAR(n) std::memset(n, 0, sizeof n);
    LF_OBJ_INT_ARRAYS(LF_CLEAR)
    LF_OBJ_FLOAT_ARRAYS(LF_CLEAR)
    LF_OBJ_BYTE_ARRAYS(LF_CLEAR)
    LF_OBJ_SBYTE_ARRAYS(LF_CLEAR)
    LF_LIGHT_INT_ARRAYS(LF_CLEAR)
    LF_LIGHT_FLOAT_ARRAYS(LF_CLEAR)
    LF_LIGHT_BYTE_ARRAYS(LF_CLEAR)
    LF_MESH_INT_ARRAYS(LF_CLEAR)
    LF_MESH_FLOAT_ARRAYS(LF_CLEAR)
    LF_CLEAR(ObjFrameX) LF_CLEAR(ObjFrameY) LF_CLEAR(ObjFrameZ)
    LF_CLEAR(ObjInnerBox) LF_CLEAR(ObjVertX) LF_CLEAR(ObjVertY) LF_CLEAR(ObjVertZ) LF_CLEAR(ObjProj)
    LF_CLEAR(ObjTexU) LF_CLEAR(ObjTexV) LF_CLEAR(MeshFace)
    LF_CLEAR(ObjMatGen) LF_CLEAR(ObjActTexture) LF_CLEAR(ObjProcSpace) LF_CLEAR(ObjProcGradient)
    LF_CLEAR(MeshVertX) LF_CLEAR(MeshVertY) LF_CLEAR(MeshVertZ) LF_CLEAR(MeshVertU) LF_CLEAR(MeshVertV)
    LF_CLEAR(CamFrameX) LF_CLEAR(CamFrameY) LF_CLEAR(CamFrameZ) LF_CLEAR(CamFrameH) LF_CLEAR(CamFrameP)
    LF_CLEAR(CamFrameB) LF_CLEAR(CamFrameZoom)
    if (!keepFogPresets) {
        LF_CLEAR(FogMinDist) LF_CLEAR(FogMaxDist)
    }
    // The loop that closes the function has to stay behind the clearing of the float lists, which
    // sets ObjBumpScale to 0.
    LF_CLEAR(LightPathX) LF_CLEAR(LightPathY) LF_CLEAR(LightPathZ) LF_CLEAR(LightRangeFrame) LF_CLEAR(KeyFrameFlags)
#undef LF_CLEAR
    for (float& v : ObjBumpScale) v = 1.0f;
}
