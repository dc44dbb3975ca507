// Starts of the app that meet: six processes started at the same moment on one app home, twenty
// times over. Each time exactly one of them runs as the app and every start's request reaches
// it; the others hand their requests over and end.
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int rounds = 20;
constexpr int startsAtOnce = 6;
// Bounds every wait of a round; a start that has to hand its request over takes well under a
// second when the machine is idle.
constexpr auto patience = std::chrono::seconds(60);

// One start of the app: a process whose output goes to a log file of its own.
struct Start {
    pid_t pid = -1;
    std::string log;
    std::optional<int> status; // once it has ended: its exit status, or 128 + the signal

    bool running() { return !status && !(status = ended(WNOHANG)); }
    std::optional<int> ended(int options)
    {
        int raw = 0;
        if (::waitpid(pid, &raw, options) != pid)
            return std::nullopt;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
};

// The variables of this process with the given ones set, as "NAME=value" texts.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>> &variables)
{
    std::vector<std::string> out;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const bool replaced = std::any_of(variables.begin(), variables.end(),
                                          [&](const auto &variable) { return text.starts_with(variable.first + "="); });
        if (!replaced)
            out.push_back(text);
    }
    for (const auto &[name, value] : variables)
        out.push_back(name + "=" + value);
    return out;
}

std::vector<char *> pointers(std::vector<std::string> &texts)
{
    std::vector<char *> out;
    for (std::string &text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Starts the app once for each argument list, all at the same moment: every child waits at a
// gate that opens only when all of them exist, then becomes the app. So their checks for an
// app already running always meet, whatever the machine's load.
std::vector<Start> startAtOnce(std::vector<std::vector<std::string>> arguments, std::vector<std::string> environment,
                               const std::string &logFolder)
{
    // Everything the children use is made before the first fork.
    std::vector<char *> envp = pointers(environment);
    std::vector<std::vector<char *>> argvs;
    std::vector<Start> starts(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
        arguments[i].insert(arguments[i].begin(), VOICEREC_APP);
        argvs.push_back(pointers(arguments[i]));
        starts[i].log = logFolder + "/start-" + std::to_string(i) + ".log";
    }
    int gate[2];
    if (::pipe2(gate, O_CLOEXEC) != 0)
        return {};
    for (size_t i = 0; i < starts.size(); ++i) {
        const char *log = starts[i].log.c_str();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char byte;
            // Returns when the parent has closed its end, after the last fork.
            while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
            }
            const int output = ::open(log, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(output, STDOUT_FILENO);
            ::dup2(output, STDERR_FILENO);
            ::execve(argvs[i][0], argvs[i].data(), envp.data());
            ::_exit(127);
        }
        starts[i].pid = pid;
    }
    ::close(gate[0]);
    ::close(gate[1]);
    return starts;
}

bool waitUntil(const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whether the app took the file: its copy waits in the Inbox, or it has been imported.
bool arrived(const std::string &home, const std::string &name)
{
    const std::string documents = Paths::join(home, "Documents");
    return FileOps::exists(Paths::join(documents, name)) || FileOps::exists(Paths::join(documents, "Inbox/" + name));
}

std::string logs(const std::vector<Start> &starts)
{
    std::string text;
    for (const Start &start : starts)
        text += start.log + ":\n" + FileOps::readFile(start.log).value_or("") + "\n";
    return text;
}

} // namespace

TEST(ConcurrentStart, OfSixStartsAtOnceExactlyOneRunsAndTakesEveryRequest)
{
    test::TempDir folder;
    // Each start opens a file of its own: the running app copies it into its home.
    const std::string tone = folder.file("tone.wav");
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=0.2", {"-ac", "1"}, tone));
    std::vector<std::vector<std::string>> arguments;
    std::vector<std::string> names;
    for (int i = 0; i < startsAtOnce; ++i) {
        names.push_back("memo-" + std::to_string(i) + ".wav");
        ASSERT_EQ(FileOps::copyFile(tone, folder.file(names.back())), 0);
        arguments.push_back({folder.file(names.back())});
    }

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string home = folder.file("home-" + std::to_string(round));
        std::vector<Start> starts = startAtOnce(arguments,
                                                environmentWith({{"VOICEREC_HOME", home},
                                                                 {"VOICEREC_AUDIO_INPUT", "tone"},
                                                                 {"QT_QPA_PLATFORM", "offscreen"},
                                                                 {"PULSE_SERVER", "unix:" + folder.file("no-sound-server")}}),
                                                folder.path());
        ASSERT_EQ(starts.size(), size_t(startsAtOnce));

        const auto runningCount = [&] {
            return std::count_if(starts.begin(), starts.end(), [](Start &start) { return start.running(); });
        };
        const bool oneLeft = waitUntil([&] { return runningCount() <= 1; });
        const bool allArrived = waitUntil([&] {
            return std::all_of(names.begin(), names.end(), [&](const std::string &name) { return arrived(home, name); });
        });
        const auto survivor = std::find_if(starts.begin(), starts.end(), [](Start &start) { return start.running(); });
        EXPECT_TRUE(oneLeft) << runningCount() << " apps run on one app home";
        EXPECT_TRUE(allArrived) << "a request was lost";
        EXPECT_NE(survivor, starts.end()) << "no app runs";
        for (Start &start : starts)
            if (start.running())
                ::kill(start.pid, SIGTERM);
        EXPECT_TRUE(waitUntil([&] { return runningCount() == 0; })) << "the app did not end on SIGTERM";
        for (Start &start : starts) {
            if (start.running()) {
                ::kill(start.pid, SIGKILL);
                start.status = start.ended(0);
            }
            // The starts that handed their requests over, and the app when it ends.
            EXPECT_EQ(start.status, 0) << start.log;
        }
        if (HasFailure()) {
            ADD_FAILURE() << logs(starts);
            return;
        }
    }
}
