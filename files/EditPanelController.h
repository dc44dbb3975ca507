#pragma once

#include "platform/ui/ViewController.h"

#include <string>

class Button;
class PanelTable;

// What the join and mix panels share: a table under a header that is the OK button, rebuilt
// whenever the panel's size or records change. OK reports done(). Main thread.
class EditPanelController : public ViewController {
    Q_OBJECT
public:
    PanelTable *tableView() const { return table_; }
    void okAction() { emit done(); }

signals:
    void done();

protected:
    void loadView() override;
    void viewWillLayoutSubviews() override { reloadData(); }
    virtual void reloadData() = 0;
    // The header: the title at the left, "OK" at the right.
    Button *makeOkHeader(const std::string &title);

    PanelTable *table_ = nullptr;
};
