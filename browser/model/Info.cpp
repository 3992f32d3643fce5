#include "Info.h"

#include <new>

#include "AppBox.h"
#include "Error.h"
#include "StringTable.h"
#include "TextConvert.h"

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

bool ReadTextLinesOrReport(const std::string& path, std::vector<std::string>* lines, bool* lastEnded) {
    std::string error;
    try {
        switch (ReadTextLines(path, lines, &error, lastEnded)) {
            case TextRead::Ok: break;
            case TextRead::OpenFailed: throw CInfo(0, path);
            case TextRead::ReadFailed:
                throw CInfo(0, error.empty() ? std::string(GetString(IDS_NO_DESCRIPTION)) : error.substr(0, 256));
        }
    } catch (const CInfo& info) {
        info.Report();
        return false;
    } catch (const std::bad_alloc&) {
        // A file too big for the memory there is: said with its name, and not read.
        std::vector<std::string>().swap(*lines);
        CError(0, path).Report();
        return false;
    }
    return true;
}
