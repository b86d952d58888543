#pragma once
// The progress texts of the jobs' steps, in order, as the surveyor reads them.

#include <QStringList>

namespace testutils {

// The synchronisation's 37 steps.
inline const QStringList syncTexts{"Contatto il server",
                                   "Sincronizzo data",
                                   "Controllo nodi",
                                   "Controllo segmenti 1/4",
                                   "Controllo segmenti 2/4",
                                   "Controllo segmenti 3/4",
                                   "Controllo segmenti 4/4",
                                   "Controllo foto 1/3",
                                   "Controllo foto 2/3",
                                   "Controllo foto 3/3",
                                   "Finalizzo controllo",
                                   "Carico nodi",
                                   "Carico segmenti 1/4",
                                   "Carico segmenti 2/4",
                                   "Carico segmenti 3/4",
                                   "Carico segmenti 4/4",
                                   "Carico metadati foto 1/3",
                                   "Carico metadati foto 2/3",
                                   "Carico metadati foto 3/3",
                                   "Aggiorno il progetto",
                                   "Sincronizzo data",
                                   "Aggiorno nodi",
                                   "Aggiorno segmenti 1/4",
                                   "Aggiorno segmenti 2/4",
                                   "Aggiorno segmenti 3/4",
                                   "Aggiorno segmenti 4/4",
                                   "Aggiorno metadati foto 1/3",
                                   "Aggiorno metadati foto 2/3",
                                   "Aggiorno metadati foto 3/3",
                                   "Aggiorno progetto",
                                   "Controllo grafo PNI",
                                   "Scarico grafo PNI",
                                   "Scarico area PNI",
                                   "Scarico civici PNI",
                                   "Scarico planimetria PNI",
                                   "Aggiorno metadati PNI",
                                   "Chiudo operazione"};

// The project download's 18 steps.
inline const QStringList downloadTexts{
    "Contatto il server",        "Scarico metadati",          "Scarico nodi",
    "Scarico header tratte",     "Scarico dettagli tratte",   "Scarico regole tratte",
    "Scarico controlli tratte",  "Scarico metadati foto 1/3", "Scarico metadati foto 2/3",
    "Scarico metadati foto 3/3", "Controllo grafo PNI",       "Scarico grafo PNI",
    "Scarico area PNI",          "Scarico civici PNI",        "Scarico planimetria PNI",
    "Aggiorno metadati PNI",     "Scarico particelle",        "Aggiorno metadati progetto"};

} // namespace testutils
