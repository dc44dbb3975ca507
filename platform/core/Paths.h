#pragma once

#include <string>

// Where the app keeps its data. Everything lives under one app home:
//   $VOICEREC_HOME if set, else $XDG_DATA_HOME/voicerec, else ~/.local/share/voicerec
// with Documents/ (the recordings) and Library/ (settings and unread marks) inside, and a
// private temporary directory that the app alone uses and may clear. The home and every
// directory these make are private to the user (mode 0700); a home found with other
// permissions is made private.
class Paths {
public:
    static std::string appHome();
    static std::string documents();
    static std::string library();
    // The private temporary directory, created on first use with mode 0700.
    static std::string temporary();
    // The private runtime directory for the app's sockets, created on first use with mode 0700.
    static std::string runtime();
    // The bundled resources: images, strings, the page template. Found next to the executable
    // in the build tree and under share/voicerec when installed; $VOICEREC_RESOURCES overrides.
    static std::string resources();
    static std::string resource(const std::string &name);

    // Joins two path parts with exactly one "/".
    static std::string join(const std::string &dir, const std::string &name);
    static std::string lastComponent(const std::string &path);
    static std::string deletingLastComponent(const std::string &path);
    // The extension without its dot ("" when there is none); a leading dot is no extension.
    static std::string extension(const std::string &path);
    static std::string deletingExtension(const std::string &path);
};
