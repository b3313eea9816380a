//===- HostPipeTest.cpp - Data queues and data registers ------------------===//
#include "engine/HostPipe.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "engine/RunState.h"

namespace zol::engine {
namespace {

// Drives the two kinds of data pipe that a RunState hands out: queues, which carry values from a
// writer to a reader, and registers, which keep what a block writes for later. Both come through
// the same IKSysDataPipe interface, so a call that makes no sense for one kind answers E_NOTIMPL.
// Queue ends are matched by name, and register contents are checked through the RunState rather
// than the pipe. Tests release each pipe they obtained.
class HostPipes : public ::testing::Test {
 protected:
  diagram::Diagram m_d;
  RunOptions m_o;
  // Must stay declared after m_d and m_o: members are initialised in declaration order, and this
  // one is built from both.
  RunState m_run{m_d, m_o};
};

TEST_F(HostPipes, QueueCarriesValuesFromWriterToReader) {
  IKSysDataPipe* reader = nullptr;
  IKSysDataPipe* writer = nullptr;
  // The reader may open the queue before the writer creates its side.
  ASSERT_EQ(m_run.OpenDataQueue("_QUE.DSRC.#A.#B", &reader), S_OK);
  ASSERT_EQ(m_run.CreateDataQueue("_QUE.DSRC.#A.#B", &writer), S_OK);
  const double v[] = {1, 0, 1, 1};
  EXPECT_EQ(writer->Write(4, v, nullptr), S_OK);
  int32_t available = -1;
  // On the reader side a Write of zero values is the query for how many are waiting; the count
  // comes back through the last argument, which therefore may not be null.
  EXPECT_EQ(reader->Write(0, nullptr, &available), S_OK);
  EXPECT_EQ(available, 4);
  double out[4] = {};
  EXPECT_EQ(reader->Read(5, out, 0), S_FALSE);  // fewer waiting: nothing read
  EXPECT_EQ(reader->Read(3, out, 0), S_OK);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], 0.0);
  EXPECT_EQ(out[2], 1.0);
  EXPECT_EQ(reader->Begin(), S_OK);  // keeps the waiting value
  reader->Write(0, nullptr, &available);
  EXPECT_EQ(available, 1);
  EXPECT_EQ(writer->Read(1, out, 0), E_NOTIMPL);
  EXPECT_EQ(reader->Write(0, nullptr, nullptr), E_POINTER);
  reader->Release();
  writer->Release();
}

TEST_F(HostPipes, QueueReaderViewsValuesInPlace) {
  IKSysDataPipe* reader = nullptr;
  IKSysDataPipe* writer = nullptr;
  ASSERT_EQ(m_run.CreateDataQueue("_QUE.DSRC.#A.#B", &writer), S_OK);
  ASSERT_EQ(m_run.OpenDataQueue("_QUE.DSRC.#A.#B", &reader), S_OK);
  // The five values are consumed in turn: the view takes 3 and 1, the copying Read takes 4, and
  // the second view takes 1 and 5. A view moves the read position just as Read does.
  const double v[] = {3, 1, 4, 1, 5};
  writer->Write(5, v, nullptr);
  const double* view = nullptr;
  EXPECT_EQ(reader->ViewValues(6, &view), S_FALSE);  // fewer waiting
  // A refused view leaves the pointer as it was, here still null.
  EXPECT_EQ(view, nullptr);
  ASSERT_EQ(reader->ViewValues(2, &view), S_OK);
  EXPECT_EQ(std::vector<double>(view, view + 2), (std::vector<double>{3, 1}));
  // The rest, after a copying read; the queue is then empty.
  double next = 0.0;
  ASSERT_EQ(reader->Read(1, &next, 0), S_OK);
  EXPECT_EQ(next, 4.0);
  ASSERT_EQ(reader->ViewValues(2, &view), S_OK);
  EXPECT_EQ(std::vector<double>(view, view + 2), (std::vector<double>{1, 5}));
  int32_t available = -1;
  reader->Write(0, nullptr, &available);
  EXPECT_EQ(available, 0);
  EXPECT_EQ(writer->ViewValues(1, &view), E_NOTIMPL);
  EXPECT_EQ(reader->ViewValues(1, nullptr), E_POINTER);
  reader->Release();
  writer->Release();
}

TEST_F(HostPipes, RegisterKeepsOneDataSetPerSweepPoint) {
  IKSysDataPipe* reg = nullptr;
  ASSERT_EQ(m_run.OpenDataRegister("BER1", 1, &reg), S_OK);
  reg->SetFormat(1);
  reg->SetUnitKind(15);
  const double one = 1.0;
  reg->WriteNamed("_INTLV", &one, 1);
  const double two = 2.0;
  reg->WriteNamed("_INTLV", &two, 1);  // replaces
  // Writing index 2 of an empty row grows it to three entries; the skipped entries 0 and 1 are
  // filled with DBL_MAX.
  EXPECT_EQ(reg->SetValue(2, 7.0), S_OK);
  EXPECT_EQ(reg->SetValue(-1, 7.0), E_FAIL);
  // The second number becomes the index of the selected set. Later writes go there, so the 9.0 and
  // the appended values leave set 0 untouched.
  const int32_t set3[2] = {0, 3};
  EXPECT_EQ(reg->SelectDataSet(set3), S_OK);
  reg->SetValue(0, 9.0);
  const double appended[] = {10, 5, 5000};
  // On a register, Write appends to the set's values, which are kept apart from the row that
  // SetValue fills.
  reg->Write(3, appended, nullptr);
  EXPECT_EQ(reg->Read(1, nullptr, 0), E_NOTIMPL);
  const std::vector<RegisterData>& regs = m_run.Registers();
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(regs[0].format, 1);
  ASSERT_EQ(regs[0].sets.size(), 2u);
  const auto& first = regs[0].sets[0];  // the run's current point, 0
  EXPECT_EQ(first.index, 0);
  ASSERT_EQ(first.named.size(), 1u);
  EXPECT_EQ(first.named[0].second, std::vector<double>{2.0});
  EXPECT_EQ(first.row, (std::vector<double>{DBL_MAX, DBL_MAX, 7.0}));
  EXPECT_EQ(regs[0].sets[1].index, 3);
  EXPECT_EQ(regs[0].sets[1].row, std::vector<double>{9.0});
  EXPECT_EQ(regs[0].sets[1].values, (std::vector<double>{10, 5, 5000}));
  // Begin starts the selected set afresh.
  reg->Begin();
  EXPECT_TRUE(m_run.Registers()[0].sets[1].row.empty());
  reg->Release();
}

TEST_F(HostPipes, RegisterSetsSeveralValuesInOneCall) {
  IKSysDataPipe* reg = nullptr;
  ASSERT_EQ(m_run.OpenDataRegister("BER1", 1, &reg), S_OK);
  const double triple[] = {4.5, 10, 1000};
  EXPECT_EQ(reg->SetValues(3, triple, 3), S_OK);      // grows the row
  // Puts 10 and 1000 at indexes 2 and 3. Index 3 loses its 4.5, and indexes 4 and 5 keep 10 and
  // 1000 from the call before.
  EXPECT_EQ(reg->SetValues(2, triple + 1, 2), S_OK);  // overwrites
  EXPECT_EQ(reg->SetValues(0, nullptr, 0), S_OK);
  EXPECT_EQ(m_run.Registers()[0].sets[0].row,
            (std::vector<double>{DBL_MAX, DBL_MAX, 10, 1000, 10, 1000}));
  struct Case {
    int32_t index, count;
    const double* values;
    HRESULT hr;
  } cases[] = {
      {-1, 1, triple, E_FAIL},
      {0, -1, triple, E_FAIL},
      {0, 2, nullptr, E_POINTER},
  };
  for (const Case& c : cases)
    EXPECT_EQ(reg->SetValues(c.index, c.values, c.count), c.hr)
        << c.index << " " << c.count;
  // The refused calls must not have changed the row, so it still has the six entries from above.
  EXPECT_EQ(m_run.Registers()[0].sets[0].row.size(), 6u);
  reg->Release();
  IKSysDataPipe* queue = nullptr;
  ASSERT_EQ(m_run.CreateDataQueue("Q", &queue), S_OK);
  EXPECT_EQ(queue->SetValues(0, triple, 3), E_NOTIMPL);
  queue->Release();
}

}  // namespace
}  // namespace zol::engine
