#include "report/ordered_output.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "failure/fake_error_lines.h"
#include "report/fake_script_output.h"

namespace tovek {
namespace {

using Pieces = std::vector<OrderedOutput::Piece>;

Pieces Lines(char fill, size_t bytes) { return {{false, std::string(bytes, fill)}}; }

// Files done out of order come out in order, each stream's lines in their
// place, whichever worker finishes the file before them.
TEST(OrderedOutputTest, DoneFilesComeOutInTheOrderGiven) {
  FakeScriptOutput output;
  FakeErrorLines errors;
  OrderedOutput order(output, errors, 4);
  order.Done(2, {{false, "two\n"}, {true, "tovek: two"}});
  order.Done(1, {{false, "one\n"}});
  EXPECT_EQ(output.output(), "");
  order.Done(0, {{false, "zero\n"}});
  EXPECT_EQ(output.output(), "zero\none\ntwo\n");
  EXPECT_EQ(errors.lines(), std::vector<std::string>{"tovek: two"});
  order.Done(3, {});
  EXPECT_EQ(output.output(), "zero\none\ntwo\n");
}

// Past the bound, a worker's lines wait with it until its file comes
// first, and then come out in their place: those of the first file as they
// come, those of a done file that would bring the done files waiting past
// the bound once the files before it are out. However the two threads
// meet, the bytes are the same.
TEST(OrderedOutputTest, LinesPastTheBoundWaitForTheirTurn) {
  FakeScriptOutput output;
  FakeErrorLines errors;
  OrderedOutput order(output, errors, 4);
  const size_t most = OrderedOutput::kHeldBytes;
  const size_t part = most / 2 + 100;
  std::thread later([&] {
    order.Done(2, Lines('2', part));
    order.Done(3, Lines('3', part));
  });
  {
    HeldFileLines first(order, 0);
    first.Write(std::string(most, '0'));
    first.Write(std::string(10, '0'));
    first.Finish();
  }
  order.Done(1, Lines('1', 1));
  later.join();
  std::string expected(most + 10, '0');
  expected.append(1, '1');
  expected.append(part, '2');
  expected.append(part, '3');
  EXPECT_TRUE(output.output() == expected) << output.output().size() << " bytes against " << expected.size();
}

}  // namespace
}  // namespace tovek
