#include "wifi/MyHTTPConnection.h"

#include "common/Helper.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "store/RecordManager.h"
#include "wifi/HTTPFileResponse.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

#include <algorithm>
#include <cctype>
#include <climits>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

// The pieces of a page, in the order they are put together.
constexpr const char *tableStart = R"(<table cellpadding="10" cellspacing="0" border="0" width="100%">)";
constexpr const char *headerStart = R"(<tr><td width="30px">)";
constexpr const char *linkStart = R"(<a href="/)";
constexpr const char *keyMark = "?";
constexpr const char *backLinkEnd = R"("><img src="ArrowLeftAction.png" border="0" width="24" height="24" /></a>)";
constexpr const char *cellEnd = "</td>";
constexpr const char *headerTextStart = R"(<td><font color="#999999"><strong>)";
constexpr const char *headerEnd = R"(</strong></font></td><td></td></tr>)";
constexpr const char *rowStart = R"(<tr><td width="30px" align="left">)";
constexpr const char *folderIcon = R"(<img src="Folder.png" border="0" width="30" height="30" />)";
constexpr const char *playedIcon = R"(<img src="SmallPlay.png" border="0" width="30" height="30" />)";
constexpr const char *newIcon = R"(<img src="New.png" border="0" width="30" height="30" />)";
constexpr const char *nameStart = R"(<td><hr width="100%" /><font color="#000000">)";
constexpr const char *introStart = R"(</font><br /><font color="#999999">)";
constexpr const char *notLoaded = "...";
constexpr const char *introEnd = R"(</font></td><td align="right">)";
constexpr const char *downLinkStart = R"(<a href=")";
constexpr const char *downLinkEnd = R"("><img src="Down.png" border="0" width="30" height="30" /></a>)";
constexpr const char *rowEnd = "</td></tr>";
constexpr const char *spacerRow = "<tr><td> </td></tr>";
constexpr const char *tableEnd = "</table>";

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        pieces.push_back(text.substr(start, at - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Percent-escapes decoded; none when an escape is malformed.
std::optional<std::string> percentDecoded(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        out += char(high * 16 + low);
        i += 2;
    }
    return out;
}

// A piece of the request decoded as a document path is: its last component, or empty when it
// names no plain file.
std::string decodedPiece(const std::string &raw)
{
    const auto decoded = percentDecoded(raw);
    if (!decoded || decoded->find('\0') != std::string::npos)
        return {};
    std::string name = decoded->substr(decoded->rfind('/') + 1);
    return name == "." || name == ".." ? std::string() : name;
}

// A row or section number as the keys write it: digits after optional blanks and sign, text
// that is not a number reading as 0. None for a negative number or one beyond any list.
std::optional<size_t> parseIndex(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX)
            return std::nullopt;
    }
    if (negative && value != 0)
        return std::nullopt;
    return size_t(value);
}


std::string htmlEscaped(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// The child at row of node; none when node is none or leads out of the recordings roots, whose
// children are then never listed.
RecordItem::Ptr childAt(const RecordItem::Ptr &node, std::optional<size_t> row)
{
    if (!node || !row || !RecordManager::isInsideRoots(node->fullPath()))
        return nullptr;
    const RecordItem::List children = node->children();
    return *row < children.size() ? children[*row] : nullptr;
}

// The bundle image of that name, matched without regard to case as the bundle's file system
// of origin does; empty when there is none.
std::string bundleImagePath(const std::string &name)
{
    const QDir images(QString::fromStdString(Paths::resource("images")));
    for (const QString &file : images.entryList(QDir::Files)) {
        if (file.compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
            return images.filePath(file).toStdString();
    }
    return {};
}

// The page template, read once: it ships with the app and does not change while it runs.
const std::string &pageTemplate()
{
    static const std::string text = [] {
        std::ifstream file(Paths::resource("index.html"), std::ios::binary);
        std::ostringstream read;
        read << file.rdbuf();
        return read.str();
    }();
    return text;
}

// The pages built last, by all that a page is made of: the sections listed, the store's
// generation when the build began, the index key the rows' links extend, the title and the
// note. Every change of the store counts a new generation, so a page found here is the page a
// build would make now. A handful of pages are kept; the oldest go first.
class PageCache {
public:
    struct Key {
        uint64_t generation = 0;
        std::vector<const RecordItem *> sections;
        std::string indexKey;
        std::string title;
        std::string note;
        bool operator==(const Key &) const = default;
    };

    static PageCache &shared()
    {
        static PageCache cache;
        return cache;
    }

    std::optional<std::string> find(const Key &key)
    {
        const std::lock_guard lock(mutex_);
        const auto found = std::find_if(pages_.begin(), pages_.end(), [&key](const auto &page) { return page.first == key; });
        return found == pages_.end() ? std::nullopt : std::optional(found->second);
    }
    void keep(Key key, std::string page)
    {
        const std::lock_guard lock(mutex_);
        if (pages_.size() >= kMaxPages)
            pages_.pop_front();
        pages_.emplace_back(std::move(key), std::move(page));
    }

private:
    static constexpr size_t kMaxPages = 16;
    std::mutex mutex_;
    std::deque<std::pair<Key, std::string>> pages_;
};

// The template with "%title%", "%note%" and "%content%" (any case) replaced, in one pass so
// that no inserted text is searched again.
std::string filledTemplate(const std::string &page, const std::vector<std::pair<std::string, std::string>> &values)
{
    const std::string lower = lowercased(page);
    std::string out;
    size_t i = 0;
    while (i < page.size()) {
        const auto match = std::find_if(values.begin(), values.end(),
                                        [&](const auto &value) { return lower.compare(i, value.first.size(), value.first) == 0; });
        if (match == values.end()) {
            out += page[i++];
            continue;
        }
        out += match->second;
        i += match->first.size();
    }
    return out;
}

} // namespace

MyHTTPConnection::MyHTTPConnection(std::string title, std::string note)
    : title_(std::move(title)), note_(std::move(note))
{
}

std::pair<std::string, std::string> MyHTTPConnection::requestPieces(const std::string &uri)
{
    const std::vector<std::string> pieces = split(uri.substr(uri.rfind('/') + 1), '?');
    return {decodedPiece(pieces[0]), pieces.size() > 1 ? decodedPiece(pieces[1]) : std::string()};
}

std::unique_ptr<HttpResponse> MyHTTPConnection::httpResponseForMethod(const std::string &method, const std::string &uri)
{
    (void)method;
    const auto [name, key] = requestPieces(uri);
    parameterString_ = key;
    const std::string extension = lowercased(Paths::extension(name));
    if (extension == "png" || extension == "jpg")
        return imageResponse(name);
    if (parameterString_.empty())
        return pageResponse(RecordManager::shared().recordList());
    return itemResponse(itemWithIndexKey(parameterString_));
}

std::unique_ptr<HttpResponse> MyHTTPConnection::itemResponse(const RecordItem::Ptr &item)
{
    if (!item)
        return nullptr;
    if (item->isFolder()) {
        if (!RecordManager::isInsideRoots(item->fullPath()))
            return nullptr;
        return pageResponse({item});
    }
    auto file = HTTPFileResponse::initWithFilePath(item->fullPath(), this);
    if (!file || !RecordManager::isInsideRoots(file->filePath()))
        return nullptr;
    return file;
}

std::unique_ptr<HttpResponse> MyHTTPConnection::imageResponse(const std::string &name) const
{
    const std::string path = bundleImagePath(name);
    const QImage image = path.empty() ? QImage() : QImage(QString::fromStdString(path));
    const bool png = Paths::extension(name) == "png";
    QByteArray bytes;
    if (!image.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, png ? "PNG" : "JPG", png ? -1 : 60);
    }
    return std::make_unique<HttpDataResponse>(bytes.toStdString(), png ? "image/png" : "image/jpeg");
}

std::unique_ptr<HttpResponse> MyHTTPConnection::pageResponse(const RecordItem::List &sections) const
{
    // Read before the build: a change during it counts a generation this page does not have.
    PageCache::Key key {RecordManager::shared().generation(), {}, parameterString_, title_, note_};
    for (const auto &section : sections)
        key.sections.push_back(section.get());
    std::optional<std::string> page = PageCache::shared().find(key);
    if (!page) {
        page = createBrowseableIndex(sections);
        PageCache::shared().keep(std::move(key), *page);
    }
    return std::make_unique<HttpDataResponse>(std::move(*page), "text/html; charset=utf-8");
}

std::string MyHTTPConnection::createBrowseableIndex(const RecordItem::List &sections) const
{
    std::string table = tableStart;
    for (size_t i = 0; i < sections.size(); ++i) {
        const RecordItem &section = *sections[i];
        const RecordItem::List children = section.children();
        // One pass over the children: the rows, and the count and size the header shows.
        std::string rows;
        int64_t files = 0;
        uint64_t bytes = 0;
        for (size_t r = 0; r < children.size(); ++r) {
            rows += row(*children[r], long(r), long(i));
            files += children[r]->count();
            bytes += children[r]->size();
        }
        if (section.parent() || !children.empty())
            table += sectionHeader(section, RecordItem::folderIntro(files, bytes));
        table += rows;
        table += spacerRow;
    }
    table += tableEnd;
    return filledTemplate(pageTemplate(), {{"%title%", htmlEscaped(title_)},
                                           {"%note%", htmlEscaped(note_)},
                                           {"%content%", table}});
}

std::string MyHTTPConnection::sectionHeader(const RecordItem &section, const std::string &intro) const
{
    std::string header = headerStart;
    if (!parameterString_.empty())
        header += std::string(linkStart) + keyMark + Helper::shared().urlEncoding(parentIndexKey()) + backLinkEnd;
    header += std::string(cellEnd) + headerTextStart + htmlEscaped(section.key() + RecordManager::componentsSeparator() + intro) + headerEnd;
    return header;
}

std::string MyHTTPConnection::row(const RecordItem &child, long row, long section) const
{
    const bool folder = child.isFolder();
    std::string text = rowStart;
    text += folder ? folderIcon : child.isRead() ? playedIcon : newIcon;
    text += std::string(cellEnd) + nameStart + htmlEscaped(child.displayFilemame()) + introStart;
    text += folder && !child.childrenIsLoad() ? std::string(notLoaded) : htmlEscaped(child.displayIntro());
    text += std::string(introEnd) + downLinkStart + Helper::shared().urlEncoding(child.filename()) + keyMark +
            Helper::shared().urlEncoding(indexKeyWithRow(row, section)) + downLinkEnd + rowEnd;
    return text;
}

std::string MyHTTPConnection::indexKeyWithRow(long row, long section) const
{
    if (parameterString_.empty())
        return std::to_string(row) + ":" + std::to_string(section);
    return parameterString_ + "," + std::to_string(row);
}

std::string MyHTTPConnection::parentIndexKey() const
{
    const std::vector<std::string> pieces = split(parameterString_, ',');
    std::string key;
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
        key += pieces[i] + ",";
    if (!key.empty())
        key.pop_back();
    return key;
}

RecordItem::Ptr MyHTTPConnection::itemWithIndexKey(const std::string &key) const
{
    RecordItem::Ptr item;
    for (const std::string &piece : split(key, ',')) {
        const std::vector<std::string> parts = split(piece, ':');
        if (parts.size() == 2) {
            const auto section = parseIndex(parts[1]);
            const RecordItem::List roots = RecordManager::shared().recordList();
            item = section && *section < roots.size() ? childAt(roots[*section], parseIndex(parts[0])) : nullptr;
        } else if (parts.size() == 1) {
            item = childAt(item, parseIndex(parts[0]));
        }
    }
    return item;
}
