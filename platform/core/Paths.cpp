/*
 * Derives the app's folders from the environment and from the executable's location, creating them
 * on demand. It also offers string helpers that join and split slash-separated paths without
 * touching the disk.
 */
#include "platform/core/Paths.h"

#include "platform/core/FileOps.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string ensureDirectory(const std::string &path, mode_t mode)
{
    // A failure to create the folder is ignored: the path is answered either way.
    FileOps::createDirectories(path, mode);
    return path;
}

// A directory only the user may enter, also when it existed with other permissions (as an app
// home made by an earlier version did).
std::string privateDirectory(const std::string &path)
{
    // createDirectories leaves an existing folder's mode as it is, hence the chmod.
    ensureDirectory(path, 0700);
    ::chmod(path.c_str(), 0700);
    return path;
}

std::string executableDirectory()
{
    std::error_code ec;
    // Reads the Linux /proc link to the running binary; the answer is "." when that read fails.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

} // namespace

std::string Paths::appHome()
{
    std::string home = environment("VOICEREC_HOME");
    // Falls back to $XDG_DATA_HOME/voicerec, then to $HOME/.local/share/voicerec.
    if (home.empty()) {
        std::string data = environment("XDG_DATA_HOME");
        if (data.empty())
            data = join(environment("HOME"), ".local/share");
        home = join(data, "voicerec");
    }
    return privateDirectory(home);
}

std::string Paths::documents()
{
    return ensureDirectory(join(appHome(), "Documents"), 0700);
}

std::string Paths::library()
{
    return ensureDirectory(join(appHome(), "Library"), 0700);
}

std::string Paths::temporary()
{
    return privateDirectory(join(appHome(), "tmp"));
}

std::string Paths::runtime()
{
    return privateDirectory(join(appHome(), "run"));
}

std::string Paths::resources()
{
    std::string configured = environment("VOICEREC_RESOURCES");
    if (!configured.empty())
        return configured;
    const std::string exeDir = executableDirectory();
    // Each candidate is tried in order relative to the executable. The first one holding a strings
    // folder wins, with its ".." segments resolved away.
    for (const char *candidate : {"resources", "../resources", "../../resources", "../share/voicerec"}) {
        std::string dir = join(exeDir, candidate);
        if (FileOps::isDirectory(join(dir, "strings")))
            return std::filesystem::weakly_canonical(dir).string();
    }
    // When nothing matched, the default is answered even though it does not exist.
    return join(exeDir, "resources");
}

std::string Paths::resource(const std::string &name)
{
    return join(resources(), name);
}

std::string Paths::join(const std::string &dir, const std::string &name)
{
    if (dir.empty())
        return name;
    if (name.empty())
        return dir;
    const bool dirSlash = dir.back() == '/';
    const bool nameSlash = name.front() == '/';
    // Exactly one slash is kept at the seam: "a/" + "/b" and "a" + "b" both give "a/b".
    if (dirSlash && nameSlash)
        return dir + name.substr(1);
    if (dirSlash || nameSlash)
        return dir + name;
    return dir + "/" + name;
}

std::string Paths::lastComponent(const std::string &path)
{
    std::string trimmed = path;
    // Trailing slashes are dropped, but a lone "/" is kept: "/a/b/" gives "b" and "/" gives "/".
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string Paths::deletingLastComponent(const std::string &path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // "/a" gives "/", "/a/b/" gives "/a", and "a", which has no slash, gives "".
    return slash == 0 ? std::string("/") : trimmed.substr(0, slash);
}

std::string Paths::extension(const std::string &path)
{
    const std::string name = lastComponent(path);
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".profile" gives "" and "a.tar.gz"
    // gives "gz".
    if (dot == std::string::npos || dot == 0)
        return std::string();
    return name.substr(dot + 1);
}

std::string Paths::deletingExtension(const std::string &path)
{
    const std::string ext = extension(path);
    // Drops the extension together with its dot: "a/b.txt" gives "a/b".
    return ext.empty() ? path : path.substr(0, path.size() - ext.size() - 1);
}
