// The shadow test: occluders by type on and off the segment, see-through and filtering
// occluders, the early exit, and the cache marks and skip rules of the variants.
#include <array>

#include "light_fixture.h"

namespace {

using namespace lightfixture;

// The point at (0, 0, 1) of the ray frame and a light 6 to its +x side.
class ShadowTest : public LightFixture {
protected:
    void SetUp() override {
        LightFixture::SetUp();
        PlaceLight(6, 0, 1, 50.0f, 1000, 1000, 1000);
        AreaSampleX[0][0] = AreaSampleY[0][0] = AreaSampleZ[0][0] = 0;
        RayHitState.LightVec[0] = 6; RayHitState.LightVec[1] = 0; RayHitState.LightVec[2] = 0;
        RayHitState.LightDist2 = 36;
        RayHitState.LightInvDist = 1.0f / 6.0f;
        for (uint16_t& t : shadowTex_) t = 0x07E0;   // pure green
        for (uint16_t& t : mirrorTex_) t = 1;
        for (uint16_t& t : holeTex_) t = 0;
        // Green and holes in a checker: a filter that lets some segments through untouched.
        for (int k = 0; k < 4; ++k) patchTex_[k] = (k == 0 || k == 3) ? 0x07E0 : 0;
        SetTexture(2, shadowTex_);
        SetTexture(3, mirrorTex_);
        SetTexture(4, holeTex_);
        SetTexture(5, patchTex_);
    }
    void TearDown() override {
        for (int k = 2; k <= 5; ++k) TexPixels[k] = nullptr;
        LightFixture::TearDown();
    }
    static void SetTexture(int k, const uint16_t* p) {
        TexPixels[k] = const_cast<uint16_t*>(p);  // the tables are read-only for the tracer
        TexWidthShift[k] = 1;
        TexWidthMask[k] = 1;
        TexHeightMask[k] = 1;
    }
    // Runs the area variant without cache marks over the list.
    void Run(std::vector<int32_t> list) {
        r_ = g_ = b_ = 1.0f;
        blocker_ = -2;
        RayCalcShadowAreaPass2(int(list.size()), 0, 0, &blocker_, hit_, list.data(), &r_, &g_, &b_);
    }
    int SeeThrough(int o, int shadowTex, int kind, float scaled) {
        ObjSeeThroughShadow[o] = 1;
        ObjActTexture[o][ACT_SHG] = shadowTex;
        ObjActTexture[o][ACT_MIRROR] = 3;
        ObjDissolveDist[o] = kind;
        ObjDissolveScaled[o] = scaled;
        return o;
    }
    // A plane (type 3, 4) or disc (13, 14) across x or z at c, its box lo1..lo1 + w1 and lo2..lo2 +
    // w2 on its two other axes (ray frame), with the light's terms. A disc blocks inside the
    // ellipse of its box, or outside it with outside set (factor 0).
    int CrossPlane(int type, float c, float lo1, float w1, float lo2, float w2, bool outside) {
        const int o = Plane(type, c, lo1, lo1 + w1, lo2, lo2 + w2, 1.0f);
        if (type >= 13) {
            const bool acrossX = type == 13;
            const float h1 = acrossX ? 0.5f * (ObjBoxMaxY[o] - ObjBoxMinY[o]) : 0.5f * (ObjBoxMaxX[o] - ObjBoxMinX[o]);
            const float h2 = acrossX ? 0.5f * (ObjBoxMaxZ[o] - ObjBoxMinZ[o]) : 0.5f * (ObjBoxMaxY[o] - ObjBoxMinY[o]);
            if (acrossX) { ObjCoefB[o] = 1.0f / (h1 * h1); ObjCoefC[o] = 1.0f / (h2 * h2); ObjCoefA[o] = 1.0f; }
            else { ObjCoefA[o] = 1.0f / (h1 * h1); ObjCoefB[o] = 1.0f / (h2 * h2); ObjCoefC[o] = 1.0f; }
            ObjFactor[o] = outside ? 0.0f : 1.0f;
        }
        Terms(o);
        return o;
    }
    uint16_t shadowTex_[4], mirrorTex_[4], holeTex_[4], patchTex_[4];
    float r_ = 1, g_ = 1, b_ = 1;
    int blocker_ = -2;
};

TEST_F(ShadowTest, OccludersByTypeOnAndOffTheSegment) {
    const float tri[4][3] = {{3, -1, 0}, {3, 1, 0}, {3, 0, 2}, {3, 0, 2}};
    const float triAside[4][3] = {{3, 2, 0}, {3, 4, 0}, {3, 3, 2}, {3, 3, 2}};
    struct Case {
        const char* what;
        int object;
        bool blocks;
    };
    const Case cases[] = {
        {"sphere halfway", Sphere(3, 0, 1, 0.5f), true},
        {"sphere beside the segment", Sphere(3, 2, 1, 0.5f), false},
        {"sphere beyond the light", Sphere(9, 0, 1, 0.5f), false},
        {"sphere behind the point", Sphere(-3, 0, 1, 0.5f), false},
        {"ellipsoid halfway", Sphere(3, 0, 1, 0.5f, 10), true},
        {"x plane across the segment", Plane(3, 3, -1, 1, 0, 2, 1), true},
        {"x plane whose box misses", Plane(3, 3, 2, 4, 0, 2, 1), false},
        {"x plane beyond the light", Plane(3, 8, -1, 1, 0, 2, 1), false},
        {"y plane in the light's own plane", Plane(2, 0, 0, 10, 0, 2, 1), false},
        {"triangle across the segment", Polygon(15, tri), true},
        {"triangle beside the segment", Polygon(15, triAside), false},
    };
    for (const Case& c : cases) {
        Run({c.object});
        EXPECT_EQ(blocker_, c.blocks ? 0 : -2) << c.what;
        EXPECT_EQ(r_ + g_ + b_, c.blocks ? 0.0f : 3.0f) << c.what;
    }
    Run({});
    EXPECT_EQ(blocker_, -2);
    EXPECT_EQ(r_, 1.0f);
}

TEST_F(ShadowTest, SeeThroughAndFilteringOccluders) {
    const int hole = SeeThrough(Sphere(3, 0, 1, 0.5f), 4, 0, 0);
    const int opaque = SeeThrough(Sphere(2, 0, 1, 0.3f), 2, 0, 0);
    const int filter = SeeThrough(Sphere(4, 0, 1, 0.3f), 2, 5, 0.5f);
    const int filter2 = SeeThrough(Plane(3, 5, -1, 1, 0, 2, 1), 2, 3, 0.25f);
    const int clear = SeeThrough(Sphere(1.5f, 0, 1, 0.2f), 2, 5, 0.5f);
    ObjActTexture[clear][ACT_MIRROR] = 4;   // mirror texel 0: marks, but lets all the light pass

    Run({hole});
    EXPECT_EQ(blocker_, -2) << "a colour-keyed texel neither shadows nor moves the blocker";
    EXPECT_EQ(r_ + g_ + b_, 3.0f);

    Run({hole, opaque, filter});
    EXPECT_EQ(blocker_, 1) << "a non-filtering see-through occluder is opaque where its texel is set";
    EXPECT_EQ(r_ + g_ + b_, 0.0f);

    Run({filter, filter2});
    EXPECT_EQ(blocker_, 1);
    // Green 252 of the texel times the strength, multiplied over both occluders; red and blue 0.
    EXPECT_FLOAT_EQ(g_, 252.0f * 0.5f * 252.0f * 0.25f);
    EXPECT_EQ(r_, 0.0f);
    EXPECT_EQ(b_, 0.0f);

    Run({clear});
    EXPECT_EQ(blocker_, 0);
    EXPECT_EQ(r_ + g_ + b_, 3.0f);
}

TEST_F(ShadowTest, CacheMarksAndSkipRulesOfTheVariants) {
    const int mid = Sphere(3, 0, 1, 0.5f);
    Terms(mid);
    std::vector<int32_t> list = {mid};
    uint8_t* row = ShadowObjObjTable[hit_];
    float r, g, b;
    int blocker;
    auto reset = [&] {
        r = g = b = 1.0f;
        blocker = -2;
    };
    int32_t flags[MaxObjects] = {};
    flags[mid] = 0x1F;

    // Mirrored first pass: bit 4, and the line table stays untouched.
    row[mid] = 1;
    reset();
    RayCalcShadowMirrPass1(1, 0, &blocker, hit_, flags, list.data(), &r, &g, &b);
    EXPECT_EQ(blocker, 0);
    EXPECT_EQ(row[mid], 5);
    EXPECT_EQ(shaRow_[mid], 0);

    // Direct second pass: only occluders with bit 2 are tested.
    reset();
    RayCalcShadowPass2(1, 0, &blocker, hit_, flags, list.data(), &r, &g, &b);
    EXPECT_EQ(blocker, -2) << "bits 1 and 4 only";
    row[mid] = 3;
    reset();
    RayCalcShadowPass2(1, 0, &blocker, hit_, flags, list.data(), &r, &g, &b);
    EXPECT_EQ(blocker, 0);
    flags[mid] = 0;
    reset();
    RayCalcShadowPass2(1, 0, &blocker, hit_, flags, list.data(), &r, &g, &b);
    EXPECT_EQ(blocker, -2) << "the occluder's quadrant flags are 0";

    // Direct first pass: the receiver's row must allow it and the column lie in the screen box.
    int32_t* box = LightObjScreenBox[0][mid];
    box[0] = 0; box[1] = 100; box[2] = 10; box[3] = 20;
    row[mid] = 1;
    for (int column : {9, 10, 20, 21}) {
        reset();
        shaRow_[mid] = 0;
        RayCalcShadowPass1(1, 0, &blocker, list.data(), shaRow_, column, 0, &r, &g, &b);
        const bool inside = column >= 10 && column <= 20;
        EXPECT_EQ(blocker, inside ? 0 : -2) << column;
        EXPECT_EQ(shaRow_[mid], inside ? 1 : 0) << column;
    }
    EXPECT_EQ(row[mid], 3);
    row[mid] = 0;
    reset();
    RayCalcShadowPass1(1, 0, &blocker, list.data(), shaRow_, 15, 0, &r, &g, &b);
    EXPECT_EQ(blocker, -2) << "the receiver row says the occluder cannot shadow it";

    // Area samples of the first pass mark the published receiver row.
    AreaReceiverRow = row;
    reset();
    shaRow_[mid] = 0;
    RayCalcShadowAreaPass1(1, 0, 0, &blocker, list.data(), shaRow_, &r, &g, &b);
    EXPECT_EQ(blocker, 0);
    EXPECT_EQ(row[mid], 2);
    EXPECT_EQ(shaRow_[mid], 1);
    reset();
    RayCalcShadowAreaMirrPass1(1, 0, 0, &blocker, hit_, list.data(), &r, &g, &b);
    EXPECT_EQ(row[mid], 6);
}

// The mirrored first pass keeps, per light and receiver, the casters that pass the cache byte
// and the caster flag, and tests the segment against a ball around each boxed caster first. Over
// a run of points, receivers (more than it keeps lists for), moves to the front, see-through
// casters whose order decides the transmission, and segments that graze the casters' box corners,
// the kept lists must give what the exact walk over the whole list gives: blocker, transmission,
// marks and list order.
// The kept lists of the passes (per light and receiver for the mirrored first pass; around an
// anchor point for the line lists of the first pass, the block row's list of the second pass and
// the mirror's list of the mirrored second pass) give every walk the blockers, transmissions,
// cache marks and list order of the whole list, over points that wander in small steps, jump,
// and aim at the corners of the casters' boxes.
TEST_F(ShadowTest, KeptCasterListsWalkAsTheWholeList) {
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    auto unit = [&next] { return float(next(10001)) / 10000.0f; };
    std::vector<int32_t> casters;
    for (int k = 0; k < 40; ++k) {
        const int o = Sphere(0.5f + 5.0f * unit(), 1.5f - 3.0f * unit(), -0.5f + 3.0f * unit(), 0.15f + 0.35f * unit());
        Terms(o);
        if (k % 5 == 0) SeeThrough(o, 2, 1 + next(10), 0.25f + 0.5f * unit());
        LightCasterFlag[0][o] = next(10) < 3 ? 0 : 0x1F;
        casters.push_back(o);
    }
    // Spheres at the edges of the casters' bounds: inside-out ones (the far root), one of them
    // around the light and patched so that the walks go on past it, and ones the light only
    // just clears.
    {
        const int around = Sphere(6.1f, 0.1f, 1.05f, 0.6f);
        ObjFactor[around] = -1.0f;
        Terms(around);
        SeeThrough(around, 5, 3, 0.5f);
        LightCasterFlag[0][around] = 0x1F;
        casters.push_back(around);
        for (int k = 0; k < 6; ++k) {
            const float r = 0.2f + 0.3f * unit();
            const float d = k < 3 ? r * (1.0f + 0.002f * float(k)) : 1.0f + 3.0f * unit();
            // Along a direction from the light towards the points' side of the casters.
            const float dir[3] = {-1.0f, 0.6f * unit() - 0.3f, 0.6f * unit() - 0.3f};
            const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
            const float cx = 6.0f + d * dir[0] / len, cy = d * dir[1] / len, cz = 1.0f + d * dir[2] / len;
            const int o = Sphere(cx, -cy, cz, r);
            if (k >= 3) ObjFactor[o] = -1.0f;
            Terms(o);
            LightCasterFlag[0][o] = 0x1F;
            casters.push_back(o);
        }
    }
    const size_t firstOther = casters.size();
    // Quads and triangles of any slant, front or back to the light, some beyond it (a polygon
    // with the light on its back side blocks there too), and y planes.
    for (int k = 0; k < 50; ++k) {
        const float x = k < 40 ? 0.5f + 5.0f * unit() : 6.2f + 1.5f * unit();
        const float y = 1.5f - 3.0f * unit(), z = -0.5f + 3.0f * unit();
        const float e1[3] = {0.8f * unit() - 0.4f, 0.8f * unit() - 0.4f, 0.8f * unit() - 0.4f};
        const float e2[3] = {0.8f * unit() - 0.4f, 0.8f * unit() - 0.4f, 0.8f * unit() - 0.4f};
        const bool tri = k % 4 == 0;
        float v[4][3];
        for (int a = 0; a < 3; ++a) {
            const float p[3] = {x, y, z};
            v[0][a] = p[a];
            v[1][a] = p[a] + e1[a];
            v[2][a] = tri ? p[a] + e2[a] : p[a] + e1[a] + e2[a];
            v[3][a] = tri ? v[2][a] : p[a] + e2[a];
        }
        const int o = Polygon(tri ? 15 : 17, v);
        // The preselection's offset term of a polygon: the light's distance along the face normal.
        LightObjTerms[0][o][0] = (LightPosX[0] - ObjPosX[o]) * ObjFaceNormX[o] +
                                 (LightPosY[0] + ObjPosY[o]) * ObjFaceNormY[o] +
                                 (LightPosZ[0] - ObjPosZ[o]) * ObjFaceNormZ[o];
        casters.push_back(o);
    }
    for (int k = 0; k < 10; ++k) {
        const float y = 1.5f - 3.0f * unit(), x = 0.5f + 4.0f * unit(), z = -0.5f + 2.0f * unit();
        casters.push_back(Plane(2, y, x, x + 0.2f + unit(), z, z + 0.2f + unit(), k % 2 ? 1.0f : -1.0f));
    }
    // Planes and discs across x and z (a disc blocks inside its ellipse, or outside with factor 0),
    // some across the light's own z.
    for (int k = 0; k < 16; ++k) {
        const bool acrossX = k % 2 == 0;
        const int type = k % 4 < 2 ? (acrossX ? 3 : 4) : (acrossX ? 13 : 14);
        const float c = acrossX ? 0.5f + 5.0f * unit() : (k % 8 == 1 ? 1.0f : -0.5f + 3.0f * unit());
        const float lo1 = acrossX ? 1.5f - 3.0f * unit() : 0.5f + 5.0f * unit();
        const float lo2 = acrossX ? -0.5f + 2.5f * unit() : 1.5f - 3.0f * unit();
        const float w1 = 0.2f + 0.6f * unit(), w2 = 0.2f + 0.6f * unit();
        casters.push_back(CrossPlane(type, c, lo1, w1, lo2, w2, k % 8 >= 4));
    }
    for (size_t k = firstOther; k < casters.size(); ++k) LightCasterFlag[0][casters[k]] = next(10) < 2 ? 0 : 0x1F;
    const int n = int(casters.size());
    std::vector<int> receivers;
    for (int k = 0; k < 12; ++k) receivers.push_back(ObjCount + k);
    const uint8_t bytes[5] = {0, 1, 3, 5, 7};
    for (int rcv : receivers)
        for (int o : casters) ShadowObjObjTable[rcv][o] = bytes[next(5)];
    // Screen columns of the casters' shadows for the first pass, and their quadrant flags.
    for (int o : casters) {
        const int a = next(200) - 20, b = next(200) + 20;
        LightObjScreenBox[0][o][2] = a < b ? a : b;
        LightObjScreenBox[0][o][3] = a < b ? b : a;
        LightQuadFlags[0][o] = next(10) < 2 ? 0 : 0x1F;
    }
    const int mirror = receivers[0];
    const std::vector<uint8_t> rows0 = [&] {
        std::vector<uint8_t> v;
        for (int rcv : receivers) v.insert(v.end(), ShadowObjObjTable[rcv], ShadowObjObjTable[rcv] + ObjCount);
        return v;
    }();

    struct Step {
        int blocker;
        float r, g, b;
    };
    struct Outcome {
        std::vector<Step> steps;
        std::vector<int32_t> list;
        std::vector<uint8_t> rows;
        int moves = 0, hits = 0;
    };
    enum Variant { MirrPass1, Pass1, Pass2, MirrPass2 };
    auto run = [&](Variant v, bool kept) {
        Outcome out;
        int32_t* list = v == MirrPass1 ? ShadowAllCasterList[0] : v == Pass1 ? LineShadowLists[1][0]
                        : v == Pass2 ? Pass2ShadowList : MirrorShadowList[mirror];
        std::copy(casters.begin(), casters.end(), list);
        ShadowAllCasterCount[0] = n;
        LineShadowCounts[1][0] = n;
        Pass2ShadowCount = n;
        MirrorShadowCount[mirror] = n;
        size_t at = 0;
        for (int rcv : receivers) {
            std::copy(rows0.begin() + at, rows0.begin() + at + size_t(ObjCount), ShadowObjObjTable[rcv]);
            at += size_t(ObjCount);
        }
        seed = 777;
        if (kept) {
            if (v == MirrPass1 || v == Pass1) ShadowCasterPassBegin();
            else ShadowRowPassBegin();
        }
        float px = 0, py = 0, pz = 1;
        for (int step = 0; step < 3000; ++step) {
            const int rcv = receivers[next(int(receivers.size()))];
            RayHitState.HitObject = rcv;
            const int column = next(160);
            // A point around the origin side of the casters, the light at (6, 0, 1): mostly a small
            // step from the last one, now and then anywhere, and every third segment from the light
            // through a corner of a caster's box (ray frame).
            if (next(10) == 0) {
                px = -1.0f + 1.5f * unit(); py = -1.5f + 3.0f * unit(); pz = -0.5f + 3.0f * unit();
            } else {
                px += 0.1f * unit() - 0.05f; py += 0.1f * unit() - 0.05f; pz += 0.1f * unit() - 0.05f;
            }
            float qx = px, qy = py, qz = pz;
            if (step % 3 == 0) {
                const int o = casters[firstOther + size_t(next(n - int(firstOther)))];
                const int c = next(8);
                const bool planeY = ObjType[o] == 2;
                // Planes and discs across x and z hold their box in the ray frame's y.
                const bool boxY = ObjType[o] == 3 || ObjType[o] == 4 || ObjType[o] == 13 || ObjType[o] == 14;
                const float cx = c & 1 ? ObjBoxMaxX[o] : ObjBoxMinX[o];
                const float cy = planeY ? ObjPosY[o] : boxY ? (c & 2 ? ObjBoxMaxY[o] : ObjBoxMinY[o])
                                                           : c & 2 ? -ObjBoxMaxY[o] : -ObjBoxMinY[o];
                const float cz = c & 4 ? ObjBoxMaxZ[o] : ObjBoxMinZ[o];
                const float f = 1.0f + unit();
                qx = LightPosX[0] + (cx - LightPosX[0]) * f;
                qy = LightPosY[0] + (cy - LightPosY[0]) * f;
                qz = LightPosZ[0] + (cz - LightPosZ[0]) * f;
            }
            RayHitStateRec& s = RayHitState;
            s.LightVec[0] = LightPosX[0] - qx; s.LightVec[1] = LightPosY[0] - qy; s.LightVec[2] = LightPosZ[0] - qz;
            s.LightDist2 = s.LightVec[0] * s.LightVec[0] + s.LightVec[1] * s.LightVec[1] + s.LightVec[2] * s.LightVec[2];
            s.LightInvDist = 1.0f / std::sqrt(s.LightDist2);
            Step st{-2, 1, 1, 1};
            if (v == MirrPass1)
                RayCalcShadowMirrPass1(n, 0, &st.blocker, rcv, LightCasterFlag[0], list, &st.r, &st.g, &st.b);
            else if (v == Pass1)
                RayCalcShadowPass1(n, 0, &st.blocker, list, shaRow_, column, 0, &st.r, &st.g, &st.b);
            else if (v == Pass2)
                RayCalcShadowPass2(n, 0, &st.blocker, rcv, LightQuadFlags[0], list, &st.r, &st.g, &st.b);
            else
                RayCalcShadowMirrPass2(n, 0, &st.blocker, rcv, LightCasterFlag[0], list, &st.r, &st.g, &st.b);
            if (st.blocker >= 0) ++out.hits;
            // The first passes move the blocker to the front, as their light drivers do.
            if (st.blocker > 0 && (v == MirrPass1 || v == Pass1)) {
                if (v == MirrPass1) ShadowCasterMoveToFront(0, st.blocker);
                else ShadowLineMoveToFront(1, 0, st.blocker);
                ++out.moves;
            }
            out.steps.push_back(st);
        }
        if (kept) {
            if (v == MirrPass1 || v == Pass1) ShadowCasterPassEnd();
            else ShadowRowPassEnd();
        }
        out.list.assign(list, list + n);
        out.rows.assign(shaRow_, shaRow_ + ObjCount);
        for (int rcv : receivers) out.rows.insert(out.rows.end(), ShadowObjObjTable[rcv], ShadowObjObjTable[rcv] + ObjCount);
        return out;
    };
    const struct {
        Variant v;
        const char* what;
    } variants[] = {{MirrPass1, "mirrored first pass"}, {Pass1, "first pass"}, {Pass2, "second pass"},
                    {MirrPass2, "mirrored second pass"}};
    for (const auto& c : variants) {
        std::memset(shaRow_, 0, sizeof shaRow_);
        const Outcome whole = run(c.v, false);
        std::memset(shaRow_, 0, sizeof shaRow_);
        const Outcome kept = run(c.v, true);
        // The run must move casters to the front and meet filtering ones, or it shows nothing.
        if (c.v == MirrPass1 || c.v == Pass1) {
            ASSERT_GT(whole.moves, 100) << c.what;
        }
        ASSERT_GT(whole.hits, 300) << c.what;
        bool filtered = false;
        for (const Step& st : whole.steps) filtered = filtered || (st.g != 0.0f && st.g != 1.0f);
        ASSERT_TRUE(filtered) << c.what;
        ASSERT_EQ(kept.steps.size(), whole.steps.size());
        for (size_t k = 0; k < whole.steps.size(); ++k) {
            EXPECT_EQ(kept.steps[k].blocker, whole.steps[k].blocker) << c.what << ", step " << k;
            EXPECT_EQ(kept.steps[k].r, whole.steps[k].r) << c.what << ", step " << k;
            EXPECT_EQ(kept.steps[k].g, whole.steps[k].g) << c.what << ", step " << k;
            EXPECT_EQ(kept.steps[k].b, whole.steps[k].b) << c.what << ", step " << k;
            if (::testing::Test::HasFailure()) break;
        }
        EXPECT_EQ(kept.list, whole.list) << c.what;
        EXPECT_EQ(kept.rows, whole.rows) << c.what;
    }
    for (int rcv : receivers) std::memset(ShadowObjObjTable[rcv], 0, size_t(ObjCount));
    for (int o : casters) {
        std::memset(LightObjScreenBox[0][o], 0, sizeof LightObjScreenBox[0][o]);
        LightQuadFlags[0][o] = 0;
        LightCasterFlag[0][o] = 0;
    }
    LineShadowCounts[1][0] = 0;
    Pass2ShadowCount = 0;
    MirrorShadowCount[mirror] = 0;
    ShadowAllCasterCount[0] = 0;
}

// The kept lists bound planes and discs across x and z by their box, and ellipsoids by a ball
// around their longest axis. With only such casters in the list, over points whose segments pass
// near the edges of the boxes or graze the ellipsoids, the kept walks of the mirrored first pass
// and of the first pass's line lists must meet what the whole list's walk meets.
TEST_F(ShadowTest, KeptListsOfPlanesDiscsAndEllipsoidsWalkAsTheWholeList) {
    uint32_t seed = 4321;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    auto unit = [&next] { return float(next(10001)) / 10000.0f; };
    enum Kind { Planes, Ellipsoids };
    enum Variant { MirrPass1, Pass1 };
    const struct {
        Kind kind;
        Variant v;
        const char* what;
    } cases[] = {{Planes, MirrPass1, "planes and discs, mirrored first pass"},
                 {Planes, Pass1, "planes and discs, first pass"},
                 {Ellipsoids, MirrPass1, "ellipsoids, mirrored first pass"},
                 {Ellipsoids, Pass1, "ellipsoids, first pass"}};
    for (const auto& cs : cases) {
        seed = 4321;
        std::vector<int32_t> casters;
        // Per caster, points (ray frame) that segments from the light should pass near.
        std::vector<std::vector<std::array<float, 3>>> aims;
        for (int k = 0; k < 24; ++k) {
            int o;
            std::vector<std::array<float, 3>> at;
            if (cs.kind == Planes) {
                const bool acrossX = k % 2 == 0;
                const int type = k % 4 < 2 ? (acrossX ? 3 : 4) : (acrossX ? 13 : 14);
                const float c = acrossX ? 0.5f + 5.0f * unit() : -0.5f + 3.0f * unit();
                const float lo1 = acrossX ? 1.5f - 3.0f * unit() : 0.5f + 5.0f * unit();
                const float lo2 = acrossX ? -0.5f + 2.5f * unit() : 1.5f - 3.0f * unit();
                const float w1 = 0.1f + 0.3f * unit(), w2 = 0.1f + 0.3f * unit();
                o = CrossPlane(type, c, lo1, w1, lo2, w2, k % 8 >= 4);
                // The box corners, in the ray frame's y as these types hold their box.
                for (int c8 = 0; c8 < 8; ++c8)
                    at.push_back({c8 & 1 ? ObjBoxMaxX[o] : ObjBoxMinX[o], c8 & 2 ? ObjBoxMaxY[o] : ObjBoxMinY[o],
                                  c8 & 4 ? ObjBoxMaxZ[o] : ObjBoxMinZ[o]});
            } else {
                // a x^2 + b y^2 + c z^2 = R^2 with half axes 0.1 to 0.4; some inside out.
                const float x = 0.5f + 5.0f * unit(), y = 1.5f - 3.0f * unit(), z = -0.5f + 3.0f * unit();
                const float h[3] = {0.1f + 0.3f * unit(), 0.1f + 0.3f * unit(), 0.1f + 0.3f * unit()};
                o = Sphere(x, y, z, 1.0f, 10);
                ObjInvRadX[o] = 1.0f / (h[0] * h[0]);
                ObjInvRadY[o] = 1.0f / (h[1] * h[1]);
                ObjInvRadZ[o] = 1.0f / (h[2] * h[2]);
                ObjFactor[o] = k % 5 == 0 ? -1.0f : 1.0f;
                const float dx = LightPosX[0] - x, dy = LightPosY[0] + y, dz = LightPosZ[0] - z, R2 = ObjRadiusSq[o];
                const float a = ObjInvRadX[o], b = ObjInvRadY[o], c = ObjInvRadZ[o];
                const float t[6] = {dx * a, dy * b, dz * c, (R2 - b * dy * dy - c * dz * dz) * a,
                                    (R2 - a * dx * dx - c * dz * dz) * b, (R2 - a * dx * dx - b * dy * dy) * c};
                for (int j = 0; j < 6; ++j) LightObjTerms[0][o][j] = t[j];
                // The ends of the half axes (ray frame), where segments graze.
                for (int axis = 0; axis < 3; ++axis)
                    for (float sgn : {-1.0f, 1.0f}) {
                        std::array<float, 3> q = {x, -y, z};
                        q[size_t(axis)] += sgn * h[axis];
                        at.push_back(q);
                    }
            }
            LightCasterFlag[0][o] = 0x1F;
            ShadowObjObjTable[hit_][o] = 1;
            LightObjScreenBox[0][o][2] = 0;
            LightObjScreenBox[0][o][3] = 100;
            casters.push_back(o);
            aims.push_back(at);
        }
        const int n = int(casters.size());
        int32_t* list = cs.v == MirrPass1 ? ShadowAllCasterList[0] : LineShadowLists[1][0];
        auto run = [&](bool kept) {
            std::vector<int> blockers;
            std::copy(casters.begin(), casters.end(), list);
            ShadowAllCasterCount[0] = n;
            LineShadowCounts[1][0] = n;
            seed = 99;
            if (kept) ShadowCasterPassBegin();
            for (int step = 0; step < 4000; ++step) {
                // From the light past a point near one of a caster's aims, now and then anywhere,
                // and on to the receiving point beyond it.
                const size_t c = size_t(next(n));
                std::array<float, 3> q = aims[c][size_t(next(int(aims[c].size())))];
                for (float& v : q) v += 0.02f * unit() - 0.01f;
                if (next(5) == 0) q = {0.5f + 5.0f * unit(), 1.5f - 3.0f * unit(), -0.5f + 3.0f * unit()};
                const float f = 1.0f + 2.0f * unit();
                RayHitStateRec& s = RayHitState;
                const float L[3] = {LightPosX[0], LightPosY[0], LightPosZ[0]};
                for (int a = 0; a < 3; ++a) s.LightVec[a] = (L[a] - q[size_t(a)]) * f;
                s.LightDist2 = s.LightVec[0] * s.LightVec[0] + s.LightVec[1] * s.LightVec[1] + s.LightVec[2] * s.LightVec[2];
                s.LightInvDist = 1.0f / std::sqrt(s.LightDist2);
                float r = 1, g = 1, b = 1;
                int blocker = -2;
                if (cs.v == MirrPass1)
                    RayCalcShadowMirrPass1(n, 0, &blocker, hit_, LightCasterFlag[0], list, &r, &g, &b);
                else
                    RayCalcShadowPass1(n, 0, &blocker, list, shaRow_, 50, 0, &r, &g, &b);
                blockers.push_back(blocker);
                if (blocker > 0) {
                    if (cs.v == MirrPass1) ShadowCasterMoveToFront(0, blocker);
                    else ShadowLineMoveToFront(1, 0, blocker);
                }
            }
            if (kept) ShadowCasterPassEnd();
            return blockers;
        };
        const std::vector<int> whole = run(false);
        const std::vector<int> kept = run(true);
        int hits = 0;
        for (int b : whole) hits += b >= 0;
        EXPECT_GT(hits, 400) << cs.what;
        EXPECT_EQ(kept, whole) << cs.what;
        for (int o : casters) {
            LightCasterFlag[0][o] = 0;
            ShadowObjObjTable[hit_][o] = 0;
            std::memset(LightObjTerms[0][o], 0, sizeof LightObjTerms[0][o]);
            std::memset(LightObjScreenBox[0][o], 0, sizeof LightObjScreenBox[0][o]);
        }
        std::memset(shaRow_, 0, sizeof shaRow_);
    }
    ShadowAllCasterCount[0] = 0;
    LineShadowCounts[1][0] = 0;
}

// A kept list filled at an anchor point must hold every caster that a later point within its
// reach can meet: here a small sphere just short of such a point, on its segment, where it lies
// almost the reach's width from the anchor's segment. The anchor (0, 0, 1) lies 6 from the light,
// so the reach is 6 ShadowKeepReachShare; each later point lies 0.0065 short of it, as far as the
// reach's margin (about 0.0061 here) lets it.
// The walks over a kept line list: the first pass's line list, the second pass's row list and
// the mirrored second pass's mirror list, each opened on a list of casters and walked for a
// point, then closed.
class LineListTest : public ShadowTest {
protected:
    enum Variant { Pass1, Pass2, MirrPass2 };
    struct Kind {
        Variant v;
        uint8_t row;   // the receiver's cache byte for the casters
        const char* what;
    };
    static constexpr Kind kinds_[] = {{Pass1, 1, "first pass"}, {Pass2, 3, "second pass"}, {MirrPass2, 5, "mirrored second pass"}};
    // The list of kind c with its first n casters counted (the rest lies past the count).
    void Open(const Kind& c, const std::vector<int32_t>& list, int n) {
        kind_ = c;
        list_ = list;
        n_ = n;
        for (int o : list) {
            Terms(o);
            ShadowObjObjTable[hit_][o] = c.row;
            LightCasterFlag[0][o] = 0x1F;
            LightQuadFlags[0][o] = 0x1F;
            LightObjScreenBox[0][o][2] = 0;
            LightObjScreenBox[0][o][3] = 100;
        }
        src_ = c.v == Pass1 ? LineShadowLists[1][0] : c.v == Pass2 ? Pass2ShadowList : MirrorShadowList[mirror_];
        std::copy(list.begin(), list.end(), src_);
        LineShadowCounts[1][0] = n;
        Pass2ShadowCount = n;
        MirrorShadowCount[mirror_] = n;
        if (c.v == Pass1) ShadowCasterPassBegin();
        else ShadowRowPassBegin();
    }
    // The walk for the point at (px, py, pz): the blocker, and the red transmission in *red.
    int Walk(float px, float py, float pz, float* red = nullptr) {
        RayHitStateRec& s = RayHitState;
        s.LightVec[0] = LightPosX[0] - px; s.LightVec[1] = LightPosY[0] - py; s.LightVec[2] = LightPosZ[0] - pz;
        s.LightDist2 = s.LightVec[0] * s.LightVec[0] + s.LightVec[1] * s.LightVec[1] + s.LightVec[2] * s.LightVec[2];
        s.LightInvDist = 1.0f / std::sqrt(s.LightDist2);
        float r = 1, g = 1, b = 1;
        int blocker = -2;
        if (kind_.v == Pass1) RayCalcShadowPass1(n_, 0, &blocker, src_, shaRow_, 50, 0, &r, &g, &b);
        else if (kind_.v == Pass2) RayCalcShadowPass2(n_, 0, &blocker, hit_, LightQuadFlags[0], src_, &r, &g, &b);
        else RayCalcShadowMirrPass2(n_, 0, &blocker, hit_, LightCasterFlag[0], src_, &r, &g, &b);
        if (red) *red = r;
        return blocker;
    }
    void Close() {
        if (kind_.v == Pass1) ShadowCasterPassEnd();
        else ShadowRowPassEnd();
        for (int o : list_) {
            ShadowObjObjTable[hit_][o] = 0;
            LightCasterFlag[0][o] = 0;
            LightQuadFlags[0][o] = 0;
            std::memset(LightObjScreenBox[0][o], 0, sizeof LightObjScreenBox[0][o]);
        }
        LineShadowCounts[1][0] = 0;
        Pass2ShadowCount = 0;
        MirrorShadowCount[mirror_] = 0;
    }
    // A mirror's row of the occluder table that no test object uses.
    static constexpr int mirror_ = MaxObjects - 1;
    Kind kind_{};
    std::vector<int32_t> list_;
    int n_ = 0;
    int32_t* src_ = nullptr;
};

TEST_F(LineListTest, KeptLineListsHoldCastersAtTheEdgeOfTheReach) {
    struct Point {
        float dy, dz;   // the later point's offset from the anchor (length d)
    };
    const float d = float(6.0 * ShadowKeepReachShare - 0.0065), diag = d / std::sqrt(2.0f);
    const Point points[] = {{d, 0.0f}, {-d, 0.0f}, {0.0f, d}, {diag, -diag}};
    for (const Kind& c : kinds_) {
        for (const Point& p : points) {
            // A small caster on the point's segment a five-hundredth of the way to the light,
            // 0.998 d from the anchor's segment (its ball with its margins about 0.96 of the reach
            // from it), and a far one on the anchor's own segment.
            const int far = Sphere(3.0f, 0.0f, 1.0f, 0.05f);
            const float qx = 0.012f, qy = p.dy * 0.998f, qz = 1.0f + p.dz * 0.998f;
            const int near = Sphere(qx, -qy, qz, 0.002f);
            Open(c, {far, near}, 2);
            EXPECT_EQ(Walk(0.0f, 0.0f, 1.0f), 0) << c.what << ": the anchor";
            EXPECT_EQ(Walk(0.0f, p.dy, 1.0f + p.dz), 1) << c.what << ": the point at " << p.dy << ", " << p.dz;
            Close();
        }
    }
}

// A kept line list takes only the casters below the list's count, whatever the list holds past
// it: here a caster right on the segment, one place past the last of a group of four or less.
TEST_F(LineListTest, KeptLineListsLeaveOutTheEntriesPastTheCount) {
    for (const Kind& c : kinds_) {
        for (int n : {2, 5}) {
            // n spheres well off the segment, then one on it.
            std::vector<int32_t> list;
            for (int k = 0; k < n; ++k) list.push_back(Sphere(1.0f + 0.5f * float(k), -2.0f, 1.0f, 0.1f));
            list.push_back(Sphere(3.0f, 0.0f, 1.0f, 0.2f));
            Open(c, list, n);
            float r = 0;
            EXPECT_EQ(Walk(0.0f, 0.0f, 1.0f, &r), -2) << c.what << ", " << n << " casters";
            EXPECT_EQ(r, 1.0f) << c.what << ", " << n << " casters";
            Close();
        }
    }
}

// ---- known answers of the occluder tests ----

// One occluder against the segment from a light L to a point P (ray frame), in all eight variants
// of the shadow test: the four point-light variants with the light's preselected offset terms
// (worked out here from the light and the occluder's fields), and the four area variants with the
// light at L as a sample offset from the light's position. The geometry is worked by hand.
class OccluderKnown : public ShadowTest {
protected:
    enum Family { Point, Area };
    // Writes the offset terms the light preselection gives the light at L for occluder o.
    static void PointTerms(int o, const float L[3]) {
        const float cx = L[0] - ObjPosX[o], cy = L[1] + ObjPosY[o], cz = L[2] - ObjPosZ[o];
        const float R2 = ObjRadiusSq[o];
        float* t = LightObjTerms[0][o];
        const int type = ObjType[o];
        if (type >= 5 && type <= 7) {
            const float v[6] = {cx, cy, cz, R2 - cx * cx, R2 - cy * cy, R2 - cz * cz};
            std::copy(v, v + 6, t);
        } else if (type == 10 || type == 11) {
            const float kx = ObjInvRadX[o], ky = ObjInvRadY[o], kz = ObjInvRadZ[o];
            const float v[6] = {kx * cx, ky * cy, kz * cz, kx * (R2 - ky * cy * cy - kz * cz * cz),
                                ky * (R2 - kx * cx * cx - kz * cz * cz), kz * (R2 - kx * cx * cx - ky * cy * cy)};
            std::copy(v, v + 6, t);
        } else if (type >= 15) {
            t[0] = ObjFaceNormX[o] * cx + ObjFaceNormY[o] * cy + ObjFaceNormZ[o] * cz;
        } else {
            const float v[6] = {cx, cy, cz, cx * cx, cy * cy, cz * cz};
            std::copy(v, v + 6, t);
        }
    }
    // Blocks[v]: whether variant v of the family stopped the light (Pass1, Pass2, MirrPass1, MirrPass2).
    std::array<bool, 4> Blocks(Family f, int o, const float L[3], const float P[3]) {
        // An area sample sits off the light's position; the point-light variants take the light itself.
        const float off[3] = {f == Area ? 0.25f : 0.0f, f == Area ? -0.5f : 0.0f, f == Area ? 0.125f : 0.0f};
        LightPosX[0] = L[0] - off[0]; LightPosY[0] = L[1] - off[1]; LightPosZ[0] = L[2] - off[2];
        AreaSampleX[0][0] = off[0]; AreaSampleY[0][0] = off[1]; AreaSampleZ[0][0] = off[2];
        RayHitStateRec& s = RayHitState;
        for (int a = 0; a < 3; ++a) s.LightVec[a] = L[a] - P[a];
        s.LightDist2 = s.LightVec[0] * s.LightVec[0] + s.LightVec[1] * s.LightVec[1] + s.LightVec[2] * s.LightVec[2];
        s.LightInvDist = 1.0f / std::sqrt(s.LightDist2);
        PointTerms(o, L);
        int32_t flags[MaxObjects] = {};
        flags[o] = 0x1F;
        uint8_t areaRow[MaxObjects] = {};
        AreaReceiverRow = areaRow;
        int32_t list[1] = {o};
        std::array<bool, 4> out{};
        for (int v = 0; v < 4; ++v) {
            ShadowObjObjTable[hit_][o] = 7;
            LightObjScreenBox[0][o][0] = 0; LightObjScreenBox[0][o][1] = 100;
            LightObjScreenBox[0][o][2] = 0; LightObjScreenBox[0][o][3] = 100;
            float r = 1, g = 1, b = 1;
            int blocker = -2;
            if (f == Point) {
                if (v == 0) RayCalcShadowPass1(1, 0, &blocker, list, shaRow_, 50, 0, &r, &g, &b);
                else if (v == 1) RayCalcShadowPass2(1, 0, &blocker, hit_, flags, list, &r, &g, &b);
                else if (v == 2) RayCalcShadowMirrPass1(1, 0, &blocker, hit_, flags, list, &r, &g, &b);
                else RayCalcShadowMirrPass2(1, 0, &blocker, hit_, flags, list, &r, &g, &b);
            } else {
                if (v == 0) RayCalcShadowAreaPass1(1, 0, 0, &blocker, list, shaRow_, &r, &g, &b);
                else if (v == 1) RayCalcShadowAreaPass2(1, 0, 0, &blocker, hit_, list, &r, &g, &b);
                else if (v == 2) RayCalcShadowAreaMirrPass1(1, 0, 0, &blocker, hit_, list, &r, &g, &b);
                else RayCalcShadowAreaMirrPass2(1, 0, 0, &blocker, hit_, list, &r, &g, &b);
            }
            const bool blocked = blocker == 0 && r + g + b == 0.0f;
            // A walk that reports no blocker lets all the light through, and the other way round.
            EXPECT_EQ(blocked, blocker == 0) << "variant " << v;
            out[size_t(v)] = blocked;
        }
        AreaReceiverRow = nullptr;
        ShadowObjObjTable[hit_][o] = 0;
        std::memset(shaRow_, 0, sizeof shaRow_);
        return out;
    }
    struct Case {
        const char* what;
        int object;
        float L[3], P[3];
        bool point, area;   // blocked in the point-light variants, in the area variants
    };
    void Check(const char* group, const std::vector<Case>& cases) {
        static const char* const names[4] = {"first pass", "second pass", "mirrored first pass", "mirrored second pass"};
        for (const Case& c : cases)
            for (Family f : {Point, Area}) {
                const std::array<bool, 4> got = Blocks(f, c.object, c.L, c.P);
                for (int v = 0; v < 4; ++v)
                    EXPECT_EQ(got[size_t(v)], f == Point ? c.point : c.area)
                        << group << ": " << c.what << ", " << (f == Point ? "point light, " : "area sample, ") << names[v];
            }
    }
};

// A cylinder of radius 1 on the axis through (3, 2) of its two cross axes, its box 1.9 .. 4.1 and
// 0.9 .. 3.1 across and 0 .. 2 along the axis; per type the three axes (first cross, second cross,
// along) are (x, y, z) for type 5, (x, z, y) for type 6 and (y, z, x) for type 7. The segments run
// across, mostly down the second cross axis from 6 to -2 (the nearer wall is at 3).
TEST_F(OccluderKnown, CylindersOfTheThreeAxes) {
    for (int type : {5, 6, 7}) {
        // Cylinder coordinates (first cross, second cross, along) to the ray frame.
        auto at = [type](float a, float b, float c, float* out) {
            if (type == 5) { out[0] = a; out[1] = b; out[2] = c; }
            else if (type == 6) { out[0] = a; out[1] = c; out[2] = b; }
            else { out[0] = c; out[1] = a; out[2] = b; }
        };
        auto cylinder = [&](float lo1, float hi1, float factor) {
            const int o = NewObject(type);
            float c[3], lo[3], hi[3];
            at(3, 2, 1, c);
            at(lo1, 0.9f, 0.0f, lo);
            at(hi1, 3.1f, 2.0f, hi);
            // The axis lies at the ray frame's (ObjPosX, -ObjPosY, ObjPosZ); the box bounds y directly.
            ObjPosX[o] = c[0]; ObjPosY[o] = -c[1]; ObjPosZ[o] = c[2];
            ObjRadius[o] = 1; ObjRadiusSq[o] = 1;
            ObjBoxMinX[o] = lo[0]; ObjBoxMinY[o] = lo[1]; ObjBoxMinZ[o] = lo[2];
            ObjBoxMaxX[o] = hi[0]; ObjBoxMaxY[o] = hi[1]; ObjBoxMaxZ[o] = hi[2];
            ObjFactor[o] = factor;
            return o;
        };
        const int cyl = cylinder(1.9f, 4.1f, 1.0f);
        const int inverted = cylinder(1.9f, 4.1f, -1.0f);   // the far root
        const int half = cylinder(3.0f, 4.1f, 1.0f);        // the box cuts the first cross axis at the axis
        struct Seg {
            const char* what;
            int object;
            float a0, b0, c0, a1, b1, c1;   // L, then P, in cylinder coordinates
            bool blocks;
        };
        const Seg segs[] = {
            {"through the axis", cyl, 3, 6, 1, 3, -2, 1, true},
            {"0.01 inside the wall", cyl, 3.99f, 6, 1, 3.99f, -2, 1, true},
            {"0.01 outside the wall", cyl, 4.01f, 6, 1, 4.01f, -2, 1, false},
            {"0.01 inside the far end", cyl, 3, 6, 1.99f, 3, -2, 1.99f, true},
            {"0.01 past the far end", cyl, 3, 6, 2.01f, 3, -2, 2.01f, false},
            {"0.01 inside the near end", cyl, 3, 6, 0.01f, 3, -2, 0.01f, true},
            {"0.01 before the near end", cyl, 3, 6, -0.01f, 3, -2, -0.01f, false},
            {"ends 0.05 short of the wall", cyl, 3, 6, 1, 3, 3.05f, 1, false},
            {"ends 0.05 past the wall", cyl, 3, 6, 1, 3, 2.95f, 1, true},
            {"the cylinder behind the point", cyl, 3, 6, 1, 3, 8, 1, false},
            // Slanted across both cross axes, direction (-0.6, -0.8): past the axis at 0.95 and 1.05.
            {"slanted through the axis", cyl, 6, 6, 1, 0, -2, 1, true},
            {"slanted 0.95 from the axis", cyl, 6.76f, 5.43f, 1, 0.76f, -2.57f, 1, true},
            {"slanted 1.05 from the axis", cyl, 6.84f, 5.37f, 1, 0.84f, -2.63f, 1, false},
            // The far root: the wall at 1 on the way down.
            {"far root, point inside before the far wall", inverted, 3, 6, 1, 3, 1.5f, 1, false},
            {"far root, point past the far wall", inverted, 3, 6, 1, 3, 0.5f, 1, true},
            {"near root, light inside", cyl, 3, 2.5f, 1, 3, -2, 1, false},
            {"far root, light inside", inverted, 3, 2.5f, 1, 3, -2, 1, true},
            {"half cylinder, on the kept half", half, 3.5f, 6, 1, 3.5f, -2, 1, true},
            {"half cylinder, on the cut half", half, 2.5f, 6, 1, 2.5f, -2, 1, false},
        };
        std::vector<Case> cases;
        for (const Seg& s : segs) {
            Case c{s.what, s.object, {}, {}, s.blocks, s.blocks};
            at(s.a0, s.b0, s.c0, c.L);
            at(s.a1, s.b1, s.c1, c.P);
            cases.push_back(c);
        }
        Check(type == 5 ? "cylinder along z" : type == 6 ? "cylinder along y" : "cylinder along x", cases);
    }
}

// An ellipsoid of half axes 1, 0.5, 1 around (3, 1, 1) of the ray frame, clipped to a box (strict
// bounds; its y bounds apply to -y). Segments come down y from 5 to -3 (the top at 1.5, the bottom
// at 0.5); the area variants always take the root nearer to the light.
TEST_F(OccluderKnown, EllipsoidClippedToABox) {
    auto ellipsoid = [](int type, float maxX, float minNegY, float factor) {
        const int o = NewObject(type);
        ObjPosX[o] = 3; ObjPosY[o] = -1; ObjPosZ[o] = 1;
        ObjRadius[o] = 1; ObjRadiusSq[o] = 1;
        ObjInvRadX[o] = 1; ObjInvRadY[o] = 4; ObjInvRadZ[o] = 1;
        ObjBoxMinX[o] = 1.9f; ObjBoxMaxX[o] = maxX;
        ObjBoxMinY[o] = minNegY; ObjBoxMaxY[o] = -0.4f;   // y from 0.4 up to -minNegY
        ObjBoxMinZ[o] = -0.1f; ObjBoxMaxZ[o] = 2.1f;
        ObjFactor[o] = factor;
        return o;
    };
    const int whole = ellipsoid(11, 4.1f, -1.6f, 1.0f);
    const int clipX = ellipsoid(11, 3.5f, -1.6f, 1.0f);
    const int faceX = ellipsoid(11, 3.0f, -1.6f, 1.0f);
    const int plain = ellipsoid(10, 3.5f, -1.6f, 1.0f);     // type 10 has no box
    const int clipTop = ellipsoid(11, 4.1f, -1.3f, 1.0f);   // y below 1.3: the top cut off
    const int clipTopFar = ellipsoid(11, 4.1f, -1.3f, -1.0f);
    const int wholeFar = ellipsoid(11, 4.1f, -1.6f, -1.0f);
    Check("ellipsoid in a box", {
        {"through the centre", whole, {3, 5, 1}, {3, -3, 1}, true, true},
        {"0.05 inside the rim", whole, {3.95f, 5, 1}, {3.95f, -3, 1}, true, true},
        {"0.05 outside the rim", whole, {4.05f, 5, 1}, {4.05f, -3, 1}, false, false},
        {"0.05 inside the box's x bound", clipX, {3.45f, 5, 1}, {3.45f, -3, 1}, true, true},
        {"0.05 outside the box's x bound", clipX, {3.55f, 5, 1}, {3.55f, -3, 1}, false, false},
        {"the same without a box (type 10)", plain, {3.55f, 5, 1}, {3.55f, -3, 1}, true, true},
        {"hit on the box face", faceX, {3, 5, 1}, {3, -3, 1}, false, false},
        {"top above the box's y bound", clipTop, {3, 5, 1}, {3, -3, 1}, false, false},
        {"far root: the bottom inside it", clipTopFar, {3, 5, 1}, {3, -3, 1}, true, false},
        {"near root, light inside", whole, {3, 1.2f, 1}, {3, -3, 1}, false, false},
        {"far root, light inside", wholeFar, {3, 1.2f, 1}, {3, -3, 1}, true, false},
        {"ends 0.05 short of the top", whole, {3, 5, 1}, {3, 1.55f, 1}, false, false},
        {"ends 0.05 past the top", whole, {3, 5, 1}, {3, 1.45f, 1}, true, true},
        // Slanted along (2, 2, 1), through the centre offset by 0, 1 and 1.05 in y (it grazes at 1.025).
        {"slanted through the centre", whole, {7, 5, 3}, {-1, -3, -1}, true, true},
        {"slanted, offset 1", whole, {7, 6, 3}, {-1, -2, -1}, true, true},
        {"slanted, offset 1.05", whole, {7, 6.05f, 3}, {-1, -1.95f, -1}, false, false},
    });
}

// The rounded planes at 3 on their axis n, with the ellipse of half axes 2 and 1 around (0.5, 1) of
// their two other axes (p, q) inside the box p -1.5 .. 2.5, q 0 .. 2: n, p, q are y, x, z for type
// 12, x, y, z for 13 and z, x, y for 14. Factor 1 keeps the disc, 0 the plane around the hole.
// Segments run down n from 6 to 0.
TEST_F(OccluderKnown, RoundedPlanesDiscsAndHoles) {
    for (int type : {12, 13, 14}) {
        auto at = [type](float n, float p, float q, float* out) {
            if (type == 12) { out[0] = p; out[1] = n; out[2] = q; }
            else if (type == 13) { out[0] = n; out[1] = p; out[2] = q; }
            else { out[0] = p; out[1] = q; out[2] = n; }
        };
        auto plane = [&](float factor) {
            const int o = NewObject(type);
            float c[3], lo[3], hi[3];
            at(3, 0.5f, 1, c);
            at(3, -1.5f, 0, lo);
            at(3, 2.5f, 2, hi);
            // The plane types hold their centre and box in the ray frame's y.
            ObjPosX[o] = c[0]; ObjPosY[o] = c[1]; ObjPosZ[o] = c[2];
            ObjBoxMinX[o] = lo[0]; ObjBoxMinY[o] = lo[1]; ObjBoxMinZ[o] = lo[2];
            ObjBoxMaxX[o] = hi[0]; ObjBoxMaxY[o] = hi[1]; ObjBoxMaxZ[o] = hi[2];
            // p^2 / 4 + q^2 < 1 in each type's terms.
            if (type == 12) { ObjCoefA[o] = 0.25f; ObjCoefC[o] = 1; ObjCoefB[o] = 1; }
            else if (type == 13) { ObjCoefB[o] = 0.25f; ObjCoefC[o] = 1; ObjCoefA[o] = 1; }
            else { ObjCoefA[o] = 0.25f; ObjCoefB[o] = 1; ObjCoefC[o] = 1; }
            ObjNormX[o] = ObjNormY[o] = ObjNormZ[o] = 0;
            ObjFactor[o] = factor;
            return o;
        };
        const int disc = plane(1.0f), hole = plane(0.0f);
        struct Seg {
            const char* what;
            float n0, p0, q0, n1, p1, q1;
            bool inDisc, inHole;
        };
        const Seg segs[] = {
            {"through the centre", 6, 0.5f, 1, 0, 0.5f, 1, true, false},
            {"0.02 inside the ellipse's end", 6, 2.48f, 1, 0, 2.48f, 1, true, false},
            {"inside the ellipse near a corner", 6, 1.9f, 1.7f, 0, 1.9f, 1.7f, true, false},      // 0.49 + 0.49
            {"outside the ellipse in a corner", 6, 2.0f, 1.7f, 0, 2.0f, 1.7f, false, true},        // 0.5625 + 0.49
            {"outside the box", 6, 2.6f, 1, 0, 2.6f, 1, false, false},
            {"outside the box in q", 6, 0.5f, 2.05f, 0, 0.5f, 2.05f, false, false},
            {"ends 0.05 short of the plane", 6, 0.5f, 1, 3.05f, 0.5f, 1, false, false},
            {"ends 0.05 past the plane", 6, 2.0f, 1.7f, 2.95f, 2.0f, 1.7f, false, true},
            {"light and point on the same side", 0, 0.5f, 1, -3, 0.5f, 1, false, false},
            {"slanted into the disc", 6, -1.0f, 0, 0, 2.0f, 2, true, false},                        // at (0.5, 1)
            {"slanted into the corner", 6, 0.5f, 1.2f, 0, 3.5f, 2.2f, false, true},                 // at (2, 1.7)
            // The light in the plane: the hit is the light itself, which lies in the disc.
            {"light in the plane, in the disc", 3, 0.5f, 1, 0, 0.5f, 1, true, false},
            {"light in the plane, in the hole's plane", 3, 2.0f, 1.7f, 0, 2.0f, 1.7f, false, true},
        };
        std::vector<Case> cases;
        for (const Seg& s : segs)
            for (int o : {disc, hole}) {
                const bool b = o == disc ? s.inDisc : s.inHole;
                Case c{s.what, o, {}, {}, b, b};
                at(s.n0, s.p0, s.q0, c.L);
                at(s.n1, s.p1, s.q1, c.P);
                cases.push_back(c);
            }
        Check(type == 12 ? "rounded plane y" : type == 13 ? "rounded plane x" : "rounded plane z", cases);
    }
}

// Polygons in the plane x = 3 with the face normal (1, 0, 0): a triangle (0, 0), (0, 2), (2, 0)
// of (y, z), and a four-point polygon and a quad on the trapezoid (0, 0), (0, 2), (2, 2), (1, 0),
// whose slanted side meets z = 0.5 at y = 1.25. The point-light variants test only a polygon that
// the segment meets from its front (n . u < 0, the light on the -x side) and take its plane
// wherever the segment's line crosses it within the segment's length, also behind the light; the
// area variants meet both faces, and only ahead of the light. A four-point polygon is bounded by
// its box alone; a quad by its two triangles.
TEST_F(OccluderKnown, PolygonsOfThePointAndTheAreaVariants) {
    // Corners in the ray frame's (y, z) on x = 3, to object coordinates.
    auto poly = [](int type, std::initializer_list<std::array<float, 2>> yz) {
        float v[4][3];
        int k = 0;
        for (const auto& c : yz) { v[k][0] = 3; v[k][1] = -c[0]; v[k][2] = c[1]; ++k; }
        if (k == 3) for (int a = 0; a < 3; ++a) v[3][a] = v[2][a];
        return Polygon(type, v);
    };
    const int tri = poly(15, {{0, 0}, {0, 2}, {2, 0}});
    const int four = poly(16, {{0, 0}, {0, 2}, {2, 2}, {1, 0}});
    const int quad = poly(17, {{0, 0}, {0, 2}, {2, 2}, {1, 0}});
    // A see-through triangle whose shadow texels are all holes.
    const int holes = SeeThrough(poly(15, {{0, 0}, {0, 2}, {2, 0}}), 4, 0, 0);
    for (int o : {tri, four, quad, holes}) {
        ASSERT_EQ(ObjFaceNormX[o], 1.0f);
        ASSERT_EQ(ObjFaceNormY[o], 0.0f);
        ASSERT_EQ(ObjFaceNormZ[o], 0.0f);
    }
    // Segments along x at (y, z): from the light at x0 to the point at x1.
    auto seg = [](const char* what, int o, float x0, float x1, float y, float z, bool point, bool area) {
        return Case{what, o, {x0, y, z}, {x1, y, z}, point, area};
    };
    Check("polygons", {
        seg("triangle, front to the light", tri, 0, 6, 0.5f, 0.5f, true, true),
        seg("triangle, back to the light", tri, 6, 0, 0.5f, 0.5f, false, true),
        seg("triangle, on the long edge", tri, 0, 6, 0.9f, 1.1f, true, true),
        seg("triangle, 0.0015 past the long edge", tri, 0, 6, 0.9f, 1.1015f, true, true),
        seg("triangle, 0.02 past the long edge", tri, 0, 6, 0.9f, 1.12f, false, false),
        seg("triangle, 0.0015 past the edge z = 0", tri, 0, 6, 0.5f, -0.0015f, true, true),
        seg("triangle, 0.005 past the edge z = 0", tri, 0, 6, 0.5f, -0.005f, false, false),
        seg("triangle, ends 0.05 short", tri, 0, 2.95f, 0.5f, 0.5f, false, false),
        seg("triangle, ends 0.05 past", tri, 0, 3.05f, 0.5f, 0.5f, true, true),
        seg("triangle, crossed 1 behind the light, segment 2", tri, 4, 6, 0.5f, 0.5f, true, false),
        seg("triangle, crossed 1 behind the light, segment 0.5", tri, 4, 4.5f, 0.5f, 0.5f, false, false),
        seg("see-through triangle of holes", holes, 0, 6, 0.5f, 0.5f, false, true),
        seg("four-point polygon, front to the light", four, 0, 6, 0.5f, 1.5f, true, true),
        seg("four-point polygon, back to the light", four, 6, 0, 0.5f, 1.5f, false, true),
        seg("four-point polygon, in its box beside the slanted side", four, 0, 6, 1.8f, 0.5f, true, true),
        seg("four-point polygon, 0.05 outside its box", four, 0, 6, 2.06f, 1.0f, false, false),
        seg("four-point polygon, crossed behind the light", four, 4, 6, 0.5f, 1.5f, true, false),
        seg("four-point polygon, ends 0.05 short", four, 0, 2.95f, 0.5f, 1.5f, false, false),
        seg("quad, first triangle", quad, 0, 6, 0.5f, 1.5f, true, true),
        seg("quad, second triangle", quad, 0, 6, 1.1f, 0.5f, true, true),
        seg("quad, 0.05 inside the slanted side", quad, 0, 6, 1.2f, 0.5f, true, true),
        seg("quad, in its box beside the slanted side", quad, 0, 6, 1.8f, 0.5f, false, false),
        seg("quad, back to the light", quad, 6, 0, 1.1f, 0.5f, false, true),
        seg("quad, crossed behind the light", quad, 4, 6, 1.1f, 0.5f, true, false),
    });
}

}  // namespace
