#pragma once
// The application shell's log lines, filterable as "kpx.app" (QT_LOGGING_RULES="kpx.app.debug=false").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
