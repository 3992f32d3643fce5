// The browser's string table: every user-visible word of the browser by its number.
#pragma once

// Numbers the model itself uses; the dialogs name the rest by number.
enum BrowserStringId {
    IDS_ABOUT_TITLE = 1,
    IDS_APP_VERSION_TITLE = 2,
    IDS_CREDITS = 3,
    IDS_EXIT_WITHOUT_SAVING = 13,
    IDS_YES = 24,
    IDS_NO = 25,
    IDS_UNKNOWN_CPU = 50,
    IDS_INTEL_PROCESSOR = 66,
    IDS_AMD_PROCESSOR = 69,
    IDS_NA = 85,
    IDS_WIN95 = 120,
    IDS_WIN98 = 121,
    IDS_WINME = 122,
    IDS_WINNT = 123,
    IDS_WIN2000 = 124,
    IDS_WINXP = 125,
    IDS_UNKNOWN_OS = 126,
    IDS_INFO_READ = 136,
    IDS_INFO_WRITE = 137,
    IDS_INFO_DATABASE = 139,
    IDS_INFO_SYSTEM = 140,
    IDS_INFO_UNDEFINED = 141,
    IDS_ERROR_MEMORY = 142,
    IDS_ERROR_INTERNAL = 143,
    IDS_ERROR_UNDEFINED = 144,
    IDS_MAX_ENTRIES = 147,
    IDS_CLOCK_INSTABLE = 148,
    IDS_UNSUPPORTED_VERSION = 150,
    IDS_NO_DESCRIPTION = 181,
    IDS_CONVERSION_DONE = 185,
    IDS_UPDATE_DONE = 280,
    // Why a results log is refused, shown under the internal error.
    IDS_LOG_TOO_MANY_FRAMES = 290,
    IDS_LOG_TOO_FEW_FRAMES = 291,
    IDS_LOG_CUT = 292,
    IDS_LOG_ZERO_TIME = 293,
    IDS_LOG_TOTAL_DISAGREES = 294,
    IDS_LOG_FRAME_LIMIT = 295,
    IDS_LOG_NO_VALUE = 296,
    IDS_LOG_CONTROL_CHARACTER = 310,
    IDS_LOG_BAD_FRAME_TIME = 311,
    IDS_LOG_BAD_TOTAL = 312,
    IDS_LOG_BAD_TIME = 313,
    IDS_APP_TITLE = 57344,
};

// The text of a string, "" for a number the table does not hold.
const char* GetString(int id);
