// Tolerancing record converters: values in the units of their part, size,
// limits-and-fits, depth and directed-dimension tolerances, zones with
// their modifiers, feature control frames, tolerance features and datum
// reference frames to the host and back; the refusals, and both memory
// pools back to their counts after every conversion and its release, a
// refused one and one stopped halfway by a host error.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/text.h"
#include "host/control/control.h"
#include "host/model/expr/expr.h"
#include "kx_codes.h"
#include "libkxapi/annotation/kx_gdt_convert.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "tests/libkxapi/annotation/gdt_fixture.h"

namespace {

namespace gdt = kx::gdt;
namespace hc = host::control;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kInjected = 670099;

class GdtConvert : public GdtTest {
protected:
    // The host text's characters.
    static std::string text_of(TEXT_p_t text) {
        char* utf8 = TEXT_to_utf8(text);
        std::string s(utf8);
        SM_free(utf8);
        return s;
    }
    static std::vector<std::string> lines_of(const TOL_text_group_t& group) {
        std::vector<std::string> out;
        for (int i = 0; i < group.count; ++i) out.push_back(text_of(group.lines[i]));
        return out;
    }
    // The caller keywords whose host numbers the part takes in the context.
    static std::vector<int> accepted(unsigned int part, const std::vector<int>& keywords,
                                     int (*valid)(unsigned int, int)) {
        std::vector<int> out;
        for (int k : keywords)
            if (valid(part, gdt::keyword_to_host(k))) out.push_back(k);
        return out;
    }
    static std::vector<int> host_numbers(const std::vector<int>& keywords) {
        std::vector<int> out;
        for (int k : keywords) out.push_back(gdt::keyword_to_host(k));
        return out;
    }
    static std::vector<int> entries(int count, const TOL_FEAT_keyword_t* entries) {
        std::vector<int> out;
        for (int i = 0; i < count; ++i) out.push_back(entries[i].keyword);
        return out;
    }
    static std::vector<int> caller_keywords(const KX_GDT_modifiers* list) {
        if (!list) return {};
        return std::vector<int>(list->keywords, list->keywords + list->num_keywords);
    }
    // Releases a caller record and the blocks it points to.
    static void free_modifiers(KX_GDT_modifiers* list) {
        if (!list) return;
        gdt::release_record(KX_GDT_MODIFIERS_RECORD, list);
        SM_free(list);
    }
    static void free_size(TOL_FEAT_size_tolerance_t* data) {
        TOL_FEAT_free_size_tolerance(data);
        SM_free(data);
    }
    static void free_parms(KX_GDT_feature_parms* parms) {
        gdt::release_record(KX_GDT_FEATURE_PARMS_RECORD, parms);
        SM_free(parms->description);
        free_modifiers(parms->keywords);
        SM_free(parms);
    }
    static void free_fcf(KX_GDT_fcf* fcf) {
        gdt::release_record(KX_GDT_FCF_RECORD, fcf);
        SM_free(fcf);
    }

    // Runs the conversion (after a first run, so that what it finds made
    // is found again) to learn its host calls, then once for each call
    // with a host error raised there (the release routines aside): each
    // run gives the error and leaves both pools as they were. `release`
    // frees what a run that went through made.
    static void expect_clean_stops(const std::function<void()>& convert, const std::function<void()>& release) {
        ASSERT_EQ(run(convert), 0);
        release();
        hc::clear_journal();
        ASSERT_EQ(run(convert), 0);
        const std::vector<host::JournalRecord> calls = hc::journal();
        release();
        std::map<std::string, int> seen;
        int stopped = 0;
        for (const host::JournalRecord& call : calls) {
            const std::string name = call.name;
            const int nth = ++seen[name];
            if (name.find("free") != std::string::npos || name.rfind("ERROR_", 0) == 0) continue;
            SCOPED_TRACE(::testing::Message() << name << " #" << nth);
            const GdtPools before = GdtPools::now();
            hc::raise_on(call.name, kInjected, nth);
            const int code = run(convert);
            hc::clear_scripts();
            EXPECT_EQ(code, kInjected);
            if (code == 0) release();
            EXPECT_EQ(GdtPools::now(), before);
            ++stopped;
        }
        EXPECT_GT(stopped, 2);
    }

    // Every keyword identifier once, for the contexts to sort.
    std::vector<int> all_keywords_ = [] {
        std::vector<int> k;
        for (int i = KX_GDT__MIN_KEYWORD; i <= KX_GDT__MAX_KEYWORD; ++i)
            if (i != 16) k.push_back(i);
        return k;
    }();
    KX_GDT_modifiers keyword_list() {
        KX_GDT_modifiers list{};
        list.num_keywords = static_cast<int>(all_keywords_.size());
        list.keywords = all_keywords_.data();
        return list;
    }
};

// ---- values ----

TEST_F(GdtConvert, ValuesAreHeldInBothUnitsOfTheirOwnPart) {
    struct Row {
        bool inches;
        double value;
        double inch;
        double mm;
    };
    const Row rows[] = {
        {true, 1.0, 1.0, 25.4},
        {false, 25.4, 1.0, 25.4},
        {true, -0.015, -0.015, -0.381},
        {false, 0.127, 0.005, 0.127},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        const unsigned int part = r.inches ? inch_part_ : part_;
        const unsigned int other = r.inches ? part_ : inch_part_;
        TOL_value_t v{};
        ASSERT_EQ(run([&] { gdt::value_to_host(part, NULL_TAG, r.value, 3, &v); }), 0);
        EXPECT_EQ(v.no_expression, 1);
        EXPECT_NEAR(v.inch.value, r.inch, 1e-12);
        EXPECT_NEAR(v.mm.value, r.mm, 1e-12);
        EXPECT_EQ(v.inch.expression | v.mm.expression, 0u);
        EXPECT_EQ(v.inch.decimal_places, 3);
        EXPECT_EQ(v.mm.decimal_places, 3);
        // Read back in the part's units; another part reads its own group.
        tag e = 99;
        double value = 0;
        int places = 0;
        gdt::value_from_host(part, v, &e, &value, &places);
        EXPECT_EQ(e, NULL_TAG);
        EXPECT_DOUBLE_EQ(value, r.value);
        EXPECT_EQ(places, 3);
        gdt::value_from_host(other, v, &e, &value, &places);
        EXPECT_NEAR(value, r.inches ? r.mm : r.inch, 1e-12);
    }
}

TEST_F(GdtConvert, AnExpressionGoesWithItsConversionToTheOtherUnits) {
    struct Row {
        bool inches;
        const char* assignment;
        double other;
    };
    for (const Row& r : {Row{true, "w=1.5", 38.1}, Row{false, "w=12.7", 0.5}}) {
        SCOPED_TRACE(r.assignment);
        const unsigned int part = r.inches ? inch_part_ : part_;
        const unsigned int e = expression_in(part, r.assignment);
        TOL_value_t v{};
        ASSERT_EQ(run([&] { gdt::value_to_host(part, e, 7.0, 2, &v); }), 0);
        EXPECT_EQ(v.no_expression, 0);
        const TOL_value_group_t& own = r.inches ? v.inch : v.mm;
        const TOL_value_group_t& converted = r.inches ? v.mm : v.inch;
        EXPECT_EQ(own.expression, e);
        ASSERT_NE(converted.expression, 0u);
        EXPECT_NE(converted.expression, e);
        EXPECT_NEAR(host::expr::value(converted.expression), r.other, 1e-9);
        EXPECT_EQ(converted.decimal_places, 2);
    }
}

TEST_F(GdtConvert, DecimalPlacesOfANumber) {
    const std::pair<double, int> rows[] = {
        {0.25, 2}, {0.125, 3}, {-1.5, 1}, {42.0, 0}, {0.0, 0}, {3.0625, 4}, {0.1234567, 6}, {1e-7, 0}, {7.0000004, 0},
    };
    for (auto [value, places] : rows) EXPECT_EQ(gdt::count_decimal_places(value), places) << value;
}

TEST_F(GdtConvert, NumbersThatAreNotFiniteAreRefusedBeforeAnythingIsMade) {
    const unsigned int e = expression_in(part_, "w=2");
    for (double bad : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(bad);
        const GdtPools before = GdtPools::now();
        hc::clear_journal();
        TOL_value_t v{};
        v.inch.value = 5;
        EXPECT_EQ(run([&] { gdt::value_to_host(part_, e, bad, 1, &v); }), TOL_ERR_INVALID_TOLERANCE);
        EXPECT_EQ(v.inch.value, 5);

        KX_GDT_size_tolerance size{};
        size.tol_format = 1;
        size.lower.value = bad;
        EXPECT_EQ(run([&] { gdt::size_tolerance_to_host(part_, &size, nullptr); }), TOL_ERR_INVALID_TOLERANCE);
        KX_GDT_depth_tolerance depth{};
        depth.upper = {e, bad, 1};
        EXPECT_EQ(run([&] { gdt::depth_tolerance_to_host(part_, depth); }), TOL_ERR_INVALID_TOLERANCE);
        EXPECT_EQ(run([&] { gdt::limits_and_fits_to_host(NULL_TAG, 2, nullptr, 0.1, bad); }),
                  TOL_ERR_INVALID_TOLERANCE);

        KX_GDT_kind3_data kind3{{NULL_TAG, bad, 1}, 0};
        KX_GDT_tolerance_value kind6{NULL_TAG, bad, 1};
        int kinds3[] = {3}, kinds6[] = {6};
        KX_GDT_modifiers with3{}, with6{};
        with3.num_modifiers = with6.num_modifiers = 1;
        with3.modifier_kinds = kinds3, with3.kind3_data = &kind3;
        with6.modifier_kinds = kinds6, with6.kind6_data = &kind6;
        KX_GDT_tolerance_zone zone{0, 0, NULL_TAG, 0.02, 2, 0};
        FCF_zone_t out{};
        EXPECT_EQ(run([&] { gdt::zone_to_host(part_, zone, &with3, &out); }), TOL_ERR_INVALID_TOLERANCE);
        EXPECT_EQ(run([&] { gdt::zone_to_host(part_, zone, &with6, &out); }), TOL_ERR_INVALID_TOLERANCE);
        zone.value = bad;
        EXPECT_EQ(run([&] { gdt::zone_to_host(part_, zone, nullptr, &out); }), TOL_ERR_INVALID_TOLERANCE);

        EXPECT_EQ(hc::call_count("TOL_convert_expression"), 0);
        EXPECT_EQ(GdtPools::now(), before);
    }
}

// ---- size, limits and fits, depth ----

TEST_F(GdtConvert, DisplayKindFollowsTheFormatAndTheLowerValue) {
    struct Row {
        int format;
        double lower;
        int kind;
    };
    const Row rows[] = {
        {6, 0.3, 3},    {4, 0.0, 3}, {4, 0.001, 4}, {5, 1e-11, 3}, {5, -1e-10, 3},
        {5, -0.002, 4}, {0, 0.0, 4}, {3, 0.0, 4},   {2, 0.05, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "format " << r.format << " lower " << r.lower);
        KX_GDT_size_tolerance size{};
        size.upper = {NULL_TAG, 0.1, 2};
        size.lower = {NULL_TAG, r.lower, 3};
        size.tol_format = r.format;
        TOL_FEAT_size_tolerance_t* data = nullptr;
        ASSERT_EQ(run([&] { data = gdt::size_tolerance_to_host(part_, &size, nullptr); }), 0);
        EXPECT_EQ(data->display_kind, r.kind);
        free_size(data);
        KX_GDT_depth_tolerance depth{};
        depth.lower = size.lower;
        depth.tol_format = r.format;
        ASSERT_EQ(run([&] { data = gdt::depth_tolerance_to_host(part_, depth); }), 0);
        EXPECT_EQ(data->display_kind, r.kind);
        free_size(data);
    }
}

TEST_F(GdtConvert, SizeToleranceToTheHostAndBackInEitherUnits) {
    const int global = ANN_GBL_ask_decimal_places();
    char line_a[] = "2X", line_b[] = "THRU", line_c[] = "BOTH SIDES", line_d[] = "ALL AROUND";
    char* group1[] = {line_a};
    char* group2[] = {line_b, line_c};
    char* group4[] = {line_d};
    const KX_GDT_appended_text text{1, group1, 2, group2, 0, nullptr, 1, group4};
    for (bool inches : {false, true}) {
        SCOPED_TRACE(inches ? "inch part" : "millimetre part");
        const unsigned int part = inches ? inch_part_ : part_;
        const GdtPools before = GdtPools::now();
        KX_GDT_modifiers list = keyword_list();
        KX_GDT_size_tolerance size{};
        size.size_value_type = 2;
        size.feature_size = 19.5;
        size.upper = {NULL_TAG, 0.2, 3};
        size.lower = {NULL_TAG, -0.1, 2};
        size.tol_format = 1;
        size.keywords = &list;
        size.decimal_places = global + 2;

        TOL_FEAT_size_tolerance_t* data = nullptr;
        ASSERT_EQ(run([&] { data = gdt::size_tolerance_to_host(part, &size, &text); }), 0);
        EXPECT_EQ(data->size_value_type, 2);
        EXPECT_EQ(data->tol_format, 5);
        EXPECT_EQ(data->display_kind, 4);
        EXPECT_DOUBLE_EQ(inches ? data->upper.inch.value : data->upper.mm.value, 0.2);
        EXPECT_DOUBLE_EQ(inches ? data->lower.mm.value : data->lower.inch.value, inches ? -2.54 : -0.1 / 25.4);
        EXPECT_EQ(data->upper.mm.decimal_places, 3);
        EXPECT_EQ(data->lower.inch.decimal_places, 2);
        EXPECT_EQ(data->inch_decimal_places, inches ? global + 2 : global);
        EXPECT_EQ(data->mm_decimal_places, inches ? global : global + 2);
        EXPECT_EQ(data->pair_flag_a | data->pair_flag_b | data->pair_word, 0);
        EXPECT_EQ(lines_of(data->appended[0]), (std::vector<std::string>{"2X"}));
        EXPECT_EQ(lines_of(data->appended[1]), (std::vector<std::string>{"THRU", "BOTH SIDES"}));
        EXPECT_EQ(data->appended[2].count, 0);
        EXPECT_EQ(lines_of(data->appended[3]), (std::vector<std::string>{"ALL AROUND"}));
        const std::vector<int> taken = accepted(part, all_keywords_, TOL_FEAT_is_valid_tos_keyword);
        ASSERT_FALSE(taken.empty());
        ASSERT_LT(taken.size(), all_keywords_.size());  // the context refuses some
        EXPECT_EQ(entries(data->num_keywords, data->keywords), host_numbers(taken));

        KX_GDT_size_tolerance* back = nullptr;
        ASSERT_EQ(run([&] { back = gdt::size_tolerance_from_host(part, *data); }), 0);
        EXPECT_EQ(back->size_value_type, 2);
        EXPECT_EQ(back->unused, 0);
        EXPECT_DOUBLE_EQ(back->upper.value, 0.2);
        EXPECT_EQ(back->upper.decimal_places, 3);
        EXPECT_DOUBLE_EQ(back->lower.value, -0.1);
        EXPECT_EQ(back->tol_format, 1);
        EXPECT_EQ(back->decimal_places, global + 2);
        EXPECT_EQ(caller_keywords(back->keywords), taken);
        free_size(data);
        free_modifiers(back->keywords);
        SM_free(back);
        EXPECT_EQ(GdtPools::now(), before);
    }
}

TEST_F(GdtConvert, SizeToleranceRefusals) {
    EXPECT_EQ(gdt::size_tolerance_to_host(part_, nullptr, nullptr), nullptr);
    struct Row {
        const char* what;
        void (*spoil)(KX_GDT_size_tolerance&, KX_GDT_modifiers&, KX_GDT_appended_text&);
        int code;
    };
    const Row rows[] = {
        {"size value type 6", [](auto& s, auto&, auto&) { s.size_value_type = 6; }, 1830038},
        {"size value type -1", [](auto& s, auto&, auto&) { s.size_value_type = -1; }, 1830038},
        {"format 7", [](auto& s, auto&, auto&) { s.tol_format = 7; }, 1830015},
        {"keywords without array", [](auto&, auto& k, auto&) { k.keywords = nullptr; }, KX_ERR_BAD_PARAM_2},
        {"negative keyword count", [](auto&, auto& k, auto&) { k.num_keywords = -1; }, KX_ERR_BAD_PARAM_2},
        {"text group without lines", [](auto&, auto&, auto& t) { t.num_lines_3 = 2; }, KX_ERR_BAD_PARAM_2},
        {"negative line count", [](auto&, auto&, auto& t) { t.num_lines_2 = -1; }, KX_ERR_BAD_PARAM_2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        KX_GDT_modifiers list = keyword_list();
        KX_GDT_size_tolerance size{};
        size.upper = {NULL_TAG, 0.2, 3};
        size.keywords = &list;
        KX_GDT_appended_text text{};
        r.spoil(size, list, text);
        const GdtPools before = GdtPools::now();
        EXPECT_EQ(run([&] { gdt::size_tolerance_to_host(part_, &size, &text); }), r.code);
        EXPECT_EQ(GdtPools::now(), before);
    }
}

TEST_F(GdtConvert, LimitsAndFitsTakeTheDeviationsAsTheyAre) {
    struct Row {
        bool inches;
        double upper;
        double lower;
        int feature_type;
        int places;
        int size_value_type;
    };
    const Row rows[] = {
        {false, 0.25, 0.125, 0, 3, 1}, {true, 0.25, 0.125, 0, 3, 1}, {false, 0.0125, -0.1, 3, 4, 3},
        {true, 0.5, 0.0, 4, 1, 3},     {false, 0.5, 0.0, 2, 3, 1},   {true, 0.25, -0.5, 5, 2, 1},
        {false, 0.25, -0.5, 0, 3, 1},
    };
    char line[] = "H7";
    char* lines[] = {line};
    const KX_GDT_appended_text text{0, nullptr, 1, lines, 0, nullptr, 0, nullptr};
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << (r.inches ? "inch " : "mm ") << r.upper << " " << r.lower);
        const unsigned int feature = r.inches ? plain_feature(inch_part_, {inch_top()}, r.feature_type)
                                              : plain_feature(part_, {top_}, r.feature_type);
        ASSERT_NE(feature, 0u);
        const GdtPools before = GdtPools::now();
        TOL_FEAT_size_tolerance_t* data = nullptr;
        ASSERT_EQ(run([&] { data = gdt::limits_and_fits_to_host(feature, 5, &text, r.upper, r.lower); }), 0);
        EXPECT_EQ(data->size_value_type, r.size_value_type);
        EXPECT_EQ(data->display_kind, 4);
        EXPECT_EQ(data->tol_format, 2);
        EXPECT_EQ(data->inch_decimal_places, 5);
        EXPECT_EQ(data->mm_decimal_places, 5);
        for (const TOL_value_t* v : {&data->upper, &data->lower}) {
            const double expected = v == &data->upper ? r.upper : r.lower;
            EXPECT_EQ(v->no_expression, 1);
            EXPECT_EQ(v->inch.value, expected);
            EXPECT_EQ(v->mm.value, expected);
            EXPECT_EQ(v->inch.decimal_places, r.places);
            EXPECT_EQ(v->mm.decimal_places, r.places);
        }
        EXPECT_EQ(lines_of(data->appended[1]), (std::vector<std::string>{"H7"}));
        EXPECT_EQ(data->num_keywords, 0);
        free_size(data);
        EXPECT_EQ(GdtPools::now(), before);
    }
}

TEST_F(GdtConvert, DepthToleranceKeepsTheNumberOfAValueWithoutExpression) {
    const unsigned int e = expression_in(inch_part_, "d=0.02");
    KX_GDT_depth_tolerance depth{};
    depth.depth = 12.5;
    depth.upper = {NULL_TAG, 0.3, 2};
    depth.lower = {e, 0.02, 1};
    depth.tol_format = 2;
    depth.decimal_places = 4;
    const GdtPools before = GdtPools::now();
    TOL_FEAT_size_tolerance_t* data = nullptr;
    ASSERT_EQ(run([&] { data = gdt::depth_tolerance_to_host(inch_part_, depth); }), 0);
    EXPECT_DOUBLE_EQ(data->upper.inch.value, 0.3);
    EXPECT_DOUBLE_EQ(data->upper.mm.value, 7.62);
    EXPECT_EQ(data->lower.inch.expression, e);
    EXPECT_EQ(data->lower.inch.value, 0.0);  // the expression gives it
    EXPECT_EQ(data->tol_format, 4);
    EXPECT_EQ(data->display_kind, 4);
    EXPECT_EQ(data->size_value_type, 0);
    EXPECT_EQ(data->inch_decimal_places, 4);
    EXPECT_EQ(data->num_keywords, 0);
    KX_GDT_depth_tolerance* back = nullptr;
    ASSERT_EQ(run([&] { back = gdt::depth_tolerance_from_host(inch_part_, *data); }), 0);
    EXPECT_EQ(back->depth, 0.0);
    EXPECT_DOUBLE_EQ(back->upper.value, 0.3);
    EXPECT_EQ(back->upper.decimal_places, 2);
    EXPECT_EQ(back->lower.expression, e);
    EXPECT_EQ(back->lower.decimal_places, 1);
    EXPECT_EQ(back->tol_format, 2);
    EXPECT_EQ(back->decimal_places, 4);
    SM_free(back);
    free_size(data);
    EXPECT_EQ(GdtPools::now(), before);
    depth.tol_format = -1;
    EXPECT_EQ(run([&] { gdt::depth_tolerance_to_host(inch_part_, depth); }), 1830015);
    EXPECT_EQ(GdtPools::now(), before);
}

TEST_F(GdtConvert, DirectedDimensionToTheHostAndBack) {
    const unsigned int feature = plain_feature(part_, {left_, right_}, 1);
    ASSERT_NE(feature, 0u);
    tag faces[] = {top_};
    KX_GDT_face_set set{1, faces};
    KX_GDT_directed_dimension record{};
    record.direction_kind = 1;
    record.tolerance.size_value_type = 4;
    record.tolerance.upper = {NULL_TAG, 0.4, 1};
    record.tolerance.lower = {NULL_TAG, -0.4, 1};
    record.tolerance.tol_format = 2;
    record.tolerance.decimal_places = 1;
    record.faces = &set;
    record.geometric_definition = {3, 7, 2.5, 9};
    const GdtPools before = GdtPools::now();

    TOL_FEAT_dimension_spec_t spec{};
    ASSERT_EQ(run([&] { gdt::directed_dimension_to_host(feature, record, &spec); }), 0);
    EXPECT_EQ(spec.direction_kind, 1);
    EXPECT_EQ(spec.cleared, 0);
    ASSERT_EQ(spec.faces.num_faces, 1);
    EXPECT_EQ(spec.faces.faces[0], top_);
    EXPECT_EQ(spec.faces.ref_ids[0], TOL_FEAT_WALL_ONE);
    EXPECT_EQ(spec.definition.kind, 3);
    EXPECT_EQ(spec.definition.item, 7);
    EXPECT_EQ(spec.definition.value, 2.5);
    EXPECT_EQ(spec.definition.kind3_item, 9);
    ASSERT_NE(spec.tolerance, nullptr);
    EXPECT_EQ(spec.tolerance->size_value_type, 4);
    EXPECT_EQ(spec.tolerance->appended[0].count, 0);

    KX_GDT_directed_dimension back{};
    back.direction_kind = 5;
    back.tolerance.size_value_type = 2;
    back.tolerance.feature_size = 20;
    back.spare = 8;
    ASSERT_EQ(run([&] { gdt::directed_dimension_from_host(part_, spec, &back); }), 0);
    EXPECT_EQ(back.direction_kind, 1);
    EXPECT_EQ(back.spare, 0);
    EXPECT_EQ(back.tolerance.size_value_type, 2);  // left as it was
    EXPECT_EQ(back.tolerance.feature_size, 20);
    EXPECT_DOUBLE_EQ(back.tolerance.upper.value, 0.4);
    EXPECT_DOUBLE_EQ(back.tolerance.lower.value, -0.4);
    EXPECT_EQ(back.tolerance.tol_format, 2);
    ASSERT_NE(back.faces, nullptr);
    ASSERT_EQ(back.faces->num_faces, 1);
    EXPECT_EQ(back.faces->faces[0], top_);
    EXPECT_EQ(back.geometric_definition.definition_kind, 3);
    EXPECT_EQ(back.geometric_definition.kind3_item, 9);
    gdt::release_record(KX_GDT_DIRECTED_DIMENSION_RECORD, &back);
    free_modifiers(back.tolerance.keywords);

    // A direction kind other than 0 or 1 is not passed on.
    record.direction_kind = 2;
    TOL_FEAT_dimension_spec_t other{};
    ASSERT_EQ(run([&] { gdt::directed_dimension_to_host(feature, record, &other); }), 0);
    EXPECT_EQ(other.direction_kind, 0);
    TOL_FEAT_free_dimension_spec(&other);

    // The feature's dimension keeps its appended text through a new
    // conversion.
    TEXT_p_t kept[] = {TEXT_create_string("REF")};
    spec.tolerance->appended[2] = {1, static_cast<TEXT_p_t*>(SM_alloc(sizeof kept))};
    spec.tolerance->appended[2].lines[0] = kept[0];
    ASSERT_EQ(run([&] { TOL_FEAT_set_dimension_spec(feature, &spec); }), 0);
    TOL_FEAT_free_dimension_spec(&spec);
    record.tolerance.upper.value = 0.6;
    TOL_FEAT_dimension_spec_t again{};
    ASSERT_EQ(run([&] { gdt::directed_dimension_to_host(feature, record, &again); }), 0);
    EXPECT_EQ(lines_of(again.tolerance->appended[2]), (std::vector<std::string>{"REF"}));
    EXPECT_DOUBLE_EQ(again.tolerance->upper.mm.value, 0.6);
    TOL_FEAT_free_dimension_spec(&again);
    EXPECT_EQ(GdtPools::now(), before);

    // Refusals: no face set, a face that is not a face.
    record.faces = nullptr;
    EXPECT_EQ(run([&] { gdt::directed_dimension_to_host(feature, record, &again); }), KX_ERR_BAD_PARAM_2);
    faces[0] = feature;
    record.faces = &set;
    EXPECT_EQ(run([&] { gdt::directed_dimension_to_host(feature, record, &again); }), TOL_ERR_BAD_FACE);
    EXPECT_EQ(GdtPools::now(), before);
}

// ---- zones ----

TEST_F(GdtConvert, ZoneShapesAndMaterialModifiersBothWays) {
    struct Row {
        int shape;
        int material;
        int host_shape;
        int zone_modifier;
        unsigned char flag;
        int host_material;
    };
    const Row rows[] = {
        {0, 0, 8, 0, 0, 16}, {1, 1, 6, 23, 0, 17}, {2, 2, 9, 24, 0, 18}, {3, 4, 7, 7, 0, 0}, {1, 3, 6, 23, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "shape " << r.shape << " material " << r.material);
        const GdtPools before = GdtPools::now();
        const KX_GDT_tolerance_zone zone{r.shape, 41, NULL_TAG, 0.05, 3, r.material};
        FCF_zone_t host{};
        ASSERT_EQ(run([&] { gdt::zone_to_host(part_, zone, nullptr, &host); }), 0);
        EXPECT_EQ(host.shape, r.host_shape);
        EXPECT_EQ(host.zone_modifier, r.zone_modifier);
        EXPECT_EQ(host.material_flag, r.flag);
        EXPECT_EQ(host.material_modifier, r.host_material);
        EXPECT_EQ(host.item, 41);
        EXPECT_DOUBLE_EQ(host.value.mm.value, 0.05);
        EXPECT_EQ(host.value.mm.decimal_places, 3);
        KX_GDT_modifiers* list = reinterpret_cast<KX_GDT_modifiers*>(1);
        KX_GDT_tolerance_zone* back = nullptr;
        ASSERT_EQ(run([&] { back = gdt::zone_from_host(part_, host, &list); }), 0);
        EXPECT_EQ(back->zone_shape, r.shape);
        EXPECT_EQ(back->material_modifier, r.material);
        EXPECT_EQ(back->item, 41);
        EXPECT_DOUBLE_EQ(back->value, 0.05);
        EXPECT_EQ(list, nullptr);
        SM_free(back);
        FCF_free_zone(&host);
        EXPECT_EQ(GdtPools::now(), before);
    }
}

TEST_F(GdtConvert, ZoneWithModifiers0And4ComesBackWith0And4) {
    int kinds[] = {4, 0};
    KX_GDT_modifiers list{};
    list.num_modifiers = 2;
    list.modifier_kinds = kinds;
    const KX_GDT_tolerance_zone zone{0, 0, NULL_TAG, 0.1, 1, 4};
    const GdtPools before = GdtPools::now();
    FCF_zone_t host{};
    ASSERT_EQ(run([&] { gdt::zone_to_host(part_, zone, &list, &host); }), 0);
    EXPECT_EQ(host.first_modifier, 1);
    EXPECT_EQ(host.second_modifier, 1);
    EXPECT_EQ(host.kind3, nullptr);
    EXPECT_EQ(host.expression_modifier, nullptr);
    KX_GDT_modifiers* back = nullptr;
    KX_GDT_tolerance_zone* z = nullptr;
    ASSERT_EQ(run([&] { z = gdt::zone_from_host(part_, host, &back); }), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<int>(back->modifier_kinds, back->modifier_kinds + back->num_modifiers),
              (std::vector<int>{0, 4}));
    EXPECT_EQ(back->num_keywords, 0);
    free_modifiers(back);
    SM_free(z);
    FCF_free_zone(&host);
    EXPECT_EQ(GdtPools::now(), before);
}

TEST_F(GdtConvert, ZoneModifierDataToTheHostAndBack) {
    const unsigned int first = expression_in(inch_part_, "m1=0.004");
    const unsigned int second = expression_in(inch_part_, "m2=0.008");
    const unsigned int third = expression_in(inch_part_, "m3=0.5");
    const unsigned int limit = expression_in(inch_part_, "lim=0.003");
    KX_GDT_kind1_data kind1{second, first, 0, 3, 4};
    KX_GDT_kind2_data kind2{third, first, second, 3, 1};
    KX_GDT_kind3_data kind3{{limit, 0.003, 3}, 77};
    KX_GDT_tolerance_value kind6{NULL_TAG, 0.75, 2};
    struct Row {
        std::vector<int> kinds;
        int shape;
        std::vector<int> back;
    };
    const Row rows[] = {
        {{6, 5, 1, 3, 0}, 1, {3, 0, 6, 1}},
        {{2, 4, 6}, 0, {4, 6, 2}},
        {{5}, 2, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.kinds));
        std::vector<int> kinds = r.kinds;
        KX_GDT_modifiers list{};
        list.num_modifiers = static_cast<int>(kinds.size());
        list.modifier_kinds = kinds.data();
        list.kind1_data = &kind1;
        list.kind2_data = &kind2;
        list.kind3_data = &kind3;
        list.kind6_data = &kind6;
        const KX_GDT_tolerance_zone zone{r.shape, 0, NULL_TAG, 0.01, 3, 0};
        const GdtPools before = GdtPools::now();
        FCF_zone_t host{};
        ASSERT_EQ(run([&] { gdt::zone_to_host(inch_part_, zone, &list, &host); }), 0);
        const auto has = [&](int k) { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); };
        if (has(3)) {
            ASSERT_NE(host.kind3, nullptr);
            EXPECT_EQ(host.kind3->value.inch.expression, limit);
            EXPECT_EQ(host.kind3->value.inch.value, 0.0);  // the expression gives it
            EXPECT_EQ(host.kind3->value.inch.decimal_places, 3);
            EXPECT_EQ(host.kind3->item, 77);
        }
        if (has(6)) {
            ASSERT_NE(host.kind6, nullptr);
            EXPECT_DOUBLE_EQ(host.kind6->value.inch.value, 0.75);
            EXPECT_DOUBLE_EQ(host.kind6->value.mm.value, 19.05);
            EXPECT_EQ(host.kind6->flagged, r.shape == 1 || r.shape == 2);
        }
        if (has(1) || has(2)) {
            ASSERT_NE(host.expression_modifier, nullptr);
            EXPECT_EQ(host.num_expression_modifiers, 1);
            const FCF_expression_modifier_t& m = *host.expression_modifier;
            EXPECT_EQ(m.sort, has(1) ? 0 : 1);
            EXPECT_EQ(m.first.inch.expression, first);
            EXPECT_EQ(m.first.inch.decimal_places, 3);
            ASSERT_NE(m.second, nullptr);
            EXPECT_EQ(m.second->inch.expression, second);
            EXPECT_EQ(m.second->inch.decimal_places, has(1) ? 4 : 3);
            if (has(2)) {
                ASSERT_NE(m.third, nullptr);
                EXPECT_EQ(m.third->inch.expression, third);
                EXPECT_EQ(m.third->inch.decimal_places, 1);
            } else {
                EXPECT_EQ(m.third, nullptr);
            }
        } else {
            EXPECT_EQ(host.expression_modifier, nullptr);
        }

        KX_GDT_modifiers* back = nullptr;
        KX_GDT_tolerance_zone* z = nullptr;
        ASSERT_EQ(run([&] { z = gdt::zone_from_host(inch_part_, host, &back); }), 0);
        if (r.back.empty()) {
            EXPECT_EQ(back, nullptr);
        } else {
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(std::vector<int>(back->modifier_kinds, back->modifier_kinds + back->num_modifiers), r.back);
            if (has(3)) {
                EXPECT_EQ(back->kind3_data->value.expression, limit);
                EXPECT_EQ(back->kind3_data->value.decimal_places, 3);
                EXPECT_EQ(back->kind3_data->item, 77);
            }
            if (has(6)) EXPECT_DOUBLE_EQ(back->kind6_data->value, 0.75);
            if (has(1)) {
                EXPECT_EQ(back->kind1_data->first_expression, first);
                EXPECT_EQ(back->kind1_data->second_expression, second);
                EXPECT_EQ(back->kind1_data->first_decimal_places, 3);
                EXPECT_EQ(back->kind1_data->second_decimal_places, 4);
            }
            if (has(2)) {
                EXPECT_EQ(back->kind2_data->first_expression, first);
                EXPECT_EQ(back->kind2_data->second_expression, second);
                EXPECT_EQ(back->kind2_data->third_expression, third);
                EXPECT_EQ(back->kind2_data->decimal_places, 3);
                EXPECT_EQ(back->kind2_data->third_decimal_places, 1);
            }
        }
        free_modifiers(back);
        SM_free(z);
        FCF_free_zone(&host);
        EXPECT_EQ(GdtPools::now(), before);
    }
}

TEST_F(GdtConvert, ZoneRefusals) {
    KX_GDT_kind1_data kind1{NULL_TAG, NULL_TAG, 0, 1, 1};
    KX_GDT_kind2_data kind2{NULL_TAG, NULL_TAG, NULL_TAG, 1, 1};
    struct Row {
        const char* what;
        std::vector<int> kinds;
        int shape;
        int material;
        bool data;
        int code;
    };
    const Row rows[] = {
        {"kinds 1 and 2", {1, 0, 2}, 0, 0, true, TOL_ERR_BAD_ENUMERATION},
        {"kind 1 twice", {1, 1}, 0, 0, true, TOL_ERR_BAD_ENUMERATION},
        {"kind 2 twice", {2, 4, 2}, 0, 0, true, TOL_ERR_BAD_ENUMERATION},
        {"kind 7", {0, 7}, 0, 0, true, TOL_ERR_BAD_ENUMERATION},
        {"kind -1", {-1}, 0, 0, true, TOL_ERR_BAD_ENUMERATION},
        {"kind 1 without data", {1}, 0, 0, false, KX_ERR_BAD_PARAM_2},
        {"kind 3 without data", {3}, 0, 0, false, KX_ERR_BAD_PARAM_2},
        {"kind 6 without data", {6}, 0, 0, false, KX_ERR_BAD_PARAM_2},
        {"shape 4", {}, 4, 0, true, TOL_ERR_BAD_ZONE_SHAPE},
        {"shape -1", {}, -1, 0, true, TOL_ERR_BAD_ZONE_SHAPE},
        {"material 5", {0}, 0, 5, true, TOL_ERR_BAD_MATERIAL_MODIFIER},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<int> kinds = r.kinds;
        KX_GDT_modifiers list{};
        list.num_modifiers = static_cast<int>(kinds.size());
        list.modifier_kinds = kinds.data();
        if (r.data) list.kind1_data = &kind1, list.kind2_data = &kind2;
        const KX_GDT_tolerance_zone zone{r.shape, 0, NULL_TAG, 0.01, 2, r.material};
        const GdtPools before = GdtPools::now();
        FCF_zone_t host{};
        std::string text;
        EXPECT_EQ(run([&] { gdt::zone_to_host(part_, zone, &list, &host); }, &text), r.code);
        if (r.code == TOL_ERR_BAD_ENUMERATION) EXPECT_EQ(text, "Bad enumerated type specified!");
        EXPECT_EQ(GdtPools::now(), before);
    }
    // A count without kinds.
    KX_GDT_modifiers list{};
    list.num_modifiers = 1;
    FCF_zone_t host{};
    EXPECT_EQ(run([&] { gdt::zone_to_host(part_, {0, 0, NULL_TAG, 0.01, 2, 0}, &list, &host); }), KX_ERR_BAD_PARAM_2);
}

// ---- feature control frames ----

TEST_F(GdtConvert, FrameRecordRefusals) {
    KX_GDT_tolerance_zone zone{0, 0, NULL_TAG, 0.02, 2, 0};
    KX_GDT_datum_reference datum{NULL_TAG, nullptr, 0};
    struct Row {
        const char* what;
        int characteristic;
        int num_frames;
        bool frames;
        bool zones;
        bool second_datum;
        int code;
        const char* text;
    };
    const Row rows[] = {
        {"three frames", 1, 3, true, true, false, TOL_ERR_TOO_MANY_FRAMES, "The FCF contains too many frames!"},
        {"no frame", 1, 0, true, true, false, KX_ERR_BAD_PARAM_2, nullptr},
        {"no frame array", 1, 1, false, true, false, KX_ERR_BAD_PARAM_2, nullptr},
        {"no zone", 1, 2, true, false, false, KX_ERR_BAD_PARAM_2, nullptr},
        {"characteristic 14", 14, 1, true, true, false, TOL_ERR_BAD_CHARACTERISTIC, nullptr},
        {"composite without datums", 9, 2, true, true, true, KX_ERR_BAD_PARAM_2, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        KX_GDT_frame frames[3]{};
        for (KX_GDT_frame& f : frames) f.zone = &zone;
        if (!r.zones) frames[1].zone = nullptr;
        if (r.second_datum) frames[1].primary = &datum;
        const KX_GDT_fcf fcf{r.characteristic, r.num_frames, r.frames ? frames : nullptr};
        const GdtPools before = GdtPools::now();
        hc::clear_journal();
        FCF_data_t data{};
        std::string text;
        EXPECT_EQ(run([&] { gdt::fcf_to_host(part_, fcf, nullptr, &data); }, &text), r.code);
        if (r.text) EXPECT_EQ(text, r.text);
        EXPECT_EQ(hc::call_count("TOL_FEAT_create_drf_composite"), 0);
        EXPECT_EQ(hc::call_count("TOL_convert_expression"), 0);
        EXPECT_EQ(GdtPools::now(), before);
    }
}

TEST_F(GdtConvert, FrameWithoutDatumsToTheHostAndBack) {
    int kinds[] = {0};
    KX_GDT_modifiers first_list = keyword_list();
    first_list.num_modifiers = 1;
    first_list.modifier_kinds = kinds;
    KX_GDT_tolerance_zone first_zone{1, 0, NULL_TAG, 0.05, 2, 1};
    KX_GDT_tolerance_zone second_zone{2, 3, NULL_TAG, 0.01, 3, 3};
    KX_GDT_frame frames[2]{};
    frames[0].zone = &first_zone;
    frames[0].modifiers = &first_list;
    frames[1].zone = &second_zone;
    char g1[] = "one", g2[] = "two", g3[] = "three", g4[] = "four";
    char* l1[] = {g1};
    char* l2[] = {g2};
    char* l3[] = {g3};
    char* l4[] = {g4};
    const KX_GDT_appended_text text{1, l1, 1, l2, 1, l3, 1, l4};
    const KX_GDT_fcf fcf{9, 2, frames};
    const GdtPools before = GdtPools::now();
    FCF_data_t data{};
    ASSERT_EQ(run([&] { gdt::fcf_to_host(part_, fcf, &text, &data); }), 0);
    EXPECT_EQ(data.characteristic, 11);
    EXPECT_EQ(data.first.zone.shape, 6);
    EXPECT_EQ(data.first.zone.first_modifier, 1);
    EXPECT_EQ(data.first.drf, 0u);
    ASSERT_NE(data.second, nullptr);
    EXPECT_EQ(data.second->zone.shape, 9);
    EXPECT_EQ(data.second->zone.material_flag, 1);
    EXPECT_EQ(data.second->drf, 0u);
    // Groups in the host's order: 3, 4, 1, 2.
    EXPECT_EQ(lines_of(data.appended[0]), (std::vector<std::string>{"three"}));
    EXPECT_EQ(lines_of(data.appended[1]), (std::vector<std::string>{"four"}));
    EXPECT_EQ(lines_of(data.appended[2]), (std::vector<std::string>{"one"}));
    EXPECT_EQ(lines_of(data.appended[3]), (std::vector<std::string>{"two"}));
    const std::vector<int> taken = accepted(part_, all_keywords_, TOL_FEAT_is_valid_fcf_keyword);
    ASSERT_FALSE(taken.empty());
    ASSERT_LT(taken.size(), all_keywords_.size());
    EXPECT_EQ(std::vector<int>(data.keywords, data.keywords + data.num_keywords), host_numbers(taken));

    KX_GDT_fcf* back = nullptr;
    ASSERT_EQ(run([&] { back = gdt::fcf_from_host(part_, data); }), 0);
    EXPECT_EQ(back->characteristic, 9);
    ASSERT_EQ(back->num_frames, 2);
    for (int i = 0; i < 2; ++i) {
        const KX_GDT_frame& f = back->frames[i];
        const KX_GDT_tolerance_zone& given = i == 0 ? first_zone : second_zone;
        EXPECT_EQ(f.zone->zone_shape, given.zone_shape) << i;
        EXPECT_EQ(f.zone->item, given.item) << i;
        EXPECT_DOUBLE_EQ(f.zone->value, given.value) << i;
        EXPECT_EQ(f.zone->material_modifier, given.material_modifier) << i;
        EXPECT_EQ(f.primary, nullptr);
        ASSERT_NE(f.modifiers, nullptr);
        EXPECT_EQ(caller_keywords(f.modifiers), taken) << i;  // every frame the frame's keywords
        EXPECT_EQ(f.modifiers->num_modifiers, i == 0 ? 1 : 0);
    }
    free_fcf(back);
    FCF_free_data(&data);
    EXPECT_EQ(GdtPools::now(), before);
}

TEST_F(GdtConvert, OrientationCharacteristicsFixTheZoneShape) {
    for (int characteristic : {3, 4, 5, 6}) {
        SCOPED_TRACE(characteristic);
        KX_GDT_tolerance_zone zone{2, 0, NULL_TAG, 0.05, 2, 4};
        KX_GDT_frame frame{};
        frame.zone = &zone;
        const KX_GDT_fcf fcf{characteristic, 1, &frame};
        FCF_data_t data{};
        ASSERT_EQ(run([&] { gdt::fcf_to_host(part_, fcf, nullptr, &data); }), 0);
        const bool fixed = characteristic == 4 || characteristic == 5;
        EXPECT_EQ(data.first.zone.shape, fixed ? 7 : 9);
        EXPECT_EQ(data.first.zone.zone_modifier, fixed ? 0 : 24);
        EXPECT_EQ(data.second, nullptr);
        FCF_free_data(&data);
    }
}

// ---- tolerance features ----

TEST_F(GdtConvert, FeatureOnTheHoleToTheHostAndBackUnchanged) {
    struct Row {
        const char* what;
        std::vector<std::vector<tag>> sets;  // none: the faces alone
        std::vector<tag> faces;
        int feature_type;
        KX_GDT_pattern_type pattern;
        std::vector<int> walls;
    };
    const Row rows[] = {
        {"the hole's face", {}, {hole_}, 3, KX_GDT_NO_PATTERN, {0}},
        {"two walls", {{left_}, {right_, front_}}, {}, 7, KX_GDT_RECTANGULAR_PATTERN, {0, 1, 1}},
        {"one set", {{top_, bottom_}}, {}, 0, KX_GDT_ARBITRARY_PATTERN, {0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::vector<tag>> set_faces = r.sets;
        std::vector<KX_GDT_face_set> sets;
        for (auto& s : set_faces) sets.push_back({static_cast<int>(s.size()), s.data()});
        std::vector<KX_GDT_face_set*> set_pointers;
        for (auto& s : sets) set_pointers.push_back(&s);
        std::vector<tag> faces = r.faces;
        char first[] = "bore", second[] = "through";
        KX_GDT_description description{first, second};
        KX_GDT_modifiers list = keyword_list();
        KX_GDT_feature_parms parms{};
        parms.num_faces = static_cast<int>(faces.size());
        parms.faces = faces.data();
        parms.description = &description;
        parms.feature_type = r.feature_type;
        parms.pattern_type = r.pattern;
        parms.keywords = &list;
        parms.num_face_sets = static_cast<int>(sets.size());
        parms.face_sets = set_pointers.data();
        parms.geometric_definition = {2, 6, 1.25, 0};
        const GdtPools before = GdtPools::now();

        TOL_FEAT_data_t data{};
        ASSERT_EQ(run([&] { gdt::feature_to_host(part_, parms, &data); }), 0);
        std::vector<tag> all = faces;
        for (auto& s : set_faces) all.insert(all.end(), s.begin(), s.end());
        EXPECT_EQ(std::vector<tag>(data.faces.faces, data.faces.faces + data.faces.num_faces), all);
        EXPECT_EQ(std::vector<int>(data.faces.ref_ids, data.faces.ref_ids + data.faces.num_faces), r.walls);
        EXPECT_STREQ(data.description.first, "bore");
        EXPECT_STREQ(data.description.second, "through");
        EXPECT_EQ(data.description.settings[0], 2);
        EXPECT_EQ(data.description.settings[1] | data.description.settings[2], 0);
        EXPECT_EQ(data.feature_type, r.feature_type);
        EXPECT_EQ(data.pattern_type, static_cast<int>(r.pattern));  // narrowing is the callers'
        EXPECT_EQ(data.definition.kind, 2);
        EXPECT_EQ(data.definition.value, 1.25);
        EXPECT_EQ(data.definition.trailing[0] | data.definition.trailing[1], 0);
        const std::vector<int> taken = accepted(part_, all_keywords_, TOL_FEAT_is_valid_tf_keyword);
        ASSERT_LT(taken.size(), all_keywords_.size());
        EXPECT_EQ(entries(data.num_keywords, data.keywords), host_numbers(taken));

        // Through a feature of the host and back.
        unsigned int feature = 0;
        TOL_FEAT_output_data_t* out = nullptr;
        ASSERT_EQ(run([&] { feature = TOL_FEAT_create_feature(part_, &data); }), 0);
        ASSERT_EQ(run([&] { out = TOL_FEAT_ask_output_data(feature); }), 0);
        KX_GDT_feature_parms* back = nullptr;
        ASSERT_EQ(run([&] { back = gdt::feature_from_host(out->data); }), 0);
        EXPECT_EQ(std::vector<tag>(back->faces, back->faces + back->num_faces), all);
        ASSERT_EQ(back->num_face_sets, r.sets.empty() ? 1 : static_cast<int>(r.sets.size()));
        for (int s = 0; s < back->num_face_sets; ++s) {
            const KX_GDT_face_set& got = *back->face_sets[s];
            const std::vector<tag> expected = r.sets.empty() ? r.faces : r.sets[static_cast<std::size_t>(s)];
            EXPECT_EQ(std::vector<tag>(got.faces, got.faces + got.num_faces), expected) << s;
        }
        EXPECT_STREQ(back->description->first, "bore");
        EXPECT_STREQ(back->description->second, "through");
        EXPECT_EQ(back->feature_type, r.feature_type);
        EXPECT_EQ(back->pattern_type, r.pattern);
        EXPECT_EQ(caller_keywords(back->keywords), taken);
        EXPECT_EQ(back->geometric_definition.definition_kind, 2);
        EXPECT_EQ(back->geometric_definition.item, 6);
        EXPECT_EQ(back->geometric_definition.value, 1.25);
        free_parms(back);
        TOL_FEAT_free_output_data(out);
        SM_free(out);
        TOL_FEAT_free_data(&data);
        EXPECT_EQ(GdtPools::now(), before);
    }
}

TEST_F(GdtConvert, FeatureRecordRefusals) {
    const unsigned int e = expression_in(part_, "not_a_face=3");
    struct Row {
        const char* what;
        void (*spoil)(KX_GDT_feature_parms&, tag wrong);
        int code;
        const char* text;
    };
    const Row rows[] = {
        {"an expression for a face", [](auto& p, tag wrong) { p.faces[1] = wrong; }, TOL_ERR_BAD_FACE,
         "Bad face tag in list!"},
        {"a dead face", [](auto& p, tag) { p.faces[0] = 0x7ffffff0; }, TOL_ERR_BAD_FACE, "Bad face tag in list!"},
        {"faces without array", [](auto& p, tag) { p.faces = nullptr; }, KX_ERR_BAD_PARAM_1, nullptr},
        {"face sets without array", [](auto& p, tag) { p.num_face_sets = 1; }, KX_ERR_BAD_PARAM_1, nullptr},
        {"feature type 26", [](auto& p, tag) { p.feature_type = 26; }, TOL_ERR_BAD_FEATURE_TYPE, nullptr},
        {"pattern type 4",
         [](auto& p, tag) {
             const int four = 4;  // as a C caller may store it
             std::memcpy(&p.pattern_type, &four, sizeof four);
         },
         TOL_ERR_BAD_PATTERN_TYPE, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        tag faces[] = {hole_, top_};
        KX_GDT_feature_parms parms{};
        parms.num_faces = 2;
        parms.faces = faces;
        r.spoil(parms, e);
        const GdtPools before = GdtPools::now();
        TOL_FEAT_data_t data{};
        std::string text;
        EXPECT_EQ(run([&] { gdt::feature_to_host(part_, parms, &data); }, &text), r.code);
        if (r.text) EXPECT_EQ(text, r.text);
        EXPECT_EQ(GdtPools::now(), before);
    }
    // A face set that is missing, or a face in a set that is no face.
    tag set_faces[] = {top_, e};
    KX_GDT_face_set set{2, set_faces};
    KX_GDT_face_set* sets[] = {&set, nullptr};
    KX_GDT_feature_parms parms{};
    parms.num_face_sets = 2;
    parms.face_sets = sets;
    TOL_FEAT_data_t data{};
    EXPECT_EQ(run([&] { gdt::feature_to_host(part_, parms, &data); }), TOL_ERR_BAD_FACE);
    set_faces[1] = bottom_;
    EXPECT_EQ(run([&] { gdt::feature_to_host(part_, parms, &data); }), KX_ERR_BAD_PARAM_1);
}

TEST_F(GdtConvert, GeometricDefinitionKindsOutsideTheCallersAreAssertedWhileChecking) {
    tag faces[] = {top_};
    KX_GDT_feature_parms parms{};
    parms.num_faces = 1;
    parms.faces = faces;
    parms.geometric_definition.definition_kind = 4;
    unsigned int host_faces[] = {top_, bottom_};
    int walls[] = {TOL_FEAT_WALL_ONE, 2};
    TOL_FEAT_data_t host{};
    host.faces = {2, host_faces, walls};
    host.definition.kind = 5;
    host.definition.item = 12;
    for (int level : {1, 0}) {
        SCOPED_TRACE(level);
        hc::set_checking_level(level);
        const GdtPools before = GdtPools::now();
        TOL_FEAT_data_t data{};
        std::string text;
        const int code = run([&] { gdt::feature_to_host(part_, parms, &data); }, &text);
        KX_GDT_feature_parms* back = nullptr;
        std::string back_text;
        const int back_code = run([&] { back = gdt::feature_from_host(host); }, &back_text);
        if (level > 0) {
            EXPECT_EQ(code, HOST_ERR_INTERNAL);
            EXPECT_NE(text.find("FALSE"), std::string::npos) << text;
            EXPECT_EQ(back_code, HOST_ERR_INTERNAL);
            EXPECT_NE(back_text.find("face_refs->ref_ids[i] == TOL_FEAT_WALL_TWO"), std::string::npos) << back_text;
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(data.definition.kind, 4);
            TOL_FEAT_free_data(&data);
            ASSERT_EQ(back_code, 0);
            EXPECT_EQ(back->geometric_definition.definition_kind, 0);  // left unset
            EXPECT_EQ(back->geometric_definition.item, 12);
            EXPECT_EQ(back->num_face_sets, 2);  // the odd wall with the second
            free_parms(back);
        }
        EXPECT_EQ(GdtPools::now(), before);
    }
}

// ---- datum reference frames ----

class GdtConvertDatums : public GdtConvert {
protected:
    void SetUp() override {
        GdtConvert::SetUp();
        top_feature_ = plain_feature(part_, {top_});
        left_feature_ = plain_feature(part_, {left_});
        char a[] = "A", b[] = "B";
        TOL_FEAT_datum_data_t da{};
        da.kind = TOL_DATUM_IDENTIFIER;
        da.label = a;
        da.item = 0;
        TOL_FEAT_datum_data_t db{};
        db.kind = TOL_DATUM_IDENTIFIER;
        db.label = b;
        db.item = 0;
        ASSERT_EQ(run([&] { datum_a_ = TOL_FEAT_add_datum(top_feature_, &da); }), 0);
        ASSERT_EQ(run([&] { datum_b_ = TOL_FEAT_add_datum(left_feature_, &db); }), 0);
    }
    unsigned int top_feature_ = 0, left_feature_ = 0, datum_a_ = 0, datum_b_ = 0;
};

TEST_F(GdtConvertDatums, DatumReferenceFrameToTheHostAndBack) {
    int primary_modifiers[] = {0, 3};
    KX_GDT_drf_reference primary{top_feature_, primary_modifiers, 2, 1};  // a feature stands for its datum
    KX_GDT_drf_reference secondary{datum_b_, nullptr, 0, 2};
    char first[] = "A-B";
    const KX_GDT_drf drf{first, nullptr, &primary, &secondary, nullptr};
    const GdtPools before = GdtPools::now();
    TOL_FEAT_frame_data_t data{};
    ASSERT_EQ(run([&] { gdt::drf_to_host(drf, &data); }), 0);
    EXPECT_STREQ(data.first_text, "A-B");
    EXPECT_EQ(data.second_text, nullptr);
    EXPECT_EQ(data.references[0].datum, datum_a_);
    EXPECT_EQ(std::vector<int>(data.references[0].material_modifiers, data.references[0].material_modifiers + 2),
              (std::vector<int>{16, 22}));
    EXPECT_EQ(data.references[0].option, 1);
    EXPECT_EQ(data.references[1].datum, datum_b_);
    EXPECT_EQ(data.references[1].num_material_modifiers, 0);
    EXPECT_EQ(data.references[1].option, 2);
    EXPECT_EQ(data.references[2].datum, 0u);

    KX_GDT_drf* back = nullptr;
    ASSERT_EQ(run([&] { back = gdt::drf_from_host(data); }), 0);
    EXPECT_STREQ(back->first_text, "A-B");
    EXPECT_EQ(back->second_text, nullptr);
    ASSERT_NE(back->primary, nullptr);
    EXPECT_EQ(back->primary->datum, top_feature_);  // the feature that carries the datum
    EXPECT_EQ(std::vector<int>(back->primary->material_modifiers, back->primary->material_modifiers + 2),
              (std::vector<int>{0, 3}));
    EXPECT_EQ(back->primary->reference_option, 1);
    ASSERT_NE(back->secondary, nullptr);
    EXPECT_EQ(back->secondary->datum, left_feature_);
    EXPECT_EQ(back->secondary->reference_option, 2);
    EXPECT_EQ(back->tertiary, nullptr);
    gdt::release_record(KX_GDT_DRF_RECORD, back);
    TOL_FEAT_free_frame_data(&data);
    EXPECT_EQ(GdtPools::now(), before);

    // Refusals build nothing.
    primary_modifiers[1] = 5;
    EXPECT_EQ(run([&] { gdt::drf_to_host(drf, &data); }), TOL_ERR_BAD_MATERIAL_MODIFIER);
    primary.material_modifiers = nullptr;
    EXPECT_EQ(run([&] { gdt::drf_to_host(drf, &data); }), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(GdtPools::now(), before);
}

TEST_F(GdtConvertDatums, FrameDatumsGoThroughDatumReferenceFramesAndBack) {
    int modifiers[] = {1};
    KX_GDT_datum_reference a{top_feature_, modifiers, 1};
    KX_GDT_datum_reference b{datum_b_, nullptr, 0};
    KX_GDT_tolerance_zone zone{1, 0, NULL_TAG, 0.1, 2, 0};
    KX_GDT_tolerance_zone inner{1, 0, NULL_TAG, 0.02, 2, 0};
    KX_GDT_frame frames[2]{};
    frames[0].zone = &zone;
    frames[0].primary = &a;
    frames[0].secondary = &b;
    frames[1].zone = &inner;
    frames[1].primary = &a;
    const KX_GDT_fcf fcf{9, 2, frames};
    const GdtPools before = GdtPools::now();
    FCF_data_t data{};
    ASSERT_EQ(run([&] { gdt::fcf_to_host(part_, fcf, nullptr, &data); }), 0);
    ASSERT_TRUE(TOL_FEAT_is_datum_reference_frame(data.first.drf));
    ASSERT_TRUE(TOL_FEAT_is_datum_reference_frame(data.second->drf));
    EXPECT_NE(data.second->drf, data.first.drf);

    // The same references find the same frame.
    FCF_data_t again{};
    ASSERT_EQ(run([&] { gdt::fcf_to_host(part_, fcf, nullptr, &again); }), 0);
    EXPECT_EQ(again.first.drf, data.first.drf);
    EXPECT_EQ(again.second->drf, data.second->drf);
    FCF_free_data(&again);

    KX_GDT_fcf* back = nullptr;
    ASSERT_EQ(run([&] { back = gdt::fcf_from_host(part_, data); }), 0);
    ASSERT_EQ(back->num_frames, 2);
    const KX_GDT_frame& f0 = back->frames[0];
    ASSERT_NE(f0.primary, nullptr);
    EXPECT_EQ(f0.primary->datum, datum_a_);
    EXPECT_EQ(std::vector<int>(f0.primary->material_modifiers, f0.primary->material_modifiers + 1),
              (std::vector<int>{1}));
    ASSERT_NE(f0.secondary, nullptr);
    EXPECT_EQ(f0.secondary->datum, datum_b_);
    EXPECT_EQ(f0.tertiary, nullptr);
    const KX_GDT_frame& f1 = back->frames[1];
    ASSERT_NE(f1.primary, nullptr);
    EXPECT_EQ(f1.primary->datum, datum_a_);
    EXPECT_EQ(f1.secondary, nullptr);  // the composite keeps the first reference
    free_fcf(back);
    FCF_free_data(&data);
    EXPECT_EQ(GdtPools::now(), before);
}

TEST_F(GdtConvertDatums, AHostErrorHalfwayThroughDatumsReleasesWhatWasMade) {
    int modifiers[] = {1, 0};
    KX_GDT_datum_reference a{top_feature_, modifiers, 2};
    KX_GDT_datum_reference b{datum_b_, nullptr, 0};
    KX_GDT_tolerance_zone zone{1, 0, NULL_TAG, 0.1, 2, 0};
    KX_GDT_frame frames[2]{};
    frames[0].zone = frames[1].zone = &zone;
    frames[0].primary = frames[1].primary = &a;
    frames[0].secondary = &b;
    const KX_GDT_fcf fcf{9, 2, frames};
    KX_GDT_drf_reference primary{datum_a_, modifiers, 2, 1};
    KX_GDT_drf_reference secondary{left_feature_, nullptr, 0, 0};
    char text[] = "frame";
    const KX_GDT_drf drf{text, text, &primary, &secondary, nullptr};
    FCF_data_t host_fcf{};
    TOL_FEAT_frame_data_t host_drf{};
    ASSERT_EQ(run([&] { gdt::fcf_to_host(part_, fcf, nullptr, &host_fcf); }), 0);
    ASSERT_EQ(run([&] { gdt::drf_to_host(drf, &host_drf); }), 0);

    FCF_data_t fcf_out{};
    KX_GDT_fcf* fcf_back = nullptr;
    TOL_FEAT_frame_data_t drf_out{};
    KX_GDT_drf* drf_back = nullptr;
    {
        SCOPED_TRACE("frame to host");
        expect_clean_stops([&] { gdt::fcf_to_host(part_, fcf, nullptr, &fcf_out); }, [&] { FCF_free_data(&fcf_out); });
    }
    {
        SCOPED_TRACE("frame from host");
        expect_clean_stops([&] { fcf_back = gdt::fcf_from_host(part_, host_fcf); }, [&] { free_fcf(fcf_back); });
    }
    {
        SCOPED_TRACE("datum reference frame to host");
        expect_clean_stops([&] { gdt::drf_to_host(drf, &drf_out); }, [&] { TOL_FEAT_free_frame_data(&drf_out); });
    }
    {
        SCOPED_TRACE("datum reference frame from host");
        expect_clean_stops([&] { drf_back = gdt::drf_from_host(host_drf); },
                           [&] { gdt::release_record(KX_GDT_DRF_RECORD, drf_back); });
    }
    FCF_free_data(&host_fcf);
    TOL_FEAT_free_frame_data(&host_drf);
}

// ---- a host error halfway ----

// Every conversion, stopped by a host error at each host call it makes in
// turn (the release routines aside), gives the error and leaves both pools
// as they were.
TEST_F(GdtConvert, AHostErrorHalfwayReleasesWhatWasMade) {
    const unsigned int e = expression_in(part_, "w=0.3");
    char l1[] = "first", l2[] = "second";
    char* lines[] = {l1, l2};
    const KX_GDT_appended_text text{2, lines, 0, nullptr, 1, lines, 1, lines + 1};
    KX_GDT_modifiers keywords = keyword_list();
    KX_GDT_kind1_data kind1{e, e, 0, 2, 3};
    KX_GDT_kind3_data kind3{{e, 0.3, 2}, 5};
    KX_GDT_tolerance_value kind6{NULL_TAG, 0.2, 1};
    int kinds[] = {3, 0, 6, 1, 4};
    KX_GDT_modifiers list = keyword_list();
    list.num_modifiers = 5;
    list.modifier_kinds = kinds;
    list.kind1_data = &kind1;
    list.kind3_data = &kind3;
    list.kind6_data = &kind6;
    KX_GDT_tolerance_zone zone{1, 0, e, 0.3, 2, 3};
    KX_GDT_frame frames[2]{};
    frames[0].zone = frames[1].zone = &zone;
    frames[0].modifiers = frames[1].modifiers = &list;
    const KX_GDT_fcf fcf{7, 2, frames};
    KX_GDT_size_tolerance size{};
    size.upper = {e, 0.3, 2};
    size.lower = {NULL_TAG, -0.1, 2};
    size.tol_format = 4;
    size.keywords = &keywords;
    tag wall_one[] = {left_}, wall_two[] = {right_};
    KX_GDT_face_set sets[] = {{1, wall_one}, {1, wall_two}};
    KX_GDT_face_set* set_pointers[] = {&sets[0], &sets[1]};
    char first[] = "slot", second[] = "width";
    KX_GDT_description description{first, second};
    KX_GDT_feature_parms parms{};
    parms.description = &description;
    parms.feature_type = 1;
    parms.keywords = &keywords;
    parms.num_face_sets = 2;
    parms.face_sets = set_pointers;

    // Host data for the ways back, made once.
    TOL_FEAT_size_tolerance_t* host_size = nullptr;
    FCF_data_t host_fcf{};
    TOL_FEAT_data_t host_feature{};
    ASSERT_EQ(run([&] { host_size = gdt::size_tolerance_to_host(part_, &size, &text); }), 0);
    ASSERT_EQ(run([&] { gdt::fcf_to_host(part_, fcf, &text, &host_fcf); }), 0);
    ASSERT_EQ(run([&] { gdt::feature_to_host(part_, parms, &host_feature); }), 0);
    const unsigned int feature = plain_feature(part_, {left_, right_});
    tag top[] = {top_};
    KX_GDT_face_set top_set{1, top};
    KX_GDT_directed_dimension directed{};
    directed.tolerance = size;
    directed.faces = &top_set;
    TOL_FEAT_dimension_spec_t host_spec{};
    ASSERT_EQ(run([&] { gdt::directed_dimension_to_host(feature, directed, &host_spec); }), 0);

    struct Conversion {
        const char* name;
        std::function<void()> convert;
        std::function<void()> release;
    };
    TOL_FEAT_size_tolerance_t* size_out = nullptr;
    KX_GDT_size_tolerance* size_back = nullptr;
    FCF_data_t fcf_out{};
    KX_GDT_fcf* fcf_back = nullptr;
    TOL_FEAT_data_t feature_out{};
    KX_GDT_feature_parms* feature_back = nullptr;
    TOL_FEAT_dimension_spec_t spec_out{};
    KX_GDT_directed_dimension directed_back{};
    const Conversion conversions[] = {
        {"size to host", [&] { size_out = gdt::size_tolerance_to_host(part_, &size, &text); },
         [&] { free_size(size_out); }},
        {"size from host", [&] { size_back = gdt::size_tolerance_from_host(part_, *host_size); },
         [&] {
             free_modifiers(size_back->keywords);
             SM_free(size_back);
         }},
        {"limits and fits", [&] { size_out = gdt::limits_and_fits_to_host(feature, 2, &text, 0.25, 0.125); },
         [&] { free_size(size_out); }},
        {"frame to host", [&] { gdt::fcf_to_host(part_, fcf, &text, &fcf_out); }, [&] { FCF_free_data(&fcf_out); }},
        {"frame from host", [&] { fcf_back = gdt::fcf_from_host(part_, host_fcf); }, [&] { free_fcf(fcf_back); }},
        {"feature to host", [&] { gdt::feature_to_host(part_, parms, &feature_out); },
         [&] { TOL_FEAT_free_data(&feature_out); }},
        {"feature from host", [&] { feature_back = gdt::feature_from_host(host_feature); },
         [&] { free_parms(feature_back); }},
        {"directed dimension to host", [&] { gdt::directed_dimension_to_host(feature, directed, &spec_out); },
         [&] { TOL_FEAT_free_dimension_spec(&spec_out); }},
        {"directed dimension from host", [&] { gdt::directed_dimension_from_host(part_, host_spec, &directed_back); },
         [&] {
             gdt::release_record(KX_GDT_DIRECTED_DIMENSION_RECORD, &directed_back);
             free_modifiers(directed_back.tolerance.keywords);
             directed_back = {};
         }},
    };
    for (const Conversion& c : conversions) {
        SCOPED_TRACE(c.name);
        expect_clean_stops(c.convert, c.release);
    }
    free_size(host_size);
    FCF_free_data(&host_fcf);
    TOL_FEAT_free_data(&host_feature);
    TOL_FEAT_free_dimension_spec(&host_spec);
}

}  // namespace
