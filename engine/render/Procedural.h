// Procedural volume textures: the per-frame animation of the volumes.
#pragma once

void ProceduralSpacesCalc(int all, float time);
