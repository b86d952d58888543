// Runs one survey form's QML tests (the file FORMS_TEST_INPUT, chosen by the build) in a real Qt Quick
// engine, with the real data model on a survey database in a private folder, the event hub and the map
// item types. The object "fixture" writes the test project (fixture.sql) again before every case and
// reads the tables straight, so a test sees what the form really stored. The files are not named
// tst_*.qml, so the runner of the other screens, which has no data model, leaves them alone.

#include "AppQml.h"
#include "ApplicationModel.h"
#include "DizEvents.h"
#include "GeneralMapCoords.h"
#include "TestUtils.h"
#include "VivIvodo.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtQuickTest>
#include <memory>

class FormModel : public VivIvodo
{
public:
    FormModel() : VivIvodo("VINDO") {}
    QSqlDatabase& handle() { return db; }
};

class FormFixture : public QObject
{
    Q_OBJECT
public:
    explicit FormFixture(FormModel* model) : model(model) {}

    // The test project as fixture.sql writes it; triggers left by a case are dropped.
    Q_INVOKABLE bool reset()
    {
        QStringList triggers;
        {
            QSqlQuery q(model->handle());
            if (!q.exec("select name from sqlite_master where type='trigger'"))
                return fail(q);
            while (q.next())
                triggers << q.value(0).toString();
        }
        // One transaction: a commit per statement would make every case wait for the disk.
        QSqlDatabase& db = model->handle();
        if (!db.transaction())
            return false;
        if (!write(triggers)) {
            db.rollback();
            return false;
        }
        if (!db.commit())
            return false;
        // Reads the project's edit mode again and indexes the records.
        model->refreshSpatialIndex(0);
        return true;
    }

    Q_INVOKABLE bool exec(const QString& sql)
    {
        QSqlQuery q(model->handle());
        return q.exec(sql) || fail(q);
    }

    // The first column of the first row (NULL as null); undefined when there is none.
    Q_INVOKABLE QVariant value(const QString& sql)
    {
        QSqlQuery q(model->handle());
        if (!q.exec(sql)) {
            fail(q);
            return QVariant();
        }
        return q.next() ? column(q, 0) : QVariant();
    }

    // The first row as column name and value (NULL as null); empty when there is none.
    Q_INVOKABLE QVariantMap row(const QString& sql)
    {
        QVariantMap result;
        QSqlQuery q(model->handle());
        if (!q.exec(sql)) {
            fail(q);
            return result;
        }
        if (q.next()) {
            const QSqlRecord record = q.record();
            for (int i = 0; i < record.count(); ++i)
                result.insert(record.fieldName(i), column(q, i));
        }
        return result;
    }

    // The project's edit mode, read by the data model as at start-up.
    Q_INVOKABLE bool setEditMode(int mode)
    {
        if (!exec(QString("update net_reference set editmode=%1").arg(mode)))
            return false;
        model->refreshSpatialIndex(0);
        return true;
    }

private:
    bool write(const QStringList& triggers)
    {
        for (const QString& name : triggers) {
            if (!exec(QString("drop trigger %1").arg(name)))
                return false;
        }
        for (const char* table : {"nodes", "node_pipes", "segments", "segment_details", "segment_pipes",
                                  "node_photos", "segment_photos", "poi", "net_reference", "sync_metadata",
                                  "deco_node_types", "deco_route_types", "deco_route_prop", "deco_route_posa",
                                  "deco_route_status", "DECO_ROUTE_PAVI"}) {
            if (!exec(QString("delete from %1").arg(table)))
                return false;
        }
        QFile file(QString(FORMS_TEST_DIR) + "/fixture.sql");
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QString statement;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            if (line.trimmed().startsWith("--"))
                continue;
            statement += line + '\n';
            if (line.trimmed().endsWith(';')) {
                if (!exec(statement))
                    return false;
                statement.clear();
            }
        }
        return true;
    }

    static QVariant column(const QSqlQuery& q, int i)
    {
        return q.isNull(i) ? QVariant::fromValue(nullptr) : q.value(i);
    }

    bool fail(const QSqlQuery& q)
    {
        qWarning() << "fixture:" << q.lastQuery() << q.lastError().text();
        return false;
    }

    FormModel* model;
};

class Setup : public QObject
{
    Q_OBJECT
public:
    ~Setup() override
    {
        fixture.reset();
        events.reset();
        setApplicationModel(nullptr);
        model.reset();
    }

public slots:
    void applicationAvailable()
    {
        testutils::useTemporaryHome(home.path());
        appqml::initResources();
        // The screens' own style and colours, from the controls configuration of the resources.
        qputenv("QT_QUICK_CONTROLS_CONF", ":/qtquickcontrols2.conf");
        model = std::make_unique<FormModel>();
        fixture = std::make_unique<FormFixture>(model.get());
        events = std::make_unique<DizEvents>();
        // The new codes take the installation prefix as read by getSeed.
        if (!model->openDb() || !model->createDbStructure() || !model->setSeed("ab") ||
            model->getSeed() != "ab" || !fixture->reset())
            qFatal("form tests: the fixture project could not be made");
        setApplicationModel(model.get());
        // No three-word look-up leaves the machine: the address refuses connections.
        kpx::GeneralMapCoords::setW3wBaseUrl("https://127.0.0.1:1");
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        appqml::ContextObjects objects;
        objects.model = model.get();
        objects.events = events.get();
        appqml::registerQml(engine, objects);
        engine->rootContext()->setContextProperty("fixture", fixture.get());
    }

private:
    QTemporaryDir home;
    std::unique_ptr<FormModel> model;
    std::unique_ptr<FormFixture> fixture;
    std::unique_ptr<DizEvents> events;
};

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    QVector<char*> args(argv, argv + argc);
    QByteArray input = QByteArray(FORMS_TEST_DIR) + "/" + FORMS_TEST_INPUT;
    QByteArray inputFlag = "-input";
    args << inputFlag.data() << input.data();
    return quick_test_main_with_setup(args.size(), args.data(), FORMS_TEST_NAME, nullptr, &setup);
}

#include "tst_forms.moc"
