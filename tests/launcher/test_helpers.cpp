// The launcher's small services over the host: quit, wave devices, program starts, the
// message pump of the main window and the error box.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "LauncherFixture.h"

namespace {

// A RIFF/WAVE file of 8-bit mono sound at 8000 bytes a second: ms milliseconds long, with a
// chunk before the format that a reader must step over.
std::string Wave(int ms) {
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint32_t v) { return std::string{char(v), char(v >> 8)}; };
    const uint32_t data = uint32_t(ms) * 8;
    std::string fmt = u16(1) + u16(1) + u32(8000) + u32(8000) + u16(1) + u16(8);
    std::string body = "WAVE" + std::string("LIST") + u32(3) + "abc" + std::string(1, '\0') + "fmt " + u32(16) + fmt +
                       "data" + u32(data) + std::string(data, '\x80');
    return "RIFF" + u32(uint32_t(body.size())) + body;
}

class LauncherHelpers : public LauncherFolder {
protected:
    void SetUp() override {
        LauncherFolder::SetUp();
        Started().clear();
        Write("WAVES/A.WAV", Wave(250));
        Write("WAVES/B.WAV", Wave(40));
        Write("WAVES/TEXT.WAV", "not a wave at all");
    }
    void TearDown() override {
        host::headless::SetClockStep(0);
        LauncherFolder::TearDown();
    }
};

}  // namespace

TEST_F(LauncherHelpers, QuitLauncherSetsTheFlagAndPostsTheQuit) {
    QuitLauncher();
    EXPECT_EQ(QuitFlag, 1);
    host::Message m;
    ASSERT_TRUE(host::PeekMessage(&m));
    EXPECT_EQ(m.message, uint32_t(host::WM_QUIT));
    EXPECT_EQ(m.wParam, 0u);
    // The window's end does the same.
    ResetLauncherState();
    LauncherWndProc(0, host::WM_DESTROY, 0, 0);
    EXPECT_EQ(QuitFlag, 1);
    ASSERT_TRUE(host::PeekMessage(&m));
    EXPECT_EQ(m.message, uint32_t(host::WM_QUIT));
}

TEST_F(LauncherHelpers, WaveDevicesOpenPlayAndClose) {
    struct Case { const char* file; bool opens; } cases[] = {
        {"WAVES\\A.WAV", true}, {"WAVES/B.WAV", true}, {"WAVES\\MISSING.WAV", false}, {"WAVES\\TEXT.WAV", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        const int d = OpenWave(c.file);
        EXPECT_EQ(d != 0, c.opens) << (c.file ? c.file : "null");
        CloseDevice(d);
    }
    const int a = OpenWave("WAVES\\A.WAV"), b = OpenWave("WAVES\\B.WAV");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(PlayDevice(a, 0), 0);
    EXPECT_TRUE(host::headless::WavePlaying());
    EXPECT_NE(host::headless::LastWave().find("WAVES/A.WAV"), std::string::npos);
    CloseDevice(b);                      // another device: the sound plays on
    EXPECT_TRUE(host::headless::WavePlaying());
    EXPECT_EQ(PlayDevice(b, 0), 1);      // closed
    EXPECT_EQ(PlayDevice(7, 0), 1);      // never opened
    EXPECT_EQ(OpenWave("WAVES\\B.WAV"), 2);   // the free id is taken again
    CloseDevice(a);
    EXPECT_FALSE(host::headless::WavePlaying());
    CloseDevice(a);                      // twice: nothing
    CloseDevice(0);
}

// A play with MCI_WAIT returns when the sound has ended; the stepped clock shows the wait
// without taking it.
TEST_F(LauncherHelpers, WaitingPlaysLastAsLongAsTheirSound) {
    host::headless::SetClockStep(1);
    const int a = OpenWave("WAVES\\A.WAV");
    ASSERT_NE(a, 0);
    const int64_t before = host::PerformanceCounter();
    EXPECT_EQ(PlayDevice(a, MCI_WAIT), 0);
    EXPECT_GE(host::PerformanceCounter() - before, 250 * host::PerformanceFrequency() / 1000);
    EXPECT_FALSE(host::headless::WavePlaying());
    CloseDevice(a);

    // PlayWave: mode 1 leaves the music playing as an open device; mode 0 waits and closes.
    PlayWave("WAVES\\B.WAV", 1);
    EXPECT_NE(MusicDevice, 0);
    EXPECT_TRUE(host::headless::WavePlaying());
    const int64_t start = host::PerformanceCounter();
    PlayWave("WAVES\\A.WAV", 0);
    EXPECT_GE(host::PerformanceCounter() - start, 250 * host::PerformanceFrequency() / 1000);
    EXPECT_EQ(MusicDevice, 0);
    EXPECT_FALSE(host::headless::WavePlaying());
    EXPECT_NE(host::headless::LastWave().find("WAVES/A.WAV"), std::string::npos);
    // A file that does not open closes the music all the same.
    PlayWave("WAVES\\B.WAV", 1);
    ASSERT_TRUE(host::headless::WavePlaying());
    PlayWave("WAVES\\MISSING.WAV", 1);
    EXPECT_EQ(MusicDevice, 0);
    EXPECT_FALSE(host::headless::WavePlaying());
}

TEST_F(LauncherHelpers, RunProgramStartsOrWaits) {
    LauncherStartProgram = RecordStart;
    EXPECT_TRUE(RunProgram("Tallyscope.exe  -opt1", 0));
    ASSERT_EQ(Started().size(), 1u);
    EXPECT_EQ(Started()[0].program, "Tallyscope.exe");
    EXPECT_EQ(Started()[0].args, (std::vector<std::string>{"-opt1"}));
    EXPECT_FALSE(RunProgram("   ", 0));
    EXPECT_EQ(Started().size(), 1u);
    // Waiting: the program has done its work when the call returns.
    Write("work.sh", "#!/bin/sh\nsleep 0.3\necho \"$*\" > done.txt\n");
    ::chmod("work.sh", 0755);
    EXPECT_TRUE(RunProgram("work.sh a b", 1));
    EXPECT_EQ(Read("done.txt"), "a b\n");
    EXPECT_EQ(Started().size(), 1u);
    EXPECT_FALSE(RunProgram("missing.sh", 1));
}

// The pump takes the main window's messages and nothing else: a message of no window and
// the quit stay for the message loop.
TEST_F(LauncherHelpers, PumpHandsOnTheMainWindowsMessages) {
    LauncherWindow = host::CreateWindow(host::WindowDesc{"Lumenfall Starter", 0, 0, 640, 480});
    ASSERT_NE(LauncherWindow, 0);
    CreateLauncherButtons();
    host::Message m;
    while (host::PeekMessage(&m)) {}
    host::PostMessage(LauncherWindow, host::WM_COMMAND, BtnMode320);
    host::PostMessage(0, host::WM_USER, 9);
    host::PostMessage(LauncherWindow, host::WM_COMMAND, BtnDepthOfField);
    host::PostQuitMessage(4);
    PumpLauncherMessages();
    EXPECT_TRUE(ButtonOn(BtnMode320));
    EXPECT_TRUE(ButtonOn(BtnDepthOfField));
    ASSERT_TRUE(host::PeekMessage(&m));
    EXPECT_EQ(m.message, uint32_t(host::WM_USER));
    ASSERT_TRUE(host::PeekMessage(&m));
    EXPECT_EQ(m.message, uint32_t(host::WM_QUIT));
    EXPECT_EQ(m.wParam, 4u);
    host::DestroyWindow(LauncherWindow);
}

TEST_F(LauncherHelpers, SystemErrorBoxShowsTheLastErrorsText) {
    const std::string text = std::strerror(ENOENT);
    struct Case { int size; std::string shown; } cases[] = {
        {64, text}, {6, text.substr(0, 5)}, {1, ""},
    };
    for (const Case& c : cases) {
        host::headless::Reset();
        char buffer[80];
        std::memset(buffer, 'x', sizeof buffer);
        errno = ENOENT;
        SystemErrorBox(7, buffer, c.size);
        EXPECT_EQ(std::string(buffer), c.shown) << c.size;
        EXPECT_EQ(buffer[c.size], 'x') << c.size;
        ASSERT_EQ(host::headless::Boxes().size(), 1u);
        EXPECT_EQ(host::headless::Boxes()[0].caption, "ERROR");
        EXPECT_EQ(host::headless::Boxes()[0].text, c.shown);
        EXPECT_EQ(host::headless::Boxes()[0].type & host::MB_TYPEMASK, host::MB_OK);
        EXPECT_EQ(host::headless::Boxes()[0].owner, 7);
    }
}
