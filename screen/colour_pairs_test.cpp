/*
 * Drives the pair cache through Reset, Acquire and Release alone and reads the pair numbers,
 * define flags and counts it gives back. Small ranges let a few calls use up the pairs, which
 * forces the cache to reuse an idle one or refuse.
 */
#include "screen/colour_pairs.h"

#include <gtest/gtest.h>

namespace zr {
namespace {

TEST(ColourPairCacheTest, CellsOfTheSameColoursSharePair) {
  ColourPairCache cache;
  cache.Reset(129, 140);
  ColourPairCache::Grant a = cache.Acquire(0xFF0000, 0x00FF00);
  EXPECT_EQ(a.pair, 129);
  EXPECT_TRUE(a.define);
  ColourPairCache::Grant again = cache.Acquire(0xFF0000, 0x00FF00);
  EXPECT_EQ(again.pair, 129);
  EXPECT_FALSE(again.define) << "already has its colours";
  EXPECT_EQ(cache.Uses(129), 2);
  ColourPairCache::Grant swapped = cache.Acquire(0x00FF00, 0xFF0000);
  EXPECT_EQ(swapped.pair, 130) << "foreground and background are not alike";
  EXPECT_TRUE(swapped.define);
}

TEST(ColourPairCacheTest, APairIsReusedOnlyWhenNoCellShowsIt) {
  ColourPairCache cache;
  cache.Reset(10, 12);  // two pairs
  int first = cache.Acquire(1, 2).pair;
  int second = cache.Acquire(3, 4).pair;
  EXPECT_EQ(cache.Acquire(5, 6).pair, -1) << "both pairs are on show";
  cache.Release(second);
  // A released pair keeps its colours until it is needed for others.
  ColourPairCache::Grant back = cache.Acquire(3, 4);
  EXPECT_EQ(back.pair, second);
  EXPECT_FALSE(back.define);
  // The queue still lists second from its release; this call finds it in use, drops the listing
  // and grants nothing.
  EXPECT_EQ(cache.Acquire(5, 6).pair, -1) << "taken up again";
  cache.Acquire(1, 2);  // the first pair shows two cells now
  cache.Release(first);
  EXPECT_EQ(cache.Acquire(5, 6).pair, -1) << "one cell still shows it";
  cache.Release(first);
  ColourPairCache::Grant reused = cache.Acquire(5, 6);
  EXPECT_EQ(reused.pair, first);
  EXPECT_TRUE(reused.define) << "new colours for an idle pair";
  // Its old colours are gone with it.
  cache.Release(second);
  // The map lost (1, 2) when its pair went to (5, 6), so the lookup misses and the idle second is
  // redefined.
  ColourPairCache::Grant old = cache.Acquire(1, 2);
  EXPECT_EQ(old.pair, second);
  EXPECT_TRUE(old.define);
}

TEST(ColourPairCacheTest, TheLongestIdlePairGoesFirst) {
  ColourPairCache cache;
  cache.Reset(0, 3);
  // Pair numbers follow the calls, so pair c shows colour c.
  for (int c = 0; c < 3; ++c) cache.Acquire(c, c);
  cache.Release(2);
  cache.Release(0);
  cache.Release(1);
  EXPECT_EQ(cache.Acquire(7, 7).pair, 2);
  EXPECT_EQ(cache.Acquire(8, 8).pair, 0);
  EXPECT_EQ(cache.Acquire(1, 1).pair, 1) << "still has its colours";
  // Pair 1 is still queued from its release but counts one cell again, so it is skipped.
  EXPECT_EQ(cache.Acquire(9, 9).pair, -1);
}

TEST(ColourPairCacheTest, StrayReleasesChangeNothing) {
  ColourPairCache cache;
  cache.Reset(5, 7);
  cache.Release(5);   // never handed out
  cache.Release(99);  // outside the range
  int pair = cache.Acquire(1, 1).pair;
  cache.Release(pair);
  cache.Release(pair);  // once more than it was used
  EXPECT_EQ(cache.Uses(pair), 0);
  EXPECT_EQ(cache.Acquire(1, 1).pair, pair);
  EXPECT_EQ(cache.Uses(pair), 1);
  // Pair 5 is in use and 6 was never handed out.
  EXPECT_EQ(cache.Acquire(2, 2).pair, 6);
  EXPECT_EQ(cache.Acquire(3, 3).pair, -1);
}

TEST(ColourPairCacheTest, AnEmptyRangeGrantsNothing) {
  ColourPairCache cache;
  // A limit below first is raised to it, leaving no pairs.
  cache.Reset(129, 100);
  EXPECT_EQ(cache.Acquire(1, 2).pair, -1);
}

}  // namespace
}  // namespace zr
