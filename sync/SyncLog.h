#pragma once
// The logging category of the synchronisation library: failures are warnings, the course of a job
// is debug or info, so that either can be filtered ("kpx.sync.debug=false").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSync)
