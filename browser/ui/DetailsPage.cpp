/*
 * Turns the two records of the page into a table of text, one row per stage and seven columns.
 * ColumnDefs gives the captions and Cells the contents, and both must keep the same column order:
 * stage, base, reference, difference, ratio, base share, reference share. Missing records and
 * records without a whole time become "N/A" instead of numbers.
 */
#include "DetailsPage.h"

#include <cstdio>

#include "Resources.h"
#include "model/Rounding.h"
#include "model/StringTable.h"

namespace {

// Text beyond 63 characters is cut off, still with its terminator.
std::string Fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

}  // namespace

CDetailsPage::CDetailsPage(bool logRead)
    : CListPage(IDD_DETAILS, "Details", logRead, IDC_DETAILS_LIST, "CDetailsPage") {
    LoadDialogResource(IDD_DETAILS, *this);
}

std::vector<CListPage::ColumnDef> CDetailsPage::ColumnDefs() const {
    // Two captions and the share caption of the base depend on whether the base is a database
    // entry or ID 0.
    const bool base = BaseID != 0;
    return {{182, 165, LVCFMT_LEFT},  {base ? 187 : 186, 57, LVCFMT_RIGHT}, {188, 57, LVCFMT_RIGHT},
            {192, 57, LVCFMT_RIGHT},  {179, 57, LVCFMT_RIGHT},              {base ? 193 : 190, 57, LVCFMT_RIGHT},
            {191, 57, LVCFMT_RIGHT}};
}

// Gives the factor that turns a time into a percentage: a whole of 50 gives 2, so a stage of 10
// takes 20 percent. 0 marks a share that cannot be given.
void CDetailsPage::CalcPercentBases(float* baseFactor, float* refFactor) const {
    // A record without a whole time (an entry with zeros, which a database file may hold) has
    // no shares: "N/A". Ending the program here would lose the unsaved work of the session
    // and keep the entry from ever being looked at or removed.
    *baseFactor = NoBase() || BaseRecord.AllFrameTime == 0.0f ? 0.0f : 100.0f / BaseRecord.AllFrameTime;
    *refFactor = NoRef() || RefRecord.AllFrameTime == 0.0f ? 0.0f : 100.0f / RefRecord.AllFrameTime;
}

std::vector<std::vector<std::string>> CDetailsPage::Cells() const {
    struct RowDef {
        int text;
        float CBenchData::* field;   // null: Overall+VGA
        bool percent, ratio;
    };
    static const RowDef kRows[] = {
        {198, &CBenchData::AllVGATime, false, false},
        {46, nullptr, true, false},
        {43, &CBenchData::AllFrameTime, true, true},
        {28, &CBenchData::ClearBuffer, true, true},
        {29, &CBenchData::PreselectObjects, true, true},
        {30, &CBenchData::PreselectVisibility, true, true},
        {31, &CBenchData::PreselectMirrorObjects, true, true},
        {32, &CBenchData::PreselectLights, true, true},
        {33, &CBenchData::RenderingPass1, true, true},
        {34, &CBenchData::RenderingPass2, true, true},
        {184, &CBenchData::AntiAliasing, true, true},
        {183, &CBenchData::DepthOfField, true, true},
        {37, &CBenchData::ObjectGlow, true, true},
        {38, &CBenchData::VolumetricMirror, true, true},
        {39, &CBenchData::Volumetric, true, true},
        {40, &CBenchData::LightSmoothing, true, true},
        {41, &CBenchData::PaintVolumetric, true, true},
    };
    float bf = 0.0f, rf = 0.0f;
    CalcPercentBases(&bf, &rf);
    const std::string na = GetString(IDS_NA), none = GetString(199);
    const bool nb = NoBase(), nr = NoRef();
    // A factor of 0 counts as missing; otherwise the column would read 0.00 for a record that has
    // no whole time.
    const bool noBaseShare = nb || bf == 0.0f, noRefShare = nr || rf == 0.0f;
    std::vector<std::vector<std::string>> rows;
    for (const RowDef& d : kRows) {
        auto value = [&](const CBenchData& r) {
            // The row without a field adds the VGA time to the frame time, so its share can pass
            // 100: 200 and 20 give 110.00.
            return d.field ? r.*d.field : r.AllFrameTime + r.AllVGATime;
        };
        const float b = value(BaseRecord), r = value(RefRecord);
        std::vector<std::string> row(7);
        row[0] = GetString(d.text);
        row[1] = nb ? na : Fmt("%.0f", b);
        row[2] = nr ? na : Fmt("%.0f", r);
        // Positive when the reference took less time than the base.
        row[3] = nb || nr ? na : Fmt("%.0f", double(b) - double(r));
        if (!d.ratio) row[4] = none;
        else row[4] = !nr && !nb && b != 0.0f && r != 0.0f ? Fmt("%.3f", RoundFloat(double(r) / double(b), 3)) : na;
        if (!d.percent) {
            row[5] = none;
            row[6] = none;
        } else {
            row[5] = noBaseShare ? na : Fmt("%.2f", RoundFloat(double(b) * double(bf), 2));
            row[6] = noRefShare ? na : Fmt("%.2f", RoundFloat(double(r) * double(rf), 2));
        }
        rows.push_back(row);
    }
    return rows;
}
