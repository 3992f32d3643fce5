/*
 * Reads the scene file once from top to bottom and fills the global object, light, camera and fog
 * tables. LoadScene empties the tables, then tests the current line against the known block
 * starts; a match hands the shared SceneLine to code that moves it on through the block, so the
 * number of lines each block takes is part of the format. Builders append objects, and the option
 * values are then stored at the new indices. EndPass works on the finished tables, as flare
 * spheres and parent checks need the complete lists. A damaged or oversized scene is reported and
 * loaded as far as it goes.
 */
#include "scene/LoadScene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/paths.h"
#include "scene/Builders.h"
#include "scene/EngineSettings.h"
#include "scene/KeyFrames.h"
#include "scene/Meshes.h"
#include "scene/SceneReport.h"
#include "scene/SceneTables.h"
#include "scene/SceneText.h"
#include "scene/raymath.h"

void (*LoadingScreenHook)();
void (*SceneLoadedHook)();

namespace {

constexpr int kNameCol = 15;

// Scratch for the channels nobody keeps (an envelope's unused channels, paths of objects
// beyond the table).
float g_scratch[6][MaxFrames];

struct Options {
    bool hasParent = false;
    int parentRaw = 0;       // N of the parentobject line
    float bumpScale = 1.0f;
    int mirror = 0;
    float dissolve2 = 0.0f;
    int dissolveDist = 0;
    int boolKind = 0, boolGroup = 0, boolFlag = 0;
    float bumpAmount = 0.0f;
    float glow = 0.0f;
    int unseen = 0;
    int shadow = 0;          // the ShadowOptions value
};

// The option lines after an object's key, each read only if it is the current line.
void ReadOptions(SceneLine& ln, Options& o, bool unseenLine, bool boolBlock) {
    // The tests run once, in this order, so an option is recognised at its place in the sequence.
    // A line that comes after its own test has passed stays current, and CheckShadowOptions then
    // finds it where the ShadowOptions line belongs.
    if (LineStarts(ln.buf, "parentobject")) {
        o.hasParent = true;
        o.parentRaw = TruncInt(NumberAt(ln, 13));
        ln.Next();
    }
    if (LineStarts(ln.buf, "metamorph")) {
        o.bumpScale = (float)NumberAt(ln, 10);
        ln.Skip(4);
    }
    if (LineStarts(ln.buf, "objdissolve")) {
        const double v = NumberAt(ln, 12);
        o.mirror = TruncInt(v * 256.0);
        o.dissolve2 = (float)v;
        ln.Next();
    }
    if (LineStarts(ln.buf, "distancedissolve")) {
        o.dissolveDist = 1;
        ln.Next();
    }
    if (LineStarts(ln.buf, "maxdissolvedistance")) {
        // One or two digits are read straight from columns 20 and 21: "7" gives 7, "25" gives 25,
        // and a third digit would be ignored. This replaces the 1 that a distancedissolve line
        // before it may have set.
        int d = ln.At(20) - '0';
        if (std::isdigit((unsigned char)ln.At(21))) d = 10 * d + (ln.At(21) - '0');
        o.dissolveDist = d;
        ln.Next();
    }
    if (boolBlock && LineStarts(ln.buf, "objpolygonedges")) {
        o.boolKind = ln.len > 16 ? ln.At(16) - '0' : 0;
        ln.Next();
        if (LineStarts(ln.buf, "objedgecolor")) {
            double v[2];
            LineNumbers(ln.buf + (ln.len > 13 ? 13 : ln.len), v, 2);
            // The two rounded numbers are packed as low + 256 * high: 200 and 16 give 200 + 4096 =
            // 4296. The sum is formed as a double, so large numbers do not overflow an int on the
            // way.
            o.boolGroup = TruncInt((double)TruncInt(v[0] + 0.5) + 256.0 * TruncInt(v[1] + 0.5));
        }
        ln.Next();
        if (LineStarts(ln.buf, "polygonedgeszscale")) {
            const double z = NumberAt(ln, 19);
            // The scale can override the kind: within 0.0001 of 0 it gives kind 3 with flag 0,
            // equally near 1 it gives kind 3 with flag 1, and other values leave the digit read
            // from column 16 in force.
            if (std::fabs(z) <= 0.0001) o.boolKind = 3, o.boolFlag = 0;
            else if (std::fabs(z - 1.0) <= 0.0001) o.boolKind = 3, o.boolFlag = 1;
        }
        ln.Skip(2);
    }
    if (LineStarts(ln.buf, "particle/linesize")) {
        switch (ln.At(18)) {
            case '1': o.bumpAmount = 0.01f; break;
            case '2': o.bumpAmount = 0.1f; break;
            case '3': o.bumpAmount = 0.25f; break;
            case '4': o.bumpAmount = 0.05f; break;
            default: o.bumpAmount = 0.0f;
        }
        ln.Next();
    }
    if (LineStartsExactly(ln.buf, "PolygonSize")) {
        o.glow = (float)NumberAt(ln, 12);
        ln.Next();
    }
    if (unseenLine && LineStarts(ln.buf, "unseenbycamera")) {
        o.unseen = 1;
        ln.Next();
    }
    // The ShadowOptions line; not consumed.
    o.shadow = TruncInt(FirstNumber(ln.buf));
}

// Where the scene format puts a line the loader relies on and the file holds another, the
// file is damaged (lines lost, moved or mixed): what it builds is not the scene it was.
bool g_damageReported;

// The first misplaced line is reported and later ones stay silent, since one lost line can put
// many following blocks out of step. Reading goes on regardless; the ScenePartial call is what
// keeps SceneLoadedWhole at 0.
void Damaged(const SceneLine& ln, const char* expected) {
    if (g_damageReported) return;
    g_damageReported = true;
    ScenePartial("scene \"%s\" is damaged: line %d holds \"%.40s\" where %s belongs", EngineSettings.scene,
                 ln.number, ln.buf, expected);
}

// The option lines end at the object's ShadowOptions line.
void CheckShadowOptions(const SceneLine& ln) {
    if (!ln.eof && !LineStarts(ln.buf, "shadowoptions")) Damaged(ln, "the object's ShadowOptions line");
}

// A light block's lines end before the next block begins.
bool StartsBlock(const SceneLine& ln) {
    return LineStartsExactly(ln.buf, "LoadObject") || LineStartsExactly(ln.buf, "AddLight") ||
           LineStarts(ln.buf, "addnullobject") || LineStartsExactly(ln.buf, "ShowCamera");
}

// How much of the shadow number is stored; what is left out keeps the value the builder gave it.
// Spheres take the cast bit alone, cylinders cast and receive, and planes, four-point polygons,
// volumes and meshes all three.
enum class ShadowUse { CastOnly, CastRecv, All };

// Applies the option values to objects [first, last); parent is the resolved reference.
void ApplyOptions(const Options& o, int first, int last, int parent, ShadowUse use, bool boolBlock, bool unseenLine) {
    for (int i = first; i < last; ++i) {
        ObjParent[i] = parent;
        ObjBumpScale[i] = o.bumpScale;
        ObjMirror[i] = o.mirror;
        ObjDissolve2[i] = o.dissolve2;
        ObjDissolveDist[i] = o.dissolveDist;
        if (boolBlock) {
            ObjBoolKind[i] = o.boolKind;
            ObjBoolGroup[i] = o.boolGroup;
            ObjBoolFlag[i] = (uint8_t)o.boolFlag;
        }
        ObjBumpAmount[i] = o.bumpAmount;
        ObjGlow[i] = o.glow;
        if (unseenLine) ObjUnseenByCamera[i] = (uint8_t)o.unseen;
        // Bit 2 turns casting on, while bits 4 and 1 are stored inverted, as "no" flags. With All,
        // a shadow value of 3 gives cast 1, no-receive 1 and no-self-shadow 0.
        ObjCastShadow[i] = (o.shadow & 2) ? 1 : 0;
        if (use != ShadowUse::CastOnly) ObjNoRecvShadow[i] = (o.shadow & 4) ? 0 : 1;
        if (use == ShadowUse::All) ObjNoSelfShadow[i] = (o.shadow & 1) ? 0 : 1;
    }
}

// N plus the polygons built so far; a number beyond the int range names no object.
int ParentRef(int raw) { return TruncInt((double)raw + (double)PolyCount); }

// The result counts from 1, with -1 for no parent: EndPass looks at object v - 1. It is called
// after the object is built, so PolyCount already holds what that build added.
int ResolveParent(const Options& o) { return o.hasParent ? ParentRef(o.parentRaw) : -1; }

struct Key {
    float x, y, z, h, p, b, sx, sy, sz;
};

// The nine numbers are the position, the three angles and the three sizes along x, y and z. Sizes
// are full extents, which the builders halve to get a radius or a distance from the centre.
Key ParseKeyLine(const SceneLine& ln) {
    double v[9];
    LineNumbers(ln.buf, v, 9);
    return {(float)v[0], (float)v[1], (float)v[2], (float)v[3], (float)v[4], (float)v[5],
            (float)v[6], (float)v[7], (float)v[8]};
}

// ---- planes and discs -------------------------------------------------------------------

struct SideWord {
    const char* word;
    int bound;   // 0 max y, 1 min y, 2 min x, 3 max x, 4 max z, 5 min z
};
// The index into this table matters as well as the bound: BuildCylinder tests 1 << index against a
// mask, so the order must stay in step with its 0x33 and 0x0F.
const SideWord kSides[] = {{"unten", 0}, {"oben", 1}, {"links", 2}, {"rechts", 3}, {"vorne", 4}, {"hinten", 5}};

// Side word at the column: its index in kSides, or -1; len gets its length.
int SideWordAt(const SceneLine& ln, int col, int& len) {
    for (int k = 0; k < 6; ++k)
        if (TextAt(ln, col, kSides[k].word, true)) {
            len = (int)std::strlen(kSides[k].word);
            return k;
        }
    return -1;
}

// box: min x, max x, min y, max y, min z, max z. yCentre is the centre y in the box's sense.
void CutBox(float box[6], int side, float x, float yCentre, float z) {
    // One bound is moved to the centre, which halves the box: x from 2 to 6 with centre 4 becomes
    // 4 to 6 for "links". yCentre must be in the same sense as the box y, so planes and cylinders
    // pass the negated key y and spheres the key y itself.
    switch (kSides[side].bound) {
        case 0: box[3] = yCentre; break;
        case 1: box[2] = yCentre; break;
        case 2: box[0] = x; break;
        case 3: box[1] = x; break;
        case 4: box[5] = z; break;
        case 5: box[4] = z; break;
    }
}

struct PlaneWord {
    const char* word;
    int axis;       // 0 y, 1 x, 2 z
    float sign;
};
const PlaneWord kPlanes[] = {{"unten", 0, 1.0f},  {"oben", 0, -1.0f},   {"links", 1, 1.0f},
                             {"rechts", 1, -1.0f}, {"hinten", 2, 1.0f}, {"vorne", 2, -1.0f}};

int PlaneWordAt(const SceneLine& ln) {
    for (int k = 0; k < 6; ++k)
        if (TextAt(ln, kNameCol, kPlanes[k].word, true)) return k;
    return -1;
}

// Builds the plane named at column 15; returns its index or -1.
int BuildPlane(const SceneLine& name, int word, const Key& k, const Options& o) {
    const PlaneWord& pw = kPlanes[word];
    // What follows the plane word chooses the variant: "c" makes a disc, then a side word may
    // come, then "i" or "ih"; "b2" widens the inner box. A disc across y has a blank before the
    // side word ("untenc links"), the upright ones have none ("linkscoben").
    int col = kNameCol + (int)std::strlen(pw.word);
    bool disc = false, half = false;
    float factor = 1.0f, d = 4.0f;
    int side = -1;
    if (name.At(col) == 'c') {
        disc = true;
        ++col;
        if (pw.axis == 0 && name.At(col) == ' ') {
            int len = 0;
            side = SideWordAt(name, col + 1, len);
            if (side >= 0) col += 1 + len;
        } else if (pw.axis != 0) {
            int len = 0;
            side = SideWordAt(name, col, len);
            if (side >= 0) col += len;
        }
        if (name.At(col) == 'i') {
            factor = 0.0f;
            if (name.At(col + 1) == 'h') half = true;
        }
    } else if (name.At(col) == 'b' && name.At(col + 1) == '2') {
        d = 2.6666667f;
    }
    const float y = -k.y;   // planes keep y in the ray sense
    float box[6];
    box[0] = k.x - k.sx * 0.5f, box[1] = k.x + k.sx * 0.5f;
    box[4] = k.z - k.sz * 0.5f, box[5] = k.z + k.sz * 0.5f;
    // The inner box reaches s / d from the centre. For a size of 8 the outer box reaches 4, and
    // the inner one 2 with d at 4 or 3 with the "b2" value.
    float inner[6] = {k.x - k.sx / d, k.x + k.sx / d, y, y, k.z - k.sz / d, k.z + k.sz / d};
    if (pw.axis == 0) {
        box[2] = box[3] = y;
    } else {
        box[2] = y - k.sy * 0.5f, box[3] = y + k.sy * 0.5f;
        inner[2] = y - k.sy / d, inner[3] = y + k.sy / d;
    }
    if (side >= 0) CutBox(box, side, k.x, y, k.z);
    int type = pw.axis == 0 ? OBJ_PLANE_Y : pw.axis == 1 ? OBJ_PLANE_X : OBJ_PLANE_Z;
    // Shifting by the distance of the y pair gives the right disc for each axis as long as the
    // disc constants follow the same order as the plane ones.
    if (disc) type += OBJ_DISC_Y - OBJ_PLANE_Y;
    const float nx = pw.axis == 1 ? pw.sign : 0.0f, ny = pw.axis == 0 ? pw.sign : 0.0f,
                nz = pw.axis == 2 ? pw.sign : 0.0f;
    const int i = AddPlane(box[0], box[1], box[2], box[3], box[4], box[5], inner, type, 5, (o.shadow & 2) ? 1 : 0, nx,
                           ny, nz, 0.0f, 0.0f, 128.0f, 128.0f, (o.shadow & 1) ? 0 : 1, half ? 1 : 0);
    if (i >= 0 && disc) ObjFactor[i] = factor;
    return i;
}

// ---- spheres -----------------------------------------------------------------------------

int BuildSphere(const SceneLine& name, const Key& k) {
    // Column 21 is the first after the six letters of "sphere". A side word or " cut 433" there
    // leads to an ellipsoid inside a clipping box, an "i" inverts the object (factor -1), and 50,
    // 100 or 150 multiplies the radius of a round sphere.
    const int col = 21;
    float mult = 1.0f, factor = 1.0f;
    int side = -1;
    bool cut433 = false;
    if (TextAt(name, col, " cut 433", true)) {
        cut433 = true;
    } else {
        int len = 0;
        side = SideWordAt(name, col, len);
        if (side >= 0) {
            if (name.At(col + len) == 'i') factor = -1.0f;
        } else if (name.At(col) == 'i') {
            factor = -1.0f;
        } else if (TextAt(name, col, "150", true)) {
            mult = 150.0f;
        } else if (TextAt(name, col, "100", true)) {
            mult = 100.0f;
        } else if (TextAt(name, col, "50", true)) {
            mult = 50.0f;
        }
    }
    int i;
    if (side < 0 && !cut433 && k.sx == k.sy && k.sy == k.sz) {
        i = AddSphere(k.x, k.y, k.z, 0, 0, 0, k.sx * 0.5f * mult, 0.0f, OBJ_SPHERE, 5, 1, 1);
    } else {
        const float m = std::fmax(k.sx, std::fmax(k.sy, k.sz));
        const float sum = k.sx * k.sx + k.sy * k.sy + k.sz * k.sz;
        auto ratio = [&](float s) { return s == m ? s / m : s * s / sum; };
        const float e = ratio(k.sx), f = ratio(k.sy), g = ratio(k.sz);
        if (side < 0 && !cut433) {
            i = AddEllipsoid(k.x, k.y, k.z, 0, 0, 0, m * 0.5f, e, f, g, 0.0f, OBJ_ELLIPSOID, 5, 1, k.sx, k.sy, k.sz);
        } else {
            float box[6];
            // With c at 1 the box reaches twice as far as the ellipsoid, so nothing but the side
            // cut takes effect: three sizes of 2 have a radius of 1 and a box of 2 each way. At
            // 0.433 the box reaches 0.866 and trims the round on each side.
            const float c = cut433 ? 0.433f : 1.0f;
            box[0] = k.x - c * k.sx, box[1] = k.x + c * k.sx;
            box[2] = k.y - c * k.sy, box[3] = k.y + c * k.sy;
            box[4] = k.z - c * k.sz, box[5] = k.z + c * k.sz;
            if (side >= 0) CutBox(box, side, k.x, k.y, k.z);
            i = AddBoxSolid(k.x, k.y, k.z, box[0], box[1], box[2], box[3], box[4], box[5], 0, 0, 0, m * 0.5f, e, f,
                            g, 0.0f, OBJ_ELLIPSOID_BOX, 5, 1);
        }
    }
    if (i >= 0) ObjFactor[i] = factor;
    return i;
}

// ---- cylinders ---------------------------------------------------------------------------

int BuildCylinder(const SceneLine& name, char axis, const Key& k) {
    static const char* const kInvertedX[] = {"cylinder x i", "cylinder x unten i", "cylinder x oben i",
                                             "cylinder x vorne i", "cylinder x hinten i"};
    static const char* const kInvertedZ[] = {"cylinder z i", "cylinder z unten i", "cylinder z oben i",
                                             "cylinder z vorne i", "cylinder z hinten i"};
    float factor = 1.0f;
    int side = -1, len = 0;
    const int col = 26;   // after "cylinder y "
    if (name.At(25) == ' ') side = SideWordAt(name, col, len);
    int type;
    float r, box[6];
    // Box y in the ray sense for all three; ObjPosY in the sense the renderer reads for the
    // type: the ray sense along y, the key sense along z and x.
    const float ry = -k.y;
    if (axis == 'y') {
        type = OBJ_CYL_Y;
        r = k.sx * 0.5f;
        box[2] = ry - k.sy * 0.5f, box[3] = ry + k.sy * 0.5f;
        if (side >= 0 && kSides[side].bound < 2) side = -1;   // only links, rechts, vorne, hinten
        if (name.At(25) == ' ' && name.At(26) == 'i') factor = -1.0f;
        if (side >= 0 && name.At(col + len) == 'i') factor = -1.0f;
    } else {
        type = axis == 'x' ? OBJ_CYL_X : OBJ_CYL_Z;
        r = k.sy * 0.5f;
        // A lying cylinder's box is a little taller than the cylinder, so its top and bottom are
        // not cut by it: a y size of 1.9 gives a radius of 0.95 and a half height of 1.0.
        const float hy = 0.5263157894736842f * k.sy;
        box[2] = ry - hy, box[3] = ry + hy;
        const int allowed = axis == 'x' ? 0x33 : 0x0F;   // x: unten oben vorne hinten; z: unten oben links rechts
        // A side word that points along the cylinder's own axis is dropped, and the cylinder is
        // built without a side cut.
        if (side >= 0 && !(allowed & (1 << side))) side = -1;
        // The listed names are compared over their own length in any case: whatever follows
        // them (".lwo", "nner") leaves the cylinder inverted.
        for (const char* inv : axis == 'x' ? kInvertedX : kInvertedZ)
            if (TextAt(name, kNameCol, inv, false)) factor = -1.0f;
    }
    box[0] = k.x - k.sx * 0.5f, box[1] = k.x + k.sx * 0.5f;
    box[4] = k.z - k.sz * 0.5f, box[5] = k.z + k.sz * 0.5f;
    if (side >= 0) CutBox(box, side, k.x, ry, k.z);
    const float posY = axis == 'y' ? ry : k.y;
    const int i = AddCylinder(k.x, posY, k.z, 0, 0, 0, r, 0.0f, type, 5, 1, box[0], box[1], box[2], box[3], box[4],
                              box[5], 0.0f, 0.0f, 128.0f, 128.0f);
    if (i >= 0) ObjFactor[i] = factor;
    return i;
}

// ---- four-point polygons -----------------------------------------------------------------

int BuildDiag(const SceneLine& name, const Key& k, const Options& o) {
    // Each corner is given as signs for x, y and z, where -1 takes the lower bound and 1 the
    // upper. For "xz-ur" the first corner lies at the smallest x, the smallest y and the largest
    // z. The corners are listed in order around the polygon, and y stays in the key sense here,
    // unlike in BuildPlane.
    struct Orient {
        const char* name;
        signed char c[4][3];
    };
    static const Orient kOrient[] = {
        {"xz-ur", {{-1, -1, 1}, {-1, -1, -1}, {1, 1, -1}, {1, 1, 1}}},
        {"xz-ul", {{-1, 1, 1}, {-1, 1, -1}, {1, -1, -1}, {1, -1, 1}}},
        {"xz-or", {{-1, 1, -1}, {-1, 1, 1}, {1, -1, 1}, {1, -1, -1}}},
        {"xz-ol", {{-1, -1, -1}, {-1, -1, 1}, {1, 1, 1}, {1, 1, -1}}},
        {"xz-uv", {{-1, 1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, 1}}},
        {"xz-uh", {{-1, -1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, 1}}},
        {"xz-ov", {{-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, -1}}},
        {"xz-oh", {{-1, -1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, -1}}},
        {"xy-vl", {{-1, 1, -1}, {-1, -1, -1}, {1, -1, 1}, {1, 1, 1}}},
        {"xy-vr", {{-1, 1, 1}, {-1, -1, 1}, {1, -1, -1}, {1, 1, -1}}},
        {"xy-hl", {{-1, -1, 1}, {-1, 1, 1}, {1, 1, -1}, {1, -1, -1}}},
        {"xy-hr", {{-1, -1, -1}, {-1, 1, -1}, {1, 1, 1}, {1, -1, 1}}},
    };
    for (const Orient& ori : kOrient) {
        if (!TextAt(name, 20, ori.name, false)) continue;
        Vec3f p[4];
        for (int n = 0; n < 4; ++n) {
            const float lo[3] = {k.x - k.sx * 0.5f, k.y - k.sy * 0.5f, k.z - k.sz * 0.5f};
            const float hi[3] = {k.x + k.sx * 0.5f, k.y + k.sy * 0.5f, k.z + k.sz * 0.5f};
            p[n] = {ori.c[n][0] < 0 ? lo[0] : hi[0], ori.c[n][1] < 0 ? lo[1] : hi[1], ori.c[n][2] < 0 ? lo[2] : hi[2]};
        }
        return AddQuadPoints(OBJ_POLY4, 7, (o.shadow & 1) ? 0 : 1, (o.shadow & 2) ? 1 : 0, p[0], p[1], p[2], p[3]);
    }
    SceneReport("object \"%s\": no known orientation after \"diag\", nothing built", name.buf + kNameCol);
    return -1;
}

// ---- volumes -----------------------------------------------------------------------------

// 6 x 64 slice planes through the box; returns the first slice or -1.
int BuildVolume(const Key& k, const Options& o) {
    // All slices or none: room for 6 * 64 = 384 objects is checked first, because the caller
    // applies the options to first up to first + 384 and counts on an unbroken run.
    if (ObjectsFree() < 384) {
        CountObjectsLeftOut(384);
        return -1;
    }
    const float y = -k.y;
    const float lo[3] = {k.x - k.sx * 0.5f, y - k.sy * 0.5f, k.z - k.sz * 0.5f};
    const float hi[3] = {k.x + k.sx * 0.5f, y + k.sy * 0.5f, k.z + k.sz * 0.5f};
    const float c[3] = {k.x, y, k.z}, s[3] = {k.sx, k.sy, k.sz};
    // Slice axis (0 x, 1 y, 2 z) and normal sign of the six directions, in their order.
    const int axisOf[6] = {2, 2, 1, 1, 0, 0};
    const float normal[6] = {-1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    const int typeOf[3] = {OBJ_PLANE_X, OBJ_PLANE_Y, OBJ_PLANE_Z};
    const int first = ObjCount;
    for (int dir = 0; dir < 6; ++dir) {
        const int a = axisOf[dir];
        for (int i = 0; i < 64; ++i) {
            // Even directions run up from the low face with steps 0 to 63, odd ones down from the
            // high face with 64 to 1. On an axis from 0 to 64 those steps are also the positions,
            // so each run starts on its own face of the box.
            const int step = (dir & 1) ? 64 - i : i;
            const float pos = lo[a] + (float)step * s[a] / 64.0f;
            float box[6] = {lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]};
            box[2 * a] = box[2 * a + 1] = pos;
            float inner[6];
            for (int q = 0; q < 3; ++q) inner[2 * q] = c[q] - s[q] * 0.25f, inner[2 * q + 1] = c[q] + s[q] * 0.25f;
            inner[2 * a] = inner[2 * a + 1] = pos;
            if (dir == 0) inner[4] = pos - 0.25f, inner[5] = pos + 0.25f;
            const float n[3] = {a == 0 ? normal[dir] : 0.0f, a == 1 ? normal[dir] : 0.0f, a == 2 ? normal[dir] : 0.0f};
            const int obj = AddPlane(box[0], box[1], box[2], box[3], box[4], box[5], inner, typeOf[a], 5,
                                     (o.shadow & 2) ? 1 : 0, n[0], n[1], n[2], 0.0f, 0.0f, 64.0f, 64.0f,
                                     (o.shadow & 1) ? 0 : 1, 0);
            // The first slice of each direction carries 64, the number of slices in its run, and
            // the others 0, so the start of a run can be told from its middle.
            if (obj >= 0) ObjSliceStart[obj] = i == 0 ? 64 : 0;
        }
    }
    return first;
}

// ---- mesh file names ----------------------------------------------------------------------

// "poly_" + name + "." -> "Objects\" + name + ".txt"; false for a name that is empty or
// holds anything but letters, digits, '_' and '-' (a scene must not reach other folders).
bool MeshFileName(const SceneLine& ln, std::string& out) {
    // Column 20 is the first after "poly_"; a name without a dot runs to the end of the line. out
    // is written before the tests below, so it may be used just when the result is true.
    std::string name;
    for (int col = 20; col < ln.len && ln.buf[col] != '.'; ++col) name += ln.buf[col];
    out = "Objects\\" + name + ".txt";
    // Any name whose file opens is built, blanks and letters of any code included; a name
    // that would leave the folder "Objects" (a separator; ".." cannot come before the first
    // ".") or holds control characters is not.
    if (name.empty() || name.size() > 200) return false;
    for (char ch : name)
        if (ch == '/' || ch == '\\' || (unsigned char)ch < 0x20 || ch == 0x7F) return false;
    return true;
}

// ---- the scene's blocks --------------------------------------------------------------------

// Holds an expanded spline's last value from frame F on.
void HoldAfter(float* table, int F, int N) {
    if (N <= 0) return;
    const float last = Keys.value[0][N - 1];
    for (int f = F; f < MaxFrames; ++f) table[f] = last;
}

// The spline fills frames 0 .. F - 1 (F the last key's frame); from F on the table keeps
// what it held before (the fog and zoom presets) unless `hold` carries the last key on.
// An envelope of one key is that value for every frame: with its key at frame 0 the spline
// would fill nothing and the scene's value would never apply.
void ReadEnvelopeInto(SceneLine& ln, float* table, bool hold) {
    ClearKeyScratch();
    ln.Skip(2);
    int F = 0;
    const int N = ReadEnvelope(ln, F);
    // A one-value read fills channel 0 of the scratch and leaves the others as an earlier block
    // left them. Those channels are expanded too, and their results are thrown away in g_scratch.
    float* out[6] = {table, g_scratch[1], g_scratch[2], g_scratch[3], g_scratch[4], g_scratch[5]};
    ExpandSpline(F, N, out, 6);
    if (hold || N == 1) HoldAfter(table, F, N);
}

struct LightFlare {
    float intensity = 0.0f, dissolve = 0.0f;
    int on = 0, fade = 0, options = 0, nominal = 0, distort = 0;
    float ringSize = 1.0f;
    int starFilter = 0, rotation = 0, streakInt = 0;
    float streakDens = 3.1415927f, streakSharp = 0.0f;
};

// The path and range are read straight into the row of the next free light, before it is known
// what the block builds. A block that becomes a flare sphere takes no light, so the next light
// block uses the same row again. The result tells whether an object or a light was added.
bool LightBlock(SceneLine& ln, float falloff) {
    if (LightObjStart == 0) LightObjStart = ObjCount;
    const int l = LightCount < MaxLights ? LightCount : -1;
    // Beyond a full light table the block still reads into tables of its own: a flare sphere
    // takes no light and is built from them, and the envelope reader's scratch channels
    // (g_scratch) must not overwrite its path or range.
    static float spare[4][MaxFrames];
    float* px = l >= 0 ? LightPathX[l] : spare[0];
    float* py = l >= 0 ? LightPathY[l] : spare[1];
    float* pz = l >= 0 ? LightPathZ[l] : spare[2];
    float* range = l >= 0 ? LightRangeFrame[l] : spare[3];
    static float sizeH[MaxFrames], sizeP[MaxFrames], sizeB[MaxFrames];
    ln.Skip(5);
    float* tabs[6] = {px, py, pz, sizeH, sizeP, sizeB};
    const int n = ReadMotion(ln, tabs, 6);
    // The sizes are taken from frame 0 as read; the ExpandKeys call below covers the three
    // position tables alone.
    const float size[3] = {sizeH[0], sizeP[0], sizeB[0]};
    // Turns the key y into the ray sense that the light tables use. The object calls further down
    // undo it with -py[0].
    for (int f = 0; f < MaxFrames; ++f) py[f] = -py[f];
    if (n != 1) ExpandKeys(tabs, 3);
    ln.Skip(2);
    bool hasParent = false;
    int parentRaw = 0;
    if (LineStarts(ln.buf, "parentobject")) {
        hasParent = true;
        parentRaw = TruncInt(NumberAt(ln, 13));
        ln.Next();
    }
    // Lines are passed over until LightColor turns up. Running into another block is reported but
    // does not stop the search, so the lines of that block are used up as well.
    while (!ln.eof && !LineStarts(ln.buf, "lightcolor")) {
        if (StartsBlock(ln)) Damaged(ln, "the light's LightColor line");
        ln.Next();
    }
    double rgb[3];
    LineNumbers(ln.buf + (ln.len > 11 ? 11 : ln.len), rgb, 3);
    ln.Next();
    const float I = (float)FirstNumber(ln.buf);
    ln.Next();
    int flicker = 0;
    if (LineStarts(ln.buf, "nodiffuse")) {
        flicker = 1;
        ln.Next();
    }
    if (LineStarts(ln.buf, "lighttype")) ln.Next();
    ln.Next();
    if (!LineStarts(ln.buf, "LightRange (envelop")) {
        const float e = (float)FirstNumber(ln.buf);
        for (int f = 0; f < MaxFrames; ++f) range[f] = e;
    } else {
        // A range table has no preset: past the last key (or with one key) it would be 0 and
        // the light dark, so the last key's range carries on.
        ReadEnvelopeInto(ln, range, true);
    }
    LightFlare fl;
    int samples = 0;
    const int maxNodes = EngineSettings.arealightmaxnodes;
    for (;;) {
        ln.Next();
        if (ln.eof) {
            ScenePartial("scene \"%s\" ends inside a light block, before its ShadowType line", EngineSettings.scene);
            break;
        }
        if (LineStarts(ln.buf, "shadowtype")) break;
        if (StartsBlock(ln)) Damaged(ln, "the light's ShadowType line");
        if (LineStarts(ln.buf, "flareintensity")) fl.intensity = (float)NumberAt(ln, 15);
        if (LineStarts(ln.buf, "flaredissolve")) fl.dissolve = (float)NumberAt(ln, 14);
        // These tests do not exclude each other: "lensflare" is also the start of the
        // LensFlareFade and LensFlareOptions lines, so either of those sets fl.on too.
        if (LineStarts(ln.buf, "lensflare")) fl.on = 1;
        if (LineStarts(ln.buf, "lensflarefade")) fl.fade = TruncInt(NumberAt(ln, 14));
        if (LineStarts(ln.buf, "lensflareoptions")) fl.options = TruncInt(NumberAt(ln, 17));
        // Adding 0.005 before scaling keeps a value such as 0.29, which may lie just below its
        // decimal in binary, from being cut to 28: it gives 29.5 and then 29.
        if (LineStarts(ln.buf, "flarerandstreakint")) fl.streakInt = TruncInt((NumberAt(ln, 19) + 0.005) * 100.0);
        if (LineStarts(ln.buf, "flarerandstreakdens")) fl.streakDens = (float)(NumberAt(ln, 20) * 3.1415927);
        if (LineStarts(ln.buf, "flarerandstreaksharp")) fl.streakSharp = (float)(NumberAt(ln, 21) * 100.0);
        if (LineStarts(ln.buf, "flareringsize")) fl.ringSize = (float)NumberAt(ln, 14);
        if (LineStarts(ln.buf, "flarenominaldistance")) fl.nominal = 1;
        if (LineStarts(ln.buf, "flaredistortfactor")) fl.distort = 1;
        if (LineStarts(ln.buf, "flarestarfilter")) fl.starFilter = TruncInt(NumberAt(ln, 16));
        if (LineStarts(ln.buf, "flarerotationangle")) fl.rotation = TruncInt(NumberAt(ln, 19) + 0.5);
        if (LineStarts(ln.buf, "coneangle")) {
            const int c = TruncInt(NumberAt(ln, 10) + 0.0001);
            if (c >= 2) samples = c;
            if (samples > maxNodes) samples = maxNodes;
            if (samples > 9999) samples = 9999;
        }
        if (LineStarts(ln.buf, "edgeangle")) {
            // The samples per side are multiplied once for each size above 1: 4 samples with sizes
            // 2, 3 and 0 give 4 * 4 * 1 = 16. The ConeAngle line must have come first to set
            // samples. The product needs long long, since up to 9999 cubed can arise before the
            // caps apply.
            long long s = 1;
            for (float sz : size) s *= sz > 1.0f ? samples : 1;
            if (s > maxNodes) s = maxNodes;
            if (s >= 10000) s = 9999;
            samples = (int)s;
        }
    }
    const int lightType = ln.At(11) == '1' ? 1 : 0;
    // The ring size is a divisor for the flare sphere below, so 0 cannot stay.
    if (!(fl.ringSize != 0.0f)) {
        SceneReport("light with flare ring size 0: taken as 1");
        fl.ringSize = 1.0f;
    }
    const float R = (float)rgb[0], G = (float)rgb[1], B = (float)rgb[2];
    const int parent = hasParent ? ParentRef(parentRaw) : -1;
    if (fl.fade & 16) {
        // A flare sphere of its own, with the key y as written in the scene.
        if (!(fl.intensity * range[0] > 0.0f)) {
            // A sphere of no size has only infinite terms. An empty object holds its place,
            // so that every later object keeps its number and its side-file records.
            SceneReport("flare sphere of size 0 not built: an empty object holds its place");
            return AddNullObject(px[0], -py[0], pz[0]) >= 0;
        }
        const int o = AddSphere(px[0], -py[0], pz[0], 0, 0, 0, fl.intensity * range[0], 0.0f, OBJ_SPHERE, 0, 0, 0);
        if (o < 0) return false;
        const int volnodes = EngineSettings.volnodes > 0 ? EngineSettings.volnodes : 1;
        ObjParent[o] = parent;
        ObjVolLight[o] = (fl.fade & 8) ? 1 : 0;
        ObjVolNominal[o] = (uint8_t)fl.nominal;
        ObjVolDistort[o] = (uint8_t)fl.distort;
        ObjVolStepRate[o] = fl.ringSize / (float)volnodes;
        ObjVolInvRing[o] = 1.0f / fl.ringSize;
        ObjVolWave[o] = fl.streakInt;
        ObjVolWaveScale[o] = fl.streakDens * ObjInvRadius[o];
        ObjVolWaveSpeed[o] = fl.streakSharp;
        // Sphere colours are scaled up by 256 where light colours are scaled down by it: R = 255
        // with I = 1 is stored as 65280 here and passed to AddLight as about 0.996.
        ObjVolColR[o] = R * I * 256.0f;
        ObjVolColG[o] = G * I * 256.0f;
        ObjVolColB[o] = B * I * 256.0f;
        ObjGlow[o] = 1.0f - fl.dissolve;
        ObjVolLightIdx[o] = -1;
        ObjVolSpaceIdx[o] = (int8_t)fl.starFilter;
        ObjVolRampIdx[o] = (int8_t)(fl.rotation ? fl.rotation : fl.starFilter);
        return true;
    }
    // With a lens flare the argument before the intensity is 0 instead of -1: EndPass takes a
    // LightFlareObj other than -1 as a request for a sphere and then stores the sphere's index
    // there.
    const int added = AddLight(px[0], py[0], pz[0], R * I / 256.0f, G * I / 256.0f, B * I / 256.0f, range[0],
                               lightType, falloff, fl.on ? 0 : -1, fl.intensity, 1.0f - fl.dissolve);
    if (added < 0) return false;
    LightSizeX[added] = size[0];
    LightSizeY[added] = size[1];
    LightSizeZ[added] = size[2];
    LightParent[added] = parent;
    LightFlareFade[added] = (fl.fade & 8) ? 1 : 0;
    LightFlareNominal[added] = (uint8_t)fl.nominal;
    LightFlareDistort[added] = (uint8_t)fl.distort;
    LightFlareRingSize[added] = fl.ringSize;
    LightStreakIntensity[added] = fl.streakInt;
    LightStreakDensity[added] = fl.streakDens;
    LightStreakSharpness[added] = fl.streakSharp;
    LightStarFilter[added] = fl.starFilter;
    LightAreaSamples[added] = samples;
    LightFlicker[added] = (uint8_t)flicker;
    LightProcOption[added] = (fl.options & 128) ? 1 : 0;
    LightFlareOption1[added] = (fl.options & 1) ? 1 : 0;
    LightFlareRotation[added] = (uint8_t)(fl.rotation ? fl.rotation : fl.starFilter);
    return true;
}

// With a full object table the keys are still read, into g_scratch, so that ln ends behind the
// block. A built object owns three malloc tables of MaxFrames floats; LoadScene frees them when
// the next scene is loaded, and having them is what makes an object valid as a parent in EndPass.
bool NullObjectBlock(SceneLine& ln) {
    ln.Skip(4);
    const int o = AddNullObject(0.0f, 0.0f, 0.0f);
    float* tabs[3] = {g_scratch[0], g_scratch[1], g_scratch[2]};
    if (o >= 0) {
        ObjFrameX[o] = static_cast<float*>(std::malloc(sizeof(float) * MaxFrames));
        ObjFrameY[o] = static_cast<float*>(std::malloc(sizeof(float) * MaxFrames));
        ObjFrameZ[o] = static_cast<float*>(std::malloc(sizeof(float) * MaxFrames));
        if (!ObjFrameX[o] || !ObjFrameY[o] || !ObjFrameZ[o]) SceneFatal("not enough memory for the object paths");
        tabs[0] = ObjFrameX[o], tabs[1] = ObjFrameY[o], tabs[2] = ObjFrameZ[o];
    }
    const int n = ReadMotion(ln, tabs, 3);
    if (n == 0 && o >= 0) {
        // No key gives no value: the object stays where it was made.
        SceneReport("null object %d without keys: it stays at the origin", o);
        for (float* t : tabs) std::fill(t, t + MaxFrames, 0.0f);
    } else if (n != 1) {
        ExpandKeys(tabs, 3);
    }
    ln.Skip(2);
    if (LineStarts(ln.buf, "unseenbyrays")) {
        if (o >= 0) ObjUnseenByRays[o] = 1;
        ln.Next();
    }
    return o >= 0;
}

// The spline covers frames 0 to k - 1, so with the last key at frame 100, frames 100 and later
// repeat what the spline gave at 99. That hold has to come before the conversion at the end, so
// that the held frames are converted along with the rest.
void CameraBlock(SceneLine& ln) {
    ClearKeyScratch();
    ln.Skip(3);
    int k = 0;
    const int N = ReadCameraMotion(ln, k);
    float* cam[6] = {CamFrameX, CamFrameY, CamFrameZ, CamFrameH, CamFrameP, CamFrameB};
    ExpandSpline(k, N, cam, 6);
    if (N > 0 && k < MaxFrames) {
        // Frames from the last key on hold frame k - 1; with the last key at frame 0 (one
        // key) there is no frame before it, so they hold that key.
        for (int c = 0; c < 6; ++c) {
            const float v = k > 0 ? cam[c][k - 1] : Keys.value[c][N - 1];
            for (int f = k; f < MaxFrames; ++f) cam[c][f] = v;
        }
    } else if (N == 0) {
        SceneReport("camera without keys: it stays at the origin");
    }
    for (int f = 0; f < MaxFrames; ++f) {
        // Turns the key angles and y into the sense the camera tables use: a heading of 30 becomes
        // 150, a pitch of 10 becomes 190 and a bank of 10 becomes 350. It must run once per camera
        // block, as a second pass would turn y and the heading back.
        CamFrameP[f] = CamFrameP[f] + 180.0f;
        CamFrameH[f] = 180.0f - CamFrameH[f];
        CamFrameB[f] = 360.0f - CamFrameB[f];
        CamFrameY[f] = -CamFrameY[f];
    }
    ln.Skip(22);
}

// The order counts. Flare spheres are added first, so they come behind the objects of the scene
// and get start positions in the second loop; the third loop then copies the flare settings to
// them by the indices just stored. Parents are checked last, against the final object count.
void EndPass() {
    for (int l = 0; l < LightCount; ++l) {
        // Written as "not greater than 0" so that a size that is not a number counts as no size
        // too.
        if (LightFlareObj[l] != -1 && !(LightFlareIntensity[l] * LightRange[l] > 0.0f)) {
            // A sphere of no size has no inside to glow in, only infinite terms.
            SceneReport("light %d: lens flare of size 0, no flare sphere: an empty object holds its place", l);
            LightFlareObj[l] = -1;
            AddNullObject(LightPosX[l], -LightPosY[l], LightPosZ[l]);
        }
        if (LightFlareObj[l] != -1) {
            // The sphere keeps y in the key sense, the light in the ray sense.
            const int o = AddSphere(LightPosX[l], -LightPosY[l], LightPosZ[l], 0, 0, 0,
                                    LightFlareIntensity[l] * LightRange[l], 0.0f, OBJ_SPHERE, 0, 0, 0);
            LightFlareObj[l] = o;
            if (o >= 0) ObjVolLightIdx[o] = l;
        }
        LightStartPosX[l] = LightPosX[l];
        LightStartPosY[l] = LightPosY[l];
        LightStartPosZ[l] = LightPosZ[l];
    }
    for (int i = 0; i < ObjCount; ++i) {
        const bool null = ObjType[i] == OBJ_NULL;
        ObjStartPosX[i] = null ? 0.0f : ObjPosX[i];
        ObjStartPosY[i] = null ? 0.0f : ObjPosY[i];
        ObjStartPosZ[i] = null ? 0.0f : ObjPosZ[i];
    }
    for (int l = 0; l < LightCount; ++l) {
        const int o = LightFlareObj[l];
        if (o < 0) continue;
        ObjVolSpaceIdx[o] = (int8_t)LightStarFilter[l];
        ObjVolRampIdx[o] = (int8_t)LightFlareRotation[l];
        ObjVolWave[o] = LightStreakIntensity[l];
    }
    // A parent must be an object with a path; anything else would be followed into nothing.
    auto validParent = [](int v) { return v <= 0 || (v - 1 < ObjCount && ObjFrameX[v - 1] != nullptr); };
    for (int i = 0; i < ObjCount; ++i)
        if (!validParent(ObjParent[i])) {
            // Parent numbers count from 1, hence the - 1 here and in the test; 0 and negative
            // numbers mean no parent and pass.
            SceneReport("object %d: parent object %d does not exist or has no path; it stays in place", i,
                        ObjParent[i] - 1);
            ObjParent[i] = -1;
        }
    for (int l = 0; l < LightCount; ++l)
        if (!validParent(LightParent[l])) {
            SceneReport("light %d: parent object %d does not exist or has no path; it follows its own path", l,
                        LightParent[l] - 1);
            LightParent[l] = -1;
        }
}

}  // namespace

int SceneFileLoaded = 0;
// 1 if the ShowField line was read and nothing was reported through ScenePartial, so it can be 0
// while SceneFileLoaded is 1.
int SceneLoadedWhole = 0;

namespace {

// What the full tables left out, once for the whole load.
void ReportCapacities() {
    const int objects = ObjectsLeftOut(), lights = LightsLeftOut(), meshes = MeshesLeftOut();
    if (objects)
        ScenePartial("scene \"%s\": %d objects against the %d of the object table: %d left out",
                     EngineSettings.scene, ObjCount + objects, MaxObjects, objects);
    if (lights)
        ScenePartial("scene \"%s\": %d lights against the %d of the light table: %d left out", EngineSettings.scene,
                     LightCount + lights, MaxLights, lights);
    if (meshes)
        ScenePartial("scene \"%s\": %d meshes against the %d of the mesh table: %d left out", EngineSettings.scene,
                     MeshCount + meshes, MaxMeshes, meshes);
}

}  // namespace

// May run again in the same process, so what a former load left behind is released or reset first.
// The tests in the loop share ln: a block stops on a line that the tests after it still look at,
// and the next round moves on with ln.Next(). falloff is passed on to AddLight for each light.
void LoadScene(float falloff) {
    SceneFileLoaded = 0;
    SceneLoadedWhole = 0;
    g_damageReported = false;
    ResetScenePartial();
    ResetBuilderReports();
    ResetMeshReports();
    for (int i = 0; i < MaxObjects; ++i) {
        // The paths are freed while the tables still hold their pointers; free accepts the null
        // ones of objects without a path.
        std::free(ObjFrameX[i]);
        std::free(ObjFrameY[i]);
        std::free(ObjFrameZ[i]);
        ObjFrameX[i] = ObjFrameY[i] = ObjFrameZ[i] = nullptr;
    }
    // A scene loaded before in this process (an earlier run's) must not stay under this one.
    ResetSceneTables(true);
    for (int i = 0; i < MaxObjects; ++i) {
        ObjGroup[i] = -1;
        ObjSliceStart[i] = 0;
        ObjProcSpace[i] = nullptr;
        ObjProcGradient[i] = nullptr;
    }
    MeshGroupCount = 0;
    // Preset for the frames a zoom envelope does not reach. It is scaled by 0.001 here and by 10
    // at the end: a zoomfaktor of 320 gives 0.32 and finally 3.2.
    for (int f = 0; f < MaxFrames; ++f) CamFrameZoom[f] = (float)EngineSettings.zoomfaktor * 0.001f;
    if (EngineSettings.obj_ma_size < 1) SceneReport("\"obj ma size\" below 1: paths are not smoothed");

    SceneLine ln;
    ln.file = host::OpenFile(EngineSettings.scene, "rb");
    if (!ln.file) ScenePartial("scene \"%s\" does not open: the scene is empty", EngineSettings.scene);
    bool end = ln.file == nullptr;
    while (!end) {
        if (!ln.Next()) {
            ScenePartial("scene \"%s\" ends without a ShowField line: it is cut short", EngineSettings.scene);
            break;
        }
        bool built = false;
        if (LineStartsExactly(ln.buf, "ShowField")) {
            end = true;
            SceneFileLoaded = 1;
        } else if (LineStartsExactly(ln.buf, "AddLight")) {
            built = LightBlock(ln, falloff) || built;
        }

        // Objects named at column 15.
        int plane = -1;
        // Names are tested in a fixed order and the first match wins, so at most one of these
        // flags is set. Plane words are tried when none is, and spheres after those.
        const bool isDiag = TextAt(ln, kNameCol, "diag", true);
        const bool isOcta = !isDiag && TextAt(ln, kNameCol, "octaeder", true);
        const bool isDonut = !isDiag && !isOcta && TextAt(ln, kNameCol, "donut", true);
        const bool isPoly = !isDiag && !isOcta && !isDonut && TextAt(ln, kNameCol, "poly_", false);
        const bool isVolume = !isDiag && !isOcta && !isDonut && !isPoly && TextAt(ln, kNameCol, "volume64", false);
        const bool isCube = !isDiag && !isOcta && !isDonut && !isPoly && !isVolume && TextAt(ln, kNameCol, "cube", true);
        const bool isProp = !isDiag && !isOcta && !isDonut && !isPoly && !isVolume && !isCube &&
                            TextAt(ln, kNameCol, "prop", true);
        const bool named = isDiag || isOcta || isDonut || isPoly || isVolume || isCube || isProp;
        if (!named) plane = PlaneWordAt(ln);
        const bool isSphere = !named && plane < 0 &&
                              (TextAt(ln, kNameCol, "Sphere", true) || TextAt(ln, kNameCol, "sphere", true));
        if (isSphere) {
            const SceneLine name = ln;
            ln.Skip(4);
            const int keys = TruncInt(FirstNumber(ln.buf));
            int obj = -1;
            // A sphere block states its number of keys. The first builds the object and the rest
            // are read just to get past them, two lines each.
            for (int k = 0; k < keys && !ln.eof; ++k) {
                ln.Next();
                const Key key = ParseKeyLine(ln);
                ln.Next();
                if (k == 0) obj = BuildSphere(name, key);
            }
            ln.Skip(2);
            Options o;
            ReadOptions(ln, o, false, true);
            CheckShadowOptions(ln);
            if (obj >= 0) {
                ApplyOptions(o, obj, obj + 1, ResolveParent(o), ShadowUse::CastOnly, true, false);
                built = true;
            }
        } else if (named || plane >= 0) {
            const SceneLine name = ln;
            // One key is read here, at a fixed distance from the name, and the options at a fixed
            // distance after it; there is no counted key list as in the sphere block.
            ln.Skip(5);
            const Key key = ParseKeyLine(ln);
            ln.Skip(3);
            const bool mesh = isOcta || isDonut || isPoly || isCube || isProp;
            Options o;
            // Options are read before the build, because the plane, polygon and volume builders
            // pass the shadow bits on at once. For meshes an objpolygonedges line is not accepted.
            ReadOptions(ln, o, true, !mesh);
            CheckShadowOptions(ln);
            int first = -1, last = -1;
            if (plane >= 0) {
                first = BuildPlane(name, plane, key, o);
                last = first + 1;
            } else if (isDiag) {
                first = BuildDiag(name, key, o);
                last = first + 1;
            } else if (isVolume) {
                first = BuildVolume(key, o);
                last = first + 384;
            } else {
                const float rx = key.sx * 0.5f, ry = key.sy * 0.5f, rz = key.sz * 0.5f;
                int m = -1;
                if (isOcta) m = AddOctahedron(key.x, key.y, key.z, key.h, key.p, key.b, rx, ry, rz);
                else if (isCube) m = AddCubeMesh(key.x, key.y, key.z, key.h, key.p, key.b, rx, ry, rz);
                else if (isProp) m = AddPropMesh(key.x, key.y, key.z, key.h, key.p, key.b, rx, ry, rz);
                else if (isDonut) m = AddTorus(key.x, key.y, key.z, key.h, key.p, key.b, key.sx * 0.5f, key.sy * 0.25f, 8, 8);
                else {
                    std::string file;
                    if (!MeshFileName(name, file)) {
                        ScenePartial("object \"%s\": not a usable mesh name (empty, a path or control "
                                     "characters): not built", name.buf + kNameCol);
                    } else if (FILE* f = host::OpenFile(file.c_str(), "rb")) {
                        m = LoadPolyMesh(key.x, key.y, key.z, key.h, key.p, key.b, rx, ry, rz, f, file.c_str());
                        std::fclose(f);
                    } else {
                        ScenePartial("mesh file \"%s\" does not open: object not built", file.c_str());
                    }
                }
                if (m >= 0) first = MeshFirstObj[m], last = MeshLastObj[m];
            }
            if (first >= 0) {
                ApplyOptions(o, first, last, ResolveParent(o), ShadowUse::All, !mesh, true);
                if (mesh)
                    for (int i = first; i < last; ++i) ObjFactor[i] = 1.0f;
                built = true;
            }
        }

        // The call stands before || so that the block is read in any case; with the operands
        // swapped, a true built would skip it and its lines would be tested as if they began
        // blocks of their own.
        if (LineStarts(ln.buf, "addnullobject")) built = NullObjectBlock(ln) || built;

        if (TextAt(ln, kNameCol, "cylinder", true) && ln.At(23) == ' ') {
            const char axis = ln.At(24);
            if (axis == 'y' || axis == 'x' || axis == 'z') {
                const SceneLine name = ln;
                ln.Skip(5);
                const Key key = ParseKeyLine(ln);
                ln.Skip(3);
                Options o;
                ReadOptions(ln, o, true, true);
                CheckShadowOptions(ln);
                const int obj = BuildCylinder(name, axis, key);
                if (obj >= 0) {
                    ApplyOptions(o, obj, obj + 1, ResolveParent(o), ShadowUse::CastRecv, true, true);
                    built = true;
                }
            }
        }

        if (LineStartsExactly(ln.buf, "ShowCamera")) CameraBlock(ln);

        bool screen = false;
        if (LineStarts(ln.buf, "fogmindist (envelope)")) {
            ln.Skip(2);
            float* t[1] = {FogMinDist};
            if (ReadMotion(ln, t, 1) != 1) ExpandKeys(t, 1);
        }
        if (LineStarts(ln.buf, "fogmaxdist (envelope)")) {
            ReadEnvelopeInto(ln, FogMaxDist, false);
            screen = true;
        }
        if (LineStarts(ln.buf, "FogMinAmount (envelope)")) {
            // This line drives the zoom: its values land in CamFrameZoom. Frames from the last key
            // on keep the preset made before the file was opened, unless the envelope has a single
            // key.
            ReadEnvelopeInto(ln, CamFrameZoom, false);
            screen = true;
        }
        // The hook runs when the object count is a multiple of 8 after something was read, so it
        // is not called for each new object.
        if ((built || screen) && ObjCount % 8 == 0 && LoadingScreenHook) LoadingScreenHook();
    }

    EndPass();
    // Has to come before the next line, as objects, lights or meshes found left out here make the
    // scene partial.
    ReportCapacities();
    SceneLoadedWhole = SceneFileLoaded && !SceneIsPartial() ? 1 : 0;
    if (ln.file) std::fclose(ln.file);
    if (ln.truncated) SceneReport("scene lines longer than %d characters were cut", SceneLine::kMax - 1);
    // The hook sees the tables before the last two steps: the zoom is not yet multiplied by 10,
    // and objects unseen by rays are still on their own paths.
    if (SceneLoadedHook) SceneLoadedHook();
    for (int f = 0; f < MaxFrames; ++f) CamFrameZoom[f] *= 10.0f;
    for (int i = 0; i < ObjCount; ++i) {
        // Done after the whole file, as the camera block may come later than the object. Such an
        // object follows the camera's path; the y sign is turned back from the camera tables'
        // sense to the key sense that object paths use.
        if (!ObjUnseenByRays[i] || !ObjFrameX[i]) continue;
        for (int f = 0; f < MaxFrames; ++f) {
            ObjFrameX[i][f] = CamFrameX[f];
            ObjFrameY[i][f] = -CamFrameY[f];
            ObjFrameZ[i][f] = CamFrameZ[f];
        }
    }
}
