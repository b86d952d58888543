#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// The photos' image addresses and sizes for the screens: a photo file is shown through the photo
// provider (PhotoImageProvider), read off the GUI thread at the size the screen asks for, and its size
// is read off the GUI thread too. Published to QML as the singleton "PhotoImage" of the module "KpxApp"
// 1.0.
class PhotoImage : public QObject
{
    Q_OBJECT
public:
    // How a photo file's size as shown is read: invalid for a file that is no picture to show. It runs
    // on a worker and should stop early, with any answer, once cancelled is set.
    using SizeReader = std::function<QSize(const QString& path, const std::atomic_bool& cancelled)>;

    // Reads sizes through the photo provider (PhotoImageProvider::shownSize).
    explicit PhotoImage(QObject* parent = nullptr);
    explicit PhotoImage(SizeReader reader, QObject* parent = nullptr);
    // Tells the sizes being read to stop and waits for them, each a header's reading at most; those not
    // started yet are not read. No answer comes from them.
    ~PhotoImage() override;

    // The address to show a picture by: a photo's file address through the photo provider, any other
    // address (a placeholder of the resources) as it is.
    Q_INVOKABLE QString address(const QString& source) const;
    // Reads the size a photo's file is shown at, turned as the camera recorded it, from its header on a
    // worker thread, and answers with shownSizeRead; returns at once.
    Q_INVOKABLE void readShownSize(const QString& source);

    // What an owner shares with its readings.
    struct Readings;

signals:
    // The size of source as shown; invalid for another address or a picture that cannot be shown.
    void shownSizeRead(const QString& source, const QSize& size);

private:
    const std::shared_ptr<Readings> readings;
};
