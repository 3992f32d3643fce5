#include "render/checkviewplane.h"

int CheckBoxInPyramid(int) { return 1; }
int CheckBoxViewPlane(int, float, int) { return 1; }
