/*
 * Shows one cannot-play alert at a time, built from the recording's name and the player's reason.
 */
#include "files/PlayErrorAlert.h"

#include "platform/core/LocalizedStrings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/View.h"

void PlayErrorAlert::show(const std::string &name, const std::string &reason)
{
    if (isShown())
        return;
    alert_ = new AlertView(QString(), QString::fromStdString(LocalizedStrings::format("CanNotPlay", {name, reason})),
                           ui::text("OK"));
    alert_->show();
}

bool PlayErrorAlert::isShown() const
{
    // A deleted alert reads null through the QPointer, and a dismissed one counts as gone, so
    // show() builds a new alert.
    return alert_ && !alert_->isDismissed();
}
