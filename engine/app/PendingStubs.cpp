#include "app/PendingStubs.h"


void LightSmoothing(int, int, int, int, void*, const int32_t*, uint8_t*) {}
void PaintVolumetric(int, int, int, int, int, int, uint32_t*, int, void*, uint32_t*, const int32_t*, uint8_t*) {}

void EditorKeys(int, int, int*, int*) {}
void EditorOverlay(int) {}
