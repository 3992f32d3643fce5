// The scene loader: option lines, lights of every kind, and input it must survive.
#include <gtest/gtest.h>

#include <cmath>

#include "scene_test_util.h"

namespace {

using namespace scenetest;

// Writes small scene texts, loads them through the scene loader and compares the engine's global
// tables with the expected values. In the tests a WorkDir and a TablesGuard come first, a
// SceneText usually builds the text, and LoadText fills the tables. These are parallel arrays
// indexed by object, light or mesh number, so the order of blocks in the text decides which index
// a check must use. The first tests cover option lines and lights; later ones damage the text and
// check the counts, the report and SceneLoadedWhole. A second load replaces the results of the
// first, so values to be compared across loads are saved in between.
const std::initializer_list<double> kPlaneKey = {0, 0, 0, 0, 0, 0, 10, 0, 10};

// ---- option lines -------------------------------------------------------------------------

struct OptionRow {
    // Label for SCOPED_TRACE, so that a failed check names its row and not just an index.
    const char* what;
    // Lines placed between EndBehavior and ShadowOptions. Their order matters, because a line that
    // the loader does not accept at its place is taken as the ShadowOptions line.
    std::vector<std::string> lines;
    // Bits of the ShadowOptions number: 2 casts, 4 receives, 1 self-shadows. The last two are
    // stored inverted, so 6 (4 + 2) gives cast 1, noRecv 0, noSelf 1, and 5 (4 + 1) gives 0, 0, 0.
    int shadow;
    // The ObjDissolve value times 256: 0.5 gives 128 and 1 gives 256. The unscaled value is
    // expected in dissolve2.
    int mirror;
    float dissolve2;
    // DistanceDissolve and MaxDissolveDistance share this value and the later line wins: in the
    // last row 1 is followed by 3, and 3 stays.
    int dissolveDist;
    // The ObjPolygonEdges block. The kind is its number, but a z-scale of 0 or 1 turns it into 3,
    // while 0.5 and 0.3 keep it. The flag is 1 for z-scale 1. The group packs the two edge colours
    // as first + 256 x second, rounded: "3 1" gives 259, "1 2" gives 513 and "2.6 0" gives 3.
    int boolKind, boolGroup, boolFlag;
    // The bump amount is picked by the line size, not scaled from it: 2 gives 0.1, 3 gives 0.25, 4
    // gives 0.05. Glow is the PolygonSize value. The bump scale is the Metamorph value and is 1
    // without that line.
    float bumpAmount, glow, bumpScale;
    int unseen, cast, noRecv, noSelf;
};

// The row index is also the object number, since each row makes one plane. Metamorph and
// ObjPolygonEdges are blocks of four lines; the rows with "a", "b", "c", "d" and "anything" show
// that the filler lines may hold other text.
const OptionRow kOptions[] = {
    {"none", {}, 7, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0},
    {"objdissolve", {"ObjDissolve 0.5"}, 7, 128, 0.5f, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0},
    {"distancedissolve", {"DistanceDissolve 1"}, 7, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0},
    {"maxdissolvedistance 7", {"MaxDissolveDistance 7"}, 7, 0, 0, 7, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0},
    {"maxdissolvedistance 42", {"MaxDissolveDistance 42"}, 7, 0, 0, 42, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0},
    {"boolean z-scale 1", {"ObjPolygonEdges 2", "ObjEdgeColor 3 1", "PolygonEdgesZScale 1", "ObjEdgeOptions 0"},
     7, 0, 0, 0, 3, 259, 1, 0, 0, 1, 0, 1, 0, 0},
    {"boolean z-scale 0", {"ObjPolygonEdges 1", "ObjEdgeColor 2.6 0", "PolygonEdgesZScale 0", "anything"},
     7, 0, 0, 0, 3, 3, 0, 0, 0, 1, 0, 1, 0, 0},
    {"boolean kind kept", {"ObjPolygonEdges 1", "ObjEdgeColor 2 0", "PolygonEdgesZScale 0.5", "ObjEdgeOptions 0"},
     7, 0, 0, 0, 1, 2, 0, 0, 0, 1, 0, 1, 0, 0},
    {"linesize 3", {"Particle/LineSize 3"}, 7, 0, 0, 0, 0, 0, 0, 0.25f, 0, 1, 0, 1, 0, 0},
    {"linesize 4", {"particle/linesize 4"}, 7, 0, 0, 0, 0, 0, 0, 0.05f, 0, 1, 0, 1, 0, 0},
    {"polygonsize", {"PolygonSize 0.75"}, 7, 0, 0, 0, 0, 0, 0, 0, 0.75f, 1, 0, 1, 0, 0},
    // Compared exactly: in other case the line is not read and stands for ShadowOptions.
    {"polygonsize in lower case", {"polygonsize 0.75"}, 7, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1},
    {"unseenbycamera", {"UnseenByCamera"}, 7, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0},
    {"metamorph", {"Metamorph 2.5", "MorphTarget 1", "MorphSurfaces 0", "MorphOptions 0"}, 7, 0, 0, 0, 0, 0, 0, 0, 0,
     2.5f, 0, 1, 0, 0},
    {"shadow 2", {}, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1},
    {"shadow 5", {}, 5, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
    {"all in order",
     {"Metamorph 0.5", "a", "b", "c", "ObjDissolve 1", "DistanceDissolve 1", "MaxDissolveDistance 3",
      "ObjPolygonEdges 2", "ObjEdgeColor 1 2", "PolygonEdgesZScale 0.3", "d", "Particle/LineSize 2",
      "PolygonSize 1.5", "UnseenByCamera"},
     6, 256, 1.0f, 3, 2, 513, 0, 0.1f, 1.5f, 0.5f, 1, 1, 0, 1},
};

// All rows go into one scene, so a row whose options take one line too many or too few also upsets
// the planes after it.
TEST(SceneOptions, OptionLinesOfAPlane) {
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    for (const OptionRow& r : kOptions) {
        std::vector<std::string> lines = r.lines;
        // The object block is written out line by line, with the motion first: nine channels, one
        // key, the key's values, its frame line, then EndBehavior. The option lines are only
        // looked for after that.
        s.Line("LoadObject obj\\unten.lwo").Line("ShowObject 6 7").Line("ObjectMotion (unnamed)").Line("  9");
        s.Line("  1").Line("  0 0 0 0 0 0 10 0 10").Line("  0 0 0 0 0").Line("EndBehavior 1");
        for (const std::string& l : lines) s.Line(l);
        s.Line("ShadowOptions " + std::to_string(r.shadow)).Line();
    }
    LoadText(s.End().str());
    // Must hold before the loop, which uses the object number as an index into kOptions.
    ASSERT_EQ(ObjCount, (int)(sizeof kOptions / sizeof kOptions[0]));
    for (int i = 0; i < ObjCount; ++i) {
        const OptionRow& r = kOptions[i];
        SCOPED_TRACE(r.what);
        EXPECT_EQ(ObjMirror[i], r.mirror);
        // The floats are compared exactly here and below, so the loader has to store the same
        // float that the literal in the row gives.
        EXPECT_EQ(ObjDissolve2[i], r.dissolve2);
        EXPECT_EQ(ObjDissolveDist[i], r.dissolveDist);
        EXPECT_EQ(ObjBoolKind[i], r.boolKind);
        EXPECT_EQ(ObjBoolGroup[i], r.boolGroup);
        EXPECT_EQ(ObjBoolFlag[i], r.boolFlag);
        EXPECT_EQ(ObjBumpAmount[i], r.bumpAmount);
        EXPECT_EQ(ObjGlow[i], r.glow);
        EXPECT_EQ(ObjBumpScale[i], r.bumpScale);
        EXPECT_EQ(ObjUnseenByCamera[i], r.unseen);
        EXPECT_EQ(ObjCastShadow[i], r.cast);
        EXPECT_EQ(ObjNoRecvShadow[i], r.noRecv);
        EXPECT_EQ(ObjNoSelfShadow[i], r.noSelf);
        // No row has a ParentObject line, and -1 is the value for an object without a parent.
        EXPECT_EQ(ObjParent[i], -1);
    }
}

// Which options are read depends on the kind of object. Objects 0 and 1 are the spheres, 2 is the
// cylinder, 3 the mesh's pivot and 4 to 11 its eight faces.
TEST(SceneOptions, KindsReadTheirOwnOptions) {
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    // A sphere takes no UnseenByCamera line (it then stands for ShadowOptions: no cast);
    // its ShadowOptions set only the cast flag.
    s.Object("sphere", {0, 0, 0, 0, 0, 0, 2, 2, 2}, {"UnseenByCamera"}, 7);
    // With ShadowOptions 0 a plane would be marked as not receiving; this sphere must still have
    // ObjNoRecvShadow 0, because only the cast flag is taken.
    s.Object("sphere", {0, 0, 0, 0, 0, 0, 2, 2, 2}, {}, 0);
    // A cylinder takes the cast and receive flags, not self shadow.
    s.Object("cylinder y", {0, 0, 0, 0, 0, 0, 2, 2, 2}, {"ObjDissolve 0.25"}, 0);
    // A mesh takes no boolean block: its first line stands for ShadowOptions.
    s.Object("octaeder", {0, 0, 0, 0, 0, 0, 2, 2, 2}, {"PolygonSize 0.5", "UnseenByCamera", "ObjPolygonEdges 2"}, 7);
    LoadText(s.End().str());
    // Three single objects, then a pivot and eight faces for the octaeder. The fixed indices below
    // rely on this count.
    ASSERT_EQ(ObjCount, 3 + 9);
    EXPECT_EQ(ObjUnseenByCamera[0], 0);
    EXPECT_EQ(ObjCastShadow[0], 0);
    EXPECT_EQ(ObjCastShadow[1], 0);
    EXPECT_EQ(ObjNoRecvShadow[1], 0);
    // 0.25 x 256, so the cylinder does read ObjDissolve.
    EXPECT_EQ(ObjMirror[2], 64);
    EXPECT_EQ(ObjCastShadow[2], 0);
    EXPECT_EQ(ObjNoRecvShadow[2], 1);
    // The self-shadow bit is missing from 0 too, but a cylinder leaves this flag at 0.
    EXPECT_EQ(ObjNoSelfShadow[2], 0);
    for (int i = 4; i < 12; ++i) {
        EXPECT_EQ(ObjGlow[i], 0.5f);
        EXPECT_EQ(ObjUnseenByCamera[i], 1);
        EXPECT_EQ(ObjBoolKind[i], 0);
        EXPECT_EQ(ObjCastShadow[i], 1);   // "ObjPolygonEdges 2" stands for ShadowOptions 2: cast
        EXPECT_EQ(ObjNoRecvShadow[i], 1);
    }
    EXPECT_EQ(ObjGlow[3], 0.0f);   // the pivot takes no options
}

// A ParentObject number counts a mesh as one item, while the object table holds its faces as well,
// so the loader adds the polygons counted so far. The table here is: mesh 0 to 8, mesh 9 to 17,
// null A 18, null B 19, plane 20, then the prop's pivot 21 and its faces from 22.
TEST(SceneOptions, ParentNumbersCountMeshPolygons) {
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    s.Object("octaeder", {0, 0, 0, 0, 0, 0, 2, 2, 2});
    s.Object("octaeder", {5, 0, 0, 0, 0, 0, 2, 2, 2});
    s.Null("A", {{"0 0 0 0 0 0 1 1 1", "0 0 0 0 0"}});
    s.Null("B", {{"1 2 3 0 0 0 1 1 1", "0 0 0 0 0"}});
    // LightWave item 4 is null B, object 19 after the 16 polygons: parent reference 20.
    s.Object("unten", kPlaneKey, {"ParentObject 4"});
    // A mesh counts its own faces too: -4 + 24 polygons names null B again.
    s.Object("prop", {0, 0, 0, 0, 0, 0, 2, 2, 2}, {"ParentObject -4"});
    // 4 + 32 names object 35, a face without a path: dropped with a report.
    s.Object("sphere", {0, 0, 0, 0, 0, 0, 2, 2, 2}, {"ParentObject 4"});
    LoadText(s.End().str());
    ASSERT_EQ(ObjType[19], OBJ_NULL);
    // Three meshes of eight faces. Only 16 were counted when the plane was read, which is why 4 +
    // 16 = 20 there and -4 + 24 = 20 for the prop.
    ASSERT_EQ(PolyCount, 24);
    // A stored parent is the object number plus one, so 20 means object 19, null B.
    EXPECT_EQ(ObjParent[20], 20);
    // MeshLastObj is one past the last face, so the loop runs below it.
    for (int i = MeshFirstObj[2]; i < MeshLastObj[2]; ++i) EXPECT_EQ(ObjParent[i], 20) << i;
    EXPECT_EQ(ObjParent[MeshPivotObj[2]], 0);   // the pivot takes no options
    // A reference that is refused ends as -1, the same as having no parent.
    EXPECT_EQ(ObjParent[ObjCount - 1], -1);
    EXPECT_TRUE(SceneReported("has no path"));
}

// ---- lights ----------------------------------------------------------------------------------

TEST(SceneLights, PointLightColourRangeAndPosition) {
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    s.PointLight("1 2 3", 700);   // before any object: LightObjStart stays 0
    s.Object("unten", kPlaneKey);
    s.PointLight("4 5 6", 800);   // the first light after an object sets it
    s.Object("unten", kPlaneKey);
    s.PointLight("7 8 9", 900);   // later lights leave it
    LoadText(s.End().str());
    ASSERT_EQ(LightCount, 3);
    EXPECT_EQ(LightObjStart, 1);
    EXPECT_EQ(LightPosX[1], 4.0f);
    EXPECT_EQ(LightPosY[1], -5.0f);   // lights keep y in the ray sense
    EXPECT_EQ(LightPosZ[1], 6.0f);
    EXPECT_EQ(LightStartPosY[1], -5.0f);
    EXPECT_EQ(LightRange[1], 800.0f);
    // A range without an envelope is still written to the frame table, up to its high frames, so a
    // reader of that table needs no special case.
    EXPECT_EQ(LightRangeFrame[1][9999], 800.0f);
    // One key holds its position for the later frames as well.
    EXPECT_EQ(LightPathY[1][5000], -5.0f);
    // Colour x intensity / 256: 255 x 0.5 / 256 is about 0.498. LightColG holds the same kind of
    // product times 65536, so 128 x 0.5 / 256 becomes 16384.
    EXPECT_NEAR(LightBaseR[0], 255 * 0.5 / 256, 1e-6);
    EXPECT_NEAR(LightColG[0], 128 * 0.5 / 256 * 65536, 1e-2);
    EXPECT_EQ(LightType[0], 1);
    EXPECT_EQ(LightFlareObj[0], -1);
    EXPECT_EQ(ObjCount, 2);   // no flare: no sphere
}

TEST(SceneLights, AreaLightSampleCounts) {
    // An axis of size 4 gives 3 samples, one of size 1 or 0 gives 1; the three are multiplied and
    // then capped by the node limit. "4 4 1" gives 9, or 5 under a limit of 5, and "4 4 4" gives
    // 27, capped to 16. A limit of 0 leaves no samples.
    struct Case { const char* size; int maxNodes; int samples; } cases[] = {
        {"4 1 1", 16, 3}, {"4 4 1", 16, 9}, {"4 4 1", 5, 5}, {"4 4 4", 16, 16}, {"4 1 1", 0, 0}, {"0 0 0", 16, 1},
    };
    for (const Case& c : cases) {
        WorkDir dir;
        TablesGuard guard;
        SceneText s;
        // The size of an area light is taken from the scale part of its key, after position and
        // rotation.
        s.Light(std::string("0 0 0 ") + c.size + " 1 1 1",
                {"LightColor 255 255 255", "LgtIntensity 1", "LightType 1", "Falloff 0", "LightRange 500",
                 "ConeAngle 3", "EdgeAngle 0", "ShadowType 1"});
        FreeBuffers();
        ResetSceneTables();
        ResetEngineSettings();
        // Has to be set after ResetEngineSettings and before LoadScene, which is why the load is
        // spelled out here step by step.
        EngineSettings.arealightmaxnodes = c.maxNodes;
        WriteText("scn/t/t.lws", s.End().str());
        std::snprintf(EngineSettings.scene, sizeof EngineSettings.scene, "scn\\t\\t.lws");
        SetSceneReportQuiet(true);
        LoadScene(0.0f);
        SCOPED_TRACE(std::string(c.size) + " max " + std::to_string(c.maxNodes));
        ASSERT_EQ(LightCount, 1);
        EXPECT_EQ(LightAreaSamples[0], c.samples);
        // Turns the first character into a number, '4' to 4, so the sizes in the table must start
        // with a single digit.
        EXPECT_EQ(LightSizeX[0], (float)(c.size[0] - '0'));
    }
}

TEST(SceneLights, LensFlareAndItsSphere) {
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    s.Object("unten", kPlaneKey);
    // LensFlareFade 8 keeps this a light with a flare. The values 16 and 24 used in other tests,
    // which both contain 16, make a sphere without a light instead.
    s.Light("10 20 30 0 0 0 1 1 1",
            {"LightColor 200 100 50", "LgtIntensity 2", "NoDiffuse", "LightType 1", "Falloff 0", "LightRange 1000",
             "LensFlare 1", "FlareIntensity 0.1", "FlareDissolve 0.25", "LensFlareFade 8", "LensFlareOptions 129",
             "FlareRandStreakInt 0.5", "FlareRandStreakDens 2", "FlareRandStreakSharp 0.3", "FlareRingSize 2",
             "FlareNominalDistance 1", "FlareDistortFactor 1", "FlareStarFilter 3", "FlareRotationAngle 12.4",
             "ShadowType 0"});
    LoadText(s.End().str());
    ASSERT_EQ(LightCount, 1);
    ASSERT_EQ(ObjCount, 2);
    // The flare's sphere is not counted: the value is the number of objects before the light, here
    // just the plane.
    EXPECT_EQ(LightObjStart, 1);
    EXPECT_EQ(LightFlareObj[0], 1);
    EXPECT_EQ(LightType[0], 0);
    EXPECT_EQ(LightFlicker[0], 1);
    EXPECT_NEAR(LightFlareIntensity[0], 0.1f, 1e-7);
    // Stored as one minus the line's value: 1 - 0.25.
    EXPECT_EQ(LightFlareDissolve[0], 0.75f);
    EXPECT_EQ(LightFlareFade[0], 1);
    // LensFlareOptions 129 is 128 + 1, and the one line has to set both this flag and the next.
    EXPECT_EQ(LightProcOption[0], 1);
    EXPECT_EQ(LightFlareOption1[0], 1);
    // Intensity and sharpness of the streaks are stored times 100 (0.5 gives 50, 0.3 gives 30),
    // the density times pi.
    EXPECT_EQ(LightStreakIntensity[0], 50);
    EXPECT_NEAR(LightStreakDensity[0], 2 * 3.1415927f, 1e-5);
    EXPECT_NEAR(LightStreakSharpness[0], 30.0f, 1e-4);
    EXPECT_EQ(LightFlareRingSize[0], 2.0f);
    EXPECT_EQ(LightFlareNominal[0], 1);
    EXPECT_EQ(LightFlareDistort[0], 1);
    EXPECT_EQ(LightStarFilter[0], 3);
    // Whole degrees only: 12.4 becomes 12.
    EXPECT_EQ(LightFlareRotation[0], 12);
    // The sphere: at the light, with the key y; radius flare intensity x range; disabled.
    EXPECT_EQ(ObjType[1], OBJ_SPHERE);
    EXPECT_EQ(ObjPosX[1], 10.0f);
    // The sphere keeps the key's y, while the light itself stores the negated one.
    EXPECT_EQ(ObjPosY[1], 20.0f);
    EXPECT_NEAR(ObjRadius[1], 100.0f, 1e-3);
    EXPECT_EQ(ObjEnabled[1], 0);
    EXPECT_EQ(ObjCastShadow[1], 0);
    EXPECT_EQ(ObjTexture[1], 0);
    // The sphere carries copies of flare values: the star filter here, then the rotation and the
    // streak intensity, and last the number of the light it belongs to.
    EXPECT_EQ(ObjVolSpaceIdx[1], 3);
    EXPECT_EQ(ObjVolRampIdx[1], 12);
    EXPECT_EQ(ObjVolWave[1], 50);
    EXPECT_EQ(ObjVolLightIdx[1], 0);
}

TEST(SceneLights, FlareSphereOfItsOwn) {
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    s.Object("unten", kPlaneKey);
    s.Light("10 20 30 0 0 0 1 1 1",
            {"LightColor 100 50 25", "LgtIntensity 2", "LightType 1", "Falloff 0", "LightRange 500",
             "LensFlare 1", "FlareIntensity 0.2", "FlareDissolve 0.4", "LensFlareFade 24", "FlareRingSize 4",
             "FlareStarFilter 2", "ShadowType 1"});
    LoadText(s.End().str());
    // The whole light block became a sphere, so no entry of the light table is used, and
    // ObjVolLightIdx below is -1.
    EXPECT_EQ(LightCount, 0);
    ASSERT_EQ(ObjCount, 2);
    EXPECT_EQ(ObjType[1], OBJ_SPHERE);
    EXPECT_EQ(ObjPosY[1], 20.0f);
    EXPECT_NEAR(ObjRadius[1], 100.0f, 1e-3);
    EXPECT_EQ(ObjEnabled[1], 0);
    EXPECT_EQ(ObjVolLight[1], 1);
    EXPECT_EQ(ObjVolLightIdx[1], -1);
    // Ring size over the sphere's diameter: 4 / (2 x 100). The next value is the inverse of the
    // ring size, 1 / 4.
    EXPECT_NEAR(ObjVolStepRate[1], 4.0f / 200.0f, 1e-7);
    EXPECT_EQ(ObjVolInvRing[1], 0.25f);
    // The glow is one minus FlareDissolve: 1 - 0.4.
    EXPECT_NEAR(ObjGlow[1], 0.6f, 1e-6);
    // Colour x intensity x 256, thus 100 x 2 x 256 = 51200.
    EXPECT_EQ(ObjVolColR[1], 100.0f * 2 * 256);
    EXPECT_EQ(ObjVolSpaceIdx[1], 2);
    EXPECT_EQ(ObjVolRampIdx[1], 2);   // no rotation: the star filter
    EXPECT_NEAR(ObjVolWaveScale[1], 3.1415927f / 100.0f, 1e-7);
}

// A flare sphere takes no light: behind a full light table it is the same sphere, also when
// its range comes from an envelope, and the scene still loads whole.
TEST(SceneLights, FlareSphereBehindAFullLightTable) {
    // With 0 lights the table is empty, with MaxLights it is full when the flare block is read;
    // both runs must give the same sphere.
    for (int before : {0, MaxLights}) {
        SCOPED_TRACE(before);
        WorkDir dir;
        TablesGuard guard;
        SceneText s;
        s.Object("unten", kPlaneKey);
        for (int i = 0; i < before; ++i) s.PointLight(std::to_string(i) + " 0 0");
        // The range is an envelope with two keys, 100 at frame 0 and 300 at frame 100. The sphere
        // has one radius, taken at frame 0: 0.2 x 100 = 20.
        s.Light("10 20 30 0 0 0 1 1 1",
                {"LightColor 100 50 25", "LgtIntensity 2", "LightType 1", "Falloff 0", "LightRange (envelope)", "  1",
                 "  2", "  100", "  0 0 0 0 0", "  300", "  100 0 0 0 0", "  1", "LensFlare 1", "FlareIntensity 0.2",
                 "LensFlareFade 16", "ShadowType 1"});
        LoadText(s.End().str());
        EXPECT_EQ(LightCount, before);
        // Stays 1 behind a full table too: a block that needs no light entry must not count as a
        // light left out.
        EXPECT_EQ(SceneLoadedWhole, 1);
        const int o = 1;   // after the plane; the point lights have no flare spheres
        ASSERT_EQ(ObjCount, 2);
        EXPECT_EQ(ObjType[o], OBJ_SPHERE);
        EXPECT_EQ(ObjPosX[o], 10.0f);
        EXPECT_EQ(ObjPosY[o], 20.0f);
        EXPECT_EQ(ObjPosZ[o], 30.0f);
        EXPECT_NEAR(ObjRadius[o], 20.0f, 1e-4);   // flare intensity x the range of frame 0
        EXPECT_EQ(ObjVolLightIdx[o], -1);
        EXPECT_EQ(ObjVolColR[o], 100.0f * 2 * 256);
    }
}

TEST(SceneLights, RangeEnvelopeHoldsItsLastValue) {
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    // After "(envelope)" come the channel count, the key count, a value line and a frame line for
    // each key, and the end behaviour.
    s.Light("0 0 0 0 0 0 1 1 1",
            {"LightColor 255 255 255", "LgtIntensity 1", "LightType 1", "Falloff 0", "LightRange (envelope)", "  1",
             "  2", "  100", "  0 0 0 0 0", "  300", "  100 0 0 0 0", "  1", "ShadowType 1"});
    s.Light("0 0 0 0 0 0 1 1 1",
            {"LightColor 255 255 255", "LgtIntensity 1", "LightType 1", "Falloff 0", "LightRange (envelope)", "  1",
             "  1", "  250", "  0 0 0 0 0", "  1", "ShadowType 1"});
    LoadText(s.End().str());
    ASSERT_EQ(LightCount, 2);
    EXPECT_EQ(LightRangeFrame[0][0], 100.0f);
    // Straight line between the keys: halfway from 100 to 300.
    EXPECT_NEAR(LightRangeFrame[0][50], 200.0f, 1e-3);
    EXPECT_EQ(LightRangeFrame[0][100], 300.0f);
    EXPECT_EQ(LightRangeFrame[0][9999], 300.0f);   // not dark after the last key
    EXPECT_EQ(LightRange[0], 100.0f);
    // One key: that range for every frame.
    EXPECT_EQ(LightRangeFrame[1][0], 250.0f);
    EXPECT_EQ(LightRangeFrame[1][9999], 250.0f);
}

// ---- input the loader must survive ---------------------------------------------------------

std::string Plain(int objects, bool showField = true) {
    SceneText s;
    for (int i = 0; i < objects; ++i) s.Object("unten", kPlaneKey);
    // Leaving out End gives a text without a ShowField line, the case where the loader has to stop
    // at the end of the file.
    if (showField) s.End();
    return s.str();
}

// Removes the carriage returns, turning a CrLf text into an Lf one.
std::string Lf(std::string t) {
    std::string o;
    for (char c : t)
        if (c != '\r') o += c;
    return o;
}

// Keeps what stands before the first match. If the marker is not found, find gives npos and the
// whole text comes back uncut, so the marker must match what SceneText writes.
std::string Cut(const std::string& t, const char* at) { return t.substr(0, t.find(at)); }

// One damaged or unusual scene text together with the outcome it must have.
struct BadRow {
    const char* what;
    std::string text;
    // Expected table counts. The objects include mesh pivots and faces: 128 octaeders are 128 x 9
    // = 1152.
    int objects, lights, meshes;
    const char* report;   // a text the report must hold, or null for none
    int whole;            // SceneLoadedWhole: the objects built are the whole scene of the file
};

// Builds the texts one after the other and then lists them with their outcomes. A report does not
// by itself mean a partial load: bad parents and an overlong line are reported, yet the scene
// counts as whole.
std::vector<BadRow> BadRows() {
    SceneText light;
    light.Object("unten", kPlaneKey).PointLight("0 0 0", 100, {"LensFlare 1", "FlareIntensity 0.1"});
    SceneText cam;
    cam.Camera({{"0 0 0 0 0 0", 0}, {"10 0 0 0 0 0", 50}}).End();
    SceneText huge;
    // The key count claims 999999999 keys but only one follows, so the loader has to stop where
    // the text ends and not trust the number.
    huge.Line("AddNullObject N").Line("ShowObject").Line("ObjectMotion").Line("  9").Line("  999999999");
    huge.Line("  1 2 3").Line("  0");
    SceneText tooMany;
    // One object more than the table holds. The lights and meshes below go over their tables by
    // one in the same way, while the object table still has room.
    for (int i = 0; i < 4001; ++i) tooMany.Object("unten", kPlaneKey);
    tooMany.End();
    SceneText lights;
    for (int i = 0; i < 33; ++i) lights.PointLight("0 0 0");
    lights.End();
    SceneText meshes;
    for (int i = 0; i < 129; ++i) meshes.Object("octaeder", {0, 0, 0, 0, 0, 0, 2, 2, 2});
    meshes.End();
    SceneText parent;
    parent.Object("unten", kPlaneKey, {"ParentObject 7"}).Object("unten", kPlaneKey, {"ParentObject 1"});
    parent.Object("octaeder", {0, 0, 0, 0, 0, 0, 2, 2, 2});
    // These numbers do not fit in 32 bits; the plane must still be built.
    parent.Object("unten", kPlaneKey, {"ParentObject 99999999999", "ObjPolygonEdges 1",
                                       "ObjEdgeColor 99999999999 99999999999", "x", "y"});
    parent.End();
    SceneText foreign;
    // The names are no kind this loader builds, so the file gives no objects. That is a complete
    // load and not a reported problem.
    foreign.Line("LoadObject simple_cube.lwo").Line("LoadObjectLayer 1 10000000 cube.lwo").End();
    SceneText longLine;
    longLine.Line(std::string(5000, 'x')).Object("unten", kPlaneKey).End();
    SceneText missingShadowType;
    missingShadowType.Light("0 0 0 0 0 0 1 1 1", {"LightColor 1 1 1", "LgtIntensity 1", "LightType 1", "Falloff 0"});
    // Lines lost from the middle of a file: an object's key and options run into the next
    // object, a light's body into the next light.
    SceneText lostLines;
    lostLines.Object("unten", kPlaneKey).Object("sphere", {0, 0, 0, 0, 0, 0, 2, 2, 2}).Object("unten", kPlaneKey);
    std::string lost = lostLines.End().str();
    const size_t cut = lost.find("EndBehavior");
    lost.erase(cut, lost.find("LoadObject", cut) - cut);
    SceneText lightIntoLight;
    // The first light has no lines after its motion, so the second AddLight stands where
    // LightColor should be; only one of the two lights is expected.
    lightIntoLight.Light("0 0 0 0 0 0 1 1 1", {}).PointLight("0 0 0").End();
    SceneText shuffledOptions;
    // The stray line stands among the first plane's options and is reported, but reading finds its
    // way back and both planes are built.
    shuffledOptions.Object("unten", kPlaneKey, {"ShowObject 6 7"}).Object("unten", kPlaneKey).End();
    return {
        {"no ShowField: stop at the end of the file", Plain(2, false), 2, 0, 0, "without a ShowField", 0},
        {"empty file", "", 0, 0, 0, "without a ShowField", 0},
        {"LF line ends", Lf(Plain(3)), 3, 0, 0, nullptr, 1},
        {"object block cut after its key", Cut(Plain(1), "EndBehavior"), 1, 0, 0, "without a ShowField", 0},
        {"light block cut", Cut(light.str(), "LgtIntensity"), 1, 1, 0, "ShadowType", 0},
        {"camera block cut", Cut(cam.str(), "CameraSetting 3"), 0, 0, 0, "without a ShowField", 0},
        {"a key count far beyond the keys", huge.str(), 1, 0, 0, "ends early", 0},
        {"4001 objects", tooMany.str(), 4000, 0, 0, "4001 objects against the 4000 of the object table: 1 left out",
         0},
        {"33 lights", lights.str(), 0, 32, 0, "33 lights against the 32 of the light table: 1 left out", 0},
        {"129 meshes", meshes.str(), 128 * 9, 0, 128, "129 meshes against the 128 of the mesh table: 1 left out", 0},
        {"parent that does not exist", parent.str(), 12, 0, 1, "does not exist", 1},
        {"names of another program", foreign.str(), 0, 0, 0, nullptr, 1},
        {"a line longer than the buffer", longLine.str(), 1, 0, 0, "were cut", 1},
        {"light block without ShadowType", missingShadowType.str(), 0, 1, 0, "ShadowType", 0},
        {"lines lost between two objects", lost, 2, 0, 0, "is damaged: line 9 holds \"ShowObject 6 7\"", 0},
        {"a light's body lost", lightIntoLight.str(), 0, 1, 0, "is damaged: line 11 holds \"AddLight\" where the light's LightColor line belongs", 0},
        {"an unknown line among the options", shuffledOptions.str(), 2, 0, 0,
         "is damaged: line 9 holds \"ShowObject 6 7\" where the object's ShadowOptions line belongs", 0},
    };
}

TEST(SceneBadInput, EachHasAClearOutcome) {
    for (const BadRow& r : BadRows()) {
        WorkDir dir;
        TablesGuard guard;
        SCOPED_TRACE(r.what);
        LoadText(r.text);
        EXPECT_EQ(ObjCount, r.objects);
        EXPECT_EQ(LightCount, r.lights);
        EXPECT_EQ(MeshCount, r.meshes);
        if (r.report) {
            EXPECT_TRUE(SceneReported(r.report)) << SceneLastReport();
        } else {
            // A null report means that the load must stay silent, not just that the text does not
            // matter.
            EXPECT_EQ(SceneReportCount(), 0) << SceneLastReport();
        }
        EXPECT_EQ(SceneLoadedWhole, r.whole);
        // Whatever the input was, a positive parent must name an object that has a path; code that
        // follows the parent reads ObjFrameX at that number minus one.
        for (int i = 0; i < ObjCount; ++i) EXPECT_TRUE(ObjParent[i] <= 0 || ObjFrameX[ObjParent[i] - 1]) << i;
    }
}

// Loads the same scene twice, with CrLf and with Lf line ends. The options and keys differ from
// the defaults, so a value that was not read would show up.
TEST(SceneBadInput, LfFilesReadLikeCrLfFiles) {
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    s.Object("untenc links", {1, 2, 3, 0, 0, 0, 10, 0, 20}, {"ObjDissolve 0.5", "PolygonSize 0.25"}, 3);
    s.Object("sphere", {1, 2, 3, 0, 0, 0, 4, 4, 4});
    s.Camera({{"0 10 0 5 6 7", 0}, {"100 10 0 5 6 7", 40}});
    s.End();
    LoadText(s.str());
    // Saved before the second load overwrites the tables.
    const int n = ObjCount;
    // Camera frame 20 lies between the keys at 0 and 40, so it depends on both of them having been
    // read.
    const float pos = ObjPosX[0], glow = ObjGlow[0], cam = CamFrameX[20];
    const int mirror = ObjMirror[0];
    LoadText(Lf(s.str()));
    EXPECT_EQ(ObjCount, n);
    EXPECT_EQ(ObjPosX[0], pos);
    EXPECT_EQ(ObjGlow[0], glow);
    EXPECT_EQ(ObjMirror[0], mirror);
    EXPECT_EQ(CamFrameX[20], cam);
    // Without this, two loads that both built nothing would also compare as equal.
    EXPECT_EQ(n, 2);
}

TEST(SceneBadInput, MissingSceneFileGivesAnEmptyScene) {
    WorkDir dir;
    TablesGuard guard;
    Load("scn\\none\\none.lws");
    EXPECT_EQ(ObjCount, 0);
    EXPECT_TRUE(SceneReported("does not open"));
    EXPECT_EQ(CamFrameZoom[0], 1.0f);   // the end pass still ran
}

TEST(SceneBadInput, ForeignScenesLoadWithoutBuildingObjects) {
    const std::string dirName = std::string(LF_TESTDATA_DIR) + "/lightwave-foreign";
    // The scenes live in the folder beside the sources, which a clone of its own lacks.
    if (!fs::is_directory(dirName)) GTEST_SKIP() << "no test data: " << dirName << " is not there";
    const char* files[] = {"move_x_oldformat_56.lws", "move_x_oldformat_6.lws", "move_xz_spline.lws",
                           "move_y_pre_ofrep_post_osc.lws"};
    for (const char* f : files) {
        WorkDir dir;
        TablesGuard guard;
        SCOPED_TRACE(f);
        // The copy goes into the work folder under a fixed name, which Load then opens by its
        // relative path.
        fs::copy_file(dirName + "/" + f, dir.path() / "foreign.lws");
        Load("foreign.lws");
        // ".lwo" names match no kind; a zero-size flare is not built, an empty object holds its place.
        EXPECT_LE(ObjCount, LightCount);
        for (int i = 0; i < ObjCount; ++i) EXPECT_EQ(ObjType[i], OBJ_NULL);
        EXPECT_EQ(MeshCount, 0);
        EXPECT_LE(LightCount, 1);
        for (int l = 0; l < LightCount; ++l) EXPECT_EQ(LightFlareObj[l], -1);
    }
}

}  // namespace

namespace {

using namespace scenetest;

// The hooks are plain function pointers without arguments, so their results have to go into
// globals; the test sets the two counters to zero before it loads.
int g_screens, g_loaded, g_objectsAtLoaded;
void CountScreen() { ++g_screens; }
// Notes the object count at the moment of the call, which proves that the hook runs after all
// objects are in the table and not just at some point of the load.
void CountLoaded() {
    ++g_loaded;
    g_objectsAtLoaded = ObjCount;
}

TEST(SceneHooks, LoadingScreenEveryEighthObjectAndOneLoadedCall) {
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    for (int i = 0; i < 17; ++i) s.Object("unten", {0, 0, 0, 0, 0, 0, 10, 0, 10});
    s.Envelope("FogMaxDist (envelope)", {{"900", "0 0 0 0 0"}});   // a read fog block counts too (17: no)
    s.End();
    g_screens = g_loaded = 0;
    // The hooks the engine has (the renderer marks every object moved, a run's loading
    // screen) go back afterwards.
    void (*const screenHook)() = LoadingScreenHook;
    void (*const loadedHook)() = SceneLoadedHook;
    // The first load runs without a loading screen, so the null pointer must be tolerated.
    LoadingScreenHook = nullptr;
    LoadText(s.str());   // no loading screen: nothing is drawn, nothing fails
    EXPECT_EQ(ObjCount, 17);
    LoadingScreenHook = CountScreen;
    SceneLoadedHook = CountLoaded;
    LoadText(s.str());
    // Put back before the checks, so that the tests after this one get the engine's own hooks
    // whatever the outcome here.
    LoadingScreenHook = screenHook;
    SceneLoadedHook = loadedHook;
    EXPECT_EQ(g_screens, 2);   // after objects 8 and 16
    EXPECT_EQ(g_loaded, 1);
    EXPECT_EQ(g_objectsAtLoaded, 17);
}

}  // namespace

namespace {

using namespace scenetest;

// The benchmark scene cut short, with lines dropped or doubled: whatever is left loads
// inside the tables.
TEST(SceneBadInput, DamagedCopiesOfTheDemoSceneStayInsideTheTables) {
    const std::string demo = std::string(LF_SOURCE_DIR) + "/demo";
    std::ifstream in(demo + "/scn/demo/demo.lws", std::ios::binary);
    // Read in binary mode so that the line ends reach the loader exactly as they are in the file.
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> lines;
    for (size_t p = 0; p < text.size();) {
        size_t e = text.find('\n', p);
        // A last line without a line end: e is set to the last character, so the line is taken
        // whole and p reaches the size, which ends the loop.
        if (e == std::string::npos) e = text.size() - 1;
        lines.push_back(text.substr(p, e + 1 - p));
        p = e + 1;
    }
    // Also catches a demo scene that did not open. Its text would be empty, and rnd would then
    // take a remainder by zero.
    ASSERT_GT(lines.size(), 300u);
    // A fixed seed and a generator written out here give the same damage on every platform, so a
    // failing round can be repeated by its number.
    uint32_t seed = 12345;
    auto rnd = [&seed](uint32_t n) {
        seed = seed * 214013u + 2531011u;
        // Yields 15 bits, 0 to 32767, before the remainder, so a cut never falls beyond the first
        // 32768 characters of the text.
        return ((seed >> 16) & 0x7FFF) % n;
    };
    for (int v = 0; v < 40; ++v) {
        std::string damaged;
        const int kind = v % 3;
        if (kind == 0) {
            // Cuts at any character, so the last line may be torn in the middle.
            damaged = text.substr(0, rnd((uint32_t)text.size()));
        } else {
            for (const std::string& l : lines) {
                // Drawn once per line for both kinds; below 4 out of 100 means that about one line
                // in 25 is hit.
                const uint32_t r = rnd(100);
                if (kind == 1 && r < 4) continue;                   // a line dropped
                damaged += l;
                if (kind == 2 && r < 4) damaged += l;               // a line doubled
            }
        }
        WorkDir dir;
        TablesGuard guard;
        // The destination is relative, so this must come after WorkDir has been set up.
        fs::copy(demo + "/Objects", "Objects", fs::copy_options::recursive);
        SCOPED_TRACE(v);
        LoadText(damaged);
        // How much is built depends on the damage, so only limits are checked here, with ASSERT
        // because the loops below index by these counts.
        ASSERT_LE(ObjCount, MaxObjects);
        ASSERT_LE(LightCount, MaxLights);
        for (int i = 0; i < ObjCount; ++i) ASSERT_TRUE(ObjParent[i] <= 0 || ObjFrameX[ObjParent[i] - 1]) << i;
        for (int l = 0; l < LightCount; ++l) {
            ASSERT_TRUE(LightParent[l] <= 0 || ObjFrameX[LightParent[l] - 1]) << l;
            // A flare must point at an object that exists; -1 for no flare passes as well.
            ASSERT_TRUE(LightFlareObj[l] < ObjCount);
        }
    }
}

}  // namespace

namespace {

using namespace scenetest;

// A flare sphere of size 0 is not built, but an empty object takes its number: every later
// object keeps the number its side-file records are kept under, and the scene loads whole.
TEST(SceneLights, FlareSpheresOfSizeZeroKeepTheNumbering) {
    struct Row {
        const char* what;
        std::vector<std::string> flare;   // the zero-sized light's flare lines
    };
    const Row rows[] = {
        {"a flare sphere of its own", {"LensFlare 1", "FlareIntensity 0", "LensFlareFade 16"}},
        {"a light's lens flare", {"LensFlare 1", "FlareIntensity 0"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        WorkDir dir;
        TablesGuard guard;
        SceneText s;
        s.Object("unten", kPlaneKey);
        // The zero-sized flare stands before a normal flare and another plane, so a number that
        // was skipped would shift the later ones.
        s.PointLight("1 2 3", 100, r.flare);
        s.PointLight("4 5 6", 100, {"LensFlare 1", "FlareIntensity 0.1"});
        s.Object("unten", {7, 8, 9, 0, 0, 0, 10, 0, 10});
        LoadText(s.End().str());
        EXPECT_EQ(SceneLoadedWhole, 1);
        EXPECT_TRUE(SceneReported("an empty object holds its place")) << SceneLastReport();
        // The own flare sphere stands where the light block is; a lens flare's sphere after all objects.
        const bool own = r.flare.size() == 3;
        // Own sphere: plane 0, empty 1, plane 2. Lens flare: plane 0, plane 1, empty 2. In both
        // cases the second light's sphere is object 3, because the spheres of lens flares are
        // added after the objects of the file.
        const int empty = own ? 1 : 2, plane = own ? 2 : 1;
        ASSERT_EQ(ObjCount, 4);
        EXPECT_EQ(ObjType[empty], OBJ_NULL);
        EXPECT_EQ(ObjPosX[plane], 7.0f);
        const int light = own ? 0 : 1;   // the flare of the second light
        EXPECT_EQ(LightFlareObj[light], 3);
        EXPECT_EQ(ObjType[3], OBJ_SPHERE);
        EXPECT_EQ(ObjPosX[3], 4.0f);
    }
}

// A null object without keys has a defined path: where it was made, for every frame.
TEST(SceneNulls, WithoutKeysItStaysAtTheOrigin) {
    WorkDir dir;
    TablesGuard guard;
    SceneText s;
    s.Null("N", {});
    LoadText(s.End().str());
    ASSERT_EQ(ObjCount, 1);
    // The path pointers must be set before the loop below reads through them.
    ASSERT_TRUE(ObjFrameX[0] && ObjFrameY[0] && ObjFrameZ[0]);
    // Checks every frame, not only the first, since an unfilled path could hold anything; ASSERT
    // stops at the first wrong frame and so avoids thousands of messages.
    for (int f = 0; f < MaxFrames; ++f) {
        ASSERT_EQ(ObjFrameX[0][f], 0.0f) << f;
        ASSERT_EQ(ObjFrameY[0][f], 0.0f) << f;
        ASSERT_EQ(ObjFrameZ[0][f], 0.0f) << f;
    }
    EXPECT_TRUE(SceneReported("null object 0 without keys: it stays at the origin")) << SceneLastReport();
}

}  // namespace
