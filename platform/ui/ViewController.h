#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

// A screen: it owns one view, built lazily in two phases. Constructing a controller builds
// nothing; the first call of view() runs loadView() (which must set the view) and then
// viewDidLoad(). So a controller can be installed where others find it (the window's root)
// before its view exists, and its view may look that place up while it is built.
//
// Hooks, all on the main thread:
//   viewWillLayoutSubviews()  every time the view's size changes, before its first showing too
//   viewDidAppear()           each time the view becomes visible on screen
//   layoutToOrientation(o, f) the root controller asks its screens to lay themselves out for
//                             interface orientation o (1, 2 portrait; 3, 4 landscape); f is set
//                             while the call comes from a rotation
//
// The controller owns its view: destroying the controller destroys the view, wherever it has
// been added.
class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;

    QWidget *view();
    bool isViewLoaded() const { return view_ != nullptr; }
    // The view when it has been built, without building it.
    QWidget *viewIfLoaded() const { return view_; }

    virtual void layoutToOrientation(int orientation, bool isOrientation);
    // The orientations the screen allows, as a mask of 1 << code: 2 portrait, 24 both landscapes.
    virtual int supportedInterfaceOrientations();
    // The window is about to take a new size (the desktop's form of a rotation); duration is
    // how long the change takes.
    virtual void viewWillTransitionToSize(QSize size, double duration);

protected:
    // Builds the view; the default is a plain transparent view. Overrides call setView().
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidAppear() {}
    void setView(QWidget *view);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> view_;
};
