#pragma once

#include <string>

// What the quick actions, the watch link and the document import ask of the app's pages: the
// root controller's facade. "Page 1 only" operations do nothing (or answer false, 0) unless the
// file list is in front, "page 0 only" ones unless the record page is. Callers take the current
// one at the moment of use and keep no reference: the rotate button replaces it. Main thread only.
class RemoteCommands {
public:
    virtual ~RemoteCommands() = default;

    // Whether the lock screen is up.
    virtual bool isLocked() const = 0;

    // Paging.
    virtual bool isPortrait() = 0;
    // The page in front: 0 record, 1 files.
    virtual int currentIndex() const = 0;
    virtual void navViewWithIndex(int index) = 0;

    // The list.
    virtual void loadData() = 0;
    virtual void reloadData() = 0;
    virtual void stopPlay() = 0;
    virtual void hiddenActionSheet() = 0;
    virtual bool isLoading() const = 0;
    virtual bool isWatch() const = 0;
    virtual void setIsWatch(bool isWatch) = 0;
    virtual bool needSelectFirst() const = 0;
    virtual void setNeedSelectFirst(bool needSelectFirst) = 0;
    virtual bool selectFirst() = 0;

    // State for the watch.
    virtual bool recording() const = 0;
    // Page 0: the recorder is not recording; page 1: the list is not playing; else true.
    virtual bool paused() const = 0;
    // Page 1: the current player's length; else 0.
    virtual double duration() const = 0;
    // Page 0: the recording time; page 1: the player's position; else 0.
    virtual double currentTime() const = 0;
    virtual int step() const = 0;
    virtual std::string recordName() const = 0;
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;

    // Commands.
    virtual bool previous() = 0;      // page 1 only
    virtual bool next() = 0;          // page 1 only
    virtual void plus() = 0;          // page 1 only
    virtual void minus() = 0;         // page 1 only
    virtual void play() = 0;          // page 1 only
    virtual void record() = 0;        // page 0 only
    virtual void pause() = 0;         // page 0: the recorder; page 1: the list
    virtual void stop() = 0;          // page 0 only
    // Leaves the list's sub-levels and shows the record page (not on page 0).
    virtual void back() = 0;
    // Shows the list and selects its first row; false when the store is empty.
    virtual bool toplay() = 0;
    // A transfer to the watch ended (sent, or failed or dropped): the list's sending state ends.
    virtual void didFinishFileTransfer(bool sent) = 0;

    // The quick actions "one" to "four".
    virtual void recordWithNowPlaying() = 0;
    virtual void recordOnlyWhenSpeaking() = 0;
    virtual void recordWithIncreaseVolume() = 0;
    virtual void recordAtScheduledTime() = 0;
};
