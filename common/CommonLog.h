#pragma once
// The logging category of the shared helpers, "kpx.common".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCommon)
