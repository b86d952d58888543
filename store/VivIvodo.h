#pragma once

#include "DBase.h"
#include "GPoint3d.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>
#include <atomic>
#include <geos/geom/GeometryFactory.h>
#include <memory>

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

    // The current project's record, the single row of net_reference.
    Q_INVOKABLE bool changeProjectStatus(QString descr, int newStatus, bool cameFromServer);
    bool changeProjectEditMode(int editmode, bool onlyClosed);
    Q_INVOKABLE QVariantMap describeCurrentProject();
    // EPSG:3857 to EPSG:4326 (degrees, x the longitude) in place; false when it cannot be done.
    bool fromWebMercator(GPoint3d& p);

    geos::geom::GeometryFactory* getGeomFactory() const { return geomFactory.get(); }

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

    void setSelNode(int value);
    void setSelRoute(int value);
    void setSelPhotoNode(int value);
    void setSelPhotoRoute(int value);

protected:
    bool createTables() override { return createDbStructure(); }

public:
    // Shared state. The flags and counters written by job threads and read by load workers
    // are atomics; the texts are written and read on the GUI thread.
    std::atomic<bool> nodesNeedReload{false};
    std::atomic<bool> routesNeedReload{false};
    QString lastNodeCode;
    QVector<int> parcelIds;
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
    geos::geom::GeometryFactory::Ptr geomFactory;
    bool checkPositionInOk = false;
    std::atomic<int> selNode{0};
    std::atomic<int> workNode{0};
    std::atomic<int> selRoute{0};
    std::atomic<int> workRoute{0};
    std::atomic<int> selPNIRoute{0};
    std::atomic<int> workPNIRoute{0};
    std::atomic<int> selPhotoNode{0};
    std::atomic<int> selPhotoRoute{0};

private:
    bool tableExists(const QString& name);
    bool createTable(QSqlQuery& q, const QString& name, bool ignoreIndexErrors = false);
};
