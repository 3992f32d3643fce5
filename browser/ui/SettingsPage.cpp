/*
 * Supplies the headings and text cells of a list that sets the base run's scene, screen mode and
 * six yes/no settings beside those of the reference.
 */
#include "SettingsPage.h"

#include "Resources.h"
#include "model/Rounding.h"
#include "model/StringTable.h"

CSettingsPage::CSettingsPage(bool logRead)
    : CListPage(IDD_SETTINGS, "Settings", logRead, IDC_SETTINGS_LIST, "CSettingsPage") {
    LoadDialogResource(IDD_SETTINGS, *this);
}

std::vector<CListPage::ColumnDef> CSettingsPage::ColumnDefs() const {
    // The second heading depends on BaseID, so the definitions are built on each call and must be
    // asked for again after the base changes.
    return {{182, 169, LVCFMT_LEFT}, {BaseID != 0 ? 172 : 103, 169, LVCFMT_LEFT}, {104, 169, LVCFMT_LEFT}};
}

std::vector<std::vector<std::string>> CSettingsPage::Cells() const {
    const std::string na = GetString(IDS_NA);
    // Sizes of 1024 and 768 with a depth of 32 give "1024 x 768 x 32".
    auto mode = [](const CBenchSettings& s) {
        return std::to_string(s.Screen_X_Size) + " x " + std::to_string(s.Screen_Y_Size) + " x " +
               std::to_string(s.Screen_Bitdepth);
    };
    const CBenchSettings& b = BaseRecord.Settings;
    const CBenchSettings& r = RefRecord.Settings;
    const bool nb = NoBase(), nr = NoRef();
    std::vector<std::vector<std::string>> rows;
    rows.push_back({GetString(226), b.ActSceneName, nr ? na : r.ActSceneName});
    rows.push_back({GetString(231), nb ? na : mode(b), nr ? na : mode(r)});
    struct Flag {
        int text;
        int32_t CBenchSettings::* field;
    };
    // The order here is the order of the rows. Each entry pairs the string number of the row's
    // name with the field read from both records, so a new flag needs only a new entry.
    static const Flag kFlags[] = {{16, &CBenchSettings::Shadows},      {20, &CBenchSettings::Reflections},
                                  {184, &CBenchSettings::AntiAlias},   {183, &CBenchSettings::DepthOfField},
                                  {22, &CBenchSettings::VolumeLights}, {225, &CBenchSettings::Radiosity}};
    for (const Flag& f : kFlags)
        rows.push_back({GetString(f.text), nb ? na : YesNoText(b.*f.field), nr ? na : YesNoText(r.*f.field)});
    return rows;
}
