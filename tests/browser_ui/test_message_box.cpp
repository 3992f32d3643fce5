// The browser's message boxes in its window: dialogs of its own layer, with the caption
// "Tallyscope", the lines of the text, the buttons of the style and their answers, and drawn
// in the same face and caption bar as the browser's other dialogs.
#include <cstdlib>
#include <functional>

#include "host/sdl/ui/ui_window.h"
#include "model/AppBox.h"
#include "model/Error.h"
#include "model/Info.h"
#include "model/StringTable.h"
#include "ui/CommentDlg.h"
#include "ui/FileDialog.h"
#include "ui/ImGuiView.h"
#include "ui/MessageBoxDlg.h"
#include "ui_fixture.h"

using namespace ui_test;

namespace {

class MessageBoxes : public browser_test::WorkFolderTest {
protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        SetAppBoxShow(ShowMessageBoxDialog);
    }
    void TearDown() override {
        SetAppBoxShow(nullptr);
        SetModalRunner(nullptr);
        WorkFolderTest::TearDown();
    }
};

struct Seen {
    std::string title;
    std::vector<std::string> lines;
    std::vector<std::pair<int, std::string>> buttons;
    bool floating = false;
};

Seen Look(const CDialog& d) {
    Seen s;
    s.title = d.GetWindowText();
    s.floating = d.Floating;
    for (const CControl& c : d.Controls) {
        if (c.kind == CtlKind::Static) s.lines.push_back(c.text);
        if (c.kind == CtlKind::Button) s.buttons.emplace_back(c.id, c.text);
    }
    return s;
}

TEST_F(MessageBoxes, EveryStyleGivesItsButtonsAndAnswers) {
    using Buttons = std::vector<std::pair<int, std::string>>;
    // How the user answers, as the window hands it on: Enter runs the focused button,
    // Escape and the close box cancel, a click runs that button; each a number of times.
    // A box still open after them is answered with a click on its last button.
    enum How { Enter, Escape, Click };
    struct Case {
        unsigned type;
        How how;
        int times;
        int clicked;
        int answer;
        bool stays;     // the box is still open after them
        Buttons buttons;
    } cases[] = {
        {host::MB_YESNO | host::MB_ICONQUESTION, Enter, 1, 0, host::IDYES, false, {{6, "Yes"}, {7, "No"}}},
        // A Yes/No box has no Cancel: Escape and the close box press nothing, as on the desktop.
        {host::MB_YESNO | host::MB_ICONQUESTION, Escape, 1, 0, host::IDNO, true, {{6, "Yes"}, {7, "No"}}},
        {host::MB_YESNO | host::MB_ICONQUESTION, Escape, 3, 0, host::IDNO, true, {{6, "Yes"}, {7, "No"}}},
        {host::MB_YESNO | host::MB_ICONQUESTION, Click, 1, 7, host::IDNO, false, {{6, "Yes"}, {7, "No"}}},
        {host::MB_ABORTRETRYIGNORE, Escape, 1, 0, host::IDIGNORE, true,
         {{3, "Abort"}, {4, "Retry"}, {5, "Ignore"}}},
        {host::MB_OK | host::MB_ICONHAND, Escape, 1, 0, host::IDOK, false, {{1, "OK"}}},
        {host::MB_OK, Enter, 1, 0, host::IDOK, false, {{1, "OK"}}},
        {host::MB_OKCANCEL, Escape, 1, 0, host::IDCANCEL, false, {{1, "OK"}, {2, "Cancel"}}},
        {host::MB_RETRYCANCEL, Escape, 1, 0, host::IDCANCEL, false, {{4, "Retry"}, {2, "Cancel"}}},
        {host::MB_YESNOCANCEL, Click, 1, 7, host::IDNO, false, {{6, "Yes"}, {7, "No"}, {2, "Cancel"}}},
        {host::MB_YESNOCANCEL, Escape, 1, 0, host::IDCANCEL, false, {{6, "Yes"}, {7, "No"}, {2, "Cancel"}}},
        // A click on a number that is no button of the box does nothing.
        {host::MB_YESNO, Click, 1, 1, host::IDNO, true, {{6, "Yes"}, {7, "No"}}},
    };
    for (const Case& c : cases) {
        Seen seen;
        bool stayed = false;
        SetModalRunner([&](CDialog& d) {
            seen = Look(d);
            for (int i = 0; i < c.times && !d.IsEnded(); ++i) {
                if (c.how == Enter) d.OnCommand(d.GetFocus());
                else if (c.how == Escape) d.OnCancel();
                else d.OnCommand(c.clicked);
            }
            stayed = !d.IsEnded();
            if (stayed) d.OnCommand(seen.buttons.back().first);
        });
        const int answer = AppMessageBox(GetString(119), c.type);
        EXPECT_EQ(answer, c.answer) << c.type << " " << c.how;
        EXPECT_EQ(stayed, c.stays) << c.type << " " << c.how;
        EXPECT_EQ(seen.title, "Tallyscope");
        EXPECT_EQ(seen.lines, (std::vector<std::string>{"Entry with equal data allready exists !", "Add anyway ?"}));
        EXPECT_EQ(seen.buttons, c.buttons) << c.type;
        EXPECT_TRUE(seen.floating);
    }
    // None of them went to the machine's own box.
    EXPECT_TRUE(browser_test::Boxes().empty());
}

// A Yes/No box whose run ends without a button (no runner that presses one) answers neither
// Yes nor No.
TEST_F(MessageBoxes, AYesNoBoxEndedWithoutAButtonAnswersNeither) {
    SetModalRunner([](CDialog& d) { d.OnCancel(); });
    EXPECT_EQ(AppMessageBox(GetString(119), host::MB_YESNO | host::MB_ICONQUESTION), 0);
    EXPECT_EQ(AppMessageBox(GetString(119), host::MB_OKCANCEL), host::IDCANCEL);
}

TEST_F(MessageBoxes, ErrorsAndInformationCarryTheTitle) {
    std::vector<Seen> seen;
    SetModalRunner([&](CDialog& d) {
        seen.push_back(Look(d));
        d.OnOK();
    });
    CError(1, "CYourSystem::ReadData #02").Report();
    CInfo(0, "Data\\log.blf").Report();
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.title, "Tallyscope");
        EXPECT_EQ(s.buttons, (std::vector<std::pair<int, std::string>>{{1, "OK"}}));
    }
    EXPECT_EQ(seen[0].lines, std::vector<std::string>{"Internal error: CYourSystem::ReadData #02 !"});
    EXPECT_EQ(seen[1].lines, std::vector<std::string>{"Couldn't read: Data\\log.blf !"});
    EXPECT_TRUE(browser_test::Boxes().empty());
}

TEST_F(MessageBoxes, WithoutTheWindowTheHostBoxAnswers) {
    SetAppBoxShow(nullptr);
    host::headless::ScriptBoxAnswers({host::IDNO});
    EXPECT_EQ(AppMessageBox(GetString(119), host::MB_YESNO | host::MB_ICONQUESTION), host::IDNO);
    ASSERT_EQ(browser_test::Boxes().size(), 1u);
    EXPECT_EQ(browser_test::Boxes()[0].caption, "Tallyscope");
}

TEST_F(MessageBoxes, LongLinesWidenTheBoxAndButtonsStayInside) {
    const std::string longLine(60, 'W');
    CMessageBoxDLG wide(longLine + "\nshort", "Tallyscope", host::MB_YESNOCANCEL | host::MB_ICONQUESTION);
    CMessageBoxDLG narrow("x", "Tallyscope", host::MB_OK);
    EXPECT_GT(wide.Width, narrow.Width);
    for (const CMessageBoxDLG* d : {&wide, &narrow})
        for (const CControl& c : d->Controls) {
            EXPECT_GE(c.rect.left, 0);
            EXPECT_LE(c.rect.right, d->Width);
            EXPECT_LE(c.rect.bottom, d->Height);
        }
    // The text sits beside the icon, below nothing; the buttons below the text.
    const CControl* first = nullptr;
    const CControl* button = nullptr;
    for (const CControl& c : wide.Controls) {
        if (c.kind == CtlKind::Static && !first) first = &c;
        if (c.kind == CtlKind::Button && !button) button = &c;
    }
    ASSERT_TRUE(first && button);
    EXPECT_GE(first->rect.left, 44);   // right of the 32-pixel icon at 12
    EXPECT_GT(button->rect.top, first->rect.bottom + 16);
}

// ---- the picture ----------------------------------------------------------------------------
// The box drawn by the window over the main dialog, next to the browser's comment dialog
// drawn the same way: both have the caption bar with their title and the same face.
class BoxPicture : public MessageBoxes {
protected:
    static constexpr int W = 1000, H = 722;
    void SetUp() override {
        MessageBoxes::SetUp();
        SetAppBoxShow(nullptr);   // the window's runners put it in place
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!view::Start("Tallyscope V2.02", W, H)) GTEST_SKIP() << "no window on the dummy driver";
        view::InstallRunners();
        main_ = std::make_unique<CDialog>(107, nullptr);
        main_->Width = W;
        main_->Height = H;
    }
    void TearDown() override {
        view::Stop();
        // What the window's runners set, back as the other tests expect it.
        SetFileDialogInWindow(false);
        SetPopupRunner(nullptr);
        ::unsetenv("SDL_VIDEODRIVER");
        MessageBoxes::TearDown();
    }
    std::vector<uint32_t> Draw(std::vector<CDialog*> stack) {
        view::RenderStack(stack);
        std::vector<uint32_t> px(size_t(W) * H);
        EXPECT_TRUE(host::ui::ReadPixels(px.data(), W, H));
        return px;
    }
    // The window of the dialog on top, drawn centred over a plain background: its caption
    // bar from the first row that differs from the background down the middle column to
    // the first row of the face below it; its sides where its bar meets the background; its
    // bottom where the face ends.
    struct Frame { int left, right, barTop, top, bottom; };
    static Frame Find(const std::vector<uint32_t>& px, uint32_t face) {
        const uint32_t bg = px[size_t(5) * W + 5];   // inside the main window's frame
        Frame f{};
        int y = 5;
        while (y < H && px[size_t(y) * W + W / 2] == bg) ++y;
        f.barTop = y;
        while (y < H && px[size_t(y) * W + W / 2] != face) ++y;
        f.top = y;
        const size_t row = size_t(f.barTop + 4) * W;
        int x = W / 2;
        while (x > 0 && px[row + size_t(x) - 1] != bg) --x;
        f.left = x;
        x = W / 2;
        while (x < W && px[row + size_t(x)] != bg) ++x;
        f.right = x;
        // Down the face near the left side to the bottom frame.
        y = f.top;
        while (y < H && px[size_t(y) * W + size_t(f.left + 3)] == face) ++y;
        f.bottom = y;
        return f;
    }
    static int Luma(uint32_t c) { return int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255); }
    std::unique_ptr<CDialog> main_;
};

TEST_F(BoxPicture, BoxLooksLikeTheOtherDialogsAndShowsItsCaption) {
    const uint32_t face = Rgb(212, 208, 200);
    CMessageBoxDLG box(GetString(119), GetString(IDS_APP_TITLE), host::MB_YESNO | host::MB_ICONQUESTION);
    CCommentDLG comment(nullptr);
    comment.SetCreated(true);
    comment.OnInitDialog();
    CMessageBoxDLG untitled(GetString(119), "", host::MB_YESNO | host::MB_ICONQUESTION);

    const std::vector<uint32_t> withBox = Draw({main_.get(), &box});
    const std::vector<uint32_t> withComment = Draw({main_.get(), &comment});
    const std::vector<uint32_t> alone = Draw({&box});
    const std::vector<uint32_t> withUntitled = Draw({main_.get(), &untitled});

    const Frame b = Find(withBox, face), c = Find(withComment, face), u = Find(withUntitled, face);
    const Frame a = Find(alone, face);
    // The window has the size of the dialog below its caption bar.
    EXPECT_NEAR(b.right - b.left, box.Width, 2);
    EXPECT_NEAR(b.bottom - b.top, box.Height, 2);
    EXPECT_NEAR(c.right - c.left, comment.Width, 2);
    // The caption bar: as high as the comment dialog's, in its colour (not the face), and
    // the caption's letters in it; an empty caption leaves the bar plain.
    EXPECT_EQ(b.top - b.barTop, c.top - c.barTop);
    EXPECT_GT(b.top - b.barTop, 10);
    const uint32_t bar = withComment[size_t(c.barTop + 4) * W + size_t(c.right - 6)];
    EXPECT_NE(bar, face);
    EXPECT_EQ(withBox[size_t(b.barTop + 4) * W + size_t(b.right - 6)], bar);
    auto darkInBar = [&](const std::vector<uint32_t>& px, const Frame& f) {
        int n = 0;
        for (int y = f.barTop + 1; y < f.top - 1; ++y)
            for (int x = f.left + 2; x < f.left + 90; ++x) n += Luma(px[size_t(y) * W + size_t(x)]) < 200 ? 1 : 0;
        return n;
    };
    EXPECT_GT(darkInBar(withBox, b), 40);
    EXPECT_EQ(darkInBar(withUntitled, u), 0);
    // With nothing under it (an error at start) the box still has its caption bar.
    EXPECT_EQ(alone[size_t(a.barTop + 4) * W + size_t(a.right - 6)], bar);
    EXPECT_GT(darkInBar(alone, a), 40);
    // The face, not a dark grey: the row between the text and the buttons is all face.
    for (int x = b.left + 2; x < b.right - 2; ++x) EXPECT_EQ(withBox[size_t(b.top + 50) * W + size_t(x)], face) << x;
    // The text: dark letters on the face right of the icon.
    int letters = 0;
    for (int y = b.top + 12; y < b.top + 44; ++y)
        for (int x = b.left + 56; x < b.right - 12; ++x) letters += Luma(withBox[size_t(y) * W + size_t(x)]) < 200 ? 1 : 0;
    EXPECT_GT(letters, 150);
}

TEST_F(BoxPicture, WindowShowsTheBoxesAsItsDialogs) {
    // The window's runners are in place: a box is a modal dialog of the window.
    std::vector<std::string> titles;
    SetModalRunner([&](CDialog& d) {
        titles.push_back(d.GetWindowText());
        EXPECT_NE(dynamic_cast<CMessageBoxDLG*>(&d), nullptr);
        d.OnCommand(host::IDNO);
    });
    EXPECT_EQ(AppMessageBox(GetString(119), host::MB_YESNO | host::MB_ICONQUESTION), host::IDNO);
    EXPECT_EQ(titles, std::vector<std::string>{"Tallyscope"});
    EXPECT_TRUE(browser_test::Boxes().empty());
    // The text is measured in the window's face: a line of wide letters widens the box
    // more than the same count of narrow ones.
    CMessageBoxDLG wide(std::string(40, 'W'), "Tallyscope", host::MB_OK);
    CMessageBoxDLG narrow(std::string(40, 'i'), "Tallyscope", host::MB_OK);
    EXPECT_GT(wide.Width, narrow.Width + 100);
}

}  // namespace
