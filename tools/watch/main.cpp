// voicerec-watch: plays the watch's part against the running app from a terminal.
//   voicerec-watch ACTION [VOLUME]   sends a command ("start", "info", "record", "stop", "play",
//                                    "pause", "next", "adjust 0.5", ...) and prints the reply
//   voicerec-watch send FILE         sends a recording to the app
//   voicerec-watch receive [FOLDER]  stays connected as the watch and stores every recording
//                                    the app sends in FOLDER (default: the current directory)
//   voicerec-watch --help            prints the help on stdout
// Each result is printed as one JSON line. Exit status: 0 done, 1 the app is not running,
// 2 wrong usage, 3 the app refused or failed.
#include "platform/core/FileOps.h"
#include "platform/services/SocketWatchSession.h"
#include "platform/services/WatchConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// The values are the process exit status that main returns, directly or through app.exec().
enum Status { done = 0, notRunning = 1, usage = 2, refused = 3 };

void printLine(const QJsonObject &object)
{
    // Compact JSON keeps each result on one line, and the flush lets a program reading through a
    // pipe see each line at once.
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

void fail(const QString &text)
{
    std::fprintf(stderr, "voicerec-watch: %s\n", text.toLocal8Bit().constData());
}

// Shared by the help on stdout and the usage error on stderr.
constexpr const char *synopsis = "usage: voicerec-watch ACTION [VOLUME] | send FILE | receive [FOLDER]\n";

int printHelp()
{
    std::fputs(synopsis, stdout);
    std::fputs("\n"
               "Plays the watch's part against the voice recorder that runs for this app home\n"
               "($VOICEREC_HOME, else $XDG_DATA_HOME/voicerec).\n"
               "\n"
               "  ACTION            sends a command and prints the app's reply: start, info,\n"
               "                    record, pause, stop, play, next, previous, plus, minus,\n"
               "                    back, toplay\n"
               "  adjust VOLUME     sets the system volume, 0 to 1, while the list is in front\n"
               "  send FILE         sends a recording; it arrives as a new unread recording\n"
               "  receive [FOLDER]  stays connected as the watch and keeps every recording the\n"
               "                    app sends in FOLDER (default: the current directory)\n"
               "  --help            shows this help\n"
               "\n"
               "Each result is printed as one JSON line. Exit status: 0 done, 1 the app is not\n"
               "running, 2 wrong usage, 3 the app refused or failed.\n",
               stdout);
    return done;
}

int refuseUsage()
{
    std::fputs(synopsis, stderr);
    std::fputs("Try \"voicerec-watch --help\".\n", stderr);
    return usage;
}

// SIGINT and SIGTERM end the event loop, so the companion cleans up after itself.
void quitOnTerminationSignals(QCoreApplication &app)
{
    sigset_t terminating;
    sigemptyset(&terminating);
    sigaddset(&terminating, SIGINT);
    sigaddset(&terminating, SIGTERM);
    // The signals must be blocked before signalfd, or their default action would end the process
    // before the event loop could see them.
    sigprocmask(SIG_BLOCK, &terminating, nullptr);
    const int fd = signalfd(-1, &terminating, SFD_CLOEXEC);
    // The notifier is parented to app, and it fires when a blocked signal is waiting on fd.
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
    // A termination signal ends the run with status 0, not as a refusal.
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.exit(done); });
}

// The command line's message: {"action": ACTION}, with "volume" for "adjust".
std::optional<QJsonObject> messageFromArguments(const QStringList &arguments)
{
    // A single argument is taken as the action unchanged; with two arguments, only "adjust"
    // followed by a number is accepted, so "adjust 0.5" gives {"action":"adjust","volume":0.5},
    // while "adjust loud" or "record 1" gives nullopt.
    QJsonObject message{{"action", arguments.at(0)}};
    if (arguments.size() == 1)
        return message;
    bool isNumber = false;
    const double volume = arguments.at(1).toDouble(&isNumber);
    if (arguments.size() > 2 || arguments.at(0) != "adjust" || !isNumber)
        return std::nullopt;
    message.insert("volume", volume);
    return message;
}

// Drives one WatchConnection on the connected socket. The constructor installs the handlers that
// end the run on a close or an error line; then exactly one of sendMessage, sendFile or
// receiveInto adds the handler for its own outcome, and each outcome leaves the event loop through
// app_.exit with a Status.
class Companion {
public:
    // incoming is passed to WatchConnection as the folder for files arriving from the app.
    Companion(QCoreApplication &app, QLocalSocket *socket, const QString &incoming)
        : app_(app)
        , connection_(socket, incoming)
    {
        // A close always exits with refused, in receive mode as well, so a receiver ends when the
        // app drops it.
        QObject::connect(&connection_, &WatchConnection::closed, &app_, [this] {
            fail("the app closed the connection");
            app_.exit(refused);
        });
        QObject::connect(&connection_, &WatchConnection::lineReceived, &app_, [this](const QJsonObject &line) {
            // Lines of type "error" end the run whatever mode is active.
            if (line.value("type") == "error") {
                fail("the app refused: " + line.value("error").toString());
                app_.exit(refused);
            }
        });
    }

    void sendMessage(const QJsonObject &message)
    {
        // Connected before the request is sent; only the line of type "reply" is handled and its
        // id is not compared, since each run sends one request.
        QObject::connect(&connection_, &WatchConnection::lineReceived, &app_, [this](const QJsonObject &line) {
            if (line.value("type") != "reply")
                return;
            if (line.contains("error")) {
                fail("the app could not answer: " + line.value("error").toString());
                app_.exit(refused);
                return;
            }
            // The reply object itself is what is printed, not the envelope around it.
            const QJsonObject reply = line.value("reply").toObject();
            printLine(reply);
            // The app carried the command out only when it says so.
            app_.exit(reply.value("success").toBool() ? done : refused);
        });
        // The id is fixed at 1 because there is only one request per process.
        connection_.sendLine({{"type", "message"}, {"id", 1}, {"message", message}});
    }

    void sendFile(const QString &path)
    {
        // The transfer id is ignored; an empty error string means the app took the file.
        QObject::connect(&connection_, &WatchConnection::fileTransferFinished, &app_, [this, path](qint64, const QString &error) {
            if (!error.isEmpty()) {
                fail("the app did not take " + path + ": " + error);
                app_.exit(refused);
                return;
            }
            printLine({{"sent", QFileInfo(path).fileName()}});
            app_.exit(done);
        });
        // Transfer id 1, matching the single transfer of a run.
        connection_.sendFile(1, path);
    }

    void receiveInto(const QString &folder)
    {
        QObject::connect(&connection_, &WatchConnection::fileReceived, &app_,
                         [this, folder](qint64 id, const QString &path, const QString &name) {
                             // moveToFreeName answers the name the file was stored under, or
                             // nothing on failure; the acknowledgement carries an empty error on
                             // success.
                             const auto stored = FileOps::moveToFreeName(path.toStdString(), folder.toStdString(), name.toStdString());
                             connection_.acknowledgeFile(id, stored ? QString() : QString("could not store the file"));
                             if (stored)
                                 printLine({{"received", QDir(folder).filePath(QString::fromStdString(*stored))}});
                         });
        // The hello with receives set announces this end as a receiver; in this mode the run ends
        // only on a close, an error line or a signal.
        connection_.sendLine({{"type", "hello"}, {"receives", true}});
    }

private:
    // A reference to the application in main, which must outlive this object.
    QCoreApplication &app_;
    WatchConnection connection_;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program's own name.
    const QStringList arguments = app.arguments().mid(1);
    // Help is given only when it is the sole argument; any other argument starting with a dash is
    // a usage error.
    if (arguments == QStringList{"--help"} || arguments == QStringList{"-h"})
        return printHelp();
    if (arguments.isEmpty() || arguments.at(0).startsWith('-'))
        return refuseUsage();
    const QString command = arguments.at(0);
    const bool receiving = command == "receive";
    // send needs exactly one file, and receive takes at most one folder.
    if ((command == "send" && arguments.size() != 2) || (receiving && arguments.size() > 2))
        return refuseUsage();
    std::optional<QJsonObject> message;
    // The message is built only for commands other than send and receive; an argument list it
    // rejects is a usage error.
    if (command != "send" && !receiving && !(message = messageFromArguments(arguments)))
        return refuseUsage();

    // A missing file counts as wrong usage (2), not as a refusal.
    if (command == "send" && !QFileInfo(arguments.at(1)).isFile()) {
        fail("no file " + arguments.at(1));
        return usage;
    }
    // Made absolute so that the stored paths printed later are absolute; for "." this is the
    // current directory.
    const QString folder = QFileInfo(receiving && arguments.size() == 2 ? arguments.at(1) : ".").absoluteFilePath();
    if (receiving && !QFileInfo(folder).isDir()) {
        fail("no folder " + folder);
        return usage;
    }
    // Files arrive in a private folder beside their target, so keeping one is a rename.
    QTemporaryDir incoming(QDir(receiving ? folder : QDir::tempPath()).filePath(".voicerec-watch-XXXXXX"));
    if (!incoming.isValid()) {
        fail("cannot make a folder for incoming files: " + incoming.errorString());
        return refused;
    }

    const QString socketPath = QString::fromStdString(SocketWatchSession::defaultSocketPath());
    auto *socket = new QLocalSocket;
    socket->connectToServer(socketPath);
    // Waits at most 5000 ms for the app's server to accept.
    if (!socket->waitForConnected(5000)) {
        fail("the app is not running (nothing answers at " + socketPath + ")");
        // On success the socket goes to Companion instead.
        delete socket;
        return notRunning;
    }
    // Installed only after connecting, so a signal before this point still ends the process in the
    // default way.
    quitOnTerminationSignals(app);
    Companion companion(app, socket, incoming.path());
    if (command == "send")
        companion.sendFile(arguments.at(1));
    else if (receiving)
        companion.receiveInto(folder);
    else
        companion.sendMessage(*message);
    // exec returns the status passed to app.exit by one of the handlers.
    return app.exec();
}
