#include "platform/services/WatchConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <sys/socket.h>

namespace {

constexpr qint64 chunkSize = 64 * 1024;
// Bytes queued in the socket before more of a file is read.
constexpr qint64 writeAhead = 4 * chunkSize;
constexpr int lingerMilliseconds = 5000;

QByteArray encode(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// A whole non-negative number of at most maximum, or -1.
qint64 count(const QJsonValue &value, qint64 maximum)
{
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    if (!(number >= 0 && number <= double(maximum)) || std::floor(number) != number)
        return -1;
    return qint64(number);
}

} // namespace

WatchConnection::WatchConnection(QLocalSocket *socket, QString incomingDirectory, QObject *parent)
    : QObject(parent)
    , socket_(socket)
    , incomingDirectory_(std::move(incomingDirectory))
{
    socket_->setParent(this);
    connect(socket_, &QLocalSocket::readyRead, this, &WatchConnection::readAvailable);
    connect(socket_, &QLocalSocket::bytesWritten, this, &WatchConnection::writeMore);
    // A write to a peer that went ends the connection without a "disconnected" signal.
    connect(socket_, &QLocalSocket::stateChanged, this, [this](QLocalSocket::LocalSocketState state) {
        if (state == QLocalSocket::UnconnectedState)
            dropConnection();
    });
    // Bytes that arrived before this object existed are read from the event loop.
    QMetaObject::invokeMethod(this, &WatchConnection::readAvailable, Qt::QueuedConnection);
}

WatchConnection::~WatchConnection()
{
    if (incoming_)
        incoming_->file.remove();
}

bool WatchConnection::isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains(QChar(0)) &&
           name.toUtf8().size() <= 255;
}

bool WatchConnection::isOpen() const
{
    return socket_->state() == QLocalSocket::ConnectedState && !refused_;
}

void WatchConnection::sendLine(const QJsonObject &object)
{
    outgoing_.push_back(Outgoing{encode(object), nullptr, 0, 0});
    writeMore();
}

void WatchConnection::sendFile(qint64 id, const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    QString error;
    if (!isOpen())
        error = "not connected";
    else if (!file->open(QIODevice::ReadOnly))
        error = file->errorString();
    if (!error.isEmpty()) {
        // Reported from the event loop, like every other end of a transfer.
        QMetaObject::invokeMethod(this, [this, id, error] { emit fileTransferFinished(id, error); }, Qt::QueuedConnection);
        return;
    }
    const qint64 size = file->size();
    const QJsonObject header{{"type", "file"}, {"id", id}, {"name", QFileInfo(path).fileName()}, {"size", size}};
    outgoing_.push_back(Outgoing{encode(header), std::move(file), id, size});
    writeMore();
}

void WatchConnection::acknowledgeFile(qint64 id, const QString &error)
{
    QJsonObject answer{{"type", "received"}, {"id", id}};
    if (!error.isEmpty())
        answer.insert("error", error);
    sendLine(answer);
}

void WatchConnection::refuse(const QString &error)
{
    if (refused_)
        return;
    refused_ = true;
    // What was queued is not sent any more: a file half written would break the framing.
    while (!outgoing_.empty()) {
        if (outgoing_.front().file)
            awaitingAcknowledgement_.push_back(outgoing_.front().id);
        outgoing_.pop_front();
    }
    // The error line goes out, then the sending side closes; what the peer still sends is read
    // and dropped until it closes too, so the error line is not lost to a reset. A peer that
    // stays is cut off after a while.
    socket_->write(encode({{"type", "error"}, {"error", error}}));
    socket_->flush();
    ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
    QTimer::singleShot(lingerMilliseconds, socket_, &QLocalSocket::abort);
    socket_->readAll();
}

void WatchConnection::writeMore()
{
    while (!outgoing_.empty() && !refused_ && socket_->bytesToWrite() < writeAhead) {
        Outgoing &next = outgoing_.front();
        if (!next.line.isEmpty()) {
            socket_->write(next.line);
            next.line.clear();
        }
        if (next.file && next.remaining > 0) {
            const QByteArray chunk = next.file->read(std::min(chunkSize, next.remaining));
            if (chunk.isEmpty()) {
                // The file shrank or cannot be read: the promised bytes cannot follow.
                awaitingAcknowledgement_.push_back(next.id);
                refuse("file could not be read");
                return;
            }
            socket_->write(chunk);
            next.remaining -= chunk.size();
            if (next.remaining > 0)
                continue;
        }
        if (next.file)
            awaitingAcknowledgement_.push_back(next.id);
        outgoing_.pop_front();
    }
}

void WatchConnection::readAvailable()
{
    if (refused_)
        socket_->readAll();
    while (!refused_) {
        if (incoming_) {
            readFileBytes();
            if (incoming_)
                return;
        } else if (!readLine()) {
            return;
        }
    }
}

bool WatchConnection::readLine()
{
    if (!socket_->canReadLine()) {
        if (socket_->bytesAvailable() > maximumLine)
            refuse("message too large");
        return false;
    }
    const QByteArray line = socket_->readLine(maximumLine + 1);
    if (!line.endsWith('\n')) {
        refuse("message too large");
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        sendLine({{"type", "error"}, {"error", "not a JSON object"}});
    else
        handleLine(document.object());
    return true;
}

void WatchConnection::handleLine(const QJsonObject &object)
{
    const QString type = object.value("type").toString();
    if (type == "file") {
        beginIncomingFile(object);
    } else if (type == "received") {
        const qint64 id = object.value("id").toInteger(-1);
        const auto found = std::find(awaitingAcknowledgement_.begin(), awaitingAcknowledgement_.end(), id);
        if (found == awaitingAcknowledgement_.end())
            return;
        awaitingAcknowledgement_.erase(found);
        emit fileTransferFinished(id, object.value("error").toString());
    } else {
        emit lineReceived(object);
    }
}

void WatchConnection::beginIncomingFile(const QJsonObject &header)
{
    const qint64 size = count(header.value("size"), maximumFile);
    const qint64 id = count(header.value("id"), qint64(1) << 52);
    if (size < 0 || id < 0) {
        // Without a size the bytes that follow cannot be told from the next line.
        refuse("bad file header");
        return;
    }
    incoming_ = std::make_unique<Incoming>();
    incoming_->id = id;
    incoming_->name = header.value("name").toString();
    incoming_->remaining = size;
    static std::atomic<quint64> serial{0};
    incoming_->file.setFileName(QDir(incomingDirectory_).filePath(QString("incoming-%1").arg(++serial)));
    if (!isPlainFileName(incoming_->name))
        incoming_->error = "bad file name";
    else if (!incoming_->file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        incoming_->error = incoming_->file.errorString();
    readFileBytes();
}

void WatchConnection::readFileBytes()
{
    while (incoming_->remaining > 0) {
        const QByteArray chunk = socket_->read(std::min(chunkSize, incoming_->remaining));
        if (chunk.isEmpty())
            return;
        incoming_->remaining -= chunk.size();
        // After a failed write the rest is read and dropped, so the link stays in step.
        if (incoming_->error.isEmpty() && incoming_->file.write(chunk) != chunk.size())
            incoming_->error = incoming_->file.errorString();
    }
    finishIncomingFile();
}

void WatchConnection::finishIncomingFile()
{
    const std::unique_ptr<Incoming> done = std::move(incoming_);
    if (done->error.isEmpty() && !done->file.flush())
        done->error = done->file.errorString();
    done->file.close();
    if (!done->error.isEmpty()) {
        done->file.remove();
        acknowledgeFile(done->id, done->error);
        return;
    }
    emit fileReceived(done->id, done->file.fileName(), done->name);
}

void WatchConnection::dropConnection()
{
    if (closedReported_)
        return;
    closedReported_ = true;
    if (incoming_) {
        incoming_->file.remove();
        incoming_.reset();
    }
    for (const Outgoing &queued : outgoing_) {
        if (queued.file)
            awaitingAcknowledgement_.push_back(queued.id);
    }
    outgoing_.clear();
    const std::vector<qint64> unfinished = std::exchange(awaitingAcknowledgement_, {});
    for (qint64 id : unfinished)
        emit fileTransferFinished(id, "connection closed");
    emit closed();
}
