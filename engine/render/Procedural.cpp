#include "render/Procedural.h"

void ProceduralSpacesCalc(int, float) {}
