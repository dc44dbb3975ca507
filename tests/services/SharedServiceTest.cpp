// The one instance behind a service's shared() and setShared(): made once on first use,
// replaced by an installed one, made again after the installed one is removed.
#include "platform/services/SharedService.h"

#include <gtest/gtest.h>

namespace {

class Counter {
public:
    virtual ~Counter() { ++released; }
    virtual bool isDefault() const = 0;
    static inline int released = 0;
};

class DefaultCounter : public Counter {
public:
    DefaultCounter() { ++made; }
    bool isDefault() const override { return true; }
    static inline int made = 0;
};

class InstalledCounter : public Counter {
public:
    bool isDefault() const override { return false; }
};

using Shared = SharedService<Counter>;

} // namespace

TEST(SharedService, MadeOnceReplacedByAnInstalledOneAndMadeAgainWithoutOne)
{
    EXPECT_EQ(Shared::installed(), nullptr);
    Counter &first = Shared::get<DefaultCounter>();
    EXPECT_TRUE(first.isDefault());
    EXPECT_EQ(&Shared::get<DefaultCounter>(), &first);
    EXPECT_EQ(Shared::installed(), &first);
    EXPECT_EQ(DefaultCounter::made, 1);

    Shared::set(std::make_unique<InstalledCounter>());
    EXPECT_EQ(Counter::released, 1) << "the replaced instance goes at once";
    EXPECT_FALSE(Shared::get<DefaultCounter>().isDefault());
    EXPECT_EQ(DefaultCounter::made, 1);

    Shared::set(nullptr);
    EXPECT_EQ(Counter::released, 2);
    EXPECT_EQ(Shared::installed(), nullptr);
    EXPECT_TRUE(Shared::get<DefaultCounter>().isDefault());
    EXPECT_EQ(DefaultCounter::made, 2);
}
