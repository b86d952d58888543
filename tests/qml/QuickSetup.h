#pragma once
// The start of every Qt Quick Test executable: test locations, the application's resources and
// identity (for screens also a scratch home folder and the application's style), then what the
// executable prepares (prepare), the context objects the screens read (contextObjects) and the test
// objects it hands to QML (exposeTo). quickTestMain runs the QML tests of one file or folder with such
// a set-up.

#include "AppQml.h"
#include "TestUtils.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVector>
#include <QtQuickTest>

namespace testutils {

class QuickSetup : public QObject
{
    Q_OBJECT
public:
    enum class Kind
    {
        // Plain components: test-mode locations and the default style are enough.
        Components,
        // Whole screens: a scratch HOME as well (they write to the downloads or pictures folders)
        // and the application's style.
        Screens,
    };

    explicit QuickSetup(Kind kind = Kind::Screens) : kind(kind) {}

public slots:
    void applicationAvailable()
    {
        if (kind == Kind::Components) {
            useTestLocations();
        } else {
            useTemporaryHome(homeDir.path());
            // The screens' own style and colours, from the controls configuration of the resources.
            qputenv("QT_QUICK_CONTROLS_CONF", ":/qtquickcontrols2.conf");
        }
        QCoreApplication::setOrganizationName("morak");
        QCoreApplication::setApplicationName("vindo");
        appqml::initResources();
        prepare();
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        appqml::registerQml(engine, contextObjects());
        exposeTo(engine->rootContext());
    }

protected:
    // The fixtures of the executable; a failure here is fatal.
    virtual void prepare() {}
    virtual appqml::ContextObjects contextObjects() { return {}; }
    virtual void exposeTo(QQmlContext*) {}

private:
    Kind kind;
    QTemporaryDir homeDir;
};

// Runs the QML tests in input (a file or a folder) under the name, with the set-up.
inline int quickTestMain(int argc, char** argv, const char* name, const QByteArray& input, QuickSetup& setup)
{
    QVector<char*> args(argv, argv + argc);
    QByteArray inputFlag = "-input";
    QByteArray inputPath = input;
    args << inputFlag.data() << inputPath.data();
    return quick_test_main_with_setup(args.size(), args.data(), name, nullptr, &setup);
}

} // namespace testutils
