// A mesh text file of "Objects\" as the scene loader hands it over: an open stream.
#include <cstdio>

#include "fuzz_util.h"
#include "scene/Meshes.h"
#include "scene/SceneReport.h"
#include "scene/SceneTables.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    SetSceneReportQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteBytes("Objects\\poly.txt", data, size);
    ResetSceneTables();
    if (FILE* f = host::OpenFile("Objects\\poly.txt", "rb")) {
        LoadPolyMesh(1.0f, 2.0f, 3.0f, 10.0f, 20.0f, 30.0f, 1.0f, 1.0f, 1.0f, f);
        std::fclose(f);
    }
    ResetSceneReports();   // the reports are kept in memory: back before the next input
    return 0;
}
