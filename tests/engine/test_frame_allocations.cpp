// The frame path allocates nothing: every heap allocation of this test program is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "app/MainLoop.h"
#include "app/Present.h"
#include "app/RenderFrame.h"
#include "app/WinMain.h"
#include "engine_fixture.h"
#include "scene/EngineSettings.h"

namespace {
std::atomic<long> g_allocations{0};
}

// Replaces the global operator for the whole test program, so engine code linked into it is
// counted too. A request for zero bytes becomes one, because malloc(0) may return null, which
// would be mistaken for exhausted memory here.
void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the single form, so an array counts once.
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The sized forms are replaced as well, so memory from malloc goes back through free whichever
// delete is chosen.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using FramePath = RunFolder;

TEST_F(FramePath, RenderingAndPresentingAllocateNothing) {
    ASSERT_TRUE(host::Init());
    host::headless::SetClockStep(1000);
    SetupTimer(host::PerformanceFrequency());
    ResetEngineSettings();
    ResetRunState();
    long start = g_allocations;
    NormalWin* win = new NormalWin();
    LibNormalWin = win;
    ASSERT_NE(win->InitGameWindow("t", "t", 640, 480, 32, 2), 0);
    ASSERT_GT(g_allocations, start);   // the counter sees the display's pages being made
    DisplayWidth = 640;
    DisplayHeight = 480;
    for (int grid : {4, 1, 8}) {
        EngineSettings.gridsize = grid;
        // Taken anew for each grid size, after the window exists. The 20 frames have no warm-up,
        // so even a buffer allocated once on the first frame fails the test.
        long before = g_allocations;
        for (int i = 0; i < 20; ++i) {
            win->ClearScreen(0);
            RenderFrame(640, 480, 0, i, 1, 0, 0.0f);
            PresentFrame(0);
        }
        EXPECT_EQ(g_allocations - before, 0) << "gridsize " << grid;
    }
    delete win;
    LibNormalWin = nullptr;
    host::Quit();
}
