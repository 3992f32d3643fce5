/*
 * Builds the scene's meshes: four generated shapes and one kind read from a polygon file. Each
 * builder first collects vertices, faces and group numbers in a local MeshDef, so a bad file or
 * impossible size is refused before any shared table changes. Fits then checks the room left, and
 * BuildMesh copies the definition into the mesh tables and creates one pivot object plus one
 * object per face. MeshCount, MeshVertCount and MeshGroupCount are the shared state: they give the
 * next free slot, the base for vertex indices and the next group number. Builders return the mesh
 * index, or -1 when nothing was built.
 */
#include "scene/Meshes.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "scene/Builders.h"
#include "scene/SceneReport.h"
#include "scene/SceneTables.h"
#include "scene/SceneText.h"
#include "scene/raymath.h"

// Appends at MeshVertCount and drops the vertex silently when the table is full, so a caller that
// needs every vertex has to check the room beforehand, as Fits does.
void AddMeshVertex(float x, float y, float z, float u, float v) {
    if (MeshVertCount >= MaxMeshVerts) return;
    MeshVertX[MeshVertCount] = x;
    MeshVertY[MeshVertCount] = y;
    MeshVertZ[MeshVertCount] = z;
    MeshVertU[MeshVertCount] = u;
    MeshVertV[MeshVertCount] = v;
    ++MeshVertCount;
}

// The corners a to d count from the mesh's own first vertex and are rebased on MeshVertCount, so a
// mesh's faces must be added before its vertices and before MeshCount moves on. With 100 vertices
// already in the table, the face 8, 0, 3, 3 is stored as 108, 100, 103, 103.
void AddMeshFace(int face, int a, int b, int c, int d) {
    if (MeshCount >= MaxMeshes || face < 0 || face >= MaxMeshFaces) return;
    MeshFaceRec& f = MeshFace[MeshCount][face];
    f.v[0] = (uint16_t)(MeshVertCount + a);
    f.v[1] = (uint16_t)(MeshVertCount + b);
    f.v[2] = (uint16_t)(MeshVertCount + c);
    f.v[3] = (uint16_t)(MeshVertCount + d);
}

namespace {

// A mesh held apart from the shared tables, with indices starting at 0. A triangle is a face whose
// third and fourth index are equal; BuildMesh tells it from a quad by that alone.
struct MeshDef {
    std::vector<float> x, y, z, u, v;
    std::vector<int> face;   // four indices per face
    std::vector<int> group;  // group of each face
    int Verts() const { return (int)x.size(); }
    int Faces() const { return (int)face.size() / 4; }
    void Vert(float px, float py, float pz, float pu = 0.0f, float pv = 0.0f) {
        x.push_back(px), y.push_back(py), z.push_back(pz), u.push_back(pu), v.push_back(pv);
    }
    void Face(int a, int b, int c, int d, int g) {
        face.insert(face.end(), {a, b, c, d});
        group.push_back(g);
    }
};

// Counts only the meshes refused because the mesh table itself was full; the other refusals in
// Fits are reported where they happen. It keeps its value until ResetMeshReports.
int g_meshesLeftOut;

// Whether one of the first n numbers of a line is written as nan or inf (any case, with a
// sign or not, or as "1.#INF", "-1.#IND" and "1.#QNAN" of some runtime libraries): the number
// reader takes such a word as 0, or as the 1 before its '#', where the file meant no number.
bool NamesNoNumber(const char* s, int n) {
    int col = 0;
    for (int k = 0; k < n; ++k) {
        while (s[col] == ' ' || s[col] == '\t') ++col;
        // A line with fewer than n words is no error here: the absent numbers are not judged.
        if (!s[col]) return false;
        char word[16] = {};
        // The column runs to the end of the word even when only its first 15 characters are kept,
        // so the next round starts at the next word.
        for (int i = 0; s[col] && s[col] != ' ' && s[col] != '\t'; ++col)
            if (i < 15) word[i++] = char(std::tolower((unsigned char)s[col]));
        // Skipping one sign lets "-inf" match the prefix test; "-1.#IND" becomes "1.#ind" and is
        // found by the search for its '#' form.
        const char* w = word + (word[0] == '-' || word[0] == '+');
        if (std::strncmp(w, "nan", 3) == 0 || std::strncmp(w, "inf", 3) == 0) return true;
        for (const char* form : {"#inf", "#ind", "#qnan", "#snan"})
            if (std::strstr(w, form)) return true;
    }
    return false;
}

// Whether a mesh of so many vertices and faces fits into the tables. A mesh the tables
// cannot take is left out whole: its pivot and faces are not built.
bool Fits(const char* what, int verts, int faces) {
    if (MeshCount >= MaxMeshes) {
        ++g_meshesLeftOut;
        return false;
    }
    if (faces > MaxMeshFaces) {
        ScenePartial("%s: %d faces, more than the %d of a mesh: not built", what, faces, MaxMeshFaces);
        return false;
    }
    if (MeshVertCount + verts > MaxMeshVerts) {
        ScenePartial("%s: %d vertices do not fit into the mesh vertex table (%d of %d used): not built", what, verts,
                     MeshVertCount, MaxMeshVerts);
        return false;
    }
    // The extra object is the pivot: a cube with 6 faces needs 7 free objects.
    if (ObjectsFree() < faces + 1) {
        CountObjectsLeftOut(faces + 1);
        return false;
    }
    return true;
}

// The common order of every mesh builder: pivot, mesh values, faces, vertices, face objects.
int BuildMesh(const MeshDef& m, float x, float y, float z, float h, float p, float b, bool texCorners) {
    // The pivot comes first, so that a failure here returns before any mesh table is written.
    const int pivot = AddNullObject(x, y, z);
    if (pivot < 0) return -1;
    const int mesh = MeshCount;
    MeshPivotObj[mesh] = pivot;
    MeshPosX[mesh] = x;
    MeshPosY[mesh] = y;
    MeshPosZ[mesh] = z;
    MeshAngleX[mesh] = MeshAngleY[mesh] = MeshAngleZ[mesh] = 0.0f;
    // h, p and b are stored as rotation rates, not as a starting pose; the angles above begin at
    // 0.
    MeshRotRateX[mesh] = h;
    MeshRotRateY[mesh] = p;
    MeshRotRateZ[mesh] = b;
    // Read after the pivot was made, so the object range covers the faces without it. Like the
    // vertex range, it is half open: the last value is one past the end.
    MeshFirstObj[mesh] = ObjCount;
    for (int f = 0; f < m.Faces(); ++f)
        AddMeshFace(f, m.face[4 * f], m.face[4 * f + 1], m.face[4 * f + 2], m.face[4 * f + 3]);
    MeshFirstVert[mesh] = MeshVertCount;
    for (int k = 0; k < m.Verts(); ++k) AddMeshVertex(m.x[k], m.y[k], m.z[k], m.u[k], m.v[k]);
    MeshLastVert[mesh] = MeshVertCount;
    // The face objects are created with all corners at the origin; the real positions are at this
    // point only in the mesh vertex table.
    const Vec3f o{0.0f, 0.0f, 0.0f};
    for (int f = 0; f < m.Faces(); ++f) {
        const int* q = &m.face[4 * f];
        const int obj = q[2] == q[3] ? AddTriangle(OBJ_TRIANGLE, 0, 0, 1, o, o, o, m.group[f])
                                     : AddQuad(OBJ_QUAD, 0, 0, 1, o, o, o, o, m.group[f]);
        // For a triangle q[3] repeats q[2], so its fourth texture corner is a copy of the third.
        if (texCorners && obj >= 0)
            for (int c = 0; c < 4; ++c) ObjTexU[obj][c] = m.u[q[c]], ObjTexV[obj][c] = m.v[q[c]];
    }
    MeshLastObj[mesh] = ObjCount;
    // Raised last, because AddMeshFace writes to the slot MeshCount names.
    ++MeshCount;
    return mesh;
}

// For shapes whose faces all share one group. The caller has already put the current
// MeshGroupCount into the faces, so the count moves on only after success and a refused mesh uses
// up no group number.
int BuildGenerated(const char* what, MeshDef& m, float x, float y, float z, float h, float p, float b) {
    if (!Fits(what, m.Verts(), m.Faces())) return -1;
    const int mesh = BuildMesh(m, x, y, z, h, p, b, false);
    if (mesh >= 0) ++MeshGroupCount;
    return mesh;
}

}  // namespace

void ResetMeshReports() { g_meshesLeftOut = 0; }
int MeshesLeftOut() { return g_meshesLeftOut; }

// The four middle corners are stored twice, so the two halves share no vertex: the faces at tip 8
// use 0, 3, 4 and 7, those at tip 9 use 1, 2, 5 and 6. rx, ry and rz are half extents.
int AddOctahedron(float x, float y, float z, float h, float p, float b, float rx, float ry, float rz) {
    MeshDef m;
    m.Vert(-rx, 0, -rz), m.Vert(-rx, 0, -rz), m.Vert(rx, 0, -rz), m.Vert(rx, 0, -rz);
    m.Vert(-rx, 0, rz), m.Vert(-rx, 0, rz), m.Vert(rx, 0, rz), m.Vert(rx, 0, rz);
    m.Vert(0, -ry, 0), m.Vert(0, ry, 0);
    const int g = MeshGroupCount;
    const int f[8][3] = {{8, 0, 3}, {8, 3, 7}, {8, 7, 4}, {8, 4, 0}, {9, 2, 1}, {9, 6, 2}, {9, 5, 6}, {9, 1, 5}};
    for (const auto& t : f) m.Face(t[0], t[1], t[2], t[2], g);
    return BuildGenerated("octaeder", m, x, y, z, h, p, b);
}

int AddCubeMesh(float x, float y, float z, float h, float p, float b, float rx, float ry, float rz) {
    MeshDef m;
    m.Vert(-rx, -ry, -rz), m.Vert(-rx, ry, -rz), m.Vert(rx, ry, -rz), m.Vert(rx, -ry, -rz);
    m.Vert(-rx, -ry, rz), m.Vert(-rx, ry, rz), m.Vert(rx, ry, rz), m.Vert(rx, -ry, rz);
    m.Vert(0, -ry, 0), m.Vert(0, ry, 0);
    const int g = MeshGroupCount;
    // The corner order matters: the cross product of the first two edges points outward on all six
    // faces. A new or changed face should keep that order.
    const int f[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {3, 2, 6, 7}, {4, 5, 1, 0}, {4, 0, 3, 7}, {1, 5, 6, 2}};
    for (const auto& q : f) m.Face(q[0], q[1], q[2], q[3], g);
    return BuildGenerated("cube", m, x, y, z, h, p, b);
}

int AddPropMesh(float x, float y, float z, float h, float p, float b, float rx, float ry, float rz) {
    MeshDef m;
    const float front[16][3] = {
        {-rx, -ry, -0.1f * rz}, {0, -ry, -0.1f * rz},      {0, ry, 0.1f * rz},          {-rx, ry, 0.1f * rz},
        {0, ry, -0.1f * rz},    {rx, ry, -0.1f * rz},      {rx, -ry, 0.1f * rz},        {0, -ry, 0.1f * rz},
        {-0.1f * rx, ry, 0},    {-0.1f * rx, ry, -rz},     {0.1f * rx, -ry, -rz},       {0.1f * rx, -ry, 0},
        {0.1f * rx, ry, 0},     {0.1f * rx, ry, rz},       {-0.1f * rx, -ry, rz},       {-0.1f * rx, -ry, 0}};
    for (const auto& v : front) m.Vert(v[0], v[1], v[2]);
    // The second copy lies 0.1 lower whatever ry is, and its indices are 16 higher. Each blade's
    // copy is listed backwards, as 19, 18, 17, 16 for 0, 1, 2, 3, so that it faces the other way.
    for (const auto& v : front) m.Vert(v[0], v[1] - 0.1f, v[2]);
    const int g = MeshGroupCount;
    const int f[8][4] = {{0, 1, 2, 3},     {19, 18, 17, 16}, {4, 5, 6, 7},     {23, 22, 21, 20},
                         {8, 9, 10, 11},   {27, 26, 25, 24}, {12, 13, 14, 15}, {31, 30, 29, 28}};
    for (const auto& q : f) m.Face(q[0], q[1], q[2], q[3], g);
    return BuildGenerated("prop", m, x, y, z, h, p, b);
}

// R is the distance from the centre to the middle of the tube and r the tube's radius; the ring
// lies in the x-z plane. It does its own group counting instead of using BuildGenerated, because
// it takes one group per ring.
int AddTorus(float x, float y, float z, float h, float p, float b, float R, float r, int rings, int segments) {
    if (rings < 1 || segments < 1) return -1;
    MeshDef m;
    const float twoPi = 6.2831855f;
    for (int i = 0; i < rings; ++i) {
        const float th = (float)i * twoPi / (float)rings;
        for (int j = 0; j < segments; ++j) {
            const float ph = (float)j * twoPi / (float)segments;
            const float rho = R + r * std::cos(ph);
            m.Vert(rho * std::cos(th), r * std::sin(ph), rho * std::sin(th));
        }
    }
    // Each ring is a group of its own.
    const int S = segments;
    // The remainders close both circles. With 3 rings of 4 segments, the last face (i = 2, j = 3)
    // gets the corners 11, 8, 0, 3.
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < S; ++j)
            m.Face(i * S + j, i * S + (j + 1) % S, ((i + 1) % rings) * S + (j + 1) % S, ((i + 1) % rings) * S + j,
                   MeshGroupCount + i);
    if (!Fits("donut", m.Verts(), m.Faces())) return -1;
    const int mesh = BuildMesh(m, x, y, z, h, p, b, false);
    if (mesh >= 0) MeshGroupCount += rings;
    return mesh;
}

// Here rx, ry and rz scale the file's coordinates. The file is read forward from its current
// position and is not closed here. A face count of 0 is accepted and gives a pivot without faces.
int LoadPolyMesh(float x, float y, float z, float h, float p, float b, float rx, float ry, float rz, FILE* file,
                 const char* name) {
    const std::string quoted = std::string("mesh file \"") + (name ? name : "") + "\"";
    const char* what = quoted.c_str();
    SceneLine ln;
    ln.file = file;
    ln.Next();
    ln.Next();
    const int F = TruncInt(FirstNumber(ln.buf));
    if (ln.eof) {
        ScenePartial("%s holds no faces (it ends before its face count): not built", what);
        return -1;
    }
    if (F < 0 || F > MaxMeshFaces) {
        ScenePartial("%s: face count %d not usable (0 to %d): not built", what, F, MaxMeshFaces);
        return -1;
    }
    // The indices are kept aside unchecked, since the vertex count they must stay below comes
    // later in the file.
    std::vector<int> faces((size_t)F * 4);
    for (int f = 0; f < F; ++f) {
        ln.Next();
        double v[4];
        LineNumbers(ln.buf, v, 4);
        for (int c = 0; c < 4; ++c) faces[(size_t)(4 * f + c)] = TruncInt(v[c]);
    }
    ln.Skip(2);
    ln.Next();
    const int V = TruncInt(FirstNumber(ln.buf));
    if (ln.eof || V < 0 || V > MaxMeshVerts) {
        ScenePartial("%s: vertex count %d not usable (0 to %d): not built", what, V, MaxMeshVerts);
        return -1;
    }
    MeshDef m;
    for (int k = 0; k < V; ++k) {
        if (!ln.Next()) {
            ScenePartial("%s ends after %d of its %d vertices: not built", what, k, V);
            return -1;
        }
        double v[5];
        LineNumbers(ln.buf, v, 5);
        // This p hides the parameter p inside the loop only; BuildMesh below still receives the
        // rotation rate.
        const float p[5] = {(float)v[0] * rx, (float)v[1] * ry, (float)v[2] * rz, (float)v[3], (float)v[4]};
        // A point beyond the float range (a number of 40 digits and more) or written as nan or
        // inf is no point: every ray test of its faces would be undefined.
        bool finite = !NamesNoNumber(ln.buf, 5);
        for (float c : p) finite = finite && std::isfinite(c);
        if (!finite) {
            ScenePartial("%s: vertex %d (line %d) has a coordinate that is not a finite number: not built", what, k,
                         ln.number);
            return -1;
        }
        m.Vert(p[0], p[1], p[2], p[3], p[4]);
    }
    for (int f = 0; f < F; ++f) {
        const int* q = &faces[(size_t)(4 * f)];
        bool inside = true;
        for (int c = 0; c < 4; ++c) inside = inside && q[c] >= 0 && q[c] < V;
        if (!inside) {
            ScenePartial("%s: face %d names a vertex outside the %d of the file: not built", what, f, V);
            return -1;
        }
        // A face without area is built too: leaving it out would move every later object
        // (and the side-file values that belong to them). It has no normal and is never hit.
        m.Face(q[0], q[1], q[2], q[3], -1);
    }
    if (!Fits(what, m.Verts(), m.Faces())) return -1;
    return BuildMesh(m, x, y, z, h, p, b, true);
}
