/*
 * Exercises the list of benchmark entries held in memory: adding, removing, looking up, filtering,
 * dropping duplicates and importing from a second file. Each test starts from an empty database,
 * fills it with sample records and then checks three things that have to agree: the linked list,
 * the modified flag and the message boxes that the test host records instead of showing.
 * Identifiers and indexes are separate: an entry keeps its ID, from 8000 up, while its index
 * follows its place in the list. The import tests add that a bad file costs at most its unreadable
 * part and leaves the entries already held in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "browser_test_util.h"
#include "db_fixture.h"
#include "model/Database.h"
#include "model/Error.h"
#include "scripted_probe.h"

using namespace db_fixture;

// Gives each test a work folder and an empty database. Nothing is loaded in SetUp, so a test that
// wants a file on disk writes it and calls LoadDatabase or ImportFile itself.
class DatabaseEntriesTest : public browser_test::WorkFolderTest {
protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        db_ = std::make_unique<CDatabase>(&analyse_);
    }
    // Lists the IDs in list order and not sorted, so a comparison with this result checks the
    // order of the entries too.
    std::vector<int32_t> IDs() const {
        std::vector<int32_t> out;
        for (const CDatabaseEntry* e = db_->First(); e; e = e->Next) out.push_back(e->ID);
        return out;
    }
    // The list is whole: indexes consecutive, neighbours linked both ways, count right.
    void ExpectConsistent() const {
        int i = 0;
        const CDatabaseEntry* prev = nullptr;
        for (const CDatabaseEntry* e = db_->First(); e; prev = e, e = e->Next, ++i) {
            EXPECT_EQ(e->Index, i);
            EXPECT_EQ(e->Prev, prev);
        }
        EXPECT_EQ(i, db_->GetEntryCount());
    }

    // The order of these members matters: analyse_ keeps the address of probe_ and db_ is given
    // that of analyse_. Members are destroyed in reverse, so the database goes first and the probe
    // last.
    BlankProbe probe_;
    CSystemAnalyse analyse_{&probe_};
    std::unique_ptr<CDatabase> db_;
};

TEST_F(DatabaseEntriesTest, IdentifiersStartAt8000AndGapsAreReused) {
    for (int n = 0; n < 3; ++n) db_->AddDatabaseEntry(*SampleRecord(n));
    EXPECT_EQ(IDs(), (std::vector<int32_t>{8000, 8001, 8002}));
    db_->RemDatabaseEntry(db_->GetEntryPtrByID(8001));
    ExpectConsistent();
    // The new entry takes the lowest free ID, 8001, but is appended at the end of the list. From
    // here on the order of IDs no longer matches the order of entries.
    db_->AddDatabaseEntry(*SampleRecord(3));
    EXPECT_EQ(IDs(), (std::vector<int32_t>{8000, 8002, 8001}));
    db_->RemDatabaseEntry(db_->GetEntryPtrByID(8000));
    EXPECT_EQ(db_->GetFreeID(), 8000);
    EXPECT_TRUE(db_->IsIDUsed(8002));
    EXPECT_FALSE(db_->IsIDUsed(8000));
    ExpectConsistent();
}

TEST_F(DatabaseEntriesTest, AddingMarksNewAndModifiedRemovingTheOnlyEntryEmptiesTheList) {
    db_->AddDatabaseEntry(*SampleRecord(0));
    ASSERT_EQ(db_->GetEntryCount(), 1);
    EXPECT_TRUE(db_->First()->IsNew);
    EXPECT_TRUE(db_->IsModified());
    // Clears the flag that adding has set, so that the check further down can only be met by the
    // removal itself.
    db_->SetModified(false);
    db_->RemDatabaseEntry(db_->GetEntryPtrByIndex(0));
    EXPECT_EQ(db_->First(), nullptr);
    EXPECT_EQ(db_->GetEntryCount(), 0);
    EXPECT_TRUE(db_->IsModified());
    try {
        db_->RemDatabaseEntry(nullptr);
        // Reached only if the call did not throw, which would otherwise let the test pass without
        // checking anything.
        ADD_FAILURE();
    } catch (const CError& e) {
        EXPECT_EQ(e.Context, "CDatabase::RemDatabaseEntry");
    }
}

TEST_F(DatabaseEntriesTest, LimitOf999Entries) {
    auto r = SampleRecord(0, 1);
    // The same record goes in 999 times: adding does not look for duplicates, which is left to
    // RemoveDuplicates and to the import.
    for (int n = 0; n < 999; ++n) db_->AddDatabaseEntry(*r);
    EXPECT_TRUE(browser_test::Boxes().empty());
    db_->AddDatabaseEntry(*r);
    EXPECT_EQ(db_->GetEntryCount(), 999);
    ASSERT_EQ(browser_test::Boxes().size(), 1u);
    EXPECT_EQ(browser_test::Boxes()[0].text, "Database: Max amount of entrys in database reached !");
    EXPECT_EQ(browser_test::Boxes()[0].caption, "Tallyscope");
    // The last index is 998, and with no gaps its ID is 8000 + 998 = 8998. The refused entry has
    // used up no ID.
    EXPECT_EQ(db_->GetEntryPtrByIndex(998)->ID, 8998);
    ExpectConsistent();
}

TEST_F(DatabaseEntriesTest, AFileBeyondTheLimitIsLoadedTo999AndKeptWhole) {
    auto r = SampleRecord(0, 1);
    // 1001 entries are two more than fit. The load drops them from memory, so the database counts
    // as incompletely loaded though the file itself is sound, and the next save has to keep the
    // old file as a .bak or the two would be lost.
    std::vector<std::string> entries(1001, EntryBytes(*r, 12));
    const std::string file = FileBytes("Database-File V1.12", 1001, entries);
    WriteBytes("Data/Database.ldb", file);
    db_->LoadDatabase(Work());
    EXPECT_EQ(db_->GetEntryCount(), 999);
    EXPECT_EQ(browser_test::Boxes().size(), 2u);  // one per refused entry
    EXPECT_FALSE(db_->IsModified());
    EXPECT_TRUE(db_->IsLoadIncomplete());
    ASSERT_TRUE(db_->SaveDatabase(Work()));
    EXPECT_EQ(ReadBytes("Data/Database.ldb.bak"), file);
}

TEST_F(DatabaseEntriesTest, RemoveDuplicatesKeepsTheFirstOfEachGroup) {
    auto a = SampleRecord(0), b = SampleRecord(1);
    // Positions 0 to 4 hold A, B, A, A, B. The first A and the first B stay, and 2, 3 and 4 go,
    // which makes 3 removed. The survivors keep their IDs 8000 and 8001.
    const char* order = "ABAAB";
    for (const char* p = order; *p; ++p) {
        auto r = std::make_unique<CBenchData>(*p == 'A' ? *a : *b);
        r->Comment = std::string("comment ") + *p + std::to_string(p - order);  // takes no part
        db_->AddDatabaseEntry(*r);
    }
    db_->SetModified(false);
    EXPECT_EQ(db_->RemoveDuplicates(), 3);
    ASSERT_EQ(db_->GetEntryCount(), 2);
    EXPECT_TRUE(db_->First()->Record() == *a);
    EXPECT_EQ(db_->First()->Comment, "comment A0");
    EXPECT_TRUE(db_->First()->Next->Record() == *b);
    EXPECT_EQ(db_->First()->Next->Comment, "comment B1");
    EXPECT_EQ(IDs(), (std::vector<int32_t>{8000, 8001}));
    EXPECT_TRUE(db_->IsModified());
    ExpectConsistent();
    // A pass that finds nothing must not mark the database as modified, or the user would face a
    // needless save.
    db_->SetModified(false);
    EXPECT_EQ(db_->RemoveDuplicates(), 0);
    EXPECT_FALSE(db_->IsModified());
    // Zero and negative zero are equal values.
    auto z = SampleRecord(3);
    z->Timeline[9000] = 0.0f;
    auto nz = std::make_unique<CBenchData>(*z);
    nz->Timeline[9000] = -0.0f;
    db_->AddDatabaseEntry(*z);
    // The two entries left over plus these two make 4. The signed zeros count as equal, so one
    // goes and 3 remain.
    db_->AddDatabaseEntry(*nz);
    EXPECT_EQ(db_->RemoveDuplicates(), 1);
    EXPECT_EQ(db_->GetEntryCount(), 3);
    // A record holding NaN equals nothing, itself included.
    auto n = SampleRecord(2);
    n->AllVGATime = std::nanf("");
    db_->AddDatabaseEntry(*n);
    db_->AddDatabaseEntry(*n);
    EXPECT_EQ(db_->RemoveDuplicates(), 0);
    EXPECT_EQ(db_->FindEqualEntry(*n, 0), -1);
}

TEST_F(DatabaseEntriesTest, FindEqualEntryFromAStartPosition) {
    auto a = SampleRecord(0), b = SampleRecord(1);
    db_->AddDatabaseEntry(*a);
    db_->AddDatabaseEntry(*b);
    db_->AddDatabaseEntry(*a);
    // The start position is included in the search, and the result is an index in the whole list,
    // not a distance from the start. A start equal to the entry count, 3 here, finds nothing and
    // is no error.
    EXPECT_EQ(db_->FindEqualEntry(*a, 0), 0);
    EXPECT_EQ(db_->FindEqualEntry(*a, 1), 2);
    EXPECT_EQ(db_->FindEqualEntry(*b, 2), -1);
    EXPECT_EQ(db_->FindEqualEntry(*a, 3), -1);
    EXPECT_EQ(db_->FindEqualEntry(*SampleRecord(9), 0), -1);
}

TEST_F(DatabaseEntriesTest, FilterBySettings) {
    auto vga = SampleRecord(0), xga = SampleRecord(1);
    xga->Settings.Screen_X_Size = 1024;
    xga->Settings.Screen_Y_Size = 768;
    db_->AddDatabaseEntry(*vga);
    db_->AddDatabaseEntry(*xga);
    EXPECT_TRUE(db_->IsFilterOn());  // on from the start
    // From here only records that match these settings pass. The filter decides the return value
    // of the GetEntry calls but not whether the record is copied, so a caller has to test the
    // result before using what was written to out.
    db_->SetFilterSettings(vga->Settings);
    auto out = std::make_unique<CBenchData>();
    EXPECT_TRUE(db_->GetEntryByIndex(0, *out));
    EXPECT_FALSE(db_->GetEntryByIndex(1, *out));
    EXPECT_EQ(out->Settings.Screen_X_Size, 1024);  // copied out all the same
    EXPECT_FALSE(db_->GetEntryByID(8001, *out));
    // Same screen size but another scene name, which shows that the filter looks at more than the
    // resolution.
    auto otherScene = std::make_unique<CBenchData>(*vga);
    otherScene->Settings.ActSceneName = "Demo";
    EXPECT_FALSE(db_->PassesFilter(*otherScene));
    db_->SetFilterOn(false);
    EXPECT_TRUE(db_->GetEntryByIndex(1, *out));
    EXPECT_TRUE(db_->PassesFilter(*otherScene));
}

TEST_F(DatabaseEntriesTest, CopiesInAndOutAndLookUpErrors) {
    db_->AddDatabaseEntry(*SampleRecord(0));
    auto changed = SampleRecord(5);
    db_->SetEntryByID(8000, *changed);
    auto out = std::make_unique<CBenchData>();
    // A mark that the stored entry does not have, to see whether the copy below overwrites it.
    out->FastestFrame = 77;
    db_->GetEntryByID(8000, *out);
    EXPECT_TRUE(*out == *changed);
    EXPECT_EQ(out->Comment, changed->Comment);
    EXPECT_EQ(out->FastestFrame, 77);  // copies do not carry the frame marks
    EXPECT_EQ(db_->FindEntry(8000)->Comment, changed->Comment);
    // FindEntry answers an unknown ID with a null pointer, while GetEntryPtrByID throws for the
    // same ID. Callers choose by whether a missing entry is an ordinary case or an error.
    EXPECT_EQ(db_->FindEntry(8001), nullptr);
    struct { int kind; const char* context; } expected[] = {{1, "CDatabase::GetEntryPtrByID #02"},
                                                            {1, "CDatabase::GetEntryPtrByIndex #02"}};
    for (int k = 0; k < 2; ++k) {
        try {
            if (k == 0) db_->GetEntryPtrByID(8001);
            else db_->GetEntryPtrByIndex(1);
            ADD_FAILURE() << k;
        } catch (const CError& e) {
            EXPECT_EQ(e.Kind, expected[k].kind);
            EXPECT_EQ(e.Context, expected[k].context);
        }
    }
}

class DatabaseImportTest : public DatabaseEntriesTest {
protected:
    std::string ImportPath() const { return Path("other.ldb").string(); }
    void WriteImport(const std::string& bytes) { WriteBytes("other.ldb", bytes); }
};

TEST_F(DatabaseImportTest, DuplicatesAreAddedOnlyWhenAsked) {
    auto a = SampleRecord(0), b = SampleRecord(1);
    db_->AddDatabaseEntry(*a);
    db_->SetModified(false);
    // Differs from the stored record in its comment only. Comments take no part in equality, so
    // the import without duplicates skips it and adds b alone, hence the result 1.
    auto aOtherComment = std::make_unique<CBenchData>(*a);
    aOtherComment->Comment = "imported";
    WriteImport(FileBytes("Database-File V1.12", 2, {EntryBytes(*aOtherComment, 12), EntryBytes(*b, 12)}));
    EXPECT_EQ(db_->ImportFile(ImportPath(), false), 1);
    EXPECT_EQ(db_->GetEntryCount(), 2);
    EXPECT_TRUE(db_->IsModified());
    EXPECT_TRUE(db_->GetEntryPtrByIndex(1)->IsNew);
    EXPECT_TRUE(db_->GetEntryPtrByIndex(1)->Record() == *b);
    EXPECT_EQ(db_->ImportFile(ImportPath(), true), 2);
    EXPECT_EQ(db_->GetEntryCount(), 4);
    // Index 0 is the original, 1 the b of the first import, and 2 and 3 are the pair added by the
    // second one, in file order.
    EXPECT_EQ(db_->GetEntryPtrByIndex(2)->Comment, "imported");
    EXPECT_TRUE(browser_test::Boxes().empty());
    EXPECT_FALSE(db_->IsImporting());
    // Nothing is saved by an import.
    EXPECT_FALSE(std::filesystem::exists(Path("Data/Database.ldb")));
}

TEST_F(DatabaseImportTest, ThroughTheFileDialog) {
    WriteImport(FileBytes("Database-File V1.09", 1, {EntryBytes(*SampleRecord(0), 9)}));
    host::headless::SetFileDialogAnswer(ImportPath().c_str());
    EXPECT_EQ(db_->Import(false), 1);
    ASSERT_EQ(browser_test::Boxes().size(), 1u);
    EXPECT_EQ(browser_test::Boxes()[0].text, "Changed Database format,\nconversion successful  (V1.09-->V1.12) !");
    // No answer stands for a cancelled dialog. Import reports that as -1, distinct from the 0 of a
    // file that held nothing to add.
    host::headless::SetFileDialogAnswer(nullptr);
    EXPECT_EQ(db_->Import(false), -1);
    EXPECT_EQ(db_->GetEntryCount(), 1);
    // A converted file of which nothing is added shows no conversion box.
    EXPECT_EQ(db_->ImportFile(ImportPath(), false), 0);
    EXPECT_EQ(browser_test::Boxes().size(), 1u);
}

// A bad file ends the import with a report, never the program: unsaved work stays.
TEST_F(DatabaseImportTest, BadFilesEndTheImportNotTheProgram) {
    auto good = SampleRecord(1, 3);
    std::string tooMany = EntryBytes(*SampleRecord(2, 3), 12);
    const int32_t frames = 10001;
    // FramesRendered lies 84 bytes into an entry. Overwriting it there leaves the other bytes as
    // they were, so the count is the only thing wrong.
    std::memcpy(&tooMany[84], &frames, 4);
    auto zero = SampleRecord(3, 2);
    // Files before V1.11 have their frame rates worked out anew from the timeline, which a frame
    // time of 0 makes impossible.
    zero->Timeline[1] = 0;
    struct Case {
        const char* what;
        std::string file;
        int added;
        std::string box;
    } cases[] = {
        {"an entry of too many frames", FileBytes("Database-File V1.12", 2, {EntryBytes(*good, 12), tooMany}), 1,
         "Couldn't read: " + ImportPath() + " (entry 2 has FramesRendered=10001, at most 10000 can be) !"},
        {"an old entry without frame rates",
         FileBytes("Database-File V1.08", 2, {EntryBytes(*good, 8), EntryBytes(*zero, 8)}), 1,
         "Couldn't read: " + ImportPath() + " (entry 2 has a frame time of 0 and cannot be converted) !"},
        {"more entries than counted", FileBytes("Database-File V1.12", 0, {EntryBytes(*good, 12)}), 1,
         "Couldn't read: " + ImportPath() + " (its count of entries is 0, but it holds more: 1 more entry was read) !"},
        {"a cut file", FileBytes("Database-File V1.12", 2, {EntryBytes(*good, 12)}), 1,
         "Couldn't read: " + ImportPath() + " (unexpected end of file) !"},
        {"an unknown version", FileBytes("Database-File V2.00", 1, {EntryBytes(*good, 12)}), 0,
         "Database: Not supported version of database file !"},
        {"no such file", "", 0, "Couldn't read: " + ImportPath() + " !"},
    };
    for (const Case& c : cases) {
        // Starts the record of message boxes afresh. Together with the new database this keeps the
        // rows of the table independent of each other.
        browser_test::StartHost();
        db_ = std::make_unique<CDatabase>(&analyse_);
        db_->AddDatabaseEntry(*SampleRecord(0));  // unsaved work
        std::filesystem::remove(Path("other.ldb"));
        if (!c.file.empty()) WriteImport(c.file);
        // -2 is neither a count nor the -1 of a cancelled dialog, so it remains visible if the
        // call throws before assigning.
        int added = -2;
        EXPECT_NO_THROW(added = db_->ImportFile(ImportPath(), false)) << c.what;
        EXPECT_EQ(added, c.added) << c.what;
        EXPECT_EQ(db_->GetEntryCount(), 1 + c.added) << c.what;
        EXPECT_TRUE(db_->IsModified()) << c.what;
        EXPECT_FALSE(db_->IsImporting()) << c.what;
        // At least one box, and the report of the bad file has to be the first. The test leaves
        // open whether others follow.
        ASSERT_GE(browser_test::Boxes().size(), 1u) << c.what;
        EXPECT_EQ(browser_test::Boxes()[0].text, c.box) << c.what;
        ExpectConsistent();
    }
}

TEST_F(DatabaseImportTest, ImportingUpToTheLimit) {
    auto r = SampleRecord(0, 1);
    // Leaves room for exactly one entry. The three imported records differ from the stored one, so
    // none is skipped as a duplicate: one is added and two are refused, each with its own box.
    for (int n = 0; n < 998; ++n) db_->AddDatabaseEntry(*r);
    WriteImport(FileBytes("Database-File V1.12", 3,
                          {EntryBytes(*SampleRecord(1, 1), 12), EntryBytes(*SampleRecord(2, 1), 12),
                           EntryBytes(*SampleRecord(3, 1), 12)}));
    EXPECT_EQ(db_->ImportFile(ImportPath(), false), 1);
    EXPECT_EQ(db_->GetEntryCount(), 999);
    EXPECT_EQ(browser_test::Boxes().size(), 2u);
    EXPECT_FALSE(db_->IsLoadIncomplete());  // the imported file is not ours to keep
}
