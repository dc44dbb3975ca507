/*
 * Builds a trim slider from TrimPart child widgets: an outer track, an inner highlight, the middle
 * range and three handles. TrimRange holds the positions in percent, and every change ends in
 * layoutParts, which maps percent to x through handleX. Mouse drags on the handle parts arrive in
 * pan() as a translation counted from the press; pan turns the part not yet applied into percent,
 * moves the range, shows a time bubble on the window, lays out and tells the delegate.
 */
#include "files/ZelTrimControl.h"

#include "common/Helper.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Images.h"
#include "platform/ui/View.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

constexpr double handleWidth = 22;
constexpr double controlHeight = 28;
constexpr double bubbleY = -32;
constexpr double bubbleHeight = 32;
// Indexed by int(Part), so the order must follow the enum: Left, Middle, Current, Right.
constexpr double bubbleWidths[] = {60, 126, 60, 60};  // left, middle, current, right

// One piece of the control: an image drawn stretched with 5-point caps, left- or right-aligned
// and clipped, or tiled; a piece that drags reports its mouse moves to the control as a pan.
class TrimPart : public QWidget {
public:
    enum class Drawing { Stretched, LeftAligned, RightAligned, Tiled };

    TrimPart(ZelTrimControl *control, const char *image, Drawing drawing)
        : QWidget(control), control_(control), image_(Images::named(image)), drawing_(drawing)
    {
        // Parts take no mouse input unless setPanned is called; the outer track and inner
        // highlight never get it.
        ui::setTouchesEnabled(this, false);
    }

    void setPanned(ZelTrimControl::Part part)
    {
        part_ = part;
        ui::setTouchesEnabled(this, true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRectF bounds = rect();
        const double w = image_.width() / image_.devicePixelRatio();
        const double h = image_.height() / image_.devicePixelRatio();
        switch (drawing_) {
        case Drawing::Stretched: {
            // The caps shrink on narrow parts: at width 8 each cap is 4 and the middle piece is 0
            // wide. At width 100 with a 30-wide image, 0-5 and 95-100 come from the image's 0-5
            // and 25-30, and 5-95 stretches its 5-25.
            const double cap = std::min(5.0, bounds.width() / 2);
            painter.drawPixmap(QRectF(0, 0, cap, bounds.height()), image_, QRectF(0, 0, 5, h));
            painter.drawPixmap(QRectF(cap, 0, bounds.width() - 2 * cap, bounds.height()), image_,
                               QRectF(5, 0, w - 10, h));
            painter.drawPixmap(QRectF(bounds.width() - cap, 0, cap, bounds.height()), image_, QRectF(w - 5, 0, 5, h));
            break;
        }
        case Drawing::LeftAligned:
            painter.drawPixmap(QPointF(0, 0), image_);
            break;
        case Drawing::RightAligned:
            // The right handle reuses the left's image, drawn against the part's right edge
            // instead.
            painter.drawPixmap(QPointF(bounds.width() - w, 0), image_);
            break;
        case Drawing::Tiled:
            painter.drawTiledPixmap(bounds, image_);
            break;
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Global coordinates, because layoutParts moves the handle under the mouse during the drag
        // and a local x would shift with it.
        startX_ = event->globalPosition().x();
        panning_ = false;
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const double translation = event->globalPosition().x() - startX_;
        // The first move after a press reports Began; every later one reports Changed with the
        // whole distance from the press.
        const auto state = panning_ ? ZelTrimControl::PanState::Changed : ZelTrimControl::PanState::Began;
        panning_ = true;
        control_->pan(part_, state, translation);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press and release with no move reports nothing, neither a start nor an end.
        if (!panning_)
            return;
        panning_ = false;
        control_->pan(part_, ZelTrimControl::PanState::Ended, event->globalPosition().x() - startX_);
    }

    bool event(QEvent *event) override
    {
        // A grab taken away (another window, a popup) cancels the pan.
        if (event->type() == QEvent::UngrabMouse && panning_) {
            panning_ = false;
            control_->pan(part_, ZelTrimControl::PanState::Cancelled, 0);
        }
        return QWidget::event(event);
    }

private:
    ZelTrimControl *control_;
    QPixmap image_;
    Drawing drawing_;
    ZelTrimControl::Part part_ = ZelTrimControl::Part::Middle;
    double startX_ = 0;
    bool panning_ = false;
};

QString stringFromTime(double seconds)
{
    return QString::fromStdString(Helper::shared().displayTime(seconds));
}

} // namespace

// Siblings created later stack above earlier ones, so the inner highlight lies over the middle
// range; the raises then put the current, left and right handles on top, the right handle topmost
// where they overlap.
ZelTrimControl::ZelTrimControl(QWidget *parent) : QWidget(parent)
{
    using Drawing = TrimPart::Drawing;
    outerView_ = new TrimPart(this, "Outer.png", Drawing::Stretched);
    auto *middle = new TrimPart(this, "SliderMiddle.png", Drawing::Tiled);
    middle->setPanned(Part::Middle);
    middleView_ = middle;
    auto *left = new TrimPart(this, "Slider.png", Drawing::LeftAligned);
    left->setPanned(Part::Left);
    leftView_ = left;
    auto *current = new TrimPart(this, "Current.png", Drawing::LeftAligned);
    current->setPanned(Part::Current);
    currentView_ = current;
    auto *right = new TrimPart(this, "Slider.png", Drawing::RightAligned);
    right->setPanned(Part::Right);
    rightView_ = right;
    innerView_ = new TrimPart(this, "Inner.png", Drawing::Stretched);
    currentView_->raise();
    leftView_->raise();
    rightView_->raise();
}

void ZelTrimControl::setDelegate(ZelTrimControlDelegate *delegate, QObject *lifetime)
{
    delegate_ = delegate;
    // Held only as a QPointer, so delegate() answers null once the lifetime object is destroyed or
    // when null was passed.
    delegateLifetime_ = lifetime;
}

ZelTrimControlDelegate *ZelTrimControl::delegate() const
{
    return delegateLifetime_ ? delegate_ : nullptr;
}

void ZelTrimControl::setLength(double seconds)
{
    range_.setLength(seconds);
    layoutParts();
}

void ZelTrimControl::change(void (TrimRange::*operation)(double), double seconds)
{
    (range_.*operation)(seconds);
    layoutParts();
}

void ZelTrimControl::resizeEvent(QResizeEvent *)
{
    layoutParts();
}

double ZelTrimControl::handleX(double percent) const
{
    // The handle's centre travels over the width less one handle. With width 322 and 50 percent:
    // floor(300 * 50 / 100) = 150, plus 11 is the centre 161, so x is 150. A non-finite result
    // puts the handle at x 0.
    const double trackLength = width() - handleWidth;
    const double centre = std::floor(trackLength * percent / 100) + handleWidth / 2;
    return (std::isfinite(centre) ? centre : handleWidth / 2) - handleWidth / 2;
}

void ZelTrimControl::layoutParts()
{
    const double leftX = handleX(range_.left());
    const double rightX = handleX(range_.right());
    ui::setFrame(leftView_, leftX, 0, handleWidth, controlHeight);
    ui::setFrame(currentView_, handleX(range_.value()), 0, handleWidth, controlHeight);
    ui::setFrame(rightView_, rightX, 0, handleWidth, controlHeight);
    // The middle range and the inner highlight span from the left handle's right edge to the right
    // handle's left edge, never less than 0 wide.
    ui::setFrame(middleView_, leftX + handleWidth, 0, std::max(0.0, rightX - leftX - handleWidth), controlHeight);
    const double trackY = height() / 2.0 - 4;
    ui::setFrame(innerView_, leftX + handleWidth, trackY, std::max(0.0, rightX - leftX - handleWidth), 9);
    // The outer track spans the area between fixed handle-wide insets: for width 322 it runs from
    // x 22, 277 wide.
    ui::setFrame(outerView_, handleWidth, trackY, width() - 1 - 2 * handleWidth, 9);
}

QWidget *ZelTrimControl::partView(Part part) const
{
    switch (part) {
    case Part::Left: return leftView_;
    case Part::Middle: return middleView_;
    case Part::Current: return currentView_;
    case Part::Right: return rightView_;
    }
    return nullptr;
}

ZelTrimPopover *ZelTrimControl::bubble(Part part) const
{
    // Null before that part's first drag, and again once the bubble widget is gone.
    return bubbles_[int(part)];
}

void ZelTrimControl::pan(Part part, PanState state, double translation)
{
    if (state == PanState::Began) {
        // Began starts the counting again from zero, so the first report applies the whole
        // distance from the press.
        applied_ = 0;
        if (auto *receiver = delegate())
            receiver->trimControlWillChangeValue(this);
    }
    if (state == PanState::Began || state == PanState::Changed) {
        const double trackLength = width() - handleWidth;
        // Only the part not yet applied moves the range. With width 322 the track is 300: a
        // translation of 30 after 15 already applied gives 100 * 15 / 300 = 5 percent.
        const double d = trackLength > 0 ? 100 * (translation - applied_) / trackLength : 0;
        // The bubbles take the handles' places of the last layout; their times the new positions.
        const double leftX = leftView_->x();
        const double rightX = rightView_->x();
        const double currentX = currentView_->x();
        switch (part) {
        case Part::Left:
            range_.moveLeft(d);
            // The bubble lies at a fixed offset from the handle's last laid-out x: a left handle
            // at 150 puts its 60-wide bubble at 141.
            showBubble(part, leftX - 9, stringFromTime(leftValue()));
            break;
        case Part::Right:
            range_.moveRight(d);
            showBubble(part, rightX - 29, stringFromTime(rightValue()));
            break;
        case Part::Current:
            range_.moveValue(d);
            showBubble(part, currentX - 20, stringFromTime(value()));
            break;
        case Part::Middle:
            // applied_ is not updated on this path, so the next report's d again holds everything
            // since the last move that took.
            if (!range_.moveRange(d)) {
                // Held against a limit: the drag's translation is kept and nothing is reported.
                popoverFrame();
                layoutParts();
                return;
            }
            popoverFrame();
            break;
        }
        // Recorded after a successful move so the next report adds only what is new.
        applied_ = translation;
        layoutParts();
        notifyDelegate();
        return;
    }
    // Only Ended hides the bubble and reports. A left or middle drag asks to play from the start,
    // a right drag from near the end, and a current drag passes both flags false.
    if (state == PanState::Ended) {
        hidePopover(part);
        if (auto *receiver = delegate())
            receiver->trimControlDidChangeValue(this, part == Part::Left || part == Part::Middle, part == Part::Right);
    }
}

void ZelTrimControl::popoverFrame()
{
    // Sets the current position to itself, so TrimRange's setter rules apply to it once the range
    // has moved.
    range_.setValue(range_.value());
    const double leftX = leftView_->x();
    // Centres the 126-wide bubble near the middle of the handles: left x 100 and right x 200 give
    // 100 - 54 + 50 = 96.
    const double x = leftX - 54 + std::floor((rightView_->x() - leftX) / 2);
    showBubble(Part::Middle, x, stringFromTime(leftValue()) + " - " + stringFromTime(rightValue()));
}

void ZelTrimControl::showBubble(Part part, double x, const QString &text)
{
    // A reference into the array, so a bubble made here is kept for the next call.
    QPointer<ZelTrimPopover> &bubble = bubbles_[int(part)];
    // The bubbles float above the control, outside its bounds: they lie on the window.
    if (!bubble) {
        bubble = new ZelTrimPopover(window());
        bubble->setGraphicsEffect(new QGraphicsOpacityEffect(bubble));
    }
    // Shown bubbles are only faded, never hidden, so each show restores full opacity.
    static_cast<QGraphicsOpacityEffect *>(bubble->graphicsEffect())->setOpacity(1);
    // bubbleY equals minus bubbleHeight, so the bubble's bottom edge rests on the control's top
    // edge in window coordinates.
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    ui::setFrame(bubble, origin.x() + x, origin.y() + bubbleY, bubbleWidths[int(part)], bubbleHeight);
    bubble->setText(text);
    bubble->show();
    bubble->raise();
}

void ZelTrimControl::hidePopover(Part part)
{
    ZelTrimPopover *bubble = bubbles_[int(part)];
    if (!bubble)
        return;
    auto *effect = static_cast<QGraphicsOpacityEffect *>(bubble->graphicsEffect());
    const double from = effect->opacity();
    // Fades from the current opacity, so a bubble already partly faded continues from there; it
    // stays shown at opacity 0.
    Animation::run(bubble, 0.3, [effect, from](double progress) { effect->setOpacity(from * (1 - progress)); });
}

void ZelTrimControl::notifyDelegate()
{
    if (auto *receiver = delegate())
        receiver->trimControlDidChangeLeftValue(this, float(leftValue()), float(rightValue()));
}
