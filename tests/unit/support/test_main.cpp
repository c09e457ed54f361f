// The main of every unit-test program. Besides GoogleTest's own report it prints one line per
// test suite with how many cases ran, passed, failed and were skipped, so that a conformance
// suite's coverage is visible in the log.

#include <cstdio>

#include <gtest/gtest.h>

namespace {

class SuiteTally : public ::testing::EmptyTestEventListener {
  void OnTestSuiteEnd(const ::testing::TestSuite& suite) override {
    int passed = 0, failed = 0, skipped = 0;
    for (int i = 0; i < suite.total_test_count(); ++i) {
      const ::testing::TestResult* result = suite.GetTestInfo(i)->result();
      if (!suite.GetTestInfo(i)->should_run()) continue;
      if (result->Skipped()) {
        ++skipped;
      } else if (result->Failed()) {
        ++failed;
      } else {
        ++passed;
      }
    }
    std::printf("[ tally    ] %s: %d ran, %d passed, %d failed, %d skipped\n", suite.name(),
                passed + failed + skipped, passed, failed, skipped);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SuiteTally);
  return RUN_ALL_TESTS();
}
