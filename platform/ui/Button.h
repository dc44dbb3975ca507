#pragma once

#include "platform/ui/ImageView.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <functional>
#include <map>
#include <string>

// A tappable view with an integer tag, an image and a title per state, and target/action:
// addTarget() runs the action on every tap that ends inside (touch up inside). Screens keep
// small state in tags (1 on, 0 off). A disabled button takes taps but does nothing with them; a
// button whose touches are off (ui::setTouchesEnabled) lets them through to the views behind.
class Button : public QAbstractButton {
    Q_OBJECT
public:
    enum class State { Normal, Highlighted, Disabled };

    // The platform's own round symbol buttons: a plus in a circle, an "i" in a circle.
    enum class SystemType { ContactAdd, DetailDisclosure };

    explicit Button(QWidget *parent = nullptr);
    static Button *system(SystemType type, QWidget *parent = nullptr);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    void addTarget(std::function<void()> action);

    // A bundle image by name, or a pixmap; a state without its own uses the normal one.
    void setImage(const std::string &name, State state = State::Normal);
    void setImage(const QPixmap &image, State state = State::Normal);
    QPixmap image(State state = State::Normal) const;
    // The bundle name of the normal image, "" when none or set as a pixmap.
    const std::string &imageName() const { return imageName_; }
    void setImageContentMode(ImageView::ContentMode mode);

    void setTitle(const QString &title);
    QString title() const { return text(); }
    void setTitleColor(const QColor &color, State state = State::Normal);
    // The title colour set for the state, else the normal one.
    QColor titleColor(State state = State::Normal) const;
    void setTitleFont(const QFont &font);
    void setTitleInsets(double left, double right);
    void setAdjustsTitleToFitWidth(bool adjusts);

    void setBackgroundColor(const QColor &color);
    void setBorder(const QColor &color, double width);

    State state() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int tag_ = 0;
    std::map<State, QPixmap> images_;
    std::map<State, QColor> titleColors_;
    std::string imageName_;
    ImageView::ContentMode imageMode_ = ImageView::ContentMode::Center;
    QFont titleFont_;
    double insetLeft_ = 0;
    double insetRight_ = 0;
    bool titleShrinks_ = false;
    QColor background_ = Qt::transparent;
    QColor border_ = Qt::transparent;
    double borderWidth_ = 0;
};
