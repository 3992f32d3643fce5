// Asks for a processor clock in MHz (edit 1092, an integer).
#pragma once
#include <cstdint>

#include "Dialog.h"

class CCPUFreqDLG : public CDialog {
public:
    explicit CCPUFreqDLG(CDialog* parent);
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;

    int Value = 0;
};
