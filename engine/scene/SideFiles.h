// The per-scene side files: one file per surface property, one value (or two, or eight)
// per object, 32-bit little-endian, no header. Read after the scene, written back at the
// end of a run (whole files: a new file renamed over the old one).
#pragma once

inline constexpr int MaxTexturePictures = 512;   // texture numbers run from 0 to 511

void LoadSceneSideFiles();
// Writes every file back. An object the run did not change keeps the bytes its files had
// (also where the engine uses a value differently, a texture number outside the tables or a
// window past its range); values of objects past the scene's last one stay; a file whose
// bytes are the same is not touched.
void SaveSceneSideFiles();
// The editor applied values to object i: all its values are written from the tables.
void MarkSideFileObject(int i);
// Texture scales and 16.16 origins of object i from its box and texture window.
void SetupTextureAxes(int i);
