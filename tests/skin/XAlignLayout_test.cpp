#include "skin/XAlignLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A target that records what it is given.
class Recorder : public IXAlignTarget
{
public:
    explicit Recorder(bool* deleted = nullptr, int answer = 1) : m_deleted(deleted), m_answer(answer)
    {
    }
    ~Recorder() override
    {
        if (m_deleted)
            *m_deleted = true;
    }
    int SetRect(const RECT* rect) override
    {
        rects.push_back(*rect);
        return m_answer;
    }
    std::vector<RECT> rects;

private:
    bool* m_deleted;
    int m_answer;
};

XAlignInfo Info(int type, int width = 0, int height = 0)
{
    XAlignInfo info;
    info.Init();
    info.type = type;
    info.width = width;
    info.height = height;
    info.left = info.top = 0; // as a loaded skin has them
    return info;
}

::testing::AssertionResult RectIs(const RECT& actual, int l, int t, int r, int b)
{
    if (actual.left == l && actual.top == t && actual.right == r && actual.bottom == b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.left << ", " << actual.top << ", "
                                         << actual.right << ", " << actual.bottom << ") instead of ("
                                         << l << ", " << t << ", " << r << ", " << b << ")";
}

struct LayoutCase
{
    const char* name;
    int width, height; // of the parent
    std::vector<XAlignInfo> children;
    std::vector<RECT> expected; // one per child
};

XAlignInfo With(XAlignInfo info, void (*change)(XAlignInfo&))
{
    change(info);
    return info;
}

TEST(XAlignLayoutTest, NodesArePlacedByTheirRules)
{
    const std::vector<LayoutCase> cases = {
        {"tops 20, 30, 40 and a client",
         200,
         100,
         {Info(XALIGN_TOP, 0, 20), Info(XALIGN_TOP, 0, 30), Info(XALIGN_TOP, 0, 40),
          Info(XALIGN_CLIENT)},
         {{0, 0, 200, 20}, {0, 20, 200, 50}, {0, 50, 200, 90}, {0, 90, 200, 100}}},
        {"a fourth top is capped by the free height",
         200,
         100,
         {Info(XALIGN_TOP, 0, 20), Info(XALIGN_TOP, 0, 30), Info(XALIGN_TOP, 0, 40),
          Info(XALIGN_TOP, 0, 20), Info(XALIGN_CLIENT)},
         {{0, 0, 200, 20}, {0, 20, 200, 50}, {0, 50, 200, 90}, {0, 90, 200, 100},
          {0, 100, 200, 100}}},
        {"30 % of 200 including the margins",
         200,
         100,
         {With(Info(XALIGN_LEFT, 30),
               [](XAlignInfo& i) {
                   i.widthPercent = 1;
                   i.margin = {5, 0, 5, 0};
               }),
          Info(XALIGN_CLIENT)},
         {{5, 0, 55, 100}, {60, 0, 200, 100}}},
        {"30 % with MinWidth 80",
         200,
         100,
         {With(Info(XALIGN_LEFT, 30),
               [](XAlignInfo& i) {
                   i.widthPercent = 1;
                   i.minWidth = 80;
               })},
         {{0, 0, 80, 100}}},
        {"Height -10 is the free height less 10", 200, 100, {Info(XALIGN_TOP, 0, -10)},
         {{0, 0, 200, 90}}},
        {"a negative maximum", 200, 100,
         {With(Info(XALIGN_TOP, 0, 100), [](XAlignInfo& i) { i.maxHeight = -30; })},
         {{0, 0, 200, 70}}},
        {"HideWhenSmall gives the free area back",
         200,
         40,
         {With(Info(XALIGN_BOTTOM, 0, 50), [](XAlignInfo& i) { i.hideWhenSmall = 1; }),
          Info(XALIGN_TOP, 0, 40)},
         {{0, 0, 0, 0}, {0, 0, 200, 40}}},
        {"a hidden dock consumes nothing",
         200,
         100,
         {With(Info(XALIGN_TOP, 0, 30), [](XAlignInfo& i) { i.show = 0; }), Info(XALIGN_CLIENT)},
         {{0, 0, 0, 0}, {0, 0, 200, 100}}},
        {"center wider than the free area starts at its left",
         200,
         100,
         {Info(XALIGN_CENTER, 300, 20)},
         {{0, 40, 200, 60}}},
        {"two clients share the whole free area",
         200,
         100,
         {Info(XALIGN_TOP, 0, 10), Info(XALIGN_CLIENT), Info(XALIGN_CLIENT)},
         {{0, 0, 200, 10}, {0, 10, 200, 100}, {0, 10, 200, 100}}},
        {"corners and edge centres",
         200,
         100,
         {Info(XALIGN_RIGHTBOTTOM, 50, 20), Info(XALIGN_LEFTTOP, 50, 20),
          Info(XALIGN_RIGHTCENTER, 50, 20), Info(XALIGN_TOP_CENTER, 50, 20)},
         {{150, 80, 200, 100}, {0, 0, 50, 20}, {150, 40, 200, 60}, {75, 0, 125, 20}}},
        {"fixed is clipped to the parent, hardfixed not",
         200,
         100,
         {With(Info(XALIGN_FIXED, 100, 20),
               [](XAlignInfo& i) {
                   i.left = 150;
                   i.top = 10;
               }),
          With(Info(XALIGN_HARDFIXED, 100, 20), [](XAlignInfo& i) {
              i.left = 150;
              i.top = 10;
          })},
         {{150, 10, 200, 30}, {150, 10, 250, 30}}},
        {"a right dock with its own height",
         200,
         100,
         {Info(XALIGN_RIGHT, 40, 30), Info(XALIGN_CLIENT)},
         {{160, 0, 200, 30}, {0, 0, 160, 100}}},
    };
    for (const LayoutCase& c : cases) {
        XAlignLayout layout;
        XAlignNode* root = layout.CreateRoot();
        std::vector<Recorder*> targets;
        for (const XAlignInfo& info : c.children) {
            targets.push_back(new Recorder());
            XAlignNode::AddChild(targets.back(), root, info);
        }
        layout.Layout(c.width, c.height);
        size_t i = 0;
        POSITION pos = root->children.GetHeadPosition();
        while (pos) {
            const XAlignNode* node = root->children.GetNext(pos);
            const RECT& e = c.expected[i];
            EXPECT_TRUE(RectIs(node->rect, e.left, e.top, e.right, e.bottom))
                << c.name << ", child " << i;
            i++;
        }
    }
}

TEST(XAlignLayoutTest, PaddingShrinksTheChildrensArea)
{
    XAlignLayout layout;
    XAlignInfo panel = Info(XALIGN_CLIENT);
    panel.padding = {10, 5, 20, 15};
    panel.margin = {1, 1, 1, 1};
    XAlignNode* node = XAlignNode::AddChild(nullptr, layout.CreateRoot(), panel);
    XAlignNode* child = XAlignNode::AddChild(nullptr, node, Info(XALIGN_CLIENT));
    XAlignNode* fixed = XAlignNode::AddChild(nullptr, node, [] {
        XAlignInfo i = Info(XALIGN_FIXED, 500, 500);
        i.left = 3;
        i.top = 4;
        return i;
    }());
    layout.Layout(200, 100);
    EXPECT_TRUE(RectIs(node->rect, 1, 1, 199, 99));
    EXPECT_TRUE(RectIs(child->rect, 11, 6, 179, 84));
    // fixed: from the parent's rectangle, clipped by its own padding (none)
    EXPECT_TRUE(RectIs(fixed->rect, 4, 5, 199, 99));
}

TEST(XAlignLayoutTest, TargetsHearOfChangesOnly)
{
    XAlignLayout layout;
    XAlignNode* root = layout.CreateRoot();
    Recorder* steady = new Recorder();
    Recorder* always = new Recorder();
    Recorder* refusing = new Recorder(nullptr, 0);
    XAlignNode::AddChild(steady, root, Info(XALIGN_TOP, 0, 20));
    XAlignInfo alwaysInfo = Info(XALIGN_TOP, 0, 20);
    alwaysInfo.alwaysPlace = 1;
    XAlignNode::AddChild(always, root, alwaysInfo);
    XAlignNode::AddChild(refusing, root, Info(XALIGN_CLIENT));

    layout.Layout(100, 100);
    layout.Layout(100, 100);
    EXPECT_EQ(1u, steady->rects.size()) << "an unchanged rectangle is not given again";
    EXPECT_EQ(2u, always->rects.size());
    EXPECT_EQ(2u, refusing->rects.size()) << "refused once: given again after the children";
    layout.Layout(100, 50);
    EXPECT_EQ(1u, steady->rects.size());
    ASSERT_EQ(4u, refusing->rects.size());
    EXPECT_TRUE(RectIs(refusing->rects.back(), 0, 40, 100, 50));
}

TEST(XAlignLayoutTest, NodesHoldAndReleaseTheirTargets)
{
    bool deleted = false;
    Recorder* target = new Recorder(&deleted);
    target->AddRef(); // the creator's reference
    {
        XAlignLayout layout;
        XAlignNode::AddChild(target, layout.CreateRoot(), Info(XALIGN_CLIENT));
        EXPECT_EQ(1u, target->Release()) << "the node holds one";
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted) << "freeing the tree released the last reference";

    XAlignNode* orphan = XAlignNode::AddChild(nullptr, nullptr, Info(XALIGN_CLIENT));
    EXPECT_EQ(nullptr, orphan);
}

TEST(XAlignLayoutTest, ClampsKeepASizeWithinItsLimits)
{
    XAlignLayout layout;
    XAlignInfo info = Info(XALIGN_LEFT, 10, 10);
    info.minWidth = 20;
    info.maxWidth = 150;
    info.minHeight = 5;
    info.maxHeight = -30;
    XAlignNode* node = XAlignNode::AddChild(nullptr, layout.CreateRoot(), info);
    XAlignNode::ClampWidth(200, node, 10);
    EXPECT_EQ(20, node->info.width);
    XAlignNode::ClampWidth(200, node, 400);
    EXPECT_EQ(150, node->info.width);
    XAlignNode::ClampWidth(100, node, 400);
    EXPECT_EQ(100, node->info.width);
    XAlignNode::ClampHeight(100, node, 90);
    EXPECT_EQ(70, node->info.height) << "a negative maximum is the available size less it";
}

} // namespace
