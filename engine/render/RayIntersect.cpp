#include "render/RayIntersect.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/RenderState.h"
#include "render/raybool.h"
#include "render/raymappinglight.h"
#include "render/raymoveprimitive.h"
#include "render/raypreselect.h"
#include "scene/raymath.h"

RayHitStateRec RayHitState;
uint8_t ObjSeeThrough[MaxObjects];
float ObjHitX[MaxObjects], ObjHitY[MaxObjects], ObjHitZ[MaxObjects];
float ObjHitT[MaxObjects];
float ObjBaryU[MaxObjects], ObjBaryV[MaxObjects];
uint8_t ObjQuadHalf[MaxObjects];
float ObjEyeBox[MaxObjects][6];
uint8_t ObjEyeInRadius[MaxObjects];

namespace {

enum TraceKind { EyePass1 = 0, MirrPass1 = 1, EyePass2 = 2, MirrPass2 = 3 };

// Reflected rays of the first pass test the reach boxes of the list's objects four at a time
// before the exact tests (see ObjectReachBox, ReachBlockMask): most mirrored rays pass far from
// most objects, and the exact tests still run in list order. The block tables are built lazily
// per mirror while the first pass runs (lists, boxes and positions stay put during it).
constexpr int BlockPoolSize = 1 << 14;
ReachBlock BlockPool[BlockPoolSize];
int BlockPoolUsed = 0;
bool ChunksOn = false;
uint32_t ChunkEpoch = 0;  // tells this pass's block tables from older ones
uint32_t MirrorBlockEpoch[MaxObjects];
int32_t MirrorBlockFirst[MaxObjects];  // -1: the mirror's list did not fit

void BuildMirrorBlocks(int m, const int32_t* list, int count) {
    const int blocks = (count + 3) >> 2;
    MirrorBlockEpoch[m] = ChunkEpoch;
    if (BlockPoolUsed + blocks > BlockPoolSize) {
        MirrorBlockFirst[m] = -1;
        return;
    }
    ReachBlock* b = BlockPool + BlockPoolUsed;
    for (int i = 0; i < count; ++i) SetReachLane(b[i >> 2], i & 3, list[i]);
    for (int i = count; i < blocks * 4; ++i) SetReachLane(b[i >> 2], i & 3, -1);  // masked off
    MirrorBlockFirst[m] = BlockPoolUsed;
    BlockPoolUsed += blocks;
}

inline int Hi16(float x) { return int(int16_t(uint32_t(RoundInt(x)) >> 16)); }

// Texel lookup of the see-through test at the hit (H in the ray frame, t the ray parameter).
bool SeeThroughHole(int o, int type, float hx, float hy, float hz, float t, bool eye) {
    int u, v;
    switch (type) {
    case 1: {
        const RayHitStateRec& s = RayHitState;
        float px = hx, py = hy, pz = hz;
        if (eye) {
            px = EyeX - t * s.RayDir[0]; py = EyeY + t * s.RayDir[1]; pz = EyeZ - t * s.RayDir[2];
        }
        const float cx = ObjPosX[o], cy = -ObjPosY[o], cz = ObjPosZ[o];
        u = TableAtan2Int(-(pz - cz), -(px - cx)) + ObjTexAngleIndex[o];
        v = RoundInt((py - cy) * ObjRadius64[o] + 64.0f);
        break;
    }
    case 2:
        u = Hi16((hx - ObjTexOrgU[o]) * ObjTexScaleFixX[o]);
        v = Hi16((hz - ObjTexOrgV[o]) * ObjTexScaleFixZ[o]);
        break;
    case 3:
        u = Hi16((hz - ObjTexOrgU[o]) * ObjTexScaleFixZ[o]);
        v = Hi16((hy - ObjTexOrgV[o]) * ObjTexScaleFixY[o]);
        break;
    case 4: case 14:
        u = Hi16((hx - ObjTexOrgU[o]) * ObjTexScaleFixX[o]);
        v = Hi16((hy - ObjTexOrgV[o]) * ObjTexScaleFixY[o]);
        break;
    case 5: case 7:
        u = Hi16((hx - ObjBoxMinX[o]) * ObjTexScaleFixX[o]);
        v = Hi16((hz - ObjBoxMinZ[o]) * ObjTexScaleFixZ[o]);
        break;
    case 6:
        u = Hi16((hx - ObjBoxMinX[o]) * ObjTexScaleFixX[o]);
        v = Hi16((hy - ObjBoxMinY[o]) * ObjTexScaleFixY[o]);
        break;
    case 12:
        u = RoundInt((hx - ObjBoxMinX[o]) * ObjTexScaleX[o] + ObjTexX1[o]);
        v = RoundInt((hz - ObjBoxMinZ[o]) * ObjTexScaleZ[o] + ObjTexY1[o]);
        break;
    case 13:
        u = RoundInt((hz - ObjBoxMinZ[o]) * ObjTexScaleZ[o] + ObjTexY1[o]);
        v = RoundInt((hy - ObjBoxMinY[o]) * ObjTexScaleY[o] + ObjTexX1[o]);
        break;
    case 16: {
        const int tt = ObjTexType[o];
        const float a = tt == 2 ? hy : hx;
        const float b = tt == 1 ? hy : hz;
        u = Hi16((a - ObjTexOrgU[o]) * ObjTexScaleFixX[o]);
        v = Hi16((b - ObjTexOrgV[o]) * ObjTexScaleFixZ[o]);
        break;
    }
    default:
        return false;
    }
    return TexelAt(ObjTexture[o], u, v) == 0;
}

inline bool InBox3(int o, float x, float y, float z) {
    return ObjBoxMinX[o] <= x && x <= ObjBoxMaxX[o] && ObjBoxMinY[o] <= y && y <= ObjBoxMaxY[o] &&
           ObjBoxMinZ[o] <= z && z <= ObjBoxMaxZ[o];
}

// Barycentric test of a triangle by its projection record.
bool TriangleBary(int o, float hx, float hy, float hz, float& a, float& b) {
    const float* pr = ObjProj[o];
    const float v0x = ObjVertX[o][0], v0y = ObjVertY[o][0], v0z = ObjVertZ[o][0];
    float p, q;
    if (pr[5] == 1.0f) {
        p = hx - v0x; q = -hy - v0y;
    } else if (pr[5] == 2.0f) {
        p = hx - v0x; q = hz - v0z;
    } else {
        p = -hy - v0y; q = hz - v0z;
    }
    a = (q * pr[0] - pr[1] * p) * pr[4];
    b = (p * pr[2] - pr[3] * q) * pr[4];
    return a + b <= 1.001f && a >= -0.001f && b >= -0.001f;
}

bool QuadHalf(int o, int j1, int j2, const float h[3], float& a, float& b) {
    const float v0[3] = {ObjVertX[o][0], ObjVertY[o][0], ObjVertZ[o][0]};
    const float e1[3] = {ObjVertX[o][j1] - v0[0], ObjVertY[o][j1] - v0[1], ObjVertZ[o][j1] - v0[2]};
    const float e2[3] = {ObjVertX[o][j2] - v0[0], ObjVertY[o][j2] - v0[1], ObjVertZ[o][j2] - v0[2]};
    const float r[3] = {h[0] - v0[0], h[1] - v0[1], h[2] - v0[2]};
    const float c[3] = {e2[1] * e1[2] - e2[2] * e1[1], e2[2] * e1[0] - e2[0] * e1[2], e2[0] * e1[1] - e2[1] * e1[0]};
    int k = std::fabs(c[2]) >= std::fabs(c[1]) ? 2 : 1;
    if (std::fabs(c[0]) > std::fabs(c[k])) k = 0;
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    const float det = -c[k];  // (E1 x E2) on the dropped axis
    if (det == 0) return false;
    const float inv = 1.0f / det;
    a = (r[i] * e2[j] - r[j] * e2[i]) * inv;
    b = (e1[i] * r[j] - e1[j] * r[i]) * inv;
    return a + b <= 1.001f && a >= -0.001f && b >= -0.001f;
}

template <int K>
[[gnu::always_inline]] inline void Walk(const int32_t* list, int count, int column, int line, const float* O,
                                        const ReachBlock* blocks = nullptr) {
    RayHitStateRec& s = RayHitState;
    constexpr bool eye = K == EyePass1 || K == EyePass2;
    constexpr bool oneSided = !eye;
    const float Dx = s.RayDir[0], Dy = s.RayDir[1], Dz = s.RayDir[2];
    const float Ox = O[0], Oy = O[1], Oz = O[2];
    float nearest = s.NearestDist2;
    int hitObj = -1, hitPos = -1;
    // Direction ratios of the axis-plane tests, worked out at the first plane of each axis.
    float ratioXY = 0, ratioZY = 0, ratioYX = 0, ratioZX = 0, ratioXZ = 0, ratioYZ = 0;
    bool yRatios = false, xRatios = false, zRatios = false;
    RaySegment seg;
    if (blocks) {
        // The filter needs a finite ray with no direction component near 0, of unit length, and
        // a reach the sphere boxes allow (the reach only shrinks during the walk).
        bool usable = seg.Set(O, s.RayDir) && seg.floatOk && seg.unitDir;
        if (usable) {
            seg.SetReach(nearest);
            usable = seg.reach <= SphereReachBound;
        }
        if (!usable) blocks = nullptr;
    }
    // With the filter, i steps through the set bits of each block's mask (the reach taken at the
    // block's start; a nearer hit inside the block only narrows it).
    unsigned bits = 0;
    int base = 0, nextBlock = 0;
    for (int i = -1;;) {
        if (blocks) {
            while (bits == 0) {
                if (nextBlock >= count) goto done;
                if (nearest != seg.forNearest) seg.SetReach(nearest);
                bits = ReachBlockMask(seg, blocks[nextBlock >> 2]);
                if (count - nextBlock < 4) bits &= (1u << (count - nextBlock)) - 1;
                base = nextBlock;
                nextBlock += 4;
            }
            i = base + __builtin_ctz(bits);
            bits &= bits - 1;
        } else if (++i >= count) {
            break;
        }
        const int o = list[i];
        if constexpr (eye) {
            if (column < ObjColumnRange[o][0] || column > ObjColumnRange[o][1]) continue;
        } else if constexpr (K == MirrPass2) {
            const int32_t* sb = PlaneCutScreen[o];
            if (line < sb[0] || line > sb[1] || column < sb[2] || column > sb[3]) continue;
        }
        const int type = ObjType[o];
        float t = 0, hx = 0, hy = 0, hz = 0, d2 = 0;
        float ba = 0, bb = 0;
        int half = 0;
        switch (type) {
        case 1: case 10: case 11: {
            float dx, dy, dz;
            if constexpr (eye) {
                dx = ObjEyeDelta[o][0]; dy = ObjEyeDelta[o][1]; dz = ObjEyeDelta[o][2];
            } else {
                dx = Ox - ObjPosX[o]; dy = -(Oy + ObjPosY[o]); dz = Oz - ObjPosZ[o];
            }
            const float r2 = ObjRadiusSq[o];
            if (type == 1) {
                const float c1 = Dx * dy - Dy * dx;
                float disc = r2 - c1 * c1;
                if (disc < 0) continue;
                const float c2 = Dy * dz - Dz * dy;
                disc -= c2 * c2;
                if (disc < 0) continue;
                const float c3 = Dz * dx - Dx * dz;
                disc -= c3 * c3;
                if (disc < 0) continue;
                t = Dx * dx + Dy * dy + Dz * dz - ObjFactor[o] * std::sqrt(disc);
            } else {
                const float ka = ObjInvRadX[o], kb = ObjInvRadY[o], kc = ObjInvRadZ[o];
                float A, B, C;
                if constexpr (eye) {
                    const float* e = ObjEyeDelta[o];
                    A = ka * Dx * Dx + kb * Dy * Dy + kc * Dz * Dz;
                    B = Dx * e[0] + Dy * e[1] + Dz * e[2];
                    C = ka * (r2 - e[3]) + kb * (r2 - e[4]) + kc * (r2 - e[5]) - r2;
                } else {
                    A = ka * Dx * Dx + kb * Dy * Dy + kc * Dz * Dz;
                    B = ka * Dx * dx + kb * Dy * dy + kc * Dz * dz;
                    C = ka * dx * dx + kb * dy * dy + kc * dz * dz - r2;
                }
                const float disc = B * B - A * C;
                if (disc < 0) continue;
                const float f = type == 11 ? 1.0f : ObjFactor[o];
                t = (B - f * std::sqrt(disc)) / A;
            }
            ObjHitT[o] = t;
            if (!(t > 0)) continue;
            hx = Ox - t * Dx; hy = Oy + t * Dy; hz = Oz - t * Dz;
            if (type == 11 && !(ObjBoxMinX[o] <= hx && hx <= ObjBoxMaxX[o] && ObjBoxMinY[o] <= -hy &&
                                -hy <= ObjBoxMaxY[o] && ObjBoxMinZ[o] <= hz && hz <= ObjBoxMaxZ[o]))
                continue;
            const float tx = t * Dx, ty = t * Dy, tz = t * Dz;
            d2 = tx * tx + ty * ty + tz * tz;
            break;
        }
        case 2: case 12: {
            const float K0 = eye ? ObjEyeBox[o][2] : Oy - ObjPosY[o];
            if (!(K0 * Dy < 0)) continue;
            if constexpr (oneSided) {
                if (type == 2 && !((Dy < 0 && ObjNormY[o] < 0 && K0 >= 0) || (Dy > 0 && ObjNormY[o] > 0 && K0 <= 0)))
                    continue;
            }
            if (!yRatios) { ratioZY = Dz / Dy; ratioXY = Dx / Dy; yRatios = true; }
            const float u = K0 * ratioXY, w = K0 * ratioZY;
            hx = Ox + u; hz = Oz + w; hy = ObjPosY[o];
            if (!(ObjBoxMinX[o] <= hx && hx <= ObjBoxMaxX[o] && ObjBoxMinZ[o] <= hz && hz <= ObjBoxMaxZ[o])) continue;
            if (type == 12) {
                const float ex = hx - ObjPosX[o], ez = hz - ObjPosZ[o];
                const float in = ex * ex * ObjCoefA[o] + ez * ez * ObjCoefC[o] < ObjCoefB[o] ? 1.0f : 0.0f;
                if (in != ObjFactor[o]) continue;
            }
            d2 = u * u + w * w + K0 * K0;
            t = -K0 / Dy;
            break;
        }
        case 3: case 13: {
            const float K0 = eye ? ObjEyeBox[o][0] : Ox - ObjPosX[o];
            if (K0 * Dx < 0) continue;
            if constexpr (oneSided) {
                if (type == 3 && !((Dx < 0 && K0 <= 0 && ObjNormX[o] < 0) || (Dx > 0 && K0 >= 0 && ObjNormX[o] > 0)))
                    continue;
            }
            if (!xRatios) { ratioYX = Dy / Dx; ratioZX = -Dz / Dx; xRatios = true; }
            const float u = K0 * ratioYX, w = K0 * ratioZX;
            hx = ObjPosX[o]; hy = Oy + u; hz = Oz + w;
            if (!(ObjBoxMinY[o] <= hy && hy <= ObjBoxMaxY[o] && ObjBoxMinZ[o] <= hz && hz <= ObjBoxMaxZ[o])) continue;
            if (type == 13) {
                const float ey = hy - ObjPosY[o], ez = hz - ObjPosZ[o];
                const float in = ey * ey * ObjCoefB[o] + ez * ez * ObjCoefC[o] < ObjCoefA[o] ? 1.0f : 0.0f;
                if (in != ObjFactor[o]) continue;
            }
            d2 = u * u + w * w + K0 * K0;
            t = K0 / Dx;
            break;
        }
        case 4: case 14: {
            const float K0 = eye ? ObjEyeBox[o][4] : Oz - ObjPosZ[o];
            if (K0 * Dz < 0) continue;
            if constexpr (oneSided) {
                if (type == 4 && !((Dz < 0 && K0 <= 0 && ObjNormZ[o] < 0) || (Dz > 0 && K0 >= 0 && ObjNormZ[o] > 0)))
                    continue;
            }
            if (!zRatios) { ratioYZ = Dy / Dz; ratioXZ = -Dx / Dz; zRatios = true; }
            const float u = K0 * ratioXZ, w = K0 * ratioYZ;
            hx = Ox + u; hy = Oy + w; hz = ObjPosZ[o];
            if (!(ObjBoxMinX[o] <= hx && hx <= ObjBoxMaxX[o] && ObjBoxMinY[o] <= hy && hy <= ObjBoxMaxY[o])) continue;
            if (type == 14) {
                const float ey = hy - ObjPosY[o], ex = hx - ObjPosX[o];
                const float in = ey * ey * ObjCoefB[o] + ex * ex * ObjCoefA[o] < ObjCoefC[o] ? 1.0f : 0.0f;
                if (in != ObjFactor[o]) continue;
            }
            d2 = u * u + w * w + K0 * K0;
            t = K0 / Dz;
            break;
        }
        case 5: case 6: case 7: {
            float dx, dy, dz;
            if constexpr (eye) {
                dx = ObjEyeDelta[o][0]; dy = ObjEyeDelta[o][1]; dz = ObjEyeDelta[o][2];
            } else {
                dx = Ox - ObjPosX[o]; dy = -(Oy + ObjPosY[o]); dz = Oz - ObjPosZ[o];
            }
            const float r2 = ObjRadiusSq[o];
            float Da, Db, da, db;
            if (type == 5) { Da = Dx; Db = Dy; da = dx; db = dy; }
            else if (type == 6) { Da = Dx; Db = Dz; da = dx; db = dz; }
            else { Da = Dy; Db = Dz; da = dy; db = dz; }
            const float disc = Da * Da * (r2 - db * db) + Db * Db * (r2 - da * da) + 2.0f * (Da * da) * (Db * db);
            if (disc < 0) continue;
            const float sv = Da * da + Db * db - ObjFactor[o] * std::sqrt(disc);
            if (sv < 0) continue;
            t = sv / (Da * Da + Db * Db);
            hx = Ox - t * Dx; hy = Oy + t * Dy; hz = Oz - t * Dz;
            if (!InBox3(o, hx, hy, hz)) continue;
            const float tx = t * Dx, ty = t * Dy, tz = t * Dz;
            d2 = tx * tx + ty * ty + tz * tz;
            break;
        }
        case 15: case 16: case 17: {
            const float den = ObjFaceNormX[o] * Dx - ObjFaceNormY[o] * Dy + ObjFaceNormZ[o] * Dz;
            float P;
            if constexpr (eye) {
                P = ObjEyeDelta[o][3];
            } else {
                P = (Ox - ObjPosX[o]) * ObjFaceNormX[o] + ObjFaceNormY[o] * (Oy + ObjPosY[o]) +
                    (Oz - ObjPosZ[o]) * ObjFaceNormZ[o];
            }
            if (type == 16) {
                if constexpr (eye) {
                    if (!(den < 0)) continue;
                } else {
                    if (!(P < 0)) continue;
                }
            }
            t = P / den;
            if (!(t > 0)) continue;
            hx = Ox - t * Dx; hy = Oy + t * Dy; hz = Oz - t * Dz;
            if (!(ObjBoxMinX[o] <= hx && hx <= ObjBoxMaxX[o] && ObjBoxMinY[o] <= -hy && -hy <= ObjBoxMaxY[o] &&
                  ObjBoxMinZ[o] <= hz && hz <= ObjBoxMaxZ[o]))
                continue;
            if (type == 15) {
                if (!TriangleBary(o, hx, hy, hz, ba, bb)) continue;
            } else if (type == 17) {
                const float h[3] = {hx, -hy, hz};
                if (!QuadHalf(o, 1, 2, h, ba, bb)) {
                    if (!QuadHalf(o, 2, 3, h, ba, bb)) continue;
                    half = 1;
                }
            }
            const float tx = t * Dx, ty = t * Dy, tz = t * Dz;
            d2 = tx * tx + ty * ty + tz * tz;
            break;
        }
        default:
            continue;
        }
        if (!(d2 < nearest)) continue;
        if (ObjBoolKind[o] != 0 && CheckBoolForType(type, o, Ox - hx, hy - Oy, Oz - hz, Ox, Oy, Oz) != 0) continue;
        if (ObjSeeThrough[o] != 0 && type != 10 && type != 11 && type != 15 && type != 17 &&
            SeeThroughHole(o, type, hx, hy, hz, t, eye))
            continue;
        nearest = d2;
        hitObj = o;
        hitPos = i;
        switch (type) {
        case 2: case 12: ObjHitX[o] = hx; ObjHitZ[o] = hz; break;
        case 3: case 13: ObjHitY[o] = hy; ObjHitZ[o] = hz; break;
        case 4: case 14: ObjHitX[o] = hx; ObjHitY[o] = hy; break;
        default: ObjHitX[o] = hx; ObjHitY[o] = hy; ObjHitZ[o] = hz; break;
        }
        if (type == 15 || type == 17) {
            ObjBaryU[o] = ba; ObjBaryV[o] = bb; ObjQuadHalf[o] = uint8_t(half);
        }
    }
done:
    s.NearestDist2 = nearest;
    if (hitObj >= 0) {
        if constexpr (eye) {
            s.HitObject = hitObj;
            if constexpr (K == EyePass1) s.HitListPos = hitPos;
        } else {
            s.MirrorHitObject = hitObj;
        }
    }
}

}  // namespace

bool RaySegment::Set(const float O[3], const float D[3]) {
    // The face tests compare (Ox - t Dx, -(Oy + t Dy), Oz - t Dz) with the boxes.
    o[0] = O[0]; o[1] = -double(O[1]); o[2] = O[2];
    e[0] = -double(D[0]); e[1] = -double(D[1]); e[2] = -double(D[2]);
    double big = 0;
    floatOk = true;
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(o[a]) || !std::isfinite(e[a])) return false;
        inv[a] = e[a] != 0 ? 1.0 / e[a] : 0.0;
        nearSide[a] = e[a] < 0 ? 1 : 0;
        big = std::fabs(o[a]) > big ? std::fabs(o[a]) : big;
        floatOk = floatOk && std::fabs(e[a]) >= 0x1p-20;
        fo[a] = float(o[a]);
        finv[a] = float(inv[a]);
    }
    axisParallel = e[0] == 0 || e[1] == 0 || e[2] == 0;
    const double len2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    len = std::sqrt(len2);
    unitDir = std::fabs(len2 - 1.0) <= 0x1p-20;
    maxAbsO = big;
    forNearest = -1;
    return len > 0;
}

// An accepted hit has a float t >= 0 with d2 (|t D|^2, or on the axis planes the sum of the
// squared offsets, rounded) < nearest, so the ray point it stands for lies at a distance below
// R = sqrt(nearest) (1 + 1e-5) + 1e-20 (the last term for squares rounded in the subnormal
// range). Where the exact test compares a rounded hit point with a box (polygons, clipped
// ellipsoids, cylinders, axis planes), that point lies within 3.1 * 2^-24 * (|O| + R) (plus
// subnormal steps) of the exact ray point on each axis (a product or two and one sum), so the
// box grown by the margin 2^-20 * (|O| + R) + 1e-30 holds the exact point; a sphere's reach box
// holds its accepted points itself (see ObjectReachBox). If the segment t in [0, R / |e|] misses
// the grown box, the object cannot be accepted. The double slab test's own rounding (about
// 1e-16 of the same terms) is far inside that allowance; the float test's is within
// 4.1 * 2^-24 (|O| + R + margin) (see ReachBlockMask), which its doubled margin holds.
[[gnu::noinline]] void RaySegment::SetReach(float nearest) {
    forNearest = nearest;
    const double R = std::sqrt(double(nearest)) * (1.0 + 1e-5) + 1e-20;
    reach = R;
    tmax = nearest > 0 ? R / len : -1.0;  // nothing can be nearer than a reach of 0
    margin = (maxAbsO + R) * 0x1p-20 + 1e-30;
    for (int a = 0; a < 3; ++a) {
        flow[a] = float(o[a] + 2 * margin);
        fhigh[a] = float(o[a] - 2 * margin);
    }
    ftmax = float(tmax * (1.0 + 0x1p-20));  // above tmax after the rounding to float
}

bool RaySegment::MayReachBoxAxisParallel(const float box[6]) const {
    double lo = 0, hi = tmax;
    for (int a = 0; a < 3; ++a) {
        const double bmin = double(box[2 * a]) - margin, bmax = double(box[2 * a + 1]) + margin;
        if (e[a] == 0) {
            if (o[a] < bmin || o[a] > bmax) return false;
            continue;
        }
        const double nearShift = nearSide[a] ? o[a] - margin : o[a] + margin;
        const double farShift = nearSide[a] ? o[a] + margin : o[a] - margin;
        const double t1 = (box[2 * a + nearSide[a]] - nearShift) * inv[a];
        const double t2 = (box[2 * a + 1 - nearSide[a]] - farShift) * inv[a];
        lo = t1 > lo ? t1 : lo;
        hi = t2 < hi ? t2 : hi;
    }
    return lo <= hi;
}

namespace {

inline float FloatDown(double x) {
    const float f = float(x);
    return double(f) > x ? std::nextafter(f, -INFINITY) : f;
}
inline float FloatUp(double x) {
    const float f = float(x);
    return double(f) < x ? std::nextafter(f, INFINITY) : f;
}

}  // namespace

double SphereReachBound = 0;

// The reach box of each type, from the exact test of the reflected-ray trace (Walk<MirrPass1>):
// polygons and clipped ellipsoids test their hit against the object box with -hy; cylinders with
// hy; the axis planes test their two in-plane coordinates against the box (ray-frame y) and sit
// at their position on the third axis, which the exact ray point at t = -K0 / Dy (and the like)
// meets up to the rounding of K0. Spheres (|factor| <= 1, so the root taken lies on the chord)
// test no box. With g = ||D|^2 - 1| <= 2^-20 and u = 2^-24, the accepted discriminants keep the
// rounded cross products within r (so the exact distance X of the line from the centre within
// r + 2u (|O - C| + r)), and the rounding of the discriminant, its root and t leaves the ray
// point at t within a squared distance r^2 + (3.1 g + 17 u) r (r + L) + 2 (g + 4.2 u)^2 L^2 of
// the centre (L = |O - C|), so within r + (1.55 g + 8.5 u) (r + L) + (g + 4.2 u)^2 L^2 / r.
// With L below R + r + that, and r at least 2^-16 of the reach, that is below
// 2^-17.7 r + 2^-18.7 R; the box takes 2^-12 r + 2^-12 SphereReachBound.
bool ObjectReachBox(int o, float b[6]) {
    switch (ObjType[o]) {
    case 11: case 15: case 16: case 17:
        b[0] = ObjBoxMinX[o]; b[1] = ObjBoxMaxX[o]; b[2] = ObjBoxMinY[o];
        b[3] = ObjBoxMaxY[o]; b[4] = ObjBoxMinZ[o]; b[5] = ObjBoxMaxZ[o];
        break;
    case 5: case 6: case 7:
        b[0] = ObjBoxMinX[o]; b[1] = ObjBoxMaxX[o]; b[2] = -ObjBoxMaxY[o];
        b[3] = -ObjBoxMinY[o]; b[4] = ObjBoxMinZ[o]; b[5] = ObjBoxMaxZ[o];
        break;
    case 2: case 12:
        b[0] = ObjBoxMinX[o]; b[1] = ObjBoxMaxX[o]; b[2] = -ObjPosY[o];
        b[3] = -ObjPosY[o]; b[4] = ObjBoxMinZ[o]; b[5] = ObjBoxMaxZ[o];
        break;
    case 3: case 13:
        b[0] = ObjPosX[o]; b[1] = ObjPosX[o]; b[2] = -ObjBoxMaxY[o];
        b[3] = -ObjBoxMinY[o]; b[4] = ObjBoxMinZ[o]; b[5] = ObjBoxMaxZ[o];
        break;
    case 4: case 14:
        b[0] = ObjBoxMinX[o]; b[1] = ObjBoxMaxX[o]; b[2] = -ObjBoxMaxY[o];
        b[3] = -ObjBoxMinY[o]; b[4] = ObjPosZ[o]; b[5] = ObjPosZ[o];
        break;
    case 1: {
        if (!(std::fabs(ObjFactor[o]) <= 1.0f) || !(ObjRadiusSq[o] >= 0)) return false;
        const double r = std::sqrt(double(ObjRadiusSq[o]));
        if (!(r >= SphereReachBound * 0x1p-16)) return false;
        const double h = r * (1.0 + 0x1p-12) + SphereReachBound * 0x1p-12;
        const double c[3] = {ObjPosX[o], ObjPosY[o], ObjPosZ[o]};
        for (int a = 0; a < 3; ++a) {
            b[2 * a] = FloatDown(c[a] - h);
            b[2 * a + 1] = FloatUp(c[a] + h);
        }
        break;
    }
    default:
        return false;
    }
    // Finite boxes only: the float test then meets no infinity minus infinity.
    for (int a = 0; a < 6; ++a)
        if (!(std::fabs(b[a]) <= 1e30f)) return false;
    return true;
}

void SetReachLane(ReachBlock& block, int k, int o) {
    float b[6];
    if (o < 0 || !ObjectReachBox(o, b)) {
        // Finite, so that box - shift stays finite, and wide enough to hold every segment.
        for (int a = 0; a < 3; ++a) { b[2 * a] = -FLT_MAX; b[2 * a + 1] = FLT_MAX; }
    }
    for (int a = 0; a < 3; ++a) {
        block.lo[a][k] = b[2 * a];
        block.hi[a][k] = b[2 * a + 1];
    }
}

unsigned ReachBlockMask(const RaySegment& seg, const ReachBlock& block) {
#if defined(__SSE2__)
    __m128 lo = _mm_setzero_ps(), hi = _mm_set1_ps(seg.ftmax);
    for (int a = 0; a < 3; ++a) {
        const __m128 inv = _mm_set1_ps(seg.finv[a]);
        const __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(block.lo[a]), _mm_set1_ps(seg.flow[a])), inv);
        const __m128 t2 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(block.hi[a]), _mm_set1_ps(seg.fhigh[a])), inv);
        lo = _mm_max_ps(lo, _mm_min_ps(t1, t2));
        hi = _mm_min_ps(hi, _mm_max_ps(t1, t2));
    }
    return unsigned(_mm_movemask_ps(_mm_cmple_ps(lo, hi)));
#else
    unsigned bits = 0;
    for (int k = 0; k < 4; ++k) {
        float lo = 0, hi = seg.ftmax;
        for (int a = 0; a < 3; ++a) {
            const float t1 = (block.lo[a][k] - seg.flow[a]) * seg.finv[a];
            const float t2 = (block.hi[a][k] - seg.fhigh[a]) * seg.finv[a];
            const float tn = t1 < t2 ? t1 : t2, tf = t1 < t2 ? t2 : t1;
            lo = tn > lo ? tn : lo;
            hi = tf < hi ? tf : hi;
        }
        if (lo <= hi) bits |= 1u << k;
    }
    return bits;
#endif
}

void SetMirrorChunks(bool on) {
    ChunksOn = on;
    if (!on) return;
    SphereReachBound = double(ViewRange) * (1.0 + 0x1p-10) + 1e-20;
    if (++ChunkEpoch == 0) {
        std::memset(MirrorBlockEpoch, 0, sizeof MirrorBlockEpoch);
        ChunkEpoch = 1;
    }
    BlockPoolUsed = 0;
}

void RaySetupxyzNull(float ox, float oy, float oz) {
    for (int g = 0; g < GlobalObjCount; ++g) {
        const int i = GlobalObjList[g];
        float* b = ObjEyeBox[i];
        switch (ObjType[i]) {
        case 2: case 12: {
            const float K = oy - ObjPosY[i];
            b[0] = ObjBoxMinX[i] - ox; b[1] = ObjBoxMaxX[i] - ox; b[2] = K; b[3] = K * K;
            b[4] = ObjBoxMinZ[i] - oz; b[5] = ObjBoxMaxZ[i] - oz;
            ObjHitY[i] = ObjPosY[i];
            break;
        }
        case 3: case 13: {
            const float K = ox - ObjPosX[i];
            b[0] = K; b[1] = K * K; b[2] = ObjBoxMinY[i] - oy; b[3] = ObjBoxMaxY[i] - oy;
            b[4] = ObjBoxMinZ[i] - oz; b[5] = ObjBoxMaxZ[i] - oz;
            ObjHitX[i] = ObjPosX[i];
            break;
        }
        case 4: case 14: {
            const float K = oz - ObjPosZ[i];
            b[0] = ObjBoxMinX[i] - ox; b[1] = ObjBoxMaxX[i] - ox; b[2] = ObjBoxMinY[i] - oy;
            b[3] = ObjBoxMaxY[i] - oy; b[4] = K; b[5] = K * K;
            ObjHitZ[i] = ObjPosZ[i];
            break;
        }
        case 5: case 6: case 7: {
            b[0] = ObjBoxMinX[i] - ox; b[1] = ObjBoxMaxX[i] - ox; b[2] = ObjBoxMinY[i] - oy;
            b[3] = ObjBoxMaxY[i] - oy; b[4] = ObjBoxMinZ[i] - oz; b[5] = ObjBoxMaxZ[i] - oz;
            const float* e = ObjEyeDelta[i];
            const int t = ObjType[i];
            const bool a = t == 6 ? e[EYE_R2Z] >= 0 : e[EYE_R2Y] >= 0;
            const bool c = t == 7 ? e[EYE_R2Z] >= 0 : e[EYE_R2X] >= 0;
            ObjEyeInRadius[i] = (a || c) ? 1 : 0;
            break;
        }
        case 15: case 16: case 17:
            b[0] = ox - ObjBoxMinX[i]; b[1] = ox - ObjBoxMaxX[i];
            b[2] = -(ObjBoxMinY[i] + oy); b[3] = -(ObjBoxMaxY[i] + oy);
            b[4] = oz - ObjBoxMinZ[i]; b[5] = oz - ObjBoxMaxZ[i];
            break;
        default:
            break;
        }
    }
}

void RayTracePass1(int column) {
    RayHitStateRec& s = RayHitState;
    s.NearestDist2 = FarDist2;
    s.HitObject = -1;
    s.HitListPos = -1;
    Walk<EyePass1>(s.TraceList, s.TraceCount, column, 0, RayOrigin);
}

void RayTraceMirrPass1() {
    RayHitStateRec& s = RayHitState;
    const float rest = ViewRange - std::sqrt(s.PrimaryDist2);
    s.NearestDist2 = rest * rest;
    s.MirrorHitObject = -1;
    const int m = s.HitObject;
    s.MirrorList = MirrorObjList[m];
    s.MirrorCount = MirrorObjCount[m];
    const ReachBlock* blocks = nullptr;
    if (ChunksOn) {
        if (MirrorBlockEpoch[m] != ChunkEpoch) BuildMirrorBlocks(m, s.MirrorList, s.MirrorCount);
        if (MirrorBlockFirst[m] >= 0) blocks = BlockPool + MirrorBlockFirst[m];
    }
    Walk<MirrPass1>(s.MirrorList, s.MirrorCount, 0, 0, s.SecondaryOrigin, blocks);
}

void RayTracePass2(int column) {
    RayHitStateRec& s = RayHitState;
    for (int a = 0; a < 3; ++a) s.RayDir[a] = s.PixelDir[a] * s.PixelDirNorm;
    s.NearestDist2 = FarDist2;
    s.HitObject = -2;
    s.MirrorHitObject = -2;
    Walk<EyePass2>(s.TraceList, s.TraceCount, column, 0, RayOrigin);
}

void RayTraceMirrPass2(int column, int line) {
    RayHitStateRec& s = RayHitState;
    s.MirrorHitObject = -1;
    Walk<MirrPass2>(s.MirrorList, s.MirrorCount, column, line, s.SecondaryOrigin);
}
