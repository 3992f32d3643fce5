// Input that is wrong reaches the user as a box, never as a crash: broken logs, entries
// with zeros, scene names that would lead out of the folder, imports that fail.
#include <unistd.h>

#include "ui/App.h"
#include "ui_fixture.h"

using namespace ui_test;

namespace {

class BadInput : public UiTest {
protected:
    // Runs the program's start in the work folder; the first box texts.
    std::vector<std::string> RunApp(const std::string& commandLine, int* status = nullptr) {
        char old[4096];
        if (!getcwd(old, sizeof old) || chdir(Work().c_str()) != 0) return {"cannot enter the work folder"};
        SetModalRunner([](CDialog& d) { d.OnCommand(IDC_EXIT); });
        CApp app;
        app.Probe = &probe_;
        const int rc = app.InitInstance(commandLine);
        if (status) *status = rc;
        app.ExitInstance();
        if (chdir(old) != 0) return {"cannot leave the work folder"};
        return BoxTexts();
    }
};

TEST_F(BadInput, ALogWithZeroFrameTimesEndsWithTheInternalErrorBox) {
    WriteLog(log_fixture::LogOfFrames(3, "0.00", "0"));
    WriteDatabase({Record("a", 1000, 640, 480, 40)});
    const std::string before = ReadBytes("Data/Database.ldb");
    int status = 0;
    const auto boxes = RunApp("-opt1", &status);
    EXPECT_EQ(status, 1);  // the program ends because of the refusal, and says so
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Internal error: CYourSystem::ReadData #03 !\n"
                        "A frame time or the total time AllFrameTime of the log is 0.\n"
                        "The log: " + Path("Data/log.blf").string());
    EXPECT_EQ(ReadBytes("Data/Database.ldb"), before);
}

TEST_F(BadInput, AMissingLogStartsWithoutAddAndWithNoBase) {
    WriteDatabase({Record("a", 1000, 640, 480, 40)});
    const auto boxes = RunApp("-opt1");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].rfind("Couldn't read: ", 0), 0u);
    CMainDLG& d = Open();
    EXPECT_FALSE(d.LogRead);
    EXPECT_FALSE(d.IsWindowEnabled(IDC_ADD));
    RecordingPainter p = Paint();
    EXPECT_NE(p.FindText("0"), nullptr);   // the score of nothing
    EXPECT_TRUE(p.Lines(kRed).empty());
}

TEST_F(BadInput, EntriesWithZerosCompareAsNotAvailable) {
    WriteLog();
    CBenchData zero;
    zero.Reset();
    zero.Settings = Record("x", 1000, 640, 480, 40).Settings;
    zero.FramesRendered = 50;   // frames without times
    zero.Comment = "zero";
    WriteDatabase({zero});
    CMainDLG& d = Open();
    ASSERT_EQ(List().GetItemCount(), 1);
    List().ClickItem(0);
    EXPECT_NE(d.RefID, -1);
    List().SetCheck(0, true);   // the zero entry as base and reference
    EXPECT_NE(d.BaseID, 0);
    EXPECT_EQ(d.FPSScaleTop, 10);
    const double xScale = double(d.PlotRect.Width()) / d.TimelineWidth;
    d.OnMouseMove(d.AxesRect.left + int(3 * xScale + 0.5), d.PlotRect.top + 10);
    RecordingPainter p = Paint();
    for (const Op& o : p.Lines(kRed)) EXPECT_EQ(o.y2, d.PlotRect.bottom);
    int na = 0;
    for (const Op& o : p.Of(Op::Text)) na += o.text == "N/A";
    EXPECT_GE(na, 3);   // rate of base, of reference, ratio
    d.PropSheet->SetActivePage(2);
    d.UpdatePages();
    EXPECT_EQ(d.PropSheet->Details->List.GetItemText(2, 5), "N/A");
    RecordingPainter bars;
    d.PropSheet->Results->OnPaint(bars);
    EXPECT_TRUE(bars.Of(Op::Gradient).empty());
}

TEST_F(BadInput, ASceneNameWithPathCharactersIsNotRead) {
    // A description planted where the name would lead must stay unread, and the log that
    // names it is no run's: refused, nothing added.
    WriteBytes("x/x.sdf", "[ScenePart]\nFirstFrame=0\nLastFrame=3\nName=Planted\n");
    WriteLog(log_fixture::Replace(RunLog(), "ActSceneName=", "ActSceneName=../x"));
    WriteDatabase({Record("a", 1000, 640, 480, 40)});
    const std::string before = ReadBytes("Data/Database.ldb");
    int status = 0;
    const auto boxes = RunApp("-opt1", &status);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Internal error: CYourSystem::ReadSettings !\nActSceneName \"../x\" of the log is not the name "
                        "of a scene folder: a run writes one without \"/\" or \"\\\", and not \".\" or \"..\".\n"
                        "The log: " + Path("Data/log.blf").string());
    EXPECT_EQ(ReadBytes("Data/Database.ldb"), before);
}

TEST_F(BadInput, ImportsThatFailOrAreCancelledChangeNothing) {
    WriteLog();
    WriteDatabase({Record("a", 1000, 640, 480, 40)});
    CMainDLG& d = Open();
    host::headless::SetFileDialogAnswer(nullptr);
    d.OnCommand(IDC_IMPORT);   // cancelled: no box
    EXPECT_TRUE(BoxTexts().empty());
    WriteBytes("broken.ldb", "Database-File V1.12 and then nothing sensible");
    host::headless::SetFileDialogAnswer(Path("broken.ldb").c_str());
    d.OnCommand(IDC_IMPORT);
    EXPECT_EQ(d.Database->GetEntryCount(), 1);
    const auto texts = BoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind("Couldn't read: ", 0), 0u);
    EXPECT_EQ(texts[1], "0 Entry(s) imported !");
    host::headless::SetFileDialogAnswer(Path("missing.ldb").c_str());
    d.OnCommand(IDC_IMPORT);
    EXPECT_EQ(d.Database->GetEntryCount(), 1);
    host::headless::SetFileDialogAnswer(nullptr);
}

TEST_F(BadInput, ImportAddsTheEntriesOfAnotherDatabase) {
    WriteLog();
    WriteDatabase({Record("b", 1000, 640, 480, 30), Record("c", 1000, 640, 480, 30)});
    std::filesystem::rename(Path("Data/Database.ldb"), Path("other.ldb"));
    WriteDatabase({Record("a", 1000, 640, 480, 40)});
    CMainDLG& d = Open();
    host::headless::SetFileDialogAnswer(Path("other.ldb").c_str());
    d.OnCommand(IDC_IMPORT);
    host::headless::SetFileDialogAnswer(nullptr);
    EXPECT_EQ(d.Database->GetEntryCount(), 3);
    EXPECT_EQ(List().GetItemCount(), 3);
    EXPECT_EQ(BoxTexts().back(), "2 Entry(s) imported !");
    EXPECT_TRUE(d.IsWindowEnabled(IDC_REMOVE_DUPLICATE));
}

TEST_F(BadInput, PageThatCannotBeOpenedIsReportedWithItsAddress) {
    WriteLog();
    WriteDatabase({});
    CMainDLG& d = Open();
    // No opener at all; an opener that finds nothing to open the page with (it fails at
    // once, as a desktop's opener does without a web browser); one that hands it on.
    auto opener = [&](const char* name, int status) {
        const std::string path = Path(name).string();
        WriteBytes(name, "#!/bin/sh\nexit " + std::to_string(status) + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    };
    const std::string expected =
        std::string("Can't access your default browser!\n\nThe page could not be opened:\n") + ProductWebPage;
    struct Case {
        std::string program;
        bool box;
    } cases[] = {{Path("no-such-program").string(), true}, {opener("fails.sh", 3), true}, {opener("opens.sh", 0), false}};
    for (const Case& c : cases) {
        const size_t before = BoxTexts().size();
        d.WebBrowserProgram = c.program;
        d.OnCommand(IDC_UPDATES);
        ASSERT_EQ(BoxTexts().size(), before + (c.box ? 1 : 0)) << c.program;
        if (!c.box) continue;
        EXPECT_EQ(BoxTexts().back(), expected) << c.program;
        EXPECT_EQ(host::headless::Boxes().back().type & 0xF0u, unsigned(host::MB_ICONHAND));
    }
}

}  // namespace
