// Generated meshes and text meshes: pivots, face objects, groups, vertices and the
// files that must be refused.
#include <gtest/gtest.h>

#include <cmath>

#include "scene_test_util.h"

namespace {

using namespace scenetest;

struct MeshRow {
    const char* name;
    int faces, verts, triangles, groups;
};

TEST(SceneMeshes, GeneratedSolids) {
    WorkDir dir;
    TablesGuard guard;
    const MeshRow rows[] = {{"octaeder", 8, 10, 8, 1}, {"cube", 6, 10, 0, 1}, {"prop", 8, 32, 0, 1}, {"donut", 64, 64, 0, 8}};
    SceneText s;
    for (const MeshRow& r : rows) s.Object(r.name, {1, 2, 3, 4, 5, 6, 8, 4, 2});
    LoadText(s.End().str());
    ASSERT_EQ(MeshCount, 4);
    int group = 0, obj = 0, vert = 0;
    for (int m = 0; m < 4; ++m) {
        const MeshRow& r = rows[m];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(MeshPivotObj[m], obj);
        EXPECT_EQ(ObjType[obj], OBJ_NULL);
        EXPECT_EQ(ObjPosY[obj], 2.0f);
        EXPECT_EQ(MeshFirstObj[m], obj + 1);
        EXPECT_EQ(MeshLastObj[m], obj + 1 + r.faces);
        EXPECT_EQ(MeshFirstVert[m], vert);
        EXPECT_EQ(MeshLastVert[m], vert + r.verts);
        EXPECT_EQ(MeshRotRateX[m], 4.0f);
        EXPECT_EQ(MeshRotRateY[m], 5.0f);
        EXPECT_EQ(MeshRotRateZ[m], 6.0f);
        EXPECT_EQ(MeshPosZ[m], 3.0f);
        int tris = 0;
        for (int i = MeshFirstObj[m]; i < MeshLastObj[m]; ++i) {
            tris += ObjType[i] == OBJ_TRIANGLE;
            EXPECT_TRUE(ObjType[i] == OBJ_TRIANGLE || ObjType[i] == OBJ_QUAD);
            EXPECT_EQ(ObjTexture[i], 0);
            EXPECT_EQ(ObjEnabled[i], 1);
            EXPECT_EQ(ObjFactor[i], 1.0f);
            EXPECT_EQ(ObjNormX[i], 0.0f);   // corners 0 until the mesh rotation places them
            EXPECT_GE(ObjGroup[i], group);
            EXPECT_LT(ObjGroup[i], group + r.groups);
            const MeshFaceRec& f = MeshFace[m][i - MeshFirstObj[m]];
            for (int c = 0; c < 4; ++c) {
                EXPECT_GE(f.v[c], MeshFirstVert[m]);
                EXPECT_LT(f.v[c], MeshLastVert[m]);
            }
            EXPECT_EQ(f.v[2] == f.v[3], ObjType[i] == OBJ_TRIANGLE);
        }
        EXPECT_EQ(tris, r.triangles);
        group += r.groups;
        obj += 1 + r.faces;
        vert += r.verts;
    }
    EXPECT_EQ(MeshGroupCount, 11);
    EXPECT_EQ(PolyCount, 8 + 6 + 8 + 64);
    // Half the key's scales: octahedron vertex 2 at (rx, 0, -rz), vertex 9 at (0, ry, 0).
    EXPECT_EQ(MeshVertX[2], 4.0f);
    EXPECT_EQ(MeshVertZ[2], -1.0f);
    EXPECT_EQ(MeshVertY[9], 2.0f);
    // Prop: the back blade is the front one moved by -0.1 in y.
    const int p = MeshFirstVert[2];
    EXPECT_FLOAT_EQ(MeshVertY[p + 16], MeshVertY[p] - 0.1f);
    // Torus, R = sx/2 = 4, r = sy/4 = 1: ring 0, segment 0 at (5, 0, 0); segment 2 at (4, 1, 0).
    const int t = MeshFirstVert[3];
    EXPECT_FLOAT_EQ(MeshVertX[t], 5.0f);
    EXPECT_NEAR(MeshVertY[t + 2], 1.0f, 1e-6);
    EXPECT_NEAR(MeshVertX[t + 2], 4.0f, 1e-6);
    // Torus face 0 = (0, 1, 9, 8) around ring 0 and 1.
    const MeshFaceRec& f0 = MeshFace[3][0];
    EXPECT_EQ(f0.v[0], t + 0);
    EXPECT_EQ(f0.v[1], t + 1);
    EXPECT_EQ(f0.v[2], t + 9);
    EXPECT_EQ(f0.v[3], t + 8);
}

std::string MeshFile(const std::vector<std::string>& faces, const std::vector<std::string>& verts) {
    std::string s = "a mesh\r\n" + std::to_string(faces.size()) + "\r\n";
    for (const std::string& f : faces) s += f + "\r\n";
    s += "\r\nvertices\r\n" + std::to_string(verts.size()) + "\r\n";
    for (const std::string& v : verts) s += v + "\r\n";
    return s;
}

TEST(SceneMeshes, TextMeshFacesVerticesAndCorners) {
    WorkDir dir;
    TablesGuard guard;
    WriteText("Objects/gem.txt", MeshFile({"0 1 2 2", "0 1 2 3"}, {"0 0 0 0 0", "1 0 0 10 0", "1 1 0 10 10", "0 1 0"}));
    SceneText s;
    s.Object("poly_gem", {5, 6, 7, 1, 2, 3, 4, 6, 8}, {"PolygonSize 0.5"});
    LoadText(s.End().str());
    ASSERT_EQ(MeshCount, 1);
    ASSERT_EQ(ObjCount, 3);
    EXPECT_EQ(ObjType[1], OBJ_TRIANGLE);
    EXPECT_EQ(ObjType[2], OBJ_QUAD);
    EXPECT_EQ(ObjGroup[1], -1);
    EXPECT_EQ(MeshGroupCount, 0);
    EXPECT_EQ(ObjGlow[2], 0.5f);
    // Vertices scaled by half the key's scales; a line that ends after z gives u = v = 0.
    EXPECT_EQ(MeshVertX[1], 2.0f);
    EXPECT_EQ(MeshVertY[2], 3.0f);
    EXPECT_EQ(MeshVertU[3], 0.0f);
    EXPECT_EQ(MeshVertV[3], 0.0f);
    // Texture corners from the face's vertices.
    EXPECT_EQ(ObjTexU[2][1], 10.0f);
    EXPECT_EQ(ObjTexV[2][2], 10.0f);
    EXPECT_EQ(ObjTexU[1][3], 10.0f);   // a triangle's fourth corner repeats the third
}

TEST(SceneMeshes, LfMeshFileAndFileNameFromTheObjectName) {
    WorkDir dir;
    TablesGuard guard;
    std::string text = MeshFile({"0 1 2 2"}, {"0 0 0", "1 0 0", "0 1 0"});
    std::string lf;
    for (char c : text)
        if (c != '\r') lf += c;
    WriteText("objects/Spike.TXT", lf);   // found regardless of case
    SceneText s;
    s.Object("poly_Spike.v2", {0, 0, 0, 0, 0, 0, 2, 2, 2});
    LoadText(s.End().str());
    EXPECT_EQ(MeshCount, 1);
    EXPECT_EQ(ObjCount, 2);
}

struct BadMesh {
    const char* what;
    std::string file;   // empty: no file at all
    int objects;        // objects built (pivot + faces)
    const char* report;
};

// Every row is a scene whose mesh did not load whole unless it built the file's faces.

TEST(SceneMeshes, MalformedMeshFilesBuildNothing) {
    std::vector<std::string> manyVerts;
    for (int i = 0; i < 10001; ++i) manyVerts.push_back("0 0 0");
    std::vector<std::string> manyFaces(4001, "0 1 2 2");
    const std::vector<std::string> tri = {"0 0 0", "1 0 0", "0 1 0"};
    const BadMesh rows[] = {
        {"missing file", "", 0, "mesh file \"Objects\\bad.txt\" does not open"},
        {"vertex outside the list", MeshFile({"0 1 5 5"}, tri), 0,
         "mesh file \"Objects\\bad.txt\": face 0 names a vertex outside the 3 of the file"},
        {"negative index", MeshFile({"-1 1 2 2"}, tri), 0, "outside"},
        {"file ends in the vertices", "m\r\n1\r\n0 1 2 2\r\n\r\nv\r\n3\r\n0 0 0\r\n", 0,
         "mesh file \"Objects\\bad.txt\" ends after 1 of its 3 vertices"},
        {"file ends in the faces", "m\r\n3\r\n0 1 2 2\r\n", 0, "not usable"},
        {"10001 vertices", MeshFile({"0 1 2 2"}, manyVerts), 0,
         "mesh file \"Objects\\bad.txt\": vertex count 10001 not usable (0 to 10000)"},
        {"4001 faces", MeshFile(manyFaces, tri), 0, "face count 4001 not usable (0 to 4000)"},
        {"words instead of numbers", "m\r\nfaces\r\n\r\n\r\nvertices\r\n", 1, nullptr},
        {"faces without area are built too", MeshFile({"0 1 2 2", "0 0 1 1", "0 1 1 2", "0 1 0 1"}, tri), 5,
         nullptr},
    };
    for (const BadMesh& r : rows) {
        WorkDir dir;
        TablesGuard guard;
        SCOPED_TRACE(r.what);
        if (!r.file.empty()) WriteText("Objects/bad.txt", r.file);
        SceneText s;
        s.Object("poly_bad", {0, 0, 0, 0, 0, 0, 2, 2, 2});
        s.Object("unten", {0, 0, 0, 0, 0, 0, 10, 0, 10});
        LoadText(s.End().str());
        EXPECT_EQ(ObjCount, r.objects + 1);   // the plane after it always builds
        EXPECT_EQ(ObjType[ObjCount - 1], OBJ_PLANE_Y);
        EXPECT_EQ(MeshCount, r.objects ? 1 : 0);
        if (r.report) {
            EXPECT_TRUE(SceneReported(r.report)) << SceneLastReport();
        } else {
            EXPECT_EQ(SceneReportCount(), 0) << SceneLastReport();
        }
        EXPECT_EQ(SceneLoadedWhole, r.objects ? 1 : 0);
    }
}

// A vertex that is no finite point refuses its mesh, named with the file, the vertex and its
// line; the scene goes on with the next object. Large finite points and words that are no
// number at all (read as 0) still build.
TEST(SceneMeshes, VerticesThatAreNotFiniteRefuseTheMesh) {
    auto digits = [](size_t n) {   // 10^(n-1)
        std::string t(n, '0');
        t[0] = '1';
        return t;
    };
    const std::string digits400 = digits(400);
    const std::string digits40 = digits(40);
    const std::string digits39 = digits(39);   // a float, but not times 5
    struct Row {
        const char* what;
        std::string vertex;   // the second of three vertices, at line 8
        float scale;          // the key's scales
        bool refused;
    } rows[] = {
        {"400 digits", digits400 + " 0 0", 2, true},
        {"40 digits: beyond a float", "0 -" + digits40 + " 0", 2, true},
        {"39 digits times the scale", digits39 + " 0 0", 10, true},
        {"nan", "0 0 nan", 2, true},
        {"-inf", "-inf 0 0", 2, true},
        {"INF in capitals", "0 INF 0", 2, true},
        {"Infinity", "0 0 Infinity", 2, true},
        {"1.#INF00 of a runtime library", "1.#INF00 0 0", 2, true},
        {"-1.#IND00 of a runtime library", "0 -1.#IND00 0", 2, true},
        {"nan as u", "1 0 0 nan 0", 2, true},
        {"inf as v", "1 0 0 0 inf", 2, true},
        {"a large finite point", "1000000 -1000000 0.5 3 4", 2, false},
        {"a word that is no number", "1 0 0 none", 2, false},
        {"nan beyond the five numbers", "1 0 0 0 0 nan", 2, false},
    };
    for (const Row& r : rows) {
        WorkDir dir;
        TablesGuard guard;
        SCOPED_TRACE(r.what);
        WriteText("Objects/bad.txt", MeshFile({"0 1 2 2"}, {"0 0 0", r.vertex, "0 1 0"}));
        SceneText s;
        s.Object("poly_bad", {0, 0, 0, 0, 0, 0, r.scale, r.scale, r.scale});
        s.Object("unten", {0, 0, 0, 0, 0, 0, 10, 0, 10});
        LoadText(s.End().str());
        EXPECT_EQ(ObjType[ObjCount - 1], OBJ_PLANE_Y);
        if (r.refused) {
            EXPECT_EQ(MeshCount, 0);
            EXPECT_EQ(ObjCount, 1);
            EXPECT_TRUE(SceneReported("mesh file \"Objects\\bad.txt\": vertex 1 (line 8) has a coordinate that is "
                                      "not a finite number: not built"))
                << SceneLastReport();
            EXPECT_EQ(SceneLoadedWhole, 0);
        } else {
            EXPECT_EQ(MeshCount, 1);
            EXPECT_EQ(ObjCount, 3);
            EXPECT_EQ(SceneReportCount(), 0) << SceneLastReport();
            for (int k = 0; k < MeshVertCount; ++k)
                EXPECT_TRUE(std::isfinite(MeshVertX[k]) && std::isfinite(MeshVertY[k]) && std::isfinite(MeshVertZ[k]) &&
                            std::isfinite(MeshVertU[k]) && std::isfinite(MeshVertV[k]))
                    << k;
        }
    }
}

TEST(SceneMeshes, NamesThatWouldLeaveTheMeshFolder) {
    WorkDir dir;
    TablesGuard guard;
    WriteText("secret.txt", MeshFile({"0 1 2 2"}, {"0 0 0", "1 0 0", "0 1 0"}));
    SceneText s;
    s.Object("poly_..\\secret", {0, 0, 0, 0, 0, 0, 2, 2, 2});
    s.Object("poly_/tmp/x", {0, 0, 0, 0, 0, 0, 2, 2, 2});
    LoadText(s.End().str());
    EXPECT_EQ(MeshCount, 0);
    EXPECT_TRUE(SceneReported("not a usable mesh name"));
}

TEST(SceneMeshes, FolderSeparatorsInANameAreRefusedEvenWhereTheFileExists) {
    // Names stop at the first '.', so a way out of the mesh folder is a folder link inside it:
    // "Objects\up\secret.txt" opens the work folder's secret.txt. Only the plain name loads.
    const std::string mesh = MeshFile({"0 1 2 2"}, {"0 0 0", "1 0 0", "0 1 0"});
    for (const char* name : {"poly_up\\secret", "poly_up/secret", "poly_sub\\gem"}) {
        WorkDir dir;
        TablesGuard guard;
        SCOPED_TRACE(name);
        WriteText("secret.txt", mesh);
        WriteText("Objects/sub/gem.txt", mesh);
        WriteText("Objects/plain.txt", mesh);
        fs::create_directory_symlink("..", "Objects/up");
        ASSERT_TRUE(fs::exists("Objects/up/secret.txt"));
        SceneText s;
        s.Object(name, {0, 0, 0, 0, 0, 0, 2, 2, 2});
        s.Object("poly_plain", {0, 0, 0, 0, 0, 0, 2, 2, 2});
        LoadText(s.End().str());
        EXPECT_EQ(MeshCount, 1);
        EXPECT_EQ(ObjCount, 2);   // the plain mesh's pivot and its one face
        EXPECT_TRUE(SceneReported("not a usable mesh name")) << SceneLastReport();
    }
}

TEST(SceneMeshes, VerticesBeyondTheSharedTableRefuseTheMesh) {
    WorkDir dir;
    TablesGuard guard;
    std::vector<std::string> verts;
    for (int i = 0; i < 4000; ++i) verts.push_back(std::to_string(i) + " " + std::to_string(i % 7) + " 1");
    WriteText("Objects/big.txt", MeshFile({"0 1 2 2"}, verts));
    SceneText s;
    for (int i = 0; i < 3; ++i) s.Object("poly_big", {0, 0, 0, 0, 0, 0, 2, 2, 2});
    LoadText(s.End().str());
    EXPECT_EQ(MeshCount, 2);
    EXPECT_EQ(MeshVertCount, 8000);
    EXPECT_TRUE(SceneReported("do not fit"));
}

}  // namespace

namespace {

// +1 when every face of mesh m is wound with its corner cross product pointing away from the
// mesh's centre, -1 when every face points toward it, 0 when they are mixed.
int Winding(int m) {
    const int v0 = MeshFirstVert[m], v1 = MeshLastVert[m];
    double c[3] = {0, 0, 0};
    for (int v = v0; v < v1; ++v) {
        c[0] += MeshVertX[v]; c[1] += MeshVertY[v]; c[2] += MeshVertZ[v];
    }
    for (double& k : c) k /= double(v1 - v0);
    int out = 0, in = 0;
    for (int f = 0; f < MeshLastObj[m] - MeshFirstObj[m]; ++f) {
        const uint16_t* ix = MeshFace[m][f].v;
        auto P = [&](int k, int a) {
            const int v = ix[k];   // the face table holds indices into the shared vertex table
            return double(a == 0 ? MeshVertX[v] : a == 1 ? MeshVertY[v] : MeshVertZ[v]);
        };
        double e1[3], e2[3], mid[3];
        for (int a = 0; a < 3; ++a) {
            e1[a] = P(1, a) - P(0, a);
            e2[a] = P(2, a) - P(0, a);
            mid[a] = (P(0, a) + P(1, a) + P(2, a)) / 3.0 - c[a];
        }
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        (n[0] * mid[0] + n[1] * mid[1] + n[2] * mid[2] > 0 ? out : in)++;
    }
    return in == 0 ? 1 : out == 0 ? -1 : 0;
}

}  // namespace

// The face culling keeps the faces whose winding faces the eye as the built-in solids are wound;
// a shipped mesh wound the other way would show its inside.
TEST(SceneMeshes, ShippedMeshesAreWoundLikeTheBuiltInSolids) {
    WorkDir dir;
    TablesGuard guard;
    const fs::path objects = fs::path(LF_SOURCE_DIR) / "demo" / "Objects";
    std::vector<std::string> names;
    fs::create_directories("Objects");
    for (const auto& e : fs::directory_iterator(objects)) {
        const std::string file = e.path().filename().string();
        fs::copy_file(e.path(), "Objects/" + file, fs::copy_options::overwrite_existing);
        names.push_back(file.substr(0, file.find('.')));
    }
    ASSERT_FALSE(names.empty());
    SceneText s;
    s.Object("octaeder", {0, 0, 0, 0, 0, 0, 2, 2, 2});
    s.Object("cube", {0, 0, 0, 0, 0, 0, 2, 2, 2});
    for (const std::string& n : names) s.Object("poly_" + n, {0, 0, 0, 0, 0, 0, 2, 2, 2});
    LoadText(s.End().str());
    ASSERT_EQ(MeshCount, 2 + int(names.size()));
    const int builtIn = Winding(0);
    ASSERT_NE(builtIn, 0);
    EXPECT_EQ(Winding(1), builtIn) << "cube";
    for (size_t k = 0; k < names.size(); ++k) EXPECT_EQ(Winding(2 + int(k)), builtIn) << names[k];
}

namespace {

using namespace scenetest;

// A mesh name is read as written, up to its first '.': any name whose file opens is built.
// Only a name that would leave the mesh folder or holds control characters is refused, and
// the scene then counts as loaded in part (its side files stay as they are).
TEST(SceneMeshes, NamesAsTheyAreRead) {
    struct Row {
        const char* name;   // after "poly_"
        const char* file;   // the file that would be read, made for every row
        bool built;
    };
    const Row rows[] = {
        {"my gem", "Objects/my gem.txt", true},
        {"gem(2)", "Objects/gem(2).txt", true},
        {"a+b", "Objects/a+b.txt", true},
        {"\xE9t\xE9", "Objects/\xE9t\xE9.txt", true},            // Latin-1
        {"\xC3\xA9t\xC3\xA9", "Objects/\xC3\xA9t\xC3\xA9.txt", true},  // UTF-8
        {"../x", "Objects/.txt", false},                         // the name ends at the first '.'
        {"a/b", "Objects/a/b.txt", false},
        {"a\\b", "Objects/a/b.txt", false},
        {"a\tb", "Objects/a\tb.txt", false},
    };
    const std::string mesh = MeshFile({"0 1 2 2"}, {"0 0 0", "1 0 0", "0 1 0"});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WorkDir dir;
        TablesGuard guard;
        WriteText(r.file, mesh);
        SceneText s;
        s.Object(std::string("poly_") + r.name, {0, 0, 0, 0, 0, 0, 2, 2, 2});
        s.Object("unten", {0, -1, 0, 0, 0, 0, 10, 0, 10});
        LoadText(s.End().str());
        EXPECT_EQ(MeshCount, r.built ? 1 : 0);
        EXPECT_EQ(ObjCount, r.built ? 3 : 1);   // pivot, face and the plane; or the plane
        EXPECT_EQ(SceneLoadedWhole, r.built ? 1 : 0);
        EXPECT_EQ(SceneReported("not a usable mesh name"), !r.built) << SceneLastReport();
    }
}

// A mesh file that ends before its face count says so, not "face count 0".
TEST(SceneMeshes, EmptyFileSaysItHoldsNoFaces) {
    for (const char* text : {"", "mesh\r\n"}) {
        SCOPED_TRACE(text);
        WorkDir dir;
        TablesGuard guard;
        WriteText("Objects/hollow.txt", text);
        SceneText s;
        s.Object("poly_hollow", {0, 0, 0, 0, 0, 0, 2, 2, 2});
        LoadText(s.End().str());
        EXPECT_EQ(MeshCount, 0);
        EXPECT_TRUE(SceneReported("mesh file \"Objects\\hollow.txt\" holds no faces")) << SceneLastReport();
        EXPECT_FALSE(SceneReported("not usable"));
        EXPECT_EQ(SceneLoadedWhole, 0);
    }
}

}  // namespace
