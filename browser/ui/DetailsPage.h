// The page "Details": the time of every main stage of both runs, their difference, the
// ratio and each stage's share of the whole.
#pragma once
#include "ListPage.h"

class CDetailsPage : public CListPage {
public:
    explicit CDetailsPage(bool logRead);
    std::vector<std::vector<std::string>> Cells() const override;
    std::vector<ColumnDef> ColumnDefs() const override;
    // 100 / the whole time of each record; 0 where it is missing or has no time.
    void CalcPercentBases(float* baseFactor, float* refFactor) const;
};
