// The main dialog through the layer: start-up, enabling, exit rules, commands, zoom and
// scrolling, and the notifications from the list.
#include <unistd.h>

#include <filesystem>

#include "ui/App.h"
#include "ui/CPUFreqDlg.h"
#include "ui/CommentDlg.h"
#include "ui/FileDialog.h"
#include "ui_fixture.h"

using namespace ui_test;
using host::IDNO;
using host::IDYES;

namespace {

class MainDialog : public UiTest {};

TEST_F(MainDialog, AddIsOfferedOnlyForExactlyOpt1WithALog) {
    struct Case {
        const char* commandLine;
        bool log;
        bool enabled;
    };
    const Case cases[] = {{"-opt1", true, true},   {"", true, false},        {"-opt1 ", true, false},
                          {"-OPT1", true, false},  {"-opt1 -opt1", true, false}, {"-opt1", false, false}};
    for (const Case& c : cases) {
        std::filesystem::remove(Path("Data/log.blf"));
        if (c.log) WriteLog();
        WriteDatabase({});
        char old[4096];
        ASSERT_NE(getcwd(old, sizeof old), nullptr);
        ASSERT_EQ(chdir(Work().c_str()), 0);
        int seen = -1;
        SetModalRunner([&](CDialog& d) {
            seen = d.IsWindowEnabled(IDC_ADD);
            d.OnCommand(IDC_EXIT);
        });
        CApp app;
        app.Probe = &probe_;
        EXPECT_EQ(app.InitInstance(c.commandLine), 0);
        app.ExitInstance();
        ASSERT_EQ(chdir(old), 0);
        EXPECT_EQ(seen, c.enabled ? 1 : 0) << "'" << c.commandLine << "' log " << c.log;
    }
}

TEST_F(MainDialog, DatabaseButtonsFollowTheEntryCount) {
    WriteLog();
    for (int n : {0, 1, 2}) {
        std::vector<CBenchData> recs;
        for (int i = 0; i < n; ++i) recs.push_back(Record("cpu" + std::to_string(i), 1000 + i, 640, 480, 40));
        WriteDatabase(recs);
        CMainDLG& d = Open();
        EXPECT_EQ(d.IsWindowEnabled(IDC_REMOVE_DUPLICATE), n >= 2) << n;
        EXPECT_EQ(d.IsWindowEnabled(IDC_CLEAR), n >= 1) << n;
    }
}

TEST_F(MainDialog, DisablingAnEnabledButtonMovesTheFocusToExit) {
    WriteLog();
    WriteDatabase({Record("a", 1000, 640, 480, 40)});
    CMainDLG& d = Open();
    d.SetFocus(IDC_CLEAR);
    host::headless::ScriptBoxAnswers({IDYES});
    d.OnCommand(IDC_CLEAR);
    EXPECT_EQ(d.Database->GetEntryCount(), 0);
    // Clearing leaves the buttons to the next control update.
    EXPECT_TRUE(d.IsWindowEnabled(IDC_CLEAR));
    EXPECT_EQ(d.GetFocus(), IDC_CLEAR);
    d.OnCommand(IDC_KEEP_CENTER);
    EXPECT_FALSE(d.IsWindowEnabled(IDC_CLEAR));
    EXPECT_EQ(d.GetFocus(), IDC_EXIT);
}

TEST_F(MainDialog, ExitAsksOnlyAfterAChangeAndNoSaves) {
    WriteLog();
    WriteDatabase({Record("a", 1000, 640, 480, 40)});
    const std::string before = ReadBytes("Data/Database.ldb");
    struct Case {
        bool add;
        int answer;
        bool asked, written;
    };
    for (const Case& c : {Case{false, 0, false, false}, Case{true, IDYES, true, false}, Case{true, IDNO, true, true}}) {
        WriteBytes("Data/Database.ldb", before);
        CMainDLG& d = Open();
        if (c.add) d.OnCommand(IDC_ADD);   // the comment dialog answers OK at once
        host::headless::Reset();
        if (c.answer) host::headless::ScriptBoxAnswers({c.answer});
        d.OnCommand(IDC_EXIT);
        EXPECT_TRUE(d.IsEnded());
        const auto texts = BoxTexts();
        EXPECT_EQ(!texts.empty() && texts[0] == "Database changed !\nExit without saving ?", c.asked);
        EXPECT_EQ(ReadBytes("Data/Database.ldb") != before, c.written) << c.add << " " << c.answer;
    }
}

TEST_F(MainDialog, ExitAndSaveWritesEvenWithoutAChange) {
    WriteLog();
    WriteDatabase({Record("a", 1000, 640, 480, 40)});
    const std::string before = ReadBytes("Data/Database.ldb");
    CMainDLG& d = Open();
    std::filesystem::remove(Path("Data/Database.ldb"));
    d.OnCommand(IDC_EXIT_SAVE);
    EXPECT_TRUE(d.IsEnded());
    EXPECT_EQ(ReadBytes("Data/Database.ldb"), before);
}

TEST_F(MainDialog, AddAppendsTheRunWithTheDateCommentAndAsksAboutAnEqualEntry) {
    WriteLog();
    WriteDatabase({});
    CMainDLG& d = Open();
    std::string shown;
    SetModalRunner([&](CDialog& dlg) {
        shown = dlg.GetDlgItemText(IDC_COMMENT);
        dlg.OnOK();
    });
    d.OnCommand(IDC_ADD);
    ASSERT_EQ(d.Database->GetEntryCount(), 1);
    EXPECT_EQ(shown, "Date: 2004-07-03");
    EXPECT_EQ(d.Database->First()->Comment, "Date: 2004-07-03");
    EXPECT_EQ(d.Database->First()->Score, d.YourSystem->Score);
    EXPECT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().Rows[0].image, 1);   // added since start

    host::headless::ScriptBoxAnswers({IDNO});
    d.OnCommand(IDC_ADD);
    EXPECT_EQ(d.Database->GetEntryCount(), 1);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), "Entry with equal data allready exists !\nAdd anyway ?");
    host::headless::ScriptBoxAnswers({IDYES});
    d.OnCommand(IDC_ADD);
    EXPECT_EQ(d.Database->GetEntryCount(), 2);
}

TEST_F(MainDialog, RemoveDuplicateReportsTheCount) {
    WriteLog();
    const CBenchData a = Record("a", 1000, 640, 480, 40);
    WriteDatabase({a, a, Record("b", 1000, 640, 480, 40), a});
    CMainDLG& d = Open();
    d.OnCommand(IDC_REMOVE_DUPLICATE);
    EXPECT_EQ(d.Database->GetEntryCount(), 2);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), "2 Entry(s) removed !");
    EXPECT_EQ(List().GetItemCount(), 2);
}

TEST_F(MainDialog, RemoveDuplicateDisablesItselfAtTheNextControlUpdateWhenOneEntryIsLeft) {
    WriteLog();
    const CBenchData a = Record("a", 1000, 640, 480, 40);
    struct Case {
        std::vector<CBenchData> entries;
        int left;
        bool enabled;
    };
    const Case cases[] = {{{a, a}, 1, false}, {{a, a, a}, 1, false}, {{a, Record("b", 1000, 640, 480, 40), a}, 2, true}};
    for (const Case& c : cases) {
        WriteDatabase(c.entries);
        CMainDLG& d = Open();
        ASSERT_TRUE(d.IsWindowEnabled(IDC_REMOVE_DUPLICATE));
        d.SetFocus(IDC_REMOVE_DUPLICATE);
        d.OnCommand(IDC_REMOVE_DUPLICATE);
        ASSERT_EQ(d.Database->GetEntryCount(), c.left);
        // The command itself leaves the buttons as they were.
        EXPECT_TRUE(d.IsWindowEnabled(IDC_REMOVE_DUPLICATE)) << c.entries.size();
        EXPECT_EQ(d.GetFocus(), IDC_REMOVE_DUPLICATE) << c.entries.size();
        d.OnCommand(IDC_MINMAX);
        EXPECT_EQ(d.IsWindowEnabled(IDC_REMOVE_DUPLICATE), c.enabled) << c.entries.size();
        // A button disabled under the focus hands it to Exit.
        EXPECT_EQ(d.GetFocus(), c.enabled ? IDC_REMOVE_DUPLICATE : IDC_EXIT) << c.entries.size();
        EXPECT_TRUE(d.IsWindowEnabled(IDC_CLEAR));
    }
}

TEST_F(MainDialog, ZoomStepsWidthsAndDisablesAtTheEnds) {
    WriteLog();
    WriteDatabase({});
    CMainDLG& d = Open();
    auto zoomText = [&] {
        RecordingPainter p = Paint();
        auto t = p.TextsIn(d.ZoomRect);
        return t.empty() ? std::string() : t[0];
    };
    EXPECT_EQ(zoomText(), "x1.000");
    d.OnCommand(IDC_ZOOM_IN);
    d.OnCommand(IDC_ZOOM_IN);
    EXPECT_EQ(d.TimelineWidth, 80);
    EXPECT_EQ(zoomText(), "x4.000");
    EXPECT_FALSE(d.IsWindowEnabled(IDC_ZOOM_IN));
    d.OnCommand(IDC_ZOOM_IN);   // the handler refuses too
    EXPECT_EQ(d.TimelineWidth, 80);
    for (int i = 0; i < 5; ++i) d.OnCommand(IDC_ZOOM_OUT);
    EXPECT_EQ(d.TimelineWidth, 2560);
    EXPECT_EQ(zoomText(), "x0.125");
    EXPECT_FALSE(d.IsWindowEnabled(IDC_ZOOM_OUT));
    EXPECT_EQ(d.Item(IDC_SCROLL).scrollMax, 10000 - 2560);
}

TEST_F(MainDialog, KeepCenterZoomsAroundTheCentreWithinTheTimeline) {
    WriteLog();
    WriteDatabase({});
    CMainDLG& d = Open();
    d.CheckDlgButton(IDC_KEEP_CENTER, 1);
    d.OnCommand(IDC_KEEP_CENTER);
    EXPECT_EQ(d.KeepCenter, 1);
    EXPECT_FALSE(d.IsWindowEnabled(IDC_ZOOM_OUT));   // would start at frame -160
    d.OnHScroll(SB_THUMBTRACK, 1000, IDC_SCROLL);
    EXPECT_TRUE(d.IsWindowEnabled(IDC_ZOOM_OUT));
    d.OnCommand(IDC_ZOOM_OUT);   // centre 1160
    EXPECT_EQ(d.TimelineWidth, 640);
    EXPECT_EQ(d.TimelineStart, 840);
    d.OnCommand(IDC_ZOOM_IN);
    d.OnCommand(IDC_ZOOM_IN);    // centre 1160 -> 160 wide
    EXPECT_EQ(d.TimelineStart, 1080);
    d.OnHScroll(SB_THUMBTRACK, 9840, IDC_SCROLL);
    d.CheckDlgButton(IDC_KEEP_CENTER, 0);
    d.OnCommand(IDC_KEEP_CENTER);
    d.OnCommand(IDC_ZOOM_OUT);   // without keeping the centre: start kept, then clamped
    EXPECT_EQ(d.TimelineStart, 10000 - 320);
}

TEST_F(MainDialog, ScrollingMovesByLinesAndPagesAndClamps) {
    WriteLog();
    WriteDatabase({});
    CMainDLG& d = Open();
    struct Step {
        int code, pos, expect;
    };
    const Step steps[] = {{SB_LINELEFT, 0, 0},       {SB_LINERIGHT, 0, 20},       {SB_PAGERIGHT, 0, 340},
                          {SB_PAGELEFT, 0, 20},      {SB_THUMBTRACK, 9800, 9680}, {SB_THUMBTRACK, 9800, 9680},
                          {SB_PAGERIGHT, 0, 9680},   {SB_THUMBTRACK, -5, 0},      {SB_ENDSCROLL, 0, 0}};
    for (const Step& s : steps) {
        d.OnHScroll(s.code, s.pos, IDC_SCROLL);
        EXPECT_EQ(d.TimelineStart, s.expect) << s.code;
        EXPECT_EQ(d.GetScrollPos(IDC_SCROLL), s.expect);
    }
    d.OnHScroll(SB_THUMBTRACK, 9800, IDC_SCROLL);
    d.OnHScroll(SB_THUMBTRACK, 9800, IDC_SCROLL);
    d.OnHScroll(SB_THUMBTRACK, 9800, IDC_SCROLL);
    EXPECT_EQ(d.TimelineStart, 9680);
}

TEST_F(MainDialog, ScaleTopIsTheNextMultipleOfTen) {
    WriteLog();
    WriteDatabase({});
    CMainDLG& d = Open();
    struct Case {
        float best;
        int top;
    };
    for (const Case& c : {Case{9.9f, 10}, Case{10.1f, 20}, Case{45.2f, 50}, Case{50.0f, 50}, Case{3.0f, 10},
                          Case{0.0f, 10}}) {
        d.BaseRecord.Reset();
        d.RefRecord.Reset();
        d.RefRecord.MaxFPS = c.best;
        d.BaseRecord.MinFPS = c.best / 2;
        d.UpdateScale();
        EXPECT_EQ(d.FPSScaleTop, c.top) << c.best;
        EXPECT_FLOAT_EQ(d.MaxFPSAll, c.best);
    }
}

TEST_F(MainDialog, ToolTipsComeFromTheStringTable) {
    WriteLog();
    WriteDatabase({});
    CMainDLG& d = Open();
    EXPECT_EQ(d.ToolTipText(IDC_ADD), "Add data of Your System to database");
    EXPECT_EQ(d.ToolTipText(IDC_DATABASE_LIST), "Select an entry and compare data with Your/Base system");
    EXPECT_EQ(d.ToolTipText(IDC_MINMAX), "Mark minimal and maxmal fraterates");
    EXPECT_EQ(d.ToolTipText(IDC_IMPORT), "Import and add data of other databases");
    EXPECT_EQ(d.ToolTipText(IDC_TIMELINE), "No ToolTip available");
    EXPECT_THROW(d.OnToolTip(0), CError);
}

// ---- the list's notifications ---------------------------------------------------------------

class MainWithEntries : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        WriteLog();
        WriteSceneDescription("demo", "[ScenePart]\nFirstFrame=0\nLastFrame=1\nName=Start\n");
        // The log's run: 640 x 480, scene "demo", shadows, reflections, anti-aliasing.
        CBenchData same = Record("same", 1200, 640, 480, 20);
        WriteDatabase({Record("other", 900, 1024, 768, 50), same, Record("third", 1500, 800, 600, 10)});
        Open();
    }
};

TEST_F(MainWithEntries, FocusingARowMakesItTheReferenceAndShowsItsScore) {
    CMainDLG& d = *dlg_;
    List().OnToggleFilter();   // off: every entry is listed
    const int row = RowOf("third");
    ASSERT_GE(row, 0);
    List().ClickItem(row);
    const CDatabaseEntry* e = d.Database->FindEntry(List().RefEntryID);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Comment, "third");
    EXPECT_EQ(d.RefID, e->ID);
    EXPECT_EQ(d.GetDlgItemText(IDC_REF_SCORE), std::to_string(e->Score));
    EXPECT_EQ(d.RefRecord.System.CPUName, "third");
    // Focusing it again changes nothing and tells nothing.
    const int32_t ref = d.RefID;
    List().SetItemState(row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    EXPECT_EQ(d.RefID, ref);
}

TEST_F(MainWithEntries, CheckingARowMakesItTheBaseAndUnchecksTheOther) {
    CMainDLG& d = *dlg_;
    d.Database->SetFilterOn(false);
    List().FillList();
    const int a = RowOf("other"), b = RowOf("third");
    List().SetCheck(a, true);
    EXPECT_EQ(d.BaseRecord.Comment, "other");
    EXPECT_NE(d.BaseID, 0);
    EXPECT_FALSE(d.IsWindowEnabled(IDC_ADD));   // the base is no longer this machine's run
    EXPECT_EQ(d.BaseRecord.Score, d.Database->FindEntry(d.BaseID)->Score);
    List().SetCheck(RowOf("third"), true);
    (void)b;
    EXPECT_EQ(d.BaseRecord.Comment, "third");
    EXPECT_FALSE(List().GetCheck(RowOf("other")));
    // Checking the focused row works as well.
    List().ClickItem(RowOf("other"));
    List().SetCheck(RowOf("other"), true);
    EXPECT_EQ(d.BaseRecord.Comment, "other");
}

TEST_F(MainWithEntries, UncheckingTheBaseSwitchesTheFilterOffAndTellsOnce) {
    CMainDLG& d = *dlg_;
    // With the filter on only the entry of the log's settings is listed.
    ASSERT_EQ(List().GetItemCount(), 1);
    List().SetCheck(0, true);
    EXPECT_EQ(d.BaseRecord.Comment, "same");
    host::headless::Reset();
    List().SetCheck(0, false);
    EXPECT_EQ(d.BaseID, 0);
    EXPECT_FALSE(d.Database->IsFilterOn());
    EXPECT_EQ(List().GetItemCount(), 3);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0].rfind("The filter was deactivated", 0), 0u);
    // Once per run only.
    List().OnToggleFilter();
    List().SetCheck(0, true);
    List().SetCheck(0, false);
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(d.BaseID, 0);
}

TEST_F(MainWithEntries, SwitchingTheFilterOnDropsAReferenceOfOtherSettings) {
    CMainDLG& d = *dlg_;
    List().OnToggleFilter();   // off
    EXPECT_EQ(List().GetItemCount(), 3);
    List().ClickItem(RowOf("other"));
    EXPECT_NE(d.RefID, -1);
    List().OnToggleFilter();   // on
    EXPECT_EQ(d.RefID, -1);
    EXPECT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(d.GetDlgItemText(IDC_REF_SCORE), "0");
}

TEST_F(MainWithEntries, PopupMenuGreysWithoutReferenceAndRemovesAfterAsking) {
    CMainDLG& d = *dlg_;
    List().OnToggleFilter();
    std::vector<CPopupMenu::Entry> seen;
    int choose = 0;
    SetPopupRunner([&](const CPopupMenu& m, int, int) {
        seen = m.Items;
        return choose;
    });
    List().OnRButtonDown(10, 10);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, "Filter by settings of Your/Base system");
    EXPECT_FALSE(seen[0].checked);
    EXPECT_TRUE(seen[1].grayed);
    EXPECT_TRUE(seen[2].grayed);
    choose = ID_REMOVE_ENTRY;
    List().OnRButtonDown(10, 10);   // greyed: nothing chosen
    EXPECT_EQ(d.Database->GetEntryCount(), 3);

    List().ClickItem(RowOf("other"));
    host::headless::ScriptBoxAnswers({IDNO, IDYES});
    List().OnRButtonDown(10, 10);
    EXPECT_FALSE(seen[2].grayed);
    EXPECT_EQ(d.Database->GetEntryCount(), 3);
    List().OnRButtonDown(10, 10);
    EXPECT_EQ(d.Database->GetEntryCount(), 2);
    EXPECT_EQ(RowOf("other"), -1);
    EXPECT_EQ(d.RefID, -1);
    EXPECT_TRUE(d.Database->IsModified());
}

TEST_F(MainWithEntries, RemovingTheBaseEntrySwitchesBackToThisMachine) {
    CMainDLG& d = *dlg_;
    List().OnToggleFilter();
    List().SetCheck(RowOf("third"), true);
    List().ClickItem(RowOf("third"));
    ASSERT_EQ(d.BaseRecord.Comment, "third");
    host::headless::ScriptBoxAnswers({IDYES});
    List().OnRemoveEntry();
    EXPECT_EQ(d.BaseID, 0);
    EXPECT_EQ(d.RefID, -1);
    EXPECT_EQ(d.BaseRecord.Score, d.YourSystem->Score);
    EXPECT_EQ(BoxTexts().back().rfind("Entry used as base for comparison is not longer present", 0), 0u);
}

TEST_F(MainWithEntries, ClearDatabaseAsksAndEmptiesTheList) {
    CMainDLG& d = *dlg_;
    host::headless::ScriptBoxAnswers({IDNO});
    d.OnCommand(IDC_CLEAR);
    EXPECT_EQ(d.Database->GetEntryCount(), 3);
    host::headless::ScriptBoxAnswers({IDYES});
    d.OnCommand(IDC_CLEAR);
    EXPECT_EQ(d.Database->GetEntryCount(), 0);
    EXPECT_EQ(List().GetItemCount(), 0);
    // Still enabled until the next control update; pressed again on the empty database it
    // asks and removes nothing.
    EXPECT_TRUE(d.IsWindowEnabled(IDC_CLEAR));
    host::headless::ScriptBoxAnswers({IDYES});
    d.OnCommand(IDC_CLEAR);
    EXPECT_EQ(d.Database->GetEntryCount(), 0);
    EXPECT_EQ(BoxTexts().back(), "Are you sure ?");
    d.OnCommand(IDC_ZOOM_IN);
    EXPECT_FALSE(d.IsWindowEnabled(IDC_CLEAR));
    EXPECT_FALSE(d.IsWindowEnabled(IDC_REMOVE_DUPLICATE));
}

// The reference score takes no typing, and looks so: it has the dialog's face, not the white
// of a field to type into; Return in it presses no button.
class MainWindow : public WindowTest {};

TEST_F(MainWindow, ReferenceScoreLooksReadOnlyAndReturnInItKeepsTheBrowser) {
    WriteLog();
    WriteDatabase({Record("ref", 1000, 640, 480, 20, 4)});
    CMainDLG& d = Open();
    const std::vector<CDialog*> stack{&d};
    const CRect r = d.Item(IDC_REF_SCORE).rect;
    const std::vector<uint32_t> px = Frames(stack);
    // Right of the text, inside the frame.
    const uint32_t face = Rgb(212, 208, 200);
    EXPECT_EQ(At(px, r.right - 6, (r.top + r.bottom) / 2), face);
    EXPECT_EQ(At(px, r.left + 60, r.top + 8), face);
    const auto written = std::filesystem::last_write_time(Path("Data/Database.ldb"));
    Click(stack, r.left + 60, (r.top + r.bottom) / 2);
    Type(stack, "7");
    Key(stack, "Return");
    Frames(stack);
    EXPECT_FALSE(d.IsEnded());
    EXPECT_EQ(d.GetDlgItemText(IDC_REF_SCORE), "0");
    EXPECT_EQ(std::filesystem::last_write_time(Path("Data/Database.ldb")), written);
    // Return on a button still presses it.
    d.SetFocus(IDC_EXIT_SAVE);
    Key(stack, "Return");
    EXPECT_TRUE(d.IsEnded());
}

// Return in a field presses nothing, wherever the field lies: the main dialog's own (the
// reference score, the database list, the check boxes, the scroll bar), each page's (the
// Results page's numbers and the three lists). The rows come from the dialogs' own control lists, so
// a field added to any of them is walked too. Each field is focused as a user does it: a
// click on it (on a list also on its first row).
TEST_F(MainWindow, ReturnInAnyFieldOfAnyPagePressesNothing) {
    WriteLog();
    WriteDatabase({Record("ref", 1000, 640, 480, 20, 4)});
    struct Field {
        int page;   // -1: the main dialog's own
        int id;
        CtlKind kind;
        bool firstRow;
    };
    std::vector<Field> fields;
    {
        CMainDLG& d = Open();
        auto add = [&](int page, const CDialog& dlg) {
            for (const CControl& c : dlg.Controls) {
                // Everything a click reaches but the buttons; the sheet's pages come below.
                if (!c.visible || c.kind == CtlKind::Button || c.kind == CtlKind::Static ||
                    c.kind == CtlKind::GroupBox || c.kind == CtlKind::Sheet)
                    continue;
                fields.push_back({page, c.id, c.kind, false});
                if (c.kind == CtlKind::List) fields.push_back({page, c.id, c.kind, true});
            }
        };
        add(-1, d);
        for (int i = 0; i < d.PropSheet->GetPageCount(); ++i) {
            d.PropSheet->SetActivePage(i);
            add(i, *d.PropSheet->GetPage(i));
        }
    }
    // The reference score, three check boxes, the scroll bar, the six numbers of the Results
    // page, the three lists of the other pages and the database list at least.
    ASSERT_GE(fields.size(), 1u + 3u + 1u + 6u + 2u * 4u);
    const std::string before = ReadBytes("Data/Database.ldb");
    for (const Field& f : fields) {
        CMainDLG& d = Open();
        // Mid-timeline, so that "Keep Center" disables no zoom button (which would move the
        // focus to "Exit", and Return would rightly press it).
        d.OnHScroll(SB_THUMBTRACK, 4000, IDC_SCROLL);
        d.SetFocus(0);
        const std::vector<CDialog*> stack{&d};
        CRect r;
        if (f.page >= 0) {
            d.PropSheet->SetActivePage(f.page);
            const CRect pr = d.PropSheet->PageRect();
            const CRect cr = d.PropSheet->GetPage(f.page)->Item(f.id).rect;
            r = CRect(pr.left + cr.left, pr.top + cr.top, pr.left + cr.right, pr.top + cr.bottom);
        } else {
            r = d.Item(f.id).rect;
        }
        Frames(stack);
        // A list's first row lies just under its header; a check box is its box at the left.
        const int y = f.firstRow ? r.top + 26 : (r.top + r.bottom) / 2;
        Click(stack, f.kind == CtlKind::CheckBox ? r.left + 8 : (r.left + r.right) / 2, y);
        Frames(stack);
        Key(stack, "Return");
        Frames(stack);
        const std::string what = "page " + std::to_string(f.page) + " control " + std::to_string(f.id) +
                                 (f.firstRow ? " (first row)" : "");
        // The click gave the field the focus (in its own dialog).
        const CDialog* owner = f.page >= 0 ? static_cast<const CDialog*>(d.PropSheet->GetPage(f.page)) : &d;
        EXPECT_EQ(CDialog::FocusedDialog(), owner) << what;
        EXPECT_EQ(owner->GetFocus(), f.id) << what;
        EXPECT_FALSE(d.IsEnded()) << what;
        EXPECT_FALSE(d.Database->IsModified()) << what;
        EXPECT_EQ(ReadBytes("Data/Database.ldb"), before) << what;
        // Return on a button still presses it, also after a field had the focus.
        const int32_t width = d.TimelineWidth;
        Click(stack, (d.Item(IDC_ZOOM_IN).rect.left + d.Item(IDC_ZOOM_IN).rect.right) / 2,
              (d.Item(IDC_ZOOM_IN).rect.top + d.Item(IDC_ZOOM_IN).rect.bottom) / 2);
        ASSERT_EQ(d.TimelineWidth, width / 2) << what;
        Key(stack, "Return");
        EXPECT_EQ(d.TimelineWidth, width / 4) << what;
    }
}

// In the small dialogs Return in a field to type into or a list means OK: the comment, the
// clock, the file typed or picked are taken. Rows from the dialogs' own fields, each on a
// dialog just opened; an edit gets a "5" typed at its end, a list a click on its second row.
TEST_F(MainWindow, ReturnInTheFieldsOfASmallDialogMeansOK) {
    WriteBytes("pick/a.ldb", "x");
    struct Row {
        std::function<std::unique_ptr<CDialog>()> make;
        std::function<bool(CDialog&, CtlKind)> taken;
    } rows[] = {
        {[] {
             auto d = std::make_unique<CCommentDLG>(nullptr);
             d->SetText("old");
             return std::unique_ptr<CDialog>(std::move(d));
         },
         [](CDialog& d, CtlKind) { return static_cast<CCommentDLG&>(d).GetText() == "old5"; }},
        {[] {
             auto d = std::make_unique<CCPUFreqDLG>(nullptr);
             d->Value = 1;
             return std::unique_ptr<CDialog>(std::move(d));
         },
         [](CDialog& d, CtlKind) { return static_cast<CCPUFreqDLG&>(d).Value == 15; }},
        {[this] { return std::unique_ptr<CDialog>(std::make_unique<CFileDialog>(nullptr, "t", Path("pick").string(), "*.ldb")); },
         [this](CDialog& d, CtlKind k) {
             return static_cast<CFileDialog&>(d).GetPathName() == Path("pick").string() + (k == CtlKind::List ? "/a.ldb" : "/5");
         }},
    };
    for (const Row& row : rows) {
        int fields = 0;
        for (size_t n = 0;; ++n) {
            std::unique_ptr<CDialog> dlg = row.make();
            // The n-th field of the dialog's own.
            const CControl* field = nullptr;
            size_t seen = 0;
            for (const CControl& c : dlg->Controls)
                if (c.visible && (c.kind == CtlKind::Edit || c.kind == CtlKind::List) && seen++ == n) field = &c;
            if (!field) break;
            ++fields;
            const CRect r = field->rect;
            const CtlKind kind = field->kind;
            const std::string what = std::to_string(dlg->ResourceId) + " control " + std::to_string(field->id);
            dlg->SetCreated(true);
            dlg->OnInitDialog();
            const std::vector<CDialog*> stack{dlg.get()};
            Frames(stack, 3);
            if (kind == CtlKind::Edit) {
                Click(stack, r.right - 4, (r.top + r.bottom) / 2);
                Key(stack, "End");
                Type(stack, "5");
            } else {
                Click(stack, (r.left + r.right) / 2, r.top + 42);
            }
            EXPECT_FALSE(dlg->IsEnded()) << what;
            Key(stack, "Return");
            EXPECT_TRUE(dlg->IsEnded()) << what;
            EXPECT_TRUE(row.taken(*dlg, kind)) << what;
        }
        EXPECT_GE(fields, 1);
    }
}

}  // namespace
