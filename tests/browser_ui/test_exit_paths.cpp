// The ways out of the browser and its Yes/No questions: Escape in a Yes/No box presses
// nothing (the box stays, nothing is saved or removed), and a save on the way out that
// fails leaves the browser open to be mended and saved again, or ends it with a status
// other than 0.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "model/AppBox.h"
#include "ui/App.h"
#include "ui/MessageBoxDlg.h"
#include "ui_fixture.h"

using namespace ui_test;
using host::IDNO;
using host::IDYES;

namespace {

const char* const kExitQuestion = "Database changed !\nExit without saving ?";

// The entries of the work folder's database file, read as the browser reads it.
int EntriesOnDisk(const std::string& work, ScriptedProbe* probe) {
    CSystemAnalyse analyse(probe);
    CDatabase db(&analyse);
    db.LoadDatabase(work);
    return db.GetEntryCount();
}

bool HasBackup(const std::filesystem::path& data) {
    for (const auto& e : std::filesystem::directory_iterator(data))
        if (e.path().filename().string().find(".bak") != std::string::npos) return true;
    return false;
}

// The ways a save can fail, each made so that it fails for root as well, and mended again.
struct Failure {
    const char* name;
    void (*make)(const std::filesystem::path& data);
    void (*mend)(const std::filesystem::path& data);
    bool asRootToo;
};
rlimit g_oldLimit;
const Failure kFailures[] = {
    // The process may write files of a few bytes only: every write past them fails
    // ("File too large"), as on a full disk.
    {"file size limit",
     [](const std::filesystem::path&) {
         signal(SIGXFSZ, SIG_IGN);
         getrlimit(RLIMIT_FSIZE, &g_oldLimit);
         rlimit small = g_oldLimit;
         small.rlim_cur = 64;
         setrlimit(RLIMIT_FSIZE, &small);
     },
     [](const std::filesystem::path&) {
         setrlimit(RLIMIT_FSIZE, &g_oldLimit);
         signal(SIGXFSZ, SIG_DFL);
     },
     true},
    // The database's name taken by a folder since the browser read it.
    {"database is a folder",
     [](const std::filesystem::path& data) {
         std::filesystem::rename(data / "Database.ldb", data / "Database.ldb.aside");
         std::filesystem::create_directory(data / "Database.ldb");
     },
     [](const std::filesystem::path& data) {
         std::filesystem::remove(data / "Database.ldb");
         std::filesystem::rename(data / "Database.ldb.aside", data / "Database.ldb");
     },
     true},
    // A folder the user may not write (root may write every folder).
    {"folder not writable", [](const std::filesystem::path& data) { chmod(data.c_str(), 0555); },
     [](const std::filesystem::path& data) { chmod(data.c_str(), 0755); }, false},
};

class ExitPaths : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        WriteLog();
        WriteDatabase({Record("a", 1000, 640, 480, 40)});
        before_ = ReadBytes("Data/Database.ldb");
    }
    std::string before_;
};

// Every way the browser saves on its way out: "Exit and Save", "No" to the question of
// "Exit" and of the window's close box (which is "Exit").
enum class Way { ExitAndSave, ExitNo };

TEST_F(ExitPaths, AFailedSaveKeepsTheBrowserOpenAndASaveAfterMendingTakesTheRun) {
    for (const Failure& f : kFailures)
        for (Way way : {Way::ExitAndSave, Way::ExitNo}) {
            const std::string what = std::string(f.name) + (way == Way::ExitAndSave ? ", Exit and Save" : ", Exit, No");
            if (!f.asRootToo && geteuid() == 0) {
                std::printf("(%s: not tried as root, who may write every folder)\n", what.c_str());
                continue;
            }
            WriteBytes("Data/Database.ldb", before_);
            CMainDLG& d = Open();
            d.OnCommand(IDC_ADD);   // the comment dialog answers OK at once
            ASSERT_EQ(d.Database->GetEntryCount(), 2) << what;
            auto leave = [&] {
                host::headless::Reset();
                if (way == Way::ExitNo) host::headless::ScriptBoxAnswers({IDNO});
                d.OnCommand(way == Way::ExitAndSave ? IDC_EXIT_SAVE : IDC_EXIT);
            };
            f.make(Path("Data"));
            leave();
            f.mend(Path("Data"));
            EXPECT_FALSE(d.IsEnded()) << what;
            EXPECT_TRUE(d.SaveFailed) << what;
            const auto texts = BoxTexts();
            ASSERT_FALSE(texts.empty()) << what;
            EXPECT_EQ(texts.back().rfind("Couldn't write: " + Work() + "/Data/Database.ldb", 0), 0u)
                << what << ": " << texts.back();
            EXPECT_EQ(ReadBytes("Data/Database.ldb"), before_) << what;
            EXPECT_FALSE(HasBackup(Path("Data"))) << what;
            // Mended: the same way out saves the run and ends.
            leave();
            EXPECT_TRUE(d.IsEnded()) << what;
            EXPECT_FALSE(d.SaveFailed) << what;
            EXPECT_EQ(EntriesOnDisk(Work(), &probe_), 2) << what;
        }
}

// A save that took in another program's entries and then failed, made again: each of them
// once, not twice.
TEST_F(ExitPaths, ASaveMadeAgainTakesInAnotherProgramsEntriesOnce) {
    CMainDLG& d = Open();
    d.OnCommand(IDC_ADD);
    // Meanwhile another program saved an entry of its own.
    {
        CSystemAnalyse analyse(&probe_);
        CDatabase other(&analyse);
        other.LoadDatabase(Work());
        other.AddDatabaseEntry(Record("other", 2000, 640, 480, 30));
        ASSERT_TRUE(other.SaveDatabase(Work()));
    }
    kFailures[0].make(Path("Data"));
    d.OnCommand(IDC_EXIT_SAVE);
    kFailures[0].mend(Path("Data"));
    ASSERT_FALSE(d.IsEnded());
    d.OnCommand(IDC_EXIT_SAVE);
    ASSERT_TRUE(d.IsEnded());
    EXPECT_EQ(EntriesOnDisk(Work(), &probe_), 3);   // the first, the other's, this run
}

// With no user to mend it (the program's run without a window: the scripted buttons, then
// "Exit"), a failed save ends the program with a status other than 0, the files as they were;
// leaving without saving after a failed save does so too. A save that works ends with 0.
TEST_F(ExitPaths, TheProgramEndsWithAStatusOtherThan0AfterAFailedSave) {
    struct Case {
        const char* what;
        std::vector<int> commands;
        std::vector<int> answers;
        bool fail;
        int status;
    } cases[] = {
        {"add, Exit and Save", {IDC_ADD, IDC_EXIT_SAVE}, {}, true, 1},
        {"add, Exit, No", {IDC_ADD, IDC_EXIT}, {IDNO}, true, 1},
        {"add, Exit and Save, Exit, Yes", {IDC_ADD, IDC_EXIT_SAVE, IDC_EXIT}, {IDYES}, true, 1},
        {"add, Exit and Save, saved", {IDC_ADD, IDC_EXIT_SAVE}, {}, false, 0},
        {"add, Exit, Yes, nothing tried", {IDC_ADD, IDC_EXIT}, {IDYES}, false, 0},
    };
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    for (const Case& c : cases) {
        WriteBytes("Data/Database.ldb", before_);
        host::headless::Reset();
        host::headless::ScriptBoxAnswers(c.answers);
        view::InstallHeadlessRunner(Path("shot.png").string(), c.commands);
        ASSERT_EQ(chdir(Work().c_str()), 0);
        if (c.fail) kFailures[0].make(Path("Data"));
        CApp app;
        app.Probe = &probe_;
        const int status = app.InitInstance("-opt1");
        app.ExitInstance();
        if (c.fail) kFailures[0].mend(Path("Data"));
        ASSERT_EQ(chdir(old), 0);
        SetModalRunner(nullptr);
        EXPECT_EQ(status, c.status) << c.what;
        if (c.fail || c.answers == std::vector<int>{IDYES}) EXPECT_EQ(ReadBytes("Data/Database.ldb"), before_) << c.what;
        else EXPECT_EQ(EntriesOnDisk(Work(), &probe_), 2) << c.what;
        EXPECT_FALSE(HasBackup(Path("Data"))) << c.what;
    }
}

// Escape in each Yes/No question of the browser scripted on the machine's own box: the box
// stays for the next answer, and until then nothing happens.
TEST_F(ExitPaths, AScriptedEscapeInAYesNoQuestionPressesNothing) {
    using host::headless::BoxEscape;
    struct Case {
        const char* what;
        int command;
        bool addFirst;
        int finalAnswer;
        int entriesAfter;
        bool ended;
        const char* question;
    } cases[] = {
        {"Clear, Escape Escape Yes", IDC_CLEAR, false, IDYES, 0, false, "Are you sure ?"},
        {"Clear, Escape Escape No", IDC_CLEAR, false, IDNO, 1, false, "Are you sure ?"},
        {"Exit, Escape Escape Yes", IDC_EXIT, true, IDYES, 2, true, kExitQuestion},
        {"add again, Escape Escape No", IDC_ADD, true, IDNO, 2, false,
         "Entry with equal data allready exists !\nAdd anyway ?"},
    };
    for (const Case& c : cases) {
        WriteBytes("Data/Database.ldb", before_);
        CMainDLG& d = Open();
        if (c.addFirst) d.OnCommand(IDC_ADD);
        host::headless::Reset();
        host::headless::ScriptBoxAnswers({BoxEscape, BoxEscape, c.finalAnswer});
        d.OnCommand(c.command);
        ASSERT_EQ(browser_test::Boxes().size(), 1u) << c.what;
        EXPECT_EQ(browser_test::Boxes()[0].text, c.question) << c.what;
        EXPECT_EQ(browser_test::Boxes()[0].escapes, 2) << c.what;
        EXPECT_EQ(browser_test::Boxes()[0].answer, c.finalAnswer) << c.what;
        EXPECT_EQ(d.Database->GetEntryCount(), c.entriesAfter) << c.what;
        EXPECT_EQ(d.IsEnded(), c.ended) << c.what;
        EXPECT_EQ(ReadBytes("Data/Database.ldb"), before_) << c.what;
    }
}

// ---- in the window ------------------------------------------------------------------------

class ExitWindow : public ScriptedWindowTest {
protected:
    void SetUp() override {
        ScriptedWindowTest::SetUp();
        if (IsSkipped()) return;
        WriteLog();
        WriteDatabase({Record("a", 1000, 640, 480, 40)});
        before_ = ReadBytes("Data/Database.ldb");
    }
    // The box on top of the main dialog shows this text.
    void ExpectBox(const std::string& text, const std::string& what) {
        CheckStep([this, text, what] {
            auto* box = dynamic_cast<CMessageBoxDLG*>(view::TopDialog());
            ASSERT_TRUE(box) << what;
            EXPECT_EQ(box->Text, text) << what;
            EXPECT_FALSE(dlg_->IsEnded()) << what;
            EXPECT_EQ(ReadBytes("Data/Database.ldb"), before_) << what;
        });
    }
    // The keys of the run before let go: its last Return ended it before its key came up.
    void Fresh() {
        steps_.clear();
        ranOut_ = false;
        Step([] { host::ui::PushKey("Return", false); });
        IdleSteps(3);
    }
    void AddRun() {
        ClickStep(124, 134);   // "Add to Database"
        IdleSteps(3);
        KeyStep("Return");     // the comment dialog: OK
        IdleSteps(3);
    }
    std::string before_;
};

// Clear Database, Yes, then Escape on the main dialog ("Exit") and Escape in its question:
// the box stays, the browser open, the emptied list unsaved; "Yes" then leaves without
// saving. The same Escapes on the window's close box.
TEST_F(ExitWindow, EscapeInTheQuestionsPressesNothing) {
    for (bool closeBox : {false, true}) {
        const std::string what = closeBox ? "close box" : "Escape";
        WriteBytes("Data/Database.ldb", before_);
        Fresh();
        ClickStep(124, 248);   // "Clear Database"
        IdleSteps(5);
        ExpectBox("Are you sure ?", what);
        KeyStep("Escape");
        IdleSteps(3);
        ExpectBox("Are you sure ?", what + ": Escape in Clear's question");
        CheckStep([this, what] { EXPECT_EQ(dlg_->Database->GetEntryCount(), 1) << what; });
        KeyStep("Return");     // Yes
        IdleSteps(3);
        CheckStep([this, what] {
            EXPECT_EQ(dlg_->Database->GetEntryCount(), 0) << what;
            EXPECT_EQ(view::TopDialog(), dlg_.get()) << what;
        });
        if (closeBox) Step([] { host::ui::PushCloseRequest(); });
        else KeyStep("Escape");
        IdleSteps(3);
        ExpectBox(kExitQuestion, what);
        for (int i = 0; i < 2; ++i) {
            if (closeBox) Step([] { host::ui::PushCloseRequest(); });
            else KeyStep("Escape");
            IdleSteps(2);
            ExpectBox(kExitQuestion, what + ": again in the exit question");
        }
        KeyStep("Return");     // Yes: leave without saving
        IdleSteps(2);
        RunMain();
        EXPECT_FALSE(ranOut_) << what;
        EXPECT_TRUE(dlg_->IsEnded()) << what;
        EXPECT_EQ(ReadBytes("Data/Database.ldb"), before_) << what;
        EXPECT_FALSE(HasBackup(Path("Data"))) << what;
    }
}

// A failed save in the window: its box says so, and after it the main dialog is there again;
// mended, "Exit and Save" saves the run. Through "Exit and Save", "No" to "Exit"'s question
// and "No" to the close box's.
TEST_F(ExitWindow, AFailedSaveLeavesTheWindowOpenForASaveAfterMending) {
    enum Way { ExitAndSave, ExitNo, CloseNo };
    for (Way way : {ExitAndSave, ExitNo, CloseNo}) {
        const std::string what = way == ExitAndSave ? "Exit and Save" : way == ExitNo ? "Exit, No" : "close box, No";
        WriteBytes("Data/Database.ldb", before_);
        Fresh();
        AddRun();
        Step([this] {
            kFailures[0].make(Path("Data"));
            host::ui::PushMouseMove(mx_, my_);
        });
        if (way == ExitAndSave) ClickStep(124, 368);
        else {
            if (way == ExitNo) ClickStep(124, 398);
            else Step([] { host::ui::PushCloseRequest(); });
            IdleSteps(3);
            ExpectBox(kExitQuestion, what);
            ClickButtonInTop(IDNO);
        }
        IdleSteps(3);
        CheckStep([this, what] {
            auto* box = dynamic_cast<CMessageBoxDLG*>(view::TopDialog());
            ASSERT_TRUE(box) << what;
            EXPECT_EQ(box->Text.rfind("Couldn't write: ", 0), 0u) << what << ": " << box->Text;
        });
        KeyStep("Return");   // OK
        IdleSteps(3);
        CheckStep([this, what] {
            EXPECT_EQ(view::TopDialog(), dlg_.get()) << what;
            EXPECT_FALSE(dlg_->IsEnded()) << what;
            EXPECT_TRUE(dlg_->SaveFailed) << what;
            kFailures[0].mend(Path("Data"));
            EXPECT_EQ(ReadBytes("Data/Database.ldb"), before_) << what;
        });
        ClickStep(124, 368);   // "Exit and Save"
        IdleSteps(2);
        EXPECT_EQ(RunMain(), IDOK_) << what;
        EXPECT_FALSE(ranOut_) << what;
        EXPECT_FALSE(dlg_->SaveFailed) << what;
        EXPECT_EQ(EntriesOnDisk(Work(), &probe_), 2) << what;
    }
}

}  // namespace
