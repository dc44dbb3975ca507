// The list's section model without widgets: modes, headers, collapse, search and the walks.
#include "files/FileListModel.h"
#include "platform/core/LocalizedStrings.h"
#include "tests/fakes/FakeCloudProvider.h"
#include "store/RecordManager.h"
#include "tests/store/StoreFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Documents: recordings "Meeting.wav" (oldest) and "notes.mp3", a folder "Work" holding
// "MEETING two.m4a" and a folder "Deep" holding "deep meeting.amr", and a folder "Meeting stuff"
// holding nothing that matches. Newest first in every listing.
class FileListModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each path ending in a slash makes a folder, listed before what it holds; "Meeting
        // stuff/other.wav" gives that folder a recording whose name lacks the search text, so the
        // folder's own name is all that could match.
        test::makeTree(RecordManager::documentRoot(), {{"Meeting.wav", 10},
                                                      {"notes.mp3", 10},
                                                      {"Work/"},
                                                      {"Work/MEETING two.m4a", 10},
                                                      {"Work/Deep/"},
                                                      {"Work/Deep/deep meeting.amr", 10},
                                                      {"Meeting stuff/"},
                                                      {"Meeting stuff/other.wav", 10}});
    }

    // Takes the model by value, runs load() and hands its result to setGroupList, then returns the
    // copy, so callers reassign with model = loaded(model) and must set the search key or parent
    // item on the model before passing it in.
    static FileListModel loaded(FileListModel model)
    {
        model.setGroupList(*model.load());
        return model;
    }

    // Section keys in section order; the search test builds the expected ones from the localized
    // app name joined to folder names with RecordManager's components separator.
    static std::vector<std::string> sectionTitles(const FileListModel &model)
    {
        std::vector<std::string> titles;
        for (int s = 0; s < model.numberOfSections(); ++s)
            titles.push_back(model.sectionItem(s)->key());
        return titles;
    }

    // One inner list per section, empty when the section has no rows; numberOfRowsInSection counts
    // after collapse, so a hidden section also comes out empty here.
    static std::vector<std::vector<std::string>> rows(const FileListModel &model)
    {
        std::vector<std::vector<std::string>> out;
        for (int s = 0; s < model.numberOfSections(); ++s) {
            out.emplace_back();
            for (int r = 0; r < model.numberOfRowsInSection(s); ++r)
                out.back().push_back(model.itemWithIndexPath({s, r})->filename());
        }
        return out;
    }
};

} // namespace

TEST_F(FileListModelTest, SearchFindsRecordingsInAnyCaseAtAnyDepthNeverFoldersAndNothingForAnEmptyText)
{
    const std::string app = localized("App");
    const std::string arrow = RecordManager::componentsSeparator();
    // Sections in depth-first order: the root, then each folder followed by its own folders.
    FileListModel model;
    // The key is set before loading, and matching ignores case: "meeting" picks up both
    // "Meeting.wav" and "MEETING two.m4a", while "notes.mp3" is left out.
    model.setSearchKey("meeting");
    model = loaded(model);
    // A folder gets a section even when it holds no match, as "Meeting stuff" does, and
    // "Work/Deep" follows "Work".
    EXPECT_EQ(sectionTitles(model),
              (std::vector<std::string>{app, app + arrow + "Meeting stuff", app + arrow + "Work",
                                        app + arrow + "Work" + arrow + "Deep"}));
    EXPECT_EQ(rows(model), (std::vector<std::vector<std::string>>{
                               {"Meeting.wav"}, {}, {"MEETING two.m4a"}, {"deep meeting.amr"}}))
        << "\"Meeting stuff\" is walked, not matched";
    // displayFilemame is read from the copy of the root that heads section 0.
    EXPECT_EQ(model.sectionItem(0)->displayFilemame(), app) << "a root's copy keeps the root's title";
    // Compares pointers, so the row at {2, 0} must be the very node under localRoot's "Work", not
    // a copy of it.
    EXPECT_EQ(model.itemWithIndexPath({2, 0}), test::childNamed(test::childNamed(RecordManager::shared().localRoot(), "Work"), "MEETING two.m4a"))
        << "rows are the tree's own nodes";

    // An empty key behaves like a key found nowhere: no rows at all, yet the root and all three
    // folders still give four sections.
    for (const std::string key : {"", "zzz"}) {
        FileListModel none;
        none.setSearchKey(key);
        none = loaded(none);
        EXPECT_EQ(none.numberOfSections(), 4) << "every root and folder still has its section: '" << key << "'";
        EXPECT_EQ(rows(none), (std::vector<std::vector<std::string>>(4))) << "'" << key << "'";
    }
}

TEST_F(FileListModelTest, HeadersArrowsAndCollapseFollowTheModeAndTheNonEmptySections)
{
    struct Case {
        const char *what;
        bool cloud;           // a container with one recording
        bool folder;          // the "Work" folder level
        std::vector<double> heights;
        std::vector<bool> arrows;
    };
    // Only the top level with a cloud container has two sections, and arrows show only in that
    // case.
    const std::vector<Case> cases{
        {"top level, Documents only", false, false, {30}, {false}},
        {"folder level", false, true, {30}, {false}},
        {"top level with iCloud", true, false, {30, 30}, {true, true}},
    };
    test::TempDir container;
    for (const Case &c : cases) {
        // setShared is not undone inside the loop; with the cloud case listed last, the two
        // earlier cases run with no cloud section.
        if (c.cloud) {
            test::makeTree(container.path(), {{"Documents/cloud.wav", 1}});
            CloudProvider::setShared(std::make_shared<FakeCloudProvider>(container.path()));
        }
        FileListModel model;
        // Giving the model the "Work" node as parent lists that folder's level, which has one
        // section.
        if (c.folder)
            model.setParentItem(test::childNamed(RecordManager::shared().localRoot(), "Work"));
        model = loaded(model);
        ASSERT_EQ(model.numberOfSections(), int(c.heights.size())) << c.what;
        for (int s = 0; s < model.numberOfSections(); ++s) {
            EXPECT_EQ(model.heightForHeaderInSection(s), c.heights[size_t(s)]) << c.what << " " << s;
            EXPECT_EQ(model.showsArrowInSection(s), c.arrows[size_t(s)]) << c.what << " " << s;
        }
        // The row count is taken before collapsing so the same count can be checked after
        // hiddenSection and again after expandAll.
        const int rows = model.numberOfRowsInSection(0);
        model.hiddenSection(0);
        EXPECT_EQ(model.numberOfRowsInSection(0), model.numberOfSections() > 1 ? 0 : rows)
            << c.what << ": a single section never collapses";
        // {0, rows} is one past the last row of section 0, so itemWithIndexPath must return null
        // rather than an item.
        EXPECT_FALSE(model.itemWithIndexPath({0, rows})) << c.what << ": out of range answers none";
        model.expandAll();
        EXPECT_EQ(model.numberOfRowsInSection(0), rows) << c.what;
    }
}

TEST_F(FileListModelTest, AnEmptyTopLevelSectionHasNoHeaderAndNoArrows)
{
    test::TempDir container;
    // The container's Documents folder is made empty, so the cloud section exists but has no rows.
    test::makeTree(container.path(), {{"Documents/", 0}});
    CloudProvider::setShared(std::make_shared<FakeCloudProvider>(container.path()));
    const FileListModel model = loaded(FileListModel());
    ASSERT_EQ(model.numberOfSections(), 2);
    EXPECT_EQ(model.heightForHeaderInSection(0), 30);
    // A top-level section without rows gets header height 0 while the non-empty one keeps 30.
    EXPECT_EQ(model.heightForHeaderInSection(1), 0) << "the empty iCloud section";
    // Arrows need at least two sections with rows; here only the Documents section has any, so
    // neither section shows one.
    EXPECT_FALSE(model.showsArrowInSection(0)) << "only one section has rows";
    EXPECT_FALSE(model.showsArrowInSection(1));
}

TEST_F(FileListModelTest, WalksSkipFoldersAndCollapsedSectionsAndNeverWrap)
{
    FileListModel model;
    // "ee" is in "Meeting.wav", "MEETING two.m4a" and "deep meeting.amr" but in no other file
    // name, giving one row in three of the four sections.
    model.setSearchKey("ee");
    model = loaded(model);
    // Sections: App {Meeting.wav}, Meeting stuff {}, Work {MEETING two.m4a}, Deep {deep meeting.amr}.
    struct Case {
        const char *what;
        IndexPath from;
        IndexPath previous;
        IndexPath next;
    };
    // An empty IndexPath means nothing is selected as input and no recording found as output; from
    // nothing, next passes over {0, 0} and lands on {2, 0}.
    const std::vector<Case> cases{
        {"nothing selected: next starts at row 1", {}, {}, {2, 0}},
        {"first row", {0, 0}, {}, {2, 0}},
        {"past an empty section", {2, 0}, {0, 0}, {3, 0}},
        {"last row", {3, 0}, {2, 0}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(model.previousRecording(c.from), c.previous) << c.what;
        EXPECT_EQ(model.nextRecording(c.from), c.next) << c.what;
    }
    EXPECT_EQ(model.firstRecording(), (IndexPath{0, 0}));
    // With section 0 collapsed its row is skipped, so the first recording becomes {2, 0} and
    // nothing lies before it.
    model.hiddenSection(0);
    EXPECT_EQ(model.firstRecording(), (IndexPath{2, 0})) << "a collapsed section's rows are skipped";
    EXPECT_EQ(model.previousRecording({2, 0}), IndexPath());
}
