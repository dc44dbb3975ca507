// The Wi-Fi transfer's server against nginx serving the same folder from the same disk in the
// same run, both on 127.0.0.1, driven by wrk for a fixed time each:
//   download   a 100 MB recording, one connection           (MB/s)
//   downloads  the same recording, 8 connections at once     (MB/s)
//   page       the root page listing 200 recordings, 8 conns (pages/s) vs nginx's autoindex
// with our server's peak memory growth over all the downloads (each reads 64 KiB at a time).
// Target: at least 0.5x nginx's download throughput, flat memory.
//
//   build/bench/bench_wifi_server [megabytes] [seconds per run]
//   build/bench/bench_wifi_server --serve SECONDS   serves the bench folder for a look, then ends
// Needs nginx and wrk (packages.txt).
#include "platform/core/Paths.h"
#include "platform/services/HttpServer.h"
#include "store/RecordManager.h"
#include "wifi/MyHTTPConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Peak resident memory of this process so far, in KiB.
long peakKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

// A free port on 127.0.0.1 for nginx (it takes no port 0).
int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

void makeRecordings(const std::string &docs, long megabytes)
{
    std::ofstream big(docs + "/Long recording.m4a", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = char((i * 2654435761u) >> 13);
    for (long i = 0; i < megabytes; ++i)
        big.write(block.data(), std::streamsize(block.size()));
    for (int i = 0; i < 200; ++i)
        std::ofstream(docs + "/Memo " + std::to_string(i) + ".m4a") << std::string(1000 + i, 'x');
    QDir(QString::fromStdString(docs)).mkpath("Interviews & <Notes>");
    std::ofstream(docs + "/Interviews & <Notes>/Café \"Ω\".mp3") << std::string(5000, 'x');
    // One recording not played yet.
    RecordManager::shared().addItemWithPath("Memo 199.m4a");
}

QProcess *startNginx(const QString &prefix, const std::string &docs, int port)
{
    const QString conf = prefix + "/nginx.conf";
    std::ofstream(conf.toStdString()) << "worker_processes auto;\n"
                                         "pid " << prefix.toStdString() << "/nginx.pid;\n"
                                         "error_log " << prefix.toStdString() << "/error.log;\n"
                                         "events { worker_connections 256; }\n"
                                         "http {\n"
                                         "  access_log off; sendfile on; tcp_nopush on;\n"
                                         "  client_body_temp_path " << prefix.toStdString() << "/tmp;\n"
                                         "  server {\n"
                                         "    listen 127.0.0.1:" << port << ";\n"
                                         "    location / { root \"" << docs << "\"; autoindex on; }\n"
                                         "  }\n"
                                         "}\n";
    auto *nginx = new QProcess;
    nginx->setProcessChannelMode(QProcess::ForwardedChannels);
    nginx->start("nginx", {"-p", prefix, "-c", conf, "-g", "daemon off; master_process on;"});
    nginx->waitForStarted();
    QThread::msleep(300);
    return nginx;
}

struct WrkResult {
    double requestsPerSecond = 0;
    double megabytesPerSecond = 0;
};

double scaled(const std::string &number, const std::string &unit)
{
    const double value = std::atof(number.c_str());
    return unit == "GB" ? value * 1024 : unit == "KB" ? value / 1024 : unit == "B" ? value / 1048576 : value;
}

WrkResult wrk(const std::string &url, int connections, int seconds)
{
    QProcess process;
    process.start("wrk", {"-t", QString::number(std::min(connections, 2)), "-c", QString::number(connections), "-d",
                          QString::number(seconds) + "s", "--timeout", "30s", QString::fromStdString(url)});
    process.waitForFinished(-1);
    const std::string out = process.readAllStandardOutput().toStdString();
    WrkResult result;
    std::smatch match;
    if (std::regex_search(out, match, std::regex(R"(Requests/sec:\s+([0-9.]+))")))
        result.requestsPerSecond = std::atof(match[1].str().c_str());
    if (std::regex_search(out, match, std::regex(R"(Transfer/sec:\s+([0-9.]+)([KMG]?B))")))
        result.megabytesPerSecond = scaled(match[1].str(), match[2].str());
    if (result.requestsPerSecond == 0)
        std::fprintf(stderr, "wrk %s:\n%s%s\n", url.c_str(), out.c_str(), process.readAllStandardError().constData());
    return result;
}

void row(const char *what, double ours, double theirs, const char *unit)
{
    std::printf("%-34s ours %10.1f %-7s nginx %10.1f %-7s ratio %.2f\n", what, ours, unit, theirs, unit,
                theirs > 0 ? ours / theirs : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    setenv("VOICEREC_HOME", home.path().toUtf8().constData(), 1);
    QCoreApplication app(argc, argv);
    const bool serveOnly = argc > 2 && std::strcmp(argv[1], "--serve") == 0;
    const long megabytes = !serveOnly && argc > 1 ? std::atol(argv[1]) : 100;
    const int seconds = serveOnly ? std::atoi(argv[2]) : argc > 2 ? std::atoi(argv[2]) : 5;

    const std::string docs = RecordManager::documentRoot();
    makeRecordings(docs, serveOnly ? 1 : megabytes);
    // nginx's workers run as an unprivileged user: they must be able to read the folder.
    for (QString dir = QString::fromStdString(docs); dir.startsWith(home.path()); dir = QFileInfo(dir).path())
        QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ReadOther | QFile::ExeOther);

    HttpServer::Options options;
    options.address = "127.0.0.1";
    options.port = 0;
    options.connection = [] { return std::make_unique<MyHTTPConnection>("Voice Recorder", "Download your recordings"); };
    HttpServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "bench: server: %s\n", server.error().c_str());
        return 1;
    }
    const std::string ours = "http://127.0.0.1:" + std::to_string(server.port());
    if (serveOnly) {
        std::printf("%s/\n", ours.c_str());
        std::fflush(stdout);
        QThread::sleep(unsigned(seconds));
        return 0;
    }

    QTemporaryDir prefix;
    QDir(prefix.path()).mkpath("tmp");
    const int nginxPort = freePort();
    QProcess *nginx = startNginx(prefix.path(), docs, nginxPort);
    const std::string theirs = "http://127.0.0.1:" + std::to_string(nginxPort);

    // The download link of the big recording as the root page gives it.
    const RecordItem::List rows = RecordManager::shared().localRoot()->children();
    long bigRow = 0;
    while (rows[size_t(bigRow)]->filename() != "Long recording.m4a")
        ++bigRow;
    const std::string link = "/Long%20recording%2Em4a?" + std::to_string(bigRow) + "%3A0";

    std::printf("%ld MB recording, %d s per run, wrk against 127.0.0.1\n", megabytes, seconds);
    const long before = peakKiB();
    const WrkResult one = wrk(ours + link, 1, seconds);
    const WrkResult oneNginx = wrk(theirs + "/Long%20recording.m4a", 1, seconds);
    row("download, 1 connection", one.megabytesPerSecond, oneNginx.megabytesPerSecond, "MB/s");
    const WrkResult eight = wrk(ours + link, 8, seconds);
    const WrkResult eightNginx = wrk(theirs + "/Long%20recording.m4a", 8, seconds);
    row("downloads, 8 connections", eight.megabytesPerSecond, eightNginx.megabytesPerSecond, "MB/s");
    const long after = peakKiB();
    const WrkResult page = wrk(ours + "/", 8, seconds);
    const WrkResult pageNginx = wrk(theirs + "/", 8, seconds);
    row("root page (200 rows), 8 connections", page.requestsPerSecond, pageNginx.requestsPerSecond, "pages/s");
    std::printf("peak memory growth over the downloads: %ld KiB (peak %ld KiB)\n", after - before, after);

    server.stop();
    nginx->terminate();
    nginx->waitForFinished(5000);
    delete nginx;
    return 0;
}
