// "config.cfg" against hand-written golden files, and read back by the engine's own reader.
#include <cstring>
#include <sys/stat.h>
#include <functional>

#include "LauncherFixture.h"
// The engine's settings reader, built into this test alone: the launcher links no engine code.
#include "../../engine/scene/EngineSettings.cpp"

namespace {

// Goes through the source folder because the working folder is a temporary one. A missing golden
// file comes back empty, so a caller that wants to notice this checks for it.
std::string Golden(const char* name) {
    std::ifstream f(fs::path(LF_SOURCE_DIR) / "tests" / "launcher" / "golden" / name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The first record that differs, for a readable failure.
std::string FirstDifference(const std::string& got, const std::string& want) {
    // Runs until both texts are used up, so a missing or extra record at the end is found as well.
    for (size_t r = 0; r * 32 < got.size() || r * 32 < want.size(); ++r) {
        // Past its end a text counts as an empty record; without the test, substr would throw for
        // a start beyond the size. Records are 32 bytes long and are reported counting from 1.
        std::string a = r * 32 < got.size() ? got.substr(r * 32, 32) : "";
        std::string b = r * 32 < want.size() ? want.substr(r * 32, 32) : "";
        if (a != b) return "record " + std::to_string(r + 1) + ": got \"" + a + "\" want \"" + b + "\"";
    }
    return "same";
}

}  // namespace

// Runs the launcher's window procedure directly and compares the "config.cfg" it leaves behind.
class ConfigFile : public LauncherFolder {
protected:
    void SetUp() override {
        // Has to come first: it enters the temporary folder, and the copies below go to relative
        // paths.
        LauncherFolder::SetUp();
        CopyDemoScenes();
        CopyRunMedia();
        Started().clear();
    }
    // The launcher as the user finds it, with its window and buttons, but no message loop.
    void StartLauncher() {
        // The scene lists come before the description, which is looked up by a scene name from
        // them.
        ReadSceneLists();
        ReadSceneDescription();
        LauncherWindow = host::CreateWindow(host::WindowDesc{"Lumenfall Starter", 0, 0, 640, 480});
        ASSERT_NE(LauncherWindow, 0);
        // All fifteen buttons get a defined face first, then the four of the start state are lit:
        // mode 204, shadows 207, reflection 208 and anti-aliasing 209.
        for (int id = 201; id <= 215; ++id) SetButton(id, ButtonFace::Off);
        for (int id : {204, 207, 208, 209}) SetButton(id, ButtonFace::On);
        CreateLauncherButtons();
        ApplyOptionRow();
        // Set before a test sends its first click, so that the benchmark button 201 and the demo
        // button 214 end up in Started().
        LauncherStartProgram = RecordStart;
    }
    // A fresh launcher over scene and pool lists of one name each, with nothing written yet.
    void StartWithLists(const char* scenes, const char* pools) {
        // Clears the state, the recorded boxes and starts and the old file, so that a case counts
        // from zero even when it follows another in the same test.
        ResetLauncherState();
        host::headless::Reset();
        Started().clear();
        fs::remove("config.cfg");
        Write("scn/scenes.ini", Crlf({"head", "1", scenes}));
        Write("scn/datas.ini", Crlf({"head", "1", pools}));
        StartLauncher();
    }
};

// Sends each click as a WM_COMMAND carrying the button id and compares the file left after the
// last one. Radiosity and area lights are tied in one direction: 212 switches both on, and 211
// then switches both off, but a second 212 switches only radiosity off and leaves the area lights.
TEST_F(ConfigFile, RecordsForButtonSequencesMatchTheGoldenFiles) {
    struct Case {
        const char* what;
        std::vector<int> clicks;
        const char* golden;
    } cases[] = {
        {"start state, written by the benchmark button", {201}, "default.cfg"},
        {"1024 x 768", {206}, "mode1024.cfg"},
        {"mode already on stays on", {204}, "default.cfg"},
        {"mode changed and back", {203, 204}, "default.cfg"},
        {"shadows off, depth of field on, anti-aliasing off", {207, 210, 209}, "toggles.cfg"},
        {"toggled twice is back", {208, 208}, "default.cfg"},
        {"radiosity on brings the area lights", {212}, "radiosity.cfg"},
        {"area lights alone", {211}, "arealights.cfg"},
        {"area lights off takes radiosity along", {212, 211}, "default.cfg"},
        {"radiosity off keeps the area lights", {212, 212}, "arealights.cfg"},
        {"demo writes loop=1", {214}, "demo.cfg"},
        {"benchmark after demo writes loop=0", {214, 201}, "default.cfg"},
        {"next scene takes its own option row", {215}, "nextscene.cfg"},
        {"next scene wraps to the first", {215, 215}, "default.cfg"},
    };
    for (const Case& c : cases) {
        // Button states are global and a file from the previous case would still be there, so both
        // are cleared; otherwise a click that wrote nothing could pass on old contents.
        ResetLauncherState();
        fs::remove("config.cfg");
        StartLauncher();
        for (int id : c.clicks) LauncherWndProc(LauncherWindow, host::WM_COMMAND, uintptr_t(id), 0);
        const std::string got = Read("config.cfg");
        const std::string want = Golden(c.golden);
        // A golden file that cannot be read would be empty and would equal a "config.cfg" that was
        // never written.
        ASSERT_FALSE(want.empty()) << c.golden;
        EXPECT_EQ(got.size() % 32, 0u) << c.what;
        // Compared as a truth value so that a failure prints the one differing record instead of
        // two whole files.
        EXPECT_TRUE(got == want) << c.what << ": " << FirstDifference(got, want);
        host::DestroyWindow(LauncherWindow);
    }
}

TEST_F(ConfigFile, EveryOnScreenModeGetsItsRecord) {
    // A scene row may leave no mode or several on; each that is on is written, in order.
    Write("scn/configs.ini", Crlf({"head", "1", "1010 111000"}));
    StartLauncher();
    // Written directly, without a click on a mode button, so that both modes named by the row
    // "1010 111000" are still on.
    ASSERT_TRUE(WriteConfigFile());
    const std::string got = Read("config.cfg");
    const std::string want = Golden("twomodes.cfg");
    EXPECT_TRUE(got == want) << FirstDifference(got, want);
}

TEST_F(ConfigFile, NothingIsWrittenAtStartUp) {
    StartLauncher();
    // Drawing and painting must have no side effect on the settings; the file appears with the
    // first button that writes it.
    RedrawLauncher();
    LauncherWndProc(LauncherWindow, host::WM_PAINT, 0, 0);
    EXPECT_FALSE(fs::exists("config.cfg"));
}

TEST_F(ConfigFile, WritingReplacesTheWholeFile) {
    // 10000 bytes are far more than the 90 * 32 = 2880 of a file with one mode, so a write that
    // did not drop the old tail would show here.
    Write("config.cfg", std::string(10000, 'x'));
    StartLauncher();
    LauncherWndProc(LauncherWindow, host::WM_COMMAND, 206, 0);
    EXPECT_TRUE(Read("config.cfg") == Golden("mode1024.cfg"));
    // No temporary file is left beside it.
    int files = 0;
    // Everything else the fixture puts at this level is a folder, so the count is 1 for
    // "config.cfg" alone and a leftover temporary file would make it 2.
    for (const auto& e : fs::directory_iterator(".")) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

// A config.cfg that is a link stays one; the file it names gets the settings.
TEST_F(ConfigFile, ALinkedFileIsWrittenWhereTheLinkPoints) {
    fs::create_directories("settings");
    Write("settings/mine.cfg", std::string(100, 'x'));
    // The link's target is relative and lies in another folder. Renaming a new file over
    // "config.cfg" would replace the link and leave mine.cfg with its old bytes.
    fs::create_symlink("settings/mine.cfg", "config.cfg");
    StartLauncher();
    LauncherWndProc(LauncherWindow, host::WM_COMMAND, 206, 0);
    EXPECT_TRUE(host::headless::Boxes().empty());
    EXPECT_TRUE(fs::is_symlink("config.cfg"));
    EXPECT_EQ(fs::read_symlink("config.cfg"), "settings/mine.cfg");
    EXPECT_TRUE(Read("settings/mine.cfg") == Golden("mode1024.cfg"));
    int files = 0;
    // Counted beside the target this time, where a temporary file for the linked write could be
    // left.
    for (const auto& e : fs::directory_iterator("settings")) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(ConfigFile, UnwritableSettingsAreReportedAndStartNothing) {
    // What stands where the file should be: no write may replace it. Each is said with
    // the system's reason and stays the node it was (a pipe is not waited on).
    struct Node { const char* what; bool (*make)(); fs::file_type type; const char* reason; } nodes[] = {
        {"a folder", [] { return fs::create_directory("config.cfg"); }, fs::file_type::directory, "Is a directory"},
        {"a pipe", [] { return mkfifo("config.cfg", 0666) == 0; }, fs::file_type::fifo, "Not a regular file"},
    };
    // The number of boxes equals the number of clicks: a failed write is reported each time and
    // not just once.
    struct Case { std::vector<int> clicks; size_t boxes; } cases[] = {
        {{201}, 1},             // benchmark
        {{214}, 1},             // demo
        {{206, 207, 215}, 3},   // an option, a toggle, the next scene: each write fails visibly
    };
    for (const auto& n : nodes)
    for (const auto& c : cases) {
        SCOPED_TRACE(n.what);
        ResetLauncherState();
        // Empties the recorded boxes, so the count below belongs to this case alone.
        host::headless::Reset();
        Started().clear();
        StartLauncher();
        ASSERT_TRUE(n.make());
        for (int id : c.clicks) LauncherWndProc(LauncherWindow, host::WM_COMMAND, uintptr_t(id), 0);
        // symlink_status looks at the node itself without opening it, so the check does not wait
        // on the pipe either.
        EXPECT_EQ(fs::symlink_status("config.cfg").type(), n.type);
        EXPECT_TRUE(Started().empty());
        ASSERT_EQ(host::headless::Boxes().size(), c.boxes);
        for (const auto& b : host::headless::Boxes()) {
            EXPECT_EQ(b.caption, "INFO");
            EXPECT_EQ(b.text, std::string("CONFIG_WRITE_ERROR: config.cfg (") + n.reason + ")");
        }
        host::DestroyWindow(LauncherWindow);
        // Removes the pipe as well as the folder, but a folder only while it is empty: a file the
        // launcher had put inside would make this throw.
        fs::remove("config.cfg");
    }
    // Once the file can be written the same button starts the engine, silently.
    ResetLauncherState();
    host::headless::Reset();
    StartLauncher();
    LauncherWndProc(LauncherWindow, host::WM_COMMAND, 201, 0);
    EXPECT_TRUE(host::headless::Boxes().empty());
    // An ASSERT, since the next line reads the first element.
    ASSERT_EQ(Started().size(), 1u);
    EXPECT_EQ(Started()[0].program, "Lumenfall.dat");
    EXPECT_TRUE(Read("config.cfg") == Golden("default.cfg"));
}

TEST_F(ConfigFile, NamesThatLeaveTheirFolderAreRefused) {
    // Each would make the engine read (or the launcher show) a file outside its folder.
    struct Case { const char* scenes; const char* pools; const char* refused; } cases[] = {
        {"../x", "ray", "../x"},
        {"a\\b", "ray", "a\\b"},
        {"up..", "ray", "up.."},
        {"demo", "../ray", "../ray"},
        {"demo", "/etc/x", "/etc/x"},
        {"demo", "..\\ray", "..\\ray"},
    };
    for (const auto& c : cases) {
        // A description where "scn\\../x\\../x.txt" would lead.
        fs::create_directories("x");
        // That path resolves to x.txt in the working folder, and it needs the folder x to exist on
        // the way. If the name were used, the letters Q would show up as the description.
        Write("x.txt", std::string(64, 'Q'));
        StartWithLists(c.scenes, c.pools);
        const std::string shown = std::string("SCENE_NAME_REFUSED: ") + c.refused;
        // Told once when the lists are read, and again at each start.
        ASSERT_EQ(host::headless::Boxes().size(), 1u) << c.scenes << " " << c.pools;
        EXPECT_EQ(host::headless::Boxes()[0].text, shown);
        // A refused scene name reads no description through it.
        if (std::string(c.refused) == c.scenes) {
            // An empty first line shows that nothing was loaded. The check is limited to refused
            // scene names, because with a refused pool the scene "demo" is still valid.
            EXPECT_EQ(SceneDescription[0][0], 0) << c.scenes;
        }
        // 207 is a plain option and adds no box; 201 and 214 are starts and add one each. With the
        // box from reading the lists that makes the three expected below.
        for (int id : {207, 201, 214}) LauncherWndProc(LauncherWindow, host::WM_COMMAND, uintptr_t(id), 0);
        EXPECT_TRUE(Started().empty()) << c.scenes;
        EXPECT_FALSE(fs::exists("config.cfg")) << c.scenes;
        ASSERT_EQ(host::headless::Boxes().size(), 3u) << c.scenes;
        for (const auto& b : host::headless::Boxes()) {
            EXPECT_EQ(b.caption, "INFO");
            EXPECT_EQ(b.text, shown);
        }
        host::DestroyWindow(LauncherWindow);
    }
    // Dots inside a name are fine; only the parent step is refused.
    StartWithLists("a.b", "r.y");
    LauncherWndProc(LauncherWindow, host::WM_COMMAND, 201, 0);
    EXPECT_TRUE(host::headless::Boxes().empty());
    EXPECT_EQ(Started().size(), 1u);
    // Record 85 starts at byte 84 * 32 = 2688. The text takes 21 characters and the 3 spaces after
    // it belong to the padding of the record.
    EXPECT_EQ(Read("config.cfg").substr(84 * 32, 24), "scene:scn\\a.b\\a.b.lws   ");
}

// A name has to fit its 32-byte record together with the fixed text, the semicolon and the line
// end. The scene name appears twice, so its record needs 18 + 2 * n bytes: 32 for 7 letters, 34
// for 8. The pool record needs 17 + n: 32 for 15 letters, 33 for 16.
TEST_F(ConfigFile, NamesThatDoNotFitStartNothing) {
    struct Case { const char* scenes; const char* pools; const char* shown; } cases[] = {
        {"abcdefgh", "ray", "SCENE_NAME_TOO_LONG: abcdefgh"},
        {"abcdefg", "poolnamesixteen1", "SCENE_NAME_TOO_LONG: poolnamesixteen1"},
    };
    for (const auto& c : cases) {
        StartWithLists(c.scenes, c.pools);
        for (int id : {201, 214}) LauncherWndProc(LauncherWindow, host::WM_COMMAND, uintptr_t(id), 0);
        EXPECT_TRUE(Started().empty()) << c.scenes;
        EXPECT_FALSE(fs::exists("config.cfg")) << c.scenes;
        // One box for each of the two starts. Unlike a refused name, a name that is too long is
        // not reported when the lists are read.
        ASSERT_EQ(host::headless::Boxes().size(), 2u) << c.scenes;
        EXPECT_EQ(host::headless::Boxes()[0].caption, "INFO");
        EXPECT_EQ(host::headless::Boxes()[0].text, c.shown);
        // The demo button must not stay lit when its start was turned down.
        EXPECT_FALSE(ButtonOn(214));
        host::DestroyWindow(LauncherWindow);
    }
    // The longest names that fit are written whole.
    ResetLauncherState();
    Write("scn/scenes.ini", Crlf({"head", "1", "abcdefg"}));
    Write("scn/datas.ini", Crlf({"head", "1", "poolnamefifteen"}));
    StartLauncher();
    ASSERT_TRUE(WriteConfigFile());
    const std::string got = Read("config.cfg");
    // Also protects the lines below, as substr throws when its start lies beyond the end of the
    // text.
    ASSERT_EQ(got.size(), 90u * 32u);
    EXPECT_EQ(got.substr(84 * 32, 32), "scene:scn\\abcdefg\\abcdefg.lws;\r\n");
    EXPECT_EQ(got.substr(85 * 32, 32), "data:data\\poolnamefifteen.dat;\r\n");
}

// What the engine makes of what the launcher wrote.
TEST_F(ConfigFile, EngineReaderGetsTheChosenSettings) {
    // Each case clicks, lets the launcher write the file and then checks the values the engine's
    // reader took from it, so a record both sides understand differently is caught even if it
    // matches a golden file.
    struct Case {
        const char* what;
        std::vector<int> clicks;
        std::function<void(const EngineSettingsRec&)> check;
    } cases[] = {
        {"defaults", {201},
         [](const EngineSettingsRec& s) {
             EXPECT_EQ(s.scrmode, 1);
             EXPECT_EQ(s.window, 0);
             EXPECT_EQ(s.loop, 0);
             EXPECT_EQ(s.shadows, 1);
             EXPECT_EQ(s.reflection, 1);
             EXPECT_EQ(s.alias, 6);
             EXPECT_EQ(s.depthoffield, 0);
             EXPECT_EQ(s.arealightmaxnodes, 0);
             EXPECT_EQ(s.radiosity, 0);
             EXPECT_EQ(s.radiosityshadow, 1);
             EXPECT_FLOAT_EQ(s.radiositydetail, 1.0f);
             EXPECT_FLOAT_EQ(s.radiositysignificant, 1.0f);
             EXPECT_EQ(s.framestep, 5);
             EXPECT_FLOAT_EQ(s.framespeed, 40.0f);
             EXPECT_EQ(s.startframe, 0);
             EXPECT_EQ(s.lengthframe, 5950);
             EXPECT_EQ(s.cam_ma_size, 1);
             EXPECT_EQ(s.obj_ma_size, 100);
             EXPECT_EQ(s.mousespeed, 3);
             EXPECT_EQ(s.volnodes, 200);
             EXPECT_EQ(s.screenhalf, 1);
             EXPECT_EQ(s.gridsize, 4);
             EXPECT_EQ(s.distancefalloff, 34999);
             EXPECT_EQ(s.ambient, 15);
             EXPECT_EQ(s.zoomfaktor, 100);
             EXPECT_EQ(s.mirrorpremode, 1);
             // "checkpyramidsha" also matches "checkpyramid", which then reads a letter of
             // it as its digit: still on.
             EXPECT_NE(s.checkpyramid, 0);
             EXPECT_EQ(s.checkpyramidsha, 1);
             // The reader must cut off the semicolon and the padding: the path ends right after
             // ".lws".
             EXPECT_STREQ(s.scene, "scn\\demo\\demo.lws");
             EXPECT_STREQ(s.data, "data\\ray.dat");
         }},
        {"demo, 320 x 240, everything on", {203, 210, 212, 214},
         [](const EngineSettingsRec& s) {
             EXPECT_EQ(s.scrmode, 0);
             EXPECT_EQ(s.loop, 1);
             EXPECT_EQ(s.depthoffield, 1);
             // 211 was not clicked; the area lights come on with radiosity through 212.
             EXPECT_EQ(s.arealightmaxnodes, 9999);
             EXPECT_EQ(s.radiosity, 1);
         }},
        {"shadows and reflection off, 640 x 480", {205, 207, 208, 209, 201},
         [](const EngineSettingsRec& s) {
             EXPECT_EQ(s.scrmode, 2);
             EXPECT_EQ(s.shadows, 0);
             // There is no button of its own for this value: it goes off together with the shadows
             // through 207.
             EXPECT_EQ(s.radiosityshadow, 0);
             EXPECT_EQ(s.reflection, 0);
             EXPECT_EQ(s.alias, 0);
         }},
        {"second scene", {215, 206, 201},
         [](const EngineSettingsRec& s) {
             // 206, the 1024 x 768 button, stands for mode 4 and not 3. It is clicked after 215
             // because the next scene brings its own option row, which would replace a mode chosen
             // earlier.
             EXPECT_EQ(s.scrmode, 4);
             EXPECT_STREQ(s.scene, "scn\\atrium\\atrium.lws");
             EXPECT_STREQ(s.data, "data\\ray.dat");
             // The scene path without its ".lws" ending.
             EXPECT_EQ(std::string(SceneStem()), "scn\\atrium\\atrium");
         }},
    };
    for (const Case& c : cases) {
        ResetLauncherState();
        fs::remove("config.cfg");
        StartLauncher();
        for (int id : c.clicks) LauncherWndProc(LauncherWindow, host::WM_COMMAND, uintptr_t(id), 0);
        // The engine's settings are global too. Without the reset, a record the reader failed to
        // find could keep the value of the previous case and pass.
        ResetEngineSettings();
        ASSERT_TRUE(ReadConfigFile("config.cfg")) << c.what;
        // Names the case in failures inside the check functions, which do not know which case
        // called them.
        SCOPED_TRACE(c.what);
        c.check(EngineSettings);
        host::DestroyWindow(LauncherWindow);
    }
}
