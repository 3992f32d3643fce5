/*
 * Builds the text of a fatal error from its kind, context and reason, and shows that same text in
 * a message box.
 */
#include "Error.h"

#include "AppBox.h"
#include "StringTable.h"

namespace {

// Shared by CError and CInfo: the detail stands between the heading and " !".
std::string ComposeReport(const char* heading, const std::string& context) {
    if (context == "DUMMY") return std::string(heading) + " !";
    return std::string(heading) + " " + context + " !";
}

}  // namespace

std::string CError::Text() const {
    std::string text;
    switch (Kind) {
        case 0: text = ComposeReport(GetString(IDS_ERROR_MEMORY), Context); break;
        case 1: text = ComposeReport(GetString(IDS_ERROR_INTERNAL), Context); break;
        // An unknown kind returns here, so neither its context nor its reason appears in the box.
        default: return ComposeReport(GetString(IDS_ERROR_UNDEFINED), "DUMMY");
    }
    if (!Reason.empty()) text += "\n" + Reason;
    return text;
}

void CError::Report() const { AppMessageBox(Text(), host::MB_OK | host::MB_ICONHAND); }
