/*
 * Declares a QObject whose invokable members either emit a signal or return a constant, so that
 * QML can call them and listeners can react without either side knowing the other. A request
 * travels one way: nothing comes back to tell the caller whether a screen was opened.
 */
#pragma once
// The UI event hub: screens ask for other screens through its fire operations and the root
// window, listening to its signals, pushes or pops them. It also answers the platform questions.

#include <QObject>
#include <QString>

// QML finds these members by name at run time, so a renamed one still compiles here while its QML
// callers fail when they reach it.
class DizEvents : public QObject
{
    Q_OBJECT
public:
    explicit DizEvents(QObject* parent = nullptr);

    Q_INVOKABLE bool isDebug() const;
    Q_INVOKABLE bool isDesktop() const;
    Q_INVOKABLE int getAndroidApi() const;

    Q_INVOKABLE void fireOpenStats();
    // The three codes are all texts, so the compiler cannot catch swapped arguments; the order is
    // the same as in openPhoto.
    Q_INVOKABLE void fireOpenPhoto(const QString& segmentCode, const QString& checkCode,
                                   const QString& nodeCode);
    Q_INVOKABLE void fireOpenPreview(const QString& imagePath);
    Q_INVOKABLE void fireOpenMapConfig();
    Q_INVOKABLE void fireOpenProjectLoad();
    Q_INVOKABLE void fireOpenProjectDownload();
    Q_INVOKABLE void fireCloseCurrentForm();
    Q_INVOKABLE void fireGisReload();
    Q_INVOKABLE void fireOpenLegend();
    Q_INVOKABLE void fireOpenManageProjectChoose();
    Q_INVOKABLE void fireOpenManageProject();
    Q_INVOKABLE void fireOpenBackup();
    Q_INVOKABLE void fireOpenStatisticsDownalod();
    Q_INVOKABLE void fireOpenGisFind();
    Q_INVOKABLE void fireOpenLoadPNI();
    Q_INVOKABLE void fireOpenStatisticsZiv();
    Q_INVOKABLE void fireOpenStatisticsPubblica();

signals:
    void openStats();
    void openPhoto(const QString& segmentCode, const QString& checkCode, const QString& nodeCode);
    void openPreview(const QString& imagePath);
    void openPreviewByCode(const QString& photoCode);
    void openMapConfig();
    void openProjectLoad();
    void openProjectDownload();
    void closeCurrentForm();
    void gisReload();
    void openLegend();
    void openManageProjectChoose();
    void openManageProject();
    void openBackup();
    void openStatisticsDownalod();
    void openGisFind();
    void openLoadPNI();
    void openStatisticsZiv();
    void openStatisticsPubblica();
};
