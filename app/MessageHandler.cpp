/*
 * Writes a Qt message to standard error with its severity, source position and function, and drops
 * a type it does not know.
 */
#include "MessageHandler.h"

#include <cstdio>

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    // Each format takes the same four arguments in the same order, so one fprintf call serves them
    // all.
    const char* format = nullptr;
    switch (type) {
    case QtDebugMsg:
        format = "Debug: %s (%s:%u, %s)\n";
        break;
    case QtInfoMsg:
        format = "Info: %s (%s:%u, %s)\n";
        break;
    case QtWarningMsg:
        format = "Warning: %s (%s:%u, %s)\n";
        break;
    case QtCriticalMsg:
        format = "Critical: %s (%s:%u, %s)\n";
        break;
    case QtFatalMsg:
        format = "Fatal: %s (%s:%u, %s)\n";
        break;
    default:
        return;
    }
    const QByteArray text = msg.toLocal8Bit();
    // Never hand a null pointer to %s: an absent file or function is written as "(null)".
    const char* file = context.file ? context.file : "(null)";
    const char* function = context.function ? context.function : "(null)";
    // The line is an int in the context, while %u takes an unsigned argument.
    std::fprintf(stderr, format, text.constData(), file, static_cast<unsigned>(context.line), function);
}
