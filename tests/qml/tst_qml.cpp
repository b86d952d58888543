// Runs the tst_*.qml files of this folder in a real Qt Quick engine with the application's
// resources.

#include "AppQml.h"
#include "TestUtils.h"

#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        testutils::useTestLocations();
        appqml::initResources();
    }

    // The components need no data model or service: only the types and the import path.
    void qmlEngineAvailable(QQmlEngine* engine) { appqml::registerQml(engine, {}); }
};

QUICK_TEST_MAIN_WITH_SETUP(qml, Setup)

#include "tst_qml.moc"
