#pragma once

class FileListPage;
class QWidget;

// What a page asks of the controller that holds the pages (the window's root controller): the
// layout the pages are shown in, paging between them, the list page, the root view that
// overlays and sheets go on, and the lock cover. The holder hands each page its navigator when it
// creates the page and outlives it (the rotate button replaces the holder together with its
// pages), so a page keeps a plain reference. Main thread only.
class Navigator {
public:
    virtual ~Navigator() = default;

    // Layout and paging.
    // Whether the pages are shown one at a time (portrait layout) or side by side.
    virtual bool isPortrait() = 0;
    // The orientation code the pages are laid out for: 1 when isPortrait(), else 3.
    virtual int customOrientation() = 0;
    // Whether the window may turn (the pad's orientation choice applies).
    virtual bool isCanRotate() const = 0;
    // The page in front: 0 record, 1 files.
    virtual int currentIndex() const = 0;
    // Portrait layout: brings page 0 (record) or 1 (files) to the front, animated; else nothing.
    virtual void navViewWithIndex(int index) = 0;
    // Builds a new holder with fresh pages for the orientation setting of the moment. The current
    // holder and its pages (the caller included) are deleted later, from the event loop.
    virtual void replaceRootViewController() = 0;

    // The list page, for the record page (a page reaches another only through its contract).
    virtual FileListPage &fileListPage() = 0;

    // The root view and what covers it.
    // The view the pages, sheets and full-screen overlays are placed in.
    virtual QWidget *rootView() = 0;
    // Lets touches reach the root view (both pages), or not.
    virtual void setRootInteractionEnabled(bool enabled) = 0;
    // Puts an overlay on top of everything in the root view, taking the root view's bounds.
    virtual void showCoveringOverlay(QWidget *overlay) = 0;
    // Lays the lock cover over both pages when a passcode is stored.
    virtual void didEnterBackground() = 0;
    // Takes the lock cover away (the passcode was accepted).
    virtual void login() = 0;
};
