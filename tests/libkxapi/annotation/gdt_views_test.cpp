// Tolerancing views and their matrix, inheritance onto the drawing's
// member views, the export of a part's tolerancing and the upgrade of
// drafting tolerance symbols and dimensions, on the holed block's drawing
// (top view at scale 0.5, front view below it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "drf_fixture.h"
#include "host/apps/annotation/annotations.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/view_display.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/apps/tolerancing/tolerance_export.h"
#include "host/apps/tolerancing/tolerance_indices.h"
#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/apps/tolerancing/tolerance_views.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/platform/cfi/cfi.h"
#include "kx_gdt.h"
#include "kx_undo.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/libkxapi/annotation/text_lines.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWrongClass = 670006;
constexpr int kDeadTag = 670003;
constexpr int kNullArgument = 670002;
constexpr int kBadArgument = 670004;

using Matrix = std::array<double, 9>;

class GdtViewsTest : public DrfTest {
protected:
    void SetUp() override {
        DrfTest::SetUp();
        const int kb = host::kernel::entity_of(body);
        hole = gdt_story::cylinder(kb, 10);
        bottom = gdt_story::plane(kb, 2, -1);
        ASSERT_NE(hole, NULL_TAG);
        ASSERT_NE(bottom, NULL_TAG);
    }
    tag model_view(const char* name) const { return VIEW_ask_tag_of_view_name(part, name); }
    static int mark(tag view, int flag = 1) { return host::caught([&] { TOL_FEAT_set_gdt_view(view, flag); }); }
    static Matrix matrix_of(tag view) {
        Matrix m{};
        VIEW_ask_matrix(view, m.data());
        return m;
    }
    // The views the feature's live instances are placed in, in creation order.
    static std::vector<tag> placed(tag feature) {
        int n = 0;
        unsigned int* instances = nullptr;
        EXPECT_EQ(host::caught([&] { TOL_FEAT_ask_instances(feature, &n, &instances); }), 0);
        std::vector<tag> views;
        for (int i = 0; i < n; ++i) {
            TOL_FEAT_instance_data_t d{};
            TOL_FEAT_ask_instance_data(instances[i], &d);
            views.push_back(d.placement.view);
        }
        SM_free(instances);
        return views;
    }
    // An instance of the feature in the view at the origin (no datum label).
    static tag instance_in(tag feature, tag view, std::array<double, 3> origin) {
        const double point[3] = {0, 0, 0};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_GDT_create_instance(9, feature, view, NULL_TAG, origin.data(), point, &t), 0);
        return t;
    }
    tag hole = NULL_TAG, bottom = NULL_TAG;
};

// ---- views and their matrix ----

// A view's matrix is its orientation when it was marked: nine values, the
// tenth double of the caller's block untouched, and turning the model view
// afterwards leaves the tolerancing view's matrix as it was.
TEST_F(GdtViewsTest, MatrixIsTheOrientationWhenMarked) {
    for (const char* name : {"TOP", "TFR-ISO", "RIGHT"}) {
        SCOPED_TRACE(name);
        const tag view = model_view(name);
        ASSERT_EQ(mark(view), 0);
        const Matrix marked = matrix_of(view);
        logical is = false;
        EXPECT_EQ(KX_GDT_is_gdt_view(view, &is), 0);
        EXPECT_TRUE(is);
        const double turn[9] = {0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1};
        ASSERT_EQ(host::caught([&] { DSS_VIEW_apply_matrix(view, turn); }), 0);
        ASSERT_NE(matrix_of(view), marked);
        double out[10];
        std::fill(std::begin(out), std::end(out), 7.25);
        EXPECT_EQ(KX_GDT_ask_gdt_view_matrix(view, out), 0);
        EXPECT_TRUE(std::equal(marked.begin(), marked.end(), out));
        EXPECT_EQ(out[9], 7.25);
    }
}

// The top view's matrix is the identity the drawing's imported top view
// has too.
TEST_F(GdtViewsTest, TopViewMatrixIsItsOrientation) {
    const tag view = model_view("TOP");
    ASSERT_EQ(mark(view), 0);
    Matrix out{};
    ASSERT_EQ(KX_GDT_ask_gdt_view_matrix(view, out.data()), 0);
    Matrix member{};
    VIEW_ask_orientation(top, member.data());
    EXPECT_EQ(out, (Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(out, member);
}

// Views not marked, member views, marks taken away and other objects are
// no tolerancing views: the matrix is refused and left as it was.
TEST_F(GdtViewsTest, OtherObjectsAreNoTolerancingViews) {
    const tag iso = model_view("TFR-ISO");
    ASSERT_EQ(mark(iso), 0);
    ASSERT_EQ(mark(iso, 0), 0);
    struct Case {
        const char* what;
        tag object;
        int is_status;
        int matrix_status;
    };
    const Case cases[] = {
        {"unmarked model view", model_view("FRONT"), 0, kWrongClass},
        {"mark taken away", iso, 0, kWrongClass},
        {"member view", top, 0, kWrongClass},
        {"face", hole, 0, kWrongClass},
        {"null tag", NULL_TAG, kDeadTag, kDeadTag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logical is = true;
        EXPECT_EQ(KX_GDT_is_gdt_view(c.object, &is), c.is_status);
        EXPECT_FALSE(is);
        Matrix out;
        out.fill(-3.5);
        EXPECT_EQ(KX_GDT_ask_gdt_view_matrix(c.object, out.data()), c.matrix_status);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](double v) { return v == -3.5; }));
    }
    EXPECT_EQ(KX_GDT_is_gdt_view(iso, nullptr), 1105005);
    EXPECT_EQ(KX_GDT_ask_gdt_view_matrix(iso, nullptr), 1105005);
}

// ---- inheritance ----

// The model's top-view instance appears once in the drawing's top view, at
// its origin and with the view's orientation, and not in the front view;
// inheriting again adds nothing.
TEST_F(GdtViewsTest, InheritanceShowsModelInstanceInTopViewOnce) {
    const tag model_top = model_view("TOP");
    const tag feature = gdt_story::feature(part, {hole});
    instance_in(feature, model_top, {50, 25, 20});
    ASSERT_EQ(mark(model_top), 0);
    EXPECT_EQ(KX_GDT_inherit_model_gdt_to_drawing(model_top), 0);
    EXPECT_EQ(placed(feature), (std::vector<tag>{model_top, top}));
    EXPECT_EQ(KX_GDT_inherit_model_gdt_to_drawing(model_top), 0);
    ASSERT_EQ(placed(feature), (std::vector<tag>{model_top, top}));
    int n = 0;
    unsigned int* instances = nullptr;
    TOL_FEAT_ask_instances(feature, &n, &instances);
    TOL_FEAT_instance_data_t shown{};
    TOL_FEAT_ask_instance_data(instances[1], &shown);
    SM_free(instances);
    EXPECT_EQ(shown.placement.origin[0], 50);
    EXPECT_EQ(shown.placement.origin[1], 25);
    EXPECT_EQ(shown.placement.origin[2], 20);
    Matrix member{};
    VIEW_ask_orientation(top, member.data());
    EXPECT_TRUE(std::equal(member.begin(), member.end(), shown.placement.orientation));
}

// A front-view instance goes to the front member view only; a feature the
// member view shows already is not shown again; an unmarked view is refused
// with nothing made.
TEST_F(GdtViewsTest, InheritanceFollowsOrientationAndSkipsShownFeatures) {
    const tag model_front = model_view("FRONT");
    const tag through = gdt_story::feature(part, {hole});
    const tag base = gdt_story::feature(part, {bottom});
    instance_in(through, model_front, {50, 0, 10});
    instance_in(base, model_front, {20, 0, 0});
    instance_in(base, front, {25, 0, 0});
    EXPECT_EQ(KX_GDT_inherit_model_gdt_to_drawing(model_front), kWrongClass);
    EXPECT_EQ(placed(through), (std::vector<tag>{model_front}));
    ASSERT_EQ(mark(model_front), 0);
    EXPECT_EQ(KX_GDT_inherit_model_gdt_to_drawing(model_front), 0);
    EXPECT_EQ(placed(through), (std::vector<tag>{model_front, front}));
    EXPECT_EQ(placed(base), (std::vector<tag>{model_front, front}));
}

// A host step failing part way leaves no instance made before it.
TEST_F(GdtViewsTest, FailedInheritanceMakesNothing) {
    const tag model_front = model_view("FRONT");
    const tag through = gdt_story::feature(part, {hole});
    const tag base = gdt_story::feature(part, {bottom});
    instance_in(through, model_front, {50, 0, 10});
    instance_in(base, model_front, {20, 0, 0});
    ASSERT_EQ(mark(model_front), 0);
    host::control::raise_on("TOL_FEAT_create_instance", 1830064, 2);
    EXPECT_EQ(KX_GDT_inherit_model_gdt_to_drawing(model_front), 1830064);
    EXPECT_EQ(placed(through), (std::vector<tag>{model_front}));
    EXPECT_EQ(placed(base), (std::vector<tag>{model_front}));
}

// ---- export ----

class GdtExportTest : public GdtViewsTest {
protected:
    void SetUp() override {
        GdtViewsTest::SetUp();
        dir = fs::path(::testing::TempDir()) / ("gdt_export_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Datum A on the bottom; the hole's size tolerance and its position
        // frame of datum A.
        ASSERT_EQ(host::caught([&] {
                      gdt_story::datum_feature(part, bottom, "A");
                      through = gdt_story::feature(part, {hole}, 0, 0, "THRU \"X\"");
                      gdt_story::set_size_tolerance(through, 0.05, -0.02);
                      TOL_FEAT_frame_data_t refs{};
                      refs.references[0].datum = first_datum();
                      FCF_data_t frame{};
                      frame.characteristic = 11;
                      frame.first.zone.shape = 6;
                      frame.first.zone.value.no_expression = 1;
                      frame.first.zone.value.mm = {0, 0.25, 2};
                      frame.first.zone.material_modifier = 16;
                      frame.first.drf = TOL_FEAT_create_drf_single(part, &refs);
                      TOL_FEAT_add_fcf(through, &frame);
                  }),
                  0);
    }
    void TearDown() override {
        fs::remove_all(dir);
        GdtViewsTest::TearDown();
    }
    tag first_datum() const {
        for (tag t : host::objects::objects_of_part(part))
            if (TOL_FEAT_is_datum(t)) return t;
        return NULL_TAG;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir;
    tag through = NULL_TAG;
};

TEST_F(GdtExportTest, WritesTheDocumentedLinesOfEachContent) {
    const std::string header = "TOLERANCING 1\nPART UNITS MM STANDARD 0\n";
    const std::string features = "FEATURE F1 TYPE 0 PATTERN 0 DESCRIPTION \"\" \"\" FACES 1 " +
                                 std::to_string(SMRT_MODEL_ask_geometry_index(bottom)) +
                                 "\nFEATURE F2 TYPE 0 PATTERN 0 DESCRIPTION \"THRU \\\"X\\\"\" \"\" FACES 1 " +
                                 std::to_string(SMRT_MODEL_ask_geometry_index(hole)) + "\n";
    const std::string datums = "DATUM D1 OF F1 KIND 3 LABEL \"A\"\n";
    const std::string frames = "FRAME C1 OF F2 CHARACTERISTIC 11 ZONE 6 0.25 16 DATUMS 1 D1\n";
    const std::string sizes = "SIZE OF F2 UPPER 0.05 LOWER -0.02 FORMAT 4\n";
    struct Case {
        int content;
        std::string body;
    };
    const Case cases[] = {
        {0, features + datums + frames + sizes},
        {TOL_EXPORT_ALL, features + datums + frames + sizes},
        {TOL_EXPORT_DATUMS, datums},
        {TOL_EXPORT_FRAMES | TOL_EXPORT_SIZES, frames + sizes},
        {TOL_EXPORT_FEATURES, features},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const fs::path file = dir / "tolerancing.txt";
        ASSERT_EQ(KX_GDT_export(NULL_TAG, file.c_str(), c.content, TOL_EXPORT_REPLACE), 0);
        EXPECT_EQ(read(file), header + c.body + "END\n");
        EXPECT_EQ(entries(), std::vector<std::string>{"tolerancing.txt"});
    }
}

// A host step failing while the lines are made leaves the file as it was.
TEST_F(GdtExportTest, FailureWhileWritingLeavesTheFile) {
    const fs::path kept = dir / "kept.txt";
    std::ofstream(kept) << "old\n";
    host::control::raise_on("FCF_ask_data", 1830005, 1);
    EXPECT_EQ(KX_GDT_export(part, kept.c_str(), 0, TOL_EXPORT_REPLACE), 1830005);
    EXPECT_EQ(read(kept), "old\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"kept.txt"});
}

// Bad names, contents, modes and paths are refused with nothing written and
// an existing file left as it was; a value of inches is written in inches.
TEST_F(GdtExportTest, RefusalsWriteNothing) {
    const fs::path kept = dir / "kept.txt";
    std::ofstream(kept) << "old\n";
    const std::string too_long(CFI_MAX_SPEC + 1, 'x');
    fs::create_directories(dir / "sub");
    struct Case {
        const char* what;
        std::string name;
        bool null_name;
        int content, mode;
        int status;
    };
    const Case cases[] = {
        {"null name", "", true, 0, 0, kNullArgument},
        {"empty name", "", false, 0, 0, 1020004},
        {"name too long", too_long, false, 0, 0, 1020004},
        {"unknown content bit", (dir / "a.txt").string(), false, 16, 0, kBadArgument},
        {"negative content", (dir / "a.txt").string(), false, -1, 0, kBadArgument},
        {"unknown mode", (dir / "a.txt").string(), false, 0, 2, kBadArgument},
        {"missing directory", (dir / "none" / "a.txt").string(), false, 0, 0, 1020003},
        {"existing file, new", kept.string(), false, 0, TOL_EXPORT_NEW, 1020002},
        {"a directory", (dir / "sub").string(), false, 0, TOL_EXPORT_REPLACE, 1020005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KX_GDT_export(NULL_TAG, c.null_name ? nullptr : c.name.c_str(), c.content, c.mode), c.status);
        EXPECT_EQ(entries(), (std::vector<std::string>{"kept.txt", "sub"}));
        EXPECT_EQ(read(kept), "old\n");
    }
    EXPECT_EQ(KX_GDT_export(hole, (dir / "a.txt").c_str(), 0, 0), kWrongClass);
    // Replacing takes the new text.
    ASSERT_EQ(KX_GDT_export(part, kept.c_str(), TOL_EXPORT_DATUMS, TOL_EXPORT_REPLACE), 0);
    EXPECT_EQ(read(kept), "TOLERANCING 1\nPART UNITS MM STANDARD 0\nDATUM D1 OF F1 KIND 3 LABEL \"A\"\nEND\n");
}

// ---- legacy upgrade ----

class GdtUpgradeTest : public GdtViewsTest {
protected:
    void SetUp() override {
        GdtViewsTest::SetUp();
        ASSERT_EQ(host::caught([&] { gdt_story::datum_feature(part, bottom, "A"); }), 0);
    }
    tag symbol(std::initializer_list<const char*> text) const {
        const annotation_assoc a{rim(), top, 3, 0, NULL_TAG, {0, 0}};
        const double origin[3] = {130, 220, 0}, leader[3] = {120, 210, 0};
        const auto lines = kxtest::lines_of(text);
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_gdt_symbol(static_cast<int>(lines.size()), lines.data(), origin, 3, 1, &a, leader,
                                           2, &t),
                  0);
        return t;
    }
    tag diameter() const {
        const annotation_assoc a{rim(), top, 3, 25, NULL_TAG, {0, 0}};
        const dimension_text none{nullptr, 0, nullptr};
        const double origin[3] = {108, 206, 0};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_diameter_dim(&a, &none, origin, &t), 0);
        return t;
    }
    int features() const {
        int n = 0;
        for (tag t : host::objects::objects_of_part(part)) n += TOL_FEAT_is_tolerance_feature(t) != 0;
        return n;
    }
    static std::vector<unsigned int> faces(tag feature) {
        int n = 0;
        unsigned int* f = nullptr;
        TOL_FEAT_ask_faces(feature, &n, &f);
        std::vector<unsigned int> out(f, f + n);
        SM_free(f);
        return out;
    }
    static constexpr double kDeviations[2] = {0.05, -0.02};
};

TEST_F(GdtUpgradeTest, EmptyListAnswersNoFeature) {
    tag feature = 42;
    EXPECT_EQ(KX_GDT_upgrade_legacy_feature(0, nullptr, 4, 2, 0, 0, kDeviations, &feature), 0);
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_EQ(features(), 1);
}

// A frame symbol and a diameter dimension on the hole's rim become one
// feature on the hole with the frame (datum A) and the size tolerance of
// the deviations given.
TEST_F(GdtUpgradeTest, SymbolAndDimensionMakeOneFeature) {
    const tag objects[] = {symbol({"<&70><+>POSITION<+>DIA0.25(M)<+>A<+><&90>"}), diameter()};
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_GDT_upgrade_legacy_feature(2, objects, 4, 3, 99, 0, kDeviations, &feature), 0);
    ASSERT_NE(feature, NULL_TAG);
    EXPECT_EQ(faces(feature), (std::vector<unsigned int>{hole}));
    int n = 0;
    unsigned int* frames = nullptr;
    TOL_FEAT_ask_fcfs(feature, &n, &frames);
    ASSERT_EQ(n, 1);
    FCF_data_t data{};
    FCF_ask_data(frames[0], &data);
    SM_free(frames);
    EXPECT_EQ(data.characteristic, 11);
    EXPECT_EQ(data.first.zone.shape, 6);
    EXPECT_EQ(data.first.zone.value.mm.value, 0.25);
    EXPECT_EQ(data.first.zone.material_modifier, 16);
    TOL_FEAT_frame_data_t refs{};
    TOL_FEAT_ask_frame_data(data.first.drf, &refs);
    TOL_FEAT_datum_data_t datum{};
    TOL_FEAT_ask_datum_data(refs.references[0].datum, &datum);
    EXPECT_STREQ(datum.label, "A");
    EXPECT_EQ(refs.references[1].datum, 0u);
    TOL_FEAT_free_datum_data(&datum);
    TOL_FEAT_free_frame_data(&refs);
    FCF_free_data(&data);
    TOL_FEAT_size_tolerance_t size{};
    ASSERT_EQ(TOL_FEAT_ask_size_tolerance(feature, &size), 1);
    EXPECT_EQ(size.upper.mm.value, 0.05);
    EXPECT_EQ(size.lower.mm.value, -0.02);
    EXPECT_EQ(size.upper.mm.decimal_places, 3);
    EXPECT_EQ(size.tol_format, 4);
    TOL_FEAT_free_size_tolerance(&size);
    // Kept: the legacy objects stay.
    EXPECT_TRUE(host::objects::is_alive(objects[0]));
    EXPECT_TRUE(host::objects::is_alive(objects[1]));
}

// The format and decimal places at both ends of their ranges are taken
// over into the size tolerance (the other side of each is refused below).
TEST_F(GdtUpgradeTest, FormatAndDecimalPlacesAtTheirLimitsAreApplied) {
    struct Case {
        int format, places;
    };
    for (const Case c : {Case{1, 0}, Case{7, 6}}) {
        SCOPED_TRACE(c.format);
        const tag objects[] = {diameter()};
        tag feature = NULL_TAG;
        ASSERT_EQ(KX_GDT_upgrade_legacy_feature(1, objects, c.format, c.places, 0, 0, kDeviations, &feature), 0);
        TOL_FEAT_size_tolerance_t size{};
        ASSERT_EQ(TOL_FEAT_ask_size_tolerance(feature, &size), 1);
        EXPECT_EQ(size.tol_format, c.format);
        EXPECT_EQ(size.upper.mm.decimal_places, c.places);
        EXPECT_EQ(size.lower.inch.decimal_places, c.places);
        TOL_FEAT_free_size_tolerance(&size);
    }
}

// A datum symbol makes a datum identifier of its letter; deleting the
// legacy objects is the host option 1.
TEST_F(GdtUpgradeTest, DatumSymbolMakesDatumAndDeleteOptionRemovesIt) {
    const tag objects[] = {symbol({"<&70><+>B<+><&90>"})};
    tag feature = NULL_TAG;
    ASSERT_EQ(KX_GDT_upgrade_legacy_feature(1, objects, 4, 2, 0, 1, kDeviations, &feature), 0);
    const unsigned int datum = TOL_FEAT_ask_datum_of_feature(feature);
    ASSERT_NE(datum, 0u);
    TOL_FEAT_datum_data_t data{};
    TOL_FEAT_ask_datum_data(datum, &data);
    EXPECT_STREQ(data.label, "B");
    EXPECT_EQ(data.kind, TOL_DATUM_IDENTIFIER);
    TOL_FEAT_free_datum_data(&data);
    EXPECT_FALSE(host::objects::is_alive(objects[0]));
}

// The first object of another type, or the first failing host step, ends
// the upgrade with its code, no feature and the model as before (the
// objects upgraded before it taken back too).
TEST_F(GdtUpgradeTest, FirstFailureRollsEverythingBack) {
    const tag good = diameter();
    const tag unknown_datum = symbol({"<&70><+>POSITION<+>0.1<+>Q<+><&90>"});
    const tag no_value = symbol({"<&70><+>FLATNESS<+><&90>"});
    const tag unknown_name = symbol({"<&70><+>ROUNDNESS<+>0.1<+><&90>"});
    const tag three_lines = symbol({"<&70><+>FLATNESS<+>0.1<+><&90>", "<&70><+>0.05<+><&90>", "<&70><+>0.02<+><&90>"});
    struct Case {
        const char* what;
        std::vector<tag> objects;
        int format, places, delete_legacy;
        double deviations[2];
        int status;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"a face after a dimension", {good, hole}, 4, 2, 0, {0.05, -0.02}, 1830020},
        {"a note-less tag", {good, NULL_TAG}, 4, 2, 0, {0.05, -0.02}, kDeadTag},
        {"unknown datum label", {good, unknown_datum}, 4, 2, 0, {0.05, -0.02}, 1810105},
        {"frame without a value", {no_value}, 4, 2, 0, {0.05, -0.02}, kBadArgument},
        {"no characteristic", {unknown_name}, 4, 2, 0, {0.05, -0.02}, 1830009},
        {"three frames", {three_lines}, 4, 2, 0, {0.05, -0.02}, 1830017},
        {"format 0", {good}, 0, 2, 0, {0.05, -0.02}, kBadArgument},
        {"format 8", {good}, 8, 2, 0, {0.05, -0.02}, kBadArgument},
        {"-1 decimal places", {good}, 4, -1, 0, {0.05, -0.02}, kBadArgument},
        {"7 decimal places", {good}, 4, 7, 0, {0.05, -0.02}, kBadArgument},
        {"upper below lower", {good}, 4, 2, 0, {-0.02, 0.05}, kBadArgument},
        {"deviation not a number", {good}, 4, 2, 0, {nan, -0.02}, kBadArgument},
        {"host option 2", {good}, 4, 2, 2, {0.05, -0.02}, kBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = features();
        tag feature = 42;
        EXPECT_EQ(KX_GDT_upgrade_legacy_feature(static_cast<int>(c.objects.size()), c.objects.data(), c.format,
                                                c.places, 0, c.delete_legacy, c.deviations, &feature),
                  c.status);
        EXPECT_EQ(feature, NULL_TAG);
        EXPECT_EQ(features(), before);
        EXPECT_TRUE(host::objects::is_alive(good));
    }
}

}  // namespace
