#pragma once
// The requests of a project created on the server from shapefiles, and the reading of their replies:
// opening a load (initNet), one file per upload (uploadNet), loading the files (loadNet), importing
// nodes and routes (importNet), and the notice about a project already listed under the same
// description. Every text value is percent-encoded in the addresses.

#include <QJsonObject>
#include <QString>

class ProjectLoadRequests
{
public:
    // "<api>/initNet?code=<seed>&descr=<description>&id_prov=<province>&groupid=<group>&work_app=<app>"
    static QString initAddress(const QString& apiBase, const QString& seed, const QString& description,
                               int idProv, const QString& groupId, const QString& appName);
    // "<api>/uploadNet?code=<load code>&file=<name>"
    static QString uploadAddress(const QString& apiBase, const QString& loadCode, const QString& fileName);
    // "<api>/loadNet?code=<load code>&epsg=<epsg>"
    static QString loadAddress(const QString& apiBase, const QString& loadCode, int epsg);
    // "<api>/importNet?code=<load code>&what=<nodes|routes>"
    static QString importAddress(const QString& apiBase, const QString& loadCode, const QString& what);
    // "<services>/listProjects?id_prov=<province>&userid=<user>&work_app=<app>"
    static QString listAddress(const QString& servicesBase, int idProv, const QString& user,
                               const QString& appName);

    // initNet's reply: the load code "id" (a text that is not empty) is needed; the new project's id
    // "pk" is optional, and project stays 0 when it is absent or no whole positive number.
    static bool readInit(const QJsonObject& reply, QString& loadCode, int& project);

    // The notice for a description among the projects of a listProjects reply: the latest listed
    // project with the same description (trimmed, without regard to case), as "<DESCRIPTION>",
    // "\nStato: <status text>" for a known status and "\nCaricato il: dd/MM/yyyy HH:mm:ss"; empty
    // when none matches.
    static QString existingProjectNotice(const QJsonObject& reply, const QString& description);
};
