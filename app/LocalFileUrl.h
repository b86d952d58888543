#pragma once

#include <QObject>
#include <QString>

// Turns local paths into file addresses for the screens and back. A path may hold any character a
// file name can, "#", "?", "%" and spaces included: an address built by pasting "file:///" in front of
// it would read those as parts of the address, so both ways go through QUrl. Published to QML as the
// singleton "LocalFileUrl" of the module "KpxApp" 1.0.
class LocalFileUrl : public QObject
{
    Q_OBJECT
public:
    explicit LocalFileUrl(QObject* parent = nullptr) : QObject(parent) {}

    // The percent-encoded file address of a local path; empty for an empty path.
    Q_INVOKABLE QString fromLocalFile(const QString& path) const;
    // The local path of a file address; empty when the address names no file on this machine (another
    // scheme, or a file on another host). A text without a scheme is taken as a path already.
    Q_INVOKABLE QString toLocalFile(const QString& address) const;
    // The folder that holds a local file, empty for an empty path.
    Q_INVOKABLE QString folderOf(const QString& path) const;
};
