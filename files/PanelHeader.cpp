/*
 * Builds a panel header as one tagged Button holding two bold labels and a white line at its foot.
 * boldLabel sets the shared font, alignment and shrink-to-fit, and make places each part in the
 * header's own coordinates.
 */
#include "files/PanelHeader.h"

#include "common/Helper.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace panelheader {

namespace {

Label *boldLabel(QWidget *parent, const QString &text, int pixelSize, Qt::Alignment alignment, const QColor &color)
{
    auto *label = new Label(parent);
    QFont font;
    font.setBold(true);
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setTextColor(color);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(text);
    ui::setTouchesEnabled(label, false);
    return label;
}

} // namespace

Button *make(QWidget *parent, int width, int section, const QString &title, const QString &action, int rightX,
             int rightWidth, bool alignRight, int actionPixelSize)
{
    const Helper &helper = Helper::shared();
    auto *header = new Button(parent);
    header->setTag(section);
    header->setBackgroundColor(helper.groupHeaderBackgroundColor());
    ui::setFrame(header, 0, 0, width, height);
    // The title starts 10 pixels in and stops 43 short of the right edge (width - 53); e.g. a
    // 300-wide header gives a 247-wide title at x 10.
    ui::setFrame(boldLabel(header, title, 16, Qt::AlignLeft, Qt::black), 10, 3, width - 53, 23);
    ui::setFrame(boldLabel(header, action, actionPixelSize, alignRight ? Qt::AlignRight : Qt::AlignHCenter,
                           helper.tintColor()),
                 rightX, 2, rightWidth, 23);
    QWidget *line = ui::makeView(header, Qt::white);
    // The line is the header's last pixel row, at y 29 for the height of 30.
    ui::setFrame(line, 0, height - 1, width, 1);
    return header;
}

} // namespace panelheader
