// The page "System": processor, caches, clock, features, operating system and memory of
// both machines.
#pragma once
#include "ListPage.h"
#include "model/CacheInfo.h"

class CSystemPage : public CListPage {
public:
    explicit CSystemPage(bool logRead);
    std::vector<std::vector<std::string>> Cells() const override;
    std::vector<ColumnDef> ColumnDefs() const override;
    static std::string CacheText(const CCacheInfo& c);
};
