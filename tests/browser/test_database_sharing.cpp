// Two browsers on one database: each loads it, changes its list and saves. Whatever the
// order of the saves, what either added is in the file and what either removed is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser_test_util.h"
#include "db_fixture.h"
#include "model/Database.h"
#include "scripted_probe.h"

using namespace db_fixture;

namespace {

using Change = std::function<void(CDatabase&)>;

Change Add(int n) {
    return [n](CDatabase& db) { db.AddDatabaseEntry(*SampleRecord(n)); };
}
Change RemoveDuplicates() {
    return [](CDatabase& db) { db.RemoveDuplicates(); };
}
Change RemoveAt(int index) {
    return [index](CDatabase& db) { db.RemDatabaseEntry(db.GetEntryPtrByIndex(index)); };
}
Change NoChange() {
    return [](CDatabase&) {};
}
Change Comment(int index, const std::string& text) {
    return [index, text](CDatabase& db) {
        CDatabaseEntry* e = db.GetEntryPtrByIndex(index);
        e->Comment = text;
        db.SetModified(true);
    };
}

}  // namespace

class DatabaseSharingTest : public browser_test::WorkFolderTest {
protected:
    std::unique_ptr<CDatabase> Open() {
        auto db = std::make_unique<CDatabase>(&analyse_);
        db->LoadDatabase(Work());
        return db;
    }
    void WriteEntries(const std::vector<int>& numbers) {
        std::vector<std::string> entries;
        for (int n : numbers) entries.push_back(EntryBytes(*SampleRecord(n), 12));
        WriteBytes("Data/Database.ldb", FileBytes("Database-File V1.12", int32_t(entries.size()), entries));
    }
    // The sample number of every entry in the list, sorted; -1 for an entry that is none.
    static std::vector<int> Numbers(const CDatabase& db) {
        std::vector<int> out;
        for (const CDatabaseEntry* e = db.First(); e; e = e->Next) {
            int found = -1;
            for (int n = 0; n < 10 && found < 0; ++n)
                if (e->Record() == *SampleRecord(n) && e->Comment == SampleRecord(n)->Comment) found = n;
            out.push_back(found);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<int> NumbersOnDisk() { return Numbers(*Open()); }

    BlankProbe probe_;
    CSystemAnalyse analyse_{&probe_};
};

TEST_F(DatabaseSharingTest, ChangesOfBothAreKeptWhateverSavesFirst) {
    struct Case {
        const char* what;
        bool haveFile;
        std::vector<int> start;
        Change first, second;  // the first program saves first
        std::vector<int> after;
    };
    const Case cases[] = {
        {"each adds a run", true, {0, 0, 1}, Add(2), Add(3), {0, 0, 1, 2, 3}},
        {"both add an equal run: two results", true, {0, 1}, Add(2), Add(2), {0, 1, 2, 2}},
        {"duplicates removed, then a run added", true, {0, 0, 1}, RemoveDuplicates(), Add(2), {0, 1, 2}},
        {"a run added, then duplicates removed", true, {0, 0, 1}, Add(2), RemoveDuplicates(), {0, 1, 2}},
        {"both remove the duplicates: removed once", true, {0, 0, 0, 1}, RemoveDuplicates(), RemoveDuplicates(),
         {0, 1}},
        {"one removes an entry, the other adds", true, {0, 1, 2}, RemoveAt(1), Add(3), {0, 2, 3}},
        {"one adds, the other saves with no change", true, {0, 1}, Add(2), NoChange(), {0, 1, 2}},
        {"one removes, the other saves with no change", true, {0, 1}, RemoveAt(0), NoChange(), {1}},
        {"the run removed there is added here again", true, {0, 1}, RemoveAt(0), Add(0), {0, 1}},
        {"no file at start: the first save makes it", false, {}, Add(1), Add(2), {1, 2}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Path("Data"));
        if (c.haveFile) WriteEntries(c.start);
        auto one = Open(), two = Open();
        c.first(*one);
        c.second(*two);
        ASSERT_TRUE(one->SaveDatabase(Work())) << c.what;
        ASSERT_TRUE(two->SaveDatabase(Work())) << c.what;
        EXPECT_EQ(NumbersOnDisk(), c.after) << c.what;
        // The second list now holds what it saved, the other program's changes with it.
        EXPECT_EQ(Numbers(*two), c.after) << c.what;
        EXPECT_FALSE(two->IsModified()) << c.what;
        // Saved again with no change in between: nothing is taken in twice.
        ASSERT_TRUE(two->SaveDatabase(Work())) << c.what;
        ASSERT_TRUE(one->SaveDatabase(Work())) << c.what;
        EXPECT_EQ(NumbersOnDisk(), c.after) << c.what;
    }
}

TEST_F(DatabaseSharingTest, AnEditedCommentIsKeptBesideTheOtherProgramsRun) {
    WriteEntries({0, 1});
    auto one = Open(), two = Open();
    Add(2)(*one);
    Comment(0, "edited here")(*two);
    ASSERT_TRUE(one->SaveDatabase(Work()));
    ASSERT_TRUE(two->SaveDatabase(Work()));
    auto disk = Open();
    std::vector<std::string> comments;
    for (const CDatabaseEntry* e = disk->First(); e; e = e->Next) comments.push_back(e->Comment);
    std::sort(comments.begin(), comments.end());
    EXPECT_EQ(comments, (std::vector<std::string>{"edited here", "run 1", "run 2"}));
}

// A file the other program left that cannot be read is not overwritten: it is kept aside
// and the list is saved.
TEST_F(DatabaseSharingTest, AFileDamagedMeanwhileIsKeptAside) {
    WriteEntries({0, 1});
    auto one = Open();
    Add(2)(*one);
    const std::string damaged = FileBytes("Database-File V1.12", 3, {EntryBytes(*SampleRecord(5), 12)});
    WriteBytes("Data/Database.ldb", damaged);
    ASSERT_TRUE(one->SaveDatabase(Work()));
    EXPECT_EQ(ReadBytes("Data/Database.ldb.bak"), damaged);
    EXPECT_EQ(NumbersOnDisk(), (std::vector<int>{0, 1, 2}));
    const auto texts = browser_test::BoxTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Database: the file that could not be read is kept as " +
                                Path("Data/Database.ldb").string() + ".bak !");
}

// Taken together the two lists would be more than the database holds: the second save
// says so and leaves the first one's file as it is.
TEST_F(DatabaseSharingTest, AMergeBeyondTheLimitIsRefusedAndSaid) {
    WriteEntries(std::vector<int>(MaxDatabaseEntries - 1, 0));
    auto one = Open(), two = Open();
    Add(1)(*one);
    Add(2)(*two);
    ASSERT_TRUE(one->SaveDatabase(Work()));
    const std::string saved = ReadBytes("Data/Database.ldb");
    browser_test::StartHost();  // forget the boxes so far
    EXPECT_FALSE(two->SaveDatabase(Work()));
    EXPECT_TRUE(two->IsModified());
    EXPECT_EQ(ReadBytes("Data/Database.ldb"), saved);
    ASSERT_EQ(browser_test::Boxes().size(), 1u);
    EXPECT_EQ(browser_test::Boxes()[0].text,
              "Couldn't write: " + Path("Data/Database.ldb").string() +
                  " (with the entries another program saved meanwhile the database would hold more than 999) !");
}
