// Builders that append one object to the object table (or one light to the light table).
// Each writes the fields its kind is read by and increments the count; a full table
// builds nothing, counts what it left out and returns -1, else the new index.
//
// The two senses of y. Stored y values follow one of two opposite conventions:
//  - "key sense" (the scene's own y): ObjPosY of spheres, ellipsoids (1, 10, 11), of the
//    cylinders along z and x (5, 7) and of polygons (15-17); the box y of 1, 10, 11 and
//    15-17; polygon vertices.
//  - "ray sense" (the negated key y): ObjPosY of planes and discs (2-4, 12-14) and of the
//    cylinder along y (6); the box y of planes and of all three cylinders; light
//    positions, ray points, the eye.
// The renderer's per-type y sign is +1 for the first group of types, -1 for the second.
#pragma once
#include <cstdint>

struct Vec3f {
    float x, y, z;
};

// What the full tables left out since the last reset (the loader reports it once, at the
// end of a load). Builders of several objects that refuse them all at once add theirs.
void ResetBuilderReports();
void CountObjectsLeftOut(int n);
int ObjectsLeftOut();
int LightsLeftOut();

int AddSphere(float x, float y, float z, float a, float b, float c, float r, float add, int type, int texture,
              int cast, int enabled);
int AddEllipsoid(float x, float y, float z, float a, float b, float c, float r, float e, float f, float g,
                 float add, int type, int texture, int cast, float sx, float sy, float sz);
int AddBoxSolid(float x, float y, float z, float minX, float maxX, float minY, float maxY, float minZ, float maxZ,
                float a, float b, float c, float r, float e, float f, float g, float add, int type, int texture,
                int cast);
int AddNullObject(float x, float y, float z);
int AddCylinder(float x, float y, float z, float a, float b, float c, float r, float add, int type, int texture,
                int cast, float minX, float maxX, float minY, float maxY, float minZ, float maxZ, float tx1,
                float ty1, float tx2, float ty2);
int AddPlane(float minX, float maxX, float minY, float maxY, float minZ, float maxZ, const float inner[6], int type,
             int texture, int cast, float nx, float ny, float nz, float tx1, float ty1, float tx2, float ty2,
             int noSelfShadow, int half);
int AddTriangle(int type, int texture, int noSelfShadow, int cast, Vec3f p0, Vec3f p1, Vec3f p2, int group);
int AddQuad(int type, int texture, int noSelfShadow, int cast, Vec3f p0, Vec3f p1, Vec3f p2, Vec3f p3, int group);
int AddQuadPoints(int type, int texture, int noSelfShadow, int cast, Vec3f p0, Vec3f p1, Vec3f p2, Vec3f p3);
int AddLight(float x, float y, float z, float r, float g, float b, float range, int lightType, float falloff,
             int flare, float flareIntensity, float flareDissolve);

// Room left in the object table.
int ObjectsFree();
