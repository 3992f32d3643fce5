// The view pyramid in eye space, rebuilt whenever the camera's zoom changes.
#pragma once

inline constexpr int ViewPyramidEntries = 35;
inline constexpr int ViewPyramidSize = 47;
inline constexpr int MaxScreenLines = 1600;

// x, y, z per entry; RenderFrame turns entries 0 to 34 into world space.
extern float ViewPyramid[ViewPyramidSize][3];
// A plane whose normal's share along the view direction exceeds this faces no eye ray: the
// sine of the angle from the view axis to the frame's corner rays, and never below the
// 45-degree rule that holds for every view narrower than 90 degrees.
extern float ViewFacingLimit;
// The tangents of the half-angles from the view axis to the frame's side and top edges, as the
// last SetupViewPyramid made them.
extern float ViewHalfTanX, ViewHalfTanY;

void SetupViewPyramid(float zoom);
