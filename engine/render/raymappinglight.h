// Shading vectors, bump and texture mapping.
#pragma once

void SetupShadingVectors();
