// Tolerancing records and enumerations: the caller's numbers to and from the
// host's, the small code conversions, the pool-flagged allocation and the
// release of records by kind.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "tests/host/host_test.h"

namespace {

namespace gdt = kx::gdt;
using E = gdt::Enumeration;
namespace hc = host::control;

// Checks the conversions, allocators and release function of kx::gdt against expected values
// written out as tables and block counts. The conversion tests send each row through the
// caller-to-host or host-to-caller call and compare codes, including those raised for values
// outside a table. The allocation and release tests take the live block counts of host::memory as
// a baseline, build records from blocks, release them by kind number and compare the counts again.
// Checking level is state shared by the tests: those that raise it set it back to 0 at their end,
// and the other tests expect the answers given at level 0.
class GdtRecords : public HostTest {};

// One pair of matching numbers. The both-ways table is read in each direction, while the list in
// OneWayValues uses the same type but is read from host to caller only.
struct GdtEnumRow {
    E which;
    int caller;
    int host;
};

// Rows that hold both ways: caller -> host, and host -> caller.
const GdtEnumRow kGdtBothWays[] = {
    {E::feature_type, 0, 0},
    {E::feature_type, 17, 17},
    {E::feature_type, 25, 25},
    {E::pattern_type, KX_GDT_NO_PATTERN, 0},
    {E::pattern_type, KX_GDT_ARBITRARY_PATTERN, 3},
    {E::standard, 0, 0},
    {E::standard, 5, 5},
    {E::size_value_type, 3, 3},
    {E::size_value_type, 5, 5},
    {E::precedence, 2, 2},
    {E::precedence, 3, 3},
    {E::characteristic, 0, 2},
    {E::characteristic, 1, 3},
    {E::characteristic, 2, 5},
    {E::characteristic, 3, 4},
    {E::characteristic, 4, 6},
    {E::characteristic, 9, 11},
    {E::characteristic, 13, 15},
    {E::material_modifier, 0, 16},
    {E::material_modifier, 1, 17},
    {E::material_modifier, 2, 18},
    {E::material_modifier, 3, 22},
    {E::material_modifier, 4, 0},
    {E::zone_shape, 0, 8},
    {E::zone_shape, 1, 6},
    {E::zone_shape, 2, 9},
    {E::zone_shape, 3, 7},
    {E::zone_modifier, 0, 0},
    {E::zone_modifier, 1, 23},
    {E::zone_modifier, 2, 24},
    {E::zone_modifier, 3, 7},  // as the shape code: a zone of shape 3 reaches the host
    {E::tol_format, 0, 6},
    {E::tol_format, 1, 5},
    {E::tol_format, 2, 4},
    {E::tol_format, 3, 3},
    {E::tol_format, 4, 2},
    {E::tol_format, 5, 7},
    {E::tol_format, 6, 1},
    {E::tolerance_type, 0, 0},
    {E::tolerance_type, 1, 1},
    {E::tolerance_type, 3, 3},
    {E::tolerance_type, 4, 4},
    {E::tolerance_type, 7, 6},
    {E::tolerance_type, 8, 5},
    {E::tolerance_type, 10, 7},
};

// Each row is converted in both directions, so a pair belongs in this table only if neither number
// is shared ambiguously. Characteristics 2 and 3 cross over, for example: caller 2 is host 5 and
// caller 3 is host 4.
TEST_F(GdtRecords, EnumerationsMapBothWays) {
    for (const GdtEnumRow& r : kGdtBothWays) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(r.which) << " caller " << r.caller);
        EXPECT_EQ(gdt::to_host(r.which, r.caller), r.host);
        EXPECT_EQ(gdt::from_host(r.which, r.host), r.caller);
    }
}

TEST_F(GdtRecords, OneWayValues) {
    // To the host only: tolerance types without a host type.
    for (int type : {5, 6, 11, 12}) EXPECT_EQ(gdt::to_host(E::tolerance_type, type), gdt::kNoHostToleranceType) << type;
    // Back only: host values that several caller values share, or that no
    // caller value reaches; the rest of the host's numbers come back as
    // they are.
    const GdtEnumRow back[] = {
        {E::zone_shape, 0, 5},       {E::zone_modifier, 0, 16},    {E::zone_modifier, 1, 17},
        {E::zone_modifier, 2, 18},   {E::zone_modifier, 3, 22},    {E::characteristic, 0, 0},
        {E::characteristic, 1, 1},   {E::characteristic, 16, 16},  {E::tol_format, 0, 0},
        {E::tol_format, 8, 8},       {E::material_modifier, 5, 5}, {E::material_modifier, -3, -3},
        {E::zone_shape, 4, 4},       {E::zone_modifier, 19, 19},   {E::tolerance_type, 2, 2},
        {E::tolerance_type, -1, -1}, {E::tolerance_type, 9, 9},    {E::feature_type, 26, 26},
        {E::precedence, 4, 4},       {E::pattern_type, -1, -1},
    };
    // Several host numbers may fold into one caller value. Zone modifier 3 comes back from host 22
    // here and from host 7 in the both-ways table, yet to_host(3) yields only 7.
    for (const GdtEnumRow& r : back)
        EXPECT_EQ(gdt::from_host(r.which, r.host), r.caller) << static_cast<int>(r.which) << " host " << r.host;
    // An enumeration outside the known set hands the host number back unchanged, whereas to_host
    // raises 1830016 for the same enumeration.
    EXPECT_EQ(gdt::from_host(static_cast<E>(99), 31), 31);
}

// What to_host must do at the edges of one table: accept `last`, and raise `code`, whose decoded
// message is `text`, just beyond it and below zero.
struct GdtRefusal {
    E which;
    int last;  // the last caller value of the table
    int code;
    const char* text;
};

// The order matters: the identity test further down picks the first four rows by index, so a new
// row belongs after them. Zone shape and zone modifier share one code and one message.
const GdtRefusal kGdtRefusals[] = {
    {E::feature_type, 25, 1830008, "Bad KX_GDT_feature_type specified!"},
    {E::pattern_type, 3, 1830019, "Bad KX_GDT_pattern_type specified!"},
    {E::standard, 5, 1830014, "Bad KX_GDT_standard specified!"},
    {E::size_value_type, 5, 1830038, "Bad KX_GDT_size_value_type specified!"},
    {E::precedence, 3, 1830063, "Bad KX_GDT_precedence specified!"},
    {E::characteristic, 13, 1830009, "Bad KX_GDT_characteristic specified!"},
    {E::material_modifier, 4, 1830010, "Bad KX_GDT_material_modifierspecified!"},
    {E::zone_shape, 3, 1830011, "Bad KX_GDT_zone_shape specified!"},
    {E::zone_modifier, 3, 1830011, "Bad KX_GDT_zone_shape specified!"},
    {E::tol_format, 6, 1830015, "Bad KX_GDT_tol_format specified !"},
    {E::tolerance_type, 12, 1830007, "Bad KX_GDT_tolerance_type specified!"},
};

TEST_F(GdtRecords, ValuesOutsideATableRaiseItsCode) {
    for (const GdtRefusal& r : kGdtRefusals) {
        SCOPED_TRACE(r.text);
        // The message is compared character by character, so its spacing is part of what is
        // expected.
        EXPECT_STREQ(ERROR_decode(r.code), r.text);
        // std::nullopt means that nothing was raised. Tolerance type 12 passes here as well: it is
        // in range and yields kNoHostToleranceType instead of an error.
        EXPECT_EQ(hc::raised_code([&] { (void)gdt::to_host(r.which, r.last); }), std::nullopt);
        // Tests below the range, the first value past it and a very large one. For feature_type
        // with last 25 these are -1, 26 and 1073741824.
        for (int bad : {-1, r.last + 1, 1 << 30})
            EXPECT_EQ(hc::raised_code([&] { (void)gdt::to_host(r.which, bad); }), r.code) << bad;
    }
    // Inside the range, yet refused.
    for (int type : {2, 9})
        EXPECT_EQ(hc::raised_code([&] { (void)gdt::to_host(E::tolerance_type, type); }), 1830007) << type;
    // The enumeration itself is refused with a code of its own, even though the value 0 lies
    // within every table listed above.
    EXPECT_EQ(hc::raised_code([&] { (void)gdt::to_host(static_cast<E>(99), 0); }), 1830016);
    EXPECT_STREQ(ERROR_decode(1830016), "Bad enumerated type specified!");
}

TEST_F(GdtRecords, CharacteristicToToleranceChecksIsOneToOne) {
    for (int c = 0; c <= 13; ++c) EXPECT_EQ(gdt::characteristic_to_check(c), c);
    // The refusal code is the one to_host raises for a bad characteristic, so callers see the same
    // error from either function.
    for (int bad : {-1, 14, 1 << 30})
        EXPECT_EQ(hc::raised_code([&] { (void)gdt::characteristic_to_check(bad); }), 1830009) << bad;
}

TEST_F(GdtRecords, IdentityTablesAssertTheirRangeOnTheWayBackWhenChecking) {
    // These are feature_type, pattern_type, standard and size_value_type, whose numbers are the
    // same on both sides. Without a mapping to fail, only an assertion can notice a host value out
    // of range.
    const GdtRefusal* identity[] = {&kGdtRefusals[0], &kGdtRefusals[1], &kGdtRefusals[2], &kGdtRefusals[3]};
    // The range test on the way back exists only while checking is on. The level must drop to 0
    // again before the last loop, which expects the same out-of-range values to pass through
    // unchanged, such as 26 for feature_type.
    hc::set_checking_level(1);
    for (const GdtRefusal* r : identity) {
        SCOPED_TRACE(r->text);
        EXPECT_EQ(hc::raised_code([&] { (void)gdt::from_host(r->which, r->last); }), std::nullopt);
        for (int bad : {-1, r->last + 1})
            EXPECT_EQ(hc::raised_code([&] { (void)gdt::from_host(r->which, bad); }), HOST_ERR_INTERNAL) << bad;
    }
    // The precedence has no such check; the mapped tables never assert.
    EXPECT_EQ(gdt::from_host(E::precedence, 4), 4);
    EXPECT_EQ(gdt::from_host(E::material_modifier, 5), 5);
    hc::set_checking_level(0);
    for (const GdtRefusal* r : identity) EXPECT_EQ(gdt::from_host(r->which, r->last + 1), r->last + 1);
}

TEST_F(GdtRecords, KeywordsBothWays) {
    // The index is the caller's keyword and the entry is the host's: keyword 0 is host 7 and
    // keyword 5 is host 0. Each number from 0 to 20 occurs once, which is what lets the same table
    // check the return direction.
    const int host[] = {7, 4, 11, 12, 2, 0, 1, 3, 6, 5, 9, 8, 10, 13, 14, 15, 16, 17, 18, 19, 20};
    // This loop has to run while checking is off, because keyword 16 stands in the table as 16 but
    // raises an internal error once checking is on.
    for (int k = KX_GDT__MIN_KEYWORD; k <= KX_GDT__MAX_KEYWORD; ++k) {
        EXPECT_EQ(gdt::keyword_to_host(k), host[k]) << k;
        EXPECT_EQ(gdt::keyword_from_host(host[k]), k) << k;
    }
    // Numbers outside the table pass through unchanged even while checking. Only the gap inside
    // it, 16, is reported.
    hc::set_checking_level(1);
    for (int outside : {-1, 21, 1 << 30}) {
        EXPECT_EQ(gdt::keyword_to_host(outside), outside);
        EXPECT_EQ(gdt::keyword_from_host(outside), outside);
    }
    // 16 has no partner: reported while checking, unchanged otherwise.
    EXPECT_EQ(hc::raised_code([] { (void)gdt::keyword_to_host(16); }), HOST_ERR_INTERNAL);
    EXPECT_EQ(hc::raised_code([] { (void)gdt::keyword_from_host(16); }), HOST_ERR_INTERNAL);
    hc::set_checking_level(0);
}

TEST_F(GdtRecords, SmallCodeConversions) {
    // Pairs a conversion with one input and its result, so functions of the same signature can
    // share a loop. The rows show that fallbacks differ: an unknown terminator or fit becomes 0,
    // an unknown attachment becomes 2, and an unknown arrowhead type is returned as it came.
    struct Code {
        int (*convert)(int);
        int in;
        int out;
    };
    const Code codes[] = {
        {gdt::leader_type_to_terminator, 0, 0},
        {gdt::leader_type_to_terminator, 3, 3},
        {gdt::leader_type_to_terminator, 4, 0},
        {gdt::leader_type_to_terminator, -2, 0},
        {gdt::leader_type_from_terminator, 1, 1},
        {gdt::leader_type_from_terminator, 2, 2},
        {gdt::leader_type_from_terminator, 7, 0},
        {gdt::leader_type_to_arrowhead, 0, 6},
        {gdt::leader_type_to_arrowhead, 1, 7},
        {gdt::leader_type_to_arrowhead, 2, 1},
        {gdt::leader_type_to_arrowhead, 3, 4},
        {gdt::leader_type_to_arrowhead, 9, 9},
        {gdt::attachment_code, 1, 1},
        {gdt::attachment_code, 3, 3},
        {gdt::attachment_code, 4, 4},
        {gdt::attachment_code, 0, 2},
        {gdt::attachment_code, 5, 2},
        {gdt::fit_code, 0, 0},
        {gdt::fit_code, 3, 3},
        {gdt::fit_code, 4, 0},
        {gdt::fit_code, -1, 0},
    };
    for (const Code& c : codes) EXPECT_EQ(c.convert(c.in), c.out) << c.in;
    hc::set_checking_level(1);
    // The value 4 is just past the four leader types with an arrowhead. With checking off such a
    // value passes through, as the row for 9 shows; with checking on it raises.
    EXPECT_EQ(hc::raised_code([] { (void)gdt::leader_type_to_arrowhead(4); }), HOST_ERR_INTERNAL);
    hc::set_checking_level(0);

    for (int location = -1; location <= 4; ++location) {
        // A marker that no conversion here produces, so an output left unwritten can be told from
        // one that was written.
        int host = -7;
        const bool known = location >= 0 && location <= 3;
        EXPECT_EQ(gdt::appended_text_location_to_host(location, &host), known) << location;
        // Known locations 0 to 3 become 1 to 4. For -1 and 4 the function answers false and the
        // marker has to survive.
        EXPECT_EQ(host, known ? location + 1 : -7) << location;
    }
    // Datum keywords: 1 is the host's 4, 17 to 19 the same; others leave the
    // entry unwritten.
    const int pairs[][2] = {{1, 4}, {17, 17}, {18, 18}, {19, 19}};
    for (const auto& p : pairs) {
        int out = -7;
        EXPECT_TRUE(gdt::datum_keyword_to_host(p[0], &out));
        EXPECT_EQ(out, p[1]);
        // Converts the host value back into the same variable, so for the first pair `out` goes
        // from 4 to 1.
        EXPECT_TRUE(gdt::datum_keyword_from_host(p[1], &out));
        EXPECT_EQ(out, p[0]);
    }
    // Either side's neighbours of the matched keywords: 4 is no caller
    // keyword and 1 no host keyword.
    for (int other : {0, 2, 4, 16, 20}) {
        int out = -7;
        EXPECT_FALSE(gdt::datum_keyword_to_host(other, &out)) << other;
        // Host 4 is a match (caller 1), so it cannot serve as a refused host value; 1 is tried in
        // its place. The other numbers are unmatched on both sides.
        EXPECT_FALSE(gdt::datum_keyword_from_host(other == 4 ? 1 : other, &out)) << other;
        EXPECT_EQ(out, -7) << other;
    }
}

// A snapshot of live blocks split by pool, taken before and after an operation so that the
// difference shows which pool it used.
struct GdtPools {
    std::size_t persistent;
    std::size_t transient;
    static GdtPools now() {
        const auto s = host::memory::stats();
        // The statistics give the total and the persistent share, so the transient count is what
        // remains.
        return {s.live_persistent, s.live_blocks - s.live_persistent};
    }
    // Memberwise comparison, which lets the test require that both pools return to their starting
    // counts and not merely their sum.
    bool operator==(const GdtPools&) const = default;
};

TEST_F(GdtRecords, AllocationPicksThePoolByItsFlag) {
    for (int flag : {0, 1, -3}) {
        SCOPED_TRACE(flag);
        // Zero selects the persistent pool; any other value, positive or negative, selects the
        // transient one, which is why -3 is tried beside 1.
        const bool persistent = flag == 0;
        const GdtPools before = GdtPools::now();
        auto* z = static_cast<int*>(gdt::gdt_calloc(flag, 3, sizeof(int)));
        EXPECT_TRUE(host::memory::is_persistent(z) == persistent);
        EXPECT_EQ(host::memory::block_size(z), 3 * sizeof(int));
        // The OR of the three is zero only if every element is zero, so this checks the whole
        // block for clearing.
        EXPECT_EQ(z[0] | z[1] | z[2], 0);
        z[0] = 11, z[1] = 13, z[2] = 17;
        // The arguments give the old count, then the new one. Growing from 3 to 5 keeps 11, 13, 17
        // and clears the two added elements.
        z = static_cast<int*>(gdt::gdt_realloc(flag, z, 3, 5, sizeof(int)));
        EXPECT_EQ(host::memory::is_persistent(z), persistent);
        EXPECT_EQ((std::vector<int>(z, z + 5)), (std::vector<int>{11, 13, 17, 0, 0}));
        // Shrinking to 2 keeps the leading elements, so 13 is still at index 1, and the block size
        // follows the new count.
        z = static_cast<int*>(gdt::gdt_realloc(flag, z, 5, 2, sizeof(int)));
        EXPECT_EQ(host::memory::block_size(z), 2 * sizeof(int));
        EXPECT_EQ(z[1], 13);
        const double values[] = {2.5, -7.125};
        auto* copy = static_cast<double*>(gdt::gdt_copy_array(flag, values, 2, sizeof(double)));
        EXPECT_EQ(std::memcmp(copy, values, sizeof values), 0);
        char* text = gdt::gdt_string_copy(flag, "datum A");
        EXPECT_STREQ(text, "datum A");
        EXPECT_EQ(gdt::gdt_string_copy(flag, nullptr), nullptr);
        const GdtPools during = GdtPools::now();
        // Three blocks are live: the resized array, the copied array and the text. Resizing leaves
        // one block in place of the old one, and copying a null string returns null without
        // allocating.
        EXPECT_EQ(during.persistent - before.persistent, persistent ? 3u : 0u);
        EXPECT_EQ(during.transient - before.transient, persistent ? 0u : 3u);
        // One free function serves both pools, so no flag is needed to give a block back.
        for (void* b : {static_cast<void*>(z), static_cast<void*>(copy), static_cast<void*>(text)}) SM_free(b);
        EXPECT_EQ(GdtPools::now(), before);
    }
    // Four times SIZE_MAX / 2 does not fit in a size_t, so the request has to raise an error
    // instead of allocating a wrapped size.
    EXPECT_EQ(hc::raised_code([] { (void)gdt::gdt_calloc(0, SIZE_MAX / 2, 4); }), HOST_ERR_NO_MEMORY);
    // A null source with a nonzero count is an error, unlike a null string, which is copied as
    // null.
    EXPECT_EQ(hc::raised_code([] { (void)gdt::gdt_copy_array(1, nullptr, 2, 8); }), HOST_ERR_NULL_ARGUMENT);
}

// Persistent blocks as the library hands them out.
template <typename T>
T* gdt_block(std::size_t n = 1) {
    // Flag 0 selects the persistent pool, and the block comes cleared. Pointer fields that a test
    // does not set are therefore null, and the releases below rely on that for absent parts.
    return static_cast<T*>(gdt::gdt_calloc(0, n, sizeof(T)));
}

// Gives a list all of its inner blocks: seven, made up of the kinds array, five data blocks and
// the keyword array. The list itself belongs to the caller and may be on the stack or a block of
// its own, which adds an eighth.
KX_GDT_modifiers* modifiers_with_all_data(KX_GDT_modifiers* list) {
    list->num_modifiers = 6;
    // The size must agree with num_modifiers and with the array copied in below; all three say 6.
    list->modifier_kinds = gdt_block<int>(6);
    const int kinds[] = {0, 1, 2, 3, 4, 6};
    std::memcpy(list->modifier_kinds, kinds, sizeof kinds);
    list->kind1_data = gdt_block<KX_GDT_kind1_data>();
    list->kind2_data = gdt_block<KX_GDT_kind2_data>();
    list->kind3_data = gdt_block<KX_GDT_kind3_data>();
    // This field is an untyped pointer, so eight raw bytes stand in for its data.
    list->kind4_data = gdt::gdt_calloc(0, 1, 8);
    list->kind6_data = gdt_block<KX_GDT_tolerance_value>();
    list->num_keywords = 2;
    list->keywords = gdt_block<int>(2);
    return list;
}

// Makes two blocks, the reference and its modifier array. It works for any record with these two
// field names, so the frame and datum reference frame tests share it.
template <typename Reference>
Reference* gdt_reference(int modifiers) {
    auto* r = gdt_block<Reference>();
    r->num_material_modifiers = modifiers;
    r->material_modifiers = gdt_block<int>(static_cast<std::size_t>(modifiers));
    return r;
}

// Attaches 13 blocks: the zone (1), the primary and secondary references (2 each) and the modifier
// list with its data (8). The tertiary reference is left as it is.
void fill_gdt_frame(KX_GDT_frame& f) {
    f.zone = gdt_block<KX_GDT_tolerance_zone>();
    f.primary = gdt_reference<KX_GDT_datum_reference>(2);
    f.secondary = gdt_reference<KX_GDT_datum_reference>(1);
    f.modifiers = modifiers_with_all_data(gdt_block<KX_GDT_modifiers>());
}

TEST_F(GdtRecords, ReleaseFreesEachKindsInnerBlocks) {
    const std::size_t start = host::memory::stats().live_blocks;
    // Counts relative to the start of the test, so blocks already live do not disturb the numbers.
    auto live = [&] { return host::memory::stats().live_blocks - start; };

    KX_GDT_frame frame{};
    fill_gdt_frame(frame);
    EXPECT_EQ(live(), 13u);
    // The record is passed untyped and the kind number alone decides how it is read, so number and
    // record type must match. This frame is on the stack: the release may free what it points to
    // but not the frame.
    EXPECT_TRUE(gdt::release_record(0, &frame));
    EXPECT_EQ(live(), 0u);

    KX_GDT_datum_reference ref{NULL_TAG, gdt_block<int>(3), 3};
    EXPECT_TRUE(gdt::release_record(2, &ref));
    EXPECT_EQ(live(), 0u);

    KX_GDT_description description{gdt::gdt_string_copy(0, "hole"), gdt::gdt_string_copy(0, "pattern")};
    EXPECT_TRUE(gdt::release_record(3, &description));
    EXPECT_EQ(live(), 0u);

    // Two levels have to go: the tag array first, then the face set that holds the pointer to it.
    KX_GDT_directed_dimension directed{};
    directed.faces = gdt_block<KX_GDT_face_set>();
    directed.faces->num_faces = 2;
    directed.faces->faces = gdt_block<tag>(2);
    EXPECT_TRUE(gdt::release_record(4, &directed));
    EXPECT_EQ(live(), 0u);

    KX_GDT_fcf fcf{4, 2, gdt_block<KX_GDT_frame>(2)};
    fill_gdt_frame(fcf.frames[0]);
    fill_gdt_frame(fcf.frames[1]);
    fcf.frames[1].tertiary = gdt_reference<KX_GDT_datum_reference>(1);
    // One block for the array of two frames, 13 for the first frame and 15 for the second, whose
    // tertiary reference adds two.
    EXPECT_EQ(live(), 1u + 13u + 15u);
    EXPECT_TRUE(gdt::release_record(5, &fcf));
    EXPECT_EQ(live(), 0u);

    // A modifier list releases its inner blocks, not itself.
    KX_GDT_modifiers list{};
    modifiers_with_all_data(&list);
    EXPECT_TRUE(gdt::release_record(6, &list));
    EXPECT_EQ(live(), 0u);

    KX_GDT_face_set set{3, gdt_block<tag>(3)};
    EXPECT_TRUE(gdt::release_record(10, &set));
    EXPECT_EQ(live(), 0u);

    // A zone holds plain values only. The release still answers true, because the kind is known
    // even though there is nothing to free.
    KX_GDT_tolerance_zone zone{1, 0, NULL_TAG, 0.05, 2, 3};
    EXPECT_TRUE(gdt::release_record(15, &zone));

    // The description block and the keyword list's block stay the caller's.
    KX_GDT_feature_parms parms{};
    parms.num_faces = 1;
    parms.faces = gdt_block<tag>(1);
    parms.description = gdt_block<KX_GDT_description>();
    parms.description->first = gdt::gdt_string_copy(0, "slot");
    parms.keywords = modifiers_with_all_data(gdt_block<KX_GDT_modifiers>());
    parms.num_face_sets = 2;
    parms.face_sets = gdt_block<KX_GDT_face_set*>(2);
    // face_sets is an array of pointers, so each entry needs its own set block and tag array. That
    // makes five blocks here: the pointer array plus two for each set.
    for (KX_GDT_face_set*& s : std::span(parms.face_sets, 2)) {
        s = gdt_block<KX_GDT_face_set>();
        s->num_faces = 1;
        s->faces = gdt_block<tag>(1);
    }
    EXPECT_TRUE(gdt::release_record(16, &parms));
    // Sixteen blocks were live: one face array, two for the description, eight for the keyword
    // list and five for the face sets. Fourteen are freed, including the description's text and
    // the list's inner data.
    EXPECT_EQ(live(), 2u);
    EXPECT_TRUE(host::memory::is_live(parms.description));
    EXPECT_TRUE(host::memory::is_live(parms.keywords));
    SM_free(parms.description);
    SM_free(parms.keywords);

    // The datum reference frame goes with its record.
    auto* drf = gdt_block<KX_GDT_drf>();
    drf->first_text = gdt::gdt_string_copy(0, "A");
    drf->primary = gdt_reference<KX_GDT_drf_reference>(1);
    drf->tertiary = gdt_reference<KX_GDT_drf_reference>(2);
    // The record itself, its text, and two blocks for each of the two references. All six go, so
    // drf must not be used after the release.
    EXPECT_EQ(live(), 6u);
    EXPECT_TRUE(gdt::release_record(25, drf));
    EXPECT_EQ(live(), 0u);
}

TEST_F(GdtRecords, SizeToleranceReleaseLeavesItsKeywordList) {
    const std::size_t start = host::memory::stats().live_blocks;
    KX_GDT_size_tolerance size{};
    size.keywords = gdt_block<KX_GDT_modifiers>();
    size.keywords->num_keywords = 1;
    size.keywords->keywords = gdt_block<int>(1);
    EXPECT_TRUE(gdt::release_record(8, &size));
    // Both the list and its keyword array are still live, so releasing a size tolerance does not
    // even empty the list.
    EXPECT_EQ(host::memory::stats().live_blocks - start, 2u);
    // The order matters: the inner blocks are released while the list can still be read, then the
    // list block is freed. Freeing the list first would lose the pointer to its keyword array.
    EXPECT_TRUE(gdt::release_record(6, size.keywords));
    SM_free(size.keywords);
    EXPECT_EQ(host::memory::stats().live_blocks, start);
}

TEST_F(GdtRecords, KindsWithoutAReleaseAnswerFalse) {
    int record[8] = {};
    const std::size_t start = host::memory::stats().live_blocks;
    // False means that the kind is not handled, and the record is left alone. True, as for the
    // null record of kind 25 below, does not imply that anything was freed.
    for (int kind : {-1, 13, 26, 27, 1000}) EXPECT_FALSE(gdt::release_record(kind, record)) << kind;
    EXPECT_TRUE(gdt::release_record(25, nullptr));
    EXPECT_EQ(host::memory::stats().live_blocks, start);
}

// The records of the datum, target, tag, callout and limits-and-fits
// functions: each releases the fields its kind names and nothing else.
TEST_F(GdtRecords, ReleaseOfTheFurtherKinds) {
    const std::size_t start = host::memory::stats().live_blocks;
    auto live = [&] { return host::memory::stats().live_blocks - start; };

    KX_GDT_datum_ident_parms ident{gdt::gdt_string_copy(0, "B"), 7, 0};
    EXPECT_TRUE(gdt::release_record(1, &ident));
    // The freed pointer is reset while the unrelated item keeps its value, so the caller can go on
    // using the record.
    EXPECT_EQ(ident.label, nullptr);
    EXPECT_EQ(ident.item, 7);
    EXPECT_EQ(live(), 0u);

    // Kind 2 also released a datum reference in the earlier test. The two record types both have
    // their one block as the second field.
    KX_GDT_datum_multiple_parms multiple{3, gdt_block<tag>(3), 11};
    EXPECT_TRUE(gdt::release_record(2, &multiple));
    EXPECT_EQ(live(), 0u);

    KX_GDT_tag_array tags{2, gdt_block<tag>(2)};
    EXPECT_TRUE(gdt::release_record(7, &tags));
    EXPECT_EQ(live(), 0u);

    KX_GDT_target_udef_area udef{};
    udef.num_curves = 4;
    udef.curves = gdt_block<tag>(4);
    udef.trim_item = 9;
    EXPECT_TRUE(gdt::release_record(20, &udef));
    EXPECT_EQ(udef.curves, nullptr);
    EXPECT_EQ(udef.num_curves, 0);
    EXPECT_EQ(udef.trim_item, 9);
    EXPECT_EQ(live(), 0u);

    KX_GDT_annotation_tags annotation{gdt_block<tag>(2), 2, gdt_block<tag>(1), 1, gdt_block<tag>(3), 3, 5};
    EXPECT_TRUE(gdt::release_record(21, &annotation));
    EXPECT_EQ(live(), 0u);
    EXPECT_EQ(annotation.tags_1, nullptr);
    EXPECT_EQ(annotation.tags_2, nullptr);
    EXPECT_EQ(annotation.tags_3, nullptr);
    // The four counts start at 2, 1, 3 and 5. The leader count is cleared with the rest although
    // it has no array of its own.
    EXPECT_EQ(annotation.num_tags_1 + annotation.num_tags_2 + annotation.num_tags_3 + annotation.num_leaders, 0);

    KX_GDT_callout_string callout{42, 5, gdt::gdt_string_copy(0, "0.05 A B")};
    EXPECT_TRUE(gdt::release_record(22, &callout));
    EXPECT_EQ(live(), 0u);
    EXPECT_EQ(callout.object, 42u);

    // Kind 24 frees its record block too, but not the size tolerance's
    // keyword list.
    auto* pair = gdt_block<KX_GDT_limits_and_fits_pair>();
    pair->limits_and_fits = gdt_block<KX_GDT_limits_and_fits>();
    pair->limits_and_fits->metric_designation = gdt::gdt_string_copy(0, "H7/g6");
    pair->limits_and_fits->inch_class = gdt::gdt_string_copy(0, "RC4");
    pair->size_tolerance = gdt_block<KX_GDT_size_tolerance>();
    // The address is kept in a local because the release frees both the pair and the size
    // tolerance that lead to it.
    KX_GDT_modifiers* keywords = pair->size_tolerance->keywords = gdt_block<KX_GDT_modifiers>();
    // The pair, the limits-and-fits record, its two texts, the size tolerance and the keyword
    // list. Only the list survives, and since it was left empty, freeing its block is enough.
    EXPECT_EQ(live(), 6u);
    EXPECT_TRUE(gdt::release_record(24, pair));
    EXPECT_EQ(live(), 1u);
    SM_free(keywords);

    // Targets but the user-defined area hold nothing of their own.
    KX_GDT_target_point point{5, {1.5, 2.5, 3.5}, 6, 7};
    KX_GDT_target_rect_area rect{};
    KX_GDT_target_dia_area dia{};
    KX_GDT_target_line line{};
    KX_GDT_target_cyl_area cyl{};
    KX_GDT_reserved_record reserved{};
    // Each kind is listed with a record of its type. These must answer true, unlike the unhandled
    // kinds, and leave both the record and the block count as they were.
    const std::pair<int, void*> nothing[] = {{9, &reserved},  {11, &point}, {12, &reserved}, {14, &reserved},
                                             {17, &rect},     {18, &dia},   {19, &line},     {23, &cyl}};
    for (const auto& [kind, record] : nothing) EXPECT_TRUE(gdt::release_record(kind, record)) << kind;
    EXPECT_EQ(point.point, 5u);
    EXPECT_EQ(live(), 0u);
}

TEST_F(GdtRecords, NullAnnotationTagsAreAnAssertionWhenChecking) {
    // With checking off, a null record for kind 21 is accepted and answers true. The same call
    // becomes an internal error, with the failed condition in its text, once the level is 1.
    EXPECT_TRUE(gdt::release_record(21, nullptr));
    hc::set_checking_level(1);
    std::string text;
    EXPECT_EQ(host::caught([] { gdt::release_record(21, nullptr); }, &text), HOST_ERR_INTERNAL);
    EXPECT_NE(text.find("tags != NULL"), std::string::npos) << text;
    hc::set_checking_level(0);
}

}  // namespace
