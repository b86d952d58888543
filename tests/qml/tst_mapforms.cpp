// Runs the QML tests of the screens around the maps (mapforms/mapforms.qml) in a real Qt Quick engine: map
// settings, legend, entity search and offline download, and the two parcel owners screens. The real data
// model sits on a fixture project and talks to the test project server; the offline map downloads from
// a local tile server. A small fixture object lets the tests prepare parcels, server replies and cached
// tiles. The file is not named tst_*.qml, so the runner of the plain screens leaves it alone.

#include "OfflineMap.h"
#include "RasterModel.h"
#include "TestServer.h"
#include "TileMath.h"
#include "VivIvodo.h"
#include "app/MapFixture.h"
#include "gismapcore/TileHttpServer.h"
#include "qml/QuickSetup.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace {

class FormsModel : public VivIvodo
{
public:
    explicit FormsModel(const QString& server) : VivIvodo("VINDO", nullptr, server) {}
    QSqlDatabase& handle() { return db; }
};

} // namespace

// What the tests prepare through "fixture".
class FormsFixture : public QObject
{
    Q_OBJECT
public:
    FormsFixture(FormsModel* model, testutils::TestServer* server) : model(model), server(server) {}

    // Parcels 5001 and 5002 never asked; 5003 asked before, with one owner holding 50 %. All three chosen.
    Q_INVOKABLE bool resetOwners()
    {
        server->reset();
        model->parcelIds = {5001, 5002, 5003};
        return exec("delete from owners") && exec("delete from parcels where pkid between 5001 and 5003") &&
               exec("insert into parcels(pkid,comune,sezione,foglio,numero,geom,xmin,ymin,xmax,ymax,asked) "
                    "values"
                    "(5001,'Cuneo','A','12','345',x'00',0,0,1,1,0),"
                    "(5002,'Cuneo','-','12','346',x'00',0,0,1,1,0),"
                    "(5003,'Boves','-','3','17',x'00',0,0,1,1,1)") &&
               exec("insert into owners(pkid,pkid_par,percentage,cf,name,sub,type) values"
                    "(7004,5003,50,'VRDGPP70C03D205Z','Verdi Giuseppe','','proprietario')");
    }
    Q_INVOKABLE void chooseParcels(const QVariantList& ids)
    {
        model->parcelIds.clear();
        for (const QVariant& id : ids)
            model->parcelIds.append(id.toInt());
    }
    Q_INVOKABLE int asked(int parcel)
    {
        QSqlQuery q(model->handle());
        q.prepare("select asked from parcels where pkid=?");
        q.addBindValue(parcel);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
    // Answers the endpoint so from now on (times < 0: always); see the test server for the members.
    Q_INVOKABLE void setServerReply(const QString& endpoint, const QVariantMap& reply, int times)
    {
        server->setReply(endpoint, QJsonObject::fromVariantMap(reply), {}, times);
    }
    Q_INVOKABLE int serverRequests(const QString& endpoint) { return server->requests(endpoint).size(); }
    // A node of the tests' own at x, y (EPSG:3857), put in the spatial index; present false removes it.
    Q_INVOKABLE bool putNode(const QString& code, double x, double y, bool present)
    {
        QSqlQuery q(model->handle());
        bool ok = q.prepare("delete from nodes where code=?");
        q.addBindValue(code);
        ok = ok && q.exec();
        if (ok && present) {
            ok =
                q.prepare("insert into nodes(code,node_type,geom,xmin,ymin,xmax,ymax) values(?,3,?,?,?,?,?)");
            q.addBindValue(code);
            q.addBindValue(QString("{\"type\":\"Point\",\"coordinates\":[%1,%2]}").arg(x).arg(y));
            for (const double v : {x - 1, y - 1, x + 1, y + 1})
                q.addBindValue(v);
            ok = ok && q.exec();
        }
        if (!ok)
            qWarning() << q.lastError().text();
        model->refreshSpatialIndex(0);
        return ok;
    }

    Q_INVOKABLE QString clipboardText() { return QGuiApplication::clipboard()->text(); }
    Q_INVOKABLE void setClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

    // Stores an OpenStreetMap tile for every tile of the square (EPSG:3857 centre and half side) at the
    // given zooms.
    Q_INVOKABLE bool cacheTiles(double x, double y, double half, int firstZoom, int lastZoom)
    {
        kpx::Proj proj;
        geos::geom::Envelope lonLat;
        if (!proj.project(proj.getProjection(3857), proj.getProjection(4326),
                          geos::geom::Envelope(x - half, x + half, y - half, y + half), lonLat))
            return false;
        kpx::RasterModel cache;
        if (!cache.open())
            return false;
        const QByteArray image = TileHttpServer::png(Qt::darkGreen);
        for (int zoom = firstZoom; zoom <= lastZoom; ++zoom) {
            QVector<kpx::TileKey> keys;
            kpx::tilesInEnvelope(keys, lonLat, zoom, 1 << zoom);
            for (const kpx::TileKey& key : keys) {
                int id = 0;
                if (!cache.getOrCreateTileId(1, key.x, key.y, key.zoom, id) || !cache.createTile(id, image))
                    return false;
            }
        }
        return true;
    }

private:
    bool exec(const QString& sql)
    {
        QSqlQuery q(model->handle());
        if (q.exec(sql))
            return true;
        qWarning() << sql << q.lastError().text();
        return false;
    }

    FormsModel* model;
    testutils::TestServer* server;
};

class Setup : public testutils::QuickSetup
{
protected:
    void prepare() override
    {
        if (!server.start("owners.json"))
            qFatal("map forms tests: the test project server did not start");
        server.trustForQt();
        tiles = std::make_unique<TileHttpServer>();
        model = std::make_unique<FormsModel>(server.address());
        const bool ready = tiles->isListening() && model->openDb() && model->createDbStructure() &&
                           testutils::MapFixture::build(model.get());
        if (!ready)
            qFatal("map forms tests: the fixture project could not be made");
        // The legend reads the themes the map sets up.
        model->themeStore.initNodes(0, 1);
        model->themeStore.initRoutes(0, 1);
        model->themeStore.initRoutesPni(0);
        useModel(model.get());
        fixture = std::make_unique<FormsFixture>(model.get(), &server);
        kpx::OfflineMap::setOsmTileBase(tiles->base() + "/tiles/%1");
        kpx::OfflineMap::setBingServiceBase(tiles->base());
        expose("fixture", fixture.get());
    }

private:
    testutils::TestServer server;
    std::unique_ptr<TileHttpServer> tiles;
    std::unique_ptr<FormsModel> model;
    std::unique_ptr<FormsFixture> fixture;
};

KPX_QUICK_TEST_MAIN("mapforms", QUICK_TEST_SOURCE_DIR "/mapforms.qml", Setup)

#include "tst_mapforms.moc"
