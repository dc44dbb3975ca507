#pragma once

#include "platform/ui/TableView.h"

class CustomTableViewCell;

class CustomTableViewCellDelegate {
public:
    virtual ~CustomTableViewCellDelegate() = default;
    // The icon of the cell (its image button: from the left edge to the text) was tapped.
    virtual void customTableViewCellImageTaped(const CustomTableViewCell &) {}
};

// A list row in the subtitle style whose icon is a button: a tap on it reports
// customTableViewCellImageTaped instead of selecting the row. The table draws rows from
// descriptions, so a cell is made for the row it stands for and names that row.
class CustomTableViewCell : public TableViewCell {
public:
    CustomTableViewCell(IndexPath indexPath, CustomTableViewCellDelegate *delegate)
        : indexPath_(indexPath), delegate_(delegate)
    {
    }

    IndexPath indexPath() const { return indexPath_; }
    // The image button's action.
    void imageTaped() const
    {
        if (delegate_)
            delegate_->customTableViewCellImageTaped(*this);
    }

private:
    IndexPath indexPath_;
    CustomTableViewCellDelegate *delegate_;
};
