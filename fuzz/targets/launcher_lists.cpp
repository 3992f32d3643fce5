// The launcher's list files: the input stands for each of "scn\scenes.ini",
// "scn\datas.ini", "scn\scenet.ini" and "scn\configs.ini"; then the first scene's text
// and option row as the launcher shows them.
#include "Launcher.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    fuzz::CopyDemo("scn");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* name : {"scn\\scenes.ini", "scn\\datas.ini", "scn\\scenet.ini", "scn\\configs.ini"})
        fuzz::WriteBytes(name, data, size);
    ResetLauncherState();
    ReadSceneLists();
    for (CurrentScene = 0; CurrentScene < SceneCount && CurrentScene < 3; ++CurrentScene) {
        ReadSceneDescription();
        ApplyOptionRow();
    }
    CurrentScene = 0;
    return 0;
}
