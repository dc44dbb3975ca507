/*
 * Builds the trim panel lazily through view() and turns its trim control's and buttons' events
 * into calls on the delegate. Reading a time gives 0 while the control does not exist yet. The
 * setters and the skip methods go through trimControl(), which loads the view first. The delegate
 * is called only while its lifetime object exists. The skip methods behave like a handle drag: a
 * will-change call, the move, then a did-change that names the side that moved.
 */
#include "files/TrimViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace {
constexpr double panelHeight = 109;
constexpr int panelTag = 999;
} // namespace

void TrimViewController::setDelegate(TrimViewControllerDelegate *delegate, QObject *lifetime)
{
    delegate_ = delegate;
    delegateLifetime_ = lifetime;
}

TrimViewControllerDelegate *TrimViewController::delegate() const
{
    // delegateLifetime_ is a QPointer that becomes null when its object is destroyed, and from
    // then on the raw delegate pointer is never returned.
    return delegateLifetime_ ? delegate_ : nullptr;
}

ZelTrimControl *TrimViewController::trimControl()
{
    // view() is called first so that loadView has run and trimControl_ exists.
    view();
    return trimControl_;
}

double TrimViewController::startTime() const
{
    return trimControl_ ? trimControl_->leftValue() : 0;
}

double TrimViewController::endTime() const
{
    return trimControl_ ? trimControl_->rightValue() : 0;
}

bool TrimViewController::isShown() const
{
    const QWidget *panel = viewIfLoaded();
    // Shown means the loaded panel has a parent; a panel that is unloaded or detached counts as
    // hidden.
    return panel && panel->parentWidget();
}

double TrimViewController::duration() const
{
    return trimControl_ ? trimControl_->length() : 0;
}

double TrimViewController::currentTime() const
{
    return trimControl_ ? trimControl_->value() : 0;
}

void TrimViewController::setCurrentTime(double seconds)
{
    trimControl()->setValue(seconds);
}

void TrimViewController::setDuration(double seconds)
{
    trimControl()->setLength(seconds);
}

void TrimViewController::minusSec(double seconds)
{
    if (auto *receiver = delegate())
        receiver->trimViewControllerValueWillChange(this);
    trimControl()->rightMinusSec(seconds);
    // playRight is set so the delegate plays near the new end; plusSec below sets playLeft to play
    // from the new start.
    trimControlDidChangeValue(trimControl_, false, true);
}

void TrimViewController::plusSec(double seconds)
{
    if (auto *receiver = delegate())
        receiver->trimViewControllerValueWillChange(this);
    trimControl()->leftPlusSec(seconds);
    trimControlDidChangeValue(trimControl_, true, false);
}

double TrimViewController::widthWithOrientation(int orientation)
{
    return orientation == 1 || orientation == 2 ? Screen::shorterSide() : Screen::longerSide() / 2;
}

Button *TrimViewController::makeButton(const char *image, const char *key, Label **label)
{
    auto *button = new Button(view());
    button->setImage(image);
    button->setImageContentMode(ImageView::ContentMode::ScaleToFill);
    *label = new Label(button);
    (*label)->setTextColor(Qt::white);
    QFont font = (*label)->font();
    font.setPixelSize(16);
    font.setBold(true);
    (*label)->setFont(font);
    (*label)->setAlignment(Qt::AlignCenter);
    (*label)->setAdjustsFontSizeToFitWidth(true);
    (*label)->setText(ui::text(key));
    // The label covers the button, so it takes no touches and taps reach the button.
    ui::setTouchesEnabled(*label, false);
    return button;
}

void TrimViewController::loadView()
{
    QWidget *panel = ui::makeView(nullptr);
    panel->setProperty("tag", panelTag);
    setView(panel);
    backgroundView_ = new ImageView("BottomBackground.png", panel);
    trimControl_ = new ZelTrimControl(panel);
    trimControl_->setStyleSheet("ZelTrimControl { background: rgba(0, 0, 0, 77); border: 1px solid rgba(64, 64, 64, 128); border-radius: 8px; }");
    trimControl_->setAttribute(Qt::WA_StyledBackground);
    // The panel is both the control's delegate and its lifetime object.
    trimControl_->setDelegate(this, this);
    cancelButton_ = makeButton("BlueButton.png", "Cancel", &cancelLabel_);
    cancelButton_->addTarget([this] { cancelAction(); });
    doneButton_ = makeButton("RedButton.png", "TrimAction", &doneLabel_);
    doneButton_->addTarget([this] { doneAction(); });
    // Starts at the portrait width; layoutToOrientation later fits the panel to its parent.
    layoutToWidth(widthWithOrientation(1));
}

void TrimViewController::layoutToWidth(double width)
{
    view();
    ui::setFrame(view(), 0, 0, width, panelHeight);
    ui::setFrame(backgroundView_, 0, 0, width, panelHeight);
    // Example: at width 375 the control is 349 wide from x 13, Cancel sits at x 10 and TrimAction
    // at x 233, both at y 43.5.
    ui::setFrame(trimControl_, 13, 6, width - 26, 28);
    const double buttonY = panelHeight / 2 - 11;
    ui::setFrame(cancelButton_, 10, buttonY, 132, 52);
    ui::setFrame(doneButton_, width - 142, buttonY, 132, 52);
    for (Label *label : {cancelLabel_, doneLabel_})
        ui::setFrame(label, 10, 0, 132 - 20, 52);
}

void TrimViewController::layoutToOrientation(int orientation, bool isOrientation)
{
    (void)isOrientation;
    QWidget *screen = view()->parentWidget();
    // A placed panel takes its parent's width; an unplaced one takes the width for the
    // orientation.
    layoutToWidth(screen ? screen->width() : widthWithOrientation(orientation));
}

void TrimViewController::cancelAction()
{
    if (auto *receiver = delegate())
        receiver->trimViewControllerCancel(this);
}

void TrimViewController::doneAction()
{
    if (auto *receiver = delegate())
        receiver->trimViewControllerDone(this);
}

void TrimViewController::trimControlWillChangeValue(ZelTrimControl *)
{
    if (auto *receiver = delegate())
        receiver->trimViewControllerValueWillChange(this);
}

void TrimViewController::trimControlDidChangeValue(ZelTrimControl *, bool playLeft, bool playRight)
{
    if (auto *receiver = delegate())
        receiver->trimViewControllerValueDidiChange(this, playLeft, playRight);
}
