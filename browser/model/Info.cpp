#include "Info.h"

#include "AppBox.h"
#include "StringTable.h"

std::string CInfo::Text() const {
    const char* heading = nullptr;
    switch (Kind) {
        case 0: heading = GetString(IDS_INFO_READ); break;
        case 1: heading = GetString(IDS_INFO_WRITE); break;
        case 2: heading = GetString(IDS_INFO_DATABASE); break;
        case 3: heading = GetString(IDS_INFO_SYSTEM); break;
        default: return std::string(GetString(IDS_INFO_UNDEFINED)) + " !";
    }
    if (Context == "DUMMY") return std::string(heading) + " !";
    return std::string(heading) + " " + Context + " !";
}

void CInfo::Report() const { AppMessageBox(Text(), host::MB_OK | host::MB_ICONASTERISK); }
