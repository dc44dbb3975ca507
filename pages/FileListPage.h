#pragma once

#include <string>

// The file list page as the other pages and the remote commands (watch, quick actions, import)
// reach it. Main thread only.
class FileListPage {
public:
    virtual ~FileListPage() = default;

    // Loading.
    // Loads the list the first time only.
    virtual void reloadFiles() = 0;
    // Reloads the list from its top level (a recording arrived, the watch asked).
    virtual void newReloadFiles() = 0;
    // Whether the list has started its first load.
    virtual bool isLoading() const = 0;
    // A new recording is the first one of the Documents root: the list reloads from its top and
    // selects it, at once when the watch made it (it waits for its answer), else once the rows
    // show.
    virtual void selectNewRecording(bool byWatch) = 0;
    // Selects the first recording; false when there is none.
    virtual bool selectFirst() = 0;
    // Lets touches reach the page, or not (off while a recording runs).
    virtual void setUserInteractionEnabled(bool enabled) = 0;
    // Closes a sheet on screen without a choice (a rotation).
    virtual void hiddenActionSheet() = 0;

    // Playback.
    virtual void stopPlay() = 0;
    virtual bool isPlaying() const = 0;
    virtual bool paused() const = 0;
    virtual bool previous() = 0;
    virtual bool next() = 0;
    virtual void plus() = 0;
    virtual void minus() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Leaves any sub-level of the list.
    virtual void back() = 0;
    // The skip step in seconds ("StepSeconds": 0 or absent reads 5, above 20 reads 20).
    virtual int stepSeconds() const = 0;
    // The current player's length and position in seconds; 0 without a player.
    virtual double currentPlayerDuration() const = 0;
    virtual double currentPlayerTime() const = 0;
    // The shown name of the current item; "" without one.
    virtual std::string currentItemName() const = 0;

    // Sharing.
    // A transfer to the watch ended, sent or not: the sending overlay shows how and goes, and the
    // screen may sleep again.
    virtual void didFinishFileTransfer(bool sent) = 0;
};
