// Asks for a short comment (edit 1046).
#pragma once
#include <string>

#include "Dialog.h"

// One object can serve many edits: the caller sets the text before each run and reads it after OK.
class CCommentDLG : public CDialog {
public:
    explicit CCommentDLG(CDialog* parent);
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
    void SetText(const std::string& text) { Text = text; }
    const std::string& GetText() const { return Text; }

    std::string Text;   // Windows-1252
};
