// The shipped scenes: they load without a warning, together use every kind of object,
// light and animation, and their side files are what their ".sides" sources say.
// LF_WRITE_DEMO_SIDEFILES=1 rewrites the side files in demo/ from the sources.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "app/MeshRotation.h"
#include "render/raymoveprimitive.h"
#include "scene/SideFiles.h"
#include "scene_test_util.h"

namespace {

using namespace scenetest;

const std::string kDemo = std::string(LF_SOURCE_DIR) + "/demo";

struct Ext {
    const char* ext;
    int values;
    bool isFloat;
};
const Ext kExts[] = {{".tex", 1, false}, {".tet", 1, false}, {".tx1", 1, true},  {".tx2", 1, true},  {".ty1", 1, true},
                     {".ty2", 1, true},  {".gen", 1, false}, {".glo", 1, false}, {".bum", 1, false}, {".bup", 2, true},
                     {".bxy", 2, true},  {".pho", 1, true},  {".phm", 1, false}, {".dii", 1, true},  {".dim", 1, false},
                     {".shg", 1, false}, {".pht", 2, false}, {".dft", 2, false}, {".bmn", 1, false}, {".mir", 1, false},
                     {".add", 1, true},  {".ani", 1, false}, {".rad", 1, true},  {".rd1", 1, false}, {".rd2", 1, false},
                     {".rd3", 1, false}, {".ltex", 1, false}, {".lglo", 1, false}, {".lmir", 1, false},
                     {".uvt", 8, true}};

// A copy of the run folder's scene sources, without side files.
void CopySources(const std::string& scene) {
    fs::create_directories("scn/" + scene);
    for (const char* ext : {".lws", ".cfg", ".sides"})
        fs::copy_file(kDemo + "/scn/" + scene + "/" + scene + ext, "scn/" + scene + "/" + scene + ext);
    fs::copy(kDemo + "/Objects", "Objects", fs::copy_options::recursive);
}

std::string SceneName(const std::string& scene) { return "scn\\" + scene + "\\" + scene + ".lws"; }

// The side files the scene's ".sides" source describes, over the defaults of its objects.
std::map<std::string, std::vector<uint8_t>> BuildSideFiles(const std::string& scene) {
    Load(SceneName(scene));
    LoadSceneSideFiles();
    SaveSceneSideFiles();
    std::map<std::string, std::vector<uint8_t>> files;
    const std::string stem = "scn/" + scene + "/" + scene;
    for (const Ext& e : kExts) files[e.ext] = ReadBytes(stem + e.ext);
    std::ifstream src(stem + ".sides");
    std::string line;
    int lineNo = 0;
    while (std::getline(src, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        std::istringstream in(line);
        std::string ext;
        int first = -1, last = -1;
        in >> ext >> first >> last;
        const Ext* e = nullptr;
        for (const Ext& x : kExts)
            if (ext == x.ext) e = &x;
        EXPECT_NE(e, nullptr) << stem << ".sides line " << lineNo;
        if (!e) continue;
        std::vector<double> v((size_t)e->values);
        for (double& d : v) in >> d;
        EXPECT_FALSE(in.fail()) << stem << ".sides line " << lineNo;
        const int base = ext[1] == 'l' ? LightObjStart : 0;
        EXPECT_TRUE(first >= base && first <= last && last < ObjCount) << stem << ".sides line " << lineNo;
        std::vector<uint8_t>& bytes = files[ext];
        for (int i = std::max(first, base); i <= last && i < ObjCount; ++i)
            for (int k = 0; k < e->values; ++k) {
                uint32_t bits;
                if (e->isFloat) {
                    const float f = (float)v[(size_t)k];
                    std::memcpy(&bits, &f, 4);
                } else {
                    bits = (uint32_t)(int32_t)v[(size_t)k];
                }
                const size_t at = (size_t)(4 * ((i - base) * e->values + k));
                for (int b = 0; b < 4; ++b) bytes[at + (size_t)b] = (uint8_t)(bits >> (8 * b));
            }
    }
    return files;
}

class DemoScenes : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoScenes, SideFilesAreBuiltFromTheirSources) {
    const std::string scene = GetParam();
    WorkDir dir;
    TablesGuard guard;
    CopySources(scene);
    const auto files = BuildSideFiles(scene);
    const bool write = std::getenv("LF_WRITE_DEMO_SIDEFILES") != nullptr;
    for (const auto& [ext, bytes] : files) {
        const std::string shipped = kDemo + "/scn/" + scene + "/" + scene + ext;
        if (write) {
            std::ofstream(shipped, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
            continue;
        }
        EXPECT_EQ(ReadBytes(shipped), bytes) << shipped << " is not what " << scene
                                             << ".sides gives (LF_WRITE_DEMO_SIDEFILES=1 rebuilds it)";
    }
}

TEST_P(DemoScenes, LoadWithoutWarningsAndStayInsideTheTables) {
    const std::string scene = GetParam();
    WorkDir dir;
    TablesGuard guard;
    CopySources(scene);
    for (const Ext& e : kExts)
        fs::copy_file(kDemo + "/scn/" + scene + "/" + scene + e.ext, "scn/" + scene + "/" + scene + e.ext);
    ResetEngineSettings();
    ASSERT_TRUE(ReadSceneConfigFile(("scn/" + scene + "/" + scene + ".cfg").c_str()));
    const int length = EngineSettings.lengthframe;
    EXPECT_GE(length, 300);
    EXPECT_EQ(EngineSettings.framestep, 1);
    Load(SceneName(scene));
    EXPECT_EQ(SceneLoadedWhole, 1);   // its side files belong to the objects built
    LoadSceneSideFiles();
    EXPECT_EQ(SceneReportCount(), 0) << SceneLastReport();
    for (int i = 0; i < ObjCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ObjParent[i] <= 0 || ObjType[ObjParent[i] - 1] == OBJ_NULL);
        EXPECT_GE(ObjTexture[i], 0);
        EXPECT_LE(ObjTexture[i], 20);   // the last picture of the texture pool
        EXPECT_TRUE(std::isfinite(ObjPosX[i]) && std::isfinite(ObjPosY[i]) && std::isfinite(ObjPosZ[i]));
    }
    // The camera keeps to the room for the whole run, and the animation moves.
    float minX = 1e9f, maxX = -1e9f;
    for (int f = 0; f <= length; ++f) {
        EXPECT_LT(std::fabs(CamFrameX[f]), 1200.0f) << f;
        EXPECT_LT(std::fabs(CamFrameZ[f]), 1800.0f) << f;
        EXPECT_GT(-CamFrameY[f], 100.0f) << f;
        minX = std::min(minX, CamFrameX[f]);
        maxX = std::max(maxX, CamFrameX[f]);
    }
    EXPECT_GT(maxX - minX, 500.0f);
    // The loop closes: the last frame of the run is where the first one starts.
    EXPECT_NEAR(CamFrameX[length - 1], CamFrameX[0], 20.0f);
    EXPECT_NEAR(CamFrameZ[length - 1], CamFrameZ[0], 20.0f);
}

// The parts the result browser names in the timeline follow each other without a gap from
// the run's first frame to its last.
TEST_P(DemoScenes, DescriptionPartsCoverTheRun) {
    const std::string scene = GetParam();
    TablesGuard guard;
    ResetEngineSettings();
    ASSERT_TRUE(ReadSceneConfigFile((kDemo + "/scn/" + scene + "/" + scene + ".cfg").c_str()));
    const int start = EngineSettings.startframe, length = EngineSettings.lengthframe;
    std::ifstream in(kDemo + "/scn/" + scene + "/" + scene + ".sdf");
    std::vector<std::pair<int, int>> parts;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "[ScenePart]") parts.emplace_back(-1, -1);
        if (parts.empty()) continue;
        if (line.rfind("FirstFrame=", 0) == 0) parts.back().first = std::atoi(line.c_str() + 11);
        if (line.rfind("LastFrame=", 0) == 0) parts.back().second = std::atoi(line.c_str() + 10);
    }
    ASSERT_FALSE(parts.empty()) << scene;
    int next = start;
    for (const auto& [first, last] : parts) {
        EXPECT_EQ(first, next) << scene;
        EXPECT_GE(last, first) << scene;
        next = last + 1;
    }
    EXPECT_EQ(next, start + length) << scene << ": the last part ends elsewhere than the run";
}

// How far the eye keeps from the bounds of every object: far more than the distance of 1
// between the eye and its view plane, so that no eye ray starts inside an object or on its
// surface.
constexpr float kEyeClearance = 20.0f;

// An object's box with y upwards, as the scene file gives it (the box keeps planes and
// cylinders in the negated sense of the ray frame).
struct Box {
    float lo[3], hi[3];
};
Box SceneBox(int i) {
    Box b{{ObjBoxMinX[i], ObjBoxMinY[i], ObjBoxMinZ[i]}, {ObjBoxMaxX[i], ObjBoxMaxY[i], ObjBoxMaxZ[i]}};
    const int t = ObjType[i];
    if (t != OBJ_SPHERE && t != OBJ_ELLIPSOID && t != OBJ_ELLIPSOID_BOX && t < OBJ_TRIANGLE) {
        b.lo[1] = -ObjBoxMaxY[i];
        b.hi[1] = -ObjBoxMinY[i];
    }
    return b;
}
// The eye's distance outside the box; negative inside (minus the depth to the nearest face).
float OutsideBy(const Box& b, const float e[3]) {
    float out = 0, in = 1e30f;
    for (int a = 0; a < 3; ++a) {
        const float d = std::max(b.lo[a] - e[a], e[a] - b.hi[a]);
        if (d > 0) out += d * d;
        in = std::min(in, -d);
    }
    return out > 0 ? std::sqrt(out) : -in;
}

// Over the whole run, at every frame and between frames (a real-time run takes any frame
// time), with the objects moved as the frame moves them: the eye keeps outside the box of
// every solid object, of every face and of every mesh as a whole, and inside the box of an
// inverted one (a dome seen from within), each by the clearance.
TEST_P(DemoScenes, TheEyeKeepsClearOfEveryObjectForTheWholeRun) {
    const std::string scene = GetParam();
    WorkDir dir;
    TablesGuard guard;
    CopySources(scene);
    ResetEngineSettings();
    ASSERT_TRUE(ReadSceneConfigFile(("scn/" + scene + "/" + scene + ".cfg").c_str()));
    const int start = EngineSettings.startframe, length = EngineSettings.lengthframe;
    Load(SceneName(scene));
    ASSERT_EQ(SceneLoadedWhole, 1);
    int checked = 0, worstFrame = -1, worstObj = -1;
    float worst = 1e30f;
    for (int f = start; f < start + length; ++f)
        for (float part : {0.0f, 0.5f}) {
            MovePrimitives(f, 1, 0, float(f) + part);
            AnimatePolygonObjects(float(f) + part);
            const float eye[3] = {EyeX, -EyeY, EyeZ};
            auto check = [&](const Box& b, bool inverted, int obj) {
                const float clear = inverted ? -OutsideBy(b, eye) : OutsideBy(b, eye);
                ++checked;
                if (clear < worst) worst = clear, worstFrame = f, worstObj = obj;
                EXPECT_GT(clear, kEyeClearance) << scene << ": frame " << f + part << ", object " << obj
                                                << " (type " << ObjType[obj] << "), eye " << eye[0] << " "
                                                << eye[1] << " " << eye[2];
            };
            for (int i = 0; i < ObjCount; ++i)
                if (ObjEnabled[i] && ObjYSign(ObjType[i]) != 0) check(SceneBox(i), ObjFactor[i] == -1.0f, i);
            for (int m = 0; m < MeshCount; ++m) {
                Box u{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
                for (int i = MeshFirstObj[m]; i < MeshLastObj[m]; ++i) {
                    const Box b = SceneBox(i);
                    for (int a = 0; a < 3; ++a) u.lo[a] = std::min(u.lo[a], b.lo[a]), u.hi[a] = std::max(u.hi[a], b.hi[a]);
                }
                check(u, false, MeshFirstObj[m]);
            }
        }
    EXPECT_GT(checked, 2 * length * 20);
    std::printf("%s: the eye keeps %.1f from the nearest bounds (frame %d, object %d)\n", scene.c_str(), worst,
                worstFrame, worstObj);
}

INSTANTIATE_TEST_SUITE_P(Shipped, DemoScenes, ::testing::Values("demo", "atrium"));

TEST(DemoScenesTogether, UseEveryKindOfObjectLightAndAnimation) {
    std::set<int> types, meshFaces;
    std::set<std::string> seen;
    int slices = 0;
    for (const char* scene : {"demo", "atrium"}) {
        WorkDir dir;
        TablesGuard guard;
        CopySources(scene);
        for (const Ext& e : kExts)
            fs::copy_file(kDemo + "/scn/" + scene + "/" + scene + e.ext,
                          std::string("scn/") + scene + "/" + scene + e.ext);
        Load(SceneName(scene));
        LoadSceneSideFiles();
        for (int i = 0; i < ObjCount; ++i) {
            types.insert(ObjType[i]);
            slices += ObjSliceStart[i] == 64;
            if (ObjType[i] >= 12 && ObjType[i] <= 14) seen.insert(ObjFactor[i] == 0.0f ? "inverted disc" : "disc");
            if ((ObjType[i] >= 5 && ObjType[i] <= 7) || ObjType[i] == 1 || ObjType[i] == 11)
                if (ObjFactor[i] == -1.0f) seen.insert("inverted solid");
            if (ObjMirror[i] > 0) seen.insert("mirror");
            if (ObjParent[i] > 0) seen.insert("parent");
            if (ObjTexture[i] > 0) seen.insert("textured");
            if (ObjMatBmn[i] == 1) seen.insert("bump texture");
            if (ObjMatBmn[i] > 1) seen.insert("bump waves");
            if (ObjBoolKind[i] == 1) seen.insert("boolean cutter");
            if (ObjBoolKind[i] == 2) seen.insert("boolean body");
            if (ObjGlow[i] > 0 && ObjEnabled[i]) seen.insert("glow");
            if (ObjType[i] == 1 && !ObjEnabled[i] && ObjVolLightIdx[i] == -1) seen.insert("flare sphere");
            if (ObjType[i] == 2 && ObjInnerBox[i][1] - ObjInnerBox[i][0] > 0.7f * (ObjBoxMaxX[i] - ObjBoxMinX[i]))
                seen.insert("b2 plane");
        }
        for (int m = 0; m < MeshCount; ++m) meshFaces.insert(MeshLastObj[m] - MeshFirstObj[m]);
        for (int l = 0; l < LightCount; ++l) {
            seen.insert(LightSizeX[l] > 1 || LightSizeY[l] > 1 || LightSizeZ[l] > 1 ? "area light" : "point light");
            if (LightFlareObj[l] >= 0) seen.insert("lens flare");
            if (LightParent[l] > 0) seen.insert("light parent");
        }
        if (CamFrameZoom[0] != CamFrameZoom[150]) seen.insert("zoom envelope");
        if (FogMaxDist[0] != FogMaxDist[150]) seen.insert("fog envelope");
        if (CamFrameH[0] != CamFrameH[100]) seen.insert("camera path");
    }
    for (int t : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17}) EXPECT_TRUE(types.count(t)) << "type " << t;
    EXPECT_EQ(slices, 6);   // one volume
    // Octahedron 8, cube 6, prop 8, torus 64, crystal 18, obelisk 9.
    for (int f : {6, 8, 9, 18, 64}) EXPECT_TRUE(meshFaces.count(f)) << f << " faces";
    for (const char* k : {"disc", "inverted disc", "inverted solid", "mirror", "parent", "textured", "bump texture",
                          "bump waves", "boolean cutter", "boolean body", "glow", "flare sphere", "b2 plane",
                          "area light", "point light", "lens flare", "light parent", "zoom envelope", "fog envelope",
                          "camera path"})
        EXPECT_TRUE(seen.count(k)) << k;
}

}  // namespace

namespace {

using namespace scenetest;

// What the benchmark scene's lines give, worked out by hand from demo.lws.
TEST(DemoSceneTables, HoldWhatTheSceneSays) {
    WorkDir dir;
    TablesGuard guard;
    CopySources("demo");
    for (const Ext& e : kExts) fs::copy_file(kDemo + "/scn/demo/demo" + e.ext, std::string("scn/demo/demo") + e.ext);
    FreeBuffers();
    ResetSceneTables();
    ResetEngineSettings();
    ResetSceneReports();
    EngineSettings.arealightmaxnodes = 16;
    LoadScene(0.0f);   // the settings' default scene is the benchmark scene
    LoadSceneSideFiles();
    ASSERT_EQ(ObjCount, 132);
    ASSERT_EQ(LightCount, 3);
    EXPECT_EQ(LightObjStart, 130);
    EXPECT_EQ(MeshCount, 3);
    EXPECT_EQ(PolyCount, 8 + 64 + 18);

    struct Obj { int i, type; float box[6]; float posY, factor; int mirror, parent, texture; };
    const float w = 0.01f, cy = 60.0f * 0.5263157894736842f;
    const Obj objs[] = {
        {97, 2, {-1200, 1200, 0, 0, -1800, 1800}, 0, 1, 56, -1, 1},                   // floor, glossy
        {98, 12, {-1200, 1200, -900, -900, -1800, 1800}, -900, 0, 0, -1, 3},          // ceiling with a hole
        {104, 12, {-450, 450, -2, -2, -450, 450}, -2, 1, 179, -1, 11},                // the pool
        {109, 6, {-785 - w, -655 + w, -900, 0, -1215 - w, -1085 + w}, -450, 1, 0, -1, 2},   // a pillar
        {113, 7, {-720, 720, -870 - cy - w, -870 + cy + w, -1180 - w, -1120 + w}, 870, 1, 0, -1, 4},   // a beam
        {117, 1, {-180, 180, 82, 442, -180, 180}, 262, 1, 217, -1, 20},                // the mirror sphere
        {118, 1, {325, 435, 55, 165, -55, 55}, 110, 1, 102, 94, 16},                  // a dancer on null 93
        {122, 11, {-846.6f, -673.4f, 13.4f, 186.6f, -86.6f, 86.6f}, 100, 1, 0, -1, 7},   // the dice
        {123, 11, {440, 1080, 0, 320, -320, 320}, 0, 1, 128, -1, 20},                  // the dome
        {124, 10, {-150, 150, 580, 700, -150, 150}, 640, 1, 153, 96, 11},             // the lens on null 95
        {127, 1, {-20, 20, 300, 340, -565, -525}, 320, 1, 0, 97, 5},                 // in the wisp's ball, on null 96
        {128, 1, {-20, 20, 300, 340, -675, -635}, 320, 1, 0, 97, 5},                 // and behind its centre
        {129, 3, {-700, -700, -650, 0, -600, 200}, -325, 1, 0, -1, 9},               // the leaf screen
    };
    for (const Obj& o : objs) {
        SCOPED_TRACE(o.i);
        EXPECT_EQ(ObjType[o.i], o.type);
        const float box[6] = {ObjBoxMinX[o.i], ObjBoxMaxX[o.i], ObjBoxMinY[o.i], ObjBoxMaxY[o.i], ObjBoxMinZ[o.i],
                              ObjBoxMaxZ[o.i]};
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[k], o.box[k], 1e-3) << "box " << k;
        EXPECT_FLOAT_EQ(ObjPosY[o.i], o.posY);
        EXPECT_EQ(ObjFactor[o.i], o.factor);
        EXPECT_EQ(ObjMirror[o.i], o.mirror);
        EXPECT_EQ(ObjParent[o.i], o.parent);
        EXPECT_EQ(ObjTexture[o.i], o.texture);
    }
    EXPECT_EQ(ObjType[93], OBJ_NULL);
    EXPECT_NEAR(ObjCoefC[98], 360000.0f / 810000.0f, 1e-6);   // half axes 600 and 900
    EXPECT_NEAR(ObjInvRadY[124], 194400.0f / 14400.0f, 1e-3);
    EXPECT_EQ(ObjMatBmn[97], 1);
    EXPECT_EQ(ObjActTexture[97][ACT_BUMP], 6);
    EXPECT_NEAR(ObjTexScaleX[97], 768.0f / 2400.0f, 1e-6);

    // Lights: the key light, the panel (an area light along x), the wisp with its flare.
    EXPECT_EQ(LightPosY[0], -1180.0f);
    EXPECT_EQ(LightRange[0], 5200.0f);
    EXPECT_EQ(LightType[0], 1);
    EXPECT_EQ(LightFlareObj[0], -1);
    EXPECT_EQ(LightSizeX[0], 500.0f);
    EXPECT_EQ(LightSizeZ[0], 500.0f);
    EXPECT_EQ(LightAreaSamples[0], 16);   // a grid of 4 x 4, at most arealightmaxnodes
    EXPECT_EQ(ObjMatGen[129], 3);          // seen through and letting the light through
    EXPECT_EQ(ObjMatShg[129], 9);
    EXPECT_EQ(LightSizeX[1], 420.0f);
    EXPECT_EQ(LightAreaSamples[1], 3);
    EXPECT_EQ(LightFlareObj[2], 131);
    EXPECT_EQ(LightParent[2], 97);
    EXPECT_EQ(LightFlareFade[2], 1);
    EXPECT_NEAR(ObjRadius[131], 0.045f * 2800.0f, 1e-3);
    EXPECT_FLOAT_EQ(ObjPosY[131], 320.0f);
    // The ember: a flare sphere of its own, a glow sphere (fade 16 without 8).
    EXPECT_EQ(ObjType[130], OBJ_SPHERE);
    EXPECT_EQ(ObjEnabled[130], 0);
    EXPECT_EQ(ObjVolLightIdx[130], -1);
    EXPECT_EQ(ObjVolLight[130], 0);
    EXPECT_NEAR(ObjRadius[130], 100.0f, 1e-3);
    EXPECT_NEAR(ObjGlow[130], 0.6f, 1e-6);

    // Camera, zoom and fog.
    EXPECT_EQ(CamFrameY[0], -380.0f);
    EXPECT_EQ(CamFrameZ[0], 1650.0f);
    EXPECT_EQ(CamFrameH[0], 0.0f);
    EXPECT_EQ(CamFrameP[0], 185.0f);
    EXPECT_EQ(CamFrameB[0], 360.0f);
    EXPECT_FLOAT_EQ(CamFrameX[120], -800.0f);
    EXPECT_FLOAT_EQ(CamFrameH[120], 30.0f);
    EXPECT_FLOAT_EQ(CamFrameZoom[0], 1.0f);
    EXPECT_FLOAT_EQ(CamFrameZoom[300], 1.25f);
    EXPECT_FLOAT_EQ(FogMaxDist[300], 7000.0f);
    EXPECT_EQ(FogMinDist[400], 1500.0f);
    EXPECT_EQ(SceneReportCount(), 0) << SceneLastReport();
}

}  // namespace
