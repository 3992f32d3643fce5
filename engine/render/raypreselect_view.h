// The view pyramid in eye space, rebuilt whenever the camera's zoom changes.
#pragma once

inline constexpr int ViewPyramidEntries = 35;
inline constexpr int ViewPyramidSize = 47;
inline constexpr int MaxScreenLines = 1600;

// x, y, z per entry; RenderFrame turns entries 0 to 34 into world space.
extern float ViewPyramid[ViewPyramidSize][3];

void SetupViewPyramid(float zoom);
