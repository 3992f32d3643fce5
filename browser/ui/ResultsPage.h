// The page "Results": average, lowest and highest frame rate of base and reference, as
// numbers and as bars.
#pragma once
#include "BrowserPage.h"

class CResultsPage : public CBrowserPage {
public:
    explicit CResultsPage(bool logRead);
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
    void OnPaint(CPainter& p) override;
    void Refresh() override;
    void DrawFPSBar(CPainter& p, int control, float value, uint32_t colour);

    CRect BarArea;

private:
    void SetLabels();
};
