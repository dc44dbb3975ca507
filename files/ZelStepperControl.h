#pragma once

#include "platform/ui/Stepper.h"

class Label;

// The mix rows' stepper: its divider shows the value as a number ("100"), or a thin line of
// the tint when the value is 0, in the tint colour.
class ZelStepperControl : public Stepper {
    Q_OBJECT
public:
    explicit ZelStepperControl(QWidget *parent = nullptr);

    // The text the divider shows ("" for the line).
    QString dividerText() const;
    // A view drawn into an image of its size.
    static QPixmap imageFromView(QWidget *view);

protected:
    QPixmap dividerImage() const override;
    void tintColorDidChange() override;

private:
    void setupLabel();

    Label *label_ = nullptr;
};
