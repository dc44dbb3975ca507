/*
 * Builds and lays out the passcode screens' text fields. The constructor sets the text colours.
 * makePasscodeField applies type 0 and then the secure-entry settings. The type that
 * setupTextFieldWithType stores then drives the background insets, the icon area and the text
 * rectangle.
 */
#include "lock/ZelTextField.h"

#include "common/Helper.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Images.h"
#include "platform/ui/View.h"

ZelTextField::ZelTextField(QWidget *parent) : TextField(parent)
{
    // Light text on the dark field images.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(150, 160, 170));
    setPalette(palette);
}

ZelTextField *ZelTextField::makePasscodeField(const std::string &iconName, const char *placeholderKey,
                                              ReturnKey returnKey, QWidget *parent)
{
    auto *field = new ZelTextField(parent);
    field->setupTextFieldWithType(0, iconName);
    QFont font;
    font.setPixelSize(14);
    field->setFont(font);
    field->setSecureTextEntry(true);
    field->setClearsOnBeginEditing(true);
    field->setClearButtonEnabled(true);
    field->setPlaceholderText(ui::text(placeholderKey));
    field->setReturnKeyType(returnKey);
    return field;
}

QMargins ZelTextField::edgeInsetsForType(int type)
{
    // QMargins takes left, top, right, bottom.
    return type == 1 ? QMargins(13, 13, 13, 13) : QMargins(44, 10, 20, 10);
}

std::string ZelTextField::backgroundImageNameForType(int type)
{
    return type == 1 ? "round_textfield" : "text_field";
}

QRectF ZelTextField::iconImageViewRectForType(int type) const
{
    // Type 1 takes twice its left inset, 2 × 13 = 26 points. Every other type takes 44.
    const double width = type == 1 ? 2 * edgeInsetsForType(type).left() : 44;
    return QRectF(0, 0, width, height());
}

void ZelTextField::setupTextFieldWithType(int type, const std::string &iconName)
{
    const QMargins insets = edgeInsetsForType(type);
    // The icon rectangle uses height() as it stands at this call, so a field set up before its
    // first layout gets an icon area of that earlier height.
    const QRectF iconRect = iconImageViewRectForType(type);
    type_ = type;
    setBackgroundImage(Images::named(backgroundImageNameForType(type)), insets);
    auto *icon = new ImageView(iconName, nullptr);
    icon->setGeometry(iconRect.toRect());
    icon->setContentMode(ImageView::ContentMode::Center);
    setLeftView(icon);
    update();
}

QRectF ZelTextField::textRectForBounds(const QRectF &bounds) const
{
    const double left = edgeInsetsForType(type_).left();
    const bool from7 = Helper::shared().osVersion() >= 7;
    // The text starts 10 points past the left inset, and its width always loses 80 points whatever
    // the type. For example, with type 0, bounds 300×44 and an OS version of 7 or more, this gives
    // (54, 12, 220, 20); below 7 the top inset is 8 and the height loses 12.
    return QRectF(bounds.x() + left + 10, bounds.y() + (from7 ? 12 : 8), bounds.width() - 80,
                  bounds.height() - (from7 ? 24 : 12));
}
