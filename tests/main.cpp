// The test program's entry: every test starts from a fresh engine, whatever
// ran before it in the same process (the suite also runs shuffled in one).
#include <gtest/gtest.h>

#include "tests/engine_setup.h"

namespace {

class FreshEngineForEachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { fresh_engine_state(); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshEngineForEachTest);
    return RUN_ALL_TESTS();
}
