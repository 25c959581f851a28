// Size tolerances measured on the real faces of the holed block (a through
// hole of diameter 20 and a blind hole of diameter 10), limits and fits
// looked up in the host's fit tables for the feature's computed size, in a
// millimetre part and in an inch part, and the unit basis of straightness
// and flatness frames handed out as expressions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/undo.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "kx_modl_exp.h"
#include "kx_part.h"
#include "tests/libkxapi/annotation/gdt_fixture.h"

namespace {

// Values for feature_type. They also choose the side of an inch fit: in the table below LC2 on
// type 3 reads back as the hole H7, and RC4 on type 4 as the shaft f7.
constexpr int kHoleFeature = 3;
constexpr int kShaftFeature = 4;

// A size record: plus `upper`, minus `lower` in the part's units, with
// `places` decimal places, in a limits format.
KX_GDT_size_tolerance size_parms(double upper, double lower, int places = 3) {
    // Value-initialised, so members not set here, the keyword list among them, start as zero or
    // null.
    KX_GDT_size_tolerance s{};
    s.size_value_type = 1;
    s.upper = {NULL_TAG, upper, places};
    s.lower = {NULL_TAG, lower, places};
    s.tol_format = 3;
    s.decimal_places = places;
    return s;
}

// Keeps the face list alive beside the record that points into it. parms.faces is the vector's own
// buffer, so the record is good only as long as this object, and a copy's record would still point
// into the source's vector.
struct FeatureParms {
    std::vector<tag> faces;
    KX_GDT_feature_parms parms{};
    FeatureParms(std::vector<tag> on, int type, int pattern = KX_GDT_NO_PATTERN) : faces(std::move(on)) {
        parms.num_faces = static_cast<int>(faces.size());
        parms.faces = faces.data();
        parms.feature_type = type;
        parms.pattern_type = static_cast<KX_GDT_pattern_type>(pattern);
    }
};

// Adds to the fixture the counts that show a refused call left nothing behind, and helpers that
// create and read size tolerances through the library. Tests take objects(), marks() or
// GdtPools::now() before a call and compare them afterwards.
class GdtSize : public GdtHolesTest {
protected:
    int objects() const { return host::tolerancing::live_objects(part_); }
    // Adds up the counts for 0, 1 and 2 so that a test can compare a single number. The sum shows
    // a net change: one mark gained under one argument and one lost under another would cancel
    // out.
    static int marks() {
        return UNDO_JQ_ask_number_of_marks(0) + UNDO_JQ_ask_number_of_marks(1) + UNDO_JQ_ask_number_of_marks(2);
    }

    // A new feature of the faces with the size tolerance, through the
    // interface.
    tag sized(std::vector<tag> faces, int type, const KX_GDT_size_tolerance& size) {
        // A named local, because the record points into its vector and must last through the call.
        // The wrapped expectation is not fatal, so a failed creation still returns whatever the
        // call left in made.
        FeatureParms f(std::move(faces), type);
        tag made = NULL_TAG;
        EXPECT_EQ(KX_GDT_create_size_tolerance(&f.parms, &size, &made), 0);
        return made;
    }

    // The feature's size record (computed size, upper, lower), or none.
    struct Read {
        // Tells a feature without a size tolerance from one whose limits are zero, which the
        // setter accepts.
        bool present = false;
        double size = 0, upper = 0, lower = 0;
        int places = 0;
    };
    static Read read(tag feature) {
        KX_GDT_size_tolerance* s = nullptr;
        EXPECT_EQ(KX_GDT_ask_size_tolerance_parms(feature, &s), 0);
        // A feature without a size tolerance answers status 0 and a null record, so null is an
        // ordinary result here and not an error.
        if (!s) return {};
        // The numbers are copied out first, since the record is released before returning.
        const Read out{true, s->feature_size, s->upper.value, s->lower.value, s->decimal_places};
        // The keyword list goes before the record because its pointer is read from the record. The
        // pool comparison in the first test depends on these releases balancing what the query
        // handed out.
        KX_GDT_free(KX_GDT_MODIFIERS_RECORD, s->keywords);
        KX_free(s->keywords);
        KX_GDT_free(KX_GDT_SIZE_TOLERANCE_RECORD, s);
        KX_free(s);
        return out;
    }
};

TEST_F(GdtSize, TheThroughHoleReadsItsDiameterAndFollowsTheModel) {
    FeatureParms f({hole_}, kHoleFeature, KX_GDT_RECTANGULAR_PATTERN);
    const KX_GDT_size_tolerance size = size_parms(0.05, 0.02);
    tag hole = NULL_TAG;
    ASSERT_EQ(KX_GDT_create_size_tolerance(&f.parms, &size, &hole), 0);
    // The caller's pattern type is narrowed in place.
    EXPECT_EQ(f.parms.pattern_type, KX_GDT_ARBITRARY_PATTERN);
    // Counted after the creation, so the comparison covers the query and the releases in read()
    // and nothing else.
    const GdtPools pools = GdtPools::now();
    Read r = read(hole);
    EXPECT_EQ(GdtPools::now(), pools);
    ASSERT_TRUE(r.present);
    EXPECT_NEAR(r.size, 20, 1e-9);
    EXPECT_DOUBLE_EQ(r.upper, 0.05);
    EXPECT_DOUBLE_EQ(r.lower, 0.02);
    EXPECT_EQ(r.places, 3);
    logical of_size = false;
    EXPECT_EQ(KX_GDT_is_feature_of_size(hole, &of_size), 0);
    EXPECT_TRUE(of_size);

    // No tolerance call follows the edit, so reading 24 instead of 20 shows that the size is
    // measured from the model when asked, not stored with the tolerance.
    set_hole_diameter("24");
    EXPECT_NEAR(read(hole).size, 24, 1e-9);

    // Starts at a value other than NULL_TAG, so the null expected below must have been written by
    // the call.
    tag size_tag = 7;
    EXPECT_EQ(KX_GDT_ask_size_tolerance_tag(hole, &size_tag), 0);
    EXPECT_EQ(size_tag, NULL_TAG);
    // The blind hole's cylinder alone is a feature of size too.
    EXPECT_NEAR(read(sized({blind_}, kHoleFeature, size_parms(0.1, 0.1))).size, 10, 1e-9);
}

TEST_F(GdtSize, AddingRemovingAndRefusing) {
    const tag top = plain_feature(part_, {top_});
    // An address that is not null and is not dereferenced: the query has to overwrite it with
    // null, not merely leave it alone.
    KX_GDT_size_tolerance* none = reinterpret_cast<KX_GDT_size_tolerance*>(1);
    EXPECT_EQ(KX_GDT_ask_size_tolerance_parms(top, &none), 0);
    EXPECT_EQ(none, nullptr);

    // A single plane is no feature of size: refused, nothing changes.
    const KX_GDT_size_tolerance size = size_parms(0.1, 0.05);
    // Taken before two refusals, one on an existing feature and one that would make a new feature.
    // An object count that has not moved shows that the refused creation left no feature in the
    // part.
    const int before = objects(), marks_before = marks();
    EXPECT_EQ(KX_GDT_add_size_tolerance(top, &size), 1830050);
    EXPECT_FALSE(read(top).present);
    FeatureParms on_top({top_}, 0);
    tag made = NULL_TAG;
    EXPECT_EQ(KX_GDT_create_size_tolerance(&on_top.parms, &size, &made), 1830050);
    EXPECT_EQ(made, NULL_TAG);
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(marks(), marks_before);

    // Top and bottom: the thickness, once.
    const tag slab = plain_feature(part_, {top_, bottom_});
    EXPECT_EQ(KX_GDT_add_size_tolerance(slab, &size), 0);
    EXPECT_NEAR(read(slab).size, 20, 1e-9);
    // Adding works once per feature. A size that is already there is changed through
    // KX_GDT_set_size_tolerance_parms instead.
    EXPECT_EQ(KX_GDT_add_size_tolerance(slab, &size), 1830003);
    EXPECT_EQ(KX_GDT_add_size_tolerance(top, nullptr), 1830059);

    // Removing takes the depth tolerance with the size; twice is refused.
    TOL_FEAT_size_tolerance_t host_depth{};
    // The depth tolerance is set directly through the host. Both limits are marked as plain
    // numbers and stay zero, since the test needs the depth to exist and does not look at its
    // values.
    host_depth.display_kind = 4;
    host_depth.tol_format = 2;
    host_depth.upper.no_expression = host_depth.lower.no_expression = 1;
    ASSERT_EQ(run([&] { TOL_FEAT_set_depth_tolerance(slab, &host_depth); }), 0);
    // A null record asks the setter to remove the tolerance. This differs from the add call above,
    // where null is an error.
    EXPECT_EQ(KX_GDT_set_size_tolerance_parms(slab, nullptr), 0);
    EXPECT_FALSE(read(slab).present);
    EXPECT_EQ(TOL_FEAT_has_depth_tolerance(slab), 0);
    EXPECT_EQ(KX_GDT_set_size_tolerance_parms(slab, nullptr), 1810053);

    // Not a tolerance feature, bad records.
    EXPECT_EQ(KX_GDT_set_size_tolerance_parms(top_, &size), 1830002);
    EXPECT_EQ(KX_GDT_ask_size_tolerance_tag(top_, &made), 1830002);
    // Limits that are no number, or negative, fail the validity test.
    for (double v : {std::nan(""), -0.001, HUGE_VAL}) {
        KX_GDT_size_tolerance bad = size;
        bad.lower.value = v;
        EXPECT_EQ(KX_GDT_set_size_tolerance_parms(slab, &bad), 1830050) << v;
        // Starts again from the good record; otherwise the bad lower limit would cause the refusal
        // and hide whether the upper one is checked.
        bad = size;
        bad.upper.value = v;
        EXPECT_EQ(KX_GDT_set_size_tolerance_parms(slab, &bad), 1830050) << v;
    }
    // Zero is the lowest limit accepted, just above the refused -0.001. Setting it also shows that
    // the setter can give a size to a feature that has none; it is removed again so the later
    // check for no size still means something.
    KX_GDT_size_tolerance zero = size_parms(0, 0);
    EXPECT_EQ(KX_GDT_set_size_tolerance_parms(slab, &zero), 0);
    EXPECT_EQ(KX_GDT_set_size_tolerance_parms(slab, nullptr), 0);
    KX_GDT_size_tolerance bad = size;
    bad.size_value_type = 6;
    EXPECT_EQ(KX_GDT_set_size_tolerance_parms(slab, &bad), 1830038);
    EXPECT_FALSE(read(slab).present);
    EXPECT_EQ(KX_GDT_create_size_tolerance(nullptr, &size, &made), 1830059);
    // on_top is a single plane and would be refused with 1830050, yet the missing size record is
    // reported first, as 1830059.
    EXPECT_EQ(KX_GDT_create_size_tolerance(&on_top.parms, nullptr, &made), 1830059);
    EXPECT_EQ(KX_GDT_ask_size_tolerance_parms(slab, nullptr), 1105005);
}

TEST_F(GdtSize, ANewSizeToleranceKeepsTheAppendedText) {
    const tag hole = sized({hole_}, kHoleFeature, size_parms(0.05, 0.02));
    const char* lines[] = {"2X", "THRU"};
    ASSERT_EQ(KX_GDT_set_appended_text(hole, 1, 2, lines), 0);
    // Both limits differ from the first pair, so reading 0.125 shows that the new size took effect
    // and the text did not survive merely because the setter did nothing.
    const KX_GDT_size_tolerance wider = size_parms(0.125, 0.075);
    ASSERT_EQ(KX_GDT_set_size_tolerance_parms(hole, &wider), 0);
    EXPECT_DOUBLE_EQ(read(hole).upper, 0.125);
    int n = 0;
    char** asked = nullptr;
    ASSERT_EQ(KX_GDT_ask_appended_text(hole, 1, &n, &asked), 0);
    // Fatal on purpose: the lines below index two entries, which must exist.
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(asked[0], "2X");
    EXPECT_STREQ(asked[1], "THRU");
    // The strings are separate allocations, released before the array that holds their pointers.
    for (int i = 0; i < n; ++i) KX_free(asked[i]);
    KX_free(asked);
}

// ---- limits and fits ----

class GdtFits : public GdtSize {
protected:
    void SetUp() override {
        // Must come first: the features and faces below are made in the part and the body that the
        // base class sets up.
        GdtSize::SetUp();
        // A shaft of diameter 20 and a disc of diameter 520 beside the block.
        shaft_ = cylinder_of(feature("CYLINDER", {"20", "30"}, {200, 0, 0, 0, 0, 1}), 10);
        // The sizes are diameter and height, while cylinder_of takes a radius, hence 520 and 260.
        // Centred at x = 600 the disc reaches from 340 to 860, clear of the shaft, which ends at
        // 210.
        disc_ = cylinder_of(feature("CYLINDER", {"520", "5"}, {600, 0, 0, 0, 0, 1}), 260);
        // A fatal failure in SetUp keeps the test body from running with a zero tag.
        ASSERT_NE(shaft_, 0u);
        ASSERT_NE(disc_, 0u);
        // In the inch part: the 1 inch thickness of its block.
        for (int f : host::kernel::faces_of(inch_body_)) {
            int type = 0, sense = 1;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            // Type 4001 is a plane, and d times sense is its outward normal. A face with d[2] = 1
            // and sense -1 gives -1 and counts as the bottom; side faces give about 0 and are
            // passed over.
            if (type == 4001 && d[2] * sense < -0.5) inch_bottom_ = host::kernel::object_of(f);
        }
        ASSERT_NE(inch_bottom_, 0u);
    }

    // The cylindrical face of the radius of the feature's body.
    static unsigned int cylinder_of(unsigned int feature, double radius) {
        for (int f : host::kernel::faces_of(body_of(feature))) {
            int type = 0, sense = 1;
            double p[3], d[3], r = 0, r2 = 0;
            ZQ_FACE_ask_data(f, &type, p, d, &r, &r2, &sense);
            // The radius must match within 1e-9, so the body's planes and cylinders of another
            // radius are skipped. When nothing matches the function answers 0, which SetUp asserts
            // against.
            if (type == 4002 && std::abs(r - radius) < 1e-9) return host::kernel::object_of(f);
        }
        return 0;
    }

    // The designation and number for each unit system. The pointers refer to arrays in the test
    // and are not owned. parms() adds 4 decimal places and fit type 2, the values the table test
    // expects to read back.
    struct Fit {
        char* metric;
        char* inch;
        int inch_value;
        int metric_value;
        KX_GDT_limits_and_fits parms() const { return {metric, inch, inch_value, metric_value, 4, 2}; }
    };

    unsigned int shaft_ = 0, disc_ = 0, inch_bottom_ = 0;
};

TEST_F(GdtFits, DeviationsFromTheFitTables) {
    // Writable arrays, because the record's designation members are plain char pointers and cannot
    // take string literals.
    char H[] = "H", g[] = "g", p[] = "p", RC[] = "RC", LC[] = "LC";
    const unsigned int inch_top_face = inch_top();
    struct Case {
        const char* what;
        unsigned int part;
        std::vector<tag> faces;
        int type;
        int standard;
        Fit fit;
        int status;
        // Signed deviations from the nominal size, unlike a plain size tolerance, whose lower
        // value is a positive amount to subtract. For g6 on 20 mm both are negative, -0.007 and
        // -0.020, so the shaft may measure 19.980 to 19.993.
        double upper, lower;
        // For an inch fit this is the metric zone found for the feature's side, not the class that
        // was passed in: RC4 on a shaft is kept with "f" and grade 7.
        const char* designation;  // kept with the feature
        int grade;
    };
    // Refused rows stop at the status, which leaves the deviations zero and the designation null;
    // the loop does not read them. The two H6 rows differ only in the standard, so they show that
    // the standard alone decides whether the zone is found.
    const Case cases[] = {
        {"H7 on the 20 mm hole", part_, {hole_}, kHoleFeature, 0, {H, nullptr, 0, 7}, 0, 0.021, 0, "H", 7},
        {"g6 on the 20 mm shaft", part_, {shaft_}, kShaftFeature, 0, {g, nullptr, 0, 6}, 0, -0.007, -0.020, "g", 6},
        {"p6 on the 10 mm blind hole's cylinder", part_, {blind_}, kShaftFeature, 0, {p, nullptr, 0, 6}, 0, 0.024, 0.015, "p", 6},
        {"H6 under standard 3 (the ISO table)", part_, {hole_}, kHoleFeature, 3, {H, nullptr, 0, 6}, 0, 0.013, 0, "H", 6},
        {"H6 under standard 0 (no such preferred zone)", part_, {hole_}, kHoleFeature, 0, {H, nullptr, 0, 6}, 1830061},
        {"a metric part with both texts", part_, {hole_}, kHoleFeature, 0, {H, RC, 4, 7}, 1830058},
        {"a metric part without its designation", part_, {hole_}, kHoleFeature, 0, {nullptr, nullptr, 0, 7}, 1830059},
        {"a metric size outside the table", part_, {disc_}, kShaftFeature, 0, {g, nullptr, 0, 6}, 1830061},
        {"a feature of type 5", part_, {hole_}, 5, 0, {H, nullptr, 0, 7}, 1830056},
        {"a feature of type 0", part_, {hole_}, 0, 0, {H, nullptr, 0, 7}, 1830056},
        {"RC4 on a 1 inch tab: its shaft f7", inch_part_, {inch_top_face, inch_bottom_}, kShaftFeature, 0,
         {nullptr, RC, 4, 0}, 0, -0.0008, -0.0016, "f", 7},
        {"LC2 on a 1 inch slot: its hole H7", inch_part_, {inch_top_face, inch_bottom_}, kHoleFeature, 0,
         {nullptr, LC, 2, 0}, 0, 0.0008, 0, "H", 7},
        {"an inch fit of a feature of type 2", inch_part_, {inch_top_face, inch_bottom_}, 2, 0, {nullptr, RC, 4, 0},
         1830057},
        {"an inch fit under standard 3", inch_part_, {inch_top_face, inch_bottom_}, kHoleFeature, 3, {nullptr, RC, 4, 0},
         1830060},
        {"an inch part without its class", inch_part_, {inch_top_face, inch_bottom_}, kHoleFeature, 0, {H, nullptr, 0, 7},
         1830059},
        {"an inch class out of range", inch_part_, {inch_top_face, inch_bottom_}, kHoleFeature, 0, {nullptr, RC, 10, 0},
         1830061},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The standard belongs to the part and carries over from row to row, so each row sets its
        // own before the lookup.
        ASSERT_EQ(run([&] { TOL_FEAT_set_gdt_standard(c.part, c.standard); }), 0);
        CONTEXT_set_work_part(c.part);
        // A new feature for each row, so that a fit left by an earlier row cannot be read back as
        // this row's result.
        const tag feature = plain_feature(c.part, c.faces, c.type);
        const KX_GDT_limits_and_fits parms = c.fit.parms();
        // Marks and pools are counted once the feature exists, so that making it does not enter
        // the comparison.
        const int marks_before = marks();
        const GdtPools pools = GdtPools::now();
        EXPECT_EQ(KX_GDT_set_limits_and_fits_tolerance_parms(feature, &parms), c.status);
        EXPECT_EQ(marks(), marks_before);
        // The caller's record is only read.
        EXPECT_EQ(parms.metric_designation, c.fit.metric);
        EXPECT_EQ(parms.metric_value, c.fit.metric_value);
        // Not null to begin with, so the null expected after a refused fit must come from the
        // query.
        KX_GDT_limits_and_fits_pair* pair = reinterpret_cast<KX_GDT_limits_and_fits_pair*>(1);
        // A refused setter must leave the feature without a fit, which the query reports as
        // 1830062 with a null pair.
        if (c.status != 0) {
            EXPECT_EQ(GdtPools::now(), pools);
            EXPECT_EQ(KX_GDT_ask_limits_and_fits_tolerance_parms(feature, &pair), 1830062);
            EXPECT_EQ(pair, nullptr);
            continue;
        }
        // Fatal, because the pair is dereferenced below.
        ASSERT_EQ(KX_GDT_ask_limits_and_fits_tolerance_parms(feature, &pair), 0);
        ASSERT_NE(pair, nullptr);
        EXPECT_NEAR(pair->size_tolerance->upper.value, c.upper, 1e-12);
        EXPECT_NEAR(pair->size_tolerance->lower.value, c.lower, 1e-12);
        EXPECT_STREQ(pair->limits_and_fits->metric_designation, c.designation);
        EXPECT_EQ(pair->limits_and_fits->metric_value, c.grade);
        EXPECT_EQ(pair->limits_and_fits->fit_type, 2);
        EXPECT_EQ(pair->limits_and_fits->decimal_places, 4);
        // For inch rows the class and number passed in are kept beside the derived metric zone, so
        // RC and 4 read back together with f and 7.
        if (c.fit.inch) {
            EXPECT_STREQ(pair->limits_and_fits->inch_class, c.fit.inch);
            EXPECT_EQ(pair->limits_and_fits->inch_value, c.fit.inch_value);
        }
        EXPECT_GT(pair->size_tolerance->feature_size, 0);
        // This one call releases the whole pair, with no KX_free after it, and the pool comparison
        // that follows proves it. The size record in read() takes further calls.
        EXPECT_EQ(KX_GDT_free(KX_GDT_LIMITS_AND_FITS_RECORD, pair), 0);
        EXPECT_EQ(GdtPools::now(), pools);
        // A limits-and-fits tolerance is the feature's size data.
        logical of_size = false;
        EXPECT_EQ(KX_GDT_is_feature_of_size(feature, &of_size), 0);
        EXPECT_TRUE(of_size);
    }
    // The last rows leave the inch part as the work part, so the fixture's own part is put back.
    CONTEXT_set_work_part(part_);
}

TEST_F(GdtFits, APlainSizeToleranceReplacesTheFit) {
    char H[] = "H";
    const tag hole = sized({hole_}, kHoleFeature, size_parms(0.05, 0.02));
    KX_GDT_limits_and_fits_pair* pair = nullptr;
    EXPECT_EQ(KX_GDT_ask_limits_and_fits_tolerance_parms(hole, &pair), 1830062);
    const KX_GDT_limits_and_fits fit{H, nullptr, 0, 8, 3, 1};
    // The fit takes the place of the plain tolerance already on the feature. The ordinary size
    // query sees it too: the upper limit goes from 0.05 to 0.033, the H8 deviation at 20 mm.
    ASSERT_EQ(KX_GDT_set_limits_and_fits_tolerance_parms(hole, &fit), 0);
    EXPECT_NEAR(read(hole).upper, 0.033, 1e-12);
    // The fit follows the model no further than the feature's size: read
    // after an edit, the designation stays and the size is the new one.
    set_hole_diameter("24");
    ASSERT_EQ(KX_GDT_ask_limits_and_fits_tolerance_parms(hole, &pair), 0);
    EXPECT_NEAR(pair->size_tolerance->feature_size, 24, 1e-9);
    EXPECT_EQ(pair->limits_and_fits->decimal_places, 3);
    // Set again from the record it reads the same.
    const KX_GDT_limits_and_fits again = *pair->limits_and_fits;
    ASSERT_EQ(KX_GDT_set_limits_and_fits_tolerance_parms(hole, &again), 0);
    KX_GDT_free(KX_GDT_LIMITS_AND_FITS_RECORD, pair);
    EXPECT_EQ(read(hole).places, 3);

    const KX_GDT_size_tolerance plain = size_parms(0.05, 0.02);
    // Setting a plain size drops the designation as well as the limits, so the fit query answers
    // as it did before a fit was set.
    ASSERT_EQ(KX_GDT_set_size_tolerance_parms(hole, &plain), 0);
    EXPECT_EQ(KX_GDT_ask_limits_and_fits_tolerance_parms(hole, &pair), 1830062);
    EXPECT_EQ(pair, nullptr);
    // Null is an error for this setter. A fit is taken off through the size setter, with a plain
    // record or with null.
    EXPECT_EQ(KX_GDT_set_limits_and_fits_tolerance_parms(hole, nullptr), 1830059);
}

// ---- unit basis ----

class GdtUnitBasis : public GdtSize {
protected:
    // A frame of the host characteristic on the top face whose first zone
    // has an expression modifier of the sort with the values (a number each,
    // or an expression where `expressions` gives one).
    tag frame(int characteristic, int sort, std::vector<double> numbers, std::vector<tag> expressions = {}) {
        const tag feature = plain_feature(part_, {top_});
        FCF_data_t data{};
        data.characteristic = characteristic;
        data.first.zone.shape = 5;
        data.first.zone.value.no_expression = 1;
        data.first.zone.value.mm = {0, 0.1, 2};
        // Room for three values, the most a modifier takes here, so callers must not pass more
        // than three numbers.
        TOL_value_t values[3] = {};
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            // The expression list may be shorter than the numbers. A missing or null entry makes
            // that value a plain number.
            const tag e = i < expressions.size() ? expressions[i] : NULL_TAG;
            values[i].no_expression = e == NULL_TAG;
            // The decimal places run 2, 3, 4 by position, so a test can tell which value a
            // returned count belongs to.
            values[i].mm = {e, numbers[i], static_cast<int>(i) + 2};
        }
        FCF_expression_modifier_t m{};
        m.sort = sort;
        m.first = values[0];
        m.second = numbers.size() > 1 ? &values[1] : nullptr;
        m.third = numbers.size() > 2 ? &values[2] : nullptr;
        // The zone points at m, and m at values, all locals of this function, so the frame has to
        // be added before it returns.
        data.first.zone.expression_modifier = &m;
        // Without numbers the pointer is still set but the count is 0, which gives a frame with no
        // modifier.
        data.first.zone.num_expression_modifiers = numbers.empty() ? 0 : 1;
        tag fcf = NULL_TAG;
        EXPECT_EQ(run([&] { fcf = TOL_FEAT_add_fcf(feature, &data); }), 0);
        return fcf;
    }
    static double value_of(tag expression) {
        double v = 0;
        EXPECT_EQ(KX_MODL_ask_exp_tag_value(expression, &v), 0);
        return v;
    }
};

TEST_F(GdtUnitBasis, NumbersComeBackAsExactExpressions) {
    // Straightness per unit length: two values.
    const tag straightness = frame(2, 0, {123456.789, 1.0e8});
    int type = 0;
    KX_GDT_unit_basis* basis = nullptr;
    ASSERT_EQ(KX_GDT_ask_unit_basis(straightness, &type, &basis), 0);
    // The returned type tells which member of the basis to read: 1 goes with kind1 and its two
    // values, 2 with kind2 and its three.
    EXPECT_EQ(type, 1);
    // Compared for exact equality, so a value that lost digits on its way into an expression would
    // fail.
    EXPECT_EQ(value_of(basis->kind1.first_expression), 123456.789);
    EXPECT_EQ(value_of(basis->kind1.second_expression), 1.0e8);
    EXPECT_EQ(basis->kind1.first_decimal_places, 2);
    EXPECT_EQ(basis->kind1.second_decimal_places, 3);
    // The frame held a plain number, so the expression was made for the answer, and it has to be a
    // system expression.
    EXPECT_EQ(EXP_is_a_system_exp(basis->kind1.first_expression), 1);
    KX_free(basis);

    // Flatness per unit area: three values, the second an expression of the
    // part that comes back as it is.
    const unsigned int width = expression_in(part_, "unit_w=25.4");
    // The null first entry keeps 1e-7 a number, so the width expression lands on the second value,
    // and the third has no entry at all.
    const tag flatness = frame(3, 1, {1e-7, 25.4, 0.0625}, {NULL_TAG, width});
    ASSERT_EQ(KX_GDT_ask_unit_basis(flatness, &type, &basis), 0);
    EXPECT_EQ(type, 2);
    // This value carries 2 decimal places and would become 0 if it were rounded to them, so the
    // places must not affect the value.
    EXPECT_EQ(value_of(basis->kind2.first_expression), 1e-7);
    // The tag itself is compared, not the value: a new expression that also equals 25.4 would
    // fail.
    EXPECT_EQ(basis->kind2.second_expression, width);
    EXPECT_EQ(value_of(basis->kind2.third_expression), 0.0625);
    EXPECT_EQ(basis->kind2.decimal_places, 2);
    EXPECT_EQ(basis->kind2.third_decimal_places, 4);
    KX_free(basis);
}

TEST_F(GdtUnitBasis, FramesWithoutAUnitBasis) {
    struct Case {
        const char* what;
        tag fcf;
        int status;
    };
    // The frames are built here, before the loop takes its counts, so the pools and expressions
    // compared below reflect the query alone.
    const Case cases[] = {
        {"a straightness without a modifier", frame(2, 0, {}), 1830026},
        {"a circularity with one", frame(4, 0, {0.5, 2.5}), 1830026},
        {"a face, no frame", top_, 1830005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both outputs start at values the query must replace with 0 and null when the frame has
        // no unit basis. For a tag that is no frame, only the status is checked.
        int type = 9;
        KX_GDT_unit_basis* basis = reinterpret_cast<KX_GDT_unit_basis*>(1);
        const GdtPools pools = GdtPools::now();
        // The query can make expressions for plain numbers, so a refusal must also leave the
        // part's expression count as it was.
        const int expressions = static_cast<int>(host::expr::of_part(part_).size());
        EXPECT_EQ(KX_GDT_ask_unit_basis(c.fcf, &type, &basis), c.status);
        if (c.status == 1830026) {
            EXPECT_EQ(type, 0);
            EXPECT_EQ(basis, nullptr);
        }
        EXPECT_EQ(GdtPools::now(), pools);
        EXPECT_EQ(static_cast<int>(host::expr::of_part(part_).size()), expressions);
    }
    int type = 0;
    // This frame does have a unit basis, so the missing output pointer is what causes the error.
    EXPECT_EQ(KX_GDT_ask_unit_basis(frame(2, 0, {1.5, 2.5}), &type, nullptr), 1105006);
}

TEST_F(GdtSize, QueriesLeaveASavedPartUnmodified) {
    const tag hole = sized({hole_}, kHoleFeature, size_parms(0.05, 0.02));
    char H[] = "H";
    // The blind hole gets a plain size first and the fit then replaces it, so the queries below
    // meet one feature of each sort.
    const tag fitted = sized({blind_}, kHoleFeature, size_parms(0.05, 0.02));
    const KX_GDT_limits_and_fits fit{H, nullptr, 0, 7, 3, 0};
    ASSERT_EQ(KX_GDT_set_limits_and_fits_tolerance_parms(fitted, &fit), 0);
    ASSERT_EQ(KX_PART_save(), 0);
    // Fatal, since the final check means nothing unless the part starts out unmodified after the
    // save.
    ASSERT_FALSE(KX_PART_is_modified(part_));
    const int marks_before = marks();

    EXPECT_TRUE(read(hole).present);
    tag t = NULL_TAG;
    EXPECT_EQ(KX_GDT_ask_size_tolerance_tag(hole, &t), 0);
    KX_GDT_limits_and_fits_pair* pair = nullptr;
    EXPECT_EQ(KX_GDT_ask_limits_and_fits_tolerance_parms(fitted, &pair), 0);
    KX_GDT_free(KX_GDT_LIMITS_AND_FITS_RECORD, pair);
    // A refused query is included too, as it must also leave the part unmodified and add no mark.
    EXPECT_EQ(KX_GDT_ask_limits_and_fits_tolerance_parms(hole, &pair), 1830062);

    EXPECT_FALSE(KX_PART_is_modified(part_));
    EXPECT_EQ(marks(), marks_before);
}

}  // namespace
