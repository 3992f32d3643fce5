// The four pages: cell texts with and without base and reference, shares and ratios, the
// cache texts, and the bars of the Results page.
#include "ui/DetailsPage.h"
#include "ui/ResultsPage.h"
#include "ui/SettingsPage.h"
#include "ui/SystemPage.h"
#include "ui_fixture.h"

using namespace ui_test;

namespace {

// The known log's run as the browser reads it.
CBenchData LogRun() {
    // The run the other tests take their numbers from. Several expected texts are worked out from
    // these values, so a change here has to be carried through to them.
    CBenchData r = Record("Intel(r) Pentium(r) III", 1000, 640, 480, 40, 4);
    // Overall time in ms, the 100 % of the shares on the Details page. The VGA time below is kept
    // apart from it.
    r.AllFrameTime = 160;
    r.AllVGATime = 12;
    // Stage times of 10, 20, 30 ms and so on, so a value shown in the wrong row is noticed. Stage
    // 0 is the "Clear Buffer" row, with 10 ms.
    for (int row = 0; row < MainStageCount; ++row) r.MainStage(row) = 10.0f * float(row + 1);
    // Ways, bytes per line, size in KB, and a flag that is 1 for a cache counted in uOps.
    r.System.L1CodeCache = CCacheInfo(4, 32, 16, 0);
    r.System.L2Cache = CCacheInfo(256, 64, 256, 0);
    r.System.HasMMX = 1;
    r.System.CPUType = 0;
    r.System.Family = 6;
    r.System.Model = 8;
    r.System.Stepping = 3;
    return r;
}

// Fills a page as its dialog would be filled and copies the list out as cells[row][column]. Call
// SetData first: the texts are read straight after OnInitDialog.
template <typename Page>
std::vector<std::vector<std::string>> CellsOf(Page& page) {
    page.SetCreated(true);
    page.OnInitDialog();
    std::vector<std::vector<std::string>> out;
    for (int r = 0; r < page.List.GetItemCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < page.List.GetColumnCount(); ++c) row.push_back(page.List.GetItemText(r, c));
        out.push_back(row);
    }
    return out;
}

class Pages : public browser_test::WorkFolderTest {};

TEST_F(Pages, SettingsWithAndWithoutBaseAndReference) {
    // The reference differs in clock, screen mode and Radiosity, so mixed-up columns show in the
    // texts.
    CBenchData base = LogRun(), ref = Record("other", 1200, 1024, 768, 20);
    ref.Settings.Radiosity = 1;
    CSettingsPage withBoth(true);
    // After the two records come the reference's entry number, -1 for no reference, and the
    // base's, 0 for the user's own run. The constructor's flag says whether there is a log.
    withBoth.SetData(base, ref, 8001, 0, 50);
    auto cells = CellsOf(withBoth);
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_EQ(cells[0], (std::vector<std::string>{"Scene", "demo", "demo"}));
    EXPECT_EQ(cells[1], (std::vector<std::string>{"Screenmode", "640 x 480 x 32", "1024 x 768 x 32"}));
    EXPECT_EQ(cells[2], (std::vector<std::string>{"Shadows", "Yes", "Yes"}));
    EXPECT_EQ(cells[7], (std::vector<std::string>{"Radiosity", "No", "Yes"}));
    EXPECT_EQ(withBoth.List.Columns[1].text, "Your System");

    CBenchData reset;
    reset.Reset();
    CSettingsPage none(false);
    none.SetData(reset, reset, -1, 0, 0);
    cells = CellsOf(none);
    for (const auto& row : cells) {
        EXPECT_EQ(row[1], "N/A") << row[0];
        EXPECT_EQ(row[2], "N/A") << row[0];
    }
    // A database entry as base is shown even without a log.
    CSettingsPage entry(false);
    // The base's entry number 8000 outweighs the missing log: the column is filled and headed
    // "Base System".
    entry.SetData(base, reset, -1, 8000, 0);
    cells = CellsOf(entry);
    EXPECT_EQ(cells[1][1], "640 x 480 x 32");
    EXPECT_EQ(entry.List.Columns[1].text, "Base System");
}

TEST_F(Pages, DetailsSharesRatiosAndDifferences) {
    CBenchData base = LogRun(), ref = LogRun();
    // Twice the base's 160 ms, so that ratios and shares come out as round numbers.
    ref.AllFrameTime = 320;
    ref.AllVGATime = 6;
    ref.ClearBuffer = 5;
    CDetailsPage page(true);
    page.SetData(base, ref, 8000, 0, 50);
    auto cells = CellsOf(page);
    ASSERT_EQ(cells.size(), 17u);
    // Item, base ms, ref ms, diff, ratio, base %, ref %
    EXPECT_EQ(cells[0], (std::vector<std::string>{"VGA Time", "12", "6", "6", "----------", "----------", "----------"}));
    // The sums are 160 + 12 = 172 and 320 + 6 = 326. Shares are taken of the overall time without
    // VGA, so they pass 100: 172 / 160 is 107.50 % and 326 / 320 is 101.88 %.
    EXPECT_EQ(cells[1], (std::vector<std::string>{"Overall+VGA Time", "172", "326", "-154", "----------", "107.50",
                                                  "101.88"}));
    // The difference is base minus reference, the ratio reference over base: 160 - 320 = -160 and
    // 320 / 160 = 2.000.
    EXPECT_EQ(cells[2], (std::vector<std::string>{"Overall", "160", "320", "-160", "2.000", "100.00", "100.00"}));
    // Each share uses its own record's overall time: 10 / 160 is 6.25 %, 5 / 320 is 1.56 %.
    EXPECT_EQ(cells[3], (std::vector<std::string>{"Clear Buffer", "10", "5", "5", "0.500", "6.25", "1.56"}));
    EXPECT_EQ(cells[16][0], "Paint Volumetric");
    EXPECT_EQ(page.List.Columns[1].text, "Your [ms]");
    EXPECT_EQ(page.List.Columns[5].text, "Your [%]");

    CDetailsPage noRef(true);
    // The reference record still holds times, but the number -1 keeps them out of the list.
    noRef.SetData(base, ref, -1, 8000, 50);
    cells = CellsOf(noRef);
    // Dashes stand in columns that do not apply to the row, N/A where a value is missing.
    EXPECT_EQ(cells[0], (std::vector<std::string>{"VGA Time", "12", "N/A", "N/A", "----------", "----------", "----------"}));
    EXPECT_EQ(cells[2], (std::vector<std::string>{"Overall", "160", "N/A", "N/A", "N/A", "100.00", "N/A"}));
    EXPECT_EQ(noRef.List.Columns[1].text, "Base [ms]");
    EXPECT_EQ(noRef.List.Columns[5].text, "Base [%]");
}

TEST_F(Pages, DetailsOfRecordsWithoutTimesShowNotAvailable) {
    // An entry with zeros everywhere: no share, no ratio, nothing divided by zero.
    CBenchData zero;
    zero.Reset();
    CBenchData base = LogRun();
    CDetailsPage page(true);
    // Entry 8000 counts as present, so its times read 0 and the difference is still formed. Only
    // the ratio and its share turn to N/A.
    page.SetData(base, zero, 8000, 0, 25);
    auto cells = CellsOf(page);
    EXPECT_EQ(cells[2], (std::vector<std::string>{"Overall", "160", "0", "160", "N/A", "100.00", "N/A"}));
    CDetailsPage both(true);
    both.SetData(zero, zero, 8000, 8001, 0);
    cells = CellsOf(both);
    EXPECT_EQ(cells[3], (std::vector<std::string>{"Clear Buffer", "0", "0", "0", "N/A", "N/A", "N/A"}));
    CDetailsPage noBase(false);
    // No log and base number 0: the base column is N/A, and so are difference and ratio, while the
    // reference keeps its own share.
    noBase.SetData(zero, base, 8000, 0, 25);
    cells = CellsOf(noBase);
    EXPECT_EQ(cells[2], (std::vector<std::string>{"Overall", "N/A", "160", "N/A", "N/A", "N/A", "100.00"}));
}

TEST_F(Pages, CacheTexts) {
    struct Case {
        CCacheInfo cache;
        const char* text;
    };
    // -1 is an unknown value and 256 ways read as "full way". With the flag set, the size is in K
    // uOps and the line length is left out.
    const Case cases[] = {
        {CCacheInfo(4, 32, 16, 0), "16 KB, 4-way, 32 B line"},
        {CCacheInfo(8, -1, 12, 1), "12 K uOps, 8-way"},
        {CCacheInfo(256, 64, 256, 0), "256 KB, full way, 64 B line"},
        {CCacheInfo(-1, -1, -1, 0), "N/A"},
        {CCacheInfo(-1, 64, 512, 0), "512 KB, N/A-way, 64 B line"},
    };
    for (const Case& c : cases) EXPECT_EQ(CSystemPage::CacheText(c.cache), c.text);
}

TEST_F(Pages, SystemShowsThisMachineWithoutALogButNotItsFeatures) {
    CBenchData base = LogRun();
    CBenchData reset;
    reset.Reset();
    CSystemPage page(false);
    page.SetData(base, reset, -1, 0, 0);
    auto cells = CellsOf(page);
    ASSERT_EQ(cells.size(), 17u);
    EXPECT_EQ(cells[0], (std::vector<std::string>{"Processor", "Intel(r) Pentium(r) III", "N/A"}));
    EXPECT_EQ(cells[1], (std::vector<std::string>{"Type, Family, Model, Stepping", "0, 6, 8, 3", "N/A"}));
    // The blank after the number is part of the expected text.
    EXPECT_EQ(cells[2], (std::vector<std::string>{"Frequency [MHz]", "1000 ", "N/A"}));
    EXPECT_EQ(cells[3][1], "16 KB, 4-way, 32 B line");
    // The record has HasMMX = 1, yet without a log the row stays N/A. The same record gives "Yes"
    // on the page with a log below.
    EXPECT_EQ(cells[6], (std::vector<std::string>{"MMX(tm)", "N/A", "N/A"}));
    // Row 12 is an empty spacer, blank in the reference column too instead of N/A.
    EXPECT_EQ(cells[12], (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(cells[16], (std::vector<std::string>{"System Memory [MB]", "512 ", "N/A"}));

    CSystemPage withLog(true);
    CBenchData ref = Record("other", -1, 640, 480, 20);
    // With all four numbers at -1 the joined text becomes a single N/A.
    ref.System.CPUType = -1;
    ref.System.Family = -1;
    ref.System.Model = -1;
    ref.System.Stepping = -1;
    withLog.SetData(base, ref, 8000, 0, 50);
    cells = CellsOf(withLog);
    EXPECT_EQ(cells[6], (std::vector<std::string>{"MMX(tm)", "Yes", "No"}));
    EXPECT_EQ(cells[1][2], "N/A");
    EXPECT_EQ(cells[2][2], "N/A");
}

TEST_F(Pages, ResultsBarsScaleToTheBestRate) {
    CBenchData base = LogRun();   // 25 average, 25 each
    // The best rate of both records, so 50 is the full width of a bar.
    base.MaxFPS = 50;
    base.MinFPS = 0.01f;
    CBenchData ref = Record("ref", 1000, 640, 480, 40);
    ref.MinFPS = 0;   // not measured: still the one pixel of the smallest bar
    CResultsPage page(true);
    page.SetData(base, ref, 8000, 0, 50);
    page.SetCreated(true);
    page.OnInitDialog();
    RecordingPainter p;
    page.OnPaint(p);
    const std::vector<Op> bars = p.Of(Op::Gradient);
    // Three bars for the base, in the order average, minimum, maximum, then three for the
    // reference.
    ASSERT_EQ(bars.size(), 6u);
    const CRect avg = page.GetControlRect(IDC_BAR_AVG_BASE), max = page.GetControlRect(IDC_BAR_MAX_BASE),
                min = page.GetControlRect(IDC_BAR_MIN_BASE), refMin = page.GetControlRect(IDC_BAR_MIN_REF);
    // 25 of 50 is half the width, rounded to the nearest pixel: a control 101 wide would give 51.
    EXPECT_EQ(bars[0].rect, CRect(avg.left, avg.top, avg.left + int(avg.Width() / 2.0 + 0.5), avg.bottom));
    EXPECT_EQ(bars[0].colour2, Rgb(0, 0, 0));
    EXPECT_EQ(bars[0].colour, kRed);
    EXPECT_EQ(bars[1].rect, CRect(min.left, min.top, min.left + 1, min.bottom));   // tiny: one pixel
    EXPECT_EQ(bars[2].rect, CRect(max.left, max.top, max.right, max.bottom));
    EXPECT_EQ(bars[3].colour, kBlue);
    EXPECT_EQ(bars[4].rect, CRect(refMin.left, refMin.top, refMin.left + 1, refMin.bottom));   // a rate of 0
    EXPECT_EQ(bars[4].colour, kBlue);
    EXPECT_EQ(page.GetDlgItemText(IDC_EDIT_AVG_BASE), "25");
    EXPECT_EQ(page.GetDlgItemText(IDC_EDIT_MIN_BASE), "0.01");
    EXPECT_EQ(page.GetDlgItemText(IDC_EDIT_AVG_REF), "25");
    EXPECT_EQ(page.GetDlgItemText(IDC_LABEL_AVG), "Your System");

    // No base (no log, this machine) and no reference: no bars, the reference shows 0.
    CResultsPage none(false);
    none.SetData(base, ref, -1, 0, 50);
    none.SetCreated(true);
    none.OnInitDialog();
    RecordingPainter q;
    none.OnPaint(q);
    EXPECT_TRUE(q.Of(Op::Gradient).empty());
    EXPECT_EQ(none.GetDlgItemText(IDC_EDIT_AVG_REF), "0");

    // Nothing measured anywhere: no scale, no bars, no failure.
    CBenchData zero;
    zero.Reset();
    CResultsPage zeros(true);
    // Both entries count as present, so it is the missing scale that leaves the bars out. Above, a
    // rate of 0 still got its pixel because another rate set the scale.
    zeros.SetData(zero, zero, 8000, 8001, 0);
    zeros.SetCreated(true);
    zeros.OnInitDialog();
    RecordingPainter z;
    zeros.OnPaint(z);
    EXPECT_TRUE(z.Of(Op::Gradient).empty());
    EXPECT_EQ(zeros.GetDlgItemText(IDC_LABEL_MAX), "Base System");
}

}  // namespace
