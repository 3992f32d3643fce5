// The painted parts of the main dialog: the score panel and the timeline.
#include <cstdio>
#include <cstdlib>

#include "MainDlg.h"
#include "Resources.h"
#include "model/Rounding.h"
#include "model/StringTable.h"

namespace {

// Red stands for the base record and blue for the reference in the curves, the legend and the
// read-out alike.
const uint32_t kRed = Rgb(255, 127, 127);
const uint32_t kBlue = Rgb(127, 127, 255);
const uint32_t kBlack = Rgb(0, 0, 0);
const uint32_t kWhite = Rgb(255, 255, 255);

// Coordinates are rounded before the conversion, so that 9.7 lands on pixel 10; truncation alone
// would give 9.
int Px(double v) { return TruncToInt(RoundFloat(v, 0)); }

// The format must take exactly one double. Text beyond 63 characters is cut off.
std::string Format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// The frame rate of one frame, "N/A" without a time.
std::string RateText(const CBenchData& r, int f) {
    // The range test comes first because it guards the array access, and the zero test guards the
    // division below. Times are in milliseconds: 16 gives "62.50".
    if (f < 0 || f >= MaxTimelineFrames || r.Timeline[f] == 0.0f) return GetString(IDS_NA);
    return Format("%.2f", 1000.0 / double(r.Timeline[f]));
}

}  // namespace

// Pixel rows grow downwards, so the rate is subtracted from the base line. With baseY 300 and
// yScale 2, a frame of 20 ms is 50 per second and lies at 300 - 100 = 200. A frame out of range or
// without a time falls on the base line.
float CMainDLG::FrameY(int frame, float baseY, float yScale, const CBenchData& record) const {
    if (frame < 0 || frame >= record.FramesRendered || frame >= MaxTimelineFrames) return baseY;
    const float t = record.Timeline[frame];
    if (t == 0.0f) return baseY;
    return float(double(baseY) - (1000.0 / double(t)) * double(yScale));
}

// Draws the frames in view as one joined curve. TimelineWidth and FPSScaleTop are divisors here
// and must not be 0.
void CMainDLG::DrawTimeline(CPainter& p, const CBenchData& r, const Pen& pen) {
    const CRect& H = PlotRect;
    const float xScale = float(H.right - H.left) / float(TimelineWidth);
    const float yScale = float(H.bottom - H.top) / float(FPSScaleTop);
    // The fastest frame gets a small triangle above the plot pointing down at its top edge,
    // the slowest one below it pointing up.
    // A frame that is both (one frame, or all equally fast) gets both.
    auto mark = [&](int f, int x) {
        if (!MarkMinMax) return;
        // Each row is one line, whose end point is left out: at i = -6 it covers x - 6 to x + 6,
        // 13 pixels, and at i = 0 only x itself. That puts the tip on the plot's edge and the wide
        // side outside it.
        for (int i = -6; i <= 0; ++i) {
            if (f == r.FastestFrame) p.Line(x - std::abs(i), H.top + i, x + std::abs(i - 1), H.top + i, pen);
            if (f == r.SlowestFrame) p.Line(x - std::abs(i), H.bottom - i, x + std::abs(i - 1), H.bottom - i, pen);
        }
    };
    // The first frame in view is a point of the curve like the others, and is marked too.
    if (TimelineStart < r.FramesRendered) mark(TimelineStart, H.left);
    p.MoveTo(H.left, Px(FrameY(TimelineStart, float(H.bottom), yScale, r)));
    // The frame at TimelineStart + TimelineWidth is included so that the curve reaches the right
    // edge of the plot; a shorter record ends the curve earlier.
    for (int f = TimelineStart + 1; f <= TimelineStart + TimelineWidth && f < r.FramesRendered; ++f) {
        const int x = Px(double(H.left) + double(f - TimelineStart) * double(xScale));
        const int y = Px(FrameY(f, float(H.bottom), yScale, r));
        p.LineTo(x, y, pen);
        mark(f, x);
        p.MoveTo(x, y);
    }
}

void CMainDLG::DrawSceneBands(CPainter& p) {
    int32_t first[MaxSceneParts], last[MaxSceneParts];
    if (!SceneData->GetSceneParts(first, last)) return;
    const CRect& H = PlotRect;
    const double xScale = double(H.right - H.left) / double(TimelineWidth);
    const int32_t w0 = TimelineStart, w1 = TimelineStart + TimelineWidth;
    for (int k = 0; k < MaxSceneParts; ++k) {
        // The band begins one frame before the part's first, so that neighbours meet without a
        // gap: a part from 101 to 200 spans 100 to 200 and touches one that ends at 100.
        const int32_t b = first[k] - 1, e = last[k];
        // The third case catches a part that reaches beyond both ends of the view, where neither
        // of its own ends is visible.
        const bool overlaps = (b >= w0 && b <= w1) || (e >= w0 && e <= w1) || (b <= w0 && e >= w1);
        if (!overlaps || e < b) continue;
        // Clipped to the view, so no band is painted outside the plot: with frames 0 to 320 shown,
        // a part from 300 to 400 is drawn from 300 to 320.
        const int32_t begin = b < w0 ? w0 : b, end = e > w1 ? w1 : e;
        const int x1 = Px(H.left + (begin - w0) * xScale), x2 = Px(H.left + (end - w0) * xScale);
        p.FillRect(CRect(x1, H.top, x2, H.bottom), (k % 2 == 0) ? Rgb(245, 245, 245) : Rgb(235, 235, 235));
    }
}

// The order of the steps is the stacking order: bands, grid, mouse line, axes, then the curves
// over them all.
void CMainDLG::OnPaint(CPainter& p) {
    if (Minimised) return;   // the icon stands in for the window
    const Pen boxPen{Rgb(220, 220, 220), PenStyle::Solid};
    const Pen mousePen{kBlack, PenStyle::Dot};
    const Pen axisPen{kBlack, PenStyle::Solid};
    const Pen centrePen{Rgb(160, 160, 160), PenStyle::Solid};
    const Pen gridPen{Rgb(215, 215, 215), PenStyle::Solid};
    const Pen redPen{kRed, PenStyle::Solid};
    const Pen bluePen{kBlue, PenStyle::Solid};
    const CRect& T = TimelineRect;
    const CRect& G = AxesRect;
    const CRect& H = PlotRect;

    p.FillRect(T, kWhite);
    const double xScale = double(H.right - H.left) / double(TimelineWidth);
    const double yScale = double(H.bottom - H.top) / double(FPSScaleTop);
    // The view is split into 16 steps across and 4 up: 320 frames give 20 per step, and a scale
    // top of 10 gives 2.5.
    const double frameStep = TimelineWidth * 0.0625;
    const double valueStep = FPSScaleTop * 0.25;

    p.Rectangle(ZoomRect, boxPen, kWhite);
    // The zoom factor is relative to a width of 320 frames, so 160 frames show as "x2.000".
    p.Text(ZoomRect, Format("x%.3f", 320.0 / TimelineWidth), kBlack, FontId::Small, TextAlign::Center);

    // The read-out fields share one row, 13 pixels high around the top of the axes; a and b are
    // offsets from its left end.
    const int x0 = G.left + 6, top = G.top - 6, bottom = G.top + 7;
    auto field = [&](int a, int b) { return CRect(x0 + a, top, x0 + b, bottom); };
    // The label takes the left part of the box, up to labelEnd. The values painted further down
    // start at that same offset, so both places must change together.
    auto box = [&](int a, int b, int labelEnd, int label) {
        p.Rectangle(field(a, b), boxPen, kWhite);
        p.Text(field(a, labelEnd), GetString(label), kBlack, FontId::Small, TextAlign::Left);
    };
    box(0, 64, 34, 180);
    if (SceneLoaded) {
        box(94, 277, 143, 227);
        box(276, 391, 323, 228);
    }
    box(422, 516, 448, 229);
    box(515, 571, 545, 230);

    if (MouseInGraph) {
        const int dx = MouseX - G.left < 0 ? 0 : MouseX - G.left;
        // Turns the mouse position into the nearest frame: at 4 pixels per frame, 7 pixels from
        // the axis is 1.75, hence frame 2 of the view. Positions left of the axis count as 0.
        const int f = TimelineStart + TruncToInt(RoundFloat(dx / xScale, 0));
        auto value = [&](int a, int b, const std::string& text, uint32_t colour) {
            p.Text(field(a, b), text, colour, FontId::Small, TextAlign::Center);
        };
        value(34, 64, std::to_string(f), kBlack);
        value(448, 482, RateText(BaseRecord, f), kRed);
        if (SceneLoaded) {
            ScenePartAt part;
            const std::string na = GetString(IDS_NA);
            if (SceneData->GetPartAt(f, BaseRecord, RefRecord, &part)) {
                value(143, 277, part.Name, kBlack);
                value(323, 357, part.BaseAvgFPS != 0.0f ? Format("%.2f", part.BaseAvgFPS) : na, kRed);
                if (RefID != -1)
                    value(357, 391, part.RefAvgFPS != 0.0f ? Format("%.2f", part.RefAvgFPS) : na, kBlue);
            } else {
                value(143, 277, na, kBlack);
                value(323, 357, na, kRed);
                if (RefID != -1) value(357, 391, na, kBlue);
            }
        }
        // The ratio divides the reference time by the base time, so above 1 the base frame was
        // faster: 20 ms against 16 ms gives "1.25". It stays N/A unless both times are present.
        std::string ratio = GetString(IDS_NA);
        if (RefID != -1) {
            value(482, 516, RateText(RefRecord, f), kBlue);
            if (f >= 0 && f < MaxTimelineFrames && BaseRecord.Timeline[f] != 0.0f && RefRecord.Timeline[f] != 0.0f)
                ratio = Format("%.2f", double(RefRecord.Timeline[f]) / double(BaseRecord.Timeline[f]));
        }
        value(545, 571, ratio, kBlack);
    } else {
        // No mouse line is drawn in this pass, so none counts as shown.
        MarkerShown = false;
    }

    p.Rectangle(LegendRect, boxPen, kWhite);
    const CRect& L = LegendRect;
    p.Text(CRect(L.left, L.top, L.left + 64, L.bottom), GetString(BaseID != 0 ? 172 : 103), kRed, FontId::Small,
           TextAlign::Center);
    p.Text(CRect(L.left + 64, L.top, L.right, L.bottom), GetString(104), kBlue, FontId::Small, TextAlign::Center);

    if (SceneLoaded) DrawSceneBands(p);

    for (int k = 1; k <= 4; ++k) {
        const int y = Px(G.bottom - k * valueStep * yScale);
        p.Line(G.left, y, G.right, y, gridPen);
    }
    for (int k = 4; k <= 16; k += 4) {
        const int x = Px(G.left + k * frameStep * xScale);
        // Step 8 of 16 is the middle of the view; with Keep Center on, its grid line gives way to
        // the darker centre line.
        if (k == 8 && KeepCenter) {
            p.Line(x, H.bottom, x, H.top, centrePen);
            continue;
        }
        p.Line(x, G.bottom, x, H.top, gridPen);
    }

    if (MouseInGraph) p.Line(MouseX, H.top, MouseX, H.bottom, mousePen);

    p.MoveTo(G.left, G.top);
    p.LineTo(G.left, G.bottom, axisPen);
    p.LineTo(G.right, G.bottom, axisPen);
    p.Text(CRect(G.right - 8, G.bottom + 6, G.right + 8, G.bottom + 19), GetString(105), kBlack, FontId::Small,
           TextAlign::Center);
    p.Text(CRect(G.left - 28, G.top - 6, G.left - 4, G.top + 7), GetString(106), kBlack, FontId::Small,
           TextAlign::Right);

    // Labels count from the first frame in view: with a start of 100 and a step of 20, the fourth
    // reads 160. Four short ticks divide each step into fifths, with none after the last label.
    for (int k = 0; k <= 16; ++k) {
        const int x = Px(G.left + k * frameStep * xScale);
        p.Line(x, G.bottom, x, G.bottom + 4, axisPen);
        p.Text(CRect(x - 12, G.bottom + 6, x + 12, G.bottom + 19), Format("%.0f", TimelineStart + k * frameStep), kBlack,
               FontId::Small, TextAlign::Center);
        if (k < 16)
            for (int j = 1; j <= 4; ++j) {
                const int xm = Px(G.left + (k + j * 0.2) * frameStep * xScale);
                p.Line(xm, G.bottom, xm, G.bottom + 2, axisPen);
            }
    }
    for (int k = 0; k <= 4; ++k) {
        const int y = Px(G.bottom - k * valueStep * yScale);
        p.Line(G.left - 4, y, G.left, y, axisPen);
        p.Text(CRect(G.left - 28, y - 6, G.left - 4, y + 7), Format("%.1f", k * valueStep), kBlack, FontId::Small,
               TextAlign::Right);
    }

    // The reference goes first, so the base curve stays visible where the two cross.
    if (RefID != -1) DrawTimeline(p, RefRecord, bluePen);
    DrawTimeline(p, BaseRecord, redPen);

    p.Text(PanelRect, std::to_string(BaseRecord.Score), kBlack, FontId::Score, TextAlign::Center);
}
