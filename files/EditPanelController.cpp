/*
 * Builds the panel's table as its view and makes the OK header, whose button calls okAction and so
 * emits done().
 */
#include "files/EditPanelController.h"

#include "files/PanelHeader.h"
#include "files/PanelTable.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

void EditPanelController::loadView()
{
    table_ = new PanelTable();
    setView(table_);
}

Button *EditPanelController::makeOkHeader(const std::string &title)
{
    // The header takes the table's current width, so it can only be made after loadView has set
    // table_.
    const int width = table_->width();
    Button *header = panelheader::make(nullptr, width, 0, QString::fromStdString(title), ui::text("OK"), width - 70, 60,
                                       true, 16);
    header->addTarget([this] { okAction(); });
    return header;
}
