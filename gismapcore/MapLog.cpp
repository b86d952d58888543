/*
 * Defines the logging category that the engine's debug messages use.
 */
#include "MapLog.h"

Q_LOGGING_CATEGORY(lcMap, "kpx.map")
