/*
 * Writes non-default values into the global scene tables, calls ResetSceneTables and checks that
 * the defaults return; without those writes, a reset that did nothing could pass on freshly zeroed
 * globals.
 */
#include <gtest/gtest.h>

#include "scene/SceneTables.h"

TEST(SceneTables, ResetRestoresEveryDefault) {
    ObjCount = 3;
    LightObjStart = 2;
    ObjPosX[5] = 7.0f;
    // Differs from both 0 and the default 1, so a reset that only zeroes memory fails the check on
    // entry 5, as does one that skips it.
    ObjBumpScale[5] = 4.0f;
    ObjVertZ[9][3] = 1.0f;
    MeshFace[2][7].v[1] = 99;
    LightRangeFrame[31][MaxFrames - 1] = 5.0f;
    ResetSceneTables();
    EXPECT_EQ(ObjCount, 0);
    EXPECT_EQ(LightObjStart, 0);
    EXPECT_EQ(ObjPosX[5], 0.0f);
    EXPECT_EQ(ObjVertZ[9][3], 0.0f);
    EXPECT_EQ(MeshFace[2][7].v[1], 0);
    EXPECT_EQ(LightRangeFrame[31][MaxFrames - 1], 0.0f);
    // An object no option line touches keeps a bump scale of 1 and 0 elsewhere.
    for (int i : {0, 5, MaxObjects - 1}) {
        EXPECT_EQ(ObjBumpScale[i], 1.0f);
        EXPECT_EQ(ObjBoolKind[i], 0);
        EXPECT_EQ(ObjEnabled[i], 0);
    }
}

TEST(SceneTables, ResetAlsoClearsSideFileAndVolumetricFields) {
    // This index lies past MaxObjects, so a reset loop bounded by MaxObjects would leave the 9
    // behind.
    ObjMatGen[MaxObjects + 2] = 9;
    ObjActTexture[3][5] = 4;
    ObjVolSpaceIdx[7] = -3;
    ObjMatPho[1] = 2.0f;
    LightFlareRingSize[4] = 3.0f;
    LightFlareRotation[31] = 200;
    static uint16_t cells[4];
    ObjProcSpace[2] = cells;
    ResetSceneTables();
    EXPECT_EQ(ObjMatGen[MaxObjects + 2], 0);
    EXPECT_EQ(ObjActTexture[3][5], 0);
    EXPECT_EQ(ObjVolSpaceIdx[7], 0);
    EXPECT_EQ(ObjMatPho[1], 0.0f);
    EXPECT_EQ(LightFlareRingSize[4], 0.0f);
    EXPECT_EQ(LightFlareRotation[31], 0);
    EXPECT_EQ(ObjProcSpace[2], nullptr);
}
