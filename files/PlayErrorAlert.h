#pragma once

#include <QPointer>
#include <string>

class AlertView;

// The alert that says why a recording cannot be played ("CanNotPlay" with the reason). While one
// is up, another request shows nothing more: play may be asked again and again (remote controls,
// skips, looping). Main thread.
class PlayErrorAlert {
public:
    void show(const std::string &reason);
    bool isShown() const;

private:
    QPointer<AlertView> alert_;
};
