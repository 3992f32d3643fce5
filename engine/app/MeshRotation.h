// Mesh rotation: every frame the polygon meshes turn by angles that grow with the animation
// time, and their face objects get their corners.
#pragma once
#include "scene/SceneTables.h"

extern float MeshRotVertX[MaxMeshVerts], MeshRotVertY[MaxMeshVerts], MeshRotVertZ[MaxMeshVerts];

void AnimatePolygonObjects(float t);
// Turns vertices first to end - 1 (angles in degrees) into MeshRotVertX/Y/Z.
void RotateVertices(float a, float b, float c, unsigned first, unsigned end);
