/*
 * Runs external programs without a shell and uses them to make speech: espeak-ng speaks a text
 * into a WAV file, and ffmpeg converts that file. make calls run once to speak, and only when the
 * voice file is missing, then once more to convert. run gives every child /dev/null as stdin and
 * stdout, and also as stderr unless errors are to be shown.
 */
#include "tools/speech/Speech.h"

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace speech {

bool run(const std::vector<std::string> &argv, bool showErrors)
{
    // posix_spawnp wants a null-terminated array of char pointers, so these point into the strings
    // of argv, which must stay alive until the spawn returns.
    std::vector<char *> args;
    for (const auto &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!showErrors)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp searches PATH for args[0]; a nonzero result means no child exists, and the
    // check below then skips waitpid.
    const int failure = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // True only when the spawn worked, the child was reaped and it exited normally with status 0;
    // a child killed by a signal gives false.
    return failure == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool make(const std::string &text, const std::string &voice, const Options &options,
          const std::vector<std::string> &outputOptions, const std::string &path)
{
    if (!std::filesystem::exists(voice)) {
        std::vector<std::string> speak{"espeak-ng", "-w", voice};
        if (options.wordsPerMinute > 0)
            speak.insert(speak.end(), {"-s", std::to_string(options.wordsPerMinute)});
        speak.push_back(text);
        if (!run(speak, true))
            return false;
    }
    std::vector<std::string> convert{"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
    // With -stream_loop -1 the input repeats without end, and -t placed after the input cuts the
    // output: 2 seconds of speech with seconds 5 gives 5 seconds of output.
    if (options.seconds > 0)
        convert.insert(convert.end(), {"-stream_loop", "-1", "-i", voice, "-t", std::to_string(options.seconds)});
    else
        convert.insert(convert.end(), {"-i", voice});
    convert.insert(convert.end(), outputOptions.begin(), outputOptions.end());
    convert.push_back(path);
    return run(convert, true);
}

} // namespace speech
