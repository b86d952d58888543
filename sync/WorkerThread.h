#pragma once
// A one-shot thread that runs a single step of a DizServices job.

#include <QThread>

class DizServices;

class WorkerThread : public QThread
{
    Q_OBJECT
public:
    enum eJobKind
    {
        JobSync = 0,
        JobLoad = 1,
        JobDownload = 2,
        JobSyncPhoto = 3,
        JobBak = 4,
        JobDownloadPhotos = 5,
        JobLoadPNI = 6,
        JobBakSend = 8
    };

    WorkerThread(DizServices* owner, int step, eJobKind kind);

    DizServices* const owner;
    const int step;
    const eJobKind kind;

protected:
    void run() override;
};
