// The file selector over the headless host: the file-type table and its groups, the
// filter lists built from them or from the caller, and the open and save dialogs with
// scripted answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "platform/FileSelect.h"
#include "platform/FileTypeTable.h"

namespace {

class Selector : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host::Init());
        host::headless::Reset();
        host::headless::SetFileDialogAnswer(nullptr);
    }
    void TearDown() override {
        host::headless::SetFileDialogAnswer(nullptr);
        host::Quit();
    }
};

// The filter list as (description, pattern) pairs, read up to its closing empty text.
std::vector<std::pair<std::string, std::string>> Pairs(const char* list, size_t size) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    while (i < size && list[i]) {
        std::string d(list + i);
        i += d.size() + 1;
        std::string p(i < size ? list + i : "");
        i += p.size() + 1;
        out.emplace_back(d, p);
    }
    return out;
}

std::string Padded(const char* text) { return std::string(text) + std::string(26 - std::strlen(text), ' '); }

}  // namespace

TEST(FileTypes, RecordsAreLaidOutAsTheFileFormatsNameThem) {
    // Codes the formats use elsewhere (pool, chunk and picture types), spelt out by hand.
    struct Row { int code; const char* description; const char* pattern; };
    const Row rows[] = {
        {0, "ZSOFT Paintbrush Version 5", "*.PCX"}, {1, "Corvid Image File", "*.TBF"},
        {3, "Corvid Font File", "*.TFF"},           {4, "Creative Voice File", "*.VOC"},
        {13, "Quest Static   Info Block", "*.SIB"}, {19, "Quest Advent. Dialog Syst.", "*.ADS"},
        {24, "Corvid ALL Pool", "*.TAP"},           {27, "Microsoft Wave File", "*.WAV"},
        {30, "All Files", "*.*"},
    };
    for (const Row& r : rows) {
        const FileTypeRecord& k = FileTypeTable[r.code];
        EXPECT_EQ(std::string(k.description), Padded(r.description)) << r.code;
        EXPECT_EQ(k.description[26], 0) << r.code;
        EXPECT_STREQ(k.pattern, r.pattern) << r.code;
        EXPECT_EQ(k.zero, 0) << r.code;
    }
    // "*.*" leaves the rest of its 6 bytes zero.
    EXPECT_EQ(std::memcmp(FileTypeTable[30].pattern, "*.*\0\0\0", 6), 0);
    // Every pattern is "*." and an extension, every description exactly 26 characters.
    for (int c = 0; c < kFileTypeCount; ++c) {
        EXPECT_EQ(std::strlen(FileTypeTable[c].description), 26u) << c;
        EXPECT_EQ(std::strncmp(FileTypeTable[c].pattern, "*.", 2), 0) << c;
    }
}

TEST(FileTypes, GroupsListTheirKindsInOrder) {
    const std::vector<std::vector<int>> groups = {
        {0, 1, 5, 9, 21, 24}, {2, 17, 25, 24}, {4, 8, 27, 24}, {6, 7, 24}, {3, 24},
        {10, 12, 13, 14, 15, 19, 18, 20, 28, 29, 24}, {16, 24}, {11, 26, 24}, {21, 22, 23, 24},
        {29}, {30}, {21}, {24},
    };
    ASSERT_EQ(groups.size(), size_t(kFilterGroupCount));
    for (int g = 0; g < kFilterGroupCount; ++g) {
        std::vector<int> got;
        for (const uint16_t* c = FileTypeGroups[g]; *c != kFilterGroupEnd && got.size() < 40; ++c) got.push_back(*c);
        EXPECT_EQ(got, groups[size_t(g)]) << "group " << g;
    }
}

TEST_F(Selector, FilterGroupsGiveDescriptionAndPatternPairs) {
    FileSelect fs(nullptr);
    fs.SelectFilterGroup(4);
    auto pairs = Pairs(FileFilterList, sizeof FileFilterList);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, "Corvid Font File          ");
    EXPECT_EQ(pairs[0].second, "*.TFF");
    EXPECT_EQ(pairs[1].first, "Corvid ALL Pool           ");
    EXPECT_EQ(pairs[1].second, "*.TAP");
    // Two pairs of 26 + 1 and 5 + 1 bytes, then the closing empty text.
    EXPECT_EQ(std::memcmp(FileFilterList + 27, "*.TFF\0Corvid ALL Pool ", 22), 0);
    EXPECT_EQ(std::memcmp(FileFilterList + 60, "*.TAP\0\0", 7), 0);

    fs.SelectFilterGroup(5);
    pairs = Pairs(FileFilterList, sizeof FileFilterList);
    ASSERT_EQ(pairs.size(), 11u);
    EXPECT_EQ(pairs[0].second, "*.RDI");
    EXPECT_EQ(pairs[5].first, Padded("Quest Advent. Dialog Syst."));
    EXPECT_EQ(pairs[6].second, "*.AAD");
    EXPECT_EQ(pairs[10].second, "*.TAP");

    // Outside 0 ... 12 the list is left empty, also after a full one.
    for (int g : {13, -1, 1000}) {
        fs.SelectFilterGroup(10);
        ASSERT_EQ(Pairs(FileFilterList, sizeof FileFilterList).size(), 1u);
        fs.SelectFilterGroup(g);
        EXPECT_EQ(FileFilterList[0], 0) << g;
        EXPECT_EQ(FileFilterList[1], 0) << g;
    }
}

TEST_F(Selector, SetFiltersPairsTheTextsAndChecksTheRoom) {
    FileSelect fs(nullptr);
    ErrorCode = 0;
    const char descriptions[] = "Scenes\0Meshes\0Everything";
    const char patterns[] = "*.lws\0*.txt;*.obj\0*.*";
    EXPECT_EQ(fs.SetFilters(descriptions, patterns, 3), 3);
    EXPECT_EQ(ErrorCode, 0);
    const char expected[] = "Scenes\0*.lws\0Meshes\0*.txt;*.obj\0Everything\0*.*\0";   // + the final NUL
    EXPECT_EQ(std::memcmp(FileFilterList, expected, sizeof expected), 0);

    // Count 0: just the two closing zero bytes.
    EXPECT_EQ(fs.SetFilters(descriptions, patterns, 0), 0);
    EXPECT_EQ(FileFilterList[0], 0);
    EXPECT_EQ(FileFilterList[1], 0);

    // A count below 0 and missing texts are refused with an empty list.
    struct Bad { const char* d; const char* p; int count; int16_t code; };
    for (const Bad& b : {Bad{descriptions, patterns, -1, 20}, Bad{nullptr, patterns, 1, 4}, Bad{descriptions, nullptr, 2, 4}}) {
        fs.SetFilters(descriptions, patterns, 1);
        ErrorCode = 0;
        EXPECT_EQ(fs.SetFilters(b.d, b.p, b.count), 0);
        EXPECT_EQ(ErrorCode, b.code);
        EXPECT_EQ(FileFilterList[0], 0);
        EXPECT_EQ(FileFilterList[1], 0);
    }

    // Pairs of 1000 + 1000 bytes: two fit the 5000-byte list (4004 bytes and the closing
    // empty text), the third does not and is left out whole.
    std::string d, p;
    for (int i = 0; i < 3; ++i) {
        d += std::string(999, char('a' + i)) + '\0';
        p += "*." + std::string(997, char('A' + i)) + '\0';
    }
    ErrorCode = 0;
    EXPECT_EQ(fs.SetFilters(d.data(), p.data(), 3), 2);
    EXPECT_EQ(ErrorCode, 5);
    auto pairs = Pairs(FileFilterList, sizeof FileFilterList);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].first, std::string(999, 'b'));
    EXPECT_EQ(pairs[1].second, "*." + std::string(997, 'B'));
    EXPECT_EQ(FileFilterList[4000], 0);

    // One text longer than the whole list.
    std::string huge(6000, 'x');
    ErrorCode = 0;
    EXPECT_EQ(fs.SetFilters(huge.c_str(), "*.*", 1), 0);
    EXPECT_EQ(ErrorCode, 5);
    EXPECT_EQ(FileFilterList[0], 0);
}

TEST_F(Selector, DialogsHandTheFiltersAndFlagsToTheHostAndReturnTheAnswer) {
    FileSelect fs(nullptr);
    EXPECT_EQ(fs.GetOpenFlags(), 0x201800u);
    EXPECT_EQ(fs.GetSaveFlags(), 0x200002u);
    EXPECT_STREQ(fs.GetNameMask(), "*.*");
    fs.SelectFilterGroup(2);

    host::headless::SetFileDialogAnswer("sound/shot.wav");
    const char* opened = fs.OpenDialog(0);
    ASSERT_NE(opened, nullptr);
    EXPECT_STREQ(opened, "sound/shot.wav");
    host::headless::SetFileDialogAnswer("sound/new.voc");
    fs.SetNameMask("*.VOC");
    const char* saved = fs.SaveDialog(0);
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved, "sound/new.voc");
    EXPECT_STREQ(fs.GetNameMask(), "*.*");   // set back after every dialog

    const auto& shown = host::headless::FileDialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[0].save);
    EXPECT_TRUE(shown[1].save);
    EXPECT_EQ(shown[0].flags, 0x201800u);
    EXPECT_EQ(shown[1].flags, 0x200002u);
    EXPECT_EQ(shown[0].title, "");
    const std::string sounds = Padded("Creative Voice File") + '\0' + "*.VOC" + '\0' + Padded("Raw Sound File") + '\0' +
                               "*.RAW" + '\0' + Padded("Microsoft Wave File") + '\0' + "*.WAV" + '\0' +
                               Padded("Corvid ALL Pool") + '\0' + "*.TAP" + '\0';
    EXPECT_EQ(shown[0].filter, sounds);
    EXPECT_EQ(shown[1].filter, sounds);

    // Changed flags reach the dialog.
    fs.SetSaveFlags(host::OFN_LONGNAMES);
    fs.SaveDialog(0);
    EXPECT_EQ(host::headless::FileDialogs().back().flags, uint32_t(host::OFN_LONGNAMES));
}

TEST_F(Selector, CancelReturnsNothingAndLeavesThePathEmpty) {
    FileSelect fs(nullptr);
    fs.SelectFilterGroup(10);
    host::headless::SetFileDialogAnswer("data/log.blf");
    ASSERT_NE(fs.OpenDialog(0), nullptr);
    ASSERT_STREQ(fs.GetPath(), "data/log.blf");
    host::headless::SetFileDialogAnswer(nullptr);
    fs.SetNameMask("*.TXT");
    EXPECT_EQ(fs.OpenDialog(0), nullptr);
    EXPECT_STREQ(fs.GetPath(), "");
    EXPECT_STREQ(fs.GetNameMask(), "*.*");
    EXPECT_EQ(fs.SaveDialog(0), nullptr);
    EXPECT_STREQ(fs.GetPath(), "");
    EXPECT_FALSE(host::headless::FileDialogs().back().chosen);
}

TEST_F(Selector, MasksAreCutAndPathsMustFitTheirBuffer) {
    FileSelect fs(nullptr);
    const std::string mask(80, 'm');
    fs.SetNameMask(mask.c_str());
    EXPECT_EQ(std::string(fs.GetNameMask()), std::string(49, 'm'));
    // 254 characters fit the 255-byte path; one more is no answer rather than a cut path.
    const std::string fits = "dir/" + std::string(250, 'p');
    host::headless::SetFileDialogAnswer(fits.c_str());
    const char* got = fs.OpenDialog(0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(got), fits);
    const std::string tooLong = fits + "q";
    host::headless::SetFileDialogAnswer(tooLong.c_str());
    EXPECT_EQ(fs.OpenDialog(0), nullptr);
    EXPECT_STREQ(fs.GetPath(), "");
}
