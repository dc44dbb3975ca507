#include "platform/ui/Images.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <unordered_map>

QPixmap Images::named(const std::string &name)
{
    static std::unordered_map<std::string, QPixmap> cache;
    if (const auto it = cache.find(name); it != cache.end())
        return it->second;
    QPixmap pixmap;
    if (!pixmap.load(QString::fromStdString(Paths::resource("images/" + name))))
        Log::write("Could not load image %@", {name});
    cache.emplace(name, pixmap);
    return pixmap;
}
