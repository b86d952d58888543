#pragma once
// Process-wide Qt message handler: one line per message on standard error.

#include <QString>
#include <QtGlobal>

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& msg);
