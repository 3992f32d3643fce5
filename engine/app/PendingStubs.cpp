#include "app/PendingStubs.h"

