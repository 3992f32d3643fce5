/*
 * Turns the system data of base and reference into the text rows of a three-column list. Cells
 * puts the rows together in display order, and its helper both replaces the reference column when
 * there is no reference record. The functions above it turn numbers into text and treat -1 as a
 * value that is not known.
 */
#include "SystemPage.h"

#include "Resources.h"
#include "model/Rounding.h"
#include "model/StringTable.h"

namespace {

// Only -1 counts as not known; 0 is printed as a number.
std::string IntOrNA(int32_t v) { return v == -1 ? std::string(GetString(IDS_NA)) : std::to_string(v); }

std::string Joined(std::initializer_list<int32_t> values) {
    // The whole text collapses to a single "not available" only if every value is -1. Otherwise
    // the gaps are marked in place: 6, -1, 3 keeps its 6 and 3 with the IDS_NA text between them.
    bool all = true;
    for (int32_t v : values) all = all && v == -1;
    if (all) return GetString(IDS_NA);
    std::string out;
    for (int32_t v : values) out += (out.empty() ? "" : ", ") + IntOrNA(v);
    return out;
}

}  // namespace

CSystemPage::CSystemPage(bool logRead) : CListPage(IDD_SYSTEM, "System", logRead, IDC_SYSTEM_LIST, "CSystemPage") {
    LoadDialogResource(IDD_SYSTEM, *this);
}

std::vector<CListPage::ColumnDef> CSystemPage::ColumnDefs() const {
    return {{182, 169, LVCFMT_LEFT}, {BaseID != 0 ? 172 : 103, 169, LVCFMT_LEFT}, {104, 169, LVCFMT_LEFT}};
}

// With sN for GetString(N), a size of 64, associativity 2, line size 64 and UopCache 0 give "64
// s110, 2-s194, 64 s196".
std::string CSystemPage::CacheText(const CCacheInfo& c) {
    if (c.SizeKB == -1 && c.Associativity == -1 && c.LineSize == -1) return GetString(IDS_NA);
    std::string t = IntOrNA(c.SizeKB) + " " + GetString(c.UopCache == 1 ? 215 : 110) + ", ";
    // An associativity of 256 has a text of its own in place of the number.
    t += c.Associativity == 256 ? std::string(GetString(197)) : IntOrNA(c.Associativity) + "-" + GetString(194);
    // The line size is added only when UopCache is 0.
    if (c.UopCache == 0) t += ", " + std::to_string(c.LineSize) + " " + GetString(196);
    return t;
}

std::vector<std::vector<std::string>> CSystemPage::Cells() const {
    const std::string na = GetString(IDS_NA);
    const CSystemData& b = BaseRecord.System;
    const CSystemData& r = RefRecord.System;
    const bool nb = NoBase(), nr = NoRef();
    // Only the reference column is replaced here. The base text is taken as it comes, so a caller
    // that wants na there has to pass it, as the flag loop does.
    auto both = [&](int text, const std::string& bv, const std::string& rv) {
        return std::vector<std::string>{GetString(text), bv, nr ? na : rv};
    };
    // The number is followed by a space but no unit, which lets the clock and memory rows share
    // this.
    auto mhz = [](int32_t v) { return v == -1 ? std::string(GetString(IDS_NA)) : std::to_string(v) + " "; };
    std::vector<std::vector<std::string>> rows;
    rows.push_back(both(76, b.CPUName, r.CPUName));
    rows.push_back(both(65, Joined({b.CPUType, b.Family, b.Model, b.Stepping}),
                        Joined({r.CPUType, r.Family, r.Model, r.Stepping})));
    rows.push_back(both(108, mhz(b.CPUMHz), mhz(r.CPUMHz)));
    rows.push_back(both(77, CacheText(b.L1CodeCache), CacheText(r.L1CodeCache)));
    rows.push_back(both(82, CacheText(b.L1DataCache), CacheText(r.L1DataCache)));
    rows.push_back(both(83, CacheText(b.L2Cache), CacheText(r.L2Cache)));
    struct Flag {
        int text;
        int32_t CSystemData::* field;
    };
    static const Flag kFlags[] = {{86, &CSystemData::HasMMX},   {89, &CSystemData::HasMMXExt},
                                  {87, &CSystemData::HasSSE},   {88, &CSystemData::HasSSE2},
                                  {90, &CSystemData::Has3DNow}, {91, &CSystemData::Has3DNowExt}};
    for (const Flag& f : kFlags) rows.push_back(both(f.text, nb ? na : YesNoText(b.*f.field), YesNoText(r.*f.field)));
    // A blank row still has three cells, one for each column.
    rows.push_back({"", "", ""});
    rows.push_back(both(127, b.OSName, r.OSName));
    rows.push_back(both(128, Joined({b.OSMajor, b.OSMinor, b.OSBuild}), Joined({r.OSMajor, r.OSMinor, r.OSBuild})));
    rows.push_back({"", "", ""});
    rows.push_back(both(117, mhz(b.MemoryMB), mhz(r.MemoryMB)));
    return rows;
}
