#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

// The files of one export, written first into a hidden folder of their own beside their final
// place and moved to their final names only when all of them are complete. A process killed half
// way leaves nothing under a final name, only the hidden folder, which the next export into the
// same folder removes; a failed or abandoned export removes its files when this object goes.
//
// The files keep the permissions they were created with: the user's default ones, like any file
// the user saves.
class StagedFiles
{
public:
    // `folder` receives the files.
    explicit StagedFiles(const QString& folder);
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Makes the hidden folder; false when it cannot be made.
    bool open();
    // Where to write the file that is to be called `fileName` in the folder.
    QString path(const QString& fileName) const;
    // Removes the files whose names begin with `prefix` followed by a point: a layer that failed.
    void discard(const QString& prefix);

    // Moves every file written into the hidden folder to its final name, replacing a file of that
    // name, and removes the hidden folder. A shapefile's ".shp", by which readers find the layer,
    // comes after the files that belong with it. False when a file could not be moved: the files
    // not moved yet are removed.
    bool commit();

    // Copies `source` into `folder` as `name`, whole or not at all; false when it could not be read
    // or written.
    static bool copyFile(const QString& source, const QString& folder, const QString& name);

    // Removes what an export killed half way left in `folder`.
    static void removeLeftovers(const QString& folder);

    // The hidden folder's name without its random end: no other name of an export begins so.
    static QString prefix();

private:
    QString folder;
    std::unique_ptr<QTemporaryDir> staging;
};
