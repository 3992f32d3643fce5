/*
 * Puts a run's settings back to off or not given and compares two sets field by field, which
 * decides both the database's filter and whether two records are equal.
 */
#include "BenchSettings.h"

#include "StringTable.h"

void CBenchSettings::Reset() {
    AntiAlias = 0;
    Screen_Bitdepth = -1;
    DepthOfField = 0;
    Reflections = 0;
    Shadows = 0;
    VolumeLights = 0;
    Screen_X_Size = -1;
    Screen_Y_Size = -1;
    Radiosity = 0;
    // ConvertDatabase gives the same text to entries older than V1.10.
    ActSceneName = GetString(IDS_NA);
}

bool CBenchSettings::operator==(const CBenchSettings& o) const {
    return AntiAlias == o.AntiAlias && Screen_Bitdepth == o.Screen_Bitdepth && DepthOfField == o.DepthOfField &&
           Reflections == o.Reflections && Shadows == o.Shadows && VolumeLights == o.VolumeLights &&
           Screen_X_Size == o.Screen_X_Size && Screen_Y_Size == o.Screen_Y_Size && Radiosity == o.Radiosity &&
           ActSceneName == o.ActSceneName;
}
