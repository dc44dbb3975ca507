#pragma once

#include <QFile>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

class QLocalSocket;

// One end of the link between the app and a watch companion, the same on both sides: a
// Unix-domain stream socket carrying one compact JSON object per line, at most maximumLine
// bytes. A file travels as the line {"type":"file","id":N,"name":NAME,"size":BYTES} followed by
// exactly BYTES raw bytes; the receiving side answers {"type":"received","id":N} and adds
// "error" when it could not keep the file.
//
// Received files are streamed into the incoming folder and reported by fileReceived; the
// receiver of that signal owns the file and must answer with acknowledgeFile(). Every file
// sent is reported exactly once by fileTransferFinished: acknowledged, refused, or the
// connection dropped. A line that is too long, a bad file header or a file above maximumFile
// ends the connection after an error line. Runs on the thread that owns it.
class WatchConnection : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maximumLine = 64 * 1024;
    static constexpr qint64 maximumFile = qint64(4) << 30;

    // Takes over the connected socket.
    WatchConnection(QLocalSocket *socket, QString incomingDirectory, QObject *parent = nullptr);
    ~WatchConnection() override;

    // A name a received file may have: one plain path component.
    static bool isPlainFileName(const QString &name);

    void sendLine(const QJsonObject &object);
    // Sends the file under its own name; fileTransferFinished(id, ...) follows.
    void sendFile(qint64 id, const QString &path);
    void acknowledgeFile(qint64 id, const QString &error);
    // Refuses the peer: sends the error line, then closes.
    void refuse(const QString &error);
    bool isOpen() const;

signals:
    // Every line but files and acknowledgements, parsed; lines that are not JSON objects are
    // answered with an error line and not reported.
    void lineReceived(const QJsonObject &object);
    void fileReceived(qint64 id, const QString &path, const QString &name);
    // error is empty when the peer kept the file.
    void fileTransferFinished(qint64 id, const QString &error);
    void closed();

private:
    struct Outgoing {
        QByteArray line;
        std::unique_ptr<QFile> file; // streamed after the line
        qint64 id = 0;
        qint64 remaining = 0; // bytes of the file still to send
    };
    struct Incoming {
        qint64 id = 0;
        QString name;
        qint64 remaining = 0;
        QFile file;
        QString error;
    };

    void readAvailable();
    bool readLine();
    void handleLine(const QJsonObject &object);
    void beginIncomingFile(const QJsonObject &header);
    void readFileBytes();
    void finishIncomingFile();
    void writeMore();
    void dropConnection();

    QLocalSocket *socket_;
    QString incomingDirectory_;
    std::deque<Outgoing> outgoing_;
    std::unique_ptr<Incoming> incoming_;
    std::vector<qint64> awaitingAcknowledgement_;
    bool refused_ = false;
    bool closedReported_ = false;
};
