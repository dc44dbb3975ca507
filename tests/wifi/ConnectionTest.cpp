// The connection's answers without a server: request pieces, keys, pages and downloads.
#include "platform/services/HttpConnection.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/Paths.h"
#include "platform/core/FileOps.h"
#include "store/RecordManager.h"
#include "tests/wifi/WifiFixture.h"
#include "wifi/HTTPFileResponse.h"
#include "wifi/MyHTTPConnection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// One URI, with the file name and index key requestPieces should give for it.
struct PiecesCase {
    std::string uri;
    std::string name;
    std::string key;
};

TEST(MyHTTPConnection, RequestPiecesDecodeOnlyPlainNames)
{
    // Names and keys are percent-decoded, and the name is the last piece of the path; a second '?'
    // and what follows are dropped. A name decoding to "..", or with a NUL byte or a bad or
    // cut-off escape, comes back empty. A key gets the same treatment, except that "../../secret"
    // keeps its last piece.
    const PiecesCase cases[] = {
        {"/", "", ""},
        {"/Memo%201%2Em4a?0%3A0", "Memo 1.m4a", "0:0"},
        {"/folder/x.png", "x.png", ""},
        {"/a?1%3A0?ignored", "a", "1:0"},
        {"/%2e%2e", "", ""},
        {"/..", "", ""},
        {"/x?%2E%2E", "x", ""},
        {"/x?..%2F..%2Fsecret", "x", "secret"},
        {"/a%2Fb.png", "b.png", ""},
        {"/a%00b?0%3A0", "", "0:0"},
        {"/x?0%3A0%00", "x", ""},
        {"/bad%zz?0%3A0", "", "0:0"},
        {"/cut%4", "", ""},
    };
    for (const auto &c : cases) {
        const auto [name, key] = MyHTTPConnection::requestPieces(c.uri);
        EXPECT_EQ(name, c.name) << c.uri;
        EXPECT_EQ(key, c.key) << c.uri;
    }
}

TEST(MyHTTPConnection, ParentKeyDropsTheLastLevel)
{
    // A key is "row:section" plus one comma-separated row per deeper level. The parent drops the
    // last level, and a top-level or empty key has the empty key as parent.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"0:0", ""}, {"0:0,3", "0:0"}, {"0:0,3,1", "0:0,3"}};
    MyHTTPConnection connection("", "");
    for (const auto &[key, parent] : cases) {
        connection.setParameterString(key);
        EXPECT_EQ(connection.parentIndexKey(), parent) << key;
    }
}

TEST(MyHTTPConnection, RowKeysFollowTheParameterString)
{
    MyHTTPConnection connection("", "");
    // With no parameter string, row and section form a top-level key; otherwise the row is added
    // as a new level.
    EXPECT_EQ(connection.indexKeyWithRow(3, 0), "3:0");
    connection.setParameterString("2:0,1");
    EXPECT_EQ(connection.indexKeyWithRow(5, 0), "2:0,1,5");
}

TEST(MyHTTPConnection, KeysNameNodesByPositionAndNothingOutOfRange)
{
    // Rows are found by name, not assumed from the fixture's order.
    const auto root = test::documentsRoot();
    const long folder = test::rowOf(root, "Folder A");
    const auto folderNode = root->children()[size_t(folder)];
    const long deep = test::rowOf(folderNode, "Deep");
    const std::string f = std::to_string(folder);
    // Expected to name nothing: negative or too-large rows, section 1, and a number past 64 bits.
    // 4294967296 (2^32) must not wrap to 0. An extra colon, a missing colon and an empty key also
    // fail. Leading space and a plus sign still parse.
    const struct {
        std::string key;
        std::string name;  // empty: no item
    } cases[] = {
        {f + ":0", "Folder A"},
        {f + ":0," + std::to_string(deep), "Deep"},
        {f + ":0," + std::to_string(deep) + ",0", "deep.aac"},
        {" +" + f + ":0", "Folder A"},
        {"0:1", ""},
        {"-1:0", ""},
        {"0:-1", ""},
        {f + ":0,-1", ""},
        {"99:0", ""},
        {"99999999999999999999:0", ""},
        {"4294967296:0", ""},
        {"0:4294967296", ""},
        {f + ":0,99999", ""},
        {"1:2:3", ""},
        {"5", ""},
        {"", ""},
    };
    MyHTTPConnection connection("", "");
    for (const auto &c : cases) {
        const auto item = connection.itemWithIndexKey(c.key);
        EXPECT_EQ(item ? item->filename() : std::string(), c.name) << c.key;
    }
    // Text that is not a number reads as row 0.
    EXPECT_EQ(connection.itemWithIndexKey("abc:0"), root->children().front());
}

TEST(MyHTTPConnection, RootPageEscapesEveryNameAndLinksByKey)
{
    const auto root = test::documentsRoot();
    root->children()[size_t(test::rowOf(root, "Memo 1.m4a"))]->setIsReadNotSave(false);
    // The title and note contain markup characters, which the page must show escaped.
    MyHTTPConnection connection("A & B <App>", "Note \"quoted\"");
    const auto response = connection.httpResponseForMethod("GET", "/");
    ASSERT_TRUE(response);
    const std::string page = static_cast<HttpDataResponse &>(*response).data();
    EXPECT_NE(page.find("<title>A &amp; B &lt;App&gt;</title>"), std::string::npos);
    EXPECT_NE(page.find("Note &quot;quoted&quot;"), std::string::npos);
    // A fixture name with markup and quote characters appears only in escaped form; the next line
    // checks that the raw form is absent.
    EXPECT_NE(page.find("&lt;b&gt;&amp;&quot;q&#39;\xC3\xBC"), std::string::npos);
    EXPECT_EQ(page.find("<b>&\""), std::string::npos);
    // Links percent-encode the name, dots included, and the key, with its colon as %3A.
    const std::string memoLink =
        "<a href=\"Memo%201%2Em4a?" + std::to_string(test::rowOf(root, "Memo 1.m4a")) + "%3A0\">";
    EXPECT_NE(page.find(memoLink), std::string::npos);
    // A root page has no back arrow; the root's header shows its key and detail line.
    EXPECT_EQ(page.find("ArrowLeftAction.png"), std::string::npos);
    EXPECT_NE(page.find("<strong>" + root->fullDisplayIntro()), std::string::npos);
    EXPECT_NE(page.find("<img src=\"New.png\""), std::string::npos);
    EXPECT_NE(page.find("<img src=\"SmallPlay.png\""), std::string::npos);
    EXPECT_NE(page.find("<img src=\"Folder.png\""), std::string::npos);
}

TEST(MyHTTPConnection, FolderPagesLinkBackToTheirParent)
{
    const auto root = test::documentsRoot();
    const std::string folderKey = std::to_string(test::rowOf(root, "Folder A")) + ":0";
    const long deep = test::rowOf(root->children()[size_t(test::rowOf(root, "Folder A"))], "Deep");
    // A first-level folder links back to the root with an empty key; a deeper one links back to
    // its parent's key.
    const struct {
        std::string key;
        std::string backLink;
        std::string listed;
    } cases[] = {
        {folderKey, "<a href=\"/?\">", "inner"},
        {folderKey + "," + std::to_string(deep), "<a href=\"/?" + std::to_string(test::rowOf(root, "Folder A")) + "%3A0\">",
         "deep"},
    };
    for (const auto &c : cases) {
        MyHTTPConnection connection("", "");
        const auto response = connection.httpResponseForMethod("GET", "/x?" + c.key);
        ASSERT_TRUE(response) << c.key;
        const std::string page = static_cast<HttpDataResponse &>(*response).data();
        EXPECT_NE(page.find(c.backLink + "<img src=\"ArrowLeftAction.png\""), std::string::npos) << c.key;
        EXPECT_NE(page.find("<font color=\"#000000\">" + c.listed + "</font>"), std::string::npos) << c.key;
        EXPECT_EQ(response->httpHeaders(), HttpResponse::Headers({{"Content-Type", "text/html; charset=utf-8"}}));
    }
}

TEST(MyHTTPConnection, ImagesComeFromTheBundleReencoded)
{
    MyHTTPConnection connection("", "");
    // The lowercase and uppercase extensions should give bodies with different leading bytes,
    // whatever the folder part or query. A missing image, or a name with encoded slashes, still
    // gets a response, with an empty body.
    const struct {
        std::string uri;
        std::string magic;  // empty: an empty body
    } cases[] = {
        {"/Folder.png", "\x89PNG"},
        {"/Folder.PNG", "\xFF\xD8\xFF"},
        {"/x/Down.png?0%3A0", "\x89PNG"},
        {"/Missing.png", ""},
        {"/..%2F..%2Fstrings%2Fen.png", ""},
    };
    for (const auto &c : cases) {
        const auto response = connection.httpResponseForMethod("GET", c.uri);
        ASSERT_TRUE(response) << c.uri;
        const std::string body = static_cast<HttpDataResponse &>(*response).data();
        // Checks only the leading bytes; an empty magic means the body must be empty.
        EXPECT_EQ(body.substr(0, c.magic.size()), c.magic) << c.uri;
        EXPECT_EQ(body.empty(), c.magic.empty()) << c.uri;
    }
}

// Fetches a URI with a fresh connection and returns the page, or "(no response)" so a missing
// response shows in failure messages.
std::string pageFor(const std::string &uri)
{
    MyHTTPConnection connection("", "");
    const auto response = connection.httpResponseForMethod("GET", uri);
    return response ? static_cast<HttpDataResponse &>(*response).data() : std::string("(no response)");
}

// A folder the device never opened shows "..." until it is opened, while the header above it
// counts what is inside it already: the header reads the same before and after the opening.
TEST(MyHTTPConnection, AFolderNeverOpenedShowsDotsAndTheHeaderCountsItsRecordings)
{
    const auto root = test::documentsRoot();
    const RecordItem::Ptr folder = root->children()[size_t(test::rowOf(root, "Folder A"))];
    // Building the root page must not open any folder.
    const std::string before = pageFor("/");
    EXPECT_FALSE(folder->childrenIsLoad()) << "the page opens no folder";
    const std::string header = "<strong>" + root->fullDisplayIntro() + "</strong>";
    EXPECT_NE(before.find(header), std::string::npos) << before;
    EXPECT_NE(before.find("Folder A</font><br /><font color=\"#999999\">...</font>"), std::string::npos) << before;

    // Opens Folder A and its "Deep" folder; the row then shows the folder's displayIntro.
    folder->children();
    folder->children()[size_t(test::rowOf(folder, "Deep"))]->children();
    const std::string after = pageFor("/");
    EXPECT_NE(after.find(header), std::string::npos) << "the count did not change by the opening";
    EXPECT_NE(after.find("Folder A</font><br /><font color=\"#999999\">" + folder->displayIntro() + "</font>"),
              std::string::npos);
    // The detail line counts the two recordings: it starts with "2 Recordings".
    EXPECT_EQ(folder->displayIntro().rfind("2 Recordings", 0), 0u) << folder->displayIntro();
}

// A page template missing when the first page is built gives empty pages (the template is read
// once; each test runs in a process of its own).
TEST(MyHTTPConnection, AMissingTemplateGivesAnEmptyPage)
{
    // Reads the localized strings while the resources still exist, so only the template goes
    // missing.
    localized("App"); // the strings are read, before their folder goes too
    const test::TempDir noResources;
    // Points the resources at an empty folder until the test ends.
    const test::ScopedEnvironment environment({{"VOICEREC_RESOURCES", noResources.path()}});
    EXPECT_EQ(pageFor("/"), "");
}

// A folder named like an image cannot be opened from the page: its link is taken for a
// (missing) image.
TEST(MyHTTPConnection, AFolderNamedLikeAnImage)
{
    const std::string documents = RecordManager::documentRoot();
    // A folder named with ".png" and holding one file, so the root lists it as a folder.
    ASSERT_TRUE(FileOps::createDirectories(Paths::join(documents, "Album.png")) == 0);
    test::writeFile(Paths::join(documents, "Album.png/inside.wav"), "RIFF");
    const auto root = RecordManager::shared().recordList().front();
    const std::string link = "/Album%2Epng?" + std::to_string(test::rowOf(root, "Album.png")) + "%3A0";
    // The root page still links to it by key, written without the leading slash.
    EXPECT_NE(pageFor("/").find("<a href=\"" + link.substr(1) + "\">"), std::string::npos);
    MyHTTPConnection connection("", "");
    const auto response = connection.httpResponseForMethod("GET", link);
    ASSERT_TRUE(response);
    // Following the link gives an empty image response, not a folder page.
    EXPECT_EQ(static_cast<HttpDataResponse &>(*response).data(), "");
    EXPECT_EQ(response->httpHeaders(), HttpResponse::Headers({{"Content-Type", "image/png"}}));
}

// With no recordings and no folders the root page holds the table with one spacer row per root
// and nothing else.
TEST(MyHTTPConnection, ThePageOfAnEmptyStore)
{
    const std::string page = pageFor("/");
    const std::string table = "<table cellpadding=\"10\" cellspacing=\"0\" border=\"0\" width=\"100%\">";
    const size_t roots = RecordManager::shared().recordList().size();
    std::string expected = table;
    // One spacer row per root in the record list, with nothing between them.
    for (size_t i = 0; i < roots; ++i)
        expected += "<tr><td> </td></tr>";
    EXPECT_NE(page.find(expected + "</table>"), std::string::npos) << page;
    // No header line, since nothing has one to show.
    EXPECT_EQ(page.find("<strong>"), std::string::npos);
}

TEST(MyHTTPConnection, LinksOutOfTheRootsNameNothing)
{
    const auto root = test::documentsRoot();
    MyHTTPConnection connection("", "");
    // Both entries are listed in the root, yet asking for either by key gives no response.
    for (const std::string name : {"link.mp3", "Escape"}) {
        const long row = test::rowOf(root, name);
        ASSERT_GE(row, 0) << name;
        EXPECT_FALSE(connection.httpResponseForMethod("GET", "/x?" + std::to_string(row) + "%3A0")) << name;
    }
}

// A connection that answers nothing and counts the aborts its responses report.
class AbortCounter : public HttpConnection {
public:
    std::unique_ptr<HttpResponse> httpResponseForMethod(const std::string &, const std::string &) override
    {
        return nullptr;
    }
    void responseDidAbort(HttpResponse *) override { ++aborts; }
    int aborts = 0;
};

TEST(HTTPFileResponse, ReadsAtMostOneChunkPerCallFromAnyOffset)
{
    test::TempDir dir;
    const std::string bytes = test::recordings().memo;
    test::writeFile(dir.file("a.m4a"), bytes);
    AbortCounter connection;
    // contentLength is the file's size at opening, and the headers send the file as an attachment.
    const auto response = HTTPFileResponse::initWithFilePath(dir.file("a.m4a"), &connection);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->contentLength(), bytes.size());
    EXPECT_EQ(response->httpHeaders(), HttpResponse::Headers({{"Content-Type", "application/force-download;"},
                                                              {"Content-Disposition", "attachment;"}}));
    std::string read;
    while (!response->isDone()) {
        // Asks for 2^40 bytes each time; each call should return at most maxChunk bytes until the
        // response is done.
        const auto chunk = response->readDataOfLength(uint64_t(1) << 40);
        ASSERT_TRUE(chunk);
        EXPECT_LE(chunk->size(), HTTPFileResponse::maxChunk);
        read.append(*chunk);
    }
    EXPECT_EQ(read, bytes);
    // setOffset moves back after the end: 100 bytes from offset 100 are bytes 100 to 199.
    response->setOffset(100);
    EXPECT_EQ(std::string(*response->readDataOfLength(100)), bytes.substr(100, 100));
    EXPECT_EQ(connection.aborts, 0);
}

TEST(HTTPFileResponse, AFileThatShrankAbortsAndNothingIsNoResponse)
{
    test::TempDir dir;
    test::writeFile(dir.file("a.m4a"), "0123456789");
    AbortCounter connection;
    const auto response = HTTPFileResponse::initWithFilePath(dir.file("a.m4a"), &connection);
    ASSERT_TRUE(response);
    // The file is rewritten with 5 of its 10 bytes after the response has taken its length.
    test::writeFile(dir.file("a.m4a"), "01234");
    // The first read returns the 5 bytes left. The next read, still short of 10, gives nothing,
    // marks the response aborted and tells the connection once.
    EXPECT_EQ(std::string(*response->readDataOfLength(100)), "01234");
    EXPECT_FALSE(response->readDataOfLength(100));
    EXPECT_TRUE(response->aborted());
    EXPECT_EQ(connection.aborts, 1);
    // An aborted response keeps returning nothing.
    EXPECT_FALSE(response->readDataOfLength(100));

    // A missing file, a folder, an empty path and a named pipe each give no response.
    EXPECT_FALSE(HTTPFileResponse::initWithFilePath(dir.file("missing.m4a"), &connection));
    EXPECT_FALSE(HTTPFileResponse::initWithFilePath(dir.path(), &connection));
    EXPECT_FALSE(HTTPFileResponse::initWithFilePath("", &connection));
    // 0600 gives only the owner read and write access.
    ASSERT_EQ(mkfifo(dir.file("pipe.mp3").c_str(), 0600), 0);
    EXPECT_FALSE(HTTPFileResponse::initWithFilePath(dir.file("pipe.mp3"), &connection));
}

} // namespace
