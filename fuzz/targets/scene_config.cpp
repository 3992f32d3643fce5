// The per-scene ".cfg" beside the scene: overrides of five settings.
#include "fuzz_util.h"
#include "scene/EngineSettings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteBytes("scn\\demo\\demo.cfg", data, size);
    ResetEngineSettings();
    ReadSceneConfig();
    return 0;
}
