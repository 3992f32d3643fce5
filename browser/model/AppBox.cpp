#include "AppBox.h"

#include "StringTable.h"

host::WindowId AppBoxOwner = 0;

int AppMessageBox(const std::string& text, unsigned type) {
    return host::MessageBox(AppBoxOwner, text.c_str(), GetString(IDS_APP_TITLE), type);
}
