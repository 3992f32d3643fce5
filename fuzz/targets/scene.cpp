// The LightWave scene loader, with the demo's meshes in "Objects\" and its side files
// beside the scene, then the engine's preparation of the loaded objects.
// Nothing of a run's frames is set up (no warm-up, no frame buffers): only the tables the
// loader fills. The paths' moving average is the loader's cost: every frame of every path
// sums a window of twice "obj ma size" frames, so the demo's width of 100 gives some 2
// inputs a second here. The width is taken from the input's length instead, 0 to 4: the
// same code over narrower windows (0 the unsmoothed path), and a reproducer keeps its width.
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
    ResetSceneTables();
    ResetEngineSettings();
    EngineSettings.obj_ma_size = int(size % 5);
    LoadScene(0.0f);
    PrepareSceneObjects();
    // The null objects' paths and the reports go back at once: a block kept to the next
    // input would make the leak check scan every table after each input.
    FreeBuffers();
    ResetSceneReports();
    return 0;
}
