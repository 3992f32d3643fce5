#include "render/raybool.h"

void SetupExcludeTable() {}
