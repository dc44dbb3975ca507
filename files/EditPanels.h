#pragma once

#include "store/RecordItem.h"

#include <string>
#include <vector>

// The join panel's state without widgets: the records in the order they are to be joined. The
// user reorders them; the first is the join's base (its format and name). The file list screen
// starts the join with editjobs::unionStart() and the edit job runner.
class UnionPanel {
public:
    void setItemList(RecordItem::List items) { itemList_ = std::move(items); }
    const RecordItem::List &itemList() const { return itemList_; }
    // Takes the record at row from out and inserts it at row to.
    void moveRow(int from, int to);
    // "Join → 3 Recordings": the action's word, the separator and the count.
    std::string headerTitle() const;

private:
    RecordItem::List itemList_;
};

// The mix panel's state without widgets: the records in the order given, each with a volume
// from 0.1 to 1.0 (a stepper's 10 to 100 percent), all 1.0 at first. The file list screen
// starts the mix with editjobs::mergerStart() and the edit job runner.
class MergerPanel {
public:
    void setItemList(RecordItem::List items);
    const RecordItem::List &itemList() const { return itemList_; }
    const std::vector<float> &paramList() const { return paramList_; }
    // A row's stepper moved to value (percent).
    void volumeDidChange(int row, double value);
    // What a row's stepper shows (percent).
    double stepperValue(int row) const { return paramList_.at(row) * 100; }
    std::string headerTitle() const;

private:
    RecordItem::List itemList_;
    std::vector<float> paramList_;
};

// The stepper of a mix row: 10 to 100 percent in steps of 10.
struct MixStepper {
    static constexpr double minimum = 10;
    static constexpr double maximum = 100;
    static constexpr double step = 10;
};
