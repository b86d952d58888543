#pragma once
// The application update as it downloads: its body goes to a temporary file beside the target as
// it arrives, and the file takes the target's name only when it is whole. Nothing of the body is
// held in memory, whatever its size.

#include <QObject>
#include <QSaveFile>
#include <QString>
#include <memory>

class QNetworkReply;

class UpdateDownload : public QObject
{
    Q_OBJECT
public:
    enum class Outcome
    {
        Saved,
        NetworkError, // no reply from the server
        BadStatus,    // a status other than 200
        NoFolder,     // no downloads folder
        CannotWrite,  // the file could not be created, written or moved into place
        Incomplete    // empty, shorter or longer than announced, or broken off
    };

    // Follows the reply from now on and dies with it. folder empty: the platform gave none.
    UpdateDownload(QNetworkReply* reply, const QString& folder, const QString& fileName);
    ~UpdateDownload() override;

    // The download of this reply, if one was started.
    static UpdateDownload* of(QNetworkReply* reply);

    // Called once the reply has finished: takes what is left, checks the file and moves it into
    // place, or removes it.
    Outcome finish();
    QString targetPath() const;
    qint64 received() const { return bytes; }

private:
    void receive();
    Outcome check() const;

    QNetworkReply* reply;
    QString folder;
    QString fileName;
    std::unique_ptr<QSaveFile> file;
    qint64 bytes = 0;
    bool started = false;
    Outcome failure = Outcome::Saved;
};
