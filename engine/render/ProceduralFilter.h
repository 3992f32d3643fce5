// Filters of the procedural volumes.
#pragma once

void ProceduralFilterSpace(int space);
