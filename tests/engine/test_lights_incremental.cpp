// The light stage keeps per-object tables from frame to frame and refreshes only what moved.
// Over a run of frames in which one caster moves, another moves while unseen and a light
// steps once, the kept tables must equal what the same frame gives when every object and
// light counts as moved and every table starts empty: the receiver rows byte for byte, the
// shadow cache's marks of the frame before (set here as a first pass that meets every
// occluder would) gone.
#include <map>
#include <utility>
#include <vector>

#include "light_fixture.h"

namespace {

using namespace lightfixture;

// What the frame's later stages read of the light stage's kept tables.
struct Snapshot {
    std::map<std::pair<int, int>, std::vector<float>> terms;   // (light, object) -> six terms
    std::map<int, std::vector<uint8_t>> rows;                 // receiver -> row bytes
    std::map<int, std::vector<float>> boxes;                  // object -> ObjNormBox
};

class Incremental : public LightFixture {
protected:
    enum Unseen { OutOfTheGlobalList, LightsOff };
    static constexpr int Frames = 7;
    static constexpr int HopFrame = 3;   // the frame in which the hopping sphere is unseen
    static constexpr int LightStepFrame = 5;

    void SetUp() override {
        LightFixture::SetUp();
        OpenView();
        ObjEnabled[hit_] = 0;
        // Two lights above the floor, both on the plane x = 0 (ray frame: y is the scene's
        // negated up).
        LightCount = 2;
        const float lights[2][3] = {{0, -500, 0}, {0, -300, 300}};
        for (int l = 0; l < 2; ++l) {
            LightPosX[l] = lights[l][0]; LightPosY[l] = lights[l][1]; LightPosZ[l] = lights[l][2];
            LightRangeG[l] = 700.0f;
            LightRangeG2[l] = 490000.0f;
            LightInvRangeG2[l] = 1.0f / 490000.0f;
            LightType[l] = 1;
            LightFlareObj[l] = -1;
        }
        floor_ = Plane(2, 0, -1000, 1000, -1000, 1000, 1.0f);
        wall_ = Plane(4, 800, -1000, 1000, -1000, 0, -1.0f);
        mover_ = Sphere(-300, 100, 0, 40);
        still_ = Sphere(0, 150, 400, 50);
        near_ = Sphere(-300, 100, 250, 20);
        hop_ = Sphere(-300, 100, 150, 20);
        for (int o : {mover_, still_, near_, hop_}) ObjCastShadow[o] = 1;
        ObjCastShadow[wall_] = 1;
    }
    // Object positions of frame k: the mover goes along x; the hopping sphere jumps from one
    // side of the lights' plane to the mirror point on the other side in the frame it is
    // unseen, so that its distances to the lights stay what they were.
    void Place(int k) {
        MoveSphere(mover_, -300.0f + 40.0f * float(k), 100, 0);
        MoveSphere(hop_, k < HopFrame ? -300.0f : 300.0f, 100, 150);
    }
    void MoveSphere(int o, float x, float y, float z) {
        const float r = ObjRadius[o];
        if (x != ObjPosX[o] || y != ObjPosY[o] || z != ObjPosZ[o]) moved_[o] = 1;
        ObjPosX[o] = x; ObjPosY[o] = y; ObjPosZ[o] = z;
        ObjBoxMinX[o] = x - r; ObjBoxMaxX[o] = x + r;
        ObjBoxMinY[o] = y - r; ObjBoxMaxY[o] = y + r;
        ObjBoxMinZ[o] = z - r; ObjBoxMaxZ[o] = z + r;
    }
    // The light stage of frame k, as the frame pipeline runs it. full: every object and light
    // counts as moved.
    void Stage(int k, Unseen unseen, bool full) {
        std::memset(moved_, 0, sizeof moved_);
        Place(k);
        const bool hopHidden = k == HopFrame && unseen == OutOfTheGlobalList;
        const bool lightsOn = !(k == HopFrame && unseen == LightsOff);
        for (int l = 0; l < 2; ++l) {
            LightRange[l] = lightsOn ? 700.0f : 5.0f;
            LightRange2[l] = LightRange[l] * LightRange[l];
            LightMoved[l] = full || k == 0 ? 1 : 0;
        }
        // The second light steps back once, staying on the plane x = 0: past the still sphere's
        // nearest z, so that its light box no longer lies wholly in front of it.
        LightPosZ[1] = k < LightStepFrame ? 300.0f : 380.0f;
        if (k == LightStepFrame) LightMoved[1] = 1;
        GlobalObjCount = SortedShadowCount = VisibleObjCount = 0;
        for (int i = 0; i < ObjCount; ++i) {
            ObjMoved[i] = full ? 1 : uint8_t(ObjMovedPending[i] | moved_[i]);
            ObjVisibleFlag[i][0] = ObjVisibleFlag[i][1] = 1;
            ObjLineRange[i][0] = 10; ObjLineRange[i][1] = 200;
            ObjColumnRange[i][0] = 10; ObjColumnRange[i][1] = 300;
            if (i == hit_ || (i == hop_ && hopHidden)) continue;
            GlobalObjList[GlobalObjCount++] = i;
            VisibleObjList[VisibleObjCount++] = i;
            if (ObjCastShadow[i] != 0) SortedShadowList[SortedShadowCount++] = i;
        }
        SetupNormBoxes();
        LightSelectInit();
        LightSelectShadows(0.0f, 0, 320, 240, 0, 0, 1, nullptr);
        LightShadowInitTables();
        SetupShadowQuadTable(ActiveLightCount, 320, 240);
        SetupShadowObjObjTable(0);
    }
    Snapshot Take() const {
        Snapshot s;
        for (int g = 0; g < GlobalObjCount; ++g) {
            const int o = GlobalObjList[g];
            for (int k = 0; k < ObjAllLightCount[o]; ++k) {
                const int l = ObjAllLightList[o][k];
                std::vector<float>& t = s.terms[{l, o}];
                for (int j = 0; j < 6; ++j) t.push_back(LightObjTerms[l][o][j]);
            }
            s.boxes[o] = std::vector<float>(ObjNormBox[o], ObjNormBox[o] + 6);
        }
        for (int v = 0; v < VisibleObjCount; ++v) {
            const int r = VisibleObjList[v];
            if (ShadowRowStamp[r] != ShadowFrameStamp) continue;
            std::vector<uint8_t>& row = s.rows[r];
            for (int o = 0; o < ObjCount; ++o) row.push_back(ShadowObjObjTable[r][o]);
        }
        return s;
    }
    // What the first pass adds: the cache marks of direct and mirrored points, on every byte
    // that lets its occluder through.
    static void MarkAsTheFirstPass() {
        for (int v = 0; v < VisibleObjCount; ++v)
            for (int o = 0; o < ObjCount; ++o) {
                uint8_t& b = ShadowObjObjTable[VisibleObjList[v]][o];
                if (b != 0) b |= 2 | 4;
            }
    }
    // Every kept table of the light stage emptied, as before a scene's first frame.
    void ForgetEverything() {
        for (int l = 0; l < MaxLights; ++l)
            for (int j = 0; j < 6; ++j)
                for (int o = 0; o < ObjCount; ++o) LightObjTerms[l][o][j] = -12345.0f;
        for (int o = 0; o < ObjCount; ++o) {
            std::memset(ShadowObjObjTable[o], 0xFF, size_t(ObjCount));
            for (int j = 0; j < 6; ++j) ObjNormBox[o][j] = -12345.0f;
        }
        std::memset(ObjLightTermsCurrent, 0, sizeof ObjLightTermsCurrent);
        std::memset(ShadowRowStamp, 0, sizeof ShadowRowStamp);
        std::memset(ObjMovedPending, 1, sizeof ObjMovedPending);
    }
    void Run(Unseen unseen) {
        // The run as the frames come, each building on the last.
        MarkAllMoved();
        std::vector<Snapshot> kept;
        for (int k = 0; k < Frames; ++k) {
            Stage(k, unseen, false);
            kept.push_back(Take());
            if (k == 0) {
                EXPECT_EQ(ShadowObjObjTable[near_][hop_] & 1, 1) << "the hopping sphere starts near";
            }
            // The light's step alone turns the still sphere into a possible occluder of the small
            // one beside it: its light box now reaches past its nearest z.
            if (k == LightStepFrame - 1) EXPECT_EQ(ShadowObjObjTable[near_][still_] & 1, 0) << "before the step";
            if (k == LightStepFrame) EXPECT_EQ(ShadowObjObjTable[near_][still_] & 1, 1) << "after the step";
            MarkAsTheFirstPass();
        }
        // Each frame again from nothing.
        for (int k = 0; k < Frames; ++k) {
            ForgetEverything();
            Stage(k, unseen, true);
            const Snapshot fresh = Take();
            const Snapshot& inc = kept[size_t(k)];
            EXPECT_EQ(inc.terms, fresh.terms) << "frame " << k;
            EXPECT_EQ(inc.rows, fresh.rows) << "frame " << k;
            EXPECT_EQ(inc.boxes, fresh.boxes) << "frame " << k;
            if (unseen != LightsOff || k != HopFrame) {
                EXPECT_FALSE(fresh.rows.empty()) << "frame " << k;
            }
        }
        // After the hop the sphere is far from the small receiver it stood next to.
        EXPECT_EQ(ShadowObjObjTable[near_][hop_] & 1, 0);
    }
    uint8_t moved_[MaxObjects];
    int floor_ = -1, wall_ = -1, mover_ = -1, still_ = -1, near_ = -1, hop_ = -1;
};

TEST_F(Incremental, KeptTablesEqualAFullRebuildWhenTheHopperLeavesTheGlobalList) { Run(OutOfTheGlobalList); }

TEST_F(Incremental, KeptTablesEqualAFullRebuildWhenTheLightsGoOutForAFrame) { Run(LightsOff); }

}  // namespace
