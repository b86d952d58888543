#pragma once
// The format writers' logging category, "kpx.export".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcExport)
