#pragma once
// The network-plan download: the check request and its reply (the plan the server holds for the
// project), and the requests of the four layers, whose replies the data model imports.

#include <QString>

class NetworkPlanDownload
{
public:
    static constexpr const char* checkOperation = "DizServices::downloadCheckPNI";
    // The load date the check uses when the server holds no plan.
    static constexpr const char* noPlanDate = "19700101000000";

    enum Layer
    {
        Routes,
        Areas,
        HouseNumbers,
        Drawings
    };

    enum Answer
    {
        Nothing, // an empty reply: the stored plan stays as it is
        NoPlan,  // the project has no plan on the server
        Plan,    // pkid and loadDate name the server's plan
        Failed   // not a check reply (logged when it is not JSON)
    };

    // "<services>/pniHead?prj=<project>"
    static QString checkAddress(const QString& servicesBase, int project);
    // "<services>/pniRoute?pkid=<plan>", and pniArea, pniCivici, pniPlanimetria.
    static QString layerAddress(const QString& servicesBase, Layer layer, int plan);

    // Reads the check reply {"pni": [pkid, load date]}.
    static Answer readCheck(const QString& reply, int& pkid, QString& loadDate);
};
