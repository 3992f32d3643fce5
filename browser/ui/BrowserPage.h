// What the four pages of the property sheet share: their copies of the base and the
// reference record with the selection, and the two rules for values that are not there.
#pragma once
#include <cstdint>

#include "PropertySheet.h"
#include "model/BenchData.h"

class CBrowserPage : public CPropertyPage {
public:
    CBrowserPage(int resourceId, const char* caption, bool logRead)
        : CPropertyPage(resourceId, caption), LogRead(logRead) {}

    void SetData(const CBenchData& base, const CBenchData& ref, int32_t refID, int32_t baseID, float maxFPSAll) {
        BaseRecord = base;
        RefRecord = ref;
        RefID = refID;
        BaseID = baseID;
        MaxFPSAll = maxFPSAll;
    }
    // Refills the page's window from the copies; nothing when it has no window yet.
    virtual void Refresh() = 0;

    // No base: this machine is the base and its results log was not read.
    bool NoBase() const { return BaseID == 0 && !LogRead; }
    bool NoRef() const { return RefID == -1; }

    CBenchData BaseRecord;
    CBenchData RefRecord;
    int32_t RefID = -1;
    int32_t BaseID = 0;
    float MaxFPSAll = 0.0f;
    bool LogRead;
};
