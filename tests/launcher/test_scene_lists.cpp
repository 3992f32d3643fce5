/*
 * Checks how scene lists, description text and option rows end up in fixed-size global tables and
 * in button states. A list file holds a heading, a count line and then one entry per line;
 * ReadSceneList puts such a file into a caller's table, while ReadSceneLists fills the launcher's
 * own tables and their counts. ReadSceneDescription and ApplyOptionRow work from those tables, so
 * a test has to load the lists or set the globals by hand before calling them.
 */
#include <cstring>

#include "LauncherFixture.h"

using SceneLists = LauncherFolder;

TEST_F(SceneLists, ReadsCountAndEntriesOfEachShape) {
    const std::string longName(40, 'n');
    // The count is an upper limit, built from the digits among the first three characters of the
    // second line: "0019" is cut to "001" and gives 1, and "12;" gives 12 but returns 2 when two
    // lines follow.
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> expect;
    } cases[] = {
        {"count 3, three lines", Crlf({"head", "3", "a", "bb", "ccc"}), {"a", "bb", "ccc"}},
        {"count 12; reads only what is there", Crlf({"head", "12;", "a", "b"}), {"a", "b"}},
        {"x then 5: non-digits skipped", Crlf({"head", "x5", "1", "2", "3", "4", "5", "6"}), {"1", "2", "3", "4", "5"}},
        {"leading zero counts as a digit", Crlf({"head", "002", "a", "b", "c"}), {"a", "b"}},
        {"only three characters count", Crlf({"head", "0019", "a", "b"}), {"a"}},
        {"empty line is an empty entry", Crlf({"head", "3", "a", "", "c"}), {"a", "", "c"}},
        {"last line without line end", "head\r\n2\r\nfirst\r\nlast", {"first", "last"}},
        {"lines ended by a line feed alone", "head\n2\nalpha\nbeta\n", {"alpha", "beta"}},
        {"over-long entry cut, next entry in step", Crlf({"head", "2", longName, "next"}), {longName.substr(0, 31), "next"}},
        {"line longer than the line buffer", Crlf({"head", "2", std::string(600, 'q'), "after"}), {std::string(31, 'q'), "after"}},
        {"heading only", Crlf({"head"}), {}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        Write("list.ini", c.file);
        char table[MaxListEntries][NameEntrySize];
        // The filler makes stale bytes visible: an entry past the count that the reader did not
        // clear would still start with 'Z'.
        std::memset(table, 'Z', sizeof table);
        int n = ReadSceneList("list.ini", &table[0][0], NameEntrySize, MaxListEntries);
        // Must stop the test on a mismatch, because the loop below indexes expect by n.
        ASSERT_EQ(n, int(c.expect.size())) << c.what;
        for (int i = 0; i < n; ++i) EXPECT_EQ(std::string(table[i]), c.expect[size_t(i)]) << c.what << " entry " << i;
        // Entries past the count are empty, not left-overs.
        EXPECT_EQ(table[n][0], 0) << c.what;
    }
}

TEST_F(SceneLists, MissingFileLeavesTableEmpty) {
    char table[4][NameEntrySize];
    std::memset(table, 'Z', sizeof table);
    EXPECT_EQ(ReadSceneList("scn\\nothere.ini", &table[0][0], NameEntrySize, 4), 0);
    EXPECT_EQ(table[0][0], 0);
}

TEST_F(SceneLists, CountAboveTheTableIsBoundedByIt) {
    std::string file = Crlf({"head", "300"});
    for (int i = 0; i < 300; ++i) file += "s" + std::to_string(i) + "\r\n";
    Write("scn/scenes.ini", file);
    ReadSceneLists();
    EXPECT_EQ(SceneCount, MaxListEntries);
    // Entry number and index agree, so neither the heading nor the count line has taken a slot.
    EXPECT_STREQ(SceneNames[255], "s255");
    EXPECT_EQ(DataCount, 0);
    EXPECT_EQ(TitleCount, 0);
}

TEST_F(SceneLists, ShippedListsDescribeBothScenes) {
    CopyDemoScenes();
    ReadSceneLists();
    ASSERT_EQ(SceneCount, 2);
    EXPECT_STREQ(SceneNames[0], "demo");
    EXPECT_STREQ(SceneNames[1], "atrium");
    ASSERT_EQ(DataCount, 2);
    EXPECT_STREQ(DataNames[0], "ray");
    EXPECT_STREQ(DataNames[1], "ray");
    EXPECT_EQ(TitleCount, 2);
    EXPECT_GT(std::strlen(SceneTitles[0]), 0u);
    EXPECT_EQ(OptionRowCount, 2);
    for (int s = 0; s < 2; ++s) {
        CurrentScene = s;
        // A missing or short description leaves old lines in place, so without this the first
        // scene's text could pass for the second's.
        std::memset(SceneDescription, 0, sizeof SceneDescription);
        ReadSceneDescription();
        EXPECT_GT(std::strlen(SceneDescription[0]), 10u) << SceneNames[s];
        // Every shown line is text: the records are padded, never run into the next one.
        for (const auto& line : SceneDescription)
            for (const char* p = line; *p; ++p) EXPECT_TRUE(*p >= ' ' && *p < 127) << SceneNames[s];
    }
}

TEST_F(SceneLists, DescriptionShowsSixtyOneCharactersOfEachRecord) {
    std::strcpy(SceneNames[0], "demo");
    SceneCount = 1;
    std::string file;
    for (int i = 0; i < 6; ++i) file += std::string(64, char('a' + i));
    Write("scn/demo/demo.txt", file);
    ReadSceneDescription();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(std::string(SceneDescription[i]), std::string(61, char('a' + i)));
}

TEST_F(SceneLists, ShortOrMissingDescriptionKeepsWhatIsThere) {
    std::strcpy(SceneNames[0], "demo");
    std::strcpy(SceneDescription[3], "kept");
    ReadSceneDescription();   // no file: nothing changes
    EXPECT_STREQ(SceneDescription[3], "kept");
    // One full record and part of a second.
    Write("scn/demo/demo.txt", std::string(62, 'x') + "\r\n" + "half");
    ReadSceneDescription();
    EXPECT_EQ(std::string(SceneDescription[0]), std::string(61, 'x'));
    EXPECT_STREQ(SceneDescription[1], "half");
    EXPECT_STREQ(SceneDescription[3], "kept");
}

// Characters 0-3 of a row set the modes 203-206, character 4 is a separator whatever it holds, and
// characters 5-10 set the options 207-212. In "01 0 1 0  1" the blank at position 2 leaves 205
// alone and the last 1 turns on 212.
TEST_F(SceneLists, OptionRowSetsModesAndOptions) {
    struct Case {
        const char* row;
        const char* before;   // states of 203..212, '1' on
        const char* after;
    } cases[] = {
        {"1000x011100", "0100111000", "1000011100"},
        {"0100 111000", "1111111111", "0100111000"},
        {"01 0 1 0  1", "0000000000", "0100100001"},   // a blank leaves that button as it was
        {"0010", "0100111111", "0010111111"},          // a short row sets only what it has
        {"", "0100111000", "0100111000"},
    };
    for (const Case& c : cases) {
        OptionRowCount = 1;
        std::strcpy(SceneOptionRows[0], c.row);
        for (int i = 0; i < 10; ++i) SetButton(203 + i, c.before[i] == '1' ? ButtonFace::On : ButtonFace::Off);
        // Button 201 lies outside the row's range, so applying a row must leave it off.
        SetButton(201, ButtonFace::Off);
        ApplyOptionRow();
        std::string got;
        for (int i = 0; i < 10; ++i) got += ButtonOn(203 + i) ? '1' : '0';
        EXPECT_EQ(got, c.after) << "row \"" << c.row << "\"";
        EXPECT_FALSE(ButtonOn(201));
    }
}
