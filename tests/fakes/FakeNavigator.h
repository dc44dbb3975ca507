#pragma once

#include "pages/Navigator.h"

#include <string>
#include <vector>

// A page holder for a page tested on its own: it answers with the layout and list state the test
// sets and notes every call that would act ("navViewWithIndex 1", "reloadData", ...).
class FakeNavigator : public Navigator {
public:
    bool portrait = true;
    bool canRotate = false;
    bool loading = false;
    int index = 0;
    bool isWatch = false;
    bool needSelectFirst = false;
    bool listInteraction = true;
    bool rootInteraction = true;
    QWidget *root = nullptr;
    std::vector<std::string> calls;

    bool isPortrait() override { return portrait; }
    int customOrientation() override { return portrait ? 1 : 3; }
    bool isCanRotate() const override { return canRotate; }
    int currentIndex() const override { return index; }
    void navViewWithIndex(int page) override
    {
        if (portrait)
            index = page;
        note("navViewWithIndex " + std::to_string(page));
    }
    void replaceRootViewController() override { note("replaceRootViewController"); }
    void loadData() override
    {
        loading = true;
        note("loadData");
    }
    void reloadData() override { note("reloadData"); }
    void setIsWatch(bool value) override { isWatch = value; }
    void setNeedSelectFirst(bool value) override { needSelectFirst = value; }
    bool selectFirst() override
    {
        note("selectFirst");
        return false;
    }
    void stopPlay() override { note("stopPlay"); }
    bool isLoading() const override { return loading; }
    void setListInteractionEnabled(bool enabled) override { listInteraction = enabled; }
    QWidget *rootView() override { return root; }
    void setRootInteractionEnabled(bool enabled) override { rootInteraction = enabled; }
    void showCoveringOverlay(QWidget *) override { note("showCoveringOverlay"); }
    void didEnterBackground() override { note("didEnterBackground"); }
    void login() override { note("login"); }

private:
    void note(std::string call) { calls.push_back(std::move(call)); }
};
