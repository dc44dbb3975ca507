#pragma once

#include <QPointer>
#include <string>

class AlertView;

// The alert that says which recording cannot be played and why ("CanNotPlay" with the name the
// list shows and the player's reason). While one is up, another request shows nothing more:
// play may be asked again and again (remote controls, skips, looping). Main thread.
class PlayErrorAlert {
public:
    void show(const std::string &name, const std::string &reason);
    bool isShown() const;

private:
    QPointer<AlertView> alert_;
};
