// Shared set-up of the browser window's tests: a work folder with a results log and a
// database made here, a scripted machine, box answers, a scripted modal runner, and a
// painter that records what is painted.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser_test_util.h"
#include "browser/log_fixture.h"
#include "browser/scripted_probe.h"
#include "model/Error.h"
#include "host/sdl/ui/ui_window.h"
#include "ui/Dialog.h"
#include "ui/FileDialog.h"
#include "ui/ImGuiView.h"
#include "ui/MainDlg.h"
#include "ui/Painter.h"
#include "ui/PopupMenu.h"
#include "ui/Resources.h"

namespace ui_test {

struct Op {
    enum Kind { Fill, Rect, Line, Text, Gradient } kind = Fill;
    CRect rect;            // Fill, Rect, Text field, Gradient
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint32_t colour = 0;   // fill / pen / text / gradient right
    uint32_t colour2 = 0;  // Rect fill / gradient left
    PenStyle style = PenStyle::Solid;
    std::string text;
    FontId font = FontId::Small;
    TextAlign align = TextAlign::Left;
};

class RecordingPainter : public CPainter {
public:
    void FillRect(const CRect& r, uint32_t c) override { Add(Op::Fill, r, c); }
    void Rectangle(const CRect& r, const Pen& p, uint32_t fill) override {
        Op& o = Add(Op::Rect, r, p.colour);
        o.colour2 = fill;
        o.style = p.style;
    }
    void Line(int x1, int y1, int x2, int y2, const Pen& p) override {
        Op& o = Add(Op::Line, CRect(), p.colour);
        o.x1 = x1;
        o.y1 = y1;
        o.x2 = x2;
        o.y2 = y2;
        o.style = p.style;
    }
    void Text(const CRect& f, const std::string& t, uint32_t c, FontId font, TextAlign a) override {
        Op& o = Add(Op::Text, f, c);
        o.text = t;
        o.font = font;
        o.align = a;
    }
    void GradientFillH(const CRect& r, uint32_t l, uint32_t rr) override {
        Op& o = Add(Op::Gradient, r, rr);
        o.colour2 = l;
    }

    std::vector<Op> Of(Op::Kind k) const {
        std::vector<Op> out;
        for (const Op& o : ops)
            if (o.kind == k) out.push_back(o);
        return out;
    }
    std::vector<Op> Lines(uint32_t colour) const {
        std::vector<Op> out;
        for (const Op& o : ops)
            if (o.kind == Op::Line && o.colour == colour) out.push_back(o);
        return out;
    }
    // The texts painted inside the rectangle.
    std::vector<std::string> TextsIn(const CRect& r) const {
        std::vector<std::string> out;
        for (const Op& o : ops)
            if (o.kind == Op::Text && o.rect.left >= r.left && o.rect.right <= r.right && o.rect.top >= r.top &&
                o.rect.bottom <= r.bottom)
                out.push_back(o.text);
        return out;
    }
    const Op* FindText(const std::string& t) const {
        for (const Op& o : ops)
            if (o.kind == Op::Text && o.text == t) return &o;
        return nullptr;
    }
    std::vector<Op> ops;

private:
    Op& Add(Op::Kind k, const CRect& r, uint32_t c) {
        Op o;
        o.kind = k;
        o.rect = r;
        o.colour = c;
        ops.push_back(o);
        return ops.back();
    }
};

const uint32_t kRed = Rgb(255, 127, 127);
const uint32_t kBlue = Rgb(127, 127, 255);

// A record as a database entry holds it: n frames of the given time. Every frame takes the same
// time, so the fastest, slowest and average rates are all 1000 / frameMs frames per second, and
// the score (traced pixels per second in thousands) is x * y pixels per frameMs milliseconds.
inline CBenchData Record(const std::string& cpu, int mhz, int x, int y, float frameMs, int frames = 100,
                         const std::string& scene = "demo") {
    CBenchData r;
    r.Reset();
    r.Settings.Screen_X_Size = x;
    r.Settings.Screen_Y_Size = y;
    r.Settings.Screen_Bitdepth = 32;
    r.Settings.Shadows = 1;
    r.Settings.Reflections = 1;
    r.Settings.AntiAlias = 1;
    r.Settings.DepthOfField = 1;
    r.Settings.ActSceneName = scene;
    r.System.CPUName = cpu;
    r.System.CPUMHz = mhz;
    r.System.MemoryMB = 512;
    r.FramesRendered = frames;
    for (int i = 0; i < frames; ++i) r.Timeline[i] = frameMs;
    r.AllFrameTime = frameMs * float(frames);
    r.MinFrameTime = frameMs;
    r.MaxFrameTime = frameMs;
    r.RenderingPass1 = r.AllFrameTime / 2;
    r.FastestFrame = r.SlowestFrame = 0;
    r.AvgFPS = r.MaxFPS = r.MinFPS = 1000.0f / frameMs;
    r.Score = int32_t(std::lround(double(x) * double(y) / double(frameMs)));
    r.Comment = cpu;
    return r;
}

class UiTest : public browser_test::WorkFolderTest {
protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        probe_.SetProcessor("GenuineIntel", 2, 0, 6, 8, 3, 0, 1u << 23);
        probe_.mhz = {1000};
        WriteSceneDescription("demo", "[ScenePart]\nFirstFrame=0\nLastFrame=9999\nName=All\n");
        SetModalRunner(nullptr);
        SetPopupRunner(nullptr);
    }
    void TearDown() override {
        SetModalRunner(nullptr);
        SetPopupRunner(nullptr);
        dlg_.reset();
        WorkFolderTest::TearDown();
    }

    // The known log with depth of field as a flag, as the database keeps settings.
    static std::vector<std::string> RunLog() {
        return log_fixture::Replace(log_fixture::KnownLog(), "DepthOfField=", "DepthOfField=1");
    }
    void WriteLog(const std::vector<std::string>& lines = RunLog()) {
        WriteBytes("Data/log.blf", log_fixture::Join(lines));
    }
    // Saves a database of these records as the work folder's file.
    void WriteDatabase(const std::vector<CBenchData>& records) {
        CSystemAnalyse analyse(&probe_);
        CDatabase db(&analyse);
        for (const CBenchData& r : records) db.AddDatabaseEntry(r);
        ASSERT_TRUE(db.SaveDatabase(Work()));
    }
    void WriteSceneDescription(const std::string& scene, const std::string& text) {
        WriteBytes("scn/" + scene + "/" + scene + ".sdf", text);
    }

    // The main dialog made and set up as the program does, with the dialog's window
    // "open" (the modal run is left to the test).
    CMainDLG& Open(bool opt1 = true) {
        dlg_ = std::make_unique<CMainDLG>(nullptr, Work(), &probe_);
        dlg_->SetOpt1(opt1);
        dlg_->SetCreated(true);
        dlg_->OnInitDialog();
        return *dlg_;
    }
    CDatabaseList& List() { return *dlg_->List; }
    // The row showing the entry with that comment; -1 when none.
    int RowOf(const std::string& comment) {
        for (int r = 0; r < List().GetItemCount(); ++r)
            if (List().GetItemText(r, 7) == comment) return r;
        return -1;
    }
    RecordingPainter Paint() {
        RecordingPainter p;
        dlg_->OnPaint(p);
        return p;
    }
    std::vector<std::string> BoxTexts() { return browser_test::BoxTexts(); }

    ScriptedProbe probe_;
    std::unique_ptr<CMainDLG> dlg_;
};

// The browser's window on SDL's dummy driver: dialogs drawn as the program draws them, in
// memory, and driven by input that comes as the window's events.
class WindowTest : public UiTest {
protected:
    static constexpr int W = 1000, H = 722;
    void SetUp() override {
        UiTest::SetUp();
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!view::Start("Tallyscope V2.02", W, H)) GTEST_SKIP() << "no window on the dummy driver";
    }
    void TearDown() override {
        view::Stop();
        ::unsetenv("SDL_VIDEODRIVER");
        UiTest::TearDown();
    }
    // Frames of the window over these dialogs; the pixels of the last one (0x00RRGGBB).
    std::vector<uint32_t> Frames(const std::vector<CDialog*>& stack, int n = 2) {
        for (int i = 0; i < n; ++i) view::StepFrame(stack);
        std::vector<uint32_t> px(size_t(W) * H);
        EXPECT_TRUE(host::ui::ReadPixels(px.data(), W, H));
        return px;
    }
    // Each step of a user's input in a frame of its own, as a hand gives them.
    void MoveTo(const std::vector<CDialog*>& stack, int x, int y) {
        host::ui::PushMouseMove(x, y);
        Frames(stack, 1);
    }
    void Button(const std::vector<CDialog*>& stack, bool down, int x, int y) {
        host::ui::PushMouseButton(down, x, y);
        Frames(stack, 1);
    }
    void Click(const std::vector<CDialog*>& stack, int x, int y) {
        MoveTo(stack, x, y);
        Button(stack, true, x, y);
        Button(stack, false, x, y);
    }
    void Key(const std::vector<CDialog*>& stack, const char* name) {
        ASSERT_TRUE(host::ui::PushKey(name, true)) << name;
        Frames(stack, 1);
        host::ui::PushKey(name, false);
        Frames(stack, 1);
    }
    void Type(const std::vector<CDialog*>& stack, const char* utf8) {
        ASSERT_TRUE(host::ui::PushText(utf8));
        Frames(stack, 1);
    }
    static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * W + size_t(x)]; }
};

// The browser's window with its own runners: the main dialog's modal run, its menus, boxes
// and small dialogs go as in the program, and the test's input comes a step at a time, one
// window event per turn of the run, as a hand gives it. When the steps run out, every dialog
// still open is ended (and the test told so).
class ScriptedWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        view::InstallRunners();
        view::SetFrameHook([this] { Turn(); });
    }
    void TearDown() override {
        view::SetFrameHook(nullptr);
        SetFileDialogInWindow(false);
        WindowTest::TearDown();
    }
    // The main dialog made as the program makes it and run modally over the steps.
    int RunMain(bool opt1 = true) {
        dlg_ = std::make_unique<CMainDLG>(nullptr, Work(), &probe_);
        dlg_->SetOpt1(opt1);
        return dlg_->DoModal();
    }

    void Step(std::function<void()> f) { steps_.push_back(std::move(f)); }
    void MoveStep(int x, int y) {
        Step([this, x, y] {
            mx_ = x;
            my_ = y;
            host::ui::PushMouseMove(x, y);
        });
    }
    // A click at a point of the main dialog's client area (the window's own).
    void ClickStep(int x, int y, bool right = false) {
        MoveStep(x, y);
        Step([x, y, right] { host::ui::PushMouseButton(true, x, y, right); });
        Step([x, y, right] { host::ui::PushMouseButton(false, x, y, right); });
    }
    // A click at a point of the dialog on top, in its client pixels.
    void ClickInTop(int cx, int cy) {
        Step([this, cx, cy] {
            int ox = 0, oy = 0;
            CDialog* top = view::TopDialog();
            EXPECT_TRUE(top && view::DialogOrigin(top, &ox, &oy));
            mx_ = ox + cx;
            my_ = oy + cy;
            host::ui::PushMouseMove(mx_, my_);
        });
        Step([this] { host::ui::PushMouseButton(true, mx_, my_); });
        Step([this] { host::ui::PushMouseButton(false, mx_, my_); });
    }
    // A click on the button of the dialog on top with that id (a box's "No", say).
    void ClickButtonInTop(int id) {
        Step([this, id] {
            int ox = 0, oy = 0;
            CDialog* top = view::TopDialog();
            ASSERT_TRUE(top && view::DialogOrigin(top, &ox, &oy));
            const CControl* c = top->GetDlgItem(id);
            ASSERT_TRUE(c) << id;
            mx_ = ox + (c->rect.left + c->rect.right) / 2;
            my_ = oy + (c->rect.top + c->rect.bottom) / 2;
            host::ui::PushMouseMove(mx_, my_);
        });
        Step([this] { host::ui::PushMouseButton(true, mx_, my_); });
        Step([this] { host::ui::PushMouseButton(false, mx_, my_); });
    }
    void KeyStep(const char* name) {
        Step([name] { ASSERT_TRUE(host::ui::PushKey(name, true)) << name; });
        Step([name] { host::ui::PushKey(name, false); });
    }
    void TypeStep(const char* utf8) {
        Step([utf8] { ASSERT_TRUE(host::ui::PushText(utf8)); });
    }
    // Turns without input, for the window to settle (a new dialog takes the keyboard).
    void IdleSteps(int n) {
        for (int i = 0; i < n; ++i) Step([this] { host::ui::PushMouseMove(mx_, my_); });
    }
    // A look at the state between two turns.
    void CheckStep(std::function<void()> f) {
        Step([this, f] {
            f();
            host::ui::PushMouseMove(mx_, my_);
        });
    }

    std::deque<std::function<void()>> steps_;
    bool ranOut_ = false;
    int mx_ = 1, my_ = 1;

private:
    void Turn() {
        if (steps_.empty()) {
            ranOut_ = true;
            if (CDialog* top = view::TopDialog()) top->EndDialog(IDCANCEL_);
            host::ui::PushMouseMove(mx_, my_);
            return;
        }
        std::function<void()> f = std::move(steps_.front());
        steps_.pop_front();
        f();
    }
};

}  // namespace ui_test
