/*
 * Keeps the join and mix panels' record lists: the join's order can be changed row by row, and the
 * mix keeps one volume per record; both titles are built from the action's word and the record
 * count.
 */
#include "files/EditPanels.h"

#include "platform/core/LocalizedStrings.h"
#include "store/RecordManager.h"

namespace {

std::string headerTitle(const char *actionKey, size_t count)
{
    return localized(actionKey) + RecordManager::componentsSeparator() +
           LocalizedStrings::format("FormatRecordsCount", {std::to_string(count)});
}

} // namespace

void UnionPanel::moveRow(int from, int to)
{
    // Rows outside the list leave it unchanged; with [A, B, C], from 0 to 2 erases A to give [B,
    // C], then inserts at 2 to give [B, C, A].
    if (from < 0 || to < 0 || from >= int(itemList_.size()) || to >= int(itemList_.size()))
        return;
    RecordItem::Ptr item = itemList_[from];
    itemList_.erase(itemList_.begin() + from);
    itemList_.insert(itemList_.begin() + to, std::move(item));
}

std::string UnionPanel::headerTitle() const
{
    return ::headerTitle("JoinAction", itemList_.size());
}

void MergerPanel::setItemList(RecordItem::List items)
{
    itemList_ = std::move(items);
    // Every new list drops the earlier volumes and starts each record at 1.0.
    paramList_.assign(itemList_.size(), 1.0f);
}

void MergerPanel::volumeDidChange(int row, double value)
{
    // A stepper at 50 percent stores 0.5; rows outside the list are ignored.
    if (row >= 0 && row < int(paramList_.size()))
        paramList_[row] = float(value / 100);
}

std::string MergerPanel::headerTitle() const
{
    return ::headerTitle("MixAction", itemList_.size());
}
