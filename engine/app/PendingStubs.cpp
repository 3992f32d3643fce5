#include "app/PendingStubs.h"

void SetupTextures(int) {}
void SetupProcedurals() {}
void FreeProcedurals() {}

Picture* GfxPictures[MaxPoolPictures];
Picture* MenuPictures[MaxPoolPictures];
Picture* TexturePictures[MaxPoolPictures];
int GfxCount = 0, MenuCount = 0;
FILE* GfxPool = nullptr;
FILE* MenuPool = nullptr;
int OpenRayPool() { return 0; }
int OpenGfxPool() { return 0; }
int OpenMenuPool() { return 0; }
Picture* LoadPoolPicture(FILE*, int) { return nullptr; }
void DrawPicture(uint32_t*, int, int) {}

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
void LightSmoothing(int, int, int, int, void*, const int32_t*, uint8_t*) {}
void PaintVolumetric(int, int, int, int, int, int, uint32_t*, int, void*, uint32_t*, const int32_t*, uint8_t*) {}

void DrawFrameStats(uint32_t*, int, int, int, int, int, int, int) {}
void FillScreenRect(int, int, int, int, int, int, int, int) {}
void EditorKeys(int, int, int*, int*) {}
void EditorOverlay(int) {}
