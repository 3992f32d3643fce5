/*
 * Value has to be set before the modal run, which copies it into the edit; OK with a valid integer
 * copies it back.
 */
#include "CPUFreqDlg.h"

#include "Resources.h"
#include "model/StringTable.h"

CCPUFreqDLG::CCPUFreqDLG(CDialog* parent) : CDialog(IDD_CPUFREQ, parent) { LoadDialogResource(IDD_CPUFREQ, *this); }

bool CCPUFreqDLG::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(GetString(216));
    SetFocus(IDC_CPUFREQ);
    return true;
}

void CCPUFreqDLG::DoDataExchange(CDataExchange& dx) { DDX_Text(dx, IDC_CPUFREQ, Value); }
