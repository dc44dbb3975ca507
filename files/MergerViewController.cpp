/*
 * Builds the mix panel's rows and keeps their steppers tied to the MergerPanel. setItemList hands
 * the records to panel_. reloadData makes one cell per record with the panel's stepper value and
 * puts the cells in the table's single section under an OK header. Each cell's volume signal is
 * found by pointer among the table's rows and passed to panel_.volumeDidChange by index, so a cell
 * the table no longer holds changes nothing.
 */
#include "files/MergerViewController.h"

#include "files/PanelRows.h"
#include "files/PanelTable.h"
#include "files/ZelStepperControl.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <algorithm>

MergerTableViewCell::MergerTableViewCell(QWidget *parent)
    : QWidget(parent), textLabel_(panelrows::nameLabel(this, QString())),
      imageView_(new ImageView("Volume.png", this)), stepper_(new ZelStepperControl(this))
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    imageView_->setContentMode(ImageView::ContentMode::Center);
    // The stepper's range and step come from MixStepper; 100 holds only until reloadData sets the
    // panel's own value for the row.
    stepper_->setMinimumValue(MixStepper::minimum);
    stepper_->setMaximumValue(MixStepper::maximum);
    stepper_->setStepValue(MixStepper::step);
    stepper_->setValue(100);
    connect(stepper_, &Stepper::valueChanged, this,
            [this](double value) { emit mergerTableViewCellVolumeDidChange(this, float(value)); });
}

void MergerTableViewCell::resizeEvent(QResizeEvent *)
{
    // The name in the upper half, the icon under it, the stepper centred on the lower half.
    const double w = width(), h = height();
    const double iconX = 15, iconWidth = 29;
    // The stepper keeps its own size and sits 10 pixels from the right edge, and the name fills
    // the width left of it less a 10-pixel gap; e.g. a 320-wide cell with a 94-wide stepper gives
    // stepperX 216 and a 191-wide label.
    const double stepperX = w - stepper_->width() - 10;
    ui::setFrame(textLabel_, iconX, 0, stepperX - iconX - 10, h / 2);
    ui::setFrame(imageView_, iconX, h / 2, iconWidth, h / 2);
    stepper_->move(int(stepperX), int(0.75 * h - stepper_->height() / 2.0));
}

void MergerViewController::setItemList(RecordItem::List items)
{
    panel_.setItemList(std::move(items));
    if (isViewLoaded())
        reloadData();
}

MergerTableViewCell *MergerViewController::cellForRow(int row) const
{
    // Null when there is no table or section, or the row is out of range.
    if (!table_ || table_->sections().empty() || row < 0 || row >= int(table_->sections()[0].rows.size()))
        return nullptr;
    return static_cast<MergerTableViewCell *>(table_->sections()[0].rows[row]);
}

void MergerViewController::reloadData()
{
    view();
    PanelTable::Section section;
    section.header = makeOkHeader(panel_.headerTitle());
    for (int row = 0; row < int(panel_.itemList().size()); ++row) {
        auto *cell = new MergerTableViewCell();
        cell->textLabel()->setText(QString::fromStdString(panel_.itemList()[row]->displayFilemame()));
        cell->stepper()->setValue(panel_.stepperValue(row));
        connect(cell, &MergerTableViewCell::mergerTableViewCellVolumeDidChange, this,
                &MergerViewController::mergerTableViewCellVolumeDidChange);
        section.rows.push_back(cell);
    }
    table_->setSections({section}, rowHeight);
}

void MergerViewController::mergerTableViewCellVolumeDidChange(MergerTableViewCell *cell, float value)
{
    const auto &rows = table_->sections().at(0).rows;
    const auto found = std::find(rows.begin(), rows.end(), cell);
    if (found != rows.end())
        panel_.volumeDidChange(int(found - rows.begin()), value);
}
