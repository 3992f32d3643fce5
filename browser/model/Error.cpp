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
    switch (Kind) {
        case 0: return ComposeReport(GetString(IDS_ERROR_MEMORY), Context);
        case 1: return ComposeReport(GetString(IDS_ERROR_INTERNAL), Context);
        default: return ComposeReport(GetString(IDS_ERROR_UNDEFINED), "DUMMY");
    }
}

void CError::Report() const { AppMessageBox(Text(), host::MB_OK | host::MB_ICONHAND); }
