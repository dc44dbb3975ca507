#pragma once

#include "files/EditPanels.h"
#include "files/EditPanelController.h"

#include <QWidget>

class ImageView;
class Label;
class ZelStepperControl;

// A row of the mix panel: the record's name over a volume icon, and a stepper of 10 to 100
// percent that reports mergerTableViewCellVolumeDidChange(cell, value).
class MergerTableViewCell : public QWidget {
    Q_OBJECT
public:
    explicit MergerTableViewCell(QWidget *parent = nullptr);

    Label *textLabel() const { return textLabel_; }
    ZelStepperControl *stepper() const { return stepper_; }

signals:
    void mergerTableViewCellVolumeDidChange(MergerTableViewCell *cell, float value);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Label *textLabel_;
    ImageView *imageView_;
    ZelStepperControl *stepper_;
};

// The mix panel: one row per selected recording with its volume stepper (all at 100 at first),
// under a header that is the OK button. OK reports done(); the file list screen then closes the
// popover and starts the mix with itemList() and paramList(). Main thread.
class MergerViewController : public EditPanelController {
    Q_OBJECT
public:
    void setItemList(RecordItem::List items);
    const RecordItem::List &itemList() const { return panel_.itemList(); }
    const std::vector<float> &paramList() const { return panel_.paramList(); }
    MergerTableViewCell *cellForRow(int row) const;

    static constexpr int rowHeight = 58;

protected:
    void reloadData() override;

private:
    void mergerTableViewCellVolumeDidChange(MergerTableViewCell *cell, float value);

    MergerPanel panel_;
};
