/*
 * Composes the box text of an information and shows it, and wraps the reading of text lines so
 * that a failure ends in such a box. Failed results of the reader become a CInfo that is thrown
 * and caught inside the same function, so the caller gets only true or false. Running out of
 * memory is reported through a CError that is shown but not thrown.
 */
#include "Info.h"

#include <cerrno>
#include <new>

#include "AppBox.h"
#include "Error.h"
#include "StringTable.h"
#include "TextConvert.h"
#include "host/paths.h"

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

bool ReadTextLinesOrReport(const std::string& path, std::vector<std::string>* lines, bool* lastEnded,
                           uint64_t limit) {
    std::string error;
    try {
        switch (ReadTextLines(path, lines, &error, lastEnded, limit)) {
            case TextRead::Ok: break;
            case TextRead::OpenFailed:
                // A missing file by its name; one that is there but cannot be read with why.
                if (error == host::ErrorText(ENOENT)) throw CInfo(0, path);
                // Other open failures share the text below: the reason in brackets, cut to 256
                // bytes, or a fixed text when it is empty.
                [[fallthrough]];
            case TextRead::ReadFailed:
                throw CInfo(0, path + " (" +
                                   (error.empty() ? std::string(GetString(IDS_NO_DESCRIPTION)) : error.substr(0, 256)) +
                                   ")");
            case TextRead::TooBig:
                throw CInfo(0, path + " (larger than " + std::to_string(limit) + " bytes, more than such a file holds)");
        }
    } catch (const CInfo& info) {
        info.Report();
        return false;
    } catch (const std::bad_alloc&) {
        // A file too big for the memory there is: said with its name, and not read.
        std::vector<std::string>().swap(*lines);
        // The swap above comes first because it gives the lines' memory back, which clear() need
        // not do, and composing this report allocates strings.
        CError(0, path).Report();
        return false;
    }
    return true;
}
