// A picture pool as the engine loads its pools: the effect pool's pictures one by one
// and drawn on the frame, then the texture pool with every texture slot in use.
#include <vector>

#include "app/MainLoop.h"
#include "app/PicturePools.h"
#include "app/WinMain.h"
#include "fuzz_util.h"
#include "platform/MemoryManager.h"
#include "scene/EngineSettings.h"
#include "scene/SceneTables.h"
#include "scene/TextureSetup.h"

namespace {
std::vector<uint32_t> g_frame(320 * 240);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    LibMemory = new MemoryManager();
    LibMemory->SetMessageMode(0);
    DisplayWidth = 320;
    DisplayHeight = 240;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteBytes("data\\gfx.dat", data, size);
    fuzz::WriteBytes("data\\ray.dat", data, size);
    ResetEngineSettings();
    ResetSceneTables();
    ErrorCode = 0;
    OpenGfxPool();
    for (int i = 0; i < GfxCount && i < MaxPoolPictures; ++i) GfxPictures[i] = LoadPoolPicture(GfxPool, i);
    for (int i = 0; i < GfxCount && i < MaxPoolPictures; ++i) {
        DrawPicture(g_frame.data(), 320, i);
        DrawPictureCentred(g_frame.data(), 320, i);
        DrawPictureCentredClipped(g_frame.data(), 320, i, 0, 100);
        DrawPictureAlpha(g_frame.data(), 320, i, 0, 128);
    }
    FreePoolPictures();
    OpenRayPool();
    SetupTextures(1, LoadRayPicture);
    FreeTextures();
    ClosePools();
    ErrorCode = 0;
    return 0;
}
