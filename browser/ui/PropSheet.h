// The sheet below the database list: the pages Results, Settings, Details and System.
#pragma once
#include <memory>

#include "DetailsPage.h"
#include "PropertySheet.h"
#include "ResultsPage.h"
#include "SettingsPage.h"
#include "SystemPage.h"

class CPropSheet : public CPropertySheet {
public:
    explicit CPropSheet(bool logRead);
    ~CPropSheet() override;

    void SetData(const CBenchData& base, const CBenchData& ref, int32_t refID, int32_t baseID, float maxFPSAll);
    void RefreshPages();

    std::unique_ptr<CResultsPage> Results;
    std::unique_ptr<CSettingsPage> Settings;
    std::unique_ptr<CDetailsPage> Details;
    std::unique_ptr<CSystemPage> System;
};
