/*
 * Checks the fixed-capacity text types at their limits: values that fill the array, get cut, or
 * are edited from their own bytes. A value ends at the first NUL or at the capacity, so a full one
 * has no terminator. Many tests therefore look at the raw array as well as the value, because
 * edits must also clear the bytes behind a shortened value. The span test repeats such edits on a
 * borrowed array with guard bytes after it. The tests share no state.
 */
#include "textio/text.h"

#include <gtest/gtest.h>

#include <string>

namespace zr {
namespace {

// The bytes of the whole array, so that a test sees what follows the value.
template <std::size_t N>
std::string Raw(const Text<N>& t) {
  // The explicit count keeps NUL bytes in the result and stops at the capacity when a full value
  // has none.
  return std::string(t.data, N);
}

// At(4) lies one past the four-byte array, so it must answer NUL without reading memory there.
TEST(Text, FullValueHasNoNulAndLengthIsCapacity) {
  Text<4> t("abcd");
  EXPECT_EQ(t.Length(), 4u);
  EXPECT_EQ(t.View(), "abcd");
  EXPECT_EQ(Raw(t), "abcd");
  EXPECT_EQ(t.At(3), 'd');
  EXPECT_EQ(t.At(4), '\0') << "past the end reads NUL";
}

TEST(Text, ValueEndsAtFirstNul) {
  Text<6> t;
  t.data[0] = 'x';
  t.data[1] = '\0';
  t.data[2] = 'y';  // stale byte after the end is not part of the value
  EXPECT_EQ(t.Length(), 1u);
  EXPECT_EQ(t.View(), "x");
  EXPECT_EQ(t.At(2), '\0');
  EXPECT_TRUE(Text<3>().Empty());
}

// The expected arrays holding NUL bytes are built with a length, since a bare literal would end at
// its first NUL.
TEST(Text, AssignCutsAtCapacityAndClearsTheRest) {
  struct Case {
    const char* name;
    std::string value;
    std::string raw;
  } cases[] = {
      {"shorter", "ab", std::string("ab\0\0\0", 5)},
      {"exact", "abcde", "abcde"},
      {"longer is cut", "abcdefgh", "abcde"},
      {"empty", "", std::string(5, '\0')},
      {"bytes above 0x7F kept", "\xB0\xDB", std::string("\xB0\xDB\0\0\0", 5)},
  };
  for (const Case& c : cases) {
    // Starting from a full value makes any byte that Assign leaves uncleared show up as a z.
    Text<5> t("zzzzz");
    t.Assign(c.value);
    EXPECT_EQ(Raw(t), c.raw) << c.name;
  }
  Text<5> fromNull;
  // A null pointer counts as an empty value.
  fromNull.Assign(static_cast<const char*>(nullptr));
  EXPECT_TRUE(fromNull.Empty());
}

// Going from 10 to 4 characters cuts without any error, and going back to 10 does not restore the
// lost ones.
TEST(Text, AssignBetweenCapacities) {
  Text<10> wide("0123456789");
  Text<4> narrow = wide;
  EXPECT_EQ(narrow.View(), "0123");
  Text<10> back;
  back = narrow;
  EXPECT_EQ(back.View(), "0123");
  EXPECT_EQ(back.Length(), 4u);
}

// Source and destination overlap: "cdef" moves from index 2 to index 0 of the same array. Clearing
// the array before copying would destroy the source.
TEST(Text, AssignFromItsOwnBytes) {
  Text<8> t("abcdef");
  t.Assign(t.View().substr(2));
  EXPECT_EQ(Raw(t), std::string("cdef\0\0\0\0", 8));
}

// Only the free room is filled: "abcd" in six bytes has two left, so of "efgh" just "ef" goes in.
// A single character added to a full value is dropped.
TEST(Text, AppendCutsAtCapacity) {
  struct Case {
    const char* name;
    const char* start;
    const char* added;
    const char* result;
  } cases[] = {
      {"fits", "ab", "cd", "abcd"},
      {"exactly fills", "ab", "cdef", "abcdef"},
      {"cut", "abcd", "efgh", "abcdef"},
      {"already full", "abcdef", "x", "abcdef"},
      {"to empty", "", "xyz", "xyz"},
  };
  for (const Case& c : cases) {
    Text<6> t(c.start);
    t.Append(c.added);
    EXPECT_EQ(t.View(), c.result) << c.name;
  }
  Text<3> chars;
  chars.Append('a');
  chars.Append('b');
  chars.Append('c');
  chars.Append('d');
  EXPECT_EQ(chars.View(), "abc");
}

// The view is taken while the value has three characters, so the append adds exactly those three
// and fills the capacity.
TEST(Text, AppendItself) {
  Text<6> t("abc");
  t.Append(t.View());
  EXPECT_EQ(t.View(), "abcabc");
}

// The inserted text takes precedence over the old tail. Inserting "XY" at 1 into "abcdef" leaves 6
// - 1 - 2 = 3 places, so "bcd" stays and "ef" goes. At 2 only four places remain, so "UVWXYZ"
// pushes out the whole tail and is itself cut to "UVWX".
TEST(Text, InsertRules) {
  struct Case {
    const char* name;
    const char* start;
    std::size_t pos;
    const char* inserted;
    const char* result;
  } cases[] = {
      {"at front", "cd", 0, "ab", "abcd"},
      {"in the middle", "ad", 1, "bc", "abcd"},
      {"at end", "ab", 2, "cd", "abcd"},
      {"past end appends", "ab", 9, "cd", "abcd"},
      {"old tail dropped first", "abcdef", 1, "XY", "aXYbcd"},
      {"tail dropped entirely", "abcd", 2, "WXYZ", "abWXYZ"},
      {"then inserted text cut", "abcd", 2, "UVWXYZ", "abUVWX"},
      {"into full value at end changes nothing", "abcdef", 6, "X", "abcdef"},
      {"nothing inserted", "abc", 1, "", "abc"},
  };
  for (const Case& c : cases) {
    Text<6> t(c.start);
    t.Insert(c.pos, c.inserted);
    EXPECT_EQ(t.View(), c.result) << c.name;
    // For a full value the loop has nothing to check.
    for (std::size_t i = t.Length(); i < 6; ++i) {
      EXPECT_EQ(t.data[i], '\0') << c.name << ", byte " << i;
    }
  }
  Text<4> single("ac");
  single.Insert(1, 'b');
  EXPECT_EQ(single.View(), "abc");
}

// The source lies in the bytes being shifted and overwritten. A plain forward copy after the shift
// would read positions 2 and 3 once "ab" had been put there, giving "abababcd".
TEST(Text, InsertItsOwnBytes) {
  Text<8> t("abcd");
  t.Insert(2, t.View());
  EXPECT_EQ(t.View(), "ababcdcd");
}

// A count that runs past the end is limited to what is there: 50 from position 3 of "abcdef"
// removes three. A position at or after the end removes nothing.
TEST(Text, DeleteRules) {
  struct Case {
    const char* name;
    const char* start;
    std::size_t pos;
    std::size_t count;
    const char* result;
  } cases[] = {
      {"front", "abcdef", 0, 2, "cdef"},
      {"middle", "abcdef", 2, 2, "abef"},
      {"beyond end cuts at pos", "abcdef", 3, 50, "abc"},
      {"exactly to end", "abcdef", 4, 2, "abcd"},
      {"at end no-op", "abc", 3, 1, "abc"},
      {"past end no-op", "abc", 5, 1, "abc"},
      {"zero count", "abc", 1, 0, "abc"},
      {"all", "abcdef", 0, 6, ""},
  };
  for (const Case& c : cases) {
    Text<6> t(c.start);
    t.Delete(c.pos, c.count);
    EXPECT_EQ(t.View(), c.result) << c.name;
    // No stale bytes stay behind the shortened value.
    for (std::size_t i = t.Length(); i < 6; ++i) {
      EXPECT_EQ(t.data[i], '\0') << c.name << ", byte " << i;
    }
  }
}

// A span edits a text of its capacity inside a larger array (a field of a
// record): no operation may touch a byte past its capacity.
TEST(TextSpan, EditsStayInsideTheCapacity) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to this plain function pointer.
    void (*edit)(TextSpan&);
    std::string raw;  // the span's four bytes afterwards
  } cases[] = {
      {"assign longer is cut", [](TextSpan& t) { t.Assign("vwxyz"); }, "vwxy"},
      {"assign shorter clears the rest", [](TextSpan& t) { t.Assign("v"); },
       std::string("v\0\0\0", 4)},
      {"insert into a full value drops its tail",
       [](TextSpan& t) {
         t.Assign("abcd");
         t.Insert(1, 'X');
       },
       "aXbc"},
      {"insert at the capacity changes nothing",
       [](TextSpan& t) {
         t.Assign("abcd");
         t.Insert(4, 'X');
       },
       "abcd"},
      {"insert its own bytes",
       [](TextSpan& t) {
         t.Assign("ab");
         // "a", then the inserted "ab", then the old "b" fill the four bytes exactly.
         t.Insert(1, t.View());
       },
       "aabb"},
      {"delete from a full value",
       [](TextSpan& t) {
         t.Assign("abcd");
         // Without a count, one character is deleted.
         t.Delete(0);
       },
       std::string("bcd\0", 4)},
      {"clear", [](TextSpan& t) { t.Clear(); }, std::string(4, '\0')},
  };
  for (const Case& c : cases) {
    // The last four bytes stand for the next field of a record; a write past the span's capacity
    // would change a #.
    char bytes[8] = {'a', 'b', 0, 0, '#', '#', '#', '#'};
    // The span refers to the array and holds no copy, so the checks below read the edits from the
    // array itself.
    TextSpan span{bytes, 4};
    c.edit(span);
    EXPECT_EQ(std::string(bytes, 4), c.raw) << c.name;
    EXPECT_EQ(std::string(bytes + 4, 4), "####") << c.name;
  }
}

TEST(Text, ComparisonIsBytewiseAndCaseSensitive) {
  struct Case {
    const char* name;
    std::string a;
    std::string b;
    bool equal;
  } cases[] = {
      {"same", "abc", "abc", true},
      {"case differs", "abc", "ABC", false},
      {"prefix", "abc", "ab", false},
      {"empty", "", "", true},
      {"high bytes", "\xC9\xCD", "\xC9\xCD", true},
      {"high bytes differ", "\xC9\xCD", "\xC9\xCE", false},
  };
  for (const Case& c : cases) {
    // The capacities differ on purpose: equality depends on the values and not on the size of
    // their arrays.
    Text<8> a(c.a);
    Text<12> b(c.b);
    EXPECT_EQ(a == b, c.equal) << c.name;
    EXPECT_EQ(a == std::string_view(c.b), c.equal) << c.name;
    EXPECT_EQ(a != b, !c.equal) << c.name;
  }
  // A full value equals the same bytes in a wider value.
  EXPECT_TRUE(Text<3>("abc") == Text<9>("abc"));
  // The left side is cut to "abc" when it is built, so it differs from the full "abcd".
  EXPECT_FALSE(Text<3>("abcd") == Text<9>("abcd")) << "cut value is shorter";
}

TEST(StripLeadingBlanks, RemovesOnlyLeadingBlanks) {
  struct Case {
    const char* name;
    const char* start;
    const char* result;
  } cases[] = {
      {"padded number", "    7", "7"},
      {"inner and trailing blanks stay", "  a b ", "a b "},
      {"no blanks", "abc", "abc"},
      {"all blanks", "     ", ""},
      {"empty", "", ""},
      {"tab is not a blank", "\t x", "\t x"},
  };
  for (const Case& c : cases) {
    Text<8> t(c.start);
    StripLeadingBlanks(t);
    EXPECT_EQ(t.View(), c.result) << c.name;
  }
  // A full value has no NUL to stop at, and the two places freed by the shift must become NUL.
  Text<4> full("  ab");
  StripLeadingBlanks(full);
  EXPECT_EQ(Raw(full), std::string("ab\0\0", 4));
}

}  // namespace
}  // namespace zr
