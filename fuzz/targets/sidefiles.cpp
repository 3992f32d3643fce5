// One per-scene side file. The first bytes of the input choose the file and the objects
// the scene would have loaded: side-file number, object count (16 bits), first light
// object; the rest is the file.
#include "fuzz_util.h"
#include "scene/EngineSettings.h"
#include "scene/SceneReport.h"
#include "scene/SceneTables.h"
#include "scene/SideFiles.h"

namespace {
const char* const kExt[] = {".tex", ".tet", ".tx1", ".tx2", ".ty1", ".ty2", ".gen", ".glo",  ".bum",  ".bup",
                            ".bxy", ".pho", ".phm", ".dii", ".dim", ".shg", ".pht", ".dft",  ".bmn",  ".mir",
                            ".add", ".ani", ".rad", ".rd1", ".rd2", ".rd3", ".ltex", ".lglo", ".lmir", ".uvt"};
constexpr int kCount = int(sizeof kExt / sizeof kExt[0]);
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    SetSceneReportQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in{data, size};
    const char* ext = kExt[in.U8() % kCount];
    ResetSceneTables();
    ResetEngineSettings();
    ObjCount = int(in.U16() % (MaxObjects + 1));
    const uint32_t light = in.U8();
    LightObjStart = int(light % uint32_t(ObjCount + 1));
    static const int32_t kTypes[] = {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17};
    for (int i = 0; i < ObjCount; ++i) ObjType[i] = kTypes[i % 15];
    const std::string name = std::string("scn\\demo\\demo") + ext;
    fuzz::WriteBytes(name, in.data, in.size);
    LoadSceneSideFiles();
    fuzz::Remove(name);
    ResetSceneReports();   // the reports are kept in memory: back before the next input
    return 0;
}
