// Geometric yes/no tests of the preselection stages.
#pragma once

int CheckBoxInPyramid(int object);
int CheckBoxViewPlane(int object, float yScale, int plane);
