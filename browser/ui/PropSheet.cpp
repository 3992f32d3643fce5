/*
 * Owns the four pages, adds them to the sheet, and passes new records and refreshes on to them.
 */
#include "PropSheet.h"

#include <new>

#include "model/Error.h"

CPropSheet::CPropSheet(bool logRead) {
    try {
        Results = std::make_unique<CResultsPage>(logRead);
        Settings = std::make_unique<CSettingsPage>(logRead);
        Details = std::make_unique<CDetailsPage>(logRead);
        System = std::make_unique<CSystemPage>(logRead);
    } catch (const std::bad_alloc&) {
        throw CError(0, "CPropSheet::CPropSheet");
    }
    AddPage(Results.get());
    AddPage(Settings.get());
    AddPage(Details.get());
    AddPage(System.get());
}

CPropSheet::~CPropSheet() {
    // The pages are members and are destroyed before the base class, so they are taken out of the
    // sheet first. Going backwards keeps the remaining indexes valid.
    for (int i = GetPageCount() - 1; i >= 0; --i) RemovePage(GetPage(i));
}

void CPropSheet::SetData(const CBenchData& base, const CBenchData& ref, int32_t refID, int32_t baseID,
                         float maxFPSAll) {
    for (CBrowserPage* p : {static_cast<CBrowserPage*>(Results.get()), static_cast<CBrowserPage*>(Settings.get()),
                            static_cast<CBrowserPage*>(Details.get()), static_cast<CBrowserPage*>(System.get())})
        p->SetData(base, ref, refID, baseID, maxFPSAll);
}

void CPropSheet::RefreshPages() {
    // SetData reaches pages that are not created yet, but only created ones are refreshed.
    for (CBrowserPage* p : {static_cast<CBrowserPage*>(Results.get()), static_cast<CBrowserPage*>(Settings.get()),
                            static_cast<CBrowserPage*>(Details.get()), static_cast<CBrowserPage*>(System.get())})
        if (p->IsCreated()) p->Refresh();
}
