// The per-scene side files: one file per surface property, one value (or two, or eight)
// per object, 32-bit little-endian, no header. Read after the scene, written back at the
// end of a run (through a new file renamed over the old one). Only the bytes the scene's
// objects cover are read or held, whatever a file's size.
#pragma once

inline constexpr int MaxTexturePictures = 512;   // texture numbers run from 0 to 511

void LoadSceneSideFiles();
// Writes every file back. An object the run did not change keeps the bytes its files had
// (also where the engine uses a value differently, a texture number outside the tables or a
// window past its range); values of objects past the scene's last one stay; a file whose
// bytes are the same is not touched. A short file grows only as far as a value the run
// changed in it; a missing one is written whole.
void SaveSceneSideFiles();
// The editor applied values to object i: all its values are written from the tables.
void MarkSideFileObject(int i);
// Texture scales and 16.16 origins of object i from its box and texture window.
void SetupTextureAxes(int i);
