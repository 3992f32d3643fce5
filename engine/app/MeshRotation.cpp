/*
 * Rebuilds each mesh's pose from its unrotated vertices and the time passed in, so rounding errors
 * do not pile up from call to call. The turned vertices go into shared arrays, still relative to
 * the mesh's origin. The face loop then adds the mesh's place and hands the corners to the
 * primitives, so the rotation must come first.
 */
#include "app/MeshRotation.h"

#include <cmath>

#include "render/raymoveprimitive.h"

float MeshRotVertX[MaxMeshVerts], MeshRotVertY[MaxMeshVerts], MeshRotVertZ[MaxMeshVerts];

void RotateVertices(float a, float b, float c, unsigned first, unsigned end) {
    if (first >= end) return;
    if (end > unsigned(MaxMeshVerts)) end = unsigned(MaxMeshVerts);
    const float k = 0.017453292f;
    const float sa = std::sin(a * k), ca = std::cos(a * k);
    const float sb = std::sin(b * k), cb = std::cos(b * k);
    const float sc = std::sin(c * k), cc = std::cos(c * k);
    // With all three angles 0 this leaves x and z alone but negates y: (1, 2, 3) becomes (1, -2,
    // 3).
    const float m00 = cb * cc, m01 = sb * sa * cc + ca * sc, m02 = -(cc * ca * sb - sc * sa);
    const float m10 = cb * sc, m11 = sc * sb * sa - ca * cc, m12 = -(sc * ca * sb + sa * cc);
    const float m20 = sb, m21 = -cb * sa, m22 = ca * cb;
    for (unsigned i = first; i < end; ++i) {
        const float x = MeshVertX[i], y = MeshVertY[i], z = MeshVertZ[i];
        MeshRotVertX[i] = m00 * x + m01 * y + m02 * z;
        MeshRotVertY[i] = m10 * x + m11 * y + m12 * z;
        MeshRotVertZ[i] = m20 * x + m21 * y + m22 * z;
    }
}

void AnimatePolygonObjects(float t) {
    for (int m = 0; m < MeshCount; ++m) {
        RotateVertices(t * MeshRotRateX[m] + MeshAngleX[m], t * MeshRotRateY[m] + MeshAngleY[m],
                       t * MeshRotRateZ[m] + MeshAngleZ[m], unsigned(MeshFirstVert[m]), unsigned(MeshLastVert[m]));
        const int pv = MeshPivotObj[m];
        // A pivot object's position is read anew on each call, so the mesh follows it; -1 means
        // the mesh's own position.
        const float px = pv != -1 ? ObjPosX[pv] : MeshPosX[m];
        const float py = pv != -1 ? ObjPosY[pv] : MeshPosY[m];
        const float pz = pv != -1 ? ObjPosZ[pv] : MeshPosZ[m];
        for (int j = MeshFirstObj[m]; j < MeshLastObj[m]; ++j) {
            const int f = j - MeshFirstObj[m];
            if (f < 0 || f >= MaxMeshFaces) break;
            const MeshFaceRec& face = MeshFace[m][f];
            // Corner numbers index the shared vertex arrays directly, with no mesh offset added. A
            // triangle repeats its third corner as the fourth, so corners 4, 5, 6, 6 pass a count
            // of 3.
            const uint16_t q0 = face.v[0], q1 = face.v[1], q2 = face.v[2], q3 = face.v[3];
            SetPrimitiveVertices(j, px + MeshRotVertX[q0], py + MeshRotVertY[q0], pz + MeshRotVertZ[q0],
                                 px + MeshRotVertX[q1], py + MeshRotVertY[q1], pz + MeshRotVertZ[q1],
                                 px + MeshRotVertX[q2], py + MeshRotVertY[q2], pz + MeshRotVertZ[q2],
                                 px + MeshRotVertX[q3], py + MeshRotVertY[q3], pz + MeshRotVertZ[q3],
                                 q2 == q3 ? 3 : 4);
        }
    }
}
