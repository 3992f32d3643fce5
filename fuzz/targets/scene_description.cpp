// A scene description "\scn\demo\demo.sdf" with its "[ScenePart]" entries, and the part
// the browser's timeline shows at each frame.
#include "fuzz_util.h"
#include "model/BenchData.h"
#include "model/Error.h"
#include "model/SceneData.h"

namespace {
CBenchData g_record;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    g_record.Settings.ActSceneName = "demo";
    g_record.FramesRendered = 400;
    for (int f = 0; f < 400; ++f) g_record.Timeline[f] = 10.0f + float(f % 7);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteBytes("scn\\demo\\demo.sdf", data, size);
    CSceneData scene;
    try {
        if (scene.LoadSceneData(fuzz::RunFolder().string(), g_record)) {
            int32_t first[MaxSceneParts], last[MaxSceneParts];
            scene.GetSceneParts(first, last);
            ScenePartAt at;
            for (int f = -1; f < 10001; f += 97) scene.GetPartAt(f, g_record, g_record, &at);
        }
    } catch (const CError&) {
        // The browser's fatal error box for a line it cannot take.
    }
    return 0;
}
