#pragma once
// Survey records as the project server sends them, read out of its replies by the synchronisation
// and written into the survey tables by ServerRecordWriter. Times are the server's "yyyyMMddHHmmss".

#include "GPoint3d.h"
#include "GRect2d.h"

#include <QString>
#include <QVector>

// One side of a node with its tubes (a row of node_pipes).
struct ServerNodePipe
{
    int side = 0;
    int numTubi = 1;
    int diameter[9] = {};
    int occupation[9] = {};
    int saturo[9] = {};
    QString notes; // stored as NULL when empty
};

struct ServerNode
{
    QString code;
    int idMaster = 0; // 0: a node the server does not know
    QString dtMaster;
    QString dtLocal;
    GPoint3d position{0, 0, 0};
    int nodeType = 0;
    int nodeSchema = 0;
    int lunghezza = 0;
    int altezza = 0;
    int profondita = 0;
    int diameter = 0;
    int obstructed = 0;
    QString notes{QLatin1String("")};
    QString nome{QLatin1String("")};
    QString indirizzo{QLatin1String("")};
    QString civico{QLatin1String("")};
    int source = 0;
    int zivType = 0;
    int photoOk = 0;
    int notesOnMap = 0;
    int aperto = 0;
    int utilizzab = 0;
    QString stato; // stored as NULL when empty
    int prop = 0;
    QString dimPoz; // stored as NULL when empty
    QVector<ServerNodePipe> pipes;
};

struct ServerSegment
{
    QString code;
    int idMaster = 0;
    QString dtMaster;
    QString dtLocal;
    QString nodeA{QLatin1String("")};
    QString nodeB{QLatin1String("")};
    QString geom; // GeoJSON MultiLineString text
    // The extent of every vertex of geom, when the reader has it already; else it is read from geom.
    bool boxKnown = false;
    GRect2d box;
};

struct ServerSegmentPipe
{
    int pipe = 0;
    int diameter = 0;
    int occupation = 0;
};

struct ServerSegmentDetail
{
    QString code;
    int idMaster = 0;
    QString dtMaster;
    QString dtLocal;
    QString changeHash{QLatin1String("")};
    int segmentType = 0;
    int diameter = 0;
    int occupation = 0;
    int status = 0;
    int obstruction = 0;
    QString notes{QLatin1String("")};
    int proprietario = 0;
    int posaArea = 0;
    int diamTesta = 0;
    int numeroCav = 0;
    QString nome{QLatin1String("")};
    int source = 0;
    int notesOnMap = 0;
    int fkPavi = 0;
    int sondata = 0;
    int utilizzab = 0;
    QString fruibilit; // stored as NULL when empty
    int numeroCavOrig = 0;
    int flTecnologica = 0;
    QVector<ServerSegmentPipe> pipes;
};
