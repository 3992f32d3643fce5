// The settings reader: fixed 32-byte records, prefix keys, fixed value columns.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "scene/EngineSettings.h"

namespace {

struct Expect { const char* field; int32_t value; };

int32_t Field(const char* name) {
    const EngineSettingsRec& s = EngineSettings;
    const std::string n = name;
    if (n == "scrmode") return s.scrmode;
    if (n == "framestep") return s.framestep;
    if (n == "framespeed") return int32_t(s.framespeed);
    if (n == "checkpyramid") return s.checkpyramid;
    if (n == "checkpyramidsha") return s.checkpyramidsha;
    if (n == "zoomfaktor") return s.zoomfaktor;
    if (n == "motionblur") return s.motionblur;
    if (n == "editor") return s.editor;
    if (n == "screenhalf") return s.screenhalf;
    if (n == "splineaccuracy") return s.splineaccuracy;
    if (n == "obj ma size") return s.obj_ma_size;
    if (n == "startframe") return s.startframe;
    if (n == "lengthframe") return s.lengthframe;
    if (n == "gridsize") return s.gridsize;
    if (n == "alias") return s.alias;
    if (n == "distancefalloff") return s.distancefalloff;
    if (n == "ambient") return s.ambient;
    if (n == "radiositydetail") return int32_t(s.radiositydetail * 100.0f + 0.5f);
    if (n == "bitmode.a") return s.bitmode32[0];
    if (n == "bitmode.r") return s.bitmode32[1];
    if (n == "bitmode.g") return s.bitmode32[2];
    if (n == "bitmode.b") return s.bitmode32[3];
    ADD_FAILURE() << "no field " << name;
    return 0;
}

using Settings = RunFolder;

}  // namespace

TEST_F(Settings, RecordsSetTheirFields) {
    struct Case { std::string file; std::vector<Expect> expect; };
    const Case cases[] = {
        {Record("framestep=7"), {{"framestep", 7}}},
        {Record("framestep=123"), {{"framestep", 123}}},
        {Record("startframe=00120"), {{"startframe", 120}}},
        {Record("zoomfaktor=20"), {{"zoomfaktor", 50}}},
        {Record("zoomfaktor=999"), {{"zoomfaktor", 400}}},
        {Record("motionblur=500"), {{"motionblur", 128}}},
        {Record("splineaccuracy=0"), {{"splineaccuracy", 1}}},
        {Record("splineaccuracy=3"), {{"splineaccuracy", 3}}},
        {Record("obj ma size=040"), {{"obj ma size", 40}}},
        {Record("obj ma size=7"), {{"obj ma size", 7}}},
        // "scrmode" is compared as written, in lower case: an upper-case record sets nothing,
        // and the screen mode stays unset (taken as 0).
        {Record("scrmode=3"), {{"scrmode", 3}}},
        {Record("SCRMODE=3"), {{"scrmode", 0}}},
        {Record("ScrMode=3"), {{"scrmode", 0}}},
        {Record("framespeed=25"), {{"framespeed", 25}}},
        {Record("radiositydetail=050"), {{"radiositydetail", 50}}},
        {Record("distancefalloff=0034999"), {{"distancefalloff", 34999}}},
        // Keys are prefixes: the longer key's record also sets the shorter key from its column.
        {Record("checkpyramid=0") + Record("checkpyramidsha=1"), {{"checkpyramid", 'h' - '0'}, {"checkpyramidsha", 1}}},
        // editor forces the letterbox off, whichever comes first.
        {Record("editor=1") + Record("screenhalf=1"), {{"editor", 1}, {"screenhalf", 0}}},
        {Record("screenhalf=1") + Record("editor=1"), {{"editor", 1}, {"screenhalf", 0}}},
        {Record("bitmode32=bgra"), {{"bitmode.b", 24}, {"bitmode.g", 16}, {"bitmode.r", 8}, {"bitmode.a", 0}}},
        // The key without regard to case, its letters in lower case only.
        {Record("BITMODE32=bgra"), {{"bitmode.b", 24}, {"bitmode.g", 16}, {"bitmode.r", 8}, {"bitmode.a", 0}}},
        {Record("bitmode32=BGRA"), {{"bitmode.b", 0}, {"bitmode.g", 8}, {"bitmode.r", 16}, {"bitmode.a", 24}}},
        {Record("bitmode32=bGrA"), {{"bitmode.b", 24}, {"bitmode.g", 8}, {"bitmode.r", 8}, {"bitmode.a", 24}}},
        // Comments and everything after "end" are ignored.
        {Record(";framestep=9") + Record("end") + Record("framestep=8"), {{"framestep", 0}}},
        // The "end" record itself is compared with the keys too.
        {Record("endframestep=4"), {{"framestep", 0}}},
        // No "end": reading stops at the end of the file.
        {Record("gridsize=8"), {{"gridsize", 8}}},
        // A non-digit in the first value column counts as its code minus '0'; later ones are skipped.
        {Record("framestep=x1"), {{"framestep", ('x' - '0') * 10 + 1}}},
        {Record("framestep=1a2"), {{"framestep", 12}}},
        // Line ends of a hand-written file: LF only, short lines, over-long lines.
        {"framestep=6\nalias=6\n", {{"framestep", 6}, {"alias", 6}}},
        {"framestep=6\r\nalias=6\r\n", {{"framestep", 6}, {"alias", 6}}},
        {"lengthframe=00042" + std::string(40, ' ') + "framestep=9\nalias=6\n", {{"lengthframe", 42}, {"alias", 6}, {"framestep", 0}}},
        // Records without any line end, 32 bytes each.
        {std::string("framestep=3") + std::string(21, ' ') + "alias=7" + std::string(25, ' '), {{"framestep", 3}, {"alias", 7}}},
        // A short last record.
        {Record("framestep=2") + "alias=6", {{"framestep", 2}, {"alias", 6}}},
        // Empty file: all defaults.
        {"", {{"framestep", 0}, {"gridsize", 4}, {"lengthframe", 18700}}},
    };
    for (const Case& c : cases) {
        ResetEngineSettings();
        WriteAll(dir_ / "cfg.txt", c.file);
        ASSERT_TRUE(ReadConfigFile("cfg.txt"));
        for (const Expect& e : c.expect) EXPECT_EQ(Field(e.field), e.value) << e.field << " in: " << c.file;
    }
}

TEST_F(Settings, TextValuesRunToTheFirstBlank) {
    struct Case { std::string file; const char* scene; const char* stem; };
    const Case cases[] = {
        {Record("scene:scn\\castle\\castle.lws"), "scn\\castle\\castle.lws", "scn\\castle\\castle"},
        // 26 characters with no blank: the value ends with the record, nothing spills over.
        {"scene:" + std::string(26, 'q'), "qqqqqqqqqqqqqqqqqqqqqqqqqq", "qqqqqqqqqqqqqqqqqqqqqq"},
        {"scene:abcdefghijklmnopqrstuvwx\r\nalias=6\r\n", "abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrst"},
        {"scene:ab\r\n", "ab", ""},
        {"", "scn\\demo\\demo.lws", "scn\\demo\\demo"},
    };
    for (const Case& c : cases) {
        ResetEngineSettings();
        WriteAll(dir_ / "cfg.txt", c.file);
        ASSERT_TRUE(ReadConfigFile("cfg.txt"));
        EXPECT_STREQ(EngineSettings.scene, c.scene);
        EXPECT_STREQ(SceneStem(), c.stem);
    }
}

TEST_F(Settings, ReadConfigFallsBackToTheSceneSettingsThenDefaults) {
    ResetEngineSettings();
    EngineSettings.scrmode = 4;
    ReadConfig();
    // Neither file: the defaults, and the screen mode that has none taken as the first.
    EXPECT_EQ(EngineSettings.scrmode, 0);
    ASSERT_EQ(SettingNoteCount(), 1);
    EXPECT_STREQ(SettingNote(0), "neither config.cfg nor scn\\demo\\demo.txb opens: \"scrmode\" 0 is used");
    WriteAll(dir_ / "scn" / "demo" / "demo.txb", Record("scrmode=1") + Record("framestep=3"));
    ReadConfig();
    EXPECT_EQ(EngineSettings.scrmode, 1);
    WriteAll(dir_ / "config.cfg", Record("scrmode=2"));
    ResetEngineSettings();
    ReadConfig();
    EXPECT_EQ(EngineSettings.scrmode, 2);
    EXPECT_EQ(EngineSettings.framestep, 0);
}

// A settings file that is there but cannot be read is said, and read past as a missing one
// is: config.cfg gives way to demo.txb, and a scene's own file changes nothing.
TEST_F(Settings, SettingsFilesThatCannotBeReadAreSaidAndTakenAsMissing) {
    const fs::path config = dir_ / "config.cfg", txb = dir_ / "scn" / "demo" / "demo.txb",
                   scene = dir_ / "scn" / "x" / "x.cfg";
    const std::string folder = "exists but cannot be read (Is a directory): it is taken as missing";
    struct Case {
        const char* what;
        bool configFolder, txbFolder, sceneFolder;
        int scrmode, zoomfaktor;
        std::vector<std::string> notes;
    } cases[] = {
        {"config.cfg a folder", true, false, false, 1, 120, {"config.cfg " + folder}},
        {"both a folder", true, true, false, 0, 100,
         {"config.cfg " + folder, "scn\\demo\\demo.txb " + folder,
          "neither config.cfg nor scn\\demo\\demo.txb opens: \"scrmode\" 0 is used"}},
        {"the scene's file a folder", false, false, true, 2, 150, {"scn\\x\\x.cfg " + folder}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::path& p : {config, txb, scene}) fs::remove_all(p);
        if (c.configFolder) fs::create_directories(config);
        else WriteAll(config, Record("scrmode=2") + Record("zoomfaktor=150") + Record("scene:scn\\x\\x.lws"));
        if (c.txbFolder) fs::create_directories(txb);
        else WriteAll(txb, Record("scrmode=1") + Record("zoomfaktor=120") + Record("scene:scn\\x\\x.lws"));
        if (c.sceneFolder) fs::create_directories(scene);
        ResetEngineSettings();
        ReadConfig();
        ReadSceneConfig();
        EXPECT_EQ(EngineSettings.scrmode, c.scrmode);
        EXPECT_EQ(EngineSettings.zoomfaktor, c.zoomfaktor);
        std::vector<std::string> notes;
        for (int i = 0; i < SettingNoteCount(); ++i) notes.push_back(SettingNote(i));
        EXPECT_EQ(notes, c.notes);
    }
    // A file without read permission, where the permission holds (not for the superuser).
    for (const fs::path& p : {config, txb, scene}) fs::remove_all(p);
    WriteAll(config, Record("scrmode=2"));
    WriteAll(txb, Record("scrmode=1"));
    fs::permissions(config, fs::perms::none);
    if (FILE* f = std::fopen(config.c_str(), "rb")) {
        std::fclose(f);
    } else {
        ResetEngineSettings();
        ReadConfig();
        EXPECT_EQ(EngineSettings.scrmode, 1);
        ASSERT_EQ(SettingNoteCount(), 1);
        EXPECT_STREQ(SettingNote(0), "config.cfg exists but cannot be read (Permission denied): it is taken as missing");
    }
    fs::permissions(config, fs::perms::owner_all);
}

TEST_F(Settings, SceneSettingsOverrideOnlyTheirFiveKeys) {
    ResetEngineSettings();
    WriteAll(dir_ / "config.cfg", Record("zoomfaktor=150") + Record("gridsize=8") + Record("scene:scn\\x\\x.lws"));
    ReadConfig();
    WriteAll(dir_ / "scn" / "x" / "x.cfg", Record("zoomfaktor=300") + Record("gridsize=2") + Record("lengthframe=00333") +
                                              Record("end") + Record("framestep=9"));
    ReadSceneConfig();
    EXPECT_EQ(EngineSettings.zoomfaktor, 300);
    EXPECT_EQ(EngineSettings.gridsize, 8);
    EXPECT_EQ(EngineSettings.lengthframe, 333);
    EXPECT_EQ(EngineSettings.framestep, 0);
    // Without that key the value of config.cfg stands; without the file nothing changes.
    WriteAll(dir_ / "scn" / "x" / "x.cfg", Record("startframe=00010"));
    ReadSceneConfig();
    EXPECT_EQ(EngineSettings.zoomfaktor, 300);
    EXPECT_EQ(EngineSettings.startframe, 10);
    fs::remove(dir_ / "scn" / "x" / "x.cfg");
    ReadSceneConfig();
    EXPECT_EQ(EngineSettings.startframe, 10);
    EXPECT_FALSE(ReadSceneConfigFile("scn\\x\\missing.cfg"));
}

TEST_F(Settings, TheDemoSettingsAreLauncherRecords) {
    std::string cfg = ReadAll(fs::path(LF_SOURCE_DIR) / "demo" / "config.cfg");
    ASSERT_EQ(cfg.size(), 90u * 32u);
    for (size_t i = 0; i < 90; ++i) {
        EXPECT_EQ(cfg.substr(i * 32 + 30, 2), "\r\n") << i;
        EXPECT_EQ(cfg.substr(i * 32, 32).find('\n'), 31u) << i;
    }
    ResetEngineSettings();
    ASSERT_TRUE(ReadConfigFile((std::string(LF_SOURCE_DIR) + "/demo/config.cfg").c_str()));
    EXPECT_EQ(EngineSettings.scrmode, 2);
    EXPECT_EQ(EngineSettings.loop, 0);
    EXPECT_EQ(EngineSettings.lengthframe, 5950);
    EXPECT_EQ(EngineSettings.framestep, 5);
    EXPECT_STREQ(EngineSettings.scene, "scn\\demo\\demo.lws");
    EXPECT_STREQ(EngineSettings.data, "data\\ray.dat");
    EXPECT_EQ(ReadAll(fs::path(LF_SOURCE_DIR) / "demo" / "scn" / "demo" / "demo.txb"), cfg);
}

// A value outside what the engine can work with is taken at the nearest valid one, and said
// once: the file, the record as written, the value used. Values inside their range say nothing.
TEST_F(Settings, ValuesOutsideTheirRangeAreTakenAtTheNearestAndNoted) {
    struct Case { const char* record; const char* field; int32_t used; const char* note; };
    const Case cases[] = {
        {"scrmode=99", "scrmode", 6, "cfg.txt: \"scrmode=99\" is outside 0 to 6: 6 is used"},
        {"scrmode=-", "scrmode", 0, "cfg.txt: \"scrmode=-\" is outside 0 to 6: 0 is used"},
        {"zoomfaktor=20", "zoomfaktor", 50, "cfg.txt: \"zoomfaktor=20\" is outside 50 to 400: 50 is used"},
        {"zoomfaktor=999", "zoomfaktor", 400, "cfg.txt: \"zoomfaktor=999\" is outside 50 to 400: 400 is used"},
        {"motionblur=500", "motionblur", 128, "cfg.txt: \"motionblur=500\" is outside 0 to 128: 128 is used"},
        {"splineaccuracy=0", "splineaccuracy", 1, "cfg.txt: \"splineaccuracy=0\" is below 1: 1 is used"},
        {"framespeed=00", "framespeed", 1, "cfg.txt: \"framespeed=00\" is outside 1 to 99: 1 is used"},
        {"framespeed=-5", "framespeed", 1, "cfg.txt: \"framespeed=-5\" is outside 1 to 99: 1 is used"},
        {"lengthframe=00000", "lengthframe", 1, "cfg.txt: \"lengthframe=00000\" is below 1: 1 is used"},
        {"startframe=12000", "startframe", 9999, "cfg.txt: \"startframe=12000\" is outside 0 to 9999: 9999 is used"},
        {"gridsize=0", "gridsize", 1, "cfg.txt: \"gridsize=0\" is not 1, 4, 8 or 16: 1 is used"},
        {"gridsize=3", "gridsize", 4, "cfg.txt: \"gridsize=3\" is not 1, 4, 8 or 16: 4 is used"},
        {"gridsize=x1", "gridsize", 16, "cfg.txt: \"gridsize=x1\" is not 1, 4, 8 or 16: 16 is used"},
        {"distancefalloff=0000000", "distancefalloff", 1, "cfg.txt: \"distancefalloff=0000000\" is below 1: 1 is used"},
        {"ambient=250", "ambient", 100, "cfg.txt: \"ambient=250\" is outside 0 to 100: 100 is used"},
        // Inside the range: no note.
        {"scrmode=6", "scrmode", 6, nullptr},
        {"gridsize=16", "gridsize", 16, nullptr},
        {"zoomfaktor=400", "zoomfaktor", 400, nullptr},
        {"lengthframe=99999", "lengthframe", 99999, nullptr},
        {"framespeed=99", "framespeed", 99, nullptr},
    };
    for (const Case& c : cases) {
        ResetEngineSettings();
        WriteAll(dir_ / "cfg.txt", Record("scrmode=2") + Record(c.record));
        ASSERT_TRUE(ReadConfigFile("cfg.txt"));
        EXPECT_EQ(Field(c.field), c.used) << c.record;
        ASSERT_EQ(SettingNoteCount(), c.note ? 1 : 0) << c.record;
        if (c.note) EXPECT_STREQ(SettingNote(0), c.note);
    }
    // The other ranged keys, in one file: one note each, in the order of the keys.
    ResetEngineSettings();
    WriteAll(dir_ / "cfg.txt", Record("volnodes=000") + Record("sizefactor=5") + Record("depthoffield=z") +
                                   Record("arealightmaxnodes=-999") + Record("mousespeed=0") + Record("scrmode=1"));
    ASSERT_TRUE(ReadConfigFile("cfg.txt"));
    EXPECT_EQ(EngineSettings.volnodes, 1);
    EXPECT_EQ(EngineSettings.sizefactor, 2);
    EXPECT_EQ(EngineSettings.depthoffield, 9);
    EXPECT_EQ(EngineSettings.arealightmaxnodes, 0);
    EXPECT_EQ(EngineSettings.mousespeed, 1);
    ASSERT_EQ(SettingNoteCount(), 5);
    EXPECT_STREQ(SettingNote(0), "cfg.txt: \"sizefactor=5\" is outside 0 to 2: 2 is used");
    EXPECT_STREQ(SettingNote(4), "cfg.txt: \"mousespeed=0\" is outside 1 to 9: 1 is used");
    // A file without a screen mode leaves none: the first is used, and said.
    ResetEngineSettings();
    WriteAll(dir_ / "cfg.txt", Record("framestep=1"));
    ASSERT_TRUE(ReadConfigFile("cfg.txt"));
    EXPECT_EQ(EngineSettings.scrmode, 0);
    ASSERT_EQ(SettingNoteCount(), 1);
    EXPECT_STREQ(SettingNote(0), "cfg.txt: no \"scrmode\" record: 0 is used");
}

// The scene's own file reads the same rules; what it sets again replaces the note of
// "config.cfg", or drops it when its value is good.
TEST_F(Settings, TheSceneFileReplacesTheNotesOfItsKeys) {
    ResetEngineSettings();
    WriteAll(dir_ / "config.cfg", Record("scrmode=2") + Record("zoomfaktor=999") + Record("lengthframe=00000") +
                                      Record("gridsize=5") + Record("scene:scn\\x\\x.lws"));
    ReadConfig();
    ASSERT_EQ(SettingNoteCount(), 3);
    WriteAll(dir_ / "scn" / "x" / "x.cfg", Record("zoomfaktor=010") + Record("lengthframe=00100") +
                                              Record("gridsize=9") + Record("startframe=-0001"));
    ReadSceneConfig();
    EXPECT_EQ(EngineSettings.zoomfaktor, 50);
    EXPECT_EQ(EngineSettings.lengthframe, 100);
    EXPECT_EQ(EngineSettings.gridsize, 4);   // not a key of the scene's file
    EXPECT_EQ(EngineSettings.startframe, 0);
    ASSERT_EQ(SettingNoteCount(), 3);
    EXPECT_STREQ(SettingNote(0), "scn\\x\\x.cfg: \"zoomfaktor=010\" is outside 50 to 400: 50 is used");
    EXPECT_STREQ(SettingNote(1), "config.cfg: \"gridsize=5\" is not 1, 4, 8 or 16: 4 is used");
    EXPECT_STREQ(SettingNote(2), "scn\\x\\x.cfg: \"startframe=-0001\" is outside 0 to 9999: 0 is used");
}

// A UTF-8 mark before the first record is skipped; a file in UTF-16 is said to be in another
// encoding and taken as missing, so the next file's records stand.
TEST_F(Settings, EncodingsOfTheSettingsFile) {
    const std::string records = Record("scrmode=2") + Record("zoomfaktor=150");
    auto wide = [](const std::string& s, bool big) {
        std::string o;
        for (char c : s) o += big ? std::string{'\0', c} : std::string{c, '\0'};
        return o;
    };
    const std::string note =
        "config.cfg is not in the expected encoding (it is UTF-16 text; 8-bit text is read): it is taken as missing";
    struct Case {
        const char* what;
        std::string text;
        int scrmode;
        const char* note;
    } cases[] = {
        {"plain", records, 2, nullptr},
        {"UTF-8 mark", "\xEF\xBB\xBF" + records, 2, nullptr},
        {"a stray NUL after the records", records + std::string(1, '\0'), 2, nullptr},
        {"UTF-16 LE mark", "\xFF\xFE" + wide(records, false), 1, note.c_str()},
        {"UTF-16 BE mark", "\xFE\xFF" + wide(records, true), 1, note.c_str()},
        {"UTF-16 without a mark", wide(records, false), 1, note.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(dir_ / "config.cfg", c.text);
        WriteAll(dir_ / "scn" / "demo" / "demo.txb", Record("scrmode=1"));
        ResetEngineSettings();
        ReadConfig();
        EXPECT_EQ(EngineSettings.scrmode, c.scrmode);
        if (c.scrmode == 2) EXPECT_EQ(EngineSettings.zoomfaktor, 150);
        ASSERT_EQ(SettingNoteCount(), c.note ? 1 : 0) << SettingNote(0);
        if (c.note) EXPECT_EQ(SettingNote(0), std::string(c.note));
    }
}
