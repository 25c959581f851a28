// Copying a text object: a new object of the same characters, that lives
// and dies apart from the original.
#include <string>

#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/text.h"
#include "tests/host/host_test.h"

namespace hc = host::control;

namespace {

using TextCopy = HostTest;

TEST_F(TextCopy, ACopyHasTheCharactersAndOutlivesItsOriginal) {
    // The empty text is the lower limit; the other mixes characters of one, three and four bytes,
    // which must be copied whole.
    for (const char* chars : {"", "\xE2\x8C\x80 0.05 \xF0\x9D\x84\x9E"}) {
        const int before = host::text::live_texts();
        TEXT_p_t text = TEXT_create_string(chars);
        TEXT_p_t copy = TEXT_copy(text);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, text);
        EXPECT_EQ(host::text::live_texts(), before + 2);
        // The original goes first, so the copy is read when nothing of the original may be relied
        // on.
        TEXT_free(text);
        // TEXT_strlen counts bytes without the terminator, hence the extra one: 13 + 1 for the
        // second text.
        std::string out(static_cast<std::size_t>(TEXT_strlen(copy)) + 1, '\0');
        TEXT_strcpy(out.data(), copy);
        EXPECT_STREQ(out.c_str(), chars);
        TEXT_free(copy);
        EXPECT_EQ(host::text::live_texts(), before);
    }
}

TEST_F(TextCopy, NullCopiesToNullAndABlockThatIsNoTextIsRefused) {
    EXPECT_EQ(TEXT_copy(nullptr), nullptr);
    // A live block of the memory service, but not a text object, so being allocated is not enough
    // to be copied.
    void* block = SM_alloc(16);
    const int before = host::text::live_texts();
    EXPECT_EQ(hc::raised_code([&] { TEXT_copy(static_cast<TEXT_p_t>(block)); }), HOST_ERR_BAD_BLOCK);
    EXPECT_EQ(host::text::live_texts(), before);
    SM_free(block);
}

}  // namespace
