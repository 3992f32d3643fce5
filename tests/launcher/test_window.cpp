// The launcher as a whole program in one process: its message loop driven by scripted
// mouse clicks on the button rectangles, the programs it starts recorded.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "LauncherFixture.h"

class LauncherRun : public LauncherFolder {
protected:
    void SetUp() override {
        LauncherFolder::SetUp();
        CopyDemoScenes();
        CopyRunMedia();
        Started().clear();
    }
    // Runs the launcher until it quits; a closing message after the script keeps a broken
    // quit button from hanging the test (unless the test is about quitting).
    int Run(bool closeAfter = true) {
        if (closeAfter) host::headless::ScriptMessage(0, host::Message{0, host::WM_CLOSE, 0, 0});
        LauncherStartProgram = RecordStart;
        return LauncherWinMain();
    }
    static std::vector<std::string> Programs() {
        std::vector<std::string> out;
        for (const auto& p : Started()) {
            std::string s = p.program;
            for (const auto& a : p.args) s += " " + a;
            out.push_back(s);
        }
        return out;
    }
};

TEST_F(LauncherRun, BenchmarkThenResultsGetsTheOptionAndQuitEnds) {
    ScriptClick(201);
    ScriptClick(202);
    ScriptClick(213);
    EXPECT_EQ(Run(false), 0);
    EXPECT_EQ(Programs(), (std::vector<std::string>{"Lumenfall.dat", "Tallyscope.exe -opt1"}));
    EXPECT_EQ(QuitFlag, 1);
    EXPECT_EQ(Read("config.cfg").substr(16 * 32, 8), "loop=0  ");
    EXPECT_TRUE(host::headless::Boxes().empty());
}

TEST_F(LauncherRun, ResultsWithoutABenchmarkRunGetNoOption) {
    struct Case { std::vector<int> clicks; std::vector<std::string> programs; } cases[] = {
        {{202}, {"Tallyscope.exe"}},
        {{214, 202}, {"Lumenfall.dat", "Tallyscope.exe"}},
        {{201, 214, 202}, {"Lumenfall.dat", "Lumenfall.dat", "Tallyscope.exe"}},
        {{214, 201, 202, 202}, {"Lumenfall.dat", "Lumenfall.dat", "Tallyscope.exe -opt1", "Tallyscope.exe -opt1"}},
        {{203, 210, 215, 202}, {"Tallyscope.exe"}},
    };
    for (const auto& c : cases) {
        ResetLauncherState();
        host::headless::Reset();
        Started().clear();
        for (int id : c.clicks) ScriptClick(id);
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(Programs(), c.programs);
    }
}

// A start that does not work when StartWorks() is false; the ones that work are recorded.
bool& StartWorks() {
    static bool works = true;
    return works;
}
bool RecordOrFail(const char* program, const char* const* args) {
    return StartWorks() && RecordStart(program, args);
}

TEST_F(LauncherRun, FailedStartIsReportedAndGivesNoOption) {
    struct Step { int id; bool works; };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> programs;   // the starts that worked
        std::vector<std::string> boxes;
    } cases[] = {
        {"benchmark fails", {{201, false}, {202, true}}, {"Tallyscope.exe"}, {"PROGRAM_START_ERROR: Lumenfall.dat"}},
        {"benchmark fails after one that worked", {{201, true}, {201, false}, {202, true}},
         {"Lumenfall.dat", "Tallyscope.exe -opt1"}, {"PROGRAM_START_ERROR: Lumenfall.dat"}},
        {"demo fails after a benchmark: the benchmark stays the last run", {{201, true}, {214, false}, {202, true}},
         {"Lumenfall.dat", "Tallyscope.exe -opt1"}, {"PROGRAM_START_ERROR: Lumenfall.dat"}},
        {"browser fails", {{201, true}, {202, false}}, {"Lumenfall.dat"},
         {"PROGRAM_START_ERROR: Tallyscope.exe -opt1"}},
    };
    for (const auto& c : cases) {
        ResetLauncherState();
        host::headless::Reset();
        Started().clear();
        LauncherWindow = host::CreateWindow(host::WindowDesc{"Lumenfall Starter", 0, 0, 640, 480});
        CreateLauncherButtons();
        LauncherStartProgram = RecordOrFail;
        for (const Step& st : c.steps) {
            StartWorks() = st.works;
            OnLauncherCommand(st.id);
        }
        StartWorks() = true;
        EXPECT_EQ(Programs(), c.programs) << c.what;
        std::vector<std::string> shown;
        for (const auto& b : host::headless::Boxes()) shown.push_back(b.text);
        EXPECT_EQ(shown, c.boxes) << c.what;
        EXPECT_FALSE(ButtonOn(214)) << c.what;
        host::DestroyWindow(LauncherWindow);
    }
}

// The real start of a program that is not there.
TEST_F(LauncherRun, MissingEngineIsReportedByTheRealStart) {
    ASSERT_FALSE(fs::exists("Lumenfall.dat"));
    LauncherWindow = host::CreateWindow(host::WindowDesc{"Lumenfall Starter", 0, 0, 640, 480});
    CreateLauncherButtons();
    LauncherStartProgram = HostStartProgram;
    OnLauncherCommand(201);
    EXPECT_EQ(BenchmarkStarted, 0);
    ASSERT_EQ(host::headless::Boxes().size(), 1u);
    EXPECT_EQ(host::headless::Boxes()[0].text, "PROGRAM_START_ERROR: Lumenfall.dat");
    // The settings were written all the same: they are what the user chose.
    EXPECT_EQ(Read("config.cfg").substr(Read("config.cfg").size() - 32), "end                          ;\r\n");
}

TEST_F(LauncherRun, DemoWritesLoopAndLeavesItsButtonOff) {
    ScriptClick(214);
    Run();
    EXPECT_EQ(Programs(), (std::vector<std::string>{"Lumenfall.dat"}));
    const std::string cfg = Read("config.cfg");
    ASSERT_EQ(cfg.size(), 90u * 32u);
    EXPECT_EQ(cfg.substr(16 * 32, 32), "loop=1                       ;\r\n");
    EXPECT_FALSE(ButtonOn(214));
}

TEST_F(LauncherRun, ReleaseAwayFromTheButtonDoesNothing) {
    auto [x, y] = ButtonCentre(201);
    host::headless::ScriptMessage(0, host::Message{0, host::WM_LBUTTONDOWN, host::MK_LBUTTON, host::MakeLParam(x, y)});
    host::headless::ScriptMessage(0, host::Message{0, host::WM_LBUTTONUP, 0, host::MakeLParam(x + 100, y)});
    // A release without a press, over a button, does nothing either.
    auto [qx, qy] = ButtonCentre(213);
    host::headless::ScriptMessage(0, host::Message{0, host::WM_LBUTTONUP, 0, host::MakeLParam(qx, qy)});
    // Clicks between the buttons hit nothing.
    host::headless::ScriptMessage(0, host::Message{0, host::WM_LBUTTONDOWN, host::MK_LBUTTON, host::MakeLParam(66, 70)});
    host::headless::ScriptMessage(0, host::Message{0, host::WM_LBUTTONUP, 0, host::MakeLParam(66, 70)});
    Run();
    EXPECT_TRUE(Started().empty());
    EXPECT_FALSE(fs::exists("config.cfg"));
}

TEST_F(LauncherRun, WindowHasTheBackgroundSizeAndShowsButtonStates) {
    host::headless::CaptureFrames(true);
    ScriptClick(206);   // 1024 x 768 on, 512 x 384 off
    ScriptClick(207);   // shadows off
    Run();
    int w = 0, h = 0;
    const std::vector<uint32_t>& frame = host::headless::LastFrame(&w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    LauncherBitmap* back = ReadBitmapFile("IMAGES\\BACK.BMP");
    LauncherBitmap* off = ReadBitmapFile("IMAGES\\B1.BMP");
    LauncherBitmap* on = ReadBitmapFile("IMAGES\\B2.BMP");
    ASSERT_TRUE(back && off && on);
    auto faceAt = [&](int id) {
        auto [cx, cy] = ButtonCentre(id);
        std::vector<uint32_t> px;
        for (int y = cy - 16; y < cy + 16; ++y)
            for (int x = cx - 16; x < cx + 16; ++x) px.push_back(frame[size_t(y) * 640 + size_t(x)]);
        return px == on->pixels ? 'B' : px == off->pixels ? 'o' : '?';
    };
    std::string faces;
    for (int id = 201; id <= 215; ++id) faces += faceAt(id);
    // 201-215: modes 203-206, options 207-212; the last repaint after shadows shows states.
    EXPECT_EQ(faces, std::string("oooooBoBBoooooo"));
    // Away from buttons and text the background shows as it is.
    EXPECT_EQ(frame[470 * 640 + 300], back->pixels[470 * 640 + 300]);
    EXPECT_EQ(frame[5 * 640 + 200], back->pixels[5 * 640 + 200]);
    delete back;
    delete off;
    delete on;
}

// The panel behind the top buttons is framed on all four sides: its top edge is inside the
// window, not cut by it. Looked for in what the window shows, between the buttons.
TEST_F(LauncherRun, TopButtonPanelIsFramedOnEverySide) {
    host::headless::CaptureFrames(true);
    Run();
    int w = 0, h = 0;
    const std::vector<uint32_t>& frame = host::headless::LastFrame(&w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    auto luma = [&](int x, int y) {
        uint32_t c = frame[size_t(y) * 640 + size_t(x)];
        return int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255);
    };
    // Each side: the brightest pixel of a 3-pixel band where the frame is, against the panel
    // 6 pixels further in. The panel spans x 42-380 and reaches down to y 68; the columns
    // and rows used are free of buttons and labels.
    struct Side { const char* what; int x0, y0, dx, dy; } sides[] = {
        {"top", 250, 0, 0, 1},
        {"bottom", 250, 67, 0, -1},
        {"left", 42, 20, 1, 0},
        {"right", 379, 20, -1, 0},
    };
    for (const Side& s : sides) {
        int edge = 0;
        for (int i = 0; i < 3; ++i) edge = std::max(edge, luma(s.x0 + s.dx * i, s.y0 + s.dy * i));
        const int inside = luma(s.x0 + s.dx * 8, s.y0 + s.dy * 8);
        EXPECT_GT(edge, inside + 60) << s.what << ": edge " << edge << " inside " << inside;
    }
}

TEST_F(LauncherRun, NextSceneShowsTheNextSceneAndWraps) {
    // The shipped scenes' default rows, the second one changed to 640 x 480 with depth of
    // field, so that taking the next scene's own row shows.
    Write("scn/configs.ini", Crlf({"rows", "2;", "0100 111000", "0010 111100"}));
    ScriptClick(215);
    Run();
    EXPECT_EQ(CurrentScene, 1);
    EXPECT_NE(std::string(SceneDescription[0]).find("courtyard"), std::string::npos);
    // Its option row: 640 x 480 and depth of field.
    EXPECT_TRUE(ButtonOn(205));
    EXPECT_FALSE(ButtonOn(204));
    EXPECT_TRUE(ButtonOn(210));

    ResetLauncherState();
    host::headless::Reset();
    ScriptClick(215);
    ScriptClick(215);
    Run();
    EXPECT_EQ(CurrentScene, 0);
    EXPECT_NE(std::string(SceneDescription[0]).find("glass"), std::string::npos);
    EXPECT_TRUE(ButtonOn(204));
    EXPECT_FALSE(ButtonOn(210));
}

TEST_F(LauncherRun, MusicPlaysAtStartAndStopsOnCommands) {
    ScriptClick(208);
    Run();
    EXPECT_NE(host::headless::LastWave().find("WAVES/MAIN.WAV"), std::string::npos);

    ResetLauncherState();
    LauncherWindow = host::CreateWindow(host::WindowDesc{"Lumenfall Starter", 0, 0, 640, 480});
    CreateLauncherButtons();
    LauncherStartProgram = RecordStart;
    StartMusic();
    EXPECT_EQ(MusicDevice, 1);
    struct Step { int id; int music; } steps[] = {
        {208, 0},   // an option stops it
        {777, 1},   // an id no button has plays it again
        {215, 0},   // the next scene stops it
        {999, 1},
        {201, 0},   // so does starting a program
        {555, 1},
        {202, 0},
        {444, 1},
        {214, 0},
    };
    for (const Step& s : steps) {
        OnLauncherCommand(s.id);
        EXPECT_EQ(MusicDevice, s.music) << s.id;
    }
    // Without the wave file the music stays off, silently.
    fs::remove("WAVES/MAIN.WAV");
    OnLauncherCommand(777);
    EXPECT_EQ(MusicDevice, 0);
    EXPECT_TRUE(host::headless::Boxes().empty());
}

TEST_F(LauncherRun, QuitAliasAndTimerMessages) {
    host::headless::ScriptMessage(0, host::Message{0, host::WM_TIMER, 1, 0});
    host::headless::ScriptMessage(0, host::Message{0, host::WM_COMMAND, 301, 0});
    EXPECT_EQ(Run(false), 0);
    EXPECT_EQ(QuitFlag, 1);
    EXPECT_TRUE(Started().empty());
}

TEST_F(LauncherRun, MissingPicturesAreReportedAndTheLauncherRunsOn) {
    struct Case { std::vector<const char*> remove; std::vector<std::string> boxes; bool damage = false; } cases[] = {
        {{"IMAGES/BACK.BMP"}, {"LOAD_BITMAP_ERROR: IMAGES\\BACK.BMP"}},
        {{"IMAGES/B1.BMP", "IMAGES/B2.BMP"}, {"LOAD_BITMAP_ERROR: IMAGES\\B1.BMP", "LOAD_BITMAP_ERROR: IMAGES\\B2.BMP"}},
        {{"IMAGES/BACK.BMP", "IMAGES/B1.BMP", "IMAGES/B2.BMP", "WAVES/MAIN.WAV"},
         {"LOAD_BITMAP_ERROR: IMAGES\\BACK.BMP", "LOAD_BITMAP_ERROR: IMAGES\\B1.BMP", "LOAD_BITMAP_ERROR: IMAGES\\B2.BMP"}},
        // A damaged picture is as good as a missing one; so is a damaged wave.
        {{"IMAGES/B2.BMP", "WAVES/MAIN.WAV"}, {"LOAD_BITMAP_ERROR: IMAGES\\B2.BMP"}, true},
    };
    for (const auto& c : cases) {
        ResetLauncherState();
        host::headless::Reset();
        Started().clear();
        fs::remove("config.cfg");
        CopyRunMedia();
        for (const char* r : c.remove) {
            if (c.damage) {
                std::string bytes = Read(r);
                Write(r, bytes.substr(0, bytes.size() / 2));
            } else {
                fs::remove(r);
            }
        }
        // Commands still work; the window is closed by its frame.
        host::headless::ScriptMessage(0, host::Message{0, host::WM_COMMAND, 206, 0});
        host::headless::ScriptMessage(0, host::Message{0, host::WM_COMMAND, 201, 0});
        EXPECT_EQ(Run(), 0);
        std::vector<std::string> shown;
        for (const auto& b : host::headless::Boxes()) {
            EXPECT_EQ(b.caption, "INFO");
            shown.push_back(b.text);
        }
        EXPECT_EQ(shown, c.boxes);
        // Missing pictures turn no button on: the settings keep one screen mode.
        const std::string cfg = Read("config.cfg");
        ASSERT_EQ(cfg.size(), 90u * 32u);
        EXPECT_EQ(cfg.substr(6 * 32, 9), "scrmode=4");
        EXPECT_EQ(cfg.substr(46 * 32, 8), "alias=6 ");
        EXPECT_EQ(Programs(), (std::vector<std::string>{"Lumenfall.dat"}));
    }
}

TEST_F(LauncherRun, MissingListsGiveAnEmptyMenuThatStillWorks) {
    fs::remove_all("scn");
    ScriptClick(215);
    ScriptClick(215);
    ScriptClick(201);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(SceneCount, 0);
    EXPECT_EQ(CurrentScene, 0);
    EXPECT_EQ(Programs(), (std::vector<std::string>{"Lumenfall.dat"}));
    EXPECT_EQ(Read("config.cfg").size(), 90u * 32u);
}

TEST_F(LauncherRun, FailedWindowEndsTheProgramWithItsBox) {
    host::headless::SetFailures("window");
    EXPECT_NE(LauncherWinMain(), 0);
    ASSERT_EQ(host::headless::Boxes().size(), 1u);
    EXPECT_EQ(host::headless::Boxes()[0].caption, "INFO");
    EXPECT_EQ(host::headless::Boxes()[0].text, "Window Creation FAILED");
}

TEST_F(LauncherRun, StartDeletesTheEnginesDisplayLog) {
    Write("SVGAHI.LOG", "old");
    Write("other.log", "kept");
    Run();
    EXPECT_FALSE(fs::exists("SVGAHI.LOG"));
    EXPECT_TRUE(fs::exists("other.log"));
}

// The real start: the program runs in the launcher's folder and the launcher does not wait.
TEST_F(LauncherRun, RealStartDoesNotWaitAndRunsInTheWorkingFolder) {
    // The child waits for a file that the test makes only after the start returned; had
    // the launcher waited, the child would give up and report it.
    Write("Tallyscope.exe",
          "#!/bin/sh\n"
          "i=0\n"
          "while [ ! -e go ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
          "if [ -e go ]; then echo \"$*\" > args.tmp; else echo waited > args.tmp; fi\n"
          "pwd -P > cwd.txt\n"
          "mv args.tmp args.txt\n");
    ::chmod("Tallyscope.exe", 0755);
    BenchmarkStarted = 1;
    LauncherStartProgram = HostStartProgram;
    OnLauncherCommand(202);
    Write("go", "");
    for (int i = 0; i < 2000 && !fs::exists("args.txt"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists("args.txt"));
    EXPECT_EQ(Read("args.txt"), "-opt1\n");
    EXPECT_EQ(fs::path(Read("cwd.txt").substr(0, Read("cwd.txt").size() - 1)), fs::canonical(dir_));
    host::ReapChildren();
}
