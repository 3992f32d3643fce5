// Geometric yes/no tests of the preselection stages: view pyramid, wall planes, mirrors.
#pragma once

#include "render/AreaSamples.h"

int CheckBoxInPyramid(int object);
int CheckBoxViewPlane(int object, float yScale, int plane);
int CheckPlaneOcclusion(int plane, int object);
int CheckMirrorPlaneView(int plane, int object);
int CheckSeenThrough(int mirror, int object);
int CheckLightHidden(int light, const int* planes, int count);
int CheckObjectLightView(int object, int light);
int CheckLightBoxInPyramid(int light);
int CheckLightSphereInPyramid(int light);
// A light with samples is lit from them, also when it has only one: the tests take it where
// the light calculation does.
inline bool IsAreaLight(int light) { return AreaSampleCount[light] >= 1; }
int CheckLightInPyramid(int light);
int CheckLightSplitSide(int light, int a, int b, float t, int flip);
// The screen line (flag 0, size = height) or column (flag 1, size = width) of a world point.
// No stage of the frame asks for one: the area-light samples are laid out and shaded in world
// space and nothing keeps a screen position of them.
int ProjectToScreen(int size, int flag, float x, float y, float z);
