#include "files/TrimMode.h"

#include "engine/Player.h"
#include "files/FileListTableViewController.h"
#include "files/FileListViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"

#include <algorithm>

TrimMode::TrimMode(FileListViewController &screen, EditJobRunner &runner) : screen_(screen), runner_(runner)
{
    panel_.setDelegate(this, this);
    screen_.setTrimPanel(&panel_);
    screen_.hooks().leaveTrimMode = [this](FileListViewController &) { cancelTrim(); };
}

TrimMode::~TrimMode()
{
    screen_.hooks().leaveTrimMode = nullptr;
    screen_.setTrimPanel(nullptr);
}

bool TrimMode::isTrimming() const
{
    return panel_.isShown();
}

bool TrimMode::hasSelection() const
{
    return screen_.current() && screen_.current()->tableView()->indexPathForSelectedRow().isValid();
}

void TrimMode::trim()
{
    cancelTrim();
    Player *player = screen_.currentPlayer();
    // A player without a length gives the handles nothing to stand for.
    if (!player || !(player->duration() > 0))
        return;
    panel_.setDuration(player->duration());
    QWidget *container = screen_.trimContainer();
    panel_.view()->setParent(container);
    panel_.layoutToWidth(container->width());
    panel_.view()->show();
    moveControls(panel_.view());
    screen_.bottomView()->hide();
    container->show();
    screen_.bringControlToFront();
}

void TrimMode::cancelTrim()
{
    if (!isTrimming())
        return;
    if (Player *player = screen_.currentPlayer())
        panel_.setDuration(player->duration());
    panel_.view()->setParent(nullptr);
    moveControls(screen_.bottomView());
    screen_.bottomView()->show();
    screen_.trimContainer()->hide();
    screen_.bringControlToFront();
}

void TrimMode::moveControls(QWidget *barSide)
{
    // The panel has the bar's frame, so a control keeps its frame wherever it goes.
    const double width = Screen::bounds().width();
    QWidget *screenView = screen_.view();
    const auto move = [](QWidget *control, QWidget *parent) {
        if (!control)
            return;
        const bool visible = control->isVisibleTo(control->parentWidget());
        const QRect frame = control->geometry();
        control->setParent(parent);
        control->setGeometry(frame);
        control->setVisible(visible);
    };
    if (width > 320) {
        move(screen_.playButton(), barSide);
        move(screen_.pauseButton(), barSide);
    }
    for (QWidget *skip : {static_cast<QWidget *>(screen_.minusSecButton()), static_cast<QWidget *>(screen_.plusSecButton())})
        move(skip, width <= 414 ? screenView : barSide);
    for (QWidget *other : {static_cast<QWidget *>(screen_.speedButton()), static_cast<QWidget *>(screen_.loopButton()),
                           static_cast<QWidget *>(screen_.speakerButton())})
        move(other, width > 414 ? barSide : screenView);
}

void TrimMode::trimViewControllerCancel(TrimViewController *)
{
    cancelTrim();
}

void TrimMode::trimViewControllerDone(TrimViewController *)
{
    FileListTableViewController *level = screen_.current();
    const RecordItem::Ptr record = screen_.currentItem();
    if (!level || !record)
        return;
    level->session().resetPlaying();
    if (auto job = editjobs::trim(record, panel_.startTime(), panel_.endTime()))
        runner_.editor(std::move(*job));
}

void TrimMode::trimViewControllerValueWillChange(TrimViewController *)
{
    if (hasSelection())
        screen_.current()->session().pausePlay(false);
}

void TrimMode::trimViewControllerValueDidiChange(TrimViewController *, bool playLeft, bool playRight)
{
    if (!hasSelection())
        return;
    FileListSession &list = screen_.current()->session();
    list.startPlay();
    const double start = panel_.startTime();
    if (playLeft)
        list.seekTo(start);
    else if (playRight)
        list.seekTo(std::max(panel_.endTime() - screen_.stepSeconds(), start));
    else
        list.seekTo(panel_.currentTime());
}
