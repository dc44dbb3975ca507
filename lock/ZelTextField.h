#pragma once

#include "platform/ui/TextField.h"

#include <QMargins>
#include <QRectF>
#include <string>

// The text field of the passcode screens: a stretchable background image and a left icon, in
// two looks. Type 0 is the plain look ("text_field", a 44-point icon area), type 1 the round
// one ("round_textfield", 26 points); any type but 1 behaves as 0.
class ZelTextField : public TextField {
    Q_OBJECT
public:
    explicit ZelTextField(QWidget *parent = nullptr);
    // The passcode screens' field: type 0 with the icon, the system font of size 14, secure
    // entry, emptied when editing begins, the clear button, the placeholder's localized key.
    static ZelTextField *makePasscodeField(const std::string &iconName, const char *placeholderKey, ReturnKey returnKey,
                                           QWidget *parent = nullptr);

    int type() const { return type_; }
    // Stores the type, sets the background and the left icon (centred in the icon area, as
    // high as the field is now).
    void setupTextFieldWithType(int type, const std::string &iconName);

    static QMargins edgeInsetsForType(int type);
    static std::string backgroundImageNameForType(int type);
    QRectF iconImageViewRectForType(int type) const;

    QRectF textRectForBounds(const QRectF &bounds) const override;
    QRectF editingRectForBounds(const QRectF &bounds) const override { return textRectForBounds(bounds); }

private:
    int type_ = 0;
};
