// The dialog layer itself: data exchange with validation, list notifications, the
// conversion of typed text and the picture writer.
#include <png.h>

#include <fstream>

#include "host/sdl/ui/ui_window.h"
#include "ui/CPUFreqDlg.h"
#include "ui/ListCtrl.h"
#include "ui_fixture.h"

using namespace ui_test;

namespace {

// These tests drive the layer's parts directly, without the main dialog. A modal runner plays the
// user inside DoModal, a handler on the list collects its notifications, and message boxes are
// checked through their recorded texts. The picture tests write a file into the fixture's work
// folder and decode it again with ReadPng, so the writer is judged by what libpng reads back.
class Layer : public browser_test::WorkFolderTest {};

TEST_F(Layer, IntegerEditsAreValidatedWhenReadBack) {
    SetModalRunner([](CDialog& d) {
        d.SetDlgItemText(IDC_CPUFREQ, "12x");
        d.OnOK();
        EXPECT_FALSE(d.IsEnded());
        // Blanks around the number are accepted, whereas the trailing letter in "12x" keeps the
        // dialog open.
        d.SetDlgItemText(IDC_CPUFREQ, " 1533 ");
        d.OnOK();
    });
    CCPUFreqDLG dlg(nullptr);
    dlg.Value = 700;
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.Value, 1533);
    EXPECT_EQ(dlg.GetWindowText(), "Enter CPU-Frequency [MHz]");
    // Exactly one box: the rejected "12x" raises it, and the accepted second OnOK adds none.
    ASSERT_EQ(browser_test::BoxTexts().size(), 1u);
    EXPECT_EQ(browser_test::BoxTexts()[0], "Please enter an integer.");
    SetModalRunner(nullptr);
}

TEST_F(Layer, ListTellsEveryStateChangeOnce) {
    CListCtrl list;
    list.ExtendedStyle = CListCtrl::LVS_EX_CHECKBOXES;
    list.InsertColumn(0, "A", LVCFMT_LEFT, 50);
    for (int i = 0; i < 3; ++i) list.InsertItem(i, std::to_string(i), -1);
    std::vector<NMLISTVIEW> seen;
    // Attached after the rows are inserted, so that only the changes made below are counted.
    list.OnItemChangedHandler = [&](const NMLISTVIEW& nm) { seen.push_back(nm); };
    list.ClickItem(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].iItem, 1);
    EXPECT_TRUE(seen[0].uNewState & LVIS_FOCUSED);
    list.ClickItem(2);   // the old row loses, the new one gains
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].iItem, 1);
    EXPECT_FALSE(seen[1].uNewState & LVIS_FOCUSED);
    EXPECT_EQ(seen[2].iItem, 2);
    // The row already has the focus, so no state changes and the count stays at 3.
    list.ClickItem(2);
    EXPECT_EQ(seen.size(), 3u);
    list.SetCheck(0, true);
    ASSERT_EQ(seen.size(), 4u);
    // With check boxes the state image is 1 for unchecked and 2 for checked, so ticking a row
    // reports 1 as the old and 2 as the new state.
    EXPECT_EQ(seen[3].uNewState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
    EXPECT_EQ(seen[3].uOldState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(list.GetFocusedItem(), 2);
}

TEST_F(Layer, TypedTextBecomesWindows1252AndBack) {
    struct Case {
        const char* utf8;
        const char* cp1252;
    };
    // Each row must survive both directions, so lossy input is tested separately below. The
    // literals are split before "e" because a hex escape would otherwise swallow it as another
    // digit.
    const Case cases[] = {
        {"plain", "plain"},
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xFC\xDF" "e"},
        {"\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x84\xA2", "\x80 \x93q\x94 \x99"},
        {"\xC5\x92\xC5\xBD", "\x8C\x8E"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::ui::Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
        EXPECT_EQ(host::ui::Cp1252ToUtf8(c.cp1252), c.utf8) << c.utf8;
    }
    // Characters the code page lacks, and broken sequences, become '?'.
    EXPECT_EQ(host::ui::Utf8ToCp1252("a\xE4\xB8\xAD" "b"), "a?b");
    // A continuation byte without a lead gives one '?', as does a lead byte cut off by the end of
    // the text.
    EXPECT_EQ(host::ui::Utf8ToCp1252("a\x80" "b"), "a?b");
    EXPECT_EQ(host::ui::Utf8ToCp1252("a\xC3"), "a?");
}

// Reads a PNG file back with libpng's reader: its size and 0x00RRGGBB pixels.
bool ReadPng(const std::string& path, int* w, int* h, std::vector<uint32_t>* px) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set after the begin call, which fills in the file's own format, and before PNG_IMAGE_SIZE,
    // which depends on it: three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    *w = int(image.width);
    *h = int(image.height);
    px->clear();
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        px->push_back((uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | uint32_t(rgb[i + 2]));
    return true;
}

TEST_F(Layer, PictureWriterKeepsEveryPixel) {
    // Noise, which no compression makes small, and every channel's values.
    const int w = 300, h = 240;
    std::vector<uint32_t> px(size_t(w) * h);
    // The mask clears the top byte, which ReadPng leaves at zero; pixel 1 becomes 0x3779B1.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 2654435761u) & 0xFFFFFFu;
    const std::string path = Path("p.png").string();
    ASSERT_TRUE(host::ui::WritePng(path, px.data(), w, h));
    int rw = 0, rh = 0;
    std::vector<uint32_t> back;
    ASSERT_TRUE(ReadPng(path, &rw, &rh, &back));
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    EXPECT_EQ(back, px);
    EXPECT_FALSE(host::ui::WritePng(path, px.data(), 0, h));
    EXPECT_FALSE(host::ui::WritePng(Path("no/such/folder/p.png").string(), px.data(), w, h));
}

TEST_F(Layer, PicturesOfDialogsAreCompressed) {
    // A dialog-like picture: a grey face with a few lines of other colours. Stored without
    // compression it would take more than its 3 bytes a pixel.
    const int w = 1000, h = 722;
    std::vector<uint32_t> px(size_t(w) * h, 0xD4D0C8u);
    for (int y = 100; y < h; y += 37)
        for (int x = 20; x < w - 20; ++x) px[size_t(y) * w + size_t(x)] = (y & 64) ? 0x000000u : 0xFFFFFFu;
    const std::string path = Path("dialog.png").string();
    ASSERT_TRUE(host::ui::WritePng(path, px.data(), w, h));
    // The limit is a twentieth of the raw size: 2166000 / 20 = 108300 bytes.
    EXPECT_LT(ReadBytes("dialog.png").size(), size_t(w) * h * 3 / 20);
    int rw = 0, rh = 0;
    std::vector<uint32_t> back;
    ASSERT_TRUE(ReadPng(path, &rw, &rh, &back));
    EXPECT_EQ(back, px);
}

}  // namespace
