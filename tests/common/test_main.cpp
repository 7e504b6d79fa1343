// The main of the test programs that need nothing else: every case within its time limit.
#include "tests/common/time_limit.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return testutil::RunAllTestsWithinTimeLimit();
}
