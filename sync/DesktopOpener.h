#pragma once
// Opens a file with the desktop's default handler. Tests replace the handler, so that nothing is
// started on a machine without a desktop.

#include <QString>
#include <QUrl>
#include <functional>

class DesktopOpener
{
public:
    using Handler = std::function<bool(const QUrl&)>;

    // A local path or a "file:" address; false when nothing could be opened.
    static bool open(const QString& pathOrUrl);

    // An empty handler restores the desktop's own.
    static void setHandler(Handler handler);
};
