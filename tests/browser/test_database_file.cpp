/*
 * Exercises the database file: its exact bytes, the conversion of older versions, and what happens
 * when reading or writing fails. Test files are built in memory by helpers that write any
 * version's layout, put on disk, and loaded by Reload into a new database. The tests then compare
 * the entries, the state flags, the recorded message boxes and the bytes left on disk. Two rules
 * run through them: a file that could not be read in full is not rewritten by loading it, and a
 * later save first puts it aside as a .bak. A failed save leaves the old file and the modified
 * flag as they were.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cmath>
#include <memory>

#include "browser_test_util.h"
#include "db_fixture.h"
#include "model/Database.h"
#include "model/Error.h"
#include "scripted_probe.h"

using namespace db_fixture;

// Gives each test a work folder and an empty database. The path helpers point at the same
// Data/Database.ldb that LoadDatabase and SaveDatabase reach through Work().
class DatabaseFileTest : public browser_test::WorkFolderTest {
protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        db_ = std::make_unique<CDatabase>(&analyse_);
    }
    void WriteDb(const std::string& bytes) { WriteBytes("Data/Database.ldb", bytes); }
    std::string DbBytes() const { return ReadBytes("Data/Database.ldb"); }
    std::string DbPath() const { return Path("Data/Database.ldb").string(); }
    // Loads into a new database, so nothing of the earlier state can make a test pass. The
    // recorded message boxes are not touched: a test that reloads twice sees the boxes of both
    // loads unless it calls StartHost in between.
    void Reload() {
        db_ = std::make_unique<CDatabase>(&analyse_);
        db_->LoadDatabase(Work());
    }

    // Declared in the order of dependence: the database is given the address of analyse_, which in
    // turn holds that of probe_.
    BlankProbe probe_;
    CSystemAnalyse analyse_{&probe_};
    std::unique_ptr<CDatabase> db_;
};

TEST_F(DatabaseFileTest, OneEntryOfTheCurrentVersionByteForByte) {
    auto r = SampleRecord(1, 3);
    db_->AddDatabaseEntry(*r);
    ASSERT_TRUE(db_->SaveDatabase(Work()));
    const std::string bytes = DbBytes();
    // The expected bytes come from the test's own writer. The hand-pinned pieces below guard
    // against writer and database being wrong in the same way.
    EXPECT_EQ(bytes, FileBytes("Database-File V1.12", 1, {EntryBytes(*r, 12)}));
    // Pinned by hand: the version text with its one-byte length, the count, the first
    // scalar, the sub-stage table by column, the settings, and the size.
    EXPECT_EQ(bytes.substr(0, 20), std::string("\x13") + "Database-File V1.12");
    // Numbers are stored little-endian in 4 bytes. The version text takes 1 + 19 = 20 bytes and
    // the count 4, so the first entry starts at byte 24.
    EXPECT_EQ(bytes.substr(20, 4), std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(bytes.substr(24, 4), std::string("\x00\x00\x10\x40", 4));  // AllFrameTime 2.25
    // 21 values of 4 bytes come before FramesRendered, which gives its offset of 84 within an
    // entry. Other tests patch the frame count at that offset. The score follows directly, 0x3E9 =
    // 1001.
    EXPECT_EQ(bytes.substr(24 + 84, 8), std::string("\x03\x00\x00\x00\xE9\x03\x00\x00", 8));  // 3 frames, score 1001
    // Sub-stage column 0, row 1 (100.5) follows row 0 (0.5); column 1 starts after 14 rows.
    EXPECT_EQ(bytes.substr(116, 8), std::string("\x00\x00\x00\x3F\x00\x00\xC9\x42", 8));
    EXPECT_EQ(bytes.substr(116 + 14 * 4, 4), std::string("\x00\x00\xC0\x3F", 4));  // 1.5
    // The table has 14 rows and 20 columns, 280 floats in all, and starts at 24 + 84 + 8 = 116.
    const size_t settings = 116 + 280 * 4;
    EXPECT_EQ(bytes.substr(settings, 8), std::string("\x01\x00\x00\x00\x20\x00\x00\x00", 8));
    EXPECT_EQ(bytes.substr(settings + 36, 5), std::string("\x04") + "demo");
    // Sums the parts before the first of the processor and system texts: file header, scalars,
    // frames and score, table, settings with the scene name, and the fixed-size system blocks.
    const size_t texts = 24 + 84 + 8 + 1120 + 32 + 4 + 5 + 32 + 48 + 48;
    EXPECT_EQ(bytes.substr(texts, 11), std::string("\x0A") + "Test CPU 1");
    // Five texts, each with its length byte, and then the timeline. Only the 3 rendered frames are
    // stored, not the whole array, so the size of an entry depends on FramesRendered.
    EXPECT_EQ(bytes.size(), texts + 11 + 27 + 13 + 6 + 11 + 3 * 4);
}

TEST_F(DatabaseFileTest, RoundTripKeepsEveryFieldAndTheOrder) {
    std::vector<std::unique_ptr<CBenchData>> records;
    // The timelines have 4, 10000 and 6 frames, so the longest possible one stands between two
    // short ones and a wrong length would upset the entry after it.
    for (int n = 0; n < 3; ++n) records.push_back(SampleRecord(n, n == 1 ? 10000 : 4 + n));
    records[2]->Comment = std::string(70000, 'c');      // 32-bit length
    records[1]->System.OSName = std::string(300, 'o');  // 16-bit length
    // An empty text has to come back empty and not as the "N/A" of a field that was absent.
    records[0]->Settings.ActSceneName = "";
    for (auto& r : records) db_->AddDatabaseEntry(*r);
    EXPECT_TRUE(db_->IsModified());
    ASSERT_TRUE(db_->SaveDatabase(Work()));
    EXPECT_FALSE(db_->IsModified());
    Reload();
    EXPECT_TRUE(browser_test::Boxes().empty());
    ASSERT_EQ(db_->GetEntryCount(), 3);
    EXPECT_FALSE(db_->IsModified());
    EXPECT_FALSE(db_->IsConverted());
    EXPECT_EQ(db_->GetVersion(), "Database-File V1.12");
    int i = 0;
    for (const CDatabaseEntry* e = db_->First(); e; e = e->Next, ++i) {
        EXPECT_TRUE(e->Record() == *records[i]) << i;
        // Comment and Date take no part in the equality above, so they need checks of their own.
        EXPECT_EQ(e->Comment, records[i]->Comment);
        EXPECT_EQ(e->Date, records[i]->Date);
        EXPECT_EQ(e->ID, 8000 + i);
        EXPECT_EQ(e->Index, i);
        EXPECT_FALSE(e->IsNew);
    }
    EXPECT_EQ(i, 3);
}

TEST_F(DatabaseFileTest, OlderVersionsConvertAsTheirLayoutSays) {
    for (int minor = 3; minor <= 11; ++minor) {
        // Each version starts with no recorded boxes, since the checks below expect exactly one
        // per pass.
        browser_test::StartHost();
        auto r = SampleRecord(minor, 4);  // frames 20+..., stored rates differ from the timeline's
        r->Timeline[0] = 40;
        r->Timeline[1] = 20;
        r->Timeline[2] = 50;
        r->Timeline[3] = 50;
        // The four times add up to 160. Recomputed, that gives an average of 1000 / (160 / 4) =
        // 25, clearly apart from the stored rate of 1 set next.
        r->AllFrameTime = 160;
        r->AvgFPS = 1;
        r->System.L2Cache.UopCache = 1;
        // Two entries, because a field read with the wrong size in the first would shift the
        // second. The check of e->Next further down catches that.
        const std::vector<std::string> entries = {EntryBytes(*r, minor), EntryBytes(*r, minor)};
        WriteDb(FileBytes(VersionText(minor), 2, entries));
        Reload();
        const std::string what = VersionText(minor);
        ASSERT_EQ(db_->GetEntryCount(), 2) << what;
        EXPECT_TRUE(db_->IsConverted()) << what;
        const CDatabaseEntry* e = db_->First();
        // Each line names the first version that stores the field. Before it the loaded entry
        // holds the default, 0 for flags and "N/A" for the scene name.
        EXPECT_EQ(e->System.L1CodeCache.UopCache, minor >= 7 ? 1 : 0) << what;
        EXPECT_EQ(e->System.L2Cache.UopCache, minor >= 7 ? 1 : 0) << what;
        EXPECT_EQ(e->System.Has3DNowExt, minor >= 9 ? 1 : 0) << what;
        EXPECT_EQ(e->Settings.Radiosity, minor >= 10 ? 1 : 0) << what;
        EXPECT_EQ(e->Settings.ActSceneName, minor >= 10 ? "demo" : "N/A") << what;
        // V1.11 keeps its stored rates. Older files get theirs from the timeline: shortest frame
        // 20, so MaxFPS is 1000 / 20 = 50.
        EXPECT_EQ(e->AvgFPS, minor >= 11 ? 1.0f : 25.0f) << what;
        EXPECT_EQ(e->MinFrameTime, minor >= 11 ? r->MinFrameTime : 20.0f) << what;
        EXPECT_EQ(e->MaxFPS, minor >= 11 ? r->MaxFPS : 50.0f) << what;
        EXPECT_EQ(e->Score, r->Score) << what;  // never recomputed
        // None of these versions brings sub-stage times, so the table stays at zero even though
        // the sample record has values in it.
        EXPECT_EQ(e->SubStageTimes[3][4], 0.0f) << what;
        EXPECT_EQ(e->Comment, r->Comment) << what;
        EXPECT_EQ(e->Date, r->Date) << what;  // the dropped text of the oldest three is passed over
        EXPECT_EQ(e->Timeline[3], 50.0f) << what;
        EXPECT_EQ(e->Next->Timeline[3], 50.0f) << what;
        // Rewritten at once in the current version, and said so.
        EXPECT_EQ(DbBytes().substr(0, 20), std::string("\x13") + "Database-File V1.12") << what;
        ASSERT_EQ(browser_test::Boxes().size(), 1u) << what;
        // Cuts off the 14 characters of "Database-File " and leaves the short version name that
        // the box shows.
        const std::string old = what.substr(14);
        EXPECT_EQ(browser_test::Boxes()[0].text,
                  "Changed Database format,\nconversion successful  (" + old + "-->V1.12) !");
        EXPECT_FALSE(db_->IsModified()) << what;
        // The rewritten file reads back as it is now held.
        CDatabase again(&analyse_);
        again.LoadDatabase(Work());
        ASSERT_EQ(again.GetEntryCount(), 2);
        EXPECT_TRUE(again.First()->Record() == e->Record()) << what;
        EXPECT_FALSE(again.IsConverted());
    }
}

TEST_F(DatabaseFileTest, AnEmptyOlderFileIsNeitherRewrittenNorReported) {
    const std::string file = FileBytes("Database-File V1.05", 0, {});
    WriteDb(file);
    Reload();
    // The flag tells which version was read, not that anything was written. With no entries there
    // is nothing to convert, so the file stays in its old version.
    EXPECT_TRUE(db_->IsConverted());
    EXPECT_EQ(db_->GetEntryCount(), 0);
    EXPECT_TRUE(browser_test::Boxes().empty());
    EXPECT_EQ(DbBytes(), file);
}

TEST_F(DatabaseFileTest, StoredFlagsOtherThanOneLoadAsZero) {
    auto r = SampleRecord(0);
    r->Settings.Shadows = 2;
    r->Settings.AntiAlias = -1;
    r->Settings.Radiosity = 7;
    r->System.HasSSE = 2;
    // 256 has a lowest byte of 0 and a bit set above it. Like 2, -1 and 7 it is not 1 and so loads
    // as 0: these flags are compared with 1, not tested for being non-zero.
    r->System.Has3DNow = 256;
    r->System.HasTSC = 2;             // taken as read
    r->System.L2Cache.UopCache = 5;   // taken as read
    WriteDb(FileBytes("Database-File V1.12", 1, {EntryBytes(*r, 12)}));
    Reload();
    ASSERT_EQ(db_->GetEntryCount(), 1);
    const CDatabaseEntry* e = db_->First();
    EXPECT_EQ(e->Settings.Shadows, 0);
    EXPECT_EQ(e->Settings.AntiAlias, 0);
    EXPECT_EQ(e->Settings.Radiosity, 0);
    EXPECT_EQ(e->Settings.Reflections, 1);
    EXPECT_EQ(e->System.HasSSE, 0);
    EXPECT_EQ(e->System.Has3DNow, 0);
    EXPECT_EQ(e->System.HasMMX, 1);
    EXPECT_EQ(e->System.HasTSC, 2);
    EXPECT_EQ(e->System.L2Cache.UopCache, 5);
}

TEST_F(DatabaseFileTest, ProcessorNamesAreBroughtUpToDate) {
    auto intel = SampleRecord(0);
    intel->System.Vendor = "GenuineIntel";
    intel->System.Family = 6;
    intel->System.Model = 8;
    // Family, model and brand index together decide the name. It is worked out again on loading
    // and replaces the stored one when the two differ.
    intel->System.BrandIndex = 2;
    intel->System.CPUName = "Intel(r) Processor";
    auto amd = SampleRecord(1);
    amd->System.Vendor = "AuthenticAMD";
    amd->System.Family = 6;
    amd->System.Model = 6;
    amd->System.CPUName = "AMD Athlon(tm) XP";  // already right
    auto unnamed = SampleRecord(2);
    unnamed->System.Vendor = "GenuineIntel";
    unnamed->System.Family = 6;
    unnamed->System.Model = 9;
    // No name is found for this processor, and the stored text must then survive instead of being
    // blanked.
    unnamed->System.CPUName = "kept as stored";
    WriteDb(FileBytes("Database-File V1.12", 3, {EntryBytes(*intel, 12), EntryBytes(*amd, 12), EntryBytes(*unnamed, 12)}));
    Reload();
    ASSERT_EQ(db_->GetEntryCount(), 3);
    EXPECT_EQ(db_->First()->System.CPUName, "Intel(r) Pentium(r) III");
    EXPECT_EQ(db_->First()->Next->System.CPUName, "AMD Athlon(tm) XP");
    EXPECT_EQ(db_->First()->Next->Next->System.CPUName, "kept as stored");
    // One box for the whole file, although three entries were looked at and one was changed.
    ASSERT_EQ(browser_test::Boxes().size(), 1u);
    EXPECT_EQ(browser_test::Boxes()[0].text, "Database update successful");
    Reload();  // saved: nothing more to update
    EXPECT_EQ(db_->First()->System.CPUName, "Intel(r) Pentium(r) III");
    EXPECT_EQ(browser_test::Boxes().size(), 1u);
}

TEST_F(DatabaseFileTest, MissingFileStartsEmptyAndTheFirstSaveCreatesIt) {
    // Removes the folder as well, so the first save has to create both the folder and the file.
    std::filesystem::remove_all(Path("Data"));
    db_->LoadDatabase(Work());
    EXPECT_EQ(db_->GetEntryCount(), 0);
    ASSERT_EQ(browser_test::Boxes().size(), 1u);
    EXPECT_EQ(browser_test::Boxes()[0].text, "Couldn't read: " + DbPath() + " !");
    // A missing file is not an incomplete load: there is nothing on disk that a save could
    // destroy. An empty file, in contrast, does count as incomplete.
    EXPECT_FALSE(db_->IsLoadIncomplete());
    db_->AddDatabaseEntry(*SampleRecord(0));
    ASSERT_TRUE(db_->SaveDatabase(Work()));
    EXPECT_EQ(DbBytes().substr(0, 20), std::string("\x13") + "Database-File V1.12");
    // No temporary is left; the lock file of the saves stays for the next one.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Path("Data"))) names.push_back(e.path().filename());
    // The order of a directory iterator is unspecified, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Database.ldb", "Database.ldb.lock"}));
}

TEST_F(DatabaseFileTest, AFailedSaveIsReportedAndKeepsTheOldFile) {
    WriteDb(FileBytes("Database-File V1.12", 1, {EntryBytes(*SampleRecord(0), 12)}));
    Reload();
    const std::string before = DbBytes();
    db_->AddDatabaseEntry(*SampleRecord(1));
    // The lock of the save cannot be taken: a folder stands in the lock file's place, and
    // the box names it and the reason.
    std::filesystem::create_directories(Path("Data/Database.ldb.lock/x"));
    EXPECT_FALSE(db_->SaveDatabase(Work()));
    EXPECT_TRUE(db_->IsModified());
    ASSERT_EQ(browser_test::Boxes().size(), 1u);
    EXPECT_EQ(browser_test::Boxes()[0].text, "Couldn't write: " + DbPath() + ".lock (Is a directory) !");
    EXPECT_EQ(DbBytes(), before);
    // A work folder whose "Data" is a file.
    std::filesystem::remove_all(Path("Data"));
    // With a file in place of the folder, neither the lock nor the database can be created below
    // it.
    WriteBytes("Data", "not a folder");
    EXPECT_FALSE(db_->SaveDatabase(Work()));
    EXPECT_TRUE(db_->IsModified());
}

namespace {
// Files of this process may not grow past a few bytes while it lives.
class FileSizeLimit {
public:
    // Lowers only the soft limit and keeps the hard one, since an unprivileged process could not
    // raise that again. SIGXFSZ has to be ignored before the limit takes hold: by default it ends
    // the process, while an ignored signal lets the write fail with EFBIG.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &r);
    }
    // Restores the old limit and sets the signal back to its default. The limit holds for the
    // whole process, so objects of this class should live in a narrow scope around the call under
    // test.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit old_{};
};
}  // namespace

// Once the file is open, a failed write is told by the system's message; a converted file
// whose rewrite fails says so and not that the conversion succeeded.
TEST_F(DatabaseFileTest, AWriteErrorIsToldByTheSystemsMessage) {
    const std::string tooLarge = "Couldn't write: " + DbPath() + " (" + std::string(std::strerror(EFBIG)) + ") !";
    WriteDb(FileBytes("Database-File V1.12", 1, {EntryBytes(*SampleRecord(0), 12)}));
    Reload();
    const std::string before = DbBytes();
    db_->AddDatabaseEntry(*SampleRecord(1));
    {
        // 64 bytes hold the 24 of the file header but not a whole entry, so opening succeeds and
        // the failure comes while writing.
        FileSizeLimit limit(64);
        EXPECT_FALSE(db_->SaveDatabase(Work()));
    }
    EXPECT_TRUE(db_->IsModified());
    ASSERT_EQ(browser_test::Boxes().size(), 1u);
    EXPECT_EQ(browser_test::Boxes()[0].text, tooLarge);
    EXPECT_EQ(DbBytes(), before);

    browser_test::StartHost();
    const std::string old = FileBytes(VersionText(9), 1, {EntryBytes(*SampleRecord(0, 4), 9)});
    WriteDb(old);
    {
        // Reading is not affected by the limit. The old file loads and converts in memory, and
        // only the rewrite that follows fails. That is why IsConverted is true below while the
        // file on disk still has its V1.09 bytes.
        FileSizeLimit limit(64);
        Reload();
    }
    EXPECT_TRUE(db_->IsConverted());
    ASSERT_EQ(browser_test::Boxes().size(), 1u);
    EXPECT_EQ(browser_test::Boxes()[0].text, tooLarge);
    EXPECT_EQ(DbBytes(), old);
}

// Damaged and foreign files: a clear report, the entries read before the damage, no
// rewrite of the file, and the file kept aside when a save replaces it later.
TEST_F(DatabaseFileTest, BadFilesAreReportedAndNeverLost) {
    auto a = SampleRecord(0, 3), b = SampleRecord(1, 3);
    const std::string good = FileBytes("Database-File V1.12", 2, {EntryBytes(*a, 12), EntryBytes(*b, 12)});
    // The count says 2 but a single entry is written, so the size of this file is the offset at
    // which the first entry of good ends.
    const size_t firstEnd = FileBytes("Database-File V1.12", 2, {EntryBytes(*a, 12)}).size();
    auto longText = SampleRecord(0, 3);
    longText->Comment = std::string(300, 'x');
    const std::string withLong = FileBytes("Database-File V1.12", 1, {EntryBytes(*longText, 12)});
    // A length of 300 does not fit the single length byte, so the text is preceded by 0xFF and two
    // bytes. The table below replaces these three to make lengths that run past the end of the
    // file.
    const size_t commentAt = withLong.find(std::string(300, 'x')) - 3;  // 0xFF and 16 bits before it
    const std::string ea = EntryBytes(*a, 12), eb = EntryBytes(*b, 12), ec = EntryBytes(*SampleRecord(2, 3), 12),
                      ed = EntryBytes(*SampleRecord(3, 3), 12);
    // Takes the entry by value, so the patched copy leaves ea, eb and ec as they are for the other
    // rows.
    auto Frames = [](std::string entry, int32_t frames) {
        std::memcpy(&entry[84], &frames, 4);
        return entry;
    };
    auto z = SampleRecord(4, 2);
    z->Timeline[0] = 0;
    // Written as V1.10, the newest version whose rates are recomputed on loading. From V1.11 on
    // they are taken as stored.
    const std::string zero = EntryBytes(*z, 10);
    struct Case {
        const char* what;
        std::string file;
        int entries;
        std::string box;  // the start of the one box shown
    } cases[] = {
        {"cut inside the version", good.substr(0, 10), 0, "Couldn't read: "},
        {"cut inside the count", good.substr(0, 22), 0, "Couldn't read: "},
        {"cut inside the first entry", good.substr(0, 500), 0, "Couldn't read: "},
        {"cut inside the second entry's timeline", good.substr(0, good.size() - 2), 1, "Couldn't read: "},
        {"cut right after the first entry", good.substr(0, firstEnd), 1, "Couldn't read: "},
        {"count beyond the entries present", FileBytes("Database-File V1.12", 2000000000, {EntryBytes(*a, 12)}), 1,
         "Couldn't read: "},
        {"negative count", FileBytes("Database-File V1.12", -1, {EntryBytes(*a, 12)}), 1,
         "Couldn't read: " + DbPath() + " (its count of entries is -1, but it holds more: 1 more entry was read) !"},
        // A count below the entries held: every entry is read, the file is damage all the same.
        {"count 2 short", FileBytes("Database-File V1.12", 2, {ea, eb, ec, ed}), 4,
         "Couldn't read: " + DbPath() + " (its count of entries is 2, but it holds more: 2 more entries were read) !"},
        {"count 0", FileBytes("Database-File V1.12", 0, {ea, eb}), 2,
         "Couldn't read: " + DbPath() + " (its count of entries is 0, but it holds more: 2 more entries were read) !"},
        {"count 1 short, then a cut entry", FileBytes("Database-File V1.12", 1, {ea, eb, ec.substr(0, 100)}), 2,
         "Couldn't read: " + DbPath() +
             " (its count of entries is 1, but it holds more: 1 more entry was read, then: unexpected end of file) !"},
        {"bytes after the last entry", FileBytes("Database-File V1.12", 2, {ea, eb}) + "x", 2,
         "Couldn't read: " + DbPath() +
             " (its count of entries is 2, but it holds more: 0 more entries were read, then: unexpected end of "
             "file) !"},
        // An entry whose timeline length cannot be: the entries before it are what can be read.
        {"FramesRendered above 10000", FileBytes("Database-File V1.12", 3, {ea, Frames(eb, 10001), ec}), 1,
         "Couldn't read: " + DbPath() + " (entry 2 has FramesRendered=10001, at most 10000 can be) !"},
        {"FramesRendered negative", FileBytes("Database-File V1.12", 3, {ea, eb, Frames(ec, -1)}), 2,
         "Couldn't read: " + DbPath() + " (entry 3 has FramesRendered=-1, at most 10000 can be) !"},
        {"FramesRendered of 2000000000", FileBytes("Database-File V1.12", 1, {Frames(ea, 2000000000)}), 0,
         "Couldn't read: " + DbPath() + " (entry 1 has FramesRendered=2000000000, at most 10000 can be) !"},
        {"an old entry without frame rates", FileBytes("Database-File V1.10", 2, {EntryBytes(*a, 10), zero}), 1,
         "Couldn't read: " + DbPath() + " (entry 2 has a frame time of 0 and cannot be converted) !"},
        {"a later version", FileBytes("Database-File V1.13", 1, {EntryBytes(*a, 12)}), 0,
         "Database: Not supported version of database file !"},
        {"a version in another case", FileBytes("database-file v1.12", 1, {EntryBytes(*a, 12)}), 0,
         "Database: Not supported version of database file !"},
        {"16-bit text length beyond the file",
         withLong.substr(0, commentAt) + std::string("\xFF\x00\xF0", 3) + withLong.substr(commentAt + 3), 0,
         "Couldn't read: "},
        {"32-bit text length beyond the file",
         withLong.substr(0, commentAt) + std::string("\xFF\xFF\xFF\x00\x00\x00\x10", 7) +
             withLong.substr(commentAt + 3),
         0, "Couldn't read: "},
        {"an empty file", "", 0, "Couldn't read: "},
    };
    // Each row runs through the same course: load the bad file, check the report and that the file
    // is unchanged, save, and check that the old bytes are in the .bak and the new file loads.
    for (const Case& c : cases) {
        browser_test::StartHost();
        WriteDb(c.file);
        Reload();
        EXPECT_EQ(db_->GetEntryCount(), c.entries) << c.what;
        ASSERT_EQ(browser_test::Boxes().size(), 1u) << c.what;
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix. Rows with a full text in box are held to it from the first character on.
        EXPECT_EQ(browser_test::Boxes()[0].text.rfind(c.box, 0), 0u) << c.what << ": " << browser_test::Boxes()[0].text;
        EXPECT_TRUE(db_->IsLoadIncomplete()) << c.what;
        EXPECT_EQ(DbBytes(), c.file) << c.what;
        EXPECT_FALSE(db_->IsModified()) << c.what;
        // Saving keeps the damaged file aside and says where.
        db_->AddDatabaseEntry(*SampleRecord(5));
        ASSERT_TRUE(db_->SaveDatabase(Work())) << c.what;
        EXPECT_EQ(ReadBytes("Data/Database.ldb.bak"), c.file) << c.what;
        ASSERT_EQ(browser_test::Boxes().size(), 2u) << c.what;
        EXPECT_EQ(browser_test::Boxes()[1].text,
                  "Database: the file that could not be read is kept as " + DbPath() + ".bak !");
        // The new file holds the entries that could be read plus the one added, and it no longer
        // counts as incomplete.
        CDatabase saved(&analyse_);
        saved.LoadDatabase(Work());
        EXPECT_EQ(saved.GetEntryCount(), c.entries + 1) << c.what;
        EXPECT_FALSE(saved.IsLoadIncomplete());
        // A second save has nothing more to keep.
        ASSERT_TRUE(db_->SaveDatabase(Work()));
        EXPECT_FALSE(std::filesystem::exists(Path("Data/Database.ldb.bak2"))) << c.what;
        // Clears the name for the next row, which expects its own backup at the same path.
        std::filesystem::remove(Path("Data/Database.ldb.bak"));
    }
}

TEST_F(DatabaseFileTest, EveryTruncationOfAFileIsHandled) {
    auto a = SampleRecord(0, 2);
    auto b = SampleRecord(1, 2);
    b->Comment = std::string(300, 'x');
    const std::string good = FileBytes("Database-File V1.07", 2, {EntryBytes(*a, 7), EntryBytes(*b, 7)});
    // Steps of 7 bytes share no factor with the 4-byte fields, so the cuts fall at each position
    // within a number as well as inside texts. The loop starts at 0, an empty file, and ends
    // before the full length, so the second entry is incomplete in each pass and at most one is
    // loaded.
    for (size_t n = 0; n < good.size(); n += 7) {
        browser_test::StartHost();
        WriteDb(good.substr(0, n));
        Reload();
        EXPECT_LE(db_->GetEntryCount(), 1) << n;
        ASSERT_EQ(browser_test::Boxes().size(), 1u) << n;
        EXPECT_EQ(browser_test::Boxes()[0].text.rfind("Couldn't read: ", 0), 0u) << n;
        // V1.07 would be rewritten in the current version if it loaded whole. A cut file must not
        // be, or the missing part would be gone for good.
        EXPECT_EQ(DbBytes(), good.substr(0, n)) << n;  // never rewritten
    }
}

TEST_F(DatabaseFileTest, TenThousandFramesAreAnEntry) {
    // The limit is inclusive: 10000 frames fill the timeline up to index 9999, and 10001 is the
    // first count refused.
    auto full = SampleRecord(0, 10000);
    WriteDb(FileBytes("Database-File V1.12", 1, {EntryBytes(*full, 12)}));
    Reload();
    ASSERT_EQ(db_->GetEntryCount(), 1);
    EXPECT_EQ(db_->First()->Timeline[9999], full->Timeline[9999]);
    EXPECT_TRUE(browser_test::Boxes().empty());
}
