/*
 * Checks that frame lists own, link, move and release their nodes correctly, also when an
 * allocation is refused. Around each test the fixture lifts the process-wide allocation limit and
 * compares the live node count with the one at the start, so a node that is never released fails
 * the test that lost it. Where order matters, nodes are told apart by the number in maxIter.
 */
#include "core/frame_list.h"

#include <utility>

#include <gtest/gtest.h>

namespace zr {
namespace {

class FrameListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAllocationLimit(-1);
    liveAtStart_ = LiveNodeCount();
  }
  void TearDown() override {
    // list_ is destroyed only after TearDown, so it must be emptied here before the nodes are
    // counted.
    list_.Clear();
    SetAllocationLimit(-1);
    EXPECT_EQ(LiveNodeCount(), liveAtStart_) << "nodes leaked";
  }

  // Appends n nodes whose maxIter numbers them on from the list's size.
  static void Fill(FrameList& list, int n) {
    for (int i = 0; i < n; ++i) {
      FrameNode node;
      // Numbering goes on from the present size: filling 2 into a list of 1 gives 2 and 3.
      node.maxIter = static_cast<std::uint16_t>(list.Size() + 1);
      // A failed ASSERT leaves only Fill; the calling test runs on.
      ASSERT_TRUE(list.Append(node));
    }
  }

  FrameList list_;
  long liveAtStart_ = 0;
};

TEST_F(FrameListTest, ClearingAnEmptyListDoesNothing) {
  list_.Clear();
  EXPECT_TRUE(list_.Empty());
  EXPECT_EQ(list_.Head(), nullptr);
  EXPECT_EQ(list_.Last(), nullptr);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_);
}

TEST_F(FrameListTest, ClearReleasesEveryNode) {
  Fill(list_, 3);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_ + 3);
  list_.Clear();
  EXPECT_TRUE(list_.Empty());
  EXPECT_EQ(list_.Size(), 0u);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_);
}

TEST_F(FrameListTest, ADestroyedListReleasesItsNodes) {
  {
    // The inner block ends the list's life before the final count, so the destructor alone must
    // release the nodes.
    FrameList local;
    Fill(local, 2);
    EXPECT_EQ(LiveNodeCount(), liveAtStart_ + 2);
  }
  EXPECT_EQ(LiveNodeCount(), liveAtStart_);
}

// A list is a value: moving it hands its nodes, its count and its used-up
// mark over and leaves the source empty; assigning to a list releases what
// it held.
TEST_F(FrameListTest, MovingHandsTheNodesOverAndAssigningReleasesTheOld) {
  Fill(list_, 3);
  // Sets the used-up mark before the move; a mark that was still false could not show that it had
  // been handed over.
  list_.ReleaseFirst();
  // The same address after the move proves that the nodes were handed over, not copied.
  const FrameNode* const head = list_.Head();
  FrameList moved(std::move(list_));
  EXPECT_TRUE(list_.Empty());
  EXPECT_EQ(list_.Size(), 0u);
  EXPECT_FALSE(list_.UsedUp());
  EXPECT_EQ(moved.Head(), head);
  EXPECT_EQ(moved.Size(), 2u);
  EXPECT_TRUE(moved.UsedUp());

  FrameList other;
  Fill(other, 4);
  // Two nodes in moved and four in other make six; the assignment must leave two.
  EXPECT_EQ(LiveNodeCount(), liveAtStart_ + 6);
  other = std::move(moved);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_ + 2) << "the four were released";
  EXPECT_EQ(other.Head(), head);
  EXPECT_EQ(other.Size(), 2u);
  EXPECT_TRUE(moved.Empty());
}

TEST_F(FrameListTest, ReleasedFirstFramesMarkTheListUsedUpUntilCleared) {
  Fill(list_, 3);
  EXPECT_FALSE(list_.UsedUp());
  list_.ReleaseFirst();
  ASSERT_NE(list_.Head(), nullptr);
  // The first node carried 1, so 2 at the head shows that the front was released.
  EXPECT_EQ(list_.Head()->maxIter, 2);
  EXPECT_EQ(list_.Size(), 2u);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_ + 2);
  EXPECT_TRUE(list_.UsedUp());
  list_.ReleaseFirst();
  list_.ReleaseFirst();
  EXPECT_TRUE(list_.Empty());
  EXPECT_EQ(list_.Last(), nullptr) << "no last node outlives the list";
  // Being empty does not reset the mark; of the two, only Clear does.
  EXPECT_TRUE(list_.UsedUp());
  list_.Clear();
  EXPECT_FALSE(list_.UsedUp());
  EXPECT_EQ(LiveNodeCount(), liveAtStart_);
}

TEST_F(FrameListTest, AppendingLinksCopiesInOrderWithoutTheirLinks) {
  FrameNode stray;
  FrameNode node;
  node.next = &stray;  // must not be taken
  node.maxIter = 1;
  ASSERT_TRUE(list_.Append(node));
  EXPECT_EQ(list_.Head(), list_.Last());
  EXPECT_EQ(list_.Head()->next, nullptr);
  EXPECT_NE(list_.Head(), &node);
  Fill(list_, 2);
  int expected = 1;
  for (const FrameNode* n = list_.Head(); n != nullptr; n = n->next) {
    EXPECT_EQ(n->maxIter, expected) << "node " << expected;
    if (n->next == nullptr) {
      EXPECT_EQ(n, list_.Last());
    }
    ++expected;
  }
  // Three nodes take the number from 1 to 4, so a chain that breaks off early is noticed here.
  EXPECT_EQ(expected, 4);
  EXPECT_EQ(list_.Size(), 3u);
}

TEST_F(FrameListTest, FailedAllocationLeavesTheListUnchanged) {
  struct Case {
    const char* label;
    int nodesBefore;
  } cases[] = {{"empty list", 0}, {"list of two", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    list_.Clear();
    Fill(list_, c.nodesBefore);
    const FrameNode* const lastBefore = list_.Last();
    const long liveBefore = LiveNodeCount();
    // Filling comes before this, because a limit of 0 refuses the very next allocation.
    SetAllocationLimit(0);
    EXPECT_FALSE(list_.Append(FrameNode{}));
    EXPECT_EQ(list_.Last(), lastBefore);
    if (lastBefore != nullptr) {
      EXPECT_EQ(lastBefore->next, nullptr);
    }
    EXPECT_EQ(list_.Size(), static_cast<std::size_t>(c.nodesBefore));
    EXPECT_EQ(LiveNodeCount(), liveBefore);
    // Without lifting the limit, Fill would fail in the next case.
    SetAllocationLimit(-1);
  }
}

TEST_F(FrameListTest, AllocationLimitLetsTheGivenNumberThrough) {
  SetAllocationLimit(2);
  EXPECT_TRUE(list_.Append(FrameNode{}));
  EXPECT_TRUE(list_.Append(FrameNode{}));
  // Kept to show that the refused append leaves the last node in place and that the later one
  // links on behind it.
  FrameNode* const second = list_.Last();
  EXPECT_FALSE(list_.Append(FrameNode{}));
  EXPECT_EQ(list_.Last(), second);
  EXPECT_EQ(second->next, nullptr);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_ + 2);
  // Lifting the limit makes appending work again.
  SetAllocationLimit(-1);
  EXPECT_TRUE(list_.Append(FrameNode{}));
  EXPECT_EQ(second->next, list_.Last());
}

TEST_F(FrameListTest, ListStopsAtTheLargestCountASixteenBitCounterHolds) {
  for (unsigned i = 0; i < kMaxListNodes; ++i) {
    ASSERT_TRUE(list_.Append(FrameNode{})) << "node " << i;
  }
  EXPECT_EQ(list_.Size(), 65535u);
  FrameNode* const full = list_.Last();
  // No allocation limit is set here, so the refusal comes from the size check.
  EXPECT_FALSE(list_.Append(FrameNode{}));
  EXPECT_EQ(list_.Last(), full);
  EXPECT_EQ(full->next, nullptr);
  EXPECT_EQ(list_.Size(), 65535u);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_ + 65535);
  list_.Clear();
  EXPECT_EQ(LiveNodeCount(), liveAtStart_);
}

TEST_F(FrameListTest, CopyNodeCopiesEveryFieldButTheLink) {
  // Two nodes give the first one a link, which the copy has to drop.
  Fill(list_, 2);
  FrameNode& from = *list_.Head();
  // Each value differs from the field's default, so a field left out of the copy shows. All are
  // exact in binary, which allows comparing with EXPECT_EQ.
  from.centreX = 1.5;
  from.centreY = -2.25;
  from.size = 0.125;
  from.angle = 3.0;
  from.maxIter = 999;
  from.bailout = 16.0;
  for (int i = 0; i < kMaxParams; ++i) from.params[i] = i + 0.5;
  from.colorRotation = 7.0;
  from.velocity = 12.0;
  from.holdFrames = 4;
  from.SetKeyFrame(true);
  FrameNode to;
  to.next = list_.Head();  // must not survive the copy
  CopyNode(from, to);
  EXPECT_EQ(to.centreX, 1.5);
  EXPECT_EQ(to.centreY, -2.25);
  EXPECT_EQ(to.size, 0.125);
  EXPECT_EQ(to.angle, 3.0);
  EXPECT_EQ(to.maxIter, 999);
  EXPECT_EQ(to.bailout, 16.0);
  for (int i = 0; i < kMaxParams; ++i) EXPECT_EQ(to.params[i], i + 0.5) << i;
  EXPECT_EQ(to.colorRotation, 7.0);
  EXPECT_EQ(to.velocity, 12.0);
  EXPECT_EQ(to.holdFrames, 4);
  EXPECT_TRUE(to.IsKeyFrame());
  EXPECT_EQ(to.next, nullptr);
  EXPECT_NE(from.next, nullptr);  // the source keeps its link
}

}  // namespace
}  // namespace zr
