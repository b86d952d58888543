#pragma once
// The logging category of the synchronisation library, "kpx.sync". Its debug lines (a reply that
// does not parse, the course of a job) are written unless a rule turns them off ("kpx.sync.debug=false").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSync)
