// The watch session on its real Unix socket, with a raw client for what a broken or hostile
// peer may send and the companion's own connection for file transfers.
#include "platform/core/FileOps.h"
#include "platform/services/SocketWatchSession.h"
#include "platform/services/WatchConnection.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers {"echo": action} on the session thread and keeps what arrived.
class RecordingDelegate : public WatchSessionDelegate {
public:
    // Reply answers with {"echo": action}, Silent lets the reply handler go unused, and Throw
    // fails from inside the delegate after the message is recorded. Tests switch between them from
    // the main thread between messages.
    enum class Behaviour { Reply, Silent, Throw };

    // Called from the thread the session runs on. The mutex guards the recorded fields because the
    // test thread reads them at the same time through read().
    void didReceiveMessage(const QJsonObject &message, const ReplyHandler &reply) override
    {
        std::lock_guard lock(mutex);
        messages.push_back(message);
        // True when the caller is not the application's main thread, qApp->thread(). The first
        // test checks this flag.
        onSessionThread = QThread::currentThread() != qApp->thread();
        // The message is already pushed before the throw, so a failing delegate still counts in
        // messages.
        if (behaviour == Behaviour::Throw)
            throw std::runtime_error("broken");
        if (behaviour == Behaviour::Reply)
            reply({{"echo", message.value("action")}});
    }
    std::string didReceiveFile(const std::string &path, const std::string &name) override
    {
        std::lock_guard lock(mutex);
        // The content is read during the call, while the received file still exists; the
        // handed-over test shows the path is gone afterwards. "<unreadable>" makes a failed read
        // show up as a wrong value rather than an empty one.
        files.emplace_back(name, FileOps::readFile(path).value_or("<unreadable>"));
        receivedPath = path;
        return {};
    }
    void didFinishFileTransfer(const std::string &path, const std::string &error) override
    {
        std::lock_guard lock(mutex);
        transfers.emplace_back(path, error);
        // session stays null until start() sets it, and then the report counts as unreachable.
        // Recording reachability at each report shows whether the companion was already gone when
        // a lost transfer was reported.
        reachableAtReports.push_back(session && session->isReachable());
    }

    // Returns a copy taken under the mutex, so the test compares a snapshot while the session
    // thread may still be appending.
    template <typename T> T read(const T &field)
    {
        std::lock_guard lock(mutex);
        return field;
    }

    std::mutex mutex;
    Behaviour behaviour = Behaviour::Reply;
    std::vector<QJsonObject> messages;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::pair<std::string, std::string>> transfers;
    // Whether the session counted a companion as reachable when each transfer was reported.
    std::vector<bool> reachableAtReports;
    // Not owned; the fixture's unique_ptr owns the session and start() points this at it.
    const WatchSession *session = nullptr;
    std::string receivedPath;
    bool onSessionThread = false;
};

// A peer that writes raw bytes and reads the session's lines.
class RawPeer {
public:
    explicit RawPeer(const std::string &path)
    {
        socket_.connectToServer(QString::fromStdString(path));
        // Waits up to five seconds for the session to accept the connection.
        EXPECT_TRUE(socket_.waitForConnected(5000));
    }
    void write(const QByteArray &bytes)
    {
        socket_.write(bytes);
        // Pushes the bytes out now instead of leaving them buffered until the event loop runs.
        socket_.flush();
    }
    // The next line from the session, parsed; empty when none came or the link closed.
    QJsonObject nextLine()
    {
        // Runs the event loop until a whole line is buffered or the link is no longer connected.
        // The loop's own result is ignored: canReadLine below decides.
        test::runLoopUntil([&] { return socket_.canReadLine() || socket_.state() != QLocalSocket::ConnectedState; });
        if (!socket_.canReadLine())
            return {};
        // readLine keeps the trailing newline, which the JSON parser accepts. A line that is not a
        // JSON object yields an empty object, so it fails any comparison with a real answer.
        return QJsonDocument::fromJson(socket_.readLine()).object();
    }
    bool closedBySession()
    {
        // True only if the session drops the link within runLoopUntil's wait.
        return test::runLoopUntil([&] { return socket_.state() == QLocalSocket::UnconnectedState; });
    }

private:
    QLocalSocket socket_;
};

// Compact JSON ends at the added newline, giving exactly one message per line, which is the
// framing the session reads.
QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

class WatchSessionTest : public testing::Test {
protected:
    // The default asks the socket's credentials for the peer's uid. A test passes its own lookup
    // to pose as another user without a second account.
    void start(SocketWatchSession::PeerUid peerUid = SocketWatchSession::credentialsUid)
    {
        session = std::make_unique<SocketWatchSession>(
            SocketWatchSession::Options{dir.file("watch"), dir.file("incoming"), std::move(peerUid)});
        // Set before activate, so any report the session makes can already read its reachability.
        delegate->session = session.get();
        ASSERT_TRUE(session->activate(delegate));
    }
    // Wraps the message in the envelope the session expects, with the id the reply must carry
    // back. It reads only the next line, so one call is one request and its one answer.
    QJsonObject ask(RawPeer &peer, const QJsonObject &message, int id = 1)
    {
        peer.write(line({{"type", "message"}, {"id", id}, {"message", message}}));
        return peer.nextLine();
    }

    // Declared first so it is destroyed last: members go in reverse order, so the session closes
    // its socket before the temporary folder is removed.
    test::TempDir dir;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::unique_ptr<SocketWatchSession> session;
};

TEST_F(WatchSessionTest, aMessageGetsTheDelegatesReplyFromTheSessionThread)
{
    start();
    RawPeer peer(dir.file("watch"));
    // The id 7 proves the reply copies the request's id instead of using a default.
    const QJsonObject reply = ask(peer, {{"action", "info"}}, 7);
    EXPECT_EQ(reply, (QJsonObject{{"type", "reply"}, {"id", 7}, {"reply", QJsonObject{{"echo", "info"}}}}));
    EXPECT_TRUE(delegate->read(delegate->onSessionThread));
}

// Every message is answered once, also when the app gives no reply or fails.
TEST_F(WatchSessionTest, aMessageLeftUnansweredOrFailingStillGetsOneReply)
{
    start();
    RawPeer peer(dir.file("watch"));
    // Both behaviours use id 3, and each must still produce a reply with that id and an error
    // field instead of silence.
    for (auto behaviour : {RecordingDelegate::Behaviour::Silent, RecordingDelegate::Behaviour::Throw}) {
        delegate->behaviour = behaviour;
        const QJsonObject reply = ask(peer, {{"action", "info"}}, 3);
        EXPECT_EQ(reply.value("id"), 3);
        EXPECT_TRUE(reply.contains("error")) << QJsonDocument(reply).toJson().toStdString();
    }
    // After the silent and the failing rounds, the same connection still gets a normal echo.
    delegate->behaviour = RecordingDelegate::Behaviour::Reply;
    EXPECT_EQ(ask(peer, {{"action", "info"}}).value("reply"), (QJsonObject{{"echo", "info"}}));
}

TEST_F(WatchSessionTest, malformedInputIsAnsweredOrRefusedWithoutHarm)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QJsonObject answer;
        bool closes;
    };
    // The size is maximumLine + 10 bytes of 'x' with no newline, so the limit is passed before any
    // line end arrives. The row after it adds the newline, covering both the case where the end
    // never came and the case where it came too late.
    const QByteArray huge = QByteArray(WatchConnection::maximumLine + 10, 'x');
    // The bad file name row sends "abc" after its header, matching its size of 3, and keeps the
    // link open. The rows with a bad size send no payload, expect the link to close, and expect an
    // error with no id.
    const std::vector<Case> cases{
        {"not JSON", "hello there\n", {{"type", "error"}, {"error", "not a JSON object"}}, false},
        {"a JSON array", "[1,2]\n", {{"type", "error"}, {"error", "not a JSON object"}}, false},
        {"no type", line({{"message", QJsonObject{}}}), {{"type", "error"}, {"error", "unknown type"}}, false},
        {"unknown type", line({{"type", "launch"}}), {{"type", "error"}, {"error", "unknown type"}}, false},
        {"message not a dictionary", line({{"type", "message"}, {"id", 4}, {"message", "info"}}),
         {{"type", "reply"}, {"id", 4}, {"error", "the message is not a dictionary"}}, false},
        {"message missing", line({{"type", "message"}, {"id", 5}}),
         {{"type", "reply"}, {"id", 5}, {"error", "the message is not a dictionary"}}, false},
        {"file name with a path", line({{"type", "file"}, {"id", 6}, {"name", "../escape.m4a"}, {"size", 3}}) + "abc",
         {{"type", "received"}, {"id", 6}, {"error", "bad file name"}}, false},
        {"file size not a number", line({{"type", "file"}, {"id", 7}, {"name", "a.m4a"}, {"size", "3"}}),
         {{"type", "error"}, {"error", "bad file header"}}, true},
        {"file size too large", line({{"type", "file"}, {"id", 8}, {"name", "a.m4a"}, {"size", 1e13}}),
         {{"type", "error"}, {"error", "bad file header"}}, true},
        {"huge message", huge, {{"type", "error"}, {"error", "message too large"}}, true},
        {"huge message with its end", huge + "\n", {{"type", "error"}, {"error", "message too large"}}, true},
    };
    // One session for all rows, but each row gets a new peer, so a link one row closes does not
    // affect the next.
    start();
    for (const Case &c : cases) {
        RawPeer peer(dir.file("watch"));
        peer.write(c.bytes);
        // The whole object is compared, so an extra or missing field fails the row.
        EXPECT_EQ(peer.nextLine(), c.answer) << c.what;
        // On a link that stays open, an echoed info afterwards shows the session is still in step
        // with the stream after the bad input.
        if (c.closes)
            EXPECT_TRUE(peer.closedBySession()) << c.what;
        else
            EXPECT_EQ(ask(peer, {{"action", "info"}}).value("reply"), (QJsonObject{{"echo", "info"}})) << c.what;
    }
    // Only the checks after the rows that keep the link reached the app.
    const auto kept = std::count_if(cases.begin(), cases.end(), [](const Case &c) { return !c.closes; });
    // Seven rows keep the link and four close it. So exactly 7 messages must have reached the
    // delegate, all of them the follow-up infos, and none of the malformed ones.
    EXPECT_EQ(delegate->read(delegate->messages).size(), size_t(kept));
    EXPECT_TRUE(delegate->read(delegate->files).empty());
    // "../escape.m4a" taken relative to the incoming folder would land at dir/escape.m4a, so that
    // is the place to check.
    EXPECT_FALSE(FileOps::exists(dir.file("escape.m4a")));
    // Not even a partial file from the refused "abc" remains.
    EXPECT_TRUE(FileOps::listDirectory(dir.file("incoming")).empty());
}

// The uid check is injected: the kernel's answer for a peer of another user.
TEST_F(WatchSessionTest, aPeerOfAnotherUserIsRefused)
{
    // Returns getuid() + 1, which always differs from the test's own uid, so the session sees
    // another user. The int argument is ignored.
    start([](int) { return std::optional<uid_t>(::getuid() + 1); });
    RawPeer peer(dir.file("watch"));
    peer.write(line({{"type", "message"}, {"id", 1}, {"message", QJsonObject{{"action", "record"}}}}));
    EXPECT_EQ(peer.nextLine(), (QJsonObject{{"type", "error"}, {"error", "refused: another user"}}));
    EXPECT_TRUE(peer.closedBySession());
    // The refusal comes before the message is handled, so the delegate never sees the record
    // action.
    EXPECT_TRUE(delegate->read(delegate->messages).empty());
}

TEST_F(WatchSessionTest, theSocketIsPrivateToTheUser)
{
    start();
    struct stat socketStat {};
    ASSERT_EQ(::stat(dir.file("watch").c_str(), &socketStat), 0);
    // The mask 0777 drops the file-type bits, keeping only the permission bits.
    EXPECT_EQ(socketStat.st_mode & 0777, 0600u);
    struct stat incomingStat {};
    ASSERT_EQ(::stat(dir.file("incoming").c_str(), &incomingStat), 0);
    EXPECT_EQ(incomingStat.st_mode & 0777, 0700u);
}

// A companion connection of the test's own, as the companion command makes it.
class Companion {
public:
    Companion(const std::string &socketPath, const std::string &incoming)
    {
        // The socket is handed to WatchConnection below and is not deleted here.
        auto *socket = new QLocalSocket;
        socket->connectToServer(QString::fromStdString(socketPath));
        EXPECT_TRUE(socket->waitForConnected(5000));
        // The second argument is the folder where this companion stores files it receives.
        connection = std::make_unique<WatchConnection>(socket, QString::fromStdString(incoming));
    }
    std::unique_ptr<WatchConnection> connection;
};

TEST_F(WatchSessionTest, aReceivedFileIsHandedOverAndRemovedAfterwards)
{
    start();
    Companion companion(dir.file("watch"), dir.path());
    // The file is 200000 bytes of 'a' plus "end", far larger than one small write, and its closing
    // "end" shows the tail arrived whole.
    test::writeFile(dir.file("memo.m4a"), std::string(200000, 'a') + "end");
    // A sentinel value, because success is reported as an empty error, which must be told apart
    // from no report yet.
    QString error = "none yet";
    QObject::connect(companion.connection.get(), &WatchConnection::fileTransferFinished,
                     [&](qint64, const QString &text) { error = text; });
    companion.connection->sendFile(1, QString::fromStdString(dir.file("memo.m4a")));
    ASSERT_TRUE(test::runLoopUntil([&] { return error != "none yet"; }));
    EXPECT_EQ(error, "");
    const auto files = delegate->read(delegate->files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], std::make_pair(std::string("memo.m4a"), std::string(200000, 'a') + "end"));
    // The session removes the received file once the delegate has returned.
    EXPECT_FALSE(FileOps::exists(delegate->read(delegate->receivedPath)));
}

// Every transfer to the companion ends with a report: kept, no companion, or dropped.
TEST_F(WatchSessionTest, aTransferToTheCompanionAlwaysEndsWithAReport)
{
    start();
    // 3 << 20 is 3145728 bytes, 3 MiB, large enough that the companion can be dropped while it is
    // still in flight.
    test::writeFile(dir.file("out.m4a"), std::string(3 << 20, 'b'));
    const auto transfersSeen = [&](size_t count) {
        return test::runLoopUntil([&] { return delegate->read(delegate->transfers).size() == count; });
    };
    EXPECT_FALSE(session->isReachable());
    // With no companion connected, the transfer is still reported, as transfers[0] shows.
    session->transferFile(dir.file("out.m4a"));
    ASSERT_TRUE(transfersSeen(1));

    test::TempDir received;
    auto companion = std::make_unique<Companion>(dir.file("watch"), received.path());
    // Each received file is checked for its full size and then acknowledged with no error, which
    // the session reports as an empty error string.
    QObject::connect(companion->connection.get(), &WatchConnection::fileReceived,
                     [&](qint64 id, const QString &path, const QString &) {
                         EXPECT_EQ(FileOps::fileSize(path.toStdString()), 3u << 20);
                         companion->connection->acknowledgeFile(id, {});
                     });
    // The hello with receives set is what the loop below waits on before the session counts the
    // companion as reachable.
    companion->connection->sendLine({{"type", "hello"}, {"receives", true}});
    ASSERT_TRUE(test::runLoopUntil([&] { return session->isReachable(); }));
    session->transferFile(dir.file("out.m4a"));
    ASSERT_TRUE(transfersSeen(2));

    // The companion goes while the file is on its way.
    session->transferFile(dir.file("out.m4a"));
    // Destroying the companion right after the 3 MiB transfer starts closes its connection
    // mid-file, giving the "connection closed" report.
    companion.reset();
    ASSERT_TRUE(transfersSeen(3));
    EXPECT_FALSE(session->isReachable());
    // A transfer lost with the companion is reported once the companion is gone.
    EXPECT_EQ(delegate->read(delegate->reachableAtReports), (std::vector<bool>{false, true, false}));

    const auto transfers = delegate->read(delegate->transfers);
    EXPECT_EQ(transfers[0], std::make_pair(dir.file("out.m4a"), std::string("no companion connected")));
    EXPECT_EQ(transfers[1], std::make_pair(dir.file("out.m4a"), std::string()));
    EXPECT_EQ(transfers[2], std::make_pair(dir.file("out.m4a"), std::string("connection closed")));
}

// The main thread never waits for the session: a stop ends a hand-over still queued.
TEST_F(WatchSessionTest, stoppingEndsAHandOverThatTheMainThreadNeverRan)
{
    // Blocks the session thread in runOnMainThread while the main thread is not running its event
    // loop. It holds a reference to raw so it sees the pointer stored after it was made.
    class WaitingDelegate : public WatchSessionDelegate {
    public:
        explicit WaitingDelegate(SocketWatchSession *&session)
            : session_(session)
        {
        }
        void didReceiveMessage(const QJsonObject &, const ReplyHandler &) override
        {
            entered = true;
            ran = session_->runOnMainThread([] {});
            returned = true;
        }
        SocketWatchSession *&session_;
        // ran starts true, so EXPECT_FALSE(ran) passes only if runOnMainThread actually returned
        // false.
        std::atomic<bool> entered = false, ran = true, returned = false;
    };
    SocketWatchSession *raw = nullptr;
    auto waiting = std::make_shared<WaitingDelegate>(raw);
    // No uid lookup is passed, so Options uses its default.
    session = std::make_unique<SocketWatchSession>(SocketWatchSession::Options{dir.file("watch"), dir.file("incoming")});
    raw = session.get();
    ASSERT_TRUE(session->activate(waiting));
    RawPeer peer(dir.file("watch"));
    peer.write(line({{"type", "message"}, {"id", 1}, {"message", QJsonObject{}}}));
    // Waits without running the event loop, so the hand-over stays queued.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Yields instead of running the Qt event loop, so the hand-over to the main thread cannot run.
    // The wait is bounded at ten seconds.
    while (!waiting->entered && std::chrono::steady_clock::now() < deadline)
        QThread::yieldCurrentThread();
    ASSERT_TRUE(waiting->entered);
    // Destroying the session must release the delegate's pending call: returned turns true while
    // ran stays false.
    session.reset();
    EXPECT_TRUE(waiting->returned);
    EXPECT_FALSE(waiting->ran);
}

} // namespace
