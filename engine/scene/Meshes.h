// Polygon meshes: four generated solids and meshes read from text files. A mesh is held
// as vertex and face lists in the mesh table and as one triangle or quad object per face;
// the face objects start with all corners 0 and are placed every frame by the mesh
// rotation. Each builder first adds the mesh's pivot null object.
#pragma once
#include <cstdio>

void AddMeshVertex(float x, float y, float z, float u, float v);
void AddMeshFace(int face, int a, int b, int c, int d);

// rx, ry, rz are half the key's scales. Each returns the index of the mesh, or -1 when
// the mesh does not fit into the tables (then nothing is built).
int AddOctahedron(float x, float y, float z, float heading, float pitch, float bank, float rx, float ry, float rz);
int AddCubeMesh(float x, float y, float z, float heading, float pitch, float bank, float rx, float ry, float rz);
int AddPropMesh(float x, float y, float z, float heading, float pitch, float bank, float rx, float ry, float rz);
int AddTorus(float x, float y, float z, float heading, float pitch, float bank, float R, float r, int rings,
             int segments);
// A text mesh from an open file; a file that is malformed or does not fit builds nothing.
// name is the file's name for the reports.
int LoadPolyMesh(float x, float y, float z, float heading, float pitch, float bank, float rx, float ry, float rz,
                 FILE* file, const char* name = "");
// Meshes the full mesh table left out since the last reset.
void ResetMeshReports();
int MeshesLeftOut();
