// What the main dialog paints: the score panel, the timeline's curves, marks, grid, ticks,
// legend and the read-out of the frame under the mouse.
#include "ui_fixture.h"

using namespace ui_test;

namespace {

class TimelinePaint : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        WriteLog();
        WriteSceneDescription("demo", "[ScenePart]\nFirstFrame=0\nLastFrame=1\nName=Opening\n"
                                      "[ScenePart]\nFirstFrame=2\nLastFrame=3\nName=Hall\n");
        WriteDatabase({Record("ref", 1000, 640, 480, 20, 4)});
    }
    // Moves the mouse over frame f of the plot.
    void Hover(CMainDLG& d, int f) {
        const double xScale = double(d.PlotRect.Width()) / d.TimelineWidth;
        d.OnMouseMove(d.AxesRect.left + int(f * xScale + 0.5), d.PlotRect.top + 20);
    }
    std::string Field(const RecordingPainter& p, CMainDLG& d, int a, int b) {
        const int x0 = d.AxesRect.left + 6;
        auto t = p.TextsIn(CRect(x0 + a, d.AxesRect.top - 6, x0 + b, d.AxesRect.top + 7));
        return t.empty() ? std::string("<none>") : t.back();
    }
};

TEST_F(TimelinePaint, ScoreIsCentredInThePanelInTheLargeFont) {
    CMainDLG& d = Open();
    RecordingPainter p = Paint();
    const Op* score = p.FindText(std::to_string(d.YourSystem->Score));
    ASSERT_NE(score, nullptr);
    EXPECT_GT(d.YourSystem->Score, 0);
    EXPECT_EQ(score->font, FontId::Score);
    EXPECT_EQ(score->align, TextAlign::Center);
    EXPECT_EQ(score->rect, d.GetControlRect(IDC_PANEL));
    EXPECT_EQ(score->colour, Rgb(0, 0, 0));
}

TEST_F(TimelinePaint, LayoutFollowsTheTimelineStatic) {
    CMainDLG& d = Open();
    const CRect T = d.GetControlRect(IDC_TIMELINE);
    EXPECT_EQ(d.AxesRect, CRect(T.left + 30, T.top + 11, T.right - 10, T.bottom - 36));
    EXPECT_EQ(d.PlotRect, CRect(T.left + 30, T.top + 26, T.right - 35, T.bottom - 36));
    EXPECT_EQ(d.ZoomRect, CRect(T.right - 42, T.top + 5, T.right - 10, T.top + 18));
    EXPECT_EQ(d.LegendRect, CRect(T.left + 30, T.bottom - 17, T.left + 158, T.bottom - 4));
    RecordingPainter p = Paint();
    ASSERT_FALSE(p.ops.empty());
    EXPECT_EQ(p.ops[0].kind, Op::Fill);
    EXPECT_EQ(p.ops[0].rect, T);
    EXPECT_EQ(p.ops[0].colour, Rgb(255, 255, 255));
}

TEST_F(TimelinePaint, CurveRunsThroughTheFrameRatesAndZeroTimesSitOnTheBottom) {
    CMainDLG& d = Open();
    // 30, 50, 40, 40 ms: the best rate 33.3 puts the scale top at 40.
    ASSERT_EQ(d.FPSScaleTop, 40);
    const CRect& H = d.PlotRect;
    RecordingPainter p = Paint();
    std::vector<Op> red = p.Lines(kRed);
    ASSERT_EQ(red.size(), 3u);   // frames 1 to 3 of 4
    EXPECT_EQ(red[0].x1, H.left);
    EXPECT_EQ(red[1].y1, H.bottom - H.Height() / 2);   // 50 ms: 20 of 40 frames per second
    for (size_t i = 1; i < red.size(); ++i) {
        EXPECT_EQ(red[i].x1, red[i - 1].x2);
        EXPECT_GT(red[i].x2, red[i].x1);
    }
    d.BaseRecord.Timeline[2] = 0.0f;
    p = Paint();
    red = p.Lines(kRed);
    ASSERT_EQ(red.size(), 3u);
    EXPECT_EQ(red[1].y2, H.bottom);
    EXPECT_TRUE(p.Lines(kBlue).empty());
}

TEST_F(TimelinePaint, ReferenceCurveComesFirstInBlue) {
    CMainDLG& d = Open();
    d.Database->SetFilterOn(false);
    d.List->FillList();
    d.List->ClickItem(0);
    ASSERT_NE(d.RefID, -1);
    EXPECT_EQ(d.FPSScaleTop, 50);   // 20 ms: 50 frames per second
    RecordingPainter p = Paint();
    size_t firstBlue = p.ops.size(), firstRed = p.ops.size();
    for (size_t i = 0; i < p.ops.size(); ++i) {
        if (p.ops[i].kind != Op::Line) continue;
        if (p.ops[i].colour == kBlue && firstBlue == p.ops.size()) firstBlue = i;
        if (p.ops[i].colour == kRed && firstRed == p.ops.size()) firstRed = i;
    }
    EXPECT_LT(firstBlue, firstRed);
    for (const Op& o : p.Lines(kBlue)) EXPECT_EQ(o.y2, d.PlotRect.top);   // 50 of 50
}

TEST_F(TimelinePaint, MinMaxMarksTheFirstFastestAndSlowestFrame) {
    CMainDLG& d = Open();
    const float times[] = {40, 30, 50, 30, 50};
    d.BaseRecord.FramesRendered = 5;
    for (int i = 0; i < 5; ++i) d.BaseRecord.Timeline[i] = times[i];
    d.BaseRecord.FindMinMaxFrames();
    ASSERT_EQ(d.BaseRecord.FastestFrame, 1);
    ASSERT_EQ(d.BaseRecord.SlowestFrame, 2);
    const CRect& H = d.PlotRect;
    EXPECT_EQ(Paint().Lines(kRed).size(), 4u);
    d.CheckDlgButton(IDC_MINMAX, 1);
    d.OnCommand(IDC_MINMAX);
    RecordingPainter p = Paint();
    const std::vector<Op> red = p.Lines(kRed);
    ASSERT_EQ(red.size(), 4u + 14u);
    const double xScale = double(H.Width()) / 320;
    const int xFast = H.left + int(xScale + 0.5), xSlow = H.left + int(2 * xScale + 0.5);
    int top = 0, bottom = 0;
    for (const Op& o : red) {
        if (o.y1 != o.y2) continue;
        const int i = o.y1 - H.top;
        if (i >= -6 && i <= 0) {
            ++top;
            EXPECT_EQ(o.x1, xFast + i);
            EXPECT_EQ(o.x2, xFast + 1 - i);
        }
        const int j = o.y1 - H.bottom;
        if (j >= 0 && j <= 6) {
            ++bottom;
            EXPECT_EQ(o.x1, xSlow - j);
            EXPECT_EQ(o.x2, xSlow + j + 1);
        }
    }
    EXPECT_EQ(top, 7);
    EXPECT_EQ(bottom, 7);
}

// A frame that is the fastest and the slowest at once (a run of one frame, or of frames all
// equally fast) gets both triangles, on both curves.
TEST_F(TimelinePaint, AFrameBothFastestAndSlowestGetsBothMarks) {
    struct Case {
        const char* what;
        std::vector<float> times;
        int marked;
    } cases[] = {{"one frame", {40}, 0}, {"all equal", {30, 30, 30, 30, 30}, 0}};
    for (const Case& c : cases) {
        CMainDLG& d = Open();
        d.Database->SetFilterOn(false);
        d.List->FillList();
        d.List->ClickItem(0);
        ASSERT_NE(d.RefID, -1);
        for (CBenchData* r : {&d.BaseRecord, &d.RefRecord}) {
            r->FramesRendered = int32_t(c.times.size());
            for (int i = 0; i < MaxTimelineFrames; ++i) r->Timeline[i] = i < int(c.times.size()) ? c.times[size_t(i)] : 0;
            r->FindMinMaxFrames();
            ASSERT_EQ(r->FastestFrame, r->SlowestFrame) << c.what;
        }
        d.CheckDlgButton(IDC_MINMAX, 1);
        d.OnCommand(IDC_MINMAX);
        const int f = c.marked;
        ASSERT_EQ(d.BaseRecord.FastestFrame, f) << c.what;
        const CRect& H = d.PlotRect;
        const int x = H.left + int(f * double(H.Width()) / d.TimelineWidth + 0.5);
        const RecordingPainter p = Paint();
        for (uint32_t colour : {kRed, kBlue}) {
            int top = 0, bottom = 0;
            for (const Op& o : p.Lines(colour)) {
                if (o.y1 != o.y2) continue;
                const int i = o.y1 - H.top, j = o.y1 - H.bottom;
                if (i >= -6 && i <= 0 && o.x1 == x + i && o.x2 == x + 1 - i) ++top;
                if (j >= 0 && j <= 6 && o.x1 == x - j && o.x2 == x + j + 1) ++bottom;
            }
            EXPECT_EQ(top, 7) << c.what << " colour " << colour;
            EXPECT_EQ(bottom, 7) << c.what << " colour " << colour;
        }
    }
}

TEST_F(TimelinePaint, KeepCenterDrawsTheCentreLineInPlaceOfTheMiddleGridLine) {
    CMainDLG& d = Open();
    const uint32_t grid = Rgb(215, 215, 215), centre = Rgb(160, 160, 160);
    const int xMid = d.AxesRect.left + int(d.PlotRect.Width() / 2.0 + 0.5);
    auto at = [&](const RecordingPainter& p, uint32_t c) {
        int n = 0;
        for (const Op& o : p.Lines(c))
            if (o.x1 == xMid && o.x2 == xMid) ++n;
        return n;
    };
    RecordingPainter p = Paint();
    EXPECT_EQ(at(p, grid), 1);
    EXPECT_EQ(at(p, centre), 0);
    EXPECT_EQ(p.Lines(grid).size(), 8u);   // four across, four up
    d.CheckDlgButton(IDC_KEEP_CENTER, 1);
    d.OnCommand(IDC_KEEP_CENTER);
    p = Paint();
    EXPECT_EQ(at(p, grid), 0);
    ASSERT_EQ(at(p, centre), 1);
    EXPECT_EQ(p.Lines(grid).size(), 7u);
}

TEST_F(TimelinePaint, TickLabelsFollowTheScrolledWindow) {
    CMainDLG& d = Open();
    d.OnHScroll(SB_THUMBTRACK, 100, IDC_SCROLL);
    RecordingPainter p = Paint();
    const CRect& G = d.AxesRect;
    std::vector<std::string> labels = p.TextsIn(CRect(G.left - 20, G.bottom + 6, G.right + 20, G.bottom + 19));
    // 17 frame labels and "Fr."
    ASSERT_EQ(labels.size(), 18u);
    EXPECT_EQ(labels[0], "Fr.");
    EXPECT_EQ(labels[1], "100");
    EXPECT_EQ(labels[2], "120");
    EXPECT_EQ(labels[17], "420");
    std::vector<std::string> values = p.TextsIn(CRect(G.left - 28, G.top - 12, G.left - 4, G.bottom + 8));
    EXPECT_NE(std::find(values.begin(), values.end(), "FPS"), values.end());
    for (const char* v : {"0.0", "10.0", "20.0", "30.0", "40.0"})
        EXPECT_NE(std::find(values.begin(), values.end(), v), values.end()) << v;
}

TEST_F(TimelinePaint, LegendNamesYourOrBaseSystem) {
    CMainDLG& d = Open();
    RecordingPainter p = Paint();
    const Op* your = p.FindText("Your System");
    ASSERT_NE(your, nullptr);
    EXPECT_EQ(your->colour, kRed);
    ASSERT_NE(p.FindText("Ref. System"), nullptr);
    EXPECT_EQ(p.FindText("Ref. System")->colour, kBlue);
    d.Database->SetFilterOn(false);
    d.List->FillList();
    d.List->SetCheck(0, true);
    p = Paint();
    EXPECT_EQ(p.FindText("Your System"), nullptr);
    ASSERT_NE(p.FindText("Base System"), nullptr);
}

TEST_F(TimelinePaint, ReadoutShowsTheFrameUnderTheMouse) {
    CMainDLG& d = Open();
    ASSERT_TRUE(d.SceneLoaded);
    RecordingPainter p = Paint();
    EXPECT_EQ(Field(p, d, 34, 64), "<none>");
    Hover(d, 1);
    EXPECT_TRUE(d.MouseInGraph);
    p = Paint();
    EXPECT_EQ(Field(p, d, 34, 64), "1");
    EXPECT_EQ(Field(p, d, 448, 482), "20.00");
    EXPECT_EQ(Field(p, d, 482, 516), "<none>");   // no reference
    EXPECT_EQ(Field(p, d, 545, 571), "N/A");
    EXPECT_EQ(Field(p, d, 143, 277), "Opening");
    EXPECT_EQ(Field(p, d, 323, 357), "25.00");   // 30 and 50 ms
    ASSERT_EQ(p.Lines(Rgb(0, 0, 0)).empty(), false);
    bool dotted = false;
    for (const Op& o : p.ops) dotted = dotted || (o.kind == Op::Line && o.style == PenStyle::Dot);
    EXPECT_TRUE(dotted);

    d.Database->SetFilterOn(false);
    d.List->FillList();
    d.List->ClickItem(0);
    Hover(d, 1);
    p = Paint();
    EXPECT_EQ(Field(p, d, 482, 516), "50.00");
    EXPECT_EQ(Field(p, d, 545, 571), "0.40");   // 20 ms against 50 ms
    Hover(d, 7);   // beyond the run: no time
    p = Paint();
    EXPECT_EQ(Field(p, d, 448, 482), "N/A");
    EXPECT_EQ(Field(p, d, 545, 571), "N/A");
    EXPECT_EQ(Field(p, d, 143, 277), "N/A");
    d.OnMouseMove(d.PlotRect.left - 5, d.PlotRect.top + 20);
    EXPECT_FALSE(d.MouseInGraph);
    p = Paint();
    EXPECT_EQ(Field(p, d, 34, 64), "<none>");
}

// A part in which a record has no times has no average rate: "N/A", as for the frame
// rate of a frame without a time, while the other record's average stands.
TEST_F(TimelinePaint, APartWithoutTimesHasNoAverage) {
    CMainDLG& d = Open();
    d.Database->SetFilterOn(false);
    d.List->FillList();
    d.List->ClickItem(0);
    d.BaseRecord.Timeline[2] = d.BaseRecord.Timeline[3] = 0.0f;
    Hover(d, 2);
    RecordingPainter p = Paint();
    EXPECT_EQ(Field(p, d, 143, 277), "Hall");
    EXPECT_EQ(Field(p, d, 323, 357), "N/A");
    EXPECT_EQ(Field(p, d, 357, 391), "50.00");   // 20 ms frames of the reference
    d.RefRecord.Timeline[2] = d.RefRecord.Timeline[3] = 0.0f;
    d.BaseRecord.Timeline[2] = 40.0f;
    p = Paint();
    EXPECT_EQ(Field(p, d, 323, 357), "50.00");   // 40 ms and none over two frames
    EXPECT_EQ(Field(p, d, 357, 391), "N/A");
}

TEST_F(TimelinePaint, SceneBandsShadeThePartsBehindTheGrid) {
    CMainDLG& d = Open();
    RecordingPainter p = Paint();
    std::vector<Op> bands;
    for (const Op& o : p.Of(Op::Fill))
        if (o.colour == Rgb(245, 245, 245) || o.colour == Rgb(235, 235, 235)) bands.push_back(o);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].colour, Rgb(245, 245, 245));
    EXPECT_EQ(bands[1].colour, Rgb(235, 235, 235));
    EXPECT_EQ(bands[0].rect.left, d.PlotRect.left);   // frames -1 ... 1, clamped to 0
    EXPECT_EQ(bands[0].rect.top, d.PlotRect.top);
    EXPECT_EQ(bands[0].rect.bottom, d.PlotRect.bottom);
    // Each part's band begins one frame before its first frame: the two meet.
    EXPECT_EQ(bands[0].rect.right, bands[1].rect.left);
    EXPECT_GT(bands[1].rect.right, bands[1].rect.left);
}

// ---- in the window ---------------------------------------------------------------------------
class TimelineWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        WriteLog();
        WriteDatabase({Record("ref", 1000, 640, 480, 20, 4)});
    }
    // The pixels of that colour in the box around (x, y).
    static int CountIn(const std::vector<uint32_t>& px, int x0, int y0, int x1, int y1, uint32_t colour) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += At(px, x, y) == colour ? 1 : 0;
        return n;
    }
};

// Min/Max marks the fastest and slowest frame of both curves where they are in view, also
// when one of them is the first frame shown.
TEST_F(TimelineWindow, MinMaxMarksShowInThePicture) {
    CMainDLG& d = Open();
    d.Database->SetFilterOn(false);
    d.List->FillList();
    d.List->ClickItem(0);
    ASSERT_NE(d.RefID, -1);
    // Base: slowest at frame 0, fastest at 60. Reference: fastest at 0, slowest at 40.
    auto fill = [](CBenchData& r, float others, int fast, float fastMs, int slow, float slowMs) {
        r.FramesRendered = 100;
        r.AllFrameTime = 0;
        for (int i = 0; i < 100; ++i) r.Timeline[i] = i == fast ? fastMs : i == slow ? slowMs : others;
        for (int i = 0; i < 100; ++i) r.AllFrameTime += r.Timeline[i];
        ASSERT_TRUE(r.CalcFPS());
    };
    fill(d.BaseRecord, 30, 60, 20, 0, 50);
    fill(d.RefRecord, 35, 0, 15, 40, 60);
    d.UpdateScale();
    const CRect& P = d.PlotRect;
    const double xScale = double(P.Width()) / d.TimelineWidth;
    auto xOf = [&](int f) { return P.left + int(f * xScale + 0.5); };
    struct Mark {
        const char* what;
        int frame;
        bool top;
        uint32_t colour;
    } marks[] = {{"base fastest", 60, true, kRed},
                 {"base slowest, the first frame", 0, false, kRed},
                 {"reference fastest, the first frame", 0, true, kBlue},
                 {"reference slowest", 40, false, kBlue}};
    auto count = [&](const std::vector<uint32_t>& px, const Mark& m) {
        const int x = xOf(m.frame), y0 = m.top ? P.top - 7 : P.bottom, y1 = m.top ? P.top - 1 : P.bottom + 7;
        return CountIn(px, x - 8, y0, x + 8, y1, m.colour);
    };
    const std::vector<CDialog*> stack{&d};
    const std::vector<uint32_t> plain = Frames(stack);
    d.CheckDlgButton(IDC_MINMAX, 1);
    d.OnCommand(IDC_MINMAX);
    ASSERT_EQ(d.MarkMinMax, 1);
    const std::vector<uint32_t> marked = Frames(stack);
    for (const Mark& m : marks) {
        EXPECT_LE(count(plain, m), 2) << m.what;
        // A triangle of seven rows, one to thirteen pixels wide; the red one over a blue
        // one at the same frame would hide it, so none here share a place.
        EXPECT_GE(count(marked, m), 30) << m.what;
    }
}

// The thumb is taken where it is pressed and follows the pointer, however far the first move.
TEST_F(TimelineWindow, ThumbDragsTheTimeline) {
    CMainDLG& d = Open();
    const std::vector<CDialog*> stack{&d};
    Frames(stack);
    const CRect& r = d.Item(IDC_SCROLL).rect;
    const int y = (r.top + r.bottom) / 2;
    // The trough between the arrows (as high as the bar is); the thumb at its left end.
    const int arrow = r.Height(), troughLeft = r.left + arrow + 1, troughRight = r.right - arrow - 1;
    const double thumb = double(troughRight - troughLeft) * d.TimelineWidth / (MaxTimelineFrames);
    const int x0 = troughLeft + 5;
    MoveTo(stack, x0, y);
    Button(stack, true, x0, y);
    ASSERT_EQ(d.TimelineStart, 0);   // a press on the thumb pages nowhere
    auto expected = [&](int x) {
        return double(x - x0) / (double(troughRight - troughLeft) - thumb) * (MaxTimelineFrames - d.TimelineWidth);
    };
    MoveTo(stack, x0 + 500, y);
    EXPECT_NEAR(d.TimelineStart, expected(x0 + 500), 40);
    EXPECT_EQ(d.GetScrollPos(IDC_SCROLL), d.TimelineStart);
    MoveTo(stack, x0 + 100, y);
    EXPECT_NEAR(d.TimelineStart, expected(x0 + 100), 40);
    Button(stack, false, x0 + 100, y);
    const int32_t left = d.TimelineStart;
    EXPECT_GT(left, 0);
    // Released, the pointer moves without taking the thumb along.
    MoveTo(stack, x0 + 600, y);
    EXPECT_EQ(d.TimelineStart, left);
}

}  // namespace
