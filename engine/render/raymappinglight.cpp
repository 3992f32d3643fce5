#include "render/raymappinglight.h"

void SetupShadingVectors() {}
