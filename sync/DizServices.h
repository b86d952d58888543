#pragma once
// The synchronisation service ("dizServices"): the screens' way to the project server. It owns the
// HTTPS client, keeps the server's addresses and versions, and runs the long jobs as step machines,
// one step at a time on a WorkerThread.

#include "GPoint3d.h"
#include "HttpClient.h"
#include "JobSteps.h"
#include "PhotoFileDownload.h"
#include "PhotoToSend.h"
#include "WorkerThread.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <atomic>

class VivIvodo;
class DizEvents;

class DizServices : public QObject
{
    Q_OBJECT
    friend class WorkerThread;
    // A job is under way: from the start of a step until a step has ended and the screen, answering
    // its next-step signal, started no other. The root window lets no screen be left meanwhile.
    Q_PROPERTY(bool stepRunning READ isStepRunning NOTIFY stepRunningChanged)

public:
    DizServices(VivIvodo* model, DizEvents* events, QObject* parent = nullptr);
    // Abandons the client's transfers and waits a few seconds for a step that is still running
    // before anything is released; a step that does not end by then ends the process at once.
    ~DizServices() override;

    // Small operations of the screens.
    Q_INVOKABLE int getAppVersion() const { return appVersion; }
    Q_INVOKABLE int getCurrentVersion() const { return currentVersion; }
    Q_INVOKABLE int getMinVersion() const { return minVersion; }
    Q_INVOKABLE bool getSyncCanGo() const { return syncCanGo; }
    Q_INVOKABLE bool getSyncProjectStatusUpdated() const { return syncProjectStatusUpdated; }
    Q_INVOKABLE void setSyncProjectStatusUpdated(bool value) { syncProjectStatusUpdated = value; }
    Q_INVOKABLE void fireNewPhotoChoosen(QString photoPath);
    Q_INVOKABLE void openDownloadedUpdate();
    Q_INVOKABLE void openFile(QString filePath, QString fileType);
    Q_INVOKABLE void setProxy(QString proxyAddr);
    Q_INVOKABLE bool testHttp();
    Q_INVOKABLE void askAndroidPermissions() {}
    Q_INVOKABLE void openGallery() {}
    Q_INVOKABLE bool setGpsPos(double lat, double lon);
    Q_INVOKABLE bool getGPSPointPicked() const { return gpsPointPicked; }
    Q_INVOKABLE void setGPSPointPicked(bool value) { gpsPointPicked = value; }
    Q_INVOKABLE void clearAveragePoints();
    Q_INVOKABLE int countAveragePoints() const;
    Q_INVOKABLE void setGpsPosAverage(double lat, double lon);
    Q_INVOKABLE void computeGpsPosAverage();
    double getGpsLat() const { return gpsLat; }
    double getGpsLon() const { return gpsLon; }

    // Discovery, installation seed and lookup tables.
    Q_INVOKABLE bool fetchAPIServer();
    Q_INVOKABLE bool prepareSeed();
    Q_INVOKABLE bool isSeedOk();
    Q_INVOKABLE bool syncDecodes();
    bool downloadTime();
    // The rescue list as the server sends it; the status of the request, 200 on success.
    int downloadRescueList(QString& reply);
    // Stores the server's rescue list when none is stored yet, then makes the inventory of local
    // picture files that the photo upload matches with it.
    Q_INVOKABLE bool fetchRescue();

    // Projects on the server (DizServicesProjects.cpp).
    Q_INVOKABLE QVariantList getProjects(int id_regi, int id_prov, int statusFilter);
    Q_INVOKABLE QVariantMap describeProject(int pkid);
    Q_INVOKABLE bool editProject(int pkid, QString descr, int idProv, int status, QString groupid);
    Q_INVOKABLE bool closeProject(int pkid);
    Q_INVOKABLE bool deleteProject(int pkid);
    Q_INVOKABLE bool downloadReport(int what);

    // Photo transfer (DizServicesPhotos.cpp): job steps, and the single-photo download that the
    // photo list screen also calls. The table is "node_photos" or "segment_photos".
    bool sendModifiedPhotos(QString table);
    bool downloadPhotos(QString table, int newdwn);
    bool sendSinglePhoto(const PhotoToSend& photo);
    bool sendSinglePhotoRescue(const PhotoToSend& photo);
    Q_INVOKABLE bool downloadSinglePhoto(QString tableName, QString photoCode);
    static double readJsonNumber(const QJsonObject& object, const QString& name, double defaultValue);

    // Downloads into the store (DizServicesDownloads.cpp).
    bool downloadNodes(int newdwn);
    bool downloadRoutes(int newdwn);
    bool downloadRouteDetails(int newdwn);
    bool downloadCheckPNI();
    bool downloadPniGrafo();
    bool downloadPniArea();
    bool downloadPniCivici();
    bool downloadPniPlanimetria();
    // On for the downloads that come before the upload of a synchronisation: they then leave every
    // local row whose change has not reached the server as it is.
    void setKeepLocalChanges(bool on) { keepLocalChanges = on; }
    bool getKeepLocalChanges() const { return keepLocalChanges; }

    // ---- Jobs and uploads. Each job: its count, its start-one-step operation (refused while any
    // job's step runs) and its runner, which runs the step on the step's thread: through the job's
    // table of steps, or by a list for the photo and backup jobs.
    // The synchronisation (DizServicesSyncJob.cpp).
    Q_INVOKABLE int syncCount() { return syncJob().count(); }
    Q_INVOKABLE bool syncDo(int step);
    void syncRun(int step);
    bool downloadProjectUpdates();
    // Upload of the local changes (DizServicesUploads.cpp), job steps only.
    bool sendModifiedNodes();
    bool sendModifiedRoutes();
    bool sendModifiedRouteDetails();
    bool sendModifiedProject();
    // The project download and its set-up (DizServicesProjectDownload.cpp).
    Q_INVOKABLE bool downloadProjectSetParameters(int pkid, QString code, QString descr, QDateTime dtLoad,
                                                  int workmode, int editmode, int status);
    Q_INVOKABLE int downloadCount() { return downloadJob().count(); }
    Q_INVOKABLE bool downloadDo(int step);
    void downloadRun(int step);
    // The photo upload and the photo download for the local export (DizServicesPhotoJobs.cpp).
    Q_INVOKABLE int syncPhotoCount();
    Q_INVOKABLE bool syncPhotoDo(int step);
    void syncPhotoRun(int step);
    Q_INVOKABLE int downloadPhotosCount();
    Q_INVOKABLE bool downloadPhotosDo(int step);
    void downloadPhotosRun(int step);
    // The local backup and the backup send (DizServicesBackupJobs.cpp).
    Q_INVOKABLE int bakCount() { return 1; }
    Q_INVOKABLE bool bakDo(int step);
    Q_INVOKABLE int bakSendCount();
    Q_INVOKABLE bool bakSendDo(int step);
    void bakSendRun(int step);
    // ---- end of jobs and uploads

    // Projects and network plans loaded from shapefiles: the project load (DizServicesProjectLoad.cpp)
    // and the network-plan load (DizServicesPniLoad.cpp), with their job steps.
    Q_INVOKABLE QString loadProjectCheckFormat(QString folder);
    Q_INVOKABLE QString loadProjectSuggestDescr(QString folder);
    Q_INVOKABLE QString loadProjectCheckDescr(QString projectDescription, int idProv);
    // Ignored while a step runs: the step reads them.
    Q_INVOKABLE void loadProjectSetParameters(QString folder, QString descr, int province, QString groupid,
                                              int epsg);
    Q_INVOKABLE int loadCount();
    Q_INVOKABLE bool loadDo(int step);
    void loadRun(int step);
    Q_INVOKABLE QString loadPniCheckFormat(QString folder, int tipoFornitura);
    Q_INVOKABLE int loadPNICount(int tipoFornitura);
    Q_INVOKABLE bool loadPNIDo(int step);
    void loadPNIRun(int step);
    bool loadProjectInit();
    bool loadProjectSendFile(QString fileName);
    bool loadProjectDo();
    bool importProject(QString what);
    bool loadProjectPniInit();
    bool loadProjectPniSendFile(QString fileName);
    bool loadProjectPniCommit();

    QString getApiUrl() const;
    QString getServicesUrl() const;
    QDateTime getServerTime() const;
    // Whether a job step is running now.
    bool isBusy() const { return currentThread != nullptr; }
    bool isStepRunning() const { return stepRunning; }
    HttpClient& httpClient() { return http; }

public slots:
    void syncThreadFinished();
    void syncPhotoThreadFinished();
    void downloadThreadFinished();
    void syncBkSendThreadFinished();
    void loadThreadFinished();

signals:
    void syncEvent(QString displayText);
    void syncNext();
    void syncPhotoNext();
    void loadEvent(QString displayText);
    void loadNext();
    void downloadEvent(QString displayText);
    void downloadNext();
    void newPhotoChoosen(QString photoPath);
    void syncEventBackupSend(QString displayText);
    void syncNextBackupSend();
    void stepRunningChanged();

protected:
    // Starts one step of a job on a new thread; its end reaches the finished slot on the GUI
    // thread. Refused (false) while another step runs: one handle, one step at a time.
    bool startJobStep(WorkerThread::eJobKind kind, int step, void (DizServices::*finishedSlot)());

    // Runs one step on the step thread: the job's runner for the kind.
    virtual void runStep(WorkerThread::eJobKind kind, int step);
    // The flag rule: a step after the first runs only while every earlier one succeeded.
    bool stepMayRun(int step) const { return step == 0 || syncCanGo; }
    void failStep() { syncCanGo = false; }

    // GET and POST on the service's client with the fixed account.
    int apiGet(const QString& url, QString& reply);
    int apiGetBytes(const QString& url, QByteArray& reply);
    int apiPost(const QString& url, const QString& contentType, const QByteArray& body, QString& reply);

    double gpsLat = 0;
    double gpsLon = 0;
    bool gpsPointPicked = false;
    QList<GPoint3d> averagePoints;
    int pniSupplyType = 0;
    QString lastSinglePhotoPath; // guarded by addressMutex
    std::atomic<int> pniHeadPkid{0};
    QString pniHeadLoadDate; // guarded by addressMutex
    WorkerThread* currentThread = nullptr;
    VivIvodo* model;
    DizEvents* events;
    HttpClient http;
    QString apiUrl;      // guarded by addressMutex
    QString servicesUrl; // guarded by addressMutex
    std::atomic<int> currentVersion{0};
    std::atomic<int> minVersion{0};
    const int appVersion = 1;
    std::atomic<bool> syncCanGo{false};
    QString apiUser;
    QString apiPassword;
    QString importFolder;
    QString projectDescr;
    QString projectCode;
    QString groupId;
    int idProv = 0;
    int pniLoadPkid = 0;
    int epsgCode = 0;
    QDateTime serverTime; // guarded by addressMutex
    bool syncProjectStatusUpdated = false;

private:
    // Downloads into the store (DizServicesDownloads.cpp).
    bool downloadPniLayer(int layer);
    std::atomic<bool> keepLocalChanges{false};

    // ---- Jobs and uploads: starting a step as the screens ask, and what the steps share.
    // The tables of the jobs of fixed steps, each in its job's file.
    static const JobSteps& syncJob();
    static const JobSteps& downloadJob();
    static const JobSteps& loadJob();
    static const JobSteps& pniLoadJob();
    // Refused while a step runs; otherwise the progress text goes out (none when empty), the
    // settings the step reads are made, and the step starts.
    bool startStep(WorkerThread::eJobKind kind, int step, const QString& text,
                   void (DizServices::*progress)(QString), void (DizServices::*finishedSlot)(),
                   bool keepsLocalChanges = false);
    // The same for a step of a job of fixed steps: its text and its settings come from the table.
    bool startStep(const JobSteps& job, WorkerThread::eJobKind kind, int step,
                   void (DizServices::*progress)(QString), void (DizServices::*finishedSlot)());
    // Runs a step of a job of fixed steps on the step's thread.
    void runJobStep(const JobSteps& job, int step);
    // A file of a network-plan set: sent when the supply type asks for the set; otherwise skipped,
    // which counts as done (a step runs only while every earlier one succeeded).
    bool loadProjectPniSendSetFile(bool (*setAsked)(int supplyType), const QString& fileName);
    bool uploadChangeSet(const QString& what, const QByteArray& body, const char* where);
    // The local backup's step.
    void bakRun(int step);
    // Stores the last server time read as the reference time "dt_sync".
    bool writeDtSync();
    // Waits until this long after the running step was started.
    void waitSinceStepStart(qint64 ms);
    // The photo file of a record into the pictures folder; path: where it was written.
    PhotoFileDownload::Outcome fetchSinglePhoto(const QString& tableName, const QString& photoCode,
                                                QString& path);
    void setPniHead(int pkid, const QString& loadDate);
    // Records the network plan this job's check found as the project's; nothing when it found none.
    bool recordPniHead();
    // Whether a count may rebuild what a job's steps read (the photo list, the flag).
    bool countMayStart(const char* where) const;
    QElapsedTimer stepClock;
    std::atomic<qint64> stepStartedAt{0};
    std::atomic<int> photoCopyFailures{0};
    // Whether the photo download job may still ask the server for a photo: its first step reached
    // the server, and no fetch since found it unreachable.
    std::atomic<bool> photoServerReachable{false};
    // ---- end of jobs and uploads

    // Deletes the thread of the step that has just ended.
    void endStep();
    // Ends the step, emits the job's next-step signal, and only then tells whether the job is still
    // under way: the screens start the next step from that signal, so a job never looks idle between
    // two of its steps.
    void finishStep(void (DizServices::*nextSignal)());
    void setStepRunning(bool on);
    bool stepRunning = false; // GUI thread only
    // The current project was closed on the server: close and lock the local record too.
    void closeLocalProject();

    mutable QMutex addressMutex;
    // Held for a whole discovery, so that two threads never discover at once.
    QMutex discoveryMutex;
};
