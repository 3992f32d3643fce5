// Writes a results log with the engine's own writer from run values chosen so that every
// cell is told apart (see tests/browser/test_log_contract.cpp, which reads it back with the
// browser's reader). Usage: contract_log_writer FOLDER (the log goes to FOLDER/data/log.blf).
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/MainLoop.h"
#include "app/RenderFrame.h"
#include "app/ResultsLog.h"
#include "app/WinMain.h"
#include "scene/EngineSettings.h"

int main(int argc, char** argv) {
    if (argc != 2 || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: contract_log_writer FOLDER\n");
        return 2;
    }
    ResetEngineSettings();
    ResetRunState();
    // On as config.cfg can give it, not as 1: the log says on.
    EngineSettings.shadows = 2;
    EngineSettings.reflection = 0;
    EngineSettings.arealightmaxnodes = 16;
    EngineSettings.radiosity = -16;
    EngineSettings.alias = 6;
    EngineSettings.depthoffield = 3;
    std::strcpy(EngineSettings.scene, "scn\\atrium\\atrium.lws");
    RunDate = host::SystemTime{2026, 12, 3, 16, 1, 2, 3, 0};
    RenderWidth = 640;
    RenderHeight = 480;
    MinFrameTime = 1000;
    MaxFrameTime = 1000;
    FramesRendered = 4;
    for (int i = 0; i < 4; ++i) Timeline[i] = 100000;  // 1000.00 ms: 1 frame per second
    AllVGATime = 9;
    SetupTimer(1000000);
    // Main stage k holds 200 + k + 1 ms in the tenths of milliseconds it is kept in, the
    // unlogged one (3) 1084 ms, so that the stages add up to the timeline's 4000 ms; sub-stage
    // j holds j + 1 ms of timer ticks, within its stage.
    for (int k = 0; k < MainStageCount; ++k) StageTime[k] = float((200 + k + 1) * 10);
    StageTime[3] = 10840.0f;
    for (int j = 0; j < SubStageCount; ++j) SubStageTime[j] = int64_t(j + 1) * TimerDivisor / 1000;
    return WriteResultsLog() ? 0 : 1;
}
