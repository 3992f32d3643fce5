// The main dialog: the score of the base record, the reference system database, the four
// pages and the frame-time timeline with its read-out, zoom and scrolling; the commands
// of its buttons and the notifications from the list.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "AboutDlg.h"
#include "CommentDlg.h"
#include "DatabaseList.h"
#include "Dialog.h"
#include "PropSheet.h"
#include "model/BenchData.h"
#include "model/Database.h"
#include "model/SceneData.h"
#include "model/SystemAnalyse.h"
#include "model/YourSystem.h"

// The product's web page that "Check for Updates" opens.
extern const char* const ProductWebPage;

class CMainDLG : public CDialog {
public:
    // probe: the machine the analysis asks (null: this machine).
    CMainDLG(CDialog* parent, const std::string& workFolder, CSystemProbe* probe = nullptr);
    ~CMainDLG() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
    // Both leave the dialog open when the database cannot be saved: the box has said why,
    // and the user may mend it and save again, or leave without saving.
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id) override;
    void OnPaint(CPainter& p) override;
    void OnMouseMove(int x, int y) override;
    void OnHScroll(int code, int pos, int scrollBarId) override;
    intptr_t SendMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    std::string ToolTipText(int id) const override;
    std::string OnToolTip(int id) const;

    void SetBenchData();
    void UpdateScale();
    void UpdatePages();
    void UpdateScrollBar();
    void UpdateControls();
    int32_t ClampTimelineStart(int32_t value) const;

    // Saves the database; false (and SaveFailed) when that failed.
    bool SaveOnExit();
    void OnAbout();
    void OnCheckForUpdates();
    void OnAdd();
    void OnRemoveDuplicate();
    void OnZoomOut();
    void OnZoomIn();
    // The timeline shown at that width, about its centre when Keep Center is on.
    void SetTimelineWidth(int32_t width);
    // The base and reference records taken again from their ids, and everything that shows them.
    void ShowRecords();
    void OnCheckOption();
    void OnImportDuplicate();
    void OnImportDatabase();
    void OnClearDatabase();
    intptr_t OnSelectionChanged(int32_t baseID, int32_t refID);
    intptr_t OnFilterModeChanged();
    intptr_t OnDataChanged();

    void DrawTimeline(CPainter& p, const CBenchData& record, const Pen& pen);
    void DrawSceneBands(CPainter& p);
    float FrameY(int frame, float baseY, float yScale, const CBenchData& record) const;
    void InvalidateTimeline();
    void InvalidatePanel();
    void InvalidateReadout();

    void SetOpt1(bool on) { Opt1 = on; }

    std::string WorkFolder;
    CBenchData BaseRecord;
    CBenchData RefRecord;
    int32_t BaseID = 0;
    int32_t RefID = -1;
    bool Opt1 = false;
    bool LogRead = false;
    bool SceneLoaded = false;
    // The last save on the way out failed and none succeeded since: the program ends with a
    // status other than 0, whatever ends it then (leaving without saving, no user to mend it).
    bool SaveFailed = false;
    int KeepCenter = 0;
    int ImportDuplicate = 0;
    int MarkMinMax = 0;
    int32_t TimelineStart = 0;
    int32_t TimelineWidth = 320;
    float MaxFPSAll = 0.0f;
    int32_t FPSScaleTop = 10;
    bool MouseInGraph = false;
    int MouseX = 0;
    bool MarkerShown = false;
    CRect MarkerRect;
    CRect PanelRect, TimelineRect, AxesRect, PlotRect, ZoomRect, LegendRect;
    int AppIcon = 186;
    // The program that opens the web page; found on the search path when empty.
    std::string WebBrowserProgram;

    std::unique_ptr<CSystemAnalyse> Analyse;
    std::unique_ptr<CDatabase> Database;
    std::unique_ptr<CYourSystem> YourSystem;
    std::unique_ptr<CSceneData> SceneData;
    std::unique_ptr<CPropSheet> PropSheet;
    std::unique_ptr<CDatabaseList> List;
    std::unique_ptr<CAboutDLG> About;
    std::unique_ptr<CCommentDLG> Comment;
};
