#pragma once

#include "DBase.h"
#include "GPoint3d.h"
#include "PhotoToSend.h"
#include "ThemeStore.h"

#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>
#include <atomic>
#include <geos/geom/GeometryFactory.h>
#include <map>
#include <memory>
#include <mutex>

namespace geos {
namespace geom {
class Envelope;
class MultiLineString;
} // namespace geom
} // namespace geos

namespace kpx {
class Source;
class WorkerThreadContextBase;
} // namespace kpx

struct PhotoToSend;
class StagedFiles;

// The data model shared by the screens ("dizDb"), the application map, the synchronisation
// and the exports: the database schema, the state the screens share while the program runs,
// and the record operations on the survey tables.
class VivIvodo : public DBase
{
    Q_OBJECT
    Q_PROPERTY(int selNode READ getSelectedNode WRITE setSelNode NOTIFY selNodeChanged)
    Q_PROPERTY(int selRoute READ getSelectedRoute WRITE setSelRoute NOTIFY selRouteChanged)
    Q_PROPERTY(int selPhotoNode READ getSelectedPhotoNode WRITE setSelPhotoNode NOTIFY selPhotoNodeChanged)
    Q_PROPERTY(
        int selPhotoRoute READ getSelectedPhotoRoute WRITE setSelPhotoRoute NOTIFY selPhotoRouteChanged)

public:
    // serverAddress replaces the production server, for tests.
    explicit VivIvodo(const QString& name, QObject* parent = nullptr,
                      const QString& serverAddress = QString());
    ~VivIvodo() override;

    // Schema creation and upgrade, run once at start-up on the GUI thread.
    bool createDbStructure();
    bool existsColumn(QString table, QString column);
    bool addColumn(QString table, QString column, QString type);
    bool fixNodesGeom();

    int getDecodePkid(QString tableName, QString pattern);

    void setCurrentWorkMode(int value) { currentWorkMode = value; }
    void setDownloadedReport(QString json) { downloadedReport = json; }
    void setSelPNIRoute(int value);

    static QString strJsonEscape(QString text);

    // Change sets: the pending rows of a table as the upload body (count = records written);
    // false when a statement failed.
    bool getModifiedNodes(int& count, QString& body);
    bool getModifiedRoutes(int& count, QString& body);
    bool getModifiedRouteDetails(int& count, QByteArray& body);
    Q_INVOKABLE bool hasUpdates();

    // Downloads into the store (sync/model/VivIvodoSyncDate.cpp, sync/model/VivIvodoNetworkPlan.cpp;
    // the records through ServerRecordWriter).
    Q_INVOKABLE QDateTime getDtSync();
    bool pniHasUpdates(int projectPkid, QString loadDate, bool& changed);
    bool pniInsertHead(int projectPkid, int pniPkid, QString loadDate);
    bool pniInsertGrafo(QString reply);
    bool pniInsertArea(QString reply);
    bool pniInsertCivici(QString reply);
    bool pniInsertPlanimetria(QString reply);
    bool insertParcels(QString reply);
    friend class ServerRecordWriter;

    // The current project's record, the single row of net_reference.
    Q_INVOKABLE bool changeProjectStatus(QString descr, int newStatus, bool cameFromServer);
    bool changeProjectEditMode(int editmode, bool onlyClosed);
    Q_INVOKABLE QVariantMap describeCurrentProject();
    // Empties the working tables and writes the project's record as one unit
    // (sync/model/VivIvodoNewProject.cpp); false, with nothing changed, when that fails.
    bool newProject(int pkid, QString code, QString descr, QDateTime dtLoad, int workmode, int editmode,
                    int status);
    // EPSG:3857 to EPSG:4326 (degrees, x the longitude) in place; false when it cannot be done.
    bool fromWebMercator(GPoint3d& p);

    geos::geom::GeometryFactory* getGeomFactory() const { return geomFactory; }

    // Records (VivIvodoNodes.cpp, VivIvodoSegments.cpp, VivIvodoPoi.cpp, VivIvodoPipes.cpp).
    // The helpers without a lock run inside operations that hold the store (the mutex is not
    // recursive), so none of them is invokable from QML.
    QString suggestNewCode(QString tableName, QString letter);

    // Rescue records (VivIvodoRescue.cpp): whether the server's list of missing photos is present,
    // its replacement from the server's reply, and the one-time inventory of local picture files.
    bool hasRescue();
    bool importRescue(QString reply);
    bool tryToRescue();
    QString getNttCode(int kind, int pkid);
    int getNttIdNoLock(int whatTable, const QString& nttCode);
    int existsNtt(QString code, QString tname);
    bool deleteNtt(QString code, QString tname);
    bool createNode(QString code, GPoint3d position, int idMaster, QString dtMaster, QString dtLocal);
    QString getNodeGeom(QString nodeCode);
    QString getNodeGeom(int nodePkid);
    bool moveNode(int pkid, GPoint3d position);
    bool createPoi(double x, double y, QString descr);
    bool addNewSegmentGeom(QString geom, int startPkid, int endPkid, QString& code);
    bool createSegment(QString code, QString nodeA, QString nodeB, QString geom, int idMaster,
                       QString dtMaster, QString dtLocal);
    bool createSegmentDetail(QString code, int idMaster, QString dtMaster, QString dtLocal,
                             QString changeHash);
    bool saveSegmentGeom(int pkid, QString geom);
    bool getSegmentNodes(int pkid, int& startNode, int& endNode);
    // The selected segment's geometry for the editor; the caller owns it.
    std::unique_ptr<geos::geom::MultiLineString> getSelectedRouteGeom();
    bool getRouteForCheck(QString code, QString& line, bool lock);

    // Photos and the photo transfer list (VivIvodoPhotos.cpp). A table name is "node_photos" or
    // "segment_photos"; any other name reaches no SQL. getPhotoPath runs inside its caller's lock.
    // A save keeps the photo's file with its links resolved as they are at that moment. It keeps the sent
    // mark while the row keeps its file (no path given, or the one recorded); another file is unsent.
    Q_INVOKABLE bool saveNodePhoto(QString photoCode, QString nodeCode, QString photoPath, QString pointGeom,
                                   double lat, double lon, double h_accuracy, double altitude,
                                   double v_accuracy, double ax, double ay, double az, double azimuth,
                                   int id_master, QString dt_master, QString dt_local, QString dt_exec,
                                   double mx, double my, double mz, double angleCalc);
    Q_INVOKABLE bool saveSegmentPhoto(QString photoCode, QString segmentCode, QString photoPath,
                                      QString pointGeom, double lat, double lon, double h_accuracy,
                                      double altitude, double v_accuracy, double ax, double ay, double az,
                                      double azimuth, int id_master, QString dt_master, QString dt_local,
                                      QString dt_exec, double mx, double my, double mz, double angleCalc);
    Q_INVOKABLE int countNodePhotos(QString nodeCode);
    Q_INVOKABLE int countSegmentPhotos(QString segmentCode);
    Q_INVOKABLE int getPhotoCount(QString segmentCode, QString checkCode, QString nodeCode);
    // The current record's photos, from their rows alone (no file is opened): "photo_path" as recorded,
    // and "sent", whether the server has the photo's picture to fetch where the device's cannot be read.
    Q_INVOKABLE QVariantList getPhotoList(QString segmentCode, QString checkCode, QString nodeCode);
    // "OK", "KO" (database error) or "NOT_CREATED" (no such photo, or one the server knows).
    Q_INVOKABLE QString deletePhoto(QString tableName, QString photoCode);
    QString getPhotoPath(QString photoCode, QString tableName);
    // Whether the photo of that code has a picture the server does not have from it: its own picture
    // exists on the device only, and no download may take its place. True also when it cannot be told.
    bool isPhotoNotSent(QString photoCode, QString tableName);
    // Records a downloaded file; false, with nothing changed, for a photo not sent. True when no row has
    // the code.
    bool updatePhotoPath(QString photoCode, QString tableName, QString path);
    bool markPhotoAsUploaded(QString tableName, int pkid);
    bool markPhotoAsUploadedRescue(int pkid);
    // Rebuilds photosToSend from the rows alone, opening no file (it runs on the GUI thread, and a card's
    // reader may stall); false when a statement failed (the entries found so far stay).
    bool getToSendPhotos(bool onlyNotSent);
    // A photo job's look at the file of its entry `index` of photosToSend, on the step's thread: false when
    // the step has nothing to send or copy for it. A photo whose file does not open is left out of the
    // upload with a warning naming it; the export keeps it without a path, as one to fetch (the fetch
    // refuses a photo not sent). A rescued file is sent only as a picture of the searched folders, and
    // one that is not is named once, whatever the number of its entries.
    bool checkPhotoToSend(int index, bool onlyNotSent);
    // The photo change set (sync/model/VivIvodoChangeSets.cpp): the table's rows the server does not
    // know yet as the upload body; false when the table is unknown or a statement failed.
    bool getModifiedPhotos(QString table, int& count, QString& json);

    // Spatial index (VivIvodoSpatialIndex.cpp).
    void refreshSpatialIndexNodeSegments();
    void refreshSpatialIndexPhotos();
    void refreshSpatialIndexPni();
    bool fixRtreeSegments(QString code);
    QPointF getInitialCenter();

    // Map-layer loaders (VivIvodoLoaders.cpp), run on the map's load workers: they read through
    // the worker's WorkDbContext only and fill the source with the features of the envelope.
    // False with errorText "Error on <loader>: <driver text>" when a statement failed.
    bool loadNodes(kpx::WorkerThreadContextBase* context, kpx::Source* source,
                   const geos::geom::Envelope& envelope, QString& errorText);
    bool loadRoutes(kpx::WorkerThreadContextBase* context, kpx::Source* source,
                    const geos::geom::Envelope& envelope, QString& errorText);
    bool loadPniRoutes(kpx::WorkerThreadContextBase* context, kpx::Source* source,
                       const geos::geom::Envelope& envelope, QString& errorText);
    bool loadPniPlanimetria(kpx::WorkerThreadContextBase* context, kpx::Source* source,
                            const geos::geom::Envelope& envelope, QString& errorText);
    bool loadParcels(kpx::WorkerThreadContextBase* context, kpx::Source* source,
                     const geos::geom::Envelope& envelope, QString& errorText);
    bool loadPhotosNodes(kpx::WorkerThreadContextBase* context, kpx::Source* source,
                         const geos::geom::Envelope& envelope, QString& errorText);
    bool loadPhotosRoutes(kpx::WorkerThreadContextBase* context, kpx::Source* source,
                          const geos::geom::Envelope& envelope, QString& errorText);

    // Feature descriptions for the map's pick handlers (VivIvodoDescriptions.cpp).
    void mapGetDescriptionNodes(int pkid, QString& title, QString& note);
    void mapGetDescriptionRoutes(int pkid, QString& title, QString& note);
    void mapGetDescriptionPNIRoutes(int pkid, QString& title, QString& note);
    void mapGetDescriptionPNIPlanimetria(int pkid, QString& title, QString& note);
    void mapGetDescriptionPhotoNodes(int pkid, QString& title, QString& note);
    void mapGetDescriptionPhotoRoutes(int pkid, QString& title, QString& note);
    // "%1 km" or "%1 m" of a length in metres, rounded up to whole metres.
    static QString lengthText(double metres);

    // Exports and statistics (export/model). The exports run on the GUI thread and answer a result
    // code: the empty text, "OUT_NOT_EXIST", "CREATE_SUBDIR", "OPEN_FAILED" or "DB".
    Q_INVOKABLE QString exportData(int formato, int filtro, QString folderName, bool createSubfolder,
                                   int epsg);
    QString exportDataKML(QString path, int filtro, QString projectDescription);
    QString exportDataSHP(QString path, int filtro, int epsg);
    QString exportDataCertPerv(QString path);
    QString exportDataReportProjects(QString path);
    QString getExportPhotos(QString table, QString keyColumn, QString parentCode, QString prefix);
    // Runs on the photo download job's thread.
    bool copyPhotoToDest(const PhotoToSend& item);
    // The photo download job's last step: the copies made by copyPhotoToDest take their names in the
    // export photo folder; false, with a log line, when they could not. True when there is none.
    bool placePhotoCopies();
    static void formatLength(int metres, QString& value, QString& unit);
    Q_INVOKABLE QVariantMap mapPubblicaStatistics();
    Q_INVOKABLE QVariantMap mapZivStatistics();

signals:
    void mapNeedRelead();
    void selNodeChanged();
    void selRouteChanged();
    void selPhotoNodeChanged();
    void selPhotoRouteChanged();

public:
    Q_INVOKABLE bool processMapZoom(double& theX, double& theY);
    Q_INVOKABLE void setMapMustBeZoomed(bool value, double theX, double theY);
    Q_INVOKABLE QString getCurrentSegment() { return currentSegment; }
    Q_INVOKABLE QString getCurrentImagePreview() { return currentImagePreview; }
    Q_INVOKABLE void setCurrentImagePreview(QString value) { currentImagePreview = value; }
    Q_INVOKABLE int getMapPhotosType() { return mapPhotosType; }
    Q_INVOKABLE void setMapPhotosType(int value) { mapPhotosType = value; }
    Q_INVOKABLE int getMapPhotosDateDelta() { return mapPhotosDateDelta; }
    Q_INVOKABLE void setMapPhotosDateDelta(int value) { mapPhotosDateDelta = value; }
    Q_INVOKABLE QString getCurrentNode() { return currentNode; }
    Q_INVOKABLE void setCurrentSegment(QString value);
    Q_INVOKABLE void setCurrentSegmentFromPhoto();
    Q_INVOKABLE void setCurrentNode(QString value);
    Q_INVOKABLE void setCurrentNodeFromPhoto();
    Q_INVOKABLE int getCurrentPhotoMode() { return currentPhotoMode; }
    Q_INVOKABLE void setCurrentPhotoMode(int value) { currentPhotoMode = value; }
    Q_INVOKABLE int getPhotosChanged() { return photosChanged; }
    Q_INVOKABLE int getCurrentRouteMode() { return currentRouteMode; }
    Q_INVOKABLE void setCurrentRouteMode(int value) { currentRouteMode = value; }
    Q_INVOKABLE int getCurrentNetProject() { return currentNetProject; }
    Q_INVOKABLE int getCurrentWorkMode() { return currentWorkMode; }
    Q_INVOKABLE int getCurrentEditMode() { return currentEditMode; }
    Q_INVOKABLE int getCurrentNetProjectToManage() { return currentNetProjectToManage; }
    Q_INVOKABLE void setCurrentNetProjectToManage(int value) { currentNetProjectToManage = value; }
    Q_INVOKABLE QString getPicturesLocation();
    Q_INVOKABLE QVariantMap fixUserPosition(double lat, double lon, double azimuth);
    Q_INVOKABLE QVariantList getRegioni(bool onlyUsed);
    Q_INVOKABLE QVariantList getProvince(int id_regione, bool alsoFakeProv, bool onlyUsed);
    Q_INVOKABLE QVariantList getGroups();
    Q_INVOKABLE bool getCheckPositionInOk() { return checkPositionInOk; }
    Q_INVOKABLE int getSelectedNode() { return selNode; }
    Q_INVOKABLE int getSelectedRoute() { return selRoute; }
    Q_INVOKABLE int getSelectedPNIRoute() { return selPNIRoute; }
    Q_INVOKABLE int getSelectedPNICivico() { return 0; }
    Q_INVOKABLE int getSelectedPhotoNode() { return selPhotoNode; }
    Q_INVOKABLE int getSelectedPhotoRoute() { return selPhotoRoute; }
    Q_INVOKABLE int getWorkNode() { return workNode; }
    Q_INVOKABLE int getWorkRoute() { return workRoute; }
    Q_INVOKABLE int getWorkPNIRoute() { return workPNIRoute; }
    Q_INVOKABLE int getWorkPNICivico() { return 0; }

    Q_INVOKABLE void refreshSpatialIndex(int filterLayer);
    Q_INVOKABLE QVariantList getTheme(int themeType);
    Q_INVOKABLE bool markToUpdate(QString code, QString tname);
    Q_INVOKABLE bool findNttGis(QString code, QString tname);
    Q_INVOKABLE QVariantMap getSegmentDetails(QString segmentCode);
    Q_INVOKABLE bool saveSegmentDetails(QString segmentCode, int segment_type, int diameter_cm,
                                        int occupation, int status, int obstruction_cm, QString notes,
                                        int proprietario, int posa_area, int diam_testa, int numero_cav,
                                        QString nome, int source, int notes_on_map, int fk_pavi, int sondata,
                                        int utilizzab, QString fruibilit, int num_cav_orig,
                                        int fl_tecnologica);
    Q_INVOKABLE QString deleteSegment(int segmentPkid);
    Q_INVOKABLE QVariantMap getSegmentPipe(QString segmentCode, int segPipe);
    Q_INVOKABLE bool saveSegmentPipe(QString segmentCode, int segPipe, int diameter_cm, int occupation);
    Q_INVOKABLE QVariantMap getNodeDetail(QString nodeCode);
    Q_INVOKABLE QVariantMap getNodePipeDetail(QString nodeCode, int side);
    Q_INVOKABLE bool saveNode(QString nodeCode, int node_type, int node_schema, int lunghezza_cm,
                              int altezza_cm, int profondita_cm, int diameter_cm, int obstructed,
                              QString notes, QString nome, QString indirizzo, QString civico, int source,
                              int ziv_type, int photo_ok, int notes_on_map, int aperto, int utilizzab,
                              QString stato, int prop, QString dim_poz);
    Q_INVOKABLE bool saveNodeTubi(QString nodeCode, int side, int diameter_mm_1, int diameter_mm_2,
                                  int diameter_mm_3, int diameter_mm_4, int diameter_mm_5, int diameter_mm_6,
                                  int diameter_mm_7, int diameter_mm_8, int diameter_mm_9, int num_tubi,
                                  int occ_tubo_1, int occ_tubo_2, int occ_tubo_3, int occ_tubo_4,
                                  int occ_tubo_5, int occ_tubo_6, int occ_tubo_7, int occ_tubo_8,
                                  int occ_tubo_9, int source, QString notes, int saturo1, int saturo2,
                                  int saturo3, int saturo4, int saturo5, int saturo6, int saturo7,
                                  int saturo8, int saturo9);
    Q_INVOKABLE QString deleteNode(int nodePkid);
    Q_INVOKABLE bool deletePoi(QString poiCode);
    Q_INVOKABLE QVariantList getPoiList();
    // Takes the store; getNttIdNoLock serves the operations that already hold it.
    Q_INVOKABLE int getNttId(int whatTable, QString nttCode);

    void setSelNode(int value);
    void setSelRoute(int value);
    void setSelPhotoNode(int value);
    void setSelPhotoRoute(int value);

    // ---- Parcel owners (sync/model/VivIvodoOwners.cpp): the conversation with the project server
    // about the chosen parcels (parcelIds) through the store's download manager, answered by the
    // three done signals, and the owner lists the owners screens show.
    Q_INVOKABLE bool prepareOwners();
    Q_INVOKABLE bool fetchOwners();
    Q_INVOKABLE bool getOwners();
    Q_INVOKABLE QVariantList getSelectedParcels();
    Q_INVOKABLE QVariantList getUniqueOwners();
    Q_INVOKABLE QVariantList getOwnersPart(int idParticella);
    Q_INVOKABLE void getOwnersPartToClipboard(int idParticella);
    // The owner replies; every other reply goes on to DBase.
    bool unhandledReply(QNetworkReply* reply, QString attrName, int attrId) override;
    // The clipboard text of one parcel's owners; false when the owners could not be read.
    bool ownersClipboardText(int idParticella, QString& text);

signals:
    void prepareOwnersDone(bool allOk, bool doCalc, QString message);
    void fetchOwnersDone(bool allOk, QString message);
    void getOwnersDone(bool allOk, QString message);

private:
    bool onAskOwners(QNetworkReply* reply);
    bool onFetchOwners(QNetworkReply* reply);
    bool onGetOwners(QNetworkReply* reply);
    // ---- end of parcel owners

protected:
    bool createTables() override { return createDbStructure(); }

public:
    // Shared state. The flags and counters written by job threads and read by load workers
    // are atomics; the texts are written and read on the GUI thread.
    std::atomic<bool> nodesNeedReload{false};
    std::atomic<bool> routesNeedReload{false};
    ThemeStore themeStore;
    QString lastNodeCode;
    QVector<int> parcelIds;
    // The photo folder the last photo export named, read on the GUI thread; the job's steps read theirs
    // from photoCopies.
    QString exportPhotoFolder;
    const QString jsonStringField = "\"%1\":\"%2\"";
    const QString jsonNumberField = "\"%1\":%2";
    QString currentSegment;
    QString currentImagePreview;
    QString currentNode;
    QString downloadedReport;
    std::atomic<int> currentNetProject{0};
    std::atomic<int> currentWorkMode{0};
    std::atomic<int> currentEditMode{0};
    int currentPhotoMode = 0;
    int currentRouteMode = 0;
    int currentNetProjectToManage = 0;
    int mapPhotosType = 0;
    int mapPhotosDateDelta = 0;
    bool mapMustBeZoomed = false;
    double mapZoomX = 0;
    double mapZoomY = 0;
    std::atomic<int> photosChanged{0};
    geos::geom::GeometryFactory* geomFactory; // shared, lives as long as the process
    bool checkPositionInOk = false;
    std::atomic<int> selNode{0};
    std::atomic<int> workNode{0};
    std::atomic<int> selRoute{0};
    std::atomic<int> workRoute{0};
    std::atomic<int> selPNIRoute{0};
    std::atomic<int> workPNIRoute{0};
    std::atomic<int> selPhotoNode{0};
    std::atomic<int> selPhotoRoute{0};
    // Filled by getToSendPhotos on the GUI thread, then walked entry by entry by one photo job.
    QVector<PhotoToSend> photosToSend;

private:
    // One photo save: the values of saveNodePhoto or saveSegmentPhoto with their table.
    struct PhotoValues;
    bool savePhoto(const PhotoValues& values);
    // The opening's mend of the sent marks an older version left on the photos it downloaded
    // (RecordLifeCycle::markDownloadsSent, in the current project's folder); false, logged, when it failed.
    bool markDownloadedPhotosSent();
    // The current project's row of net_reference, the last one, with the store held: false (logged) when
    // it cannot be read; zeros when the table is empty.
    struct NetReference
    {
        int project = 0;
        int workMode = 0;
        int editMode = 0;
    };
    bool readNetReference(NetReference& reference, const char* caller);

    // getNttCode with the store held, for the entry points from QML.
    QString lockedNttCode(int kind, int pkid, const char* where);
    QString nodeGeom(const char* sql, const QVariant& key);
    bool loadPhotos(kpx::WorkerThreadContextBase* context, kpx::Source* source, const char* table,
                    const char* loader, QString& errorText);
    // The factory of the geometries the loaders make for a source: the process-wide one of the
    // source's precision model and SRID, since its geometries are dropped on other threads.
    const geos::geom::GeometryFactory* sourceFactory(const kpx::Source* source);

    bool tableExists(const QString& name);
    bool createTable(QSqlQuery& q, const QString& name, bool ignoreIndexErrors = false);

    // The photo download job's copies, staged beside the export photo folder until its last step places
    // them (export/model): made by the job's steps, one at a time, and dropped unplaced by a new photo
    // export on the GUI thread, which names the next folder at the same time, or with the model. The
    // folder and the set are reached under their lock only, so a set is always of the folder named. The
    // lock is the standard library's, which a thread checker sees (Qt's is not built for one).
    struct PhotoCopies
    {
        std::mutex lock;
        QString folder;                      // the export photo folder, as the job's steps read it
        std::shared_ptr<StagedFiles> staged; // opened at the job's first copy, in `folder`
    };
    PhotoCopies photoCopies;
};
