#pragma once
// The refresh of the current project's record from the server ("netProject"): its status and
// description as the server holds them.

#include <QString>

class ProjectUpdateDownload
{
public:
    static constexpr const char* operation = "DizServices::downloadProjectUpdates";

    // "<api>/netProject?pkid=<project>"
    static QString address(const QString& apiBase, int project);

    // Reads {"project": {"status": n, "descr": text}}; false without "project" or without a whole
    // number "status". An absent or non-text "descr" reads as empty (the stored one stays).
    static bool read(const QString& reply, int& status, QString& descr);
};
