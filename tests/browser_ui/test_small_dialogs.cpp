// The About dialog's picture as the display's depth chooses it, and the main dialog's
// information text in its place.
#include "ui/AboutDlg.h"
#include "ui_fixture.h"

using namespace ui_test;

namespace {

class SmallDialogs : public UiTest {};

// The operations painted inside r, with their rectangles taken relative to r.
std::vector<Op> OpsIn(const RecordingPainter& p, const CRect& r) {
    std::vector<Op> out;
    for (Op o : p.ops) {
        if (o.rect.left < r.left || o.rect.right > r.right || o.rect.top < r.top || o.rect.bottom > r.bottom) continue;
        o.rect = CRect(o.rect.left - r.left, o.rect.top - r.top, o.rect.right - r.left, o.rect.bottom - r.top);
        out.push_back(o);
    }
    return out;
}

TEST_F(SmallDialogs, AboutShowsThePictureForTheDisplaysDepthTwice) {
    struct Case {
        int depth;      // the one pixel layout the display offers
        int bitmap;
    };
    // Up to 8 bits per pixel is a palette display; 15 bits and more get the smooth picture.
    const Case cases[] = {{4, 197}, {8, 197}, {15, 196}, {16, 196}, {24, 196}, {32, 196}};
    for (const Case& c : cases) {
        host::headless::SetDisplayFormats({c.depth});
        CAboutDLG about(nullptr);
        ASSERT_TRUE(about.OnInitDialog());
        EXPECT_EQ(about.DisplayBits, c.depth);
        EXPECT_EQ(about.ShownBitmap, c.bitmap) << c.depth;
        // The pictures take the places of the two hidden placeholders.
        const CControl* first = about.GetDlgItem(IDC_PICTURE1);
        const CControl* second = about.GetDlgItem(IDC_PICTURE2);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(about.Picture1, first->rect);
        EXPECT_EQ(about.Picture2, second->rect);
        EXPECT_FALSE(first->visible || second->visible);

        RecordingPainter p;
        about.OnPaint(p);
        const std::vector<Op> a = OpsIn(p, about.Picture1), b = OpsIn(p, about.Picture2);
        ASSERT_FALSE(a.empty()) << c.depth;
        // The same picture in both places.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].kind, b[i].kind);
            EXPECT_EQ(a[i].rect, b[i].rect);
            EXPECT_EQ(a[i].colour, b[i].colour);
            EXPECT_EQ(a[i].colour2, b[i].colour2);
        }
        // The palette picture is flat bands of colour, the other smooth ramps.
        size_t ramps = 0;
        for (const Op& o : a) ramps += o.kind == Op::Gradient;
        if (c.bitmap == 197)
            EXPECT_EQ(ramps, 0u) << c.depth;
        else
            EXPECT_GT(ramps, 0u) << c.depth;
        EXPECT_EQ(about.GetWindowText(), "About Lumenfall Benchmark V2.00 ...");
    }
    host::headless::SetDisplayFormats({});
}

TEST_F(SmallDialogs, MainDialogStatesWhatAGlintpointIs) {
    WriteLog();
    WriteDatabase({});
    CMainDLG& d = Open();
    const CControl* info = nullptr;
    for (const CControl& c : d.Controls)
        if (c.kind == CtlKind::Static && c.text.rfind("Information:", 0) == 0) info = &c;
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text, "Information:\n\nRaytraced pixels per second (RPPS) = Glintpoints * 1000");
    EXPECT_TRUE(info->visible);
    // Inside the dialog, with room for its three lines, and over no other control.
    const CRect& r = info->rect;
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= d.Width && r.bottom <= d.Height);
    EXPECT_GE(r.Height(), 3 * 14);
    for (const CControl& c : d.Controls) {
        if (&c == info || !c.visible) continue;
        const bool apart = c.rect.right <= r.left || r.right <= c.rect.left || c.rect.bottom <= r.top ||
                           r.bottom <= c.rect.top;
        EXPECT_TRUE(apart) << "control " << c.id << " '" << c.text << "'";
    }
}

// A comment of any length is edited whole: the edit's buffer grows with it, and no character
// of it is cut in two (each of these takes two bytes in the window's text).
class CommentWindow : public WindowTest {};

TEST_F(CommentWindow, LongCommentIsEditedWhole) {
    CCommentDLG comment(nullptr);
    const std::string text = std::string(1022, 'a') + std::string(300, '\xFC');   // "ü"
    comment.SetText(text);
    comment.SetCreated(true);
    comment.OnInitDialog();
    const std::vector<CDialog*> stack{&comment};
    Frames(stack, 3);   // the edit takes the keyboard
    Key(stack, "Home");
    Key(stack, "Delete");
    Type(stack, "x");
    Key(stack, "End");
    Type(stack, "\xE2\x82\xAC");   // the euro sign, 0x80 in the dialog's text
    EXPECT_EQ(comment.GetDlgItemText(IDC_COMMENT), "x" + text.substr(1) + "\x80");
    ASSERT_TRUE(comment.UpdateData(true));
    EXPECT_EQ(comment.GetText().size(), text.size() + 1);
}

// Every way to the comment dialog, in the window as the program runs it: "Add to Database",
// "Add anyway ?" after an equal entry, and "Edit comment" from the list's menu. On each, Cancel
// (its button, Escape) adds and changes nothing, and the text offered is selected, so that
// what is typed replaces it.
class CommentPaths : public ScriptedWindowTest {
protected:
    void SetUp() override {
        ScriptedWindowTest::SetUp();
        if (IsSkipped()) return;
        WriteLog();
        // Passes the filter of the log's run, so the list shows it.
        WriteDatabase({Record("same", 1200, 640, 480, 20)});
        before_ = ReadBytes("Data/Database.ldb");
    }
    static CRect Rect(int l, int t, int r, int b) { return CRect(l, t, r, b); }
    void ClickControl(const CRect& r, bool right = false) { ClickStep((r.left + r.right) / 2, (r.top + r.bottom) / 2, right); }
    std::string before_;
};

TEST_F(CommentPaths, CancelChangesNothingAndTypingReplacesTheText) {
    enum Path { Add, AddAnyway, EditComment };
    enum Answer { CancelButton, Escape, Typed };
    const char* pathName[] = {"Add", "Add anyway", "Edit comment"};
    const char* answerName[] = {"Cancel", "Escape", "typed"};
    for (Path path : {Add, AddAnyway, EditComment})
        for (Answer answer : {CancelButton, Escape, Typed}) {
            const std::string what = std::string(pathName[path]) + ", " + answerName[answer];
            steps_.clear();
            ranOut_ = false;
            IdleSteps(3);
            // Where the main dialog's controls are, once it is set up.
            const CRect add = Rect(8, 122, 240, 146);
            int entries = 1;
            std::string offered;
            if (path == AddAnyway) {
                // First the run is added as it is; then it is there already.
                ClickControl(add);
                IdleSteps(3);
                KeyStep("Return");
                IdleSteps(2);
                entries = 2;
            }
            if (path == Add || path == AddAnyway) ClickControl(add);
            if (path == AddAnyway) {
                IdleSteps(3);
                CheckStep([this, what] {
                    CDialog* top = view::TopDialog();
                    ASSERT_TRUE(top && top != dlg_.get() && top != dlg_->Comment.get()) << what;
                    EXPECT_EQ(BoxTexts().size(), 0u);   // a box of the window, not the host's
                });
                KeyStep("Return");   // Yes, the default
            }
            if (path == EditComment) {
                // A right click on the first row: it selects the row, and "Edit comment",
                // under the pointer in the middle of the menu, is taken.
                ClickStep(454, 46, true);
                IdleSteps(3);
                CheckStep([this, what] {
                    EXPECT_TRUE(view::MenuShown()) << what;
                    EXPECT_NE(dlg_->List->RefEntryID, -1) << what;
                });
                ClickStep(454, 46);
            }
            IdleSteps(3);
            CheckStep([this, what, path, &offered] {
                CDialog* top = view::TopDialog();
                CDialog* want = path == EditComment ? static_cast<CDialog*>(&dlg_->List->CommentDialog)
                                                    : static_cast<CDialog*>(dlg_->Comment.get());
                ASSERT_EQ(top, want) << what;
                offered = top->GetDlgItemText(IDC_COMMENT);
            });
            if (answer == CancelButton) {
                TypeStep("changed");
                ClickInTop(380, 62);
            } else if (answer == Escape) {
                TypeStep("changed");
                KeyStep("Escape");
            } else {
                TypeStep("x");
                KeyStep("Return");
            }
            IdleSteps(2);
            CheckStep([this, what] { EXPECT_EQ(view::TopDialog(), dlg_.get()) << what; });
            Step([this] {
                dlg_->EndDialog(IDCANCEL_);
                host::ui::PushMouseMove(mx_, my_);
            });
            RunMain();
            EXPECT_FALSE(ranOut_) << what;
            EXPECT_EQ(dlg_->Database->GetEntryCount(), answer == Typed && path != EditComment ? entries + 1 : entries)
                << what;
            EXPECT_FALSE(offered.empty()) << what;
            // The entry that the dialog was for: the one added last, or the one edited.
            const CDatabaseEntry* e = dlg_->Database->First();
            while (e && e->Next) e = e->Next;
            ASSERT_NE(e, nullptr) << what;
            if (answer == Typed) {
                EXPECT_EQ(e->Comment, "x") << what;
                EXPECT_TRUE(dlg_->Database->IsModified()) << what;
            } else {
                EXPECT_NE(e->Comment, "changed") << what;
                if (path == EditComment) EXPECT_EQ(e->Comment, "same") << what;
                EXPECT_EQ(dlg_->Database->IsModified(), path == AddAnyway) << what;
            }
            // The file as it was: nothing was saved.
            EXPECT_EQ(ReadBytes("Data/Database.ldb"), before_) << what;
            dlg_.reset();
        }
}

// Escape closes the list's menu without a choice; the browser goes on.
TEST_F(CommentPaths, EscapeClosesTheListsMenu) {
    IdleSteps(3);
    ClickStep(454, 46, true);
    IdleSteps(3);
    CheckStep([this] { EXPECT_TRUE(view::MenuShown()); });
    KeyStep("Escape");
    IdleSteps(2);
    CheckStep([this] {
        EXPECT_FALSE(view::MenuShown());
        EXPECT_EQ(view::TopDialog(), dlg_.get());
        EXPECT_FALSE(dlg_->IsEnded());
    });
    Step([this] {
        dlg_->EndDialog(IDCANCEL_);
        host::ui::PushMouseMove(mx_, my_);
    });
    RunMain();
    EXPECT_FALSE(ranOut_);
    EXPECT_EQ(dlg_->Database->GetEntryCount(), 1);
    EXPECT_FALSE(dlg_->Database->IsModified());
}

}  // namespace
