#pragma once

#include <QObject>
#include <QSize>
#include <QString>

// The photos' image addresses and sizes for the screens: a photo file is shown through the photo
// provider (PhotoImageProvider), read off the GUI thread at the size the screen asks for. Published to
// QML as the singleton "PhotoImage" of the module "KpxApp" 1.0.
class PhotoImage : public QObject
{
    Q_OBJECT
public:
    explicit PhotoImage(QObject* parent = nullptr) : QObject(parent) {}

    // The address to show a picture by: a photo's file address through the photo provider, any other
    // address (a placeholder of the resources) as it is.
    Q_INVOKABLE QString address(const QString& source) const;
    // The size a photo's file is shown at, turned as the camera recorded it, read from its header; an
    // invalid size for another address or a picture that cannot be shown.
    Q_INVOKABLE QSize shownSize(const QString& source) const;
};
