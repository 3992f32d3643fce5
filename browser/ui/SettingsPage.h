// The page "Settings": the scene and the settings of both runs.
#pragma once
#include "ListPage.h"

class CSettingsPage : public CListPage {
public:
    explicit CSettingsPage(bool logRead);
    std::vector<std::vector<std::string>> Cells() const override;
    std::vector<ColumnDef> ColumnDefs() const override;
};
