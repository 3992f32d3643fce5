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

}  // namespace
