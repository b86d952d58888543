// The backup jobs: the local backup, a copy of the database in the downloads folder, and the backup
// send, which uploads that copy and the log file to the server.

#include "BackupUpload.h"
#include "DizServices.h"
#include "SyncLog.h"
#include "VivIvodo.h"

#include <QStandardPaths>

bool DizServices::bakDo(int step)
{
    QString text;
    if (step > 0 && !syncCanGo)
        text = QStringLiteral("Errore");
    else if (step == 0)
        text = QStringLiteral("Backup nodi/tratte");
    return startStep(WorkerThread::JobBak, step, text, &DizServices::syncEvent,
                     &DizServices::syncThreadFinished);
}

void DizServices::bakRun(int step)
{
    if (!stepMayRun(step))
        return;
    syncCanGo = true;
    if (step == 0)
        syncCanGo = model->backupDb();
}

int DizServices::bakSendCount()
{
    if (!countMayStart("DizServices::bakSendCount"))
        return 0;
    syncCanGo = fetchAPIServer() && fetchRescue();
    return 3;
}

bool DizServices::bakSendDo(int step)
{
    QString text = QStringLiteral("Errore");
    if (syncCanGo)
        text = step == 0 ? QStringLiteral("Contatto il server") : QString("Invio file %1").arg(step);
    return startStep(WorkerThread::JobBakSend, step, text, &DizServices::syncEventBackupSend,
                     &DizServices::syncBkSendThreadFinished);
}

void DizServices::bakSendRun(int step)
{
    // Step 0 has nothing to do: the count made the discovery and set the flag.
    if (step <= 0 || !stepMayRun(step))
        return;
    QString path;
    if (step == BackupUpload::Database)
        path = model->getLastBackupDbFile();
    else if (step == BackupUpload::Log)
        path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/Corvan.log";
    if (step == BackupUpload::Database && path.isEmpty()) {
        qCWarning(lcSync) << BackupUpload::operation
                          << "no backup made since the program started: nothing to send";
        syncCanGo = false;
        return;
    }
    switch (BackupUpload::send(http, BackupUpload::address(getApiUrl(), model->getSeed(), step), path,
                               apiUser, apiPassword)) {
    case BackupUpload::Sent:
        syncCanGo = true;
        break;
    case BackupUpload::Refused:
        syncCanGo = false;
        break;
    case BackupUpload::NoFile:
        // A missing log is no failure; a missing backup is.
        if (step == BackupUpload::Database)
            qCWarning(lcSync) << BackupUpload::operation << "the backup cannot be read:" << path;
        syncCanGo = step == BackupUpload::Log;
        break;
    }
}
