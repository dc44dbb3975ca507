// Views and view controllers: lazy two-phase views, layout and appear hooks, hit-testing,
// buttons and labels.
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "tests/support/TestSupport.h"

#include <QPointer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Records each hook's name in call order. lookUp points back at the controller so loadView can ask
// what it reports mid-build.
class Probe : public ViewController {
public:
    std::vector<std::string> events;
    QPointer<QWidget> seenWhileBuilding;
    ViewController *lookUp = nullptr;

protected:
    void loadView() override
    {
        events.push_back("loadView");
        // The controller is reachable while its view is built; the view is not there yet.
        seenWhileBuilding = lookUp && lookUp->isViewLoaded() ? lookUp->viewIfLoaded() : nullptr;
        setView(ui::makeView(nullptr, Qt::black));
    }
    void viewDidLoad() override { events.push_back("viewDidLoad"); }
    void viewWillLayoutSubviews() override { events.push_back("layout"); }
    void viewDidAppear() override { events.push_back("appear"); }
};

} // namespace

TEST(ViewController, BuildsItsViewOnceOnFirstUseThenLoadsAndLaysOutAndAppears)
{
    Probe controller;
    controller.lookUp = &controller;
    EXPECT_FALSE(controller.isViewLoaded());
    EXPECT_TRUE(controller.events.empty());

    // The first call builds the view; the second returns the same one without running loadView
    // again.
    QWidget *view = controller.view();
    EXPECT_EQ(view, controller.view());
    EXPECT_EQ(controller.events, (std::vector<std::string>{"loadView", "viewDidLoad"}));
    EXPECT_EQ(controller.seenWhileBuilding, nullptr);

    view->resize(200, 300);
    view->show();
    // The layout and appear hooks come only after the view is shown and the loop runs, layout
    // first.
    ASSERT_TRUE(test::runLoopUntil([&] { return controller.events.size() >= 4; }));
    EXPECT_EQ(controller.events, (std::vector<std::string>{"loadView", "viewDidLoad", "layout", "appear"}));

    controller.events.clear();
    // Resizing the shown view is expected to call the layout hook at once, without the loop
    // running.
    view->resize(300, 200);
    EXPECT_EQ(controller.events, (std::vector<std::string>{"layout"}));
}

TEST(ViewController, DestroyingTheControllerRemovesItsViewFromItsParent)
{
    QWidget parent;
    auto controller = std::make_unique<ViewController>();
    // The view moves to another parent; destroying the controller must still delete it, leaving
    // that parent with no children.
    controller->view()->setParent(&parent);
    QPointer<QWidget> view = controller->view();
    controller.reset();
    EXPECT_TRUE(view.isNull());
    EXPECT_TRUE(parent.children().isEmpty());
}

TEST(HitTesting, TapsReachTheFrontmostTouchableViewAndPassThroughUntouchableOnes)
{
    QWidget window;
    window.resize(200, 200);
    int backTaps = 0;
    int frontTaps = 0;
    // A button under everything, filling the 200 by 200 window.
    auto *back = new Button(&window);
    ui::setFrame(back, 0, 0, 200, 200);
    back->addTarget([&] { ++backTaps; });
    // A grey view over the top half, holding the front button at 10,10.
    auto *cover = ui::makeView(&window, Qt::gray);
    ui::setFrame(cover, 0, 0, 200, 100);
    auto *front = new Button(cover);
    ui::setFrame(front, 10, 10, 50, 50);
    front->addTarget([&] { ++frontTaps; });
    window.show();

    struct Case {
        const char *what;
        std::function<void()> prepare;
        QPoint point;
        int front;
        int back;
    };
    // Each prepare step keeps its effect in later cases, so the front button is still disabled
    // when the cover is hidden. A tap on the cover beside the button, or on the disabled button,
    // reaches neither button. With touches off, taps pass through the cover and its button to the
    // back.
    const std::vector<Case> cases{
        {"front button", [] {}, {20, 20}, 1, 0},
        {"cover beside the button takes the tap", [] {}, {150, 50}, 0, 0},
        {"below the cover", [] {}, {150, 150}, 0, 1},
        {"cover with touches off: untouchable with its subviews", [&] { ui::setTouchesEnabled(cover, false); },
         {20, 20}, 0, 1},
        {"touches on again", [&] { ui::setTouchesEnabled(cover, true); }, {20, 20}, 1, 0},
        {"disabled button does nothing", [&] { front->setEnabled(false); }, {20, 20}, 0, 0},
        {"hidden cover", [&] { cover->hide(); }, {20, 20}, 0, 1},
    };
    for (const auto &c : cases) {
        frontTaps = backTaps = 0;
        c.prepare();
        test::tap(&window, c.point);
        EXPECT_EQ(frontTaps, c.front) << c.what;
        EXPECT_EQ(backTaps, c.back) << c.what;
    }
}

TEST(Button, KeepsItsTagAndImagesPerStateFallingBackToTheNormalOne)
{
    Button button;
    button.setTag(1);
    EXPECT_EQ(button.tag(), 1);
    // Sizes tell the images apart: 4 by 4 for normal, 8 by 8 for highlighted.
    QPixmap normal(4, 4);
    QPixmap pressed(8, 8);
    button.setImage(normal);
    button.setImage(pressed, Button::State::Highlighted);
    EXPECT_EQ(button.image(Button::State::Highlighted).size(), QSize(8, 8));
    // Disabled has no image of its own, so the normal one is returned.
    EXPECT_EQ(button.image(Button::State::Disabled).size(), QSize(4, 4));
    // Setting an image by name keeps the name and loads a non-null image.
    button.setImage("Record.png");
    EXPECT_EQ(button.imageName(), "Record.png");
    EXPECT_FALSE(button.image().isNull());
    button.setEnabled(false);
    EXPECT_EQ(button.state(), Button::State::Disabled);
}

TEST(Label, ShrinksATooWideTextToFitItsWidthAndLeavesAFittingOneAlone)
{
    Label label;
    QFont font;
    font.setPixelSize(18);
    label.setFont(font);
    label.resize(85, 30);
    label.setAdjustsFontSizeToFitWidth(true);

    // "00:00.00" fits in 85 px at 18 px, so the font is left alone.
    label.setText("00:00.00");
    EXPECT_EQ(label.fittedFont().pixelSize(), 18);

    label.setText("1234:59:59 and a much longer text");
    const QFont fitted = label.fittedFont();
    EXPECT_LT(fitted.pixelSize(), 18);
    // The shrunken font must bring the whole text within the 85-pixel width.
    EXPECT_LE(QFontMetricsF(fitted).horizontalAdvance(label.text()), 85.0);

    // With fitting off, the label's own 18-pixel font returns for the same long text.
    label.setAdjustsFontSizeToFitWidth(false);
    EXPECT_EQ(label.fittedFont().pixelSize(), 18);
}
