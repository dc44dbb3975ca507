// The main of every test executable. Each test runs in a process of its own with its own app
// home in a fresh temporary directory, so tests never see the user's recordings or each other's
// files: the app keeps process-wide state (the recordings tree is listed once for the life of
// the process, the settings and the marks are read once), which a test run after another one
// would otherwise inherit. ctest starts one process per test; run directly with more than one
// test selected, this main starts each selected test as a child process of its own.
//
// With --in-one-process every selected test runs in this process, one after another, each with
// an app home of its own and the process-wide state put back as at a start: what a test leaves
// behind that a second use in the same process would trip on shows up there.
#include "platform/audio/AudioSession.h"
#include "platform/cloud/CloudProvider.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/WorkerThreads.h"
#include "platform/media/MediaLog.h"
#include "tests/fakes/InstalledFakes.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr const char *aloneVariable = "VOICEREC_TEST_ALONE";
constexpr const char *inOneProcessFlag = "--in-one-process";

// A new app home in a fresh temporary directory, made the app's through $VOICEREC_HOME; empty
// when it could not be made.
std::string useNewAppHome()
{
    std::string home = std::filesystem::temp_directory_path() / "voicerec-test-XXXXXX";
    if (!mkdtemp(home.data()))
        return {};
    setenv("VOICEREC_HOME", home.c_str(), 1);
    return home;
}

void removeAppHome(const std::string &home)
{
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

std::vector<std::function<void()>> &resetsBeforeEachTest()
{
    static std::vector<std::function<void()>> resets;
    return resets;
}

// Gives each test of a run in one process an app home of its own and the process-wide state as
// at a start; after the test, what it left running ends (workers, queued main-thread calls) and
// its home goes.
class FreshStartForEachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override
    {
        home_ = useNewAppHome();
        ASSERT_FALSE(home_.empty()) << "no app home for the test";
        UserDefaults::resetShared();
        DeviceProfile::resetSelection();
        AudioSession::resetShared();
        CloudProvider::setShared(nullptr);
        fakes::uninstallAll();
        for (const auto &reset : resetsBeforeEachTest())
            reset();
    }

    void OnTestEnd(const testing::TestInfo &) override
    {
        WorkerThreads::shared().joinAll();
        QCoreApplication::sendPostedEvents();
        removeAppHome(home_);
    }

    std::string home_;
};

// Removes the flag from the arguments; answers whether it was there.
bool takeFlag(int &argc, char **argv, const char *flag)
{
    const auto end = std::remove_if(argv + 1, argv + argc, [flag](const char *argument) { return std::strcmp(argument, flag) == 0; });
    const bool found = end != argv + argc;
    argc = int(end - argv);
    return found;
}

// Runs this executable with the given arguments as one test process; answers its exit status
// (128 + the signal when it was killed). Its standard output, when wanted, is captured.
int runSelf(const std::vector<std::string> &arguments, std::string *captured = nullptr)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>("/proc/self/exe"));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captured) {
        if (pipe(pipeEnds) != 0)
            return 1;
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    }
    pid_t pid = 0;
    const int error = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (captured) {
        close(pipeEnds[1]);
        char buffer[4096];
        for (ssize_t n; error == 0 && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            captured->append(buffer, size_t(n));
        close(pipeEnds[0]);
    }
    if (error != 0)
        return 1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The selected tests' full names, as --gtest_list_tests prints them for the same arguments.
std::vector<std::string> selectedTests(const std::vector<std::string> &arguments)
{
    std::vector<std::string> listing = arguments;
    listing.push_back("--gtest_list_tests");
    std::string text;
    if (runSelf(listing, &text) != 0)
        return {};
    std::vector<std::string> names;
    std::string suite;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        line = line.substr(0, line.find("  #"));
        if (line.empty())
            continue;
        if (line[0] != ' ')
            suite = line;
        else
            names.push_back(suite + line.substr(line.find_first_not_of(' ')));
    }
    return names;
}

// True for a child, a listing, and a filter that names exactly one test (as ctest runs them).
bool runsOneProcess(int argc, char **argv)
{
    if (std::getenv(aloneVariable))
        return true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
        if (std::strncmp(argv[i], "--gtest_filter=", 15) == 0 && !std::strpbrk(argv[i] + 15, "*?:-"))
            return true;
    }
    return false;
}

// Runs each selected test in a child process; answers 0 when every one passed.
int runEachTestAlone(int argc, char **argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_filter=", 15) != 0)
            arguments.push_back(argv[i]);
    std::vector<std::string> all(argv + 1, argv + argc);
    setenv(aloneVariable, "1", 1);
    const std::vector<std::string> tests = selectedTests(all);
    std::vector<std::string> failed;
    for (const std::string &test : tests) {
        std::vector<std::string> one = arguments;
        one.push_back("--gtest_filter=" + test);
        std::cout.flush();
        const int status = runSelf(one);
        if (status > 128)
            std::cout << "CRASHED: " << test << " (signal " << status - 128 << ")\n";
        if (status != 0)
            failed.push_back(test);
    }
    std::cout << "\n" << tests.size() - failed.size() << " of " << tests.size() << " tests passed, each in a process of its own.\n";
    for (const std::string &test : failed)
        std::cout << "FAILED: " << test << "\n";
    return failed.empty() ? 0 : 1;
}

} // namespace

void test::addResetBeforeEachTest(std::function<void()> reset)
{
    resetsBeforeEachTest().push_back(std::move(reset));
}

int main(int argc, char **argv)
{
    const bool inOneProcess = takeFlag(argc, argv, inOneProcessFlag);
    if (!inOneProcess && !runsOneProcess(argc, argv))
        return runEachTestAlone(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("VOICEREC_RESOURCES"))
        setenv("VOICEREC_RESOURCES", test::sourcePath("resources").c_str(), 1);
    const std::string home = useNewAppHome();
    if (home.empty())
        return 1;
    MediaLog::quietUnlessAsked();
    // A text key English lacks would show on screen as the key itself: whatever test looks one
    // up fails.
    LocalizedStrings::setMissingKeyObserver(
        [](const std::string &key) { ADD_FAILURE() << "No text for the key \"" << key << "\" in resources/strings/en.json"; });
    if (inOneProcess)
        testing::UnitTest::GetInstance()->listeners().Append(new FreshStartForEachTest);

    QApplication app(argc, argv);
    const int status = RUN_ALL_TESTS();
    removeAppHome(home);
    return status;
}
