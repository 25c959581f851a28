// What the manufacturing functions take from the interface core, as they
// rely on it: the initialisation test, names of manufacturing objects, the
// part's file name, freeing name arrays, message texts; and where the core
// refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cam_fixture.h"
#include "host/apps/machining/cam.h"
#include "host/base/services/objects.h"

namespace {

using namespace camtest;
using CoreServices = CamTest;

TEST_F(CoreServices, TheInitialisationTestFollowsTheEnvironmentKind) {
    struct Row {
        int kind;
        bool initialized;
    } rows[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}, {5, true}};
    for (const Row& r : rows) {
        fresh();
        ctl::set_env_kind(r.kind);
        EXPECT_EQ(KX_is_initialized() != 0, r.initialized) << r.kind;
        // The first entry check asks it: past it, the work part is missing.
        logical flag = 0;
        EXPECT_EQ(KX_CAM_is_session_initialized(&flag), r.initialized ? 641050 : 1105000) << r.kind;
    }
}

TEST_F(CoreServices, ANameOf30CharactersIsTakenInCapitalsAndOneOf31Refused) {
    ASSERT_NO_FATAL_FAILURE(session());
    const tag setup = SETUP_ask_current_setup();
    const std::string thirty = "setup_of_the_block_100x60x20ab";
    ASSERT_EQ(thirty.size(), 30u);
    EXPECT_EQ(KX_OBJ_set_name(setup, thirty.c_str()), 0);
    EXPECT_EQ(host::objects::require(setup).name.str(), "SETUP_OF_THE_BLOCK_100X60X20AB");
    EXPECT_EQ(KX_OBJ_set_name(setup, (thirty + "c").c_str()), 1105005);
    EXPECT_EQ(host::objects::require(setup).name.str(), "SETUP_OF_THE_BLOCK_100X60X20AB");
}

TEST_F(CoreServices, ThePartsWholeFileNameAndTheRefusalsThatEmptyTheBuffer) {
    char buffer[1025];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(KX_PART_ask_part_name(1, buffer), 1105000);
    ASSERT_NO_FATAL_FAILURE(part_with_block());
    const std::string file = host::objects::part_info(part_)->file;
    EXPECT_EQ(KX_PART_ask_part_name(part_, buffer), 0);
    EXPECT_EQ(std::string(buffer), file);
    EXPECT_NE(file.find("cam_block.prt"), std::string::npos);
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(KX_PART_ask_part_name(NULL_TAG, buffer), 1105004);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(CoreServices, NameArraysGoBackWholeWithTheirCount) {
    ASSERT_NO_FATAL_FAILURE(session());
    const std::size_t blocks = ctl::live_blocks();
    int n = 0;
    char** names = nullptr;
    ASSERT_EQ(KX_CAM_opt_ask_types(&n, &names), 0);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(ctl::live_blocks(), blocks + 5) << "the array and a block per name";
    KX_free_string_array(n, names);
    EXPECT_EQ(ctl::live_blocks(), blocks);
    // Given a count of 0 only the array goes: the names stay the caller's.
    ASSERT_EQ(KX_CAM_opt_ask_types(&n, &names), 0);
    char* kept[4];
    std::memcpy(kept, names, sizeof kept);
    KX_free_string_array(0, names);
    EXPECT_EQ(ctl::live_blocks(), blocks + 4);
    for (char* name : kept) KX_free(name);
    EXPECT_EQ(ctl::live_blocks(), blocks);
    KX_free_string_array(0, nullptr);
}

TEST_F(CoreServices, ABandsTextAndACodeWithoutOne) {
    ASSERT_EQ(KX_initialize(), 0);
    char text[133];
    EXPECT_EQ(KX_get_fail_message(1345005, text), 0);
    EXPECT_STREQ(text, "Object is not the desired type");
    EXPECT_EQ(KX_get_fail_message(1345099, text), 1);
    EXPECT_STREQ(text, "NO error text found for error 1345099");
}

}  // namespace
