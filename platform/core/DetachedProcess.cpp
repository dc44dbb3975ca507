#include "platform/core/DetachedProcess.h"

#include "platform/core/FileOps.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

bool DetachedProcess::start(const std::string &program, const std::vector<std::string> &arguments)
{
    // Everything the child needs is made before the fork: between fork and exec it calls only
    // what is safe in a child of a process with threads.
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const mode_t mask = FileOps::userMask();
    // Carries the exec's error back; closed by a successful exec.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;

    const auto fail = [&report] {
        const int error = errno;
        [[maybe_unused]] const auto written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    };
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::close(report[0]);
        ::setsid();
        // The program's parent ends at once, so the program is nobody's child here.
        const pid_t started = ::fork();
        if (started < 0)
            fail();
        if (started > 0)
            ::_exit(0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::umask(mask);
        ::execv(argv[0], argv.data());
        fail();
    }
    ::close(report[1]);
    int error = middle < 0 ? errno : 0;
    if (middle > 0) {
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
        ssize_t n;
        while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        if (n != sizeof error)
            error = 0;
    }
    ::close(report[0]);
    return error == 0;
}
