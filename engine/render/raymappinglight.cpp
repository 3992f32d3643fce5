/*
 * Turns a hit into what shading and the next ray need. CalcTextureCoords or CalcMirrTextureCoords
 * puts the texture position into two fields of the current ray record, CalcShadingVectors then
 * reads those fields for a texture bump and leaves HitNormal and ReflectDir in RayHitState, and
 * StartSecondaryRay sets the new RayDir. MirrorReflectDir instead turns RayDir itself at
 * SecondaryOrigin. RayDir points back along the ray in x and z but forward in y, and ReflectDir
 * holds y with the opposite sign to RayDir. CalcTextureAdd has to run after objects move, before
 * planar positions are read.
 */
#include "render/raymappinglight.h"

#include <climits>
#include <cmath>
#include "render/RayHitState.h"
#include "render/RenderState.h"
#include "render/raymoveprimitive.h"
#include "render/raypreselect.h"
#include "scene/RenderBuffers.h"
#include "scene/raymath.h"

// Filled by CalcTextureAdd for types 2 to 4, 12 to 14 and 16, and zero until then; the other types
// map from the box, the vertices or an angle.
float ObjTexOrgU[MaxObjects], ObjTexOrgV[MaxObjects];

namespace {

// The sum is taken in double because the square of a small float can vanish: 1e-25 squared is 0 in
// float but 1e-50 in double. The test is negated so that NaN, like a zero vector, leaves v as it
// is.
inline void Normalise(float* v) {
    const double l2 = double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2];
    if (!(l2 > 0)) return;
    const double inv = 1.0 / std::sqrt(l2);
    v[0] = float(v[0] * inv); v[1] = float(v[1] * inv); v[2] = float(v[2] * inv);
}

inline int Nint(float x) { return RoundInt(x); }

}  // namespace

namespace {

// The texture position of a hit, inline into the record path so that u and v stay in registers
// and the eye flag folds away.
inline void TexturePositionOf(int o, bool eye, float* pu, float* pv) {
    const RayHitStateRec& s = RayHitState;
    const int type = ObjType[o];
    float hx = ObjHitX[o], hy = ObjHitY[o], hz = ObjHitZ[o];
    float u = 0, v = 0;
    switch (type) {
    case 1: case 10: case 11: {
        const float t = ObjHitT[o];
        const float ex = eye ? EyeX : s.SecondaryOrigin[0];
        const float ey = eye ? EyeY : s.SecondaryOrigin[1];
        const float ez = eye ? EyeZ : s.SecondaryOrigin[2];
        // Rebuilt from the ray instead of taken from ObjHit. The signs follow RayDir, so origin,
        // RayDir and ObjHitT must still belong to the same trace.
        hx = ex - t * s.RayDir[0]; hy = ey + t * s.RayDir[1]; hz = ez - t * s.RayDir[2];
        const float cx = ObjPosX[o], cy = -ObjPosY[o], cz = ObjPosZ[o];
        // 20.37 is 128 / (2 pi), so one turn around the y axis spans 128 texels and a quarter turn
        // 32; 65536 makes that 16.16.
        u = (TableAtan2(-(hz - cz), -(hx - cx)) + ObjTexAngle[o]) * 20.37183272f * 65536.0f;
        // With ObjRadius64 as 64 / radius, v runs from 0 at one pole through 64 at the centre to
        // 128 at the other.
        v = ((hy - cy) * ObjRadius64[o] + 64.0f) * 65536.0f;
        break;
    }
    case 2: case 12:
        u = (hx - ObjTexOrgU[o]) * ObjTexScaleFixX[o]; v = (hz - ObjTexOrgV[o]) * ObjTexScaleFixZ[o]; break;
    case 3: case 13:
        u = (hz - ObjTexOrgU[o]) * ObjTexScaleFixZ[o]; v = (hy - ObjTexOrgV[o]) * ObjTexScaleFixY[o]; break;
    case 4: case 14:
        u = (hx - ObjTexOrgU[o]) * ObjTexScaleFixX[o]; v = (hy - ObjTexOrgV[o]) * ObjTexScaleFixY[o]; break;
    case 5: case 7:
        // Types 5 to 7 are measured from the box itself, so they follow a move without an origin
        // from CalcTextureAdd.
        u = (hx - ObjBoxMinX[o]) * ObjTexScaleFixX[o]; v = (hz - ObjBoxMinZ[o]) * ObjTexScaleFixZ[o]; break;
    case 6:
        u = (hx - ObjBoxMinX[o]) * ObjTexScaleFixX[o]; v = (hy - ObjBoxMinY[o]) * ObjTexScaleFixY[o]; break;
    case 15: case 17: {
        const float a = ObjBaryU[o], b = ObjBaryV[o];
        // A type 17 face is two triangles: with ObjQuadHalf set, a and b belong to vertices 0, 2
        // and 3, otherwise to 0, 1 and 2. For U = 0, 64, 64, 0 in the second half, a = 0.5 and b =
        // 0.25 give 64 * 0.5 + 0 * 0.25 = 32 texels.
        const int j1 = type == 17 && ObjQuadHalf[o] ? 2 : 1;
        const int j2 = type == 17 && ObjQuadHalf[o] ? 3 : 2;
        const float* U = ObjTexU[o];
        const float* V = ObjTexV[o];
        u = (U[0] + (U[j1] - U[0]) * a + (U[j2] - U[0]) * b) * 65536.0f;
        v = (V[0] + (V[j1] - V[0]) * a + (V[j2] - V[0]) * b) * 65536.0f;
        break;
    }
    case 16: {
        const int tt = ObjTexType[o];
        // The scales go by texture axis here, not by world axis: X belongs to u and Z to v in all
        // three planes, and CalcTextureAdd divides by the same pair. Another ObjTexType leaves u
        // and v at 0.
        if (tt == 0) {
            u = (hx - ObjTexOrgU[o]) * ObjTexScaleFixX[o]; v = (hz - ObjTexOrgV[o]) * ObjTexScaleFixZ[o];
        } else if (tt == 1) {
            u = (hx - ObjTexOrgU[o]) * ObjTexScaleFixX[o]; v = (hy - ObjTexOrgV[o]) * ObjTexScaleFixZ[o];
        } else if (tt == 2) {
            u = (hy - ObjTexOrgU[o]) * ObjTexScaleFixX[o]; v = (hz - ObjTexOrgV[o]) * ObjTexScaleFixZ[o];
        }
        break;
    }
    default:
        break;
    }
    *pu = u;
    *pv = v;
}

// The hit's texture position, rounded into fields f and f + 1 of the current record.
inline void StoreTexturePosition(int f, int o, bool eye) {
    float u, v;
    TexturePositionOf(o, eye, &u, &v);
    RayRecord& r = RayRecordGrid[RayHitState.CurRecord];
    r.f[f] = RoundInt(u);
    r.f[f + 1] = RoundInt(v);
}

}  // namespace

void TexturePosition(int o, bool eye, float* pu, float* pv) { TexturePositionOf(o, eye, pu, pv); }

// Has to run before CalcShadingVectors with the same field when ObjMatBmn is 1, since the bump
// samples around the texel stored here.
void CalcTextureCoords(int f, int o) { StoreTexturePosition(f, o, true); }

// For a hit of a secondary ray. The flag matters for types 1, 10 and 11 alone, whose point is
// rebuilt from SecondaryOrigin instead of the eye.
void CalcMirrTextureCoords(int f, int o) { StoreTexturePosition(f, o, false); }

// Gives an offset to add to a normal or direction, not a unit vector; the callers scale it and
// normalise the sum. Values of ObjMatBmn other than 2 to 6 give zero.
void BumpVector(int o, float cx, float cy, float cz, float hx, float hy, float hz, float* bx, float* by, float* bz) {
    float s = ObjMatBup1[o];
    if (s == 0) s = 1000.0f;
    const float a = ObjMatBup2[o];
    const float t = AnimTime;
    const int kind = ObjMatBmn[o];
    float x = 0, y = 0, z = 0;
    if (kind == 2 || kind == 3) {
        int m = Nint(2.0f * s * s);
        // A period below 0.5 gives no modulus; the bump is then flat.
        if (m == 0) {
            *bx = *by = *bz = 0;
            return;
        }
        const float c[3] = {cx, cy, cz}, h[3] = {hx, hy, hz};
        float w[3];
        for (int i = 0; i < 3; ++i) {
            // The distance in steps of 1 / s wraps at m, so w runs from -s to about s and the
            // pattern repeats after some 2 * s units. With s = 10, m is 200; a distance of 25
            // gives 250 % 200 = 50 and w = 50 / 10 - 10 = -5.
            const int n = Nint(std::fabs(c[i] - h[i]) * s) % m;
            w[i] = float(n) / s - s;
        }
        if (kind == 2) {
            float q = 0;
            for (int i = 0; i < 3; ++i) {
                // Dividing by s brings |w| to about 1 at most, so ObjMatBup2 sets how far the
                // sines swing within one period.
                const float wi = std::fabs(w[i]) * a / s;
                q += wi * wi;
            }
            const float S = std::exp(std::sin(q)) * std::sin(q) * std::sin(q);
            const float K = std::exp(std::cos(q)) * std::cos(q) * std::cos(q);
            x = S / 4; y = S * K / 8; z = K / 4;
        } else {
            const float q = (std::fabs(w[0]) + std::fabs(w[1]) + std::fabs(w[2])) * a / s;
            const float S = std::exp(std::sin(q)) * std::sin(q) * std::sin(q);
            const float K = std::exp(std::cos(q)) * std::cos(q) * std::cos(q);
            const float mu = (std::sin(q) + std::cos(q)) / 2;
            const float M = std::exp(mu) * mu * mu;
            x = M * K / 8; y = S * K / 8; z = S * M / 8;
        }
    } else if (kind == 4) {
        // Kinds 4 and 5 run with AnimTime; kind 6 has no time term and stays still on an object at
        // rest.
        x = a * std::sin(0.004f * hx + 0.002f * hy + 8 * t);
        y = a * std::sin(0.003f * hx + 0.003f * hy + 8 * t);
        z = a * std::cos(0.004f * hz + 0.002f * hz + 8 * t);
    } else if (kind == 5) {
        x = a * (std::sin(0.02f * hx + t) + std::cos(0.03f * hx + t));
        y = a * (std::sin(0.025f * hy + t) + std::cos(0.035f * hy + t));
        z = a * (std::cos(0.02f * hz + t) + std::sin(0.03f * hz + t));
    } else if (kind == 6) {
        x = a * (std::sin(0.02f * (hx - cx)) + std::cos(0.03f * hx));
        y = a * (std::sin(0.025f * (hy - cy)) + std::cos(0.035f * hy));
        z = a * (std::cos(0.02f * (hz - cz)) + std::sin(0.03f * hz));
    }
    *bx = x; *by = y; *bz = z;
}

namespace {

// A cylinder's cross axes i, j and its axis a, and p, q: the offsets of the point (x, y, z)
// from the axis on the cross axes.
inline void CylinderAxes(int type, int o, float x, float y, float z, int* i, int* j, int* a, float* p, float* q) {
    // Type 5 lies along z, type 6 along y and type 7 along x. ObjPosY has the opposite sign to a
    // hit's y, hence the sum; the result is negated to match the y sign of RayDir, so that the dot
    // product in CylinderReflectAxes mixes like with like.
    if (type == 5) { *i = 0; *j = 1; *a = 2; *p = x - ObjPosX[o]; *q = -(y + ObjPosY[o]); }
    else if (type == 6) { *i = 0; *j = 2; *a = 1; *p = x - ObjPosX[o]; *q = z - ObjPosZ[o]; }
    else { *i = 1; *j = 2; *a = 0; *p = -(y + ObjPosY[o]); *q = z - ObjPosZ[o]; }
}

// A direction reflected off the cylinder at offsets p, q (fo the side the ray meets), as a unit
// vector, on its components along the cross axes and the axis.
inline void CylinderReflectAxes(float Dp, float Dq, float Da, float p, float q, float fo, float* op, float* oq, float* oa) {
    const float sc = 1.0f / std::sqrt(p * p + q * q + Da * Da);
    const float pp = p * sc, qq = q * sc;
    // The mirror formula D - 2 (D.n) n on the cross axes alone. The axis component takes no part
    // until the division by L, and fo does not touch it.
    const float k = -(Dp * pp + Dq * qq);
    const float rp = Dp + 2 * k * pp, rq = Dq + 2 * k * qq;
    const float L = std::sqrt(rp * rp + rq * rq + Da * Da);
    *op = fo * rp / L; *oq = fo * rq / L; *oa = Da / L;
}
// The direction D reflected so into out, which may be D itself.
inline void CylinderReflect(const float* D, int i, int j, int a, float p, float q, float fo, float* out) {
    // The components are passed by value and out is written last, which lets MirrorReflectDir
    // reflect RayDir in place.
    float op, oq, oa;
    CylinderReflectAxes(D[i], D[j], D[a], p, q, fo, &op, &oq, &oa);
    out[i] = op; out[j] = oq; out[a] = oa;
}

}  // namespace

// Needs the hit point and RayDir, and for ObjMatBmn 1 the record fields f and f + 1. ReflectDir
// gets the mirrored RayDir with y negated; StartSecondaryRay and RayDirRefract undo that sign.
void CalcShadingVectors(int o, int f) {
    RayHitStateRec& s = RayHitState;
    const int type = ObjType[o];
    const float fo = ObjFactor[o];
    const float D[3] = {s.RayDir[0], s.RayDir[1], s.RayDir[2]};
    // Worked on in registers and stored once: the bump and the normalising would otherwise read
    // back a pair of the single stores just made, which the store buffer cannot forward.
    float N[3], R[3];
    auto store = [&] {
        s.HitNormal[0] = N[0]; s.HitNormal[1] = N[1]; s.HitNormal[2] = N[2];
        s.ReflectDir[0] = R[0]; s.ReflectDir[1] = R[1]; s.ReflectDir[2] = R[2];
    };
    const float hx = ObjHitX[o], hy = ObjHitY[o], hz = ObjHitZ[o];
    // A bump map's texel rows are asked for first, so that a miss on them overlaps the normal's
    // work.
    const int bmn = ObjMatBmn[o];
    int bumpTex = -1, bu = 0, bv = 0;
    if (bmn == 1) {
        const RayRecord& rec = RayRecordGrid[s.CurRecord];
        // The shift rounds down for negative positions too: -1.5 becomes -2. The masks in TexelAt
        // then wrap the texel, so the neighbours at - 1 and + 1 need no edge test.
        bu = rec.f[f] >> 16;
        bv = rec.f[f + 1] >> 16;
        bumpTex = ObjActTexture[o][ACT_BUMP];
        PrefetchTexel(bumpTex, bu, bv - 1);
        PrefetchTexel(bumpTex, bu, bv);
        PrefetchTexel(bumpTex, bu, bv + 1);
    }
    switch (type) {
    case 1: case 10: case 11: {
        float n[3] = {hx - ObjPosX[o], -(hy + ObjPosY[o]), hz - ObjPosZ[o]};
        Normalise(n);
        N[0] = fo * n[0]; N[1] = fo * n[1]; N[2] = fo * n[2];
        // fo enters k * N twice, so a change of its sign turns N around but leaves R the same.
        const float k = 2.0f * (D[0] * N[0] + D[1] * N[1] + D[2] * N[2]);
        R[0] = D[0] - k * N[0]; R[1] = -(D[1] - k * N[1]); R[2] = D[2] - k * N[2];
        break;
    }
    // Mirroring in an axis plane flips one component. With y stored negated, the two flips of a
    // floor cancel and R equals D, while a wall shows its own flip and that of y: D = (0.6, 0.8,
    // 0) gives (0.6, 0.8, 0) on a floor and (-0.6, -0.8, 0) on an x wall.
    case 2: case 12: N[0] = 0; N[1] = ObjNormY[o]; N[2] = 0; R[0] = D[0]; R[1] = D[1]; R[2] = D[2]; break;
    case 3: case 13: N[0] = ObjNormX[o]; N[1] = 0; N[2] = 0; R[0] = -D[0]; R[1] = -D[1]; R[2] = D[2]; break;
    case 4: case 14: N[0] = 0; N[1] = 0; N[2] = ObjNormZ[o]; R[0] = D[0]; R[1] = -D[1]; R[2] = -D[2]; break;
    case 5: case 6: case 7: {
        // Cross axes (i, j) and the axis a; p, q the hit's offsets from the axis. N and R take
        // their axes by constant indices, which keeps them out of memory.
        int i, j, a;
        float p, q;
        CylinderAxes(type, o, hx, hy, hz, &i, &j, &a, &p, &q);
        const float len = std::sqrt(p * p + q * q);
        // A point exactly on the axis gets a zero normal instead of a division by zero.
        const float il = len > 0 ? 1.0f / len : 0.0f;
        const float np = fo * p * il, nq = fo * q * il;
        float rp, rq, ra;
        CylinderReflectAxes(D[i], D[j], D[a], p, q, fo, &rp, &rq, &ra);
        if (type == 5) { N[0] = np; N[1] = nq; N[2] = 0; R[0] = rp; R[1] = -rq; R[2] = ra; }
        else if (type == 6) { N[0] = np; N[1] = 0; N[2] = nq; R[0] = rp; R[1] = -ra; R[2] = rq; }
        else { N[0] = 0; N[1] = np; N[2] = nq; R[0] = ra; R[1] = -rp; R[2] = rq; }
        break;
    }
    case 15: case 16: case 17: {
        const float n0[3] = {ObjNormX[o], ObjNormY[o], ObjNormZ[o]};
        N[0] = n0[0]; N[1] = n0[1]; N[2] = n0[2];
        const float k = 2.0f * (D[0] * n0[0] + D[1] * n0[1] + D[2] * n0[2]);
        R[0] = D[0] - k * n0[0]; R[1] = D[1] - k * n0[1]; R[2] = D[2] - k * n0[2];
        Normalise(R);
        R[1] = -R[1];
        break;
    }
    default:
        // An unknown type stores nothing, so HitNormal and ReflectDir keep their earlier values.
        return;
    }
    if (bmn <= 0) {
        store();
        return;
    }
    if (bmn == 1) {
        // The low five bits, blue in RGB565, serve as a height from 0 to 31, and the slopes are
        // central differences: neighbours of 20 and 10 with ObjMatBup2 and ObjMatBxy2 at 1 give du
        // = 10 * 0.01 = 0.1. A texture without pixels reads the same texel everywhere, so both
        // slopes are 0.
        auto B = [&](int c, int r) { return float(TexelAt(bumpTex, c, r) & 31); };
        const float du = (B(bu + 1, bv) - B(bu - 1, bv)) * ObjMatBup2[o] * ObjMatBxy2[o] * 0.01f;
        const float dv = (B(bu, bv + 1) - B(bu, bv - 1)) * ObjMatBxy1[o] * ObjMatBup2[o] * (-0.01f);
        // u and v run along x and z (floors), z and y (x walls), x and y (z walls).
        if (type == 2 || type == 12) {
            N[0] += du; R[0] += du; N[2] += dv; R[2] += dv;
        } else if (type == 3 || type == 13) {
            N[2] += du; R[2] += du; N[1] += dv; R[1] += dv;
        } else if (type == 4 || type == 14) {
            N[0] += du; R[0] += du; N[1] += dv; R[1] += dv;
        }
    } else {
        float b[3];
        BumpVector(o, ObjPosX[o], ObjPosY[o], ObjPosZ[o], hx, hy, hz, &b[0], &b[1], &b[2]);
        const float k = ObjBumpScale[o];
        N[0] += k * b[0]; R[0] += k * b[0];
        N[1] += k * b[1]; R[1] += k * b[1];
        N[2] += k * b[2]; R[2] += k * b[2];
    }
    // The offsets change the lengths, so both vectors are made unit again. Types without a branch
    // above, such as spheres, come here with no texture bump added.
    Normalise(N);
    Normalise(R);
    store();
}

// Bends RayDir away from the mirrored direction, so ReflectDir must hold this hit's values. y is
// added because ReflectDir has it negated. Head on, the mirrored direction is -D, so D grows to (1
// + a) D and normalises back to D: the ray goes straight on. Without an object or a positive
// amount RayDir is just normalised.
void RayDirRefract() {
    RayHitStateRec& s = RayHitState;
    const int o = s.HitObject;
    const float a = o >= 0 ? ObjBumpAmount[o] : 0.0f;
    if (a > 0) {
        s.RayDir[0] -= a * s.ReflectDir[0];
        s.RayDir[1] += a * s.ReflectDir[1];
        s.RayDir[2] -= a * s.ReflectDir[2];
    }
    Normalise(s.RayDir);
}

void RayDirWaves() {
    RayHitStateRec& s = RayHitState;
    const int o = s.HitObject;
    if (o < 0) return;
    const int k = ObjDissolveDist[o];
    const float a = ObjBumpAmount[o], t = AnimTime;
    const float Sx = s.SecondaryOrigin[0], Sy = s.SecondaryOrigin[1], Sz = s.SecondaryOrigin[2];
    float* D = s.RayDir;
    // The kinds share waves in pairs: StartSecondaryRay sends 2 to 5 through the object and 12 to
    // 15 off it as a mirror. Another kind is just normalised. The phases come from
    // SecondaryOrigin, which must be set before the call.
    switch (k) {
    case 2: case 12:
        D[0] += a * std::sin(0.002f * Sy + 0.004f * Sz + 8 * t);
        D[1] += a * std::sin(0.003f * Sx + 0.003f * Sz + 8 * t);
        D[2] += a * std::cos(0.002f * Sy + 0.004f * Sz + 8 * t);
        break;
    case 3: case 13:
        D[0] += a * (std::sin(0.02f * Sx + t) + std::cos(0.03f * Sx + t));
        D[1] += a * (std::sin(0.025f * Sy + t) + std::cos(0.035f * Sy + t));
        D[2] += a * (std::cos(0.02f * Sz + t) + std::sin(0.03f * Sz + t));
        break;
    case 4: case 14:
        D[0] += a * (std::sin(0.02f * (Sx - ObjPosX[o])) + std::cos(0.03f * Sx));
        D[1] += a * (std::sin(0.025f * (Sy - ObjPosY[o])) + std::cos(0.035f * Sy));
        D[2] += a * (std::cos(0.02f * (Sz - ObjPosZ[o])) + std::sin(0.03f * Sz));
        break;
    case 5: case 15: {
        // The phase depends on x + z, so the crests run diagonally across the xz plane; y changes
        // by the normalising alone.
        const float phi = 4 * t + 0.005f * (Sx - ObjPosX[o] + Sz - ObjPosZ[o]);
        D[0] += a * std::sin(phi);
        D[2] += a * std::cos(phi);
        break;
    }
    default:
        break;
    }
    Normalise(D);
}

// Reflects RayDir in place at SecondaryOrigin, so the result has no negated y as ReflectDir does.
// Without an object, or with an unknown type, RayDir stays as it is.
void MirrorReflectDir() {
    RayHitStateRec& s = RayHitState;
    const int o = s.HitObject;
    if (o < 0) return;
    const int type = ObjType[o];
    const float fo = ObjFactor[o];
    const float* S = s.SecondaryOrigin;
    float* D = s.RayDir;
    switch (type) {
    case 1: case 10: case 11: {
        const float n[3] = {S[0] - ObjPosX[o], -(S[1] + ObjPosY[o]), S[2] - ObjPosZ[o]};
        const float n2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        // Dividing by n2 spares normalising n first. An origin at the centre gives k = 0, hence no
        // reflection.
        const float k = n2 > 0 ? 2.0f * (D[0] * n[0] + D[1] * n[1] + D[2] * n[2]) / n2 : 0.0f;
        float r[3] = {D[0] - k * n[0], D[1] - k * n[1], D[2] - k * n[2]};
        Normalise(r);
        D[0] = fo * r[0]; D[1] = fo * r[1]; D[2] = fo * r[2];
        break;
    }
    case 2: case 12: D[1] = -D[1]; break;
    case 3: case 13: D[0] = -D[0]; break;
    case 4: case 14: D[2] = -D[2]; break;
    case 5: case 6: case 7: {
        int i, j, a;
        float p, q;
        CylinderAxes(type, o, S[0], S[1], S[2], &i, &j, &a, &p, &q);
        CylinderReflect(D, i, j, a, p, q, fo, D);
        break;
    }
    case 15: case 16: case 17: {
        const float n0[3] = {ObjNormX[o], ObjNormY[o], ObjNormZ[o]};
        const float k = 2.0f * (D[0] * n0[0] + D[1] * n0[1] + D[2] * n0[2]);
        D[0] -= k * n0[0]; D[1] -= k * n0[1]; D[2] -= k * n0[2];
        Normalise(D);
        break;
    }
    default:
        return;
    }
    // Kind 1, the texture bump, has no effect here; the higher kinds act at a quarter of their
    // strength in CalcShadingVectors.
    if (ObjMatBmn[o] > 1) {
        float b[3];
        BumpVector(o, ObjPosX[o], ObjPosY[o], ObjPosZ[o], ObjHitX[o], ObjHitY[o], ObjHitZ[o], &b[0], &b[1], &b[2]);
        const float k = 0.25f * ObjBumpScale[o];
        D[0] += k * b[0]; D[1] += k * b[1]; D[2] += k * b[2];
        Normalise(D);
    }
}

void AddTexturedLight(int l) {
    RayHitStateRec& s = RayHitState;
    const int o = LightFlareObj[l];
    if (o < 0) return;
    const int tex = ObjActTexture[o][ACT_GLOW];
    const int col = TableAtan2Int(s.LightVec[2], s.LightVec[0]) + ObjTexAngleIndex[o];
    // MovePrimitives gives a flare sphere ObjRadius * ObjRadius64 = 64, so the row is 64 times
    // LightVec[1] * LightInvDist, plus 64: -1 gives row 0, 0 gives 64 and 0.5 gives 96.
    const int row = RoundInt(s.LightVec[1] * ObjRadius[o] * ObjRadius64[o] * s.LightInvDist) + 64;
    const uint16_t t = TexelAt(tex, col, row);
    // The factors put the three channels on one 16-bit scale, with tops of 63488, 64512 and 63488.
    // An empty channel then counts as 4096, two steps of red or blue, so a coloured glow still
    // adds a little to the others.
    float red = float(t & 0xF800), green = float((t & 0x07E0) * 32), blue = float((t & 0x001F) * 2048);
    if (red == 0) red = 4096;
    if (green == 0) green = 4096;
    if (blue == 0) blue = 4096;
    const float k = float(LightCount) * s.LightDist2;
    s.LightSumR += red * k;
    s.LightSumG += green * k;
    s.LightSumB += blue * k;
}

void CalcTextureAdd() {
    for (int g = 0; g < GlobalObjCount; ++g) {
        const int i = GlobalObjList[g];
        // An object at rest keeps its origin, so the flags of MovePrimitives and
        // SetPrimitiveVertices must be set by now.
        if (ObjMoved[i] == 0) continue;
        const float fu = ObjTexOrgFixU[i], fv = ObjTexOrgFixV[i];
        auto q = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
        switch (ObjType[i]) {
        case 2: case 12:
            // The offset is turned into world units and taken off the box edge: an edge at 100, fu
            // = 131072 and a scale of 65536 give 98, and a hit at 100 then gets u = 2 * 65536 =
            // fu. A zero scale leaves the edge itself.
            ObjTexOrgU[i] = ObjBoxMinX[i] - q(fu, ObjTexScaleFixX[i]);
            ObjTexOrgV[i] = ObjBoxMinZ[i] - q(fv, ObjTexScaleFixZ[i]);
            break;
        case 3: case 13:
            ObjTexOrgU[i] = ObjBoxMinZ[i] - q(fv, ObjTexScaleFixZ[i]);
            ObjTexOrgV[i] = ObjBoxMinY[i] - q(fu, ObjTexScaleFixY[i]);
            break;
        case 4: case 14:
            ObjTexOrgU[i] = ObjBoxMinX[i] - q(fu, ObjTexScaleFixX[i]);
            ObjTexOrgV[i] = ObjBoxMinY[i] - q(fv, ObjTexScaleFixY[i]);
            break;
        case 16: {
            const int tt = ObjTexType[i];
            if (tt == 0) {
                ObjTexOrgU[i] = ObjBoxMinX[i] - q(fu, ObjTexScaleFixX[i]);
                ObjTexOrgV[i] = ObjBoxMinZ[i] - q(fv, ObjTexScaleFixZ[i]);
            } else if (tt == 1) {
                ObjTexOrgU[i] = ObjBoxMinX[i] - q(fu, ObjTexScaleFixX[i]);
                ObjTexOrgV[i] = ObjBoxMinY[i] - q(fv, ObjTexScaleFixZ[i]);
            } else if (tt == 2) {
                ObjTexOrgU[i] = ObjBoxMinY[i] - q(fu, ObjTexScaleFixX[i]);
                ObjTexOrgV[i] = ObjBoxMinZ[i] - q(fv, ObjTexScaleFixZ[i]);
            }
            break;
        }
        default:
            break;
        }
    }
}

// RayDirRefract and RayDirWaves look up RayHitState.HitObject instead of this argument, so both
// must name the same object. CalcShadingVectors has to have set ReflectDir for it.
void StartSecondaryRay(int hit) {
    RayHitStateRec& s = RayHitState;
    s.PrimaryDist2 = s.NearestDist2;
    // The origin comes before the direction because RayDirWaves takes its phases from it.
    s.SecondaryOrigin[0] = ObjHitX[hit];
    s.SecondaryOrigin[1] = ObjHitY[hit];
    s.SecondaryOrigin[2] = ObjHitZ[hit];
    const int kind = ObjDissolveDist[hit];
    if (kind >= 1 && kind <= 10) {
        RayDirRefract();
    } else {
        s.RayDir[0] = s.ReflectDir[0];
        s.RayDir[1] = -s.ReflectDir[1];
        s.RayDir[2] = s.ReflectDir[2];
    }
    if (kind > 1) RayDirWaves();
}
