// The Wi-Fi transfer's server against nginx serving the same folder from the same disk in the
// same run, both on 127.0.0.1, each in a process of its own, driven by wrk for a fixed time:
//   download   a 100 MB recording, one connection           (MB/s)
//   downloads  the same recording, 8 connections at once     (MB/s)
//   page       the root page listing 200 recordings, 8 conns (pages/s) vs nginx's autoindex
// each once as it is and once with 100 slow clients connected to the same server all through
// the run: 50 that send nothing and 50 that send one header line a second and never finish
// (one the server drops is replaced at once). The sides take turns in pairs; each figure is
// the median of the pairs, beside the server's processor time (user + system) per MB or per
// 1000 pages, and the load average. Then our server's peak memory before and after the
// downloads (each reads 512 KiB at a time).
// Targets: at least 0.5x nginx's download throughput, the same with the slow clients, flat memory;
// at least 0.8x nginx's root pages per second.
//
//   build/bench/bench_wifi_server [megabytes] [seconds per run] [pairs]
//   build/bench/bench_wifi_server --serve SECONDS   serves the bench folder for a look, then ends
// Runs as root or as a user. Needs nginx and wrk (packages.txt).
#include "bench/BenchSupport.h"
#include "platform/services/HttpServer.h"
#include "store/RecordManager.h"
#include "wifi/MyHTTPConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <httplib.h>
#include <functional>
#include <iostream>
#include <netinet/in.h>
#include <poll.h>
#include <csignal>
#include <regex>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The options by which the bench starts itself as our server over the recordings it made.
constexpr char kServeHome[] = "--serve-home";

// A number of a process's /proc file: "VmHWM:" of status in KiB, or user + system time of
// stat in seconds.
long peakKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

double processorSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name (which may hold spaces) up to utime and stime.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 13; ++i)
        fields >> field;
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / double(sysconf(_SC_CLK_TCK));
}

pid_t parentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    return pid_t(std::atol(text.c_str() + text.rfind(')') + 4));
}

// A process and its children (nginx's master and its workers).
std::vector<pid_t> processTree(pid_t root)
{
    std::vector<pid_t> tree {root};
    DIR *proc = opendir("/proc");
    while (const dirent *entry = readdir(proc)) {
        const pid_t pid = pid_t(std::atol(entry->d_name));
        if (pid > 0 && parentOf(pid) == root)
            tree.push_back(pid);
    }
    closedir(proc);
    return tree;
}

double loadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

sockaddr_in loopback(int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A free port on 127.0.0.1 for nginx (it takes no port 0).
int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

int connectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    return fd;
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

HttpServer::Options serverOptions()
{
    HttpServer::Options options;
    options.address = "127.0.0.1";
    options.port = 0;
    options.connection = [] { return std::make_unique<MyHTTPConnection>("Voice Recorder", "Download your recordings"); };
    return options;
}

// Our server over the recordings of VOICEREC_HOME, in this process: prints its port, then
// serves until its standard input ends.
int serveHome()
{
    HttpServer server(serverOptions());
    bench::require(server.start(), "our server: " + server.error());
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
    }
    return 0;
}

// Our server as a process of its own; its port in port.
QProcess *startOurs(int &port)
{
    auto *ours = new QProcess;
    ours->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ours->start(QCoreApplication::applicationFilePath(), {kServeHome});
    bench::require(ours->waitForReadyRead(30000), "our server started");
    port = std::atoi(ours->readLine().constData());
    return ours;
}

QProcess *startNginx(const QString &prefix, const std::string &docs, int port)
{
    const QString conf = prefix + "/nginx.conf";
    // Run as root, nginx's workers would drop to an unprivileged user that cannot enter the
    // bench's private folder: they stay root then. As a user they run as that user anyway.
    std::ofstream(conf.toStdString()) << (geteuid() == 0 ? "user root;\n" : "")
                                      << "worker_processes auto;\n"
                                         "pid " << prefix.toStdString() << "/nginx.pid;\n"
                                         "error_log " << prefix.toStdString() << "/error.log;\n"
                                         "events { worker_connections 1024; }\n"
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
    // nginx goes when the bench goes, on every way out (a failed check exits at once): its
    // master is told to stop and stops its workers.
    nginx->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    nginx->start("nginx", {"-p", prefix, "-e", prefix + "/error.log", "-c", conf, "-g", "daemon off; master_process on;"});
    nginx->waitForStarted();
    QThread::msleep(500);
    return nginx;
}

// Clients that hold connections to a server without finishing a request: half send nothing,
// half send one header line a second. One the server drops is replaced at once, so the
// server has all of them the whole time. They stop when this object goes.
class SlowClients {
public:
    static constexpr int kEachKind = 50;

    explicit SlowClients(int port) : port_(port), thread_([this] { run(); }) {}
    ~SlowClients()
    {
        stopping_ = true;
        thread_.join();
    }
    SlowClients(const SlowClients &) = delete;
    SlowClients &operator=(const SlowClients &) = delete;

    long replaced() const { return replaced_; }

private:
    struct Client {
        int fd = -1;
        bool dripping = false;
    };

    void open(Client &client)
    {
        client.fd = connectLoopback(port_);
        static const std::string begun = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (client.dripping)
            send(client.fd, begun.data(), begun.size(), MSG_NOSIGNAL);
    }
    void reopen(Client &client)
    {
        close(client.fd);
        open(client);
        ++replaced_;
    }
    void run()
    {
        std::vector<Client> clients(2 * kEachKind);
        for (size_t i = 0; i < clients.size(); ++i) {
            clients[i].dripping = i % 2 == 1;
            open(clients[i]);
        }
        for (int tick = 0; !stopping_; ++tick) {
            std::vector<pollfd> polled;
            for (const auto &client : clients)
                polled.push_back({client.fd, POLLIN, 0});
            poll(polled.data(), polled.size(), 100);
            for (size_t i = 0; i < clients.size(); ++i) {
                char buffer[512];
                // Anything from the server (an error, or the end) means it dropped the client.
                const bool dropped = polled[i].revents && recv(clients[i].fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0;
                const std::string line = "X-Drip: " + std::to_string(tick) + "\r\n";
                const bool drips = clients[i].dripping && tick % 10 == 0;
                if (dropped || (drips && send(clients[i].fd, line.data(), line.size(), MSG_NOSIGNAL) < 0))
                    reopen(clients[i]);
            }
        }
        for (const auto &client : clients)
            close(client.fd);
    }

    int port_;
    std::atomic<bool> stopping_ {false};
    std::atomic<long> replaced_ {0};
    std::thread thread_;
};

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

// A server under test: where it listens and the process whose processor time it uses, with
// its children's (nginx's workers, looked for at each reading: a busy machine may start them
// after the first answer).
struct Side {
    std::string url;
    int port = 0;
    pid_t process = 0;

    double processorSeconds() const
    {
        double total = 0;
        for (pid_t pid : processTree(process))
            total += ::processorSeconds(pid);
        return total;
    }
};

// One run's throughput (MB/s, or pages/s) and the server's processor milliseconds per MB (or
// per 1000 pages).
struct Run {
    double rate = 0;
    double cost = 0;
};

Run measure(const Side &side, const std::string &path, int connections, int seconds, bool pages, bool slowClients)
{
    std::unique_ptr<SlowClients> slow;
    if (slowClients) {
        slow = std::make_unique<SlowClients>(side.port);
        // Every slow client is connected, and the dripping ones have begun, before the run.
        QThread::msleep(1500);
    }
    const double before = side.processorSeconds();
    const WrkResult result = wrk(side.url + path, connections, seconds);
    const double used = side.processorSeconds() - before;
    Run run;
    run.rate = pages ? result.requestsPerSecond : result.megabytesPerSecond;
    const double units = run.rate * seconds / (pages ? 1000.0 : 1.0);
    run.cost = units > 0 ? 1000 * used / units : 0;
    return run;
}

struct Workload {
    const char *what;
    std::string oursPath;
    std::string nginxPath;
    int connections;
    bool pages;
};

void compare(const Workload &work, const Side &ours, const Side &nginx, int seconds, int pairs, bool slowClients)
{
    std::vector<double> oursRate, nginxRate, oursCost, nginxCost;
    for (int pair = 0; pair < pairs; ++pair) {
        // The side that goes first alternates, so both see the same load on average.
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (turn == 0) == (pair % 2 == 0);
            const Run run = measure(oursNow ? ours : nginx, oursNow ? work.oursPath : work.nginxPath, work.connections,
                                    seconds, work.pages, slowClients);
            (oursNow ? oursRate : nginxRate).push_back(run.rate);
            (oursNow ? oursCost : nginxCost).push_back(run.cost);
        }
    }
    const double rate = bench::median(oursRate), theirRate = bench::median(nginxRate);
    const double cost = bench::median(oursCost), theirCost = bench::median(nginxCost);
    const char *unit = work.pages ? "pages/s" : "MB/s";
    std::printf("%-26s %-4s ours %9.1f nginx %9.1f %-7s ratio %5.2f | cpu ms/%s ours %7.2f nginx %7.2f ratio %5.2f | load %.1f\n",
                work.what, slowClients ? "slow" : "-", rate, theirRate, unit, theirRate > 0 ? rate / theirRate : 0.0,
                work.pages ? "1000" : "MB", cost, theirCost, theirCost > 0 ? cost / theirCost : 0.0, loadAverage());
    std::fflush(stdout);
}

// Ends the bench unless side serves path with the given length.
void requireServes(const Side &side, const std::string &path, long length)
{
    httplib::Client client("127.0.0.1", side.port);
    client.set_url_encode(false);
    const auto head = client.Head(path);
    bench::require(head && head->status == 200 && head->get_header_value("Content-Length") == std::to_string(length),
                   side.url + path + " serves the recording");
}

// The download link of the big recording, as the root page gives it.
std::string downloadLink()
{
    const RecordItem::List rows = RecordManager::shared().localRoot()->children();
    long row = 0;
    while (rows[size_t(row)]->filename() != "Long recording.m4a")
        ++row;
    return "/Long%20recording%2Em4a?" + std::to_string(row) + "%3A0";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], kServeHome) == 0)
        return serveHome();
    bench::WorkDir work;
    const bool serveOnly = argc > 2 && std::strcmp(argv[1], "--serve") == 0;
    const long megabytes = !serveOnly && argc > 1 ? std::atol(argv[1]) : 100;
    const int seconds = serveOnly ? std::atoi(argv[2]) : argc > 2 ? std::atoi(argv[2]) : 5;
    const int pairs = !serveOnly && argc > 3 ? std::atoi(argv[3]) : 3;

    const std::string docs = RecordManager::documentRoot();
    makeRecordings(docs, serveOnly ? 1 : megabytes);
    if (serveOnly) {
        HttpServer server(serverOptions());
        bench::require(server.start(), "our server: " + server.error());
        std::printf("http://127.0.0.1:%d/\n", server.port());
        std::fflush(stdout);
        QThread::sleep(unsigned(seconds));
        return 0;
    }
    Side ours;
    QProcess *oursProcess = startOurs(ours.port);
    ours.url = "http://127.0.0.1:" + std::to_string(ours.port);
    ours.process = pid_t(oursProcess->processId());

    QTemporaryDir prefix;
    QDir(prefix.path()).mkpath("tmp");
    Side nginx;
    nginx.port = freePort();
    QProcess *nginxProcess = startNginx(prefix.path(), docs, nginx.port);
    nginx.url = "http://127.0.0.1:" + std::to_string(nginx.port);
    nginx.process = pid_t(nginxProcess->processId());

    const std::string link = downloadLink();
    const std::string nginxLink = "/Long%20recording.m4a";
    requireServes(ours, link, megabytes << 20);
    requireServes(nginx, nginxLink, megabytes << 20);
    const Workload workloads[] = {
        {"download, 1 connection", link, nginxLink, 1, false},
        {"downloads, 8 connections", link, nginxLink, 8, false},
        {"root page (200 rows), 8 conns", "/", "/", 8, true},
    };
    std::printf("%ld MB recording, %d s per run, %d pairs, wrk against 127.0.0.1; slow: %d silent and %d dripping "
                "clients connected through the run\n",
                megabytes, seconds, pairs, SlowClients::kEachKind, SlowClients::kEachKind);
    const long before = peakKiB(ours.process);
    for (const Workload &workload : workloads) {
        for (bool slow : {false, true})
            compare(workload, ours, nginx, seconds, pairs, slow);
        if (!workload.pages)
            std::printf("our server's peak memory: %ld KiB before the downloads, %ld KiB now\n", before,
                        peakKiB(ours.process));
    }

    oursProcess->closeWriteChannel();
    oursProcess->waitForFinished(10000);
    nginxProcess->terminate();
    // Under load nginx may take longer to go; its workers must not outlive the bench.
    if (!nginxProcess->waitForFinished(30000)) {
        for (pid_t pid : processTree(nginx.process))
            kill(pid, SIGKILL);
        nginxProcess->waitForFinished(5000);
    }
    delete oursProcess;
    delete nginxProcess;
    return 0;
}
