/*
 * Shows the FolderPicker's sections in a PanelTable, with one "+" header per section and one
 * button row per folder. A row tap goes through selectRow to didSelectFolder. A "+" opens a
 * text-input alert, and alertDidDismiss turns its answer into a new folder and the add signals.
 * showSections rebuilds every header and row on each layout pass, using the table's current width.
 */
#include "files/FolderViewController.h"

#include "files/PanelHeader.h"
#include "files/PanelRows.h"
#include "files/PanelTable.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QLineEdit>

void FolderViewController::loadView()
{
    table_ = new PanelTable();
    setView(table_);
}

void FolderViewController::reloadData()
{
    // Calling view() loads the view first, so table_ exists before showSections reads its width.
    view();
    picker_.reloadData();
    showSections();
}

void FolderViewController::showSections()
{
    const int width = table_->width();
    std::vector<PanelTable::Section> sections;
    for (int index = 0; index < int(picker_.groupList().size()); ++index) {
        PanelTable::Section section;
        auto *header = panelheader::make(nullptr, width, index, ui::text(FolderPicker::titleKeyForSection(index)), "+",
                                         width - 33, 23, false, 20);
        // The index and row are captured by value, and folderAt looks them up in groupList at tap
        // time.
        header->addTarget([this, index] { addFolder(index); });
        section.header = header;
        const auto &entries = picker_.groupList()[index];
        for (int row = 0; row < int(entries.size()); ++row) {
            auto *cell = new Button();
            cell->setBackgroundColor(Qt::white);
            auto *icon = new ImageView("Folder.png", cell);
            icon->setContentMode(ImageView::ContentMode::Center);
            // The icon ignores touches so that taps reach the cell button.
            ui::setTouchesEnabled(icon, false);
            ui::setFrame(icon, 10, 0, 30, rowHeight);
            ui::setFrame(panelrows::nameLabel(cell, QString::fromStdString(entries[row]->displayFilemame())), 50, 0,
                         width - 60, rowHeight);
            cell->addTarget([this, index, row] { selectRow(index, row); });
            section.rows.push_back(cell);
        }
        sections.push_back(std::move(section));
    }
    table_->setSections(std::move(sections), rowHeight);
}

void FolderViewController::selectRow(int section, int row)
{
    emit didSelectFolder(picker_.folderAt(section, row));
}

void FolderViewController::addFolder(int section)
{
    // Only one name alert exists at a time; a "+" tap while it lives is ignored.
    if (inputAlert_)
        return;
    inputAlert_ = new AlertView(ui::text("EnterNewName"), QString(), ui::text("Cancel"), {ui::text("OK")});
    inputAlert_->setTag(1);
    inputAlert_->setStyle(AlertView::Style::PlainTextInput);
    inputAlert_->textField()->setClearButtonEnabled(true);
    // The QPointer guards the text-field read: if the alert is gone when the handler runs, an
    // empty text is passed instead.
    QPointer<AlertView> alert = inputAlert_;
    connect(inputAlert_, &AlertView::didDismiss, this, [this, alert, section](int buttonIndex) {
        alertDidDismiss(buttonIndex, section, alert ? alert->textField()->text() : QString());
    });
    inputAlert_->show();
}

void FolderViewController::alertDidDismiss(int buttonIndex, int section, const QString &typed)
{
    // Only index 1, the first button after Cancel, goes on to make a folder.
    if (buttonIndex != 1)
        return;
    const std::string name = FolderPicker::cleanedName(typed.toStdString());
    if (name.empty())
        return;
    // This is sent before the store is asked, and exactly one of didAddFolder or didNotAddFolder
    // follows it.
    emit willAddFolder(section);
    if (RecordItem::Ptr folder = picker_.addFolder(name, section)) {
        // The picker reloaded its sections on success, so the table is rebuilt to show the new
        // folder.
        showSections();
        emit didAddFolder(folder);
    } else {
        emit didNotAddFolder(section);
    }
}
