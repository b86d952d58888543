#pragma once
// The map engine's log lines, filterable as "kpx.map" (QT_LOGGING_RULES="kpx.map.debug=false").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcMap)
