#pragma once

class FileListPage;
class RecordPage;

// What the quick actions, the watch link and the document import ask of the app: the window's
// root controller with its two pages. Each caller reaches a page through its contract and keeps
// the page rules of its own (the watch link answers by the page in front). Callers take the
// current root at the moment of use and keep no reference: the rotate button replaces it. Main
// thread only.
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
    // Leaves the list's sub-levels and shows the record page (nothing while it is in front).
    virtual void back() = 0;

    // The pages.
    virtual RecordPage &recordPage() = 0;
    virtual FileListPage &fileListPage() = 0;
};
