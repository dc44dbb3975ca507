#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// Lets the user choose one audio or video file, without blocking the event loop: the document
// picker is a file dialog, the media library a list of the audio files in the user's music
// folder ($VOICEREC_MUSIC_DIR when set, else the XDG music directory). The answer, a path or
// nothing when cancelled, always comes later on the main loop.
//
// Tests install a responder that answers in place of the dialogs.
class FilePicker {
public:
    enum class Kind { Document, MediaLibrary };
    using Answer = std::function<void(std::optional<std::string> path)>;
    using Responder = std::function<void(Kind kind, Answer answer)>;

    // Shows the picker over parent; answer runs while context is alive.
    static void pick(Kind kind, QWidget *parent, QObject *context, Answer answer);
    // Replaces the dialogs; an empty responder restores them.
    static void setResponder(Responder responder);

    // The music folder's audio files, full paths sorted by name.
    static std::vector<std::string> musicLibrary();
};
