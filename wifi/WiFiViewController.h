#pragma once

#include "platform/ui/ViewController.h"
#include "wifi/WiFiTransfer.h"

#include <optional>
#include <string>

class Button;
class ImageView;
class Label;

// The Wi-Fi transfer screen: a full-screen overlay on the root view that serves the recordings
// to browsers on the same Wi-Fi network while it is up, and says where to find them. A tap
// anywhere on it stops the server and takes the overlay away. The file list keeps one for the
// whole run, puts its view on top of the root view and sends it start(); the overlay fits
// itself to the view it lies on at every layout pass.
class WiFiViewController : public ViewController {
    Q_OBJECT
public:
    // The screen closes itself when the app locks: nothing is served behind the lock screen.
    WiFiViewController();

    // Starts the server and shows its address (or why there is none); after the view is on screen.
    void start();
    // Stops the server and lets the screen sleep.
    void stop();
    // The tap on the overlay: stop(), then the overlay leaves the view it lay on.
    void stopAction();
    std::optional<std::string> deviceIPAddress() const { return WiFiTransfer::deviceIPAddress(); }

    // Both arguments are ignored: the overlay takes the bounds of the view it lies on, the
    // label inset by 10 points.
    void layoutToOrientation(int orientation, bool isOrientation) override;

    const WiFiTransfer &transfer() const { return transfer_; }
    Label *messageLabel() const { return messageLabel_; }
    Button *stopButton() const { return stopButton_; }
    ImageView *backgroundView() const { return backgroundView_; }

protected:
    void loadView() override;

private:
    WiFiTransfer transfer_;
    ImageView *backgroundView_ = nullptr;
    Label *messageLabel_ = nullptr;
    Button *stopButton_ = nullptr;
};
