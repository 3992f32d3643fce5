// The database list: cell texts, numbering, sort modes and header marks, comments in
// Windows-1252, and a full database.
#include <fstream>

#include "host/sdl/ui/ui_window.h"
#include "ui_fixture.h"

using namespace ui_test;

namespace {

// Each test writes a log and a database into the work folder, opens the main dialog on them and
// compares what the list shows as plain strings. OpenWith comes before any use of the list and
// leaves the filter off; Column and RowOf then read rows by what they show, so a test can follow
// entries through sorting and filtering. Cell texts hold Windows-1252 bytes, not UTF-8.
class DatabaseList : public UiTest {
protected:
    // Both files must be on disk before Open() reads them. A failed ASSERT in here leaves only
    // this helper, so the calling test still runs on.
    void OpenWith(const std::vector<CBenchData>& recs) {
        WriteLog();
        WriteDatabase(recs);
        Open();
        List().OnToggleFilter();   // off: every entry listed
        ASSERT_FALSE(dlg_->Database->IsFilterOn());
    }
    // Gives the shown texts of one column from top to bottom, so the processor column (2) serves
    // as a fingerprint of the row order.
    std::vector<std::string> Column(int c) {
        std::vector<std::string> out;
        for (int r = 0; r < List().GetItemCount(); ++r) out.push_back(List().GetItemText(r, c));
        return out;
    }
};

TEST_F(DatabaseList, CellTextsOfOneRow) {
    // -1 marks an unknown memory size or clock and is shown as "N/A". The fifth argument is the
    // frame time in ms: 40 gives 1000 / 40 = 25.00 and 30 gives 33.33.
    CBenchData a = Record("Processor A", 1234, 1024, 768, 40);
    a.System.MemoryMB = -1;
    CBenchData b = Record("Processor B", -1, 1600, 1200, 30);
    OpenWith({a, b});
    ASSERT_EQ(List().GetItemCount(), 2);
    const int ra = RowOf("Processor A"), rb = RowOf("Processor B");
    EXPECT_EQ(List().GetItemText(ra, 0), "001/002 ");
    EXPECT_EQ(List().GetItemText(ra, 1), "demo");
    EXPECT_EQ(List().GetItemText(ra, 2), "Processor A");
    // The clock is shown in steps of ten: 1234 becomes "1230".
    EXPECT_EQ(List().GetItemText(ra, 3), "1230");
    // A height one digit short gets two extra spaces, so "768" has three before it where "1200"
    // has one.
    EXPECT_EQ(List().GetItemText(ra, 4), "1024 x   768");
    EXPECT_EQ(List().GetItemText(ra, 5), "25.00");
    EXPECT_EQ(List().GetItemText(ra, 6), "N/A");
    EXPECT_EQ(List().GetItemText(rb, 3), "N/A");
    EXPECT_EQ(List().GetItemText(rb, 4), "1600 x 1200");
    EXPECT_EQ(List().GetItemText(rb, 5), "33.33");
    EXPECT_EQ(List().Columns[3].text, "~MHz");
    EXPECT_EQ(List().Columns[0].text, "Entry");
    EXPECT_EQ(List().Rows[size_t(ra)].image, 0);   // from the file
}

TEST_F(DatabaseList, NumbersCountEveryEntryAndSkipFilteredOnes) {
    std::vector<CBenchData> recs;
    // Odd i gets 640 x 480, so the entries numbered 2, 4, up to 12 pass the filter, six in all.
    // They keep their numbers and the total of 12.
    for (int i = 0; i < 12; ++i) recs.push_back(Record("cpu" + std::to_string(i), 1000, i % 2 ? 640 : 800, 480, 40));
    OpenWith(recs);
    std::vector<std::string> first = Column(0);
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(first[0], "001/012 ");
    EXPECT_EQ(first[11], "012/012 ");
    List().OnToggleFilter();   // on: the 640 x 480 entries only
    first = Column(0);
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(first[0], "002/012 ");
    EXPECT_EQ(first[1], "004/012 ");
}

TEST_F(DatabaseList, ColumnClicksToggleTheSortModeAndTheHeaderMark) {
    OpenWith({Record("b", 1000, 640, 480, 40), Record("a", 1000, 640, 480, 20), Record("c", 1000, 640, 480, 40)});
    struct Case {
        int column, mode;
        int markColumn, mark;
    };
    // The cases build on each other: the second click in a row on a column moves from its even
    // mode to the odd one, and another column starts at its even mode again. The mark is the
    // mode's lowest bit. Modes don't follow column order: column 6 has 10, column 4 has 12.
    const Case cases[] = {{5, 14, 5, 0}, {5, 15, 5, 1}, {6, 10, 6, 0}, {6, 11, 6, 1},
                          {4, 12, 4, 0}, {0, 2, 0, 0},  {0, 3, 0, 1},  {7, 16, 7, 0}};
    for (const Case& c : cases) {
        List().OnColumnClick(c.column);
        EXPECT_EQ(List().SortMode, c.mode);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(List().Columns[size_t(k)].image, k == c.markColumn ? c.mark : -1) << c.column << " " << k;
    }
    EXPECT_TRUE(List().Columns[7].imageOnRight);    // left-aligned column
    EXPECT_FALSE(List().Columns[5].imageOnRight);
    // The columns are 0 to 7, so 8 is the first index past them.
    EXPECT_THROW(List().OnColumnClick(8), CError);
}

TEST_F(DatabaseList, SortingByRateDescendingBreaksTiesBySceneThenProcessor) {
    OpenWith({Record("b", 1000, 640, 480, 40, 100, "alpha"), Record("a", 1000, 640, 480, 20),
              Record("c", 1000, 640, 480, 40, 100, "alpha"), Record("d", 1000, 640, 480, 40, 100, "beta")});
    List().OnColumnClick(5);
    // Three entries run at 25 frames per second and "a" at 50, so the first click sorts upwards.
    // Scene "alpha" goes before "beta", and within "alpha" the processor decides.
    EXPECT_EQ(Column(2), (std::vector<std::string>{"b", "c", "d", "a"}));
    List().OnColumnClick(5);
    // The tie-breaks turn round too: this is the exact reverse, which a stable sort on the rate
    // alone would not give.
    EXPECT_EQ(Column(2), (std::vector<std::string>{"a", "d", "c", "b"}));
    List().OnColumnClick(2);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"a", "b", "c", "d"}));
    // The sort holds over a refill.
    List().FillList();
    EXPECT_EQ(Column(2), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(DatabaseList, SortFunctionRejectsModesOutsideTheRange) {
    CEntryDesc a, b;
    // Valid modes run from 2 to 17; these two calls try the neighbours on either side.
    EXPECT_THROW(CDatabaseList::MySortFunc(&a, &b, 1), CError);
    EXPECT_THROW(CDatabaseList::MySortFunc(&a, &b, 18), CError);
    a.MemoryMB = 1;
    // Only the memory size differs between the two entries, and the odd mode gives the even mode's
    // result with its sign changed.
    EXPECT_EQ(CDatabaseList::MySortFunc(&a, &b, 10), 1);
    EXPECT_EQ(CDatabaseList::MySortFunc(&a, &b, 11), -1);
    EXPECT_THROW(CDatabaseList::CompareItems(&a, &b, 0, 2), CError);
}

TEST_F(DatabaseList, TextsSortByTheirBytesInTheCodePage) {
    // The literal is split because "b" and "e" are hex digits and would otherwise be taken into
    // the \x escape.
    CBenchData u = Record("\xDC" "ber", 1000, 640, 480, 40);   // "Über" in Windows-1252
    OpenWith({u, Record("Zeta", 1000, 640, 480, 40), Record("Alpha", 1000, 640, 480, 40)});
    List().OnColumnClick(2);
    // 0xDC counts as 220 and comes after "Z" (90). Compared as a signed char it would be -36 and
    // come first.
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Alpha", "Zeta", "\xDC" "ber"}));
    EXPECT_EQ(host::ui::Cp1252ToUtf8(Column(2)[2]), "\xC3\x9C" "ber");
}

TEST_F(DatabaseList, EditedCommentsGoBackInWindows1252) {
    OpenWith({Record("one", 1000, 640, 480, 40)});
    List().ClickItem(0);
    std::string offered;
    // The user types UTF-8 into the window; the edit keeps the code page's bytes.
    SetModalRunner([&](CDialog& d) {
        offered = d.GetDlgItemText(IDC_COMMENT);
        // The euro sign shrinks from three UTF-8 bytes to the single byte 0x80.
        d.SetDlgItemText(IDC_COMMENT, host::ui::Utf8ToCp1252("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC 5"));
        d.OnOK();
    });
    List().OnEditComment();
    EXPECT_EQ(offered, "one");
    const std::string expect = "Gr\xFC\xDF" "e \x80 5";
    EXPECT_EQ(dlg_->Database->First()->Comment, expect);
    EXPECT_EQ(List().GetItemText(0, 7), expect);
    EXPECT_TRUE(dlg_->Database->IsModified());
    dlg_->OnCommand(IDC_EXIT_SAVE);
    const std::string file = ReadBytes("Data/Database.ldb");
    // The file keeps a length byte before the text, here 9, so a comment stored as UTF-8 would
    // fail on both the length and the bytes.
    EXPECT_NE(file.find(char(expect.size()) + expect), std::string::npos);

    // Cancel keeps the old text and tells nothing.
    Open();
    // The save and the reopening give a database that counts as unmodified, so the last check can
    // tell whether the cancelled edit touched it.
    List().OnToggleFilter();
    List().ClickItem(0);
    SetModalRunner([](CDialog& d) {
        d.SetDlgItemText(IDC_COMMENT, "changed");
        d.OnCancel();
    });
    List().OnEditComment();
    EXPECT_EQ(dlg_->Database->First()->Comment, expect);
    EXPECT_FALSE(dlg_->Database->IsModified());
}

TEST_F(DatabaseList, AFullDatabaseListsAndSortsEveryEntry) {
    std::vector<CBenchData> recs;
    // The multiplication scatters the clocks over 500 to 3499, so the file order is not already
    // sorted. Every clock is known, which the stoi calls below need: "N/A" would make them throw.
    for (int i = 0; i < MaxDatabaseEntries; ++i)
        recs.push_back(Record("cpu" + std::to_string(i % 37), 500 + (i * 7919) % 3000, 640, 480, 10.0f + float(i % 50), 10));
    OpenWith(recs);
    ASSERT_EQ(List().GetItemCount(), 999);
    EXPECT_EQ(List().GetItemText(998, 0), "999/999 ");
    List().OnColumnClick(3);
    for (int r = 1; r < 999; ++r)
        ASSERT_LE(std::stoi(List().GetItemText(r - 1, 3)), std::stoi(List().GetItemText(r, 3)));
    List().ClickItem(500);
    // After the sort, row 500 is no longer entry 500. The row's data pointer leads to the entry,
    // and the reference must follow its EntryID.
    EXPECT_EQ(dlg_->RefID, static_cast<const CEntryDesc*>(List().GetItemData(500))->EntryID);
    // The limit: one more is refused with the box.
    dlg_->OnCommand(IDC_ADD);
    EXPECT_EQ(dlg_->Database->GetEntryCount(), 999);
    // back() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), "Database: Max amount of entrys in database reached !");
}

}  // namespace
