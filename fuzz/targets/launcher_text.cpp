// A scene's text "scn\demo\demo.txt": the description the launcher shows under the title.
#include "Launcher.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    fuzz::CopyDemo("scn/scenes.ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteBytes("scn\\demo\\demo.txt", data, size);
    ResetLauncherState();
    ReadSceneLists();
    CurrentScene = 0;
    ReadSceneDescription();
    return 0;
}
