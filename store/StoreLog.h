#pragma once
// The store's logging category, "kpx.store": the data model, the database and the operations of
// sync/model and export/model that are compiled with it.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStore)
