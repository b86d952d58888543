/*
 * Turns each fire call into one signal with the same arguments and keeps no state between calls.
 * Over a direct connection, which Qt uses by default within one thread, the listeners run before
 * the fire call returns, so the caller may find the screens already changed.
 */
#include "DizEvents.h"

DizEvents::DizEvents(QObject* parent) : QObject(parent) {}

bool DizEvents::isDebug() const
{
    return false;
}

// This build runs on desktops only: the mobile variants of the screens are never chosen.
bool DizEvents::isDesktop() const
{
    return true;
}

int DizEvents::getAndroidApi() const
{
    // Zero is below every real API level, so a test for a minimum level comes out false.
    return 0;
}

void DizEvents::fireOpenStats()
{
    emit openStats();
}

void DizEvents::fireOpenPhoto(const QString& segmentCode, const QString& checkCode, const QString& nodeCode)
{
    emit openPhoto(segmentCode, checkCode, nodeCode);
}

void DizEvents::fireOpenPreview(const QString& imagePath)
{
    emit openPreview(imagePath);
}

void DizEvents::fireOpenMapConfig()
{
    emit openMapConfig();
}

void DizEvents::fireOpenProjectLoad()
{
    emit openProjectLoad();
}

void DizEvents::fireOpenProjectDownload()
{
    emit openProjectDownload();
}

void DizEvents::fireCloseCurrentForm()
{
    // The signal does not say which form to close; the listener has to know the current one.
    emit closeCurrentForm();
}

void DizEvents::fireGisReload()
{
    emit gisReload();
}

void DizEvents::fireOpenLegend()
{
    emit openLegend();
}

void DizEvents::fireOpenManageProjectChoose()
{
    emit openManageProjectChoose();
}

void DizEvents::fireOpenManageProject()
{
    emit openManageProject();
}

void DizEvents::fireOpenBackup()
{
    emit openBackup();
}

void DizEvents::fireOpenStatisticsDownalod()
{
    emit openStatisticsDownalod();
}

void DizEvents::fireOpenGisFind()
{
    emit openGisFind();
}

void DizEvents::fireOpenLoadPNI()
{
    emit openLoadPNI();
}

void DizEvents::fireOpenStatisticsZiv()
{
    emit openStatisticsZiv();
}

void DizEvents::fireOpenStatisticsPubblica()
{
    emit openStatisticsPubblica();
}
