// Boolean objects: partner tables and the inside tests of the member per hit type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_test_util.h"

using namespace rendertest;

namespace {

class Bool : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
};

// Decision of sphere b (object 0) at the test point P given in the ray frame.
int At(float px, float py, float pz) { return CheckBoolSphere(0, 0, 0, 0, px, py, pz); }

}  // namespace

TEST_F(Bool, KindsDecideByTheirPartners) {
    // A partner of type 4 is a z plane through z with box -10 to 10 in x and y, its normal r.
    struct Part { int type, kind; float x, y, z, r; };
    struct Case {
        std::string name;
        int kind, flag;
        std::vector<Part> partners;
        float P[3];
        int want;
    };
    // Object 0 is a sphere of radius 5 at the origin; the point lies on it in each case.
    const std::vector<Case> cases = {
        {"body without cutter stays", 2, 0, {}, {0, 0, 5}, 0},
        {"body inside a cutter is cut", 2, 0, {{1, 1, 0, 0, 5, 2}}, {0, 0, 5}, 1},
        {"body outside the cutter stays", 2, 0, {{1, 1, 0, 0, 9, 2}}, {0, 0, 5}, 0},
        {"cutter without body is cut everywhere", 1, 0, {}, {0, 0, 5}, 1},
        {"cutter inside its body stays", 1, 0, {{1, 2, 0, 0, 5, 3}}, {0, 0, 5}, 0},
        {"cutter inside body and another cutter is cut", 1, 0, {{1, 2, 0, 0, 5, 3}, {1, 1, 0, 0, 6, 2}}, {0, 0, 5}, 1},
        {"intersection without partners stays", 3, 0, {}, {0, 0, 5}, 0},
        {"intersection flagged without partners is cut", 3, 1, {}, {0, 0, 5}, 1},
        {"intersection inside every partner stays", 3, 0, {{1, 3, 0, 0, 5, 2}, {1, 3, 0, 0, 4, 2}}, {0, 0, 5}, 0},
        {"intersection outside one partner: one not holding", 3, 0, {{1, 3, 0, 0, 5, 2}, {1, 3, 0, 0, 1, 2}},
         {0, 0, 5}, 1},
        {"flagged intersection needs one partner", 3, 1, {{1, 3, 0, 0, 1, 2}, {1, 3, 0, 0, 5, 2}}, {0, 0, 5}, 0},
        {"a triangle is never a sphere's partner", 3, 0, {{15, 3, 0, 0, 5, 2}}, {0, 0, 5}, 0},
        {"unknown kind cuts everywhere", 6, 0, {}, {0, 0, 5}, 6},
        // A cutter's plane partners: one of kind 2 holds the points where the normal and the
        // plane's z minus the point's have one sign (slab +), one of kind 1 those where they
        // differ (slab -). The point lies at z 5, the planes at z 0.
        {"cutter on a kind-2 plane's side stays", 1, 0, {{4, 2, 0, 0, 0, -1}}, {0, 0, 5}, 0},
        {"cutter off a kind-2 plane's side is cut", 1, 0, {{4, 2, 0, 0, 0, 1}}, {0, 0, 5}, 1},
        {"cutter in its body, on a kind-1 plane's other side, is cut", 1, 0,
         {{1, 2, 0, 0, 5, 3}, {4, 1, 0, 0, 0, 1}}, {0, 0, 5}, 1},
        {"cutter in its body, on a kind-1 plane's normal side, stays", 1, 0,
         {{1, 2, 0, 0, 5, 3}, {4, 1, 0, 0, 0, -1}}, {0, 0, 5}, 0},
        // The partner's surface itself is outside (strict comparison).
        {"point on the cutter's surface", 2, 0, {{1, 1, 0, 0, 7, 2}}, {0, 0, 5}, 0},
    };
    for (const Case& c : cases) {
        Clean();
        Sphere(0, 0, 0, 5);
        ObjBoolKind[0] = c.kind;
        ObjBoolFlag[0] = uint8_t(c.flag);
        for (const Part& p : c.partners) {
            int i;
            if (p.type == 4) {
                i = Plane(4, p.z, -10, 10, -10, 10, p.r);
            } else if (p.type == 15) {
                const float v[4][3] = {{p.x - 1, p.y, p.z}, {p.x + 1, p.y, p.z}, {p.x, p.y + 1, p.z}, {p.x, p.y + 1, p.z}};
                i = Polygon(15, v);
                ObjBoxMinX[i] = -10; ObjBoxMaxX[i] = 10; ObjBoxMinZ[i] = -10; ObjBoxMaxZ[i] = 10;
            } else {
                i = Sphere(p.x, p.y, p.z, p.r, p.type);
            }
            ObjBoolKind[i] = p.kind;
        }
        AllInGlobalList();
        SetupExcludeTable();
        EXPECT_EQ(At(c.P[0], c.P[1], c.P[2]), c.want) << c.name;
    }
}

TEST_F(Bool, PartnersNeedTheGroupTheBoxesAndTheFrame) {
    struct Case { std::string name; int group; float dx; bool inGlobal; int want; };
    const std::vector<Case> cases = {
        {"same group, overlapping", 0, 0, true, 1},
        {"other group", 1, 0, true, 0},
        {"boxes apart in x", 0, 20, true, 0},
        {"partner outside the global list", 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        Clean();
        Sphere(0, 0, 0, 5);
        const int cutter = Sphere(c.dx, 0, 5, 2);
        ObjBoolKind[0] = 2;
        ObjBoolKind[cutter] = 1;
        ObjBoolGroup[cutter] = c.group;
        AllInGlobalList();
        if (!c.inGlobal) GlobalObjCount = 1;
        SetupExcludeTable();
        EXPECT_EQ(At(c.dx, 0, 5), c.want) << c.name;
    }
}

TEST_F(Bool, PlanePartnersAndTheYSenses) {
    // A cylinder along y (type 6, box in the ray frame) as a cutter; sphere body at object y 10,
    // that is ray-frame y -10; the point (0, -10, 5) lies on the body.
    Sphere(0, 10, 0, 5);
    ObjBoolKind[0] = 2;
    const int cyl = Sphere(0, 10, 5, 2, 6);
    ObjBoxMinY[cyl] = -20; ObjBoxMaxY[cyl] = 0;
    ObjBoolKind[cyl] = 1;
    AllInGlobalList();
    // The sphere-cylinder pre-test compares the negated cylinder y bounds with the sphere's.
    SetupExcludeTable();
    ASSERT_EQ(ExcludeTable.count[0][0], 1);
    // ey = Py + ObjPosY: the cylinder at ObjPosY 10 holds the point at ray-frame y -10.
    EXPECT_EQ(CheckBoolSphere(0, 0, 0, 0, 0, -10, 5), 1);
    EXPECT_EQ(CheckBoolSphere(0, 0, 0, 0, 0, -10, 9), 0);

    // A plane of kind 3 holds the side its normal points to; kind 1 the other side (form B).
    Clean();
    Sphere(0, 0, 0, 5);
    ObjBoolKind[0] = 3;
    const int wall = Plane(4, 0, -10, 10, -10, 10, 1);
    ObjBoolKind[wall] = 3;
    AllInGlobalList();
    SetupExcludeTable();
    EXPECT_EQ(CheckBoolSphere(0, 0, 0, 0, 0, 0, -3), 0) << "dz = 0 - (-3) > 0 with normal +1";
    EXPECT_EQ(CheckBoolSphere(0, 0, 0, 0, 0, 0, 3), 1);
    EXPECT_EQ(CheckBoolSphere(0, 0, 0, 0, 0, 0, 0), 1) << "on the plane";
    // Form A (a plane hit) takes the half-space without box limits.
    EXPECT_EQ(CheckBoolPlaneZ(0, 0, 0, 0, 20, 0, -3), 0);
    EXPECT_EQ(CheckBoolSphere(0, 0, 0, 0, 20, 0, -3), 1) << "slab: outside the box";

    // A plane takes every partner; a triangle partner of kind 3 holds no point and so cuts the
    // plane away everywhere.
    Clean();
    const int x = Plane(3, 0, -10, 10, -10, 10, 1);
    ObjBoolKind[x] = 3;
    const float v[4][3] = {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}};
    ObjBoolKind[Polygon(15, v)] = 3;
    AllInGlobalList();
    SetupExcludeTable();
    ASSERT_EQ(ExcludeTable.count[2][x], 1);
    EXPECT_NE(CheckBoolPlaneX(x, 0, 0, 0, 0, 0, 0), 0);
}
