#pragma once
// What a process that shows the application's screens sets up first, as the entry point does: a
// private home, the application's names, the controls configuration and the resources.

#include "AppQml.h"
#include "TestUtils.h"

#include <QCoreApplication>
#include <QString>

namespace testutils {

inline void prepareScreenProcess(const QString& homePath)
{
    useTemporaryHome(homePath);
    QCoreApplication::setOrganizationName("morak");
    QCoreApplication::setApplicationName("vindo");
    // The screens' own style, from the controls configuration of the resources.
    qputenv("QT_QUICK_CONTROLS_CONF", ":/qtquickcontrols2.conf");
    appqml::initResources();
}

} // namespace testutils
