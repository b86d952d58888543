#pragma once
// The application shell as the entry point builds it, inside the test process: the data model on the
// private data folder, the event hub, the synchronisation service, the icon fonts and the root window
// "qrc:/main.qml" in a real Qt Quick engine with the same context properties. The engine's quit request
// is recorded instead of ending the test.

#include "AppQml.h"
#include "ApplicationModel.h"
#include "DizEvents.h"
#include "DizServices.h"
#include "FontAwesome.h"
#include "HttpClient.h"
#include "ModelFixture.h"
#include "ScreenProcess.h"
#include "TestLimit.h"
#include "TestUtils.h"
#include "VivIvodo.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace testutils {

// What the entry point sets up for the process before it builds the shell: a private home, the
// application's names, the controls configuration, the resources and libcurl.
inline void prepareShellProcess(const QString& homePath)
{
    prepareScreenProcess(homePath);
    HttpClient::globalInit();
}

// The data model of the tests' own fixture, with its protected parts.
using ShellModel = TestModel;

class Shell
{
public:
    // The data model talks to the project server at serverAddress.
    explicit Shell(const QString& serverAddress)
    {
        model = std::make_unique<ShellModel>(serverAddress);
        events = std::make_unique<DizEvents>();
        services = std::make_unique<DizServices>(model.get(), events.get());
    }

    ~Shell()
    {
        // Reverse order of creation, as at the end of a run.
        fonts.reset();
        engine.reset();
        services.reset();
        events.reset();
        setApplicationModel(nullptr);
        model.reset();
    }

    bool openDb() { return model->openDb() && model->createDbStructure(); }

    bool exec(const QString& sql)
    {
        QSqlQuery q(model->handle());
        if (q.exec(sql))
            return true;
        qWarning() << sql << q.lastError().text();
        return false;
    }

    // The current project as a download leaves it.
    bool addProject(int editmode, int workmode = 4, int status = 1, const QString& descr = "Via Po")
    {
        return exec(QString("insert into net_reference (pkid,code,descr,dt_load,workmode,status,has_updates,"
                            "editmode) values (12,'PRJ12','%1','2020-01-01 00:00:00',%2,%3,0,%4)")
                        .arg(descr)
                        .arg(workmode)
                        .arg(status)
                        .arg(editmode));
    }

    // Loads the root window; false when it yields no root object.
    bool load()
    {
        engine = std::make_unique<QQmlApplicationEngine>();
        QObject::disconnect(engine.get(), &QQmlEngine::quit, nullptr, nullptr);
        QObject::disconnect(engine.get(), &QQmlEngine::exit, nullptr, nullptr);
        quitSpy = std::make_unique<QSignalSpy>(engine.get(), &QQmlEngine::quit);
        setApplicationModel(model.get());
        fonts = std::make_unique<FontAwesome>();
        fonts->registerFont(":/font-awesome-qml/fa-solid-900.ttf");
        fonts->registerFont(":/font-awesome-qml/fa-regular-400.ttf");
        fonts->registerFont(":/font-awesome-qml/fa-brands-400.ttf");
        appqml::registerQml(engine.get(), {fonts.get(), model.get(), services.get(), events.get()});
        engine->load(QUrl("qrc:/main.qml"));
        if (engine->rootObjects().isEmpty())
            return false;
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        return window && QTest::qWaitForWindowExposed(window, testutils::untilTestLimit);
    }

    QObject* find(const QString& name) const { return window->findChild<QObject*>(name); }
    QQuickItem* item(const QString& name) const { return window->findChild<QQuickItem*>(name); }
    QObject* stack() const { return find("stackView"); }
    int depth() const { return stack()->property("depth").toInt(); }
    QQuickItem* current() const { return stack()->property("currentItem").value<QQuickItem*>(); }
    QObject* home() const { return find("homeForm"); }

    // Calls a function of the root window (or of another QML object) the way a screen does.
    static QVariant call(QObject* target, const char* function, const QVariantList& args = {})
    {
        QVariant result;
        const QVariant a0 = args.value(0), a1 = args.value(1);
        bool ok = false;
        switch (args.size()) {
        case 0:
            ok = QMetaObject::invokeMethod(target, function, Q_RETURN_ARG(QVariant, result));
            break;
        case 1:
            ok = QMetaObject::invokeMethod(target, function, Q_RETURN_ARG(QVariant, result),
                                           Q_ARG(QVariant, a0));
            break;
        default:
            ok = QMetaObject::invokeMethod(target, function, Q_RETURN_ARG(QVariant, result),
                                           Q_ARG(QVariant, a0), Q_ARG(QVariant, a1));
            break;
        }
        if (!ok)
            qWarning() << "cannot call" << function;
        return result;
    }
    QVariant call(const char* function, const QVariantList& args = {}) const
    {
        return call(window, function, args);
    }

    // Calls an operation without arguments or result of a control (a popup's open, close).
    static void invoke(QObject* target, const char* function)
    {
        if (!QMetaObject::invokeMethod(target, function))
            qWarning() << "cannot invoke" << function;
    }

    // A left click in the middle of an item, as the user makes it.
    void click(QQuickItem* target) const
    {
        // A control just made is placed by its layout or positioner when the next frame is drawn;
        // until then it may stand where another one will be.
        QVERIFY(nextFrame());
        const auto centre = [&] {
            return target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        };
        const QRectF inside(0, 0, window->width(), window->height());
        QTRY_VERIFY_WITH_TIMEOUT(inside.contains(centre()), untilTestLimit);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre().toPoint());
    }

    // Lets the window lay out and draw what changed since the last frame.
    bool nextFrame() const
    {
        QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
        window->update();
        return drawn.wait(testutils::untilTestLimit);
    }

    // A screen file of the test folder, as an address the stack can push.
    static QString screen(const QString& file)
    {
        return QUrl::fromLocalFile(qEnvironmentVariable("KPX_SOURCE_DIR") + "/tests/app/screens/" + file)
            .toString();
    }

    std::unique_ptr<ShellModel> model;
    std::unique_ptr<DizEvents> events;
    std::unique_ptr<DizServices> services;
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<FontAwesome> fonts;
    std::unique_ptr<QSignalSpy> quitSpy;
    QQuickWindow* window = nullptr;
};

} // namespace testutils
