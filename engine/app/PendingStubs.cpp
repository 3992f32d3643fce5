#include "app/PendingStubs.h"


void ReadEffectScript() {}
void ExpandEffectScript() {}
void ApplyPicLayer(uint32_t*, int, int, int, int, int, int) {}
void ApplyEffLayer(uint32_t*, uint32_t*, int, int, int, int, int, int, int, int) {}
void EffBrighten(int, int, int, int, int) {}

void AntiAliasFillGrid(uint32_t*, int, int, int, int, int, void*, int, int, int) {}
void AntiAliasEdges(uint32_t*, int, int, int, int, int, void*, int, int, int, int, int) {}
void AntiAliasObjectEdges(uint32_t*, int, int, int, int, int, void*, int, int, int, int, int) {}
void DepthOfFieldPrepare(int, int, uint32_t*, int) {}
void DepthOfFieldBlur(int, int, int, int, uint32_t*, int, float, float, float) {}

void EditorKeys(int, int, int*, int*) {}
void EditorOverlay(int) {}
