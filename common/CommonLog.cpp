/*
 * Defines the category object behind lcCommon, named for the logging filter rules.
 */
#include "CommonLog.h"

Q_LOGGING_CATEGORY(lcCommon, "kpx.common")
