// The per-scene side files: one file per surface property, one value (or two, or eight)
// per object, 32-bit little-endian, no header. Read after the scene, written back at the
// end of every run (whole files: a new file renamed over the old one).
#pragma once

inline constexpr int MaxTexturePictures = 512;   // texture numbers run from 0 to 511

void LoadSceneSideFiles();
void SaveSceneSideFiles();
// Texture scales and 16.16 origins of object i from its box and texture window.
void SetupTextureAxes(int i);
