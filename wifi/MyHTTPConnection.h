#pragma once

#include "platform/services/HttpConnection.h"
#include "store/RecordItem.h"

#include <optional>
#include <string>
#include <utility>

// Answers one request of the Wi-Fi transfer from the recordings store: a bundle image, the
// root page listing the top level of every recordings root, a folder's page, or the download
// of one recording. Rows name what they lead to by an index key of positions in the tree
// ("row:section" under a root, then ",row" for each level below), passed after "?" in the
// link; only the key decides what is answered, the name before it only tells images apart.
//
// Requests only read. Only folders and files inside the recordings roots are answered, after
// their links are resolved, and every text put into a page is HTML-escaped.
class MyHTTPConnection : public HttpConnection {
public:
    // title: the app's name, the pages' title; note: the sentence above the table.
    MyHTTPConnection(std::string title, std::string note);

    std::unique_ptr<HttpResponse> httpResponseForMethod(const std::string &method, const std::string &uri) override;

    // The page listing the children of each section node, from the template "index.html".
    std::string createBrowseableIndex(const RecordItem::List &sections) const;
    // The key of a row on the page being built: "row:section" on the root page, else the
    // parameter string, "," and the row.
    std::string indexKeyWithRow(long row, long section) const;
    // The node a key names, or none (out of range, negative, malformed).
    RecordItem::Ptr itemWithIndexKey(const std::string &key) const;
    // The key of the parent of the folder whose page is answered; empty for a top-level one.
    std::string parentIndexKey() const;

    void setParameterString(const std::string &key) { parameterString_ = key; }

    // The requested name and index key of a request URI: its last path component split at
    // "?", each piece percent-decoded; a piece that does not decode to one plain name (bad
    // escapes, NUL, "." or "..") is empty.
    static std::pair<std::string, std::string> requestPieces(const std::string &uri);

private:
    std::unique_ptr<HttpResponse> imageResponse(const std::string &name) const;
    std::unique_ptr<HttpResponse> pageResponse(const RecordItem::List &sections) const;
    std::unique_ptr<HttpResponse> itemResponse(const RecordItem::Ptr &item);
    // The section's header line: its key and the detail line given.
    std::string sectionHeader(const RecordItem &section, const std::string &intro) const;
    std::string row(const RecordItem &child, long row, long section) const;

    std::string title_;
    std::string note_;
    std::string parameterString_;
};
