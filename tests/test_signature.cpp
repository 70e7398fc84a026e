// The search's signature at reduced depths: every benchmark position's node
// count must equal the one kept in tests/data/search-signature.txt, so any
// change to the search, the ordering, the tables or the evaluation shows
// here. A change made on purpose writes the file anew with
// "search_bench signature".
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/search_signature.h"
#include "tests/engine_setup.h"

namespace {

struct Signature {
    signature::Depths depths{0, 0, 0};
    long nodes[signature::POSITION_COUNT] = {};
    long total = -1;
    int positions = 0;
};

Signature read_signature() {
    Signature s;
    std::ifstream in(std::string(TORVA_SOURCE_DIR) + "/tests/data/search-signature.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "depths") {
            words >> s.depths.normal >> s.depths.drops >> s.depths.giveaway;
        } else if (key == "position") {
            int n = 0;
            std::string name;
            long count = 0;
            words >> n >> name >> count;
            if (n >= 1 && n <= signature::POSITION_COUNT) s.nodes[n - 1] = count;
            ++s.positions;
        } else if (key == "total") {
            words >> s.total;
        }
    }
    return s;
}

TEST(Signature, NodeCountsAtReducedDepthMatchTheKeptSignature) {
    const Signature kept = read_signature();
    ASSERT_EQ(kept.positions, signature::POSITION_COUNT) << "signature file out of step";
    ASSERT_EQ(kept.depths.normal, signature::TEST_DEPTHS.normal);
    ASSERT_EQ(kept.depths.drops, signature::TEST_DEPTHS.drops);
    ASSERT_EQ(kept.depths.giveaway, signature::TEST_DEPTHS.giveaway);

    prepare_engine_tables();
    testing::internal::CaptureStdout();
    long total = 0;
    long found[signature::POSITION_COUNT];
    for (int i = 0; i < signature::POSITION_COUNT; ++i) {
        found[i] = signature::search_position(signature::positions[i], signature::TEST_DEPTHS);
        total += found[i];
    }
    testing::internal::GetCapturedStdout();
    for (int i = 0; i < signature::POSITION_COUNT; ++i)
        EXPECT_EQ(found[i], kept.nodes[i])
            << "position " << i + 1 << " (" << signature::variant_name(signature::positions[i].variant)
            << "): " << signature::positions[i].fen;
    EXPECT_EQ(total, kept.total);
}

}  // namespace
