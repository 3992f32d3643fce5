// Boolean objects: partner tables of objects that cut each other away.
#pragma once

void SetupExcludeTable();
