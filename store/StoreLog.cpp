#include "StoreLog.h"

Q_LOGGING_CATEGORY(lcStore, "kpx.store")
