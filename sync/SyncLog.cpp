#include "SyncLog.h"

// Defines the category once; other sources see only its declaration.
Q_LOGGING_CATEGORY(lcSync, "kpx.sync")
