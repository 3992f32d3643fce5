// The LightWave scene loader, with the demo's meshes in "Objects\" and its side files
// beside the scene, then the engine's preparation of the loaded objects.
#include "app/MainLoop.h"
#include "fuzz_util.h"
#include "scene/EngineSettings.h"
#include "scene/LoadScene.h"
#include "scene/RenderBuffers.h"
#include "scene/SceneReport.h"
#include "scene/SceneTables.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    fuzz::CopyDemo("Objects");
    fuzz::CopyDemo("scn/demo");
    SetSceneReportQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteBytes("scn\\demo\\demo.lws", data, size);
    FreeBuffers();   // the paths of the last input's null objects
    ResetSceneTables();
    ResetEngineSettings();
    ResetSceneReports();
    LoadScene(0.0f);
    PrepareSceneObjects();
    return 0;
}
