#include "core/frame_list.h"

#include <string>

#include <gtest/gtest.h>

#include "core/error_state.h"

namespace zr {
namespace {

class FrameListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearError();
    SetAllocationLimit(-1);
    liveAtStart_ = LiveNodeCount();
  }
  void TearDown() override {
    FreeList(head_);
    SetAllocationLimit(-1);
    ClearError();
    EXPECT_EQ(LiveNodeCount(), liveAtStart_) << "nodes leaked";
  }

  // Builds a list of n nodes whose maxIter numbers them 1..n.
  FrameNode* BuildList(int n) {
    FrameNode* last = nullptr;
    for (int i = 1; i <= n; ++i) {
      AppendNode(last);
      EXPECT_FALSE(ErrorFlag);
      if (head_ == nullptr) head_ = last;
      last->maxIter = static_cast<std::uint16_t>(i);
    }
    return last;
  }

  FrameNode* head_ = nullptr;
  long liveAtStart_ = 0;
};

TEST_F(FrameListTest, FreeListOfAnEmptyListDoesNothing) {
  FrameNode* empty = nullptr;
  FreeList(empty);
  EXPECT_EQ(empty, nullptr);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_);
}

TEST_F(FrameListTest, FreeListReleasesEveryNode) {
  BuildList(3);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_ + 3);
  FreeList(head_);
  EXPECT_EQ(head_, nullptr);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_);
}

TEST_F(FrameListTest, EmptyAllListsReleasesTheThreeListsAndTheirCounters) {
  FrameNode** heads[] = {&keyFrames, &frames, &smoothedFrames};
  for (FrameNode** head : heads) {
    FrameNode* last = nullptr;
    for (int i = 0; i < 2; ++i) {
      AppendNode(last);
      if (*head == nullptr) *head = last;
    }
  }
  keyFrameCount = 2;
  framesAdded = 1;
  smoothedCount = 2;
  EXPECT_EQ(LiveNodeCount(), liveAtStart_ + 6);
  EmptyAllLists();
  for (FrameNode** head : heads) EXPECT_EQ(*head, nullptr);
  EXPECT_EQ(keyFrameCount, 0);
  EXPECT_EQ(framesAdded, 0);
  EXPECT_EQ(smoothedCount, 0);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_);
}

// Each list's own operation releases that list, zeroes its counter and
// leaves the other two lists as they were.
TEST_F(FrameListTest, EachListIsEmptiedWithItsCounterAndNothingElse) {
  struct Case {
    const char* name;
    void (*empty)();
    int emptied;  // index into the lists below
  } cases[] = {
      {"EmptyKeyFrames", EmptyKeyFrames, 0},
      {"EmptyFrames", EmptyFrames, 1},
      {"EmptySmoothedFrames", EmptySmoothedFrames, 2},
  };
  FrameNode** heads[] = {&keyFrames, &frames, &smoothedFrames};
  for (const Case& c : cases) {
    for (FrameNode** head : heads) {
      FrameNode* last = nullptr;
      for (int i = 0; i < 2; ++i) {
        AppendNode(last);
        if (*head == nullptr) *head = last;
      }
    }
    keyFrameCount = 2;
    framesAdded = 1;
    smoothedCount = 2;
    c.empty();
    const unsigned counters[] = {keyFrameCount, framesAdded, smoothedCount};
    const unsigned full[] = {2, 1, 2};
    for (int k = 0; k < 3; ++k) {
      if (k == c.emptied) {
        EXPECT_EQ(*heads[k], nullptr) << c.name;
        EXPECT_EQ(counters[k], 0u) << c.name;
      } else {
        EXPECT_NE(*heads[k], nullptr) << c.name << " list " << k;
        EXPECT_EQ(counters[k], full[k]) << c.name << " list " << k;
      }
    }
    EXPECT_EQ(LiveNodeCount(), liveAtStart_ + 4) << c.name;
    EmptyAllLists();
  }
}

TEST_F(FrameListTest, ReleasedFirstFramesMarkTheListConsumedUntilEmptied) {
  FrameNode* last = nullptr;
  for (int i = 1; i <= 3; ++i) {
    AppendNode(last);
    if (frames == nullptr) frames = last;
    last->maxIter = static_cast<std::uint16_t>(i);
  }
  framesAdded = 2;
  EXPECT_FALSE(FramesConsumed());
  ReleaseFirstFrame();
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames->maxIter, 2);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_ + 2);
  EXPECT_TRUE(FramesConsumed());
  // the counter still says how long the whole animation is
  EXPECT_EQ(framesAdded, 2);
  EmptyFrames();
  EXPECT_FALSE(FramesConsumed());
  EXPECT_EQ(LiveNodeCount(), liveAtStart_);
}

TEST_F(FrameListTest, AppendingToNoneStartsAList) {
  FrameNode* last = nullptr;
  AppendNode(last);
  head_ = last;
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->next, nullptr);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_ + 1);
}

TEST_F(FrameListTest, AppendingLinksNodesInOrder) {
  FrameNode* last = BuildList(3);
  int expected = 1;
  for (FrameNode* node = head_; node != nullptr; node = node->next) {
    EXPECT_EQ(node->maxIter, expected) << "node " << expected;
    if (node->next == nullptr) {
      EXPECT_EQ(node, last);
    }
    ++expected;
  }
  EXPECT_EQ(expected, 4);
}

TEST_F(FrameListTest, FailedAllocationLeavesReferenceAndListUnchanged) {
  struct Case {
    const char* label;
    int nodesBefore;
  } cases[] = {{"empty list", 0}, {"list of two", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FreeList(head_);
    ClearError();
    FrameNode* last = BuildList(c.nodesBefore);
    FrameNode* const lastBefore = last;
    const long liveBefore = LiveNodeCount();

    SetAllocationLimit(0);
    AppendNode(last);
    EXPECT_EQ(last, lastBefore);
    if (last != nullptr) {
      EXPECT_EQ(last->next, nullptr);
    }
    EXPECT_EQ(LiveNodeCount(), liveBefore);
    EXPECT_TRUE(ErrorFlag);
    EXPECT_EQ(ErrorText.Str(), "Heap overflow!");
    SetAllocationLimit(-1);
  }
}

TEST_F(FrameListTest, AllocationLimitLetsTheGivenNumberThrough) {
  SetAllocationLimit(2);
  FrameNode* last = nullptr;
  AppendNode(last);
  head_ = last;
  AppendNode(last);
  EXPECT_FALSE(ErrorFlag);
  FrameNode* const second = last;
  AppendNode(last);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(last, second);
  EXPECT_EQ(second->next, nullptr);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_ + 2);

  // Lifting the limit makes appending work again.
  SetAllocationLimit(-1);
  ClearError();
  AppendNode(last);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(second->next, last);
}

TEST_F(FrameListTest, ListStopsAtTheLargestCountASixteenBitCounterHolds) {
  FrameNode* last = nullptr;
  unsigned length = 0;
  for (unsigned i = 0; i < kMaxListNodes; ++i) {
    AppendNode(last, &length);
    if (head_ == nullptr) head_ = last;
    ASSERT_FALSE(ErrorFlag) << "node " << i;
  }
  EXPECT_EQ(length, 65535u);
  FrameNode* const full = last;

  AppendNode(last, &length);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ErrorText.Str(), "Heap overflow!");
  EXPECT_EQ(last, full);
  EXPECT_EQ(full->next, nullptr);
  EXPECT_EQ(length, 65535u);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_ + 65535);

  FreeList(head_);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_);
}

TEST_F(FrameListTest, ClearErrorEndsThePendingError) {
  SetAllocationLimit(0);
  FrameNode* last = nullptr;
  AppendNode(last);
  ASSERT_TRUE(ErrorFlag);
  ClearError();
  EXPECT_FALSE(ErrorFlag);
  EXPECT_TRUE(ErrorText.Empty());
}

TEST_F(FrameListTest, RaiseErrorCutsTheTextToItsRoom) {
  const std::string longText(100, 'x');
  RaiseError(longText);
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(ErrorText.Str(), longText.substr(0, 80));
}

TEST_F(FrameListTest, CopyNodeCopiesEveryFieldButTheLink) {
  BuildList(2);
  FrameNode& from = *head_;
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
  to.next = head_;  // must not survive the copy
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

TEST_F(FrameListTest, ReleasingTheHeadLeavesTheRest) {
  BuildList(3);
  FrameNode* first = head_;
  head_ = head_->next;
  ReleaseNode(first);
  EXPECT_EQ(LiveNodeCount(), liveAtStart_ + 2);
  EXPECT_EQ(head_->maxIter, 2);
}

}  // namespace
}  // namespace zr
