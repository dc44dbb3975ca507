/*
 * Turns the program's arguments into a CommandLine: an action, an optional device name and, for a
 * run, the requests to hand on. The first request is "activate" or "quick-action TYPE", followed
 * by one "open FILE-URL" per file argument, made absolute. After "--", and for "-", an empty
 * argument or any argument not starting with '-', arguments count as files. Any bad option or
 * value ends parsing with an Error line. usage() gives the help text.
 */
#include "shell/CommandLine.h"

#include "shell/QuickActions.h"

#include <QString>
#include <QUrl>
#include <filesystem>

namespace {

// Callers return this at once, so anything parsed before the error is dropped.
CommandLine refused(std::string error)
{
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = std::move(error);
    return line;
}

// "--name=value" gives its value; "--name" takes the next argument.
bool splitValue(const std::vector<std::string> &arguments, size_t &i, std::string &name, std::string &value)
{
    const std::string &argument = arguments[i];
    const size_t equals = argument.find('=');
    // Only the first '=' splits: "--device=a=b" gives the value "a=b".
    if (equals != std::string::npos) {
        name = argument.substr(0, equals);
        value = argument.substr(equals + 1);
        return true;
    }
    name = argument;
    // Without '=' the next argument is taken as the value even if it starts with '-', and i moves
    // past it so the loop skips it; false when nothing follows.
    if (i + 1 >= arguments.size())
        return false;
    value = arguments[++i];
    return true;
}

std::string fileRequest(const std::string &argument)
{
    std::error_code error;
    const auto path = std::filesystem::absolute(argument, error);
    // A path that cannot be made absolute yields no request; the file is skipped rather than
    // refusing the whole line.
    if (error)
        return {};
    return "open " + QUrl::fromLocalFile(QString::fromLocal8Bit(path.c_str())).toEncoded().toStdString();
}

} // namespace

CommandLine CommandLine::parse(const std::vector<std::string> &arguments)
{
    CommandLine line;
    std::string action;
    std::vector<std::string> files;
    bool options = true;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (!options || argument == "-" || argument.empty() || argument[0] != '-') {
            files.push_back(argument);
        } else if (argument == "--") {
            options = false;
        } else if (argument == "--help" || argument == "-h") {
            line.action = Action::Help;
        } else if (argument == "--version") {
            line.action = Action::Version;
        } else if (argument.starts_with("--device") || argument.starts_with("--quick-action")) {
            std::string name, value;
            if (!splitValue(arguments, i, name, value))
                return refused(argument + " needs a value");
            if (name == "--device")
                line.device = value;
            else if (name == "--quick-action" && QuickActions::isType(value))
                action = value;
            else if (name == "--quick-action")
                return refused("unknown quick action \"" + value + "\"; choose one of: one two three four");
            else
                return refused("unknown option \"" + argument + "\"");
        } else {
            return refused("unknown option \"" + argument + "\"");
        }
    }
    // Help and Version carry no requests; when both are given, the later one wins.
    if (line.action != Action::Run)
        return line;
    line.requests.push_back(action.empty() ? "activate" : "quick-action " + action);
    for (const auto &file : files)
        if (const std::string request = fileRequest(file); !request.empty())
            line.requests.push_back(request);
    return line;
}

std::string CommandLine::usage()
{
    return "Usage: voicerec [--device NAME] [--quick-action TYPE] [FILE...]\n"
           "       voicerec --help | --version\n"
           "\n"
           "Records, plays and edits voice recordings.\n"
           "\n"
           "  --device NAME        the window's device profile: phone568, phone667, phone736 or pad\n"
           "  --quick-action TYPE  shows the record page and:\n"
           "                         one    records at once, other apps' sound playing on\n"
           "                         two    records at once, only while someone speaks\n"
           "                         three  records at once with the input turned up\n"
           "                         four   opens the start-time picker of a scheduled recording\n"
           "                       (nothing starts while a recording runs)\n"
           "  FILE...              audio or video files to import as recordings\n"
           "  --help               show this help and exit\n"
           "  --version            show the version and exit\n"
           "\n"
           "A running app takes the quick action and the files; this start then ends.\n";
}
