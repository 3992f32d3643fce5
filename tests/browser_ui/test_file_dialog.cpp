// The open-file dialog of the window: folders open on a click, files matching the
// pattern are offered, OK gives the path, and an import goes through it.
#include "ui/FileDialog.h"
#include "ui_fixture.h"

using namespace ui_test;

namespace {

// The first two tests drive a CFileDialog directly, without a modal loop, by clicking rows, typing
// names and pressing OK; the last reaches it through the main dialog's import command. The list
// and the name field hold Windows-1252 text, while the resulting path is UTF-8 as on disk.
class FileDialog : public UiTest {
protected:
    // Runs even when an ASSERT ended the test, so the in-window setting does not carry over to
    // later tests.
    void TearDown() override {
        SetFileDialogInWindow(false);
        UiTest::TearDown();
    }
    std::vector<std::string> Shown(const CFileDialog& d) {
        std::vector<std::string> out;
        for (int r = 0; r < d.List.GetItemCount(); ++r) out.push_back(d.List.GetItemText(r, 0));
        return out;
    }
};

TEST_F(FileDialog, ListsFoldersAndMatchingFilesAndOpensFolders) {
    WriteBytes("pick/b.LDB", "x");
    WriteBytes("pick/a.ldb", "x");
    WriteBytes("pick/notes.txt", "x");
    WriteBytes("pick/sub/c.ldb", "x");
    WriteBytes("pick/M\xC3\xBCller.ldb", "x");   // a UTF-8 name
    CFileDialog d(nullptr, "Import Database", Path("pick").string(), "*.ldb");
    // The test takes the place of the modal loop here: it marks the dialog as created, then has it
    // fill its list.
    d.SetCreated(true);
    d.OnInitDialog();
    // Folders come first, then files in byte order, capitals before small letters. The pattern
    // ignores case, so "b.LDB" is listed and "notes.txt" is not.
    EXPECT_EQ(Shown(d), (std::vector<std::string>{"../", "sub/", "M\xFCller.ldb", "a.ldb", "b.LDB"}));
    d.List.ClickItem(1);   // into "sub"
    EXPECT_EQ(Shown(d), (std::vector<std::string>{"../", "c.ldb"}));
    d.List.ClickItem(0);   // back up
    EXPECT_EQ(d.Folder, Path("pick").string());
    d.List.ClickItem(2);
    EXPECT_EQ(d.GetDlgItemText(IDC_FILE_NAME), "M\xFCller.ldb");
    d.OnOK();
    EXPECT_TRUE(d.IsEnded());
    // The name field holds one byte for the umlaut (FC), but the path needs the two UTF-8 bytes
    // (C3 BC) to name the real file.
    EXPECT_EQ(d.GetPathName(), Path("pick").string() + "/M\xC3\xBCller.ldb");
}

TEST_F(FileDialog, TypedFolderOpensAndEmptyNameIsNoAnswer) {
    WriteBytes("pick/sub/c.ldb", "x");
    CFileDialog d(nullptr, "t", Path("pick").string(), "*.ldb");
    d.SetCreated(true);
    d.OnInitDialog();
    // OK with nothing typed leaves the dialog open.
    d.OnOK();
    EXPECT_FALSE(d.IsEnded());
    d.SetDlgItemText(IDC_FILE_NAME, "sub");
    d.OnOK();
    EXPECT_FALSE(d.IsEnded());
    // The typed name was taken relative to the folder shown, and OK moved there instead of ending
    // the dialog.
    EXPECT_EQ(d.Folder, Path("pick/sub").string());
}

TEST_F(FileDialog, ImportInTheWindowReadsTheChosenFile) {
    WriteLog();
    WriteDatabase({Record("b", 1000, 640, 480, 30)});
    // WriteDatabase writes to Data/Database.ldb, so the first database must be moved aside before
    // the second is written.
    std::filesystem::rename(Path("Data/Database.ldb"), Path("other.ldb"));
    WriteDatabase({Record("a", 1000, 640, 480, 40)});
    CMainDLG& d = Open();
    SetFileDialogInWindow(true);
    std::string title;
    SetModalRunner([&](CDialog& dlg) {
        title = dlg.GetWindowText();
        // The cast is unchecked, so the runner may only be handed the file dialog while it is
        // installed.
        auto& fd = static_cast<CFileDialog&>(dlg);
        fd.Browse(Work());
        fd.SetDlgItemText(IDC_FILE_NAME, "other.ldb");
        fd.OnOK();
    });
    d.OnCommand(IDC_IMPORT);
    EXPECT_EQ(title, "Import Database");
    EXPECT_EQ(d.Database->GetEntryCount(), 2);
    EXPECT_EQ(BoxTexts().back(), "1 Entry(s) imported !");
    SetModalRunner([](CDialog& dlg) { dlg.OnCancel(); });
    // Clears the box of the first import, so the check for no boxes covers the cancelled one
    // alone.
    host::headless::Reset();
    d.OnCommand(IDC_IMPORT);
    EXPECT_EQ(d.Database->GetEntryCount(), 2);
    EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
