/*
 * Text has to be set before the modal run, whose set-up copies it into the edit; OK copies the
 * edit back, Cancel leaves Text as it was.
 */
#include "CommentDlg.h"

#include "Resources.h"
#include "model/StringTable.h"

CCommentDLG::CCommentDLG(CDialog* parent) : CDialog(IDD_COMMENT, parent), Text(GetString(IDS_NA)) {
    LoadDialogResource(IDD_COMMENT, *this);
}

bool CCommentDLG::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(GetString(134));
    SetFocus(IDC_COMMENT);
    return true;
}

void CCommentDLG::DoDataExchange(CDataExchange& dx) { DDX_Text(dx, IDC_COMMENT, Text); }
