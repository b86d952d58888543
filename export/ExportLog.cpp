/*
 * Defines the one category that the export warnings are logged under.
 */
#include "ExportLog.h"

Q_LOGGING_CATEGORY(lcExport, "kpx.export")
