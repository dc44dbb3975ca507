#pragma once

#include <QPixmap>
#include <string>

// Bundle images by file name ("Record.png"; a name without an extension is a PNG file), loaded
// once from resources/images and kept for the life of the process. A missing image is logged
// once and answers a null pixmap, which every view draws as nothing. Main thread only, like
// the views that show them.
class Images {
public:
    static QPixmap named(const std::string &name);
};
