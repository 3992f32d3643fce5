// "config.cfg": the engine's settings as the launcher or a user writes them, then the
// per-scene file whose name the settings give.
#include "fuzz_util.h"
#include "scene/EngineSettings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteBytes("config.cfg", data, size);
    ResetEngineSettings();
    ReadConfig();
    ReadSceneConfig();
    return 0;
}
