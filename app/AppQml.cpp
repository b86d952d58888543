#include "AppQml.h"

#include "DizEvents.h"
#include "DizServices.h"
#include "FontAwesome.h"
#include "GeneralMap.h"
#include "KpxGisRegistration.h"
#include "LocalFileUrl.h"
#include "OfflineMap.h"
#include "PhotoImage.h"
#include "PhotoImageProvider.h"
#include "SurveyCodes.h"
#include "VivIvodo.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtGlobal>
#include <QtQml>

static void initQmlResource()
{
    // The resources are compiled into a static library: pull them in explicitly.
    Q_INIT_RESOURCE(qml);
}

namespace appqml {

namespace {

void registerTypes()
{
    // The map item types join "KpxGis" 1.0 in this order: "GisMap" (kpx::GisMap), "GeneralMap"
    // (kpx::GeneralMap), "OfflineMap" (kpx::OfflineMap). Types are registered for the whole
    // process, so only once however many engines are prepared.
    static const bool registered = [] {
        kpx::registerKpxGisTypes();
        qmlRegisterType<kpx::GeneralMap>("KpxGis", 1, 0, "GeneralMap");
        qmlRegisterType<kpx::OfflineMap>("KpxGis", 1, 0, "OfflineMap");
        // The screens' file addresses: one instance per engine, owned by it.
        qmlRegisterSingletonType<LocalFileUrl>(
            "KpxApp", 1, 0, "LocalFileUrl",
            [](QQmlEngine*, QJSEngine*) -> QObject* { return new LocalFileUrl; });
        // The photos' image addresses and sizes, likewise.
        qmlRegisterSingletonType<PhotoImage>(
            "KpxApp", 1, 0, "PhotoImage", [](QQmlEngine*, QJSEngine*) -> QObject* { return new PhotoImage; });
        // The numbers the store shares with the screens, by name: "SurveyCodes.NodeBuilding".
        qmlRegisterUncreatableMetaObject(SurveyCodes::staticMetaObject, "KpxApp", 1, 0, "SurveyCodes",
                                         QStringLiteral("SurveyCodes holds names of numbers only"));
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace

void initResources()
{
    initQmlResource();
}

void registerQml(QQmlEngine* engine, const ContextObjects& objects)
{
    registerTypes();
    engine->addImportPath(QStringLiteral("qrc:/"));
    // The photos' pictures ("image://photo/..."), owned by the engine.
    if (!engine->imageProvider(PhotoImageProvider::name))
        engine->addImageProvider(PhotoImageProvider::name, new PhotoImageProvider);
    QQmlContext* context = engine->rootContext();
    if (objects.fonts)
        context->setContextProperty(QStringLiteral("FaVariables"), objects.fonts);
    if (objects.model)
        context->setContextProperty(QStringLiteral("dizDb"), objects.model);
    if (objects.services)
        context->setContextProperty(QStringLiteral("dizServices"), objects.services);
    if (objects.events)
        context->setContextProperty(QStringLiteral("dizEvents"), objects.events);
}

} // namespace appqml
