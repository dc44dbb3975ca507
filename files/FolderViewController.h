#pragma once

#include "files/FolderPicker.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

class PanelTable;

// The folder picker: the Documents root ("/") and its folders under "App", and with a cloud
// container the iCloud root and its folders under "iCloud", less the folders the owner leaves
// out. Choosing a row reports didSelectFolder (the tree's root for "/"); it closes nothing. A
// section's header ("+") asks for a new folder's name ("EnterNewName"); a name that cleans to
// nothing ends there silently. Otherwise willAddFolder(section) comes first (the owner
// remembers its list's rows), then either the folder is made in that section's root and
// didAddFolder(folder) follows, or the store refuses ("Inbox", a taken name, no directory) and
// didNotAddFolder(section) follows, so that the owner forgets the rows it remembered. No
// message is shown for a refusal. Main thread.
class FolderViewController : public ViewController {
    Q_OBJECT
public:
    // Set before the view loads.
    void setNotDisplayFolder(RecordItem::List folders) { picker_.setNotDisplayFolder(std::move(folders)); }
    const FolderPicker &picker() const { return picker_; }
    void reloadData();
    // The header's action: the name alert for a new folder in the section.
    void addFolder(int section);
    // The row's action.
    void selectRow(int section, int row);
    PanelTable *tableView() const { return table_; }
    AlertView *inputAlert() const { return inputAlert_; }

    static constexpr int rowHeight = 44;

signals:
    void didSelectFolder(const RecordItem::Ptr &folder);
    void willAddFolder(int section);
    void didAddFolder(const RecordItem::Ptr &folder);
    void didNotAddFolder(int section);

protected:
    void loadView() override;
    void viewDidLoad() override { reloadData(); }
    void viewWillLayoutSubviews() override { showSections(); }

private:
    void showSections();
    void alertDidDismiss(int buttonIndex, int section, const QString &typed);

    FolderPicker picker_;
    PanelTable *table_ = nullptr;
    QPointer<AlertView> inputAlert_;
};
