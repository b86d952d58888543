#pragma once
// Ends the event loop, like the drawer's "Quit", when the desktop session asks the process to
// stop (SIGTERM, SIGINT, SIGHUP), so the shutdown runs in order instead of the process dying.

#include <QObject>

class QSocketNotifier;

class QuitOnSignal : public QObject
{
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    void onSignal();

    QSocketNotifier* notifier = nullptr;
};
