#include "lock/Overlay.h"

#include "common/Helper.h"

namespace overlay {

std::optional<QSizeF> fillSuperview(QWidget *overlay, std::initializer_list<QWidget *> fullSize)
{
    const QWidget *root = overlay->parentWidget();
    if (!root)
        return std::nullopt;
    overlay->setGeometry(root->rect());
    for (QWidget *view : fullSize)
        view->setGeometry(root->rect());
    return QSizeF(root->size());
}

double blockTop(double height)
{
    // Below the status bar, which the layouts leave room for from system 7 on.
    return (height - 480) / 2 + (Helper::shared().osVersion() >= 7 ? 20 : 0);
}

} // namespace overlay
