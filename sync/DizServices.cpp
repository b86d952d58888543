#include "DizServices.h"

#include "DesktopOpener.h"
#include "DizEvents.h"
#include "ServerProtocol.h"
#include "SyncLog.h"
#include "SystemHttpProxy.h"
#include "VivIvodo.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QMutexLocker>
#include <QUrl>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace {

// The lookup tables the service knows, compared case-sensitively with the server's names.
const QStringList knownDecoTables = {"DECO_ROUTE_TYPES", "DECO_ROUTE_POSA", "DECO_ROUTE_STATUS",
                                     "DECO_ROUTE_PROP",  "COMUNI",          "DECO_PNI_RETE",
                                     "DECO_NODE_TYPES",  "GROUPS",          "REGIONI",
                                     "PROVINCE",         "DECO_PNI_TYPES",  "DECO_ROUTE_PAVI"};

// A version member of the version record: absent, of another type (both read as "not given"), or
// a whole number from 0 up. A negative, fractional or out-of-range number is no version.
bool isVersionNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return true;
    const double n = v.toDouble();
    return n >= 0 && n <= std::numeric_limits<int>::max() && n == std::floor(n);
}

// The longest installation seed taken: it begins the code of every record made on this device.
const int maxSeedLength = 32;

// How long the service's end waits for a running step once its transfers are abandoned.
const int stepEndOnQuitMs = 5000;

} // namespace

DizServices::DizServices(VivIvodo* model_, DizEvents* events_, QObject* parent)
    : QObject(parent), model(model_), events(events_)
{
    stepClock.start();
    apiUser = model->getApiUser();
    apiPassword = model->getApiPassword();
    QString host;
    int port = 0;
    if (kpx::readSystemHttpProxy(host, port))
        http.setProxy(QString("http://%1:%2").arg(host).arg(port));
}

DizServices::~DizServices()
{
    // The application is ending: a step's transfer is given up rather than waited for.
    http.abandonTransfers();
    if (!currentThread)
        return;
    if (!currentThread->wait(QDeadlineTimer(stepEndOnQuitMs))) {
        // Blocked where nothing reaches it. Nothing it uses may be freed under it, so the process
        // ends here as if it were killed: SQLite's journal undoes a transaction the step left
        // half-way when the database is next opened. The status tells that the end was not clean.
        qCWarning(lcSync) << "DizServices: a job step still running" << stepEndOnQuitMs
                          << "ms after the application's end; the process ends without it";
        std::fflush(nullptr);
        std::_Exit(EXIT_FAILURE);
    }
    delete currentThread;
    currentThread = nullptr;
}

// ---------------------------------------------------------------- step machine

bool DizServices::startJobStep(WorkerThread::eJobKind kind, int step, void (DizServices::*finishedSlot)())
{
    if (currentThread) {
        qCWarning(lcSync) << "DizServices: step" << step << "refused, a step is still running";
        return false;
    }
    currentThread = new WorkerThread(this, step, kind);
    connect(currentThread, &QThread::finished, this, finishedSlot, Qt::QueuedConnection);
    currentThread->start(QThread::InheritPriority);
    setStepRunning(true);
    return true;
}

void DizServices::runStep(WorkerThread::eJobKind kind, int step)
{
    // Each kind's runner; a kind without one does nothing.
    switch (kind) {
    case WorkerThread::JobSync:
        syncRun(step);
        break;
    case WorkerThread::JobDownload:
        downloadRun(step);
        break;
    case WorkerThread::JobSyncPhoto:
        syncPhotoRun(step);
        break;
    case WorkerThread::JobBak:
        bakRun(step);
        break;
    case WorkerThread::JobDownloadPhotos:
        downloadPhotosRun(step);
        break;
    case WorkerThread::JobBakSend:
        bakSendRun(step);
        break;
    case WorkerThread::JobLoad:
        loadRun(step);
        break;
    case WorkerThread::JobLoadPNI:
        loadPNIRun(step);
        break;
    default:
        break;
    }
}

void DizServices::runJobStep(const JobSteps& job, int step)
{
    const JobStep* entry = job.at(step);
    if (!entry || !stepMayRun(step))
        return;
    if (entry->run)
        syncCanGo = entry->run(*this);
}

bool DizServices::startStep(const JobSteps& job, WorkerThread::eJobKind kind, int step,
                            void (DizServices::*progress)(QString), void (DizServices::*finishedSlot)())
{
    return startStep(kind, step, job.startText(step, syncCanGo), progress, finishedSlot,
                     job.keepsLocalChanges(step));
}

bool DizServices::startStep(WorkerThread::eJobKind kind, int step, const QString& text,
                            void (DizServices::*progress)(QString), void (DizServices::*finishedSlot)(),
                            bool keepsLocalChanges)
{
    if (currentThread) {
        qCWarning(lcSync) << "DizServices: step" << step << "of job" << int(kind)
                          << "refused, a step is still running";
        return false;
    }
    if (!text.isEmpty())
        emit(this->*progress)(text);
    // Set here, before the thread exists, so that the step reads what its start decided.
    keepLocalChanges = keepsLocalChanges;
    stepStartedAt = stepClock.elapsed();
    return startJobStep(kind, step, finishedSlot);
}

void DizServices::endStep()
{
    // The finished signal comes while the thread is still leaving; let it end before it is deleted.
    if (currentThread)
        currentThread->wait();
    delete currentThread;
    currentThread = nullptr;
}

void DizServices::finishStep(void (DizServices::*nextSignal)())
{
    endStep();
    emit(this->*nextSignal)();
    setStepRunning(currentThread != nullptr);
}

void DizServices::setStepRunning(bool on)
{
    if (stepRunning == on)
        return;
    stepRunning = on;
    emit stepRunningChanged();
}

void DizServices::syncThreadFinished()
{
    finishStep(&DizServices::syncNext);
}

void DizServices::syncPhotoThreadFinished()
{
    finishStep(&DizServices::syncPhotoNext);
}

void DizServices::downloadThreadFinished()
{
    finishStep(&DizServices::downloadNext);
}

void DizServices::syncBkSendThreadFinished()
{
    finishStep(&DizServices::syncNextBackupSend);
}

void DizServices::loadThreadFinished()
{
    finishStep(&DizServices::loadNext);
}

// ---------------------------------------------------------------- small operations

void DizServices::fireNewPhotoChoosen(QString photoPath)
{
    // A file chooser hands over a percent-encoded file URL: its path is what the photo record keeps.
    // A plain path passes as given, so a name with "#", "?" or "%" is never read as part of a URL.
    if (photoPath.startsWith("file:", Qt::CaseInsensitive)) {
        const QUrl url(photoPath);
        if (url.isLocalFile() && url.host().isEmpty())
            photoPath = url.toLocalFile();
    }
    emit newPhotoChoosen(photoPath);
}

void DizServices::openDownloadedUpdate()
{
    const QString path = model->getUpdateFilePath();
    if (!path.isEmpty())
        DesktopOpener::open(path);
}

void DizServices::openFile(QString filePath, QString fileType)
{
    Q_UNUSED(fileType)
    DesktopOpener::open(filePath);
}

void DizServices::setProxy(QString proxyAddr)
{
    http.setProxy(proxyAddr);
}

bool DizServices::testHttp()
{
    // A plain-HTTP connectivity test on the project server's host; its outcome is only logged.
    const QString host = QUrl(model->getServiceUrl()).host();
    QString reply;
    const int status = http.get(QString("http://%1/test.json").arg(host), reply, QString(), QString());
    qCDebug(lcSync) << "Http reply" << status;
    return !getApiUrl().isEmpty();
}

bool DizServices::setGpsPos(double lat, double lon)
{
    gpsLat = lat;
    gpsLon = lon;
    return true;
}

void DizServices::clearAveragePoints()
{
    averagePoints.clear();
}

int DizServices::countAveragePoints() const
{
    return averagePoints.size();
}

void DizServices::setGpsPosAverage(double lat, double lon)
{
    averagePoints.append(GPoint3d(lat, lon, 0));
}

void DizServices::computeGpsPosAverage()
{
    if (averagePoints.isEmpty()) {
        gpsLat = 0;
        gpsLon = 0;
        return;
    }
    double sumLat = 0, sumLon = 0;
    for (const GPoint3d& p : qAsConst(averagePoints)) {
        sumLat += p.x;
        sumLon += p.y;
    }
    gpsLat = sumLat / averagePoints.size();
    gpsLon = sumLon / averagePoints.size();
}

// ---------------------------------------------------------------- requests

QString DizServices::getApiUrl() const
{
    QMutexLocker lock(&addressMutex);
    return apiUrl;
}

QString DizServices::getServicesUrl() const
{
    QMutexLocker lock(&addressMutex);
    return servicesUrl;
}

QDateTime DizServices::getServerTime() const
{
    QMutexLocker lock(&addressMutex);
    return serverTime;
}

int DizServices::apiGet(const QString& url, QString& reply)
{
    return http.get(url, reply, apiUser, apiPassword);
}

int DizServices::apiGetBytes(const QString& url, QByteArray& reply)
{
    return http.getBytes(url, reply, apiUser, apiPassword);
}

int DizServices::apiPost(const QString& url, const QString& contentType, const QByteArray& body,
                         QString& reply)
{
    return http.post(url, contentType, body, reply, apiUser, apiPassword);
}

// ---------------------------------------------------------------- discovery, seed, lookup tables

bool DizServices::fetchAPIServer()
{
    // A screen's call waits for a job's discovery no longer than its own request would take.
    std::unique_lock<QMutex> discovery(discoveryMutex, std::defer_lock);
    if (HttpClient::timingOfThisThread() == HttpClient::Timing::Long) {
        discovery.lock();
    } else if (!discovery.try_lock_for(
                   std::chrono::milliseconds(http.timeouts(HttpClient::Timing::Short).totalMs))) {
        qCWarning(lcSync) << "DizServices::fetchAPIServer"
                          << "another discovery is still running";
        return false;
    }
    if (!getApiUrl().isEmpty())
        return true;

    QString services = model->getServiceUrl();
    QString api = model->getApiUrl();
    int current = 0, minimum = 0;
    const QString suffix = events && !events->isDesktop() ? "_and" : "_win";

    QString reply;
    const int status = apiGet(services + "/ver?sw=" + ServerProtocol::encode(model->getAppName()), reply);
    QJsonObject ver;
    if (status == 200 && ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1,
                                                     "DizServices::fetchAPIServer", ver)) {
        const QJsonValue v = ver.value("ver" + suffix);
        const QJsonValue m = ver.value("min" + suffix);
        if (!isVersionNumber(v) || !isVersionNumber(m)) {
            // Not a record the program can act on: nothing of it is kept.
            qCWarning(lcSync) << "DizServices::fetchAPIServer"
                              << "version number refused:" << v.toVariant() << m.toVariant();
        } else {
            if (v.isDouble())
                current = v.toInt();
            if (m.isDouble())
                minimum = m.toInt();
            if (appVersion < minimum)
                model->setIsObsolete(true);
            const QJsonValue uri = ver.value("uri" + suffix);
            if (uri.isString())
                model->setLastReleasePath(uri.toString());
        }
    }
    if (current == 0) {
        services.clear();
        api.clear();
    }
    {
        QMutexLocker lock(&addressMutex);
        servicesUrl = services;
        apiUrl = api;
    }
    currentVersion = current;
    minVersion = minimum;
    qCDebug(lcSync).noquote() << "APIServer is " + api;
    return !api.isEmpty();
}

bool DizServices::isSeedOk()
{
    return !model->getSeed().isEmpty();
}

bool DizServices::prepareSeed()
{
    const QString url = getApiUrl() + "/firstRun";
    QString reply;
    const int status = apiGet(url, reply);
    qCDebug(lcSync) << "DizServices::prepareSeed" << (status == 200 ? ServerProtocol::excerpt(reply) : url)
                    << "got:" << status;
    if (status != 200)
        return false;
    QJsonObject obj;
    if (!ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, "DizServices::prepareSeed", obj))
        return false;
    const QJsonValue seed = obj.value("client_seed");
    if (!seed.isString() || seed.toString().isEmpty())
        return false;
    // The seed begins every new code: only what a code may hold, and short.
    if (seed.toString().size() > maxSeedLength || !model->canBeCode(seed.toString())) {
        qCWarning(lcSync) << "DizServices::prepareSeed"
                          << "seed refused:" << ServerProtocol::excerpt(seed.toString(), 40);
        return false;
    }
    // A seed that was not stored is not a seed: the start-up must ask again.
    if (!model->setSeed(seed.toString()))
        return false;
    return syncDecodes();
}

bool DizServices::syncDecodes()
{
    if (!fetchAPIServer())
        return false;
    QString reply;
    if (apiGet(getServicesUrl() + "/decoUpdates?version=5", reply) != 200)
        return false;
    QJsonObject obj;
    if (!ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, "DizServices::syncDecodes", obj))
        return false;
    const QJsonValue tables = obj.value("tables");
    if (!tables.isArray())
        return false;
    const QString api = getApiUrl();
    const QString workApp = ServerProtocol::encode(model->getAppName());
    for (const QJsonValue entry : tables.toArray()) {
        const QJsonValue name = entry.toObject().value("table");
        if (!name.isString()) {
            qCWarning(lcSync) << "DizServices::syncDecodes"
                              << "entry without a table name";
            return false;
        }
        // Only the known tables are looked at; any other name passes.
        if (!knownDecoTables.contains(name.toString()))
            continue;
        const QString table = name.toString();
        // Not downloaded, and its date not recorded.
        if (table == "COMUNI")
            continue;
        const QDateTime date = ServerProtocol::parseWireDate(entry.toObject().value("dt_update").toString());
        if (!date.isValid()) {
            qCWarning(lcSync) << "DizServices::syncDecodes"
                              << "no valid date for" << table;
            return false;
        }
        if (!model->decoMustUpdate(table, date))
            continue;
        QString deco;
        if (apiGet(api + "/getDeco?table=" + ServerProtocol::encode(table) + "&work_app=" + workApp, deco) !=
            200)
            return false;
        if (!model->decoInsert(table, date, deco))
            return false;
    }
    return true;
}

int DizServices::downloadRescueList(QString& reply)
{
    return apiGet(ServerProtocol::rescueListUrl(getApiUrl()), reply);
}

bool DizServices::fetchRescue()
{
    // The list is asked for only while none is stored; once filled it is kept.
    if (!model->hasRescue()) {
        QString reply;
        if (downloadRescueList(reply) != 200)
            return false;
        if (!model->importRescue(reply))
            return false;
    }
    return model->tryToRescue();
}

bool DizServices::downloadTime()
{
    if (!fetchAPIServer())
        return false;
    QString reply;
    if (apiGet(getServicesUrl() + "/syncTime", reply) != 200)
        return false;
    QJsonObject obj;
    if (!ServerProtocol::parseObject(reply, ServerProtocol::Charset::Latin1, "DizServices::downloadTime",
                                     obj))
        return false;
    const QJsonValue local = obj.value("dt_local");
    if (!local.isString())
        return false;
    const QDateTime when = ServerProtocol::parseWireDate(local.toString());
    if (!when.isValid())
        return false;
    QMutexLocker lock(&addressMutex);
    serverTime = when;
    return true;
}
