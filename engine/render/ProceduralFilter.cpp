#include "render/ProceduralFilter.h"

void ProceduralFilterSpace(int) {}
