/*
 * A push button that paints its own background, state image, centred title and border in place of
 * the style's look. Images and title colours are kept per state in maps, with the normal entry as
 * the fallback for pressed and disabled; the paint dims or darkens that fallback. state() derives
 * the state from the enabled and down flags on each paint, and the setters store a value and
 * schedule a repaint.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Images.h"
#include "platform/ui/Label.h"

#include <QPainter>

Button::Button(QWidget *parent) : QAbstractButton(parent)
{
    titleFont_.setPixelSize(15);
    // The normal title colour must exist: titleColor() falls back to it through at(), which throws
    // when it is missing.
    titleColors_[State::Normal] = Qt::white;
}

Button *Button::system(SystemType type, QWidget *parent)
{
    // The symbol is drawn at twice its 22-point size with a device pixel ratio of 2, so it lays
    // out as 22 by 22 and stays sharp on dense screens.
    constexpr int side = 22;
    QPixmap symbol(side * 2, side * 2);
    symbol.setDevicePixelRatio(2);
    symbol.fill(Qt::transparent);
    QPainter painter(&symbol);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint(0, 122, 255);
    painter.setPen(QPen(tint, 1.5));
    const QRectF circle(1, 1, side - 2, side - 2);
    painter.drawEllipse(circle);
    const QPointF c = circle.center();
    // The plus has arms 5 points long from the centre; the other type draws a short stem below the
    // centre with a filled dot above it.
    if (type == SystemType::ContactAdd) {
        painter.drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - 5), QPointF(c.x(), c.y() + 5));
    } else {
        painter.drawLine(QPointF(c.x(), c.y() - 1), QPointF(c.x(), c.y() + 5));
        painter.setBrush(tint);
        painter.drawEllipse(QPointF(c.x(), c.y() - 4.5), 0.8, 0.8);
    }
    painter.end();
    auto *button = new Button(parent);
    button->setImage(symbol);
    return button;
}

void Button::addTarget(std::function<void()> action)
{
    // Each call adds another connection, so every action added runs on each click.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void Button::setImage(const std::string &name, State state)
{
    setImage(Images::named(name), state);
    // The name is stored after the pixmap overload, which clears it, so it survives only when the
    // image is set by name.
    if (state == State::Normal)
        imageName_ = name;
}

void Button::setImage(const QPixmap &image, State state)
{
    images_[state] = image;
    if (state == State::Normal)
        imageName_.clear();
    update();
}

QPixmap Button::image(State state) const
{
    // A state's own image counts only when it is not null; otherwise the normal image, or a null
    // pixmap when there is none.
    if (const auto it = images_.find(state); it != images_.end() && !it->second.isNull())
        return it->second;
    const auto normal = images_.find(State::Normal);
    return normal == images_.end() ? QPixmap() : normal->second;
}

void Button::setImageContentMode(ImageView::ContentMode mode)
{
    imageMode_ = mode;
    update();
}

void Button::setTitle(const QString &title)
{
    setText(title);
}

void Button::setTitleColor(const QColor &color, State state)
{
    titleColors_[state] = color;
    update();
}

QColor Button::titleColor(State state) const
{
    const auto found = titleColors_.find(state);
    // A state without its own colour gets the normal one, white unless changed.
    return found != titleColors_.end() ? found->second : titleColors_.at(State::Normal);
}

void Button::setTitleFont(const QFont &font)
{
    titleFont_ = font;
    update();
}

void Button::setTitleInsets(double left, double right)
{
    insetLeft_ = left;
    insetRight_ = right;
    update();
}

void Button::setAdjustsTitleToFitWidth(bool adjusts)
{
    titleShrinks_ = adjusts;
    update();
}

void Button::setBackgroundColor(const QColor &color)
{
    background_ = color;
    update();
}

void Button::setBorder(const QColor &color, double width)
{
    border_ = color;
    borderWidth_ = width;
    update();
}

Button::State Button::state() const
{
    // Disabled wins over pressed, so a disabled button never paints as highlighted.
    if (!isEnabled())
        return State::Disabled;
    if (isDown())
        return State::Highlighted;
    return State::Normal;
}

void Button::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const State current = state();
    if (background_.alpha() > 0)
        painter.fillRect(rect(), background_);

    const QPixmap pixmap = image(current);
    // Whether the state has its own image decides the dimming below, since image() does not tell
    // which one it returned.
    const bool ownImage = images_.count(current) && !images_.at(current).isNull();
    if (!pixmap.isNull()) {
        // Without an image of its own a state dims the normal one, as pressed and disabled
        // buttons do.
        painter.setOpacity(!ownImage && current != State::Normal ? 0.5 : 1.0);
        painter.drawPixmap(ImageView::placement(pixmap.deviceIndependentSize(), rect(), imageMode_), pixmap,
                           pixmap.rect());
        painter.setOpacity(1.0);
    }

    if (!text().isEmpty()) {
        const QRectF area = QRectF(rect()).adjusted(insetLeft_, 0, -insetRight_, 0);
        const QColor color = titleColor(current);
        // A pressed button without its own title colour darkens the normal one.
        painter.setPen(current == State::Highlighted && !titleColors_.count(current) ? color.darker(150) : color);
        // When shrinking is on, the font comes from Label::fitted for the inset area's width.
        painter.setFont(titleShrinks_ ? Label::fitted(titleFont_, text(), area.width(), 0.25) : titleFont_);
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text());
    }

    // The border goes last, over image and title. Inset by half its width, the stroke lies wholly
    // inside the button; with antialiasing off its edges are not blended.
    if (borderWidth_ > 0 && border_.alpha() > 0) {
        QPen pen(border_, borderWidth_);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double half = borderWidth_ / 2;
        painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }
}
