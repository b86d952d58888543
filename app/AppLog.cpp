/*
 * Defines the one logging category that the shell's log lines go through.
 */
#include "AppLog.h"

Q_LOGGING_CATEGORY(lcApp, "kpx.app")
