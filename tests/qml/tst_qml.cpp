// Runs the tst_*.qml files of this folder in a real Qt Quick engine with the application's
// resources.

#include "AppQml.h"
#include "TestUtils.h"

#include <QQmlContext>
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

    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath("qrc:/"); }
};

QUICK_TEST_MAIN_WITH_SETUP(qml, Setup)

#include "tst_qml.moc"
