//===- ResultsFolderPacerTest.cpp -----------------------------------------===//
#include "report/ResultsFolderPacer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace zol::report {
namespace {

/// A pacer on a clock the test moves; each write takes `writeTakes`
/// seconds of it. The log lists writes ("W") and what was shown, in order.
class PacerTest : public testing::Test {
 protected:
  void Show(const std::string& what) {
    m_pacer.Show([this, what] { m_log += what; });
  }
  void At(double seconds) { m_now = seconds; }

  double m_now = 0;
  double m_writeTakes = 0.001;
  bool m_failing = false;
  std::string m_log;
  ResultsFolderPacer m_pacer{[this] {
                               if (m_failing)
                                 throw std::runtime_error("disk full");
                               m_now += m_writeTakes;
                               m_log += "W";
                             },
                             [this] { return m_now; }};
};

TEST_F(PacerTest, OutputWaitsForTheWriteThatHoldsItsPoints) {
  m_writeTakes = 0.050;
  Show("a");            // nothing finished yet: shown at once
  m_pacer.PointDone();  // the first point is written at once (until 0.05)
  Show("b");
  EXPECT_EQ(m_log, "aWb");
  At(0.100);
  m_pacer.PointDone();  // within twice the write's 50 ms: later
  EXPECT_TRUE(m_pacer.Behind());
  Show("c");
  At(0.120);
  m_pacer.Tick();
  EXPECT_EQ(m_log, "aWb");
  At(0.151);
  m_pacer.Tick();
  EXPECT_EQ(m_log, "aWbWc");
  EXPECT_FALSE(m_pacer.Behind());
  At(0.250);
  m_pacer.PointDone();  // the last write ended at 0.201: later
  Show("d");
  Show("e");
  m_pacer.CatchUp();  // the end: written at once, then what was held
  EXPECT_EQ(m_log, "aWbWcWde");
  m_pacer.CatchUp();  // up to date: nothing to write
  EXPECT_EQ(m_log, "aWbWcWde");
}

TEST_F(PacerTest, TheGapIsTwiceASlowWrite) {
  m_writeTakes = 0.080;
  m_pacer.PointDone();  // ends at 0.08: the next not before 0.24
  At(0.200);
  m_pacer.PointDone();
  At(0.239);
  m_pacer.Tick();
  EXPECT_EQ(m_log, "W");
  At(0.240);
  m_pacer.Tick();
  EXPECT_EQ(m_log, "WW");
}

TEST_F(PacerTest, AFastWriteLeavesNoPointWaiting) {
  m_pacer.PointDone();  // 1 ms: due again 2 ms after it ended
  At(0.004);
  m_pacer.PointDone();
  EXPECT_EQ(m_log, "WW");
  EXPECT_FALSE(m_pacer.Behind());
}

TEST_F(PacerTest, AFailedWriteHoldsTheOutputUntilTheEnd) {
  m_writeTakes = 0.050;
  m_pacer.PointDone();  // until 0.05: the next not before 0.15
  At(0.100);
  m_pacer.PointDone();
  Show("x");
  m_failing = true;
  At(0.200);
  EXPECT_NO_THROW(m_pacer.Tick());  // from the progress report: not thrown
  EXPECT_EQ(m_log, "W");
  At(0.250);
  EXPECT_NO_THROW(m_pacer.PointDone());  // not tried again within 100 ms
  At(0.310);
  EXPECT_THROW(m_pacer.PointDone(), std::runtime_error);  // fails the run
  EXPECT_NO_THROW(m_pacer.CatchUp());
  EXPECT_EQ(m_log, "Wx");
  EXPECT_FALSE(m_pacer.Behind());
}

}  // namespace
}  // namespace zol::report
