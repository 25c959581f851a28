// The memory service: counts, persistent blocks, marks and bad pointers.
#include <cstring>

#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "tests/host/host_test.h"

namespace hc = host::control;

namespace {

using Memory = HostTest;

// The allocation and free counts in stats() are compared with a plain 3, so they must stand at
// zero when the test starts. The live block count is compared only with its value on entry.
TEST_F(Memory, EveryBlockIsCounted) {
    std::size_t before = hc::live_blocks();
    void* a = SM_alloc(10);
    // A persistent request of zero bytes still gives a counted block that must be freed.
    void* b = SM_alloc_persistent(0);
    char* s = SM_string_copy("abc");
    EXPECT_EQ(hc::live_blocks(), before + 3);
    EXPECT_TRUE(host::memory::is_persistent(b));
    EXPECT_FALSE(host::memory::is_persistent(a));
    // Three characters and the terminator: 3 + 1 = 4 bytes.
    EXPECT_EQ(host::memory::block_size(s), 4u);
    SM_free(a);
    SM_free(b);
    SM_free(s);
    // Freeing null is accepted and counts as no free, so the free count below stays at 3.
    SM_free(nullptr);
    EXPECT_EQ(hc::live_blocks(), before);
    EXPECT_EQ(host::memory::stats().allocations, 3u);
    EXPECT_EQ(host::memory::stats().frees, 3u);
}

TEST_F(Memory, FreeToMarkFreesGeneralBlocksSinceTheMark) {
    void* old_block = SM_alloc(8);
    int outer = SM_set_mark();
    void* general = SM_alloc(8);
    void* persistent = SM_alloc_persistent(8);
    int inner = SM_set_mark();
    char* text = SM_string_copy("x");
    char* kept = SM_string_copy_persistent("y");
    SM_free(general);  // freed by hand: the mark must not free it again

    // Of the blocks made since the inner mark only text goes. The persistent string kept survives,
    // as persistent blocks do whatever mark is freed.
    SM_free_to_mark(inner);
    EXPECT_FALSE(host::memory::is_live(text));
    EXPECT_TRUE(host::memory::is_live(kept));
    EXPECT_TRUE(host::memory::is_live(persistent));

    // Allocated after the inner mark was released, so only the outer mark still covers this block.
    void* later = SM_alloc(8);
    SM_free_to_mark(outer);
    EXPECT_FALSE(host::memory::is_live(later));
    EXPECT_TRUE(host::memory::is_live(old_block));
    EXPECT_TRUE(host::memory::is_live(persistent));
    // The marks are released with it.
    EXPECT_EQ(hc::raised_code([&] { SM_free_to_mark(inner); }), HOST_ERR_BAD_MARK);
    EXPECT_EQ(hc::raised_code([&] { SM_free_to_mark(outer); }), HOST_ERR_BAD_MARK);
    // Freeing to a mark spared these three, one for being older than the outer mark and two for
    // being persistent, so each must be freed by hand.
    SM_free(old_block);
    SM_free(persistent);
    SM_free(kept);
}

TEST_F(Memory, ReallocKeepsContentAndAllocatesFromNull) {
    auto* p = static_cast<char*>(SM_realloc_persistent(nullptr, 4));
    std::memcpy(p, "abc", 4);
    std::size_t live = hc::live_blocks();
    // The returned pointer replaces p because the block may move. One block stands for the other,
    // so the live count must not change.
    p = static_cast<char*>(SM_realloc_persistent(p, 64));
    EXPECT_STREQ(p, "abc");
    EXPECT_EQ(hc::live_blocks(), live);
    EXPECT_TRUE(host::memory::is_persistent(p));
    // Shrinking to 2 bytes cuts off the terminator, so the text can no longer be compared as a
    // string and memcmp looks at just the two bytes kept.
    p = static_cast<char*>(SM_realloc_persistent(p, 2));
    EXPECT_EQ(std::memcmp(p, "ab", 2), 0);
    SM_free(p);
}

// Appending makes a longer block and frees the shorter one; a refusal
// keeps the text as it was.
TEST_F(Memory, AppendLengthensAndFreesTheShorterText) {
    const std::size_t before = hc::live_blocks();
    char* text = SM_string_copy("MATERIAL Steel");
    char* longer = SM_string_append(text, " THICKNESS 2.5");
    EXPECT_STREQ(longer, "MATERIAL Steel THICKNESS 2.5");
    EXPECT_FALSE(host::memory::is_live(text));
    EXPECT_EQ(host::memory::block_size(longer), std::strlen("MATERIAL Steel THICKNESS 2.5") + 1);
    EXPECT_EQ(hc::live_blocks(), before + 1);
    int on_stack = 0;
    EXPECT_EQ(hc::raised_code([&] { SM_string_append(longer, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(hc::raised_code([&] { SM_string_append(reinterpret_cast<char*>(&on_stack), "x"); }), HOST_ERR_BAD_BLOCK);
    EXPECT_STREQ(longer, "MATERIAL Steel THICKNESS 2.5");
    EXPECT_EQ(hc::live_blocks(), before + 1);
    SM_free(longer);
}

TEST_F(Memory, BadRequestsRaiseHostErrors) {
    int on_stack = 0;
    // No SM allocation succeeds between this free and the double free below, so the address cannot
    // have become a live block again.
    void* freed = SM_alloc(1);
    SM_free(freed);
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    } cases[] = {
        {"double free", [&] { SM_free(freed); }, HOST_ERR_BAD_BLOCK},
        {"foreign pointer", [&] { SM_free(&on_stack); }, HOST_ERR_BAD_BLOCK},
        {"realloc foreign", [&] { SM_realloc_persistent(&on_stack, 8); }, HOST_ERR_BAD_BLOCK},
        {"null copy", [] { SM_string_copy(nullptr); }, HOST_ERR_NULL_ARGUMENT},
        {"null persistent copy", [] { SM_string_copy_persistent(nullptr); }, HOST_ERR_NULL_ARGUMENT},
        {"unknown mark", [] { SM_free_to_mark(4711); }, HOST_ERR_BAD_MARK},
        {"absurd size", [] { SM_alloc(static_cast<size_t>(-1)); }, HOST_ERR_NO_MEMORY},
    };
    // Counted after the setup block is freed, so equality at the end shows that no refused request
    // left a block behind.
    std::size_t live = hc::live_blocks();
    for (const auto& c : cases) EXPECT_EQ(hc::raised_code(c.call), c.code) << c.what;
    EXPECT_EQ(hc::live_blocks(), live);
}

}  // namespace
