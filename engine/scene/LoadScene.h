// The LightWave scene loader: reads the scene named by the setting "scene:" line by line
// and fills the object, light, mesh, camera, fog and zoom tables.
#pragma once

// falloff is the range falloff of every light (the run loop passes 0).
void LoadScene(float falloff);
// 1 when the last load read its scene file to the end (the ShowField line).
extern int SceneFileLoaded;
// 1 when the last load built the whole scene its file describes: read to the end, no
// damage found, no mesh missing or refused, nothing left out by a full table. Only then
// do the scene's side files belong to the objects built.
extern int SceneLoadedWhole;

// Draws the loading screen (clear, picture, present). Null until the application can
// draw: then nothing is drawn.
extern void (*LoadingScreenHook)();
// Marks every loaded object and light as moved for the first frame's preparation; set
// by the frame preparation, which owns those flags. Called once at the end of loading.
extern void (*SceneLoadedHook)();
