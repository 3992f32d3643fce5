// The effect script "effects.cfg": read and expanded into the per-frame tables, then the
// layers of the frames it schedules applied to a frame as the run loop applies them.
#include "app/Effects.h"
#include "app/MainLoop.h"
#include "fuzz_util.h"
#include "scene/EngineSettings.h"
#include "scene/RenderBuffers.h"
#include "scene/SceneReport.h"

namespace {
constexpr int W = 320, H = 240, FramesApplied = 12;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    SetSceneReportQuiet(true);
    DisplayWidth = W;
    DisplayHeight = H;
    AllocBuffers(W, H, W, H);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteBytes("effects.cfg", data, size);
    ResetEngineSettings();
    ReadEffectScript();
    ExpandEffectScript();
    uint32_t* page = FrameBuffers[0];
    int applied = 0;
    for (int f = 0; f < EffectFrameCount && applied < FramesApplied; ++f) {
        bool any = PicLayerPicture[0][f] || PicLayerPicture[1][f];
        for (int l = 0; l < 3; ++l) any = any || EffLayerKind[l][f];
        if (!any) continue;
        ++applied;
        ApplyPicLayer(page, W, page, W, H, f, PicLayer2);
        for (int layer : {EffLayer3, EffLayer2, EffLayer1}) ApplyEffLayer(page, page, W, W, H, H, W, H, f, layer);
        ApplyPicLayer(page, W, page, W, H, f, PicLayer1);
    }
    return 0;
}
