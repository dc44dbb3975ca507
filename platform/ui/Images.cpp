/*
 * Loads bundle images through a process-wide cache keyed by the name as given.
 */
#include "platform/ui/Images.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <unordered_map>

QPixmap Images::named(const std::string &name)
{
    static std::unordered_map<std::string, QPixmap> cache;
    if (const auto it = cache.find(name); it != cache.end())
        return it->second;
    // A name without an extension is a PNG file.
    const std::string file = name.find('.') == std::string::npos ? name + ".png" : name;
    QPixmap pixmap;
    if (!pixmap.load(QString::fromStdString(Paths::resource("images/" + file))))
        Log::write("Could not load image %@", {name});
    // Failed loads are cached too, as null pixmaps, so a missing image is looked for and logged
    // only once.
    cache.emplace(name, pixmap);
    return pixmap;
}
