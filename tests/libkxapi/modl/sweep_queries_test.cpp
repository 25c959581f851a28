// Sweeps read back as extrusions (by kind), made B-rep features, found in
// user-defined feature definitions, and their strings replaced.
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/modeling/freeform/freeform_defs.h"
#include "host/apps/modeling/sweep/sweeps.h"
#include "host/apps/modeling/udf/udf_defs.h"
#include "host/control/faultsim.h"
#include "host/kernel/bsurf/bsurf.h"
#include "host/store/entities/curve_entities.h"
#include "kx_modl_cre_sweep.h"
#include "kx_modl_sweep_edit.h"
#include "tests/libkxapi/curve/reopen_fixture.h"
#include "tests/libkxapi/modl/ff_fixture.h"
#include "tests/libkxapi/modl/form_fixture.h"

namespace {

using namespace form_test;
// Tube volumes below come out as multiples of this: sizes 10 and 6 leave a ring of (5 * 5 - 3 * 3)
// * pi = 16 * pi.
constexpr double kPi = std::numbers::pi;
// The sweep calls take their expressions as char*, so the const of a literal is cast away here.
// The characters stay a literal's: writing through the result would be undefined.
char* text(const char* t) { return const_cast<char*>(t); }

// Makes the sweeps that the tests then query, convert or replace. Sweeps go through taken(), which
// turns a caller-freed array into a vector, and extrude() leaves the curves it swept in section_,
// so section_ belongs to the latest extrude() call alone and must be compared before the next one.
class SweepQuery : public FormFeature, protected ff_test::Curves {
protected:
    // This override hides the base's set-up, so it has to be called by name, and called first:
    // use_part() needs part_ with the value it has for this test.
    void SetUp() override {
        FormFeature::SetUp();
        use_part(part_);
    }
    // Goes from the feature to its body and from there to the kernel entity, so the result is the
    // volume of the whole body and not the share that this feature added or removed.
    static double volume_of(tag feature) {
        double p[ZQ_MP_COUNT] = {};
        ZQ_BODY_ask_mass_props(host::kernel::entity_of(FREC_ask_body(feature)), p);
        return p[ZQ_MP_VOLUME];
    }
    // The features an array form makes.
    static std::vector<tag> taken(const std::function<int(tag**, int*)>& create) {
        // The array counts as ours only when the create call answers 0. The tags are copied out
        // before it is freed. After a failure neither the pointer nor the count is relied on: the
        // vector is empty and the test is already marked as failed by the EXPECT.
        tag* features = nullptr;
        int n = 0;
        const int st = create(&features, &n);
        EXPECT_EQ(st, 0);
        std::vector<tag> out(features, features + (st == 0 ? n : 0));
        if (st == 0) KX_free(features);
        return out;
    }
    // One section, taper, pair of limits and pair of offsets serve every option, so that
    // AskExtrusionByKind can compare against fixed strings. Sign 0 goes through the plain form and
    // makes a body of its own; another sign goes through the second form, which also takes the
    // sign and body_ as the target.
    std::vector<tag> extrude(int option, std::vector<tag> faces, int sign = 0) {
        // A reference to the member, so the assignment stores the new rectangle in section_ for
        // the caller while the call below reads the same tags.
        std::vector<tag>& section = section_ = rectangle(10, 10, 50, 30, -7);
        // These texts, the region point and the direction are repeated as literals in
        // AskExtrusionByKind and have to be changed together with it.
        char* limits[2] = {text("-3"), text("31")};
        char* offsets[2] = {text("0.5"), text("0.5")};
        double region[3] = {12, 14, -7}, z[3] = {0, 0, 1};
        // The trim record points into the by-value faces vector, which lives until this function
        // returns, long enough for the call made inside taken(). Option 0 still passes a record,
        // with a count of 0; the query is expected to answer no record for it.
        sweep_trim trim{faces.data(), static_cast<int>(faces.size()), option, {0, 0}};
        return taken([&](tag** f, int* n) {
            return sign == 0 ? KX_MODL_create_extrusion(section.data(), 4, &trim, text("2.5"), limits, offsets, region,
                                                        1, 1, z, 0, f, n)
                             : KX_MODL_create_extrusion1(section.data(), 4, &trim, text("2.5"), limits, offsets,
                                                         region, 1, 1, z, sign, body_, f, n);
        });
    }
    std::vector<tag> section_;  // of the last extrusion
};

// What the extrusion query answers for each kind of sweep: the extrusions
// (every trim option, and one cut from the block) their definitions, the
// trim faces in the trim record of the option's kind; revolutions, paths
// and tubes are no extrusions. The model is as before every query.
TEST_F(SweepQuery, AskExtrusionByKind) {
    // Each row holds a function rather than a finished sweep, so the sweeps are made one at a time
    // in the loop and section_ still belongs to the row being checked. The sweeps pile up in one
    // part, since nothing is reset between rows.
    const struct Row {
        const char* what;
        std::function<std::vector<tag>()> make;
        int status;
        int trim_kind;            // 0: no trim record
        std::vector<tag> faces;   // of the trim record
        int sign;
    } rows[] = {
        {"plain", [&] { return extrude(0, {}); }, 0, 0, {}, 0},
        {"up to the top", [&] { return extrude(1, {top_}); }, 0, 1, {top_}, 0},
        {"from the bottom", [&] { return extrude(2, {bottom_}); }, 0, 2, {bottom_}, 0},
        {"between", [&] { return extrude(3, {bottom_, top_}); }, 0, 3, {bottom_, top_}, 0},
        {"cut from the block", [&] { return extrude(0, {}, 2); }, 0, 0, {}, 2},
        {"revolution",
         [&] {
             // Four lines closing a 10 by 30 rectangle in the XZ plane. With the axis along Z
             // through x = 150 it lies 60 to 70 away, so the profile does not touch the axis.
             std::vector<tag> c = {line({210, 0, 0, 220, 0, 0}), line({220, 0, 0, 220, 0, 30}),
                                   line({220, 0, 30, 210, 0, 30}), line({210, 0, 30, 210, 0, 0})};
             char* limits[2] = {text("0"), text("90")};
             double at[3] = {150, 0, 0}, z[3] = {0, 0, 1};
             return taken([&](tag** f, int* n) { return KX_MODL_create_revolution(c.data(), 4, nullptr, limits, nullptr, at, 0, 1, at, z, 0, f, n); });
         },
         875004, 0, {}, 0},
        {"path",
         [&] {
             tag ring = circle(300, 0, 0, 5), path = line({300, 0, 0, 300, 0, 100});
             return taken([&](tag** f, int* n) { return KX_MODL_create_extrusion_path(&ring, 1, &path, 1, nullptr, nullptr, nullptr, 0, 1, 0, f, n); });
         },
         875004, 0, {}, 0},
        {"tube",
         [&] {
             tag path = line({300, 0, 0, 300, 0, 100});
             char* sizes[2] = {text("10"), text("6")};
             return taken([&](tag** f, int* n) { return KX_MODL_create_trimmed_tube(&path, 1, nullptr, sizes, 0, f, n); });
         },
         875004, 0, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<tag> made = row.make();
        ASSERT_EQ(made.size(), 1u);
        // Taken after the sweep is made, so that a difference at the second fingerprint can come
        // only from the query.
        const std::string before = host::control::model_fingerprint();
        // The start values -1, 7 and 9 match no expected answer, so an output the query leaves
        // unwritten shows up as a mismatch for the extrusions.
        int count = -1;
        tag* objects = nullptr;
        sweep_trim* trim = nullptr;
        char *taper = nullptr, *limits[2] = {}, *offsets[2] = {};
        double point[3] = {}, direction[3] = {};
        logical set = 7;
        unsigned char sign = 9;
        ASSERT_EQ(KX_MODL_ask_extrusion(made[0], &count, &objects, &trim, &taper, limits, offsets, point, &set, &sign,
                                        direction),
                  row.status);
        EXPECT_EQ(host::control::model_fingerprint(), before);
        // A sweep of another kind hands out no objects, so the row ends here, before the
        // comparisons and the frees.
        if (row.status != 0) {
            EXPECT_EQ(objects, nullptr);
            continue;
        }
        // Compares order as well as content: the curves must come back in the order in which they
        // were passed.
        EXPECT_EQ(std::vector<tag>(objects, objects + count), section_);
        EXPECT_STREQ(taper, "2.5");
        EXPECT_STREQ(limits[0], "-3");
        EXPECT_STREQ(limits[1], "31");
        EXPECT_STREQ(offsets[0], "0.5");
        EXPECT_STREQ(offsets[1], "0.5");
        EXPECT_EQ(set, 1);
        EXPECT_EQ(std::vector<double>(point, point + 3), (std::vector<double>{12, 14, -7}));
        EXPECT_EQ(std::vector<double>(direction, direction + 3), (std::vector<double>{0, 0, 1}));
        EXPECT_EQ(sign, row.sign);
        if (row.trim_kind == 0) {
            EXPECT_EQ(trim, nullptr);
        } else {
            ASSERT_NE(trim, nullptr);
            EXPECT_EQ(trim->kind, row.trim_kind);
            EXPECT_EQ(std::vector<tag>(trim->objects, trim->objects + trim->count), row.faces);
            // The face array is an allocation of its own, reached through the record, so it is
            // freed before the record.
            KX_free(trim->objects);
            KX_free(trim);
        }
        KX_free(objects);
        for (char* t : {taper, limits[0], limits[1], offsets[0], offsets[1]}) KX_free(t);
    }
}

// A list form passes no offsets and no region: "0.0" and an unset point.
TEST_F(SweepQuery, AskExtrusionOfListForm) {
    // This form takes a tag list instead of an array and gives its features back as a list too, so
    // the one feature is picked out by index 0 before it can be queried.
    tag_list* curves = nullptr;
    ASSERT_EQ(KX_MODL_create_list(&curves), 0);
    for (tag c : rectangle(210, 0, 250, 20)) KX_MODL_put_list_item(curves, c);
    char* limits[2] = {text("0"), text("30")};
    // The point passed here is (5, 6, 7), yet the query below is expected to answer (0, 0, 0):
    // this argument does not count as a region point.
    double at[3] = {5, 6, 7}, z[3] = {0, 0, 1};
    tag_list* made = nullptr;
    ASSERT_EQ(KX_MODL_create_extruded(curves, text("0"), limits, at, z, 0, &made), 0);
    tag f = NULL_TAG;
    ASSERT_EQ(KX_MODL_ask_list_item(made, 0, &f), 0);
    int count = 0;
    tag* objects = nullptr;
    sweep_trim* trim = nullptr;
    char *taper = nullptr, *l[2] = {}, *o[2] = {};
    // Starts at ones, and set below starts at 1, so the zeros expected later prove that the query
    // wrote them.
    double point[3] = {1, 1, 1}, direction[3] = {};
    logical set = 1;
    unsigned char sign = 0;
    ASSERT_EQ(KX_MODL_ask_extrusion(f, &count, &objects, &trim, &taper, l, o, point, &set, &sign, direction), 0);
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(o[0], "0.0");
    EXPECT_STREQ(o[1], "0.0");
    EXPECT_EQ(set, 0);
    EXPECT_EQ(std::vector<double>(point, point + 3), (std::vector<double>{0, 0, 0}));
    KX_free(objects);
    for (char* t : {taper, l[0], l[1], o[0], o[1]}) KX_free(t);
    KX_MODL_delete_list(&made);
    KX_MODL_delete_list(&curves);
}

// B-rep conversion: a plain extrusion record (a definition without curves
// the host could sweep) has no body to make; a sweep that makes its body
// can be converted, one cut from a target cannot.
TEST_F(SweepQuery, ConversionOfExtrudedRecords) {
    // The definition goes straight to the host's own routine instead of through a KX call, which
    // gives a record without a body. Only the second limit is set; the first keeps its default.
    host::freeform::ExtrusionDefinition d;
    d.profile = rectangle(10, 10, 50, 30);
    d.limits[1] = "10";
    tag plain = NULL_TAG;
    ASSERT_EQ(host::freeform::create_extrusion(part_, d, &plain), 0);
    EXPECT_EQ(FMA_can_be_converted(plain), 0);
    EXPECT_EQ(FMI_invoke_create_body(plain, 2), FEAT_ERR_UNKNOWN_KIND);
    EXPECT_EQ(FREC_ask_body(plain), NULL_TAG);

    // The same extrusion twice: the first makes its own body, the second has sign 2 and works on
    // body_. That difference alone decides the two answers on conversion.
    const std::vector<tag> own = extrude(0, {}), cut = extrude(0, {}, 2);
    EXPECT_EQ(FMA_can_be_converted(own[0]), 1);
    EXPECT_EQ(FMI_invoke_create_body(own[0], 2), 0);
    EXPECT_EQ(FMA_can_be_converted(cut[0]), 0);
}

// A sweep made a B-rep feature is a sweep no more: its definition is not
// read, not saved, and the part reads back with the body as it was.
TEST_F(SweepQuery, SweepMadeBrepIsNoSweep) {
    const std::vector<tag> made = extrude(0, {});
    // Measured before the conversion, as the reference for the body that is read back at the end.
    const double volume = volume_of(made[0]);
    ASSERT_EQ(convert_to_brep_feature(made[0]), 0);
    EXPECT_EQ(SWEEP_is_a_sweep_frec(made[0]), 0);
    EXPECT_EQ(SWEEP_is_an_extruded_frec(made[0]), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    tag feature = made[0];
    // Reading the part back gives its objects new tags. The map leads from old to new, so the
    // feature's tag has to be translated before it is used again.
    const std::map<unsigned int, unsigned int> moved = reopen_part(part_, [] { fresh(); });
    CONTEXT_set_work_part(part_);
    ASSERT_NE(moved.find(feature), moved.end());
    feature = moved.at(feature);
    EXPECT_EQ(SWEEP_is_a_sweep_frec(feature), 0);
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume_of(feature), volume, 1e-6 * volume);
}

// The sweep along guide curves of a user-defined feature definition: a
// tube among its features; an extrusion alone gives none; a feature that
// is no user-defined feature 670357, the output untouched by a refusal.
TEST_F(SweepQuery, SweepOfUdf) {
    const std::vector<tag> extrusion = extrude(0, {});
    tag path = line({300, 0, 0, 300, 0, 100});
    char* sizes[2] = {text("10"), text("6")};
    const std::vector<tag> tube = taken([&](tag** f, int* n) { return KX_MODL_create_trimmed_tube(&path, 1, nullptr, sizes, 0, f, n); });
    const char tail[UDFS_TAIL_BYTES] = {};
    // Takes the features by value because the call gets a pointer to the vector's own elements.
    // The definitions are built while the table below is being filled, before the first query
    // runs.
    const auto definition = [&](std::vector<unsigned int> features) {
        unsigned int def = 0;
        EXPECT_EQ(UDFS_create_def(features.data(), static_cast<int>(features.size()), nullptr, 0, nullptr, nullptr, 0,
                                  tail, &def),
                  0);
        return def;
    };
    // The row called a block passes the tag of the extrusion's body, an object that is not a
    // feature at all.
    const struct {
        const char* what;
        tag udf;
        int status;
        tag sweep;
    } rows[] = {
        {"extrusion and tube", definition({extrusion[0], tube[0]}), 0, tube[0]},
        {"extrusion alone", definition({extrusion[0]}), 0, NULL_TAG},
        {"a sweep", tube[0], 670357, 77},
        {"a block", FREC_ask_body(extrusion[0]), 670357, 77},
        {"no tag", NULL_TAG, 670357, 77},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        tag sweep = 77;
        EXPECT_EQ(KX_MODL_ask_sweep_of_udf(row.udf, &sweep), row.status);
        // A refused call is expected to set the output to NULL_TAG, replacing the 77 it started
        // with. The sweep column is compared only in rows with status 0.
        EXPECT_EQ(sweep, row.status == 0 ? row.sweep : NULL_TAG);
    }
    // The tube alone would answer 670357, so this code shows that the missing output is noticed
    // before the kind of the feature is looked at.
    EXPECT_EQ(KX_MODL_ask_sweep_of_udf(tube[0], nullptr), 1105005);
}

// Replacing strings: a side of the rectangle by two lines through a new
// corner, the whole guide of a tube, refusals with the model as before.
TEST_F(SweepQuery, ReplaceSweepStrings) {
    // A section of 40 by 20 swept over 30 gives the prism 24000 to start from.
    std::vector<tag> section = rectangle(210, 0, 250, 20);
    char* limits[2] = {text("0"), text("30")};
    double at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    const tag prism = taken([&](tag** f, int* n) { return KX_MODL_create_extrusion(section.data(), 4, nullptr, text("0"), limits, nullptr, at, 0, 1,
                                                     z, 0, f, n); })[0];
    // The top side (250,20)-(210,20) gives way to a roof through (230, 32):
    // the prism gains a triangle of 40 x 12 / 2 = 240 over its height 30.
    std::vector<tag> roof = {line({250, 20, 0, 230, 32, 0}), line({230, 32, 0, 210, 20, 0})};
    int replaced = -1, error = -1;
    // The 0 after the prism selects the section string, and one old curve gives way to two new
    // ones. The 1 after the new curves asks for the update at once, which is why the volume can be
    // checked without KX_MODL_update(): 24000 + 7200 = 31200.
    KX_MODL_replace_sweep_strings(prism, 0, 1, &section[2], 2, roof.data(), 1, &replaced, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(replaced, 1);
    EXPECT_NEAR(volume_of(prism), 24000 + 240 * 30, 1e-6 * 31200);
    int ns = 0, ng = 0;
    tag *s = nullptr, *g = nullptr;
    ASSERT_EQ(KX_MODL_ask_sweep_curves(prism, &ns, &s, &ng, &g), 0);
    // The new curves take the place of the old one within the string, in the order given, and the
    // curves around them keep their positions.
    EXPECT_EQ(std::vector<tag>(s, s + ns), (std::vector<tag>{section[0], section[1], roof[0], roof[1], section[3]}));
    KX_free(s);
    KX_free(g);

    // A tube's whole guide: 100 long, then 60 (update later).
    tag path = line({300, 0, 0, 300, 0, 100}), shorter = line({300, 0, 0, 300, 0, 60});
    char* sizes[2] = {text("10"), text("6")};
    const tag tube = taken([&](tag** f, int* n) { return KX_MODL_create_trimmed_tube(&path, 1, nullptr, sizes, 0, f, n); })[0];
    // Here 1 selects the guide, and no old objects means that the whole string is replaced. The 0
    // after the new curve leaves the body alone until the next update.
    KX_MODL_replace_sweep_strings(tube, 1, 0, nullptr, 1, &shorter, 0, &replaced, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(replaced, 1);
    // Still the old length: 16 * pi over 100. After the update it is 16 * pi over 60, which is 960
    // * pi.
    EXPECT_NEAR(volume_of(tube), 1600 * kPi, 1e-6 * 1600 * kPi) << "left for the update";
    ASSERT_EQ(KX_MODL_update(), 0) << FREC_ask_update_failure_message();
    EXPECT_NEAR(volume_of(tube), 960 * kPi, 1e-6 * 960 * kPi);

    unsigned int point = 0;
    const double xyz[3] = {1, 2, 3};
    ES_create_point(xyz, &point);
    // The rows build on the replacements above: section[0] is still in the prism's section, while
    // the tube's guide is now shorter, so removing that one curve would leave no guide. In the
    // second row shorter is the stranger, as it belongs to the tube and not to the prism's
    // section.
    const struct {
        const char* what;
        tag feature;
        int which, n_old;
        std::vector<tag> old_objects;
        std::vector<tag> new_objects;
        int error;
    } refusals[] = {
        {"a point in a string", prism, 0, 1, {section[0]}, {point}, 670049},
        {"an old object not in the string", prism, 0, 1, {shorter}, {path}, 670004},
        {"no section left", prism, 0, 0, {}, {}, 671379},
        {"no guide left", tube, 1, 1, {shorter}, {}, 671380},
        {"a tube's section", tube, 0, 0, {}, {path}, 670004},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        const std::string before = host::control::model_fingerprint();
        // Copies, because the rows are const and the call takes pointers to tags that are not.
        std::vector<tag> olds = r.old_objects, news = r.new_objects;
        // With -1 in both, the 0 expected in replaced must have been written by the refused call.
        replaced = error = -1;
        KX_MODL_replace_sweep_strings(r.feature, r.which, r.n_old, olds.data(), static_cast<int>(news.size()),
                                      news.data(), 1, &replaced, &error);
        EXPECT_EQ(error, r.error);
        EXPECT_EQ(replaced, 0);
        EXPECT_EQ(host::control::model_fingerprint(), before);
    }
}

}  // namespace
