// Where "更多修改" opens, worked out for screens the test display is not:
// the window's own placement function on the rectangles of a 1366 x 768
// and a 1024 x 768 screen, with the windows' sizes at 100 % and 150 %.
#include <gtest/gtest.h>

#include <windows.h>

#include "work_area.h"

namespace {

bool inside(const RECT& r, const RECT& area) {
  return r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
}

bool overlap(const RECT& a, const RECT& b) {
  RECT both{};
  return IntersectRect(&both, &a, &b) != FALSE;
}

// The main window in the middle of the screen, its title bar and money row
// (down to 85 pixels at 100 %, 128 at 150 %) kept in reach; the window of
// more changes at its opening size and its least.
TEST(SecondWindowPlace, BesideWhereThereIsRoomElseClearOfTheMoneyRow) {
  const struct {
    const char* what;
    RECT work;
    SIZE main;
    LONG keep;
    SIZE size, least;
    bool beside;
  } cases[] = {
      {"1366 x 768 at 100 %", {0, 0, 1366, 768}, {312, 223}, 85, {568, 467}, {448, 327}, true},
      {"1366 x 768 at 150 %", {0, 0, 1366, 768}, {471, 332}, 128, {852, 701}, {672, 491}, false},
      {"1024 x 768 at 100 %", {0, 0, 1024, 768}, {312, 223}, 85, {568, 467}, {448, 327}, false},
      {"1024 x 768 at 150 %", {0, 0, 1024, 768}, {471, 332}, 128, {852, 701}, {672, 491}, false},
      {"1024 x 738 under a taskbar at 100 %", {0, 0, 1024, 738}, {312, 223}, 85, {568, 467}, {448, 327}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LONG left = (c.work.right - c.main.cx) / 2;
    const LONG top = (c.work.bottom - c.main.cy) / 2;
    const RECT main{left, top, left + c.main.cx, top + c.main.cy};
    const RECT keep{main.left, main.top, main.right, main.top + c.keep};
    const SecondWindowPlace place = placeBesideMain(c.work, main, keep, c.size, c.least);
    const RECT& r = place.window;
    RECT movedMain = main, movedKeep = keep;
    OffsetRect(&movedMain, 0, place.mainShift);
    OffsetRect(&movedKeep, 0, place.mainShift);
    EXPECT_TRUE(inside(r, c.work));
    EXPECT_TRUE(inside(movedMain, c.work));
    EXPECT_GE(r.right - r.left, c.least.cx);
    EXPECT_GE(r.bottom - r.top, c.least.cy);
    EXPECT_LE(r.right - r.left, c.size.cx);
    EXPECT_LE(r.bottom - r.top, c.size.cy);
    EXPECT_FALSE(overlap(r, movedKeep)) << r.left << ", " << r.top << " - " << r.right << ", " << r.bottom;
    if (c.beside) {
      EXPECT_EQ(place.mainShift, 0);
      EXPECT_FALSE(overlap(r, main)) << r.left << ", " << r.top << " - " << r.right << ", " << r.bottom;
    }
  }
}

}  // namespace
