#pragma once

#include "files/EditPanels.h"
#include "files/EditPanelController.h"

// The join panel: the selected recordings in join order, each row with a reorder control (drag
// it up or down; no row is selected), under a header that is the OK button. OK reports done();
// the file list screen then closes the popover and starts the join with itemList(). Main thread.
class UnionViewController : public EditPanelController {
    Q_OBJECT
public:
    void setItemList(RecordItem::List items);
    const RecordItem::List &itemList() const { return panel_.itemList(); }
    // The move a reorder control makes: the record at row from goes to row to.
    void moveRow(int from, int to);

    static constexpr int rowHeight = 44;

protected:
    void reloadData() override;

private:
    UnionPanel panel_;
};
