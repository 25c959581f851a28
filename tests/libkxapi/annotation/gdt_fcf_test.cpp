// Feature control frames on the holed block with datum features A (the
// bottom), B (the left face) and C (the front): frames made and added and
// checked against the real faces, their references, zones and
// characteristic changed through their feature, the tolerance types of a
// feature, the tolerancing standard, appended texts kept, undo and a part
// file that keeps them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/base/services/memory.h"
#include "host/base/services/text.h"
#include "host/control/control.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "kx_part.h"
#include "tests/libkxapi/annotation/gdt_fixture.h"
#include "tests/libkxapi/annotation/gdt_story.h"
#include "tests/support/fresh_process.h"
#include "tests/support/part_files.h"

namespace {

namespace hc = host::control;

// Zone shape given to both rows Fcf builds, and read back from the part file in
// ReopenedFramesReadBackTheSame.
constexpr KX_GDT_zone_shape kDiameterZone = 1;
// Goes in the last field of the zones Fcf builds. FrameAndZoneCases builds its own zones with 0
// there.
constexpr KX_GDT_material_modifier kNoModifier = 4;

// Caller records of a frame: a characteristic, one or two rows, the first
// row's references to the datums given (a datum feature each).
struct Fcf {
    // The records point at one another: fcf at frames, frames at zones and at the two reference
    // arrays. A copied Fcf would still point into its source, so pass it by reference. A temporary
    // is fine as a call argument, since it lives until the full expression ends.
    KX_GDT_tolerance_zone zones[2];
    KX_GDT_datum_reference refs[3]{};
    KX_GDT_datum_reference composite_refs[3]{};
    KX_GDT_frame frames[2]{};
    KX_GDT_fcf fcf{};

    // Datums fill primary, secondary and tertiary in the order given, and a fourth or later one is
    // ignored. With `composite` negative the frame has one row. From 0 up it has two, and the
    // value must not exceed the number of datums, or the second row would refer to an empty
    // reference.
    Fcf(int characteristic, double tolerance, std::vector<tag> datums = {}, int composite = -1) {
        zones[0] = {kDiameterZone, 0, NULL_TAG, tolerance, 2, kNoModifier};
        // The second row is a quarter of the first: 0.1 gives 0.025, the value the composite tests
        // read back. It is filled for a single frame too, but no row points at it then.
        zones[1] = {kDiameterZone, 0, NULL_TAG, tolerance / 4, 3, kNoModifier};
        frames[0].zone = &zones[0];
        // Addresses of the three named pointers, so that a loop can fill them by index. Slots the
        // loop doesn't reach stay null from the initialiser of frames, which is how a row with
        // fewer datums is expressed.
        KX_GDT_datum_reference** slots[3] = {&frames[0].primary, &frames[0].secondary, &frames[0].tertiary};
        for (std::size_t i = 0; i < datums.size() && i < 3; ++i) {
            refs[i].datum = datums[i];
            *slots[i] = &refs[i];
        }
        fcf = {characteristic, 1, frames};
        if (composite >= 0) {
            // A composite row keeping the first `composite` references.
            fcf.num_frames = 2;
            frames[1].zone = &zones[1];
            KX_GDT_datum_reference** second[3] = {&frames[1].primary, &frames[1].secondary, &frames[1].tertiary};
            for (int i = 0; i < composite; ++i) {
                // The second row gets its own reference records, so its pointers never lead into
                // the first row's array.
                composite_refs[i] = refs[i];
                *second[i] = &composite_refs[i];
            }
        }
    }
    const KX_GDT_fcf* get() const { return &fcf; }
};

struct Feature {
    // Owns the array that parms.faces points to, so the Feature has to outlive the call that takes
    // parms, and a copy would still refer to the original's faces.
    std::vector<tag> faces;
    KX_GDT_feature_parms parms{};
    explicit Feature(std::vector<tag> on, int pattern = KX_GDT_NO_PATTERN) : faces(std::move(on)) {
        parms.num_faces = static_cast<int>(faces.size());
        parms.faces = faces.data();
        parms.pattern_type = static_cast<KX_GDT_pattern_type>(pattern);
    }
};

class GdtFcf : public GdtSessionTest {
protected:
    void SetUp() override {
        // The base has to run first, because the datum features below are made on the faces and in
        // the part it provides.
        GdtSessionTest::SetUp();
        a_ = datum_feature(bottom_, "A", 0);
        b_ = datum_feature(left_, "B", 0);
        c_ = datum_feature(front_, "C", 0);
    }
    // A new feature with its frame through the interface.
    tag create(std::vector<tag> faces, const Fcf& fcf, int expected = 0) {
        // Keeps the face array alive for the duration of the call.
        Feature f(std::move(faces));
        // Starts null, so a refused call that writes nothing returns NULL_TAG, which is what the
        // callers test for.
        tag made = NULL_TAG;
        // EXPECT and not ASSERT, because gtest's fatal assertions need a function returning void.
        // A caller that goes on to use the tag has to test it itself.
        EXPECT_EQ(KX_GDT_create_fcf(&f.parms, fcf.get(), &made), expected);
        return made;
    }
    // Keeps the order the interface reports, which callers compare: an added frame is expected
    // after the first one.
    std::vector<tag> fcfs_of(tag feature) const {
        int n = 0;
        tag* frames = nullptr;
        EXPECT_EQ(KX_GDT_ask_fcf_tags(feature, &n, &frames), 0);
        std::vector<tag> out(frames, frames + n);
        KX_free(frames);
        return out;
    }
    // The datums of a frame's row, as datum features.
    std::vector<tag> references(tag fcf, int frame) const {
        // With -1, a failed call that leaves the count alone gives an empty list, since the loop
        // below doesn't run.
        int n = -1;
        KX_GDT_datum_reference* refs = nullptr;
        EXPECT_EQ(KX_GDT_ask_datum_references(fcf, frame, &n, &refs), 0);
        std::vector<tag> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(refs[i].datum);
            // Releases what the record holds, not the record, which is an element of the array
            // freed after the loop.
            KX_GDT_free(KX_GDT_DATUM_REFERENCE_RECORD, &refs[i]);
        }
        KX_free(refs);
        return out;
    }
    double tolerance(tag fcf, int frame = 1) const {
        KX_GDT_tolerance_zone* zone = nullptr;
        KX_GDT_modifiers* modifiers = nullptr;
        EXPECT_EQ(KX_GDT_ask_tolerance_zone(fcf, frame, &zone, &modifiers), 0);
        // -1 stands for no zone, so a failed inquiry can't pass for one of the positive tolerances
        // the tests expect.
        const double v = zone ? zone->value : -1;
        KX_free(zone);
        // The modifiers record may come back null. Otherwise its contents go first and then the
        // record itself.
        if (modifiers) {
            KX_GDT_free(KX_GDT_MODIFIERS_RECORD, modifiers);
            KX_free(modifiers);
        }
        return v;
    }
    int objects() const { return host::tolerancing::live_objects(part_); }
    // Adds the counts for the three arguments 0, 1 and 2. Tests compare the sum before and after a
    // call instead of expecting zero.
    static int marks() {
        return UNDO_JQ_ask_number_of_marks(0) + UNDO_JQ_ask_number_of_marks(1) + UNDO_JQ_ask_number_of_marks(2);
    }

    // The datum features, not the datums they carry. QueriesLeaveASavedPartUnmodified has to
    // convert b_ with TOL_FEAT_ask_datum_of_feature before comparing it with a datum.
    unsigned int a_ = 0, b_ = 0, c_ = 0;
};

// Which frames the faces take: each case made as a new feature with its
// frame; a refused one leaves no object, no mark and no block behind.
TEST_F(GdtFcf, FramesCheckedAgainstTheFaces) {
    struct Case {
        const char* what;
        int characteristic;
        std::vector<tag> faces;
        std::vector<tag> datums;
        int status;
    };
    // 1830050 is the answer when the characteristic doesn't suit the faces or datums.
    // Perpendicularity and parallelism of the hole to A are a pair: the first is taken and the
    // second refused, while the top, which lies parallel to the bottom, takes parallelism.
    const Case cases[] = {
        {"position 0.1 of the hole to A, B, C", 9, {hole_}, {a_, b_, c_}, 0},
        {"flatness of the top", 1, {top_}, {}, 0},
        {"flatness of the hole", 1, {hole_}, {}, 1830050},
        {"cylindricity of the hole", 3, {hole_}, {}, 0},
        {"cylindricity of the top", 3, {top_}, {}, 1830050},
        {"perpendicularity of the hole to A", 7, {hole_}, {a_}, 0},
        {"parallelism of the hole to A", 8, {hole_}, {a_}, 1830050},
        {"parallelism of the top to A", 8, {top_}, {a_}, 0},
        {"total runout of the hole about A", 13, {hole_}, {a_}, 0},
        {"total runout of the hole without a datum", 13, {hole_}, {}, 1830050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted afresh for each case, because the features of accepted cases stay in the part
        // and raise the total for the next one.
        const int before = objects(), marks_before = marks();
        const GdtPools pools = GdtPools::now();
        const tag feature = create(c.faces, Fcf(c.characteristic, 0.1, c.datums), c.status);
        if (c.status != 0) {
            EXPECT_EQ(feature, NULL_TAG);
            EXPECT_EQ(objects(), before);
            // Compared only after a refusal, since an accepted frame keeps its storage. The mark
            // count below has to match in both outcomes.
            EXPECT_EQ(GdtPools::now(), pools);
        } else {
            ASSERT_NE(feature, NULL_TAG);
            EXPECT_EQ(fcfs_of(feature).size(), 1u);
        }
        EXPECT_EQ(marks(), marks_before);
    }
}

TEST_F(GdtFcf, PositionOfTheHoleReferencesABCInOrder) {
    const tag feature = create({hole_}, Fcf(9, 0.1, {a_, b_, c_}));
    const tag fcf = first_fcf(feature);
    EXPECT_EQ(references(fcf, 1), (std::vector<tag>{a_, b_, c_}));
    EXPECT_DOUBLE_EQ(tolerance(fcf), 0.1);
    KX_GDT_characteristic characteristic = -1;
    ASSERT_EQ(KX_GDT_ask_characteristic(fcf, &characteristic), 0);
    EXPECT_EQ(characteristic, 9);
    // A second frame with the same references shares their frame.
    tag added = NULL_TAG;
    // Counted just before the add, so the check for one more object proves that only the frame was
    // made. A second datum reference frame would make it two.
    const int before = objects();
    ASSERT_EQ(KX_GDT_add_fcf(feature, Fcf(9, 0.3, {a_, b_, c_}).get(), &added), 0);
    EXPECT_EQ(objects(), before + 1);
    EXPECT_EQ(fcfs_of(feature), (std::vector<tag>{fcf, added}));
    FCF_data_t one{}, two{};
    FCF_ask_data(fcf, &one);
    FCF_ask_data(added, &two);
    // Needed before the comparison: two frames that both lacked a datum reference frame would hold
    // 0 and compare equal.
    EXPECT_NE(one.first.drf, 0u);
    EXPECT_EQ(one.first.drf, two.first.drf);
    FCF_free_data(&one);
    FCF_free_data(&two);
    // The frames that refer to datum A; none for a feature that is no datum.
    int n = 0;
    tag* referencers = nullptr;
    ASSERT_EQ(KX_GDT_ask_datum_referencers(a_, &n, &referencers), 0);
    EXPECT_EQ(std::vector<tag>(referencers, referencers + n), (std::vector<tag>{fcf, added}));
    KX_free(referencers);
    EXPECT_EQ(KX_GDT_ask_datum_referencers(feature, &n, &referencers), 1830041);
}

// An added frame is checked as a new one; a refusal keeps the feature's
// frames and makes no datum reference frame.
TEST_F(GdtFcf, AddedFrameRefusedOnTheCylinder) {
    const tag feature = create({hole_}, Fcf(9, 0.1, {a_}));
    const int before = objects(), marks_before = marks();
    // An arbitrary value that isn't null, to show that a refused add doesn't write its output at
    // all.
    tag added = 77;
    // Flatness on a cylinder is refused. B and C are datums the existing frame doesn't refer to,
    // so a datum reference frame made before the check and left behind would show in the object
    // count.
    EXPECT_EQ(KX_GDT_add_fcf(feature, Fcf(1, 0.05, {b_, c_}).get(), &added), 1830050);
    EXPECT_EQ(added, 77u);
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(marks(), marks_before);
    EXPECT_EQ(fcfs_of(feature).size(), 1u);
    // Three rows are too many; the class of the object is tested.
    Fcf three(9, 0.1);
    // The frames array has only two elements, so the count must be refused before a third row is
    // read.
    three.fcf.num_frames = 3;
    EXPECT_EQ(KX_GDT_add_fcf(feature, three.get(), &added), 1830017);
    // A frame passed where a feature is expected. ToleranceTypesOfAFeature expects the same status
    // for the same mistake.
    EXPECT_EQ(KX_GDT_add_fcf(first_fcf(feature), Fcf(9, 0.1).get(), &added), 1830002);
    // A null or dead tag is no frame either: the class test answers, the
    // host is not asked about it.
    for (tag not_fcf : {feature, static_cast<tag>(NULL_TAG), static_cast<tag>(0x7fffffff)}) {
        // Reset for each tag, so the check below shows that none of the refused inquiries wrote
        // it.
        KX_GDT_characteristic c = 77;
        EXPECT_EQ(KX_GDT_set_fcf(not_fcf, Fcf(9, 0.1).get()), 1830005);
        EXPECT_EQ(KX_GDT_ask_characteristic(not_fcf, &c), 1830005);
        EXPECT_EQ(c, 77);
    }
    EXPECT_EQ(objects(), before);
}

// The zone of a profile of a surface without datums on coplanar faces is
// marked (item 2), unless the standard is 3: the tops of the block and of a
// second block beside it lie in one plane, the left and right faces do not.
TEST_F(GdtFcf, CoplanarProfileMarksItsZone) {
    // The third edge of 20 is meant to bring this block's top level with the first block's, and
    // the offset of 200 sets it apart from it.
    const int beside = body_of(feature("BLOCK", {"10", "10", "20"}, {200, 0, 0}));
    const unsigned int other_top = gdt_story::plane(beside, 2, 1);
    ASSERT_NE(other_top, 0u);
    const unsigned int one_top = plain_feature(part_, {top_});
    const unsigned int two_tops = plain_feature(part_, {top_, other_top});
    const unsigned int sides = plain_feature(part_, {right_, left_});
    struct Case {
        unsigned int feature;
        int standard;
        int item;
    };
    // The three cases on two_tops each add another frame to the same feature, so the zone is read
    // through the tag just returned. The last case leaves the standard at 0, which the check after
    // the loop relies on.
    const Case cases[] = {{one_top, 0, 0}, {sides, 0, 0}, {two_tops, 3, 0}, {two_tops, 2, 2}, {two_tops, 0, 2}};
    for (const Case& c : cases) {
        ASSERT_EQ(KX_GDT_set_tolerancing_standard(c.standard), 0);
        tag fcf = NULL_TAG;
        ASSERT_EQ(KX_GDT_add_fcf(c.feature, Fcf(5, 0.2).get(), &fcf), 0);
        KX_GDT_tolerance_zone* zone = nullptr;
        KX_GDT_modifiers* modifiers = nullptr;
        ASSERT_EQ(KX_GDT_ask_tolerance_zone(fcf, 1, &zone, &modifiers), 0);
        EXPECT_EQ(zone->item, c.item) << c.feature << " standard " << c.standard;
        KX_free(zone);
    }
    // With a datum the zone is not marked.
    tag fcf = NULL_TAG;
    // Same feature, characteristic and standard 0 as the last case, which was marked with 2, so
    // the datum is the only difference that can bring the item to 0.
    ASSERT_EQ(KX_GDT_add_fcf(two_tops, Fcf(5, 0.2, {a_}).get(), &fcf), 0);
    KX_GDT_tolerance_zone* zone = nullptr;
    KX_GDT_modifiers* modifiers = nullptr;
    ASSERT_EQ(KX_GDT_ask_tolerance_zone(fcf, 1, &zone, &modifiers), 0);
    EXPECT_EQ(zone->item, 0);
    KX_free(zone);
}

TEST_F(GdtFcf, FrameAndZoneCases) {
    // The cases in the table run on this one. The composite below has rows of 0.4 with A, B, C and
    // 0.4 / 4 = 0.1 with A, B, and is changed only after the loop.
    const tag single = first_fcf(create({hole_}, Fcf(9, 0.1, {a_, b_, c_})));
    const tag composite = first_fcf(create({hole_}, Fcf(9, 0.4, {a_, b_, c_}, 2)));
    KX_GDT_tolerance_zone* zone = nullptr;
    KX_GDT_modifiers* modifiers = nullptr;
    const KX_GDT_tolerance_zone wide{kDiameterZone, 0, NULL_TAG, 0.25, 2, 0};
    const KX_GDT_tolerance_zone two[2] = {wide, wide};
    // Used whole as a list that is one too long for a row, and later from its second element as
    // the pair B, C.
    KX_GDT_datum_reference four[4] = {{a_, nullptr, 0}, {b_, nullptr, 0}, {c_, nullptr, 0}, {a_, nullptr, 0}};
    // The calls are plain function pointers, so the lambdas can't capture anything. The zones,
    // references and output pointers they need come in as arguments, and each uses what it wants.
    struct Case {
        const char* what;
        int status;
        int (*call)(tag, const KX_GDT_tolerance_zone*, KX_GDT_datum_reference*, KX_GDT_tolerance_zone**,
                    KX_GDT_modifiers**);
    };
    const Case cases[] = {
        {"zone of row 2 of a single frame", 1830017,
         [](tag f, const KX_GDT_tolerance_zone*, KX_GDT_datum_reference*, KX_GDT_tolerance_zone** z,
            KX_GDT_modifiers** m) { return KX_GDT_ask_tolerance_zone(f, 2, z, m); }},
        {"zone of row 3", 1830017,
         [](tag f, const KX_GDT_tolerance_zone*, KX_GDT_datum_reference*, KX_GDT_tolerance_zone** z,
            KX_GDT_modifiers** m) { return KX_GDT_ask_tolerance_zone(f, 3, z, m); }},
        {"two zones on a single frame", 1830017,
         [](tag f, const KX_GDT_tolerance_zone* zs, KX_GDT_datum_reference*, KX_GDT_tolerance_zone**,
            KX_GDT_modifiers**) { return KX_GDT_set_tolerance_zones(f, 2, zs, nullptr); }},
        {"no zone", 1105005,
         [](tag f, const KX_GDT_tolerance_zone* zs, KX_GDT_datum_reference*, KX_GDT_tolerance_zone**,
            KX_GDT_modifiers**) { return KX_GDT_set_tolerance_zones(f, 0, zs, nullptr); }},
        {"a zone that is not a number", 1830050,
         [](tag f, const KX_GDT_tolerance_zone*, KX_GDT_datum_reference*, KX_GDT_tolerance_zone**, KX_GDT_modifiers**) {
             // Comparisons with a NaN are false, so a range test written as "value < 0" alone
             // would let this one through.
             const KX_GDT_tolerance_zone nan{kDiameterZone, 0, NULL_TAG, std::nan(""), 2, 0};
             return KX_GDT_set_tolerance_zones(f, 1, &nan, nullptr);
         }},
        {"four references of row 2", 1830018,
         [](tag f, const KX_GDT_tolerance_zone*, KX_GDT_datum_reference* r, KX_GDT_tolerance_zone**,
            KX_GDT_modifiers**) { return KX_GDT_set_datum_references(f, 2, 4, r); }},
        {"four references of row 1", 1830018,
         [](tag f, const KX_GDT_tolerance_zone*, KX_GDT_datum_reference* r, KX_GDT_tolerance_zone**,
            KX_GDT_modifiers**) { return KX_GDT_set_datum_references(f, 1, 4, r); }},
        {"references of row 0", 1830017,
         [](tag f, const KX_GDT_tolerance_zone*, KX_GDT_datum_reference* r, KX_GDT_tolerance_zone**,
            KX_GDT_modifiers**) { return KX_GDT_set_datum_references(f, 0, 1, r); }},
        {"references of row 2 of a single frame", 1830017,
         [](tag f, const KX_GDT_tolerance_zone*, KX_GDT_datum_reference* r, KX_GDT_tolerance_zone**,
            KX_GDT_modifiers**) { return KX_GDT_set_datum_references(f, 2, 1, r); }},
        {"asked references of row 3", 1830017,
         [](tag f, const KX_GDT_tolerance_zone*, KX_GDT_datum_reference*, KX_GDT_tolerance_zone**, KX_GDT_modifiers**) {
             // Local outputs, as only the status matters here.
             int n = 0;
             KX_GDT_datum_reference* out = nullptr;
             return KX_GDT_ask_datum_references(f, 3, &n, &out);
         }},
        {"a characteristic past 13", 1830009,
         [](tag f, const KX_GDT_tolerance_zone*, KX_GDT_datum_reference*, KX_GDT_tolerance_zone**, KX_GDT_modifiers**) {
             // A number out of range has its own status, unlike the next case, where 1 is a valid
             // characteristic that doesn't suit the hole.
             return KX_GDT_set_characteristic(f, 14);
         }},
        {"flatness of the hole", 1830050,
         [](tag f, const KX_GDT_tolerance_zone*, KX_GDT_datum_reference*, KX_GDT_tolerance_zone**, KX_GDT_modifiers**) {
             return KX_GDT_set_characteristic(f, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = objects(), marks_before = marks();
        const GdtPools pools = GdtPools::now();
        EXPECT_EQ(c.call(single, two, four, &zone, &modifiers), c.status);
        // The pointer is shared by the cases, so it stays null only if no refused inquiry has
        // written it.
        EXPECT_EQ(zone, nullptr);
        EXPECT_EQ(objects(), before);
        EXPECT_EQ(marks(), marks_before);
        EXPECT_EQ(GdtPools::now(), pools);
        // The offered zones carry 0.25, so reading 0.1 here shows that the refused set calls
        // applied nothing.
        EXPECT_DOUBLE_EQ(tolerance(single), 0.1);
        EXPECT_EQ(references(single, 1), (std::vector<tag>{a_, b_, c_}));
    }
    // A frame number below 1 is refused before any host call.
    hc::clear_journal();
    EXPECT_EQ(KX_GDT_ask_tolerance_zone(single, 0, &zone, &modifiers), 1830017);
    EXPECT_EQ(KX_GDT_ask_tolerance_zone(single, -2, &zone, &modifiers), 1830017);
    EXPECT_EQ(hc::call_count("FCF_is_fcf") + hc::call_count("FCF_ask_data"), 0);

    // What the frames take.
    ASSERT_EQ(KX_GDT_set_tolerance_zones(single, 1, &wide, nullptr), 0);
    EXPECT_DOUBLE_EQ(tolerance(single), 0.25);
    ASSERT_EQ(KX_GDT_set_tolerance_zones(composite, 2, two, nullptr), 0);
    // The second row goes from 0.1 to 0.25, which shows that a call with two zones reaches both
    // rows.
    EXPECT_DOUBLE_EQ(tolerance(composite, 2), 0.25);
    logical is = false;
    ASSERT_EQ(KX_GDT_is_composite_tolerance(composite, &is), 0);
    EXPECT_TRUE(is);
    ASSERT_EQ(KX_GDT_is_composite_tolerance(single, &is), 0);
    EXPECT_FALSE(is);
    EXPECT_EQ(references(composite, 2), (std::vector<tag>{a_, b_}));
    // Asking a single frame for the references of row 2 succeeds with an empty list, whereas
    // asking for its zone or setting its references is refused with 1830017.
    EXPECT_EQ(references(single, 2), std::vector<tag>{});
    // Deliberately not in ascending order, so that reading 2 and then 0 below shows the order is
    // kept and not sorted.
    KX_GDT_material_modifier least_then_max[2] = {2, 0};
    four[1].material_modifiers = least_then_max;
    four[1].num_material_modifiers = 2;
    // Takes two records from the second element on, B with its two modifiers and C with none. B
    // becomes the primary datum, which the characteristic checks at the end depend on.
    ASSERT_EQ(KX_GDT_set_datum_references(single, 1, 2, &four[1]), 0);
    EXPECT_EQ(references(single, 1), (std::vector<tag>{b_, c_}));
    int n = 0;
    KX_GDT_datum_reference* asked = nullptr;
    ASSERT_EQ(KX_GDT_ask_datum_references(single, 1, &n, &asked), 0);
    ASSERT_EQ(n, 2);
    ASSERT_EQ(asked[0].num_material_modifiers, 2);
    EXPECT_EQ(asked[0].material_modifiers[0], 2);
    EXPECT_EQ(asked[0].material_modifiers[1], 0);
    EXPECT_EQ(asked[1].num_material_modifiers, 0);
    for (int i = 0; i < n; ++i) KX_GDT_free(KX_GDT_DATUM_REFERENCE_RECORD, &asked[i]);
    KX_free(asked);
    // For row 2 the count alone is enough and the array may be null: the row keeps that many of
    // the first row's references. Here 1 cuts A, B down to A.
    ASSERT_EQ(KX_GDT_set_datum_references(composite, 2, 1, nullptr), 0);
    EXPECT_EQ(references(composite, 2), (std::vector<tag>{a_}));
    // Taken only because the primary datum is now B. Against A, parallelism of the hole is
    // refused, as FramesCheckedAgainstTheFaces shows.
    ASSERT_EQ(KX_GDT_set_characteristic(single, 8), 0);  // parallelism to B
    KX_GDT_characteristic characteristic = -1;
    ASSERT_EQ(KX_GDT_ask_characteristic(single, &characteristic), 0);
    EXPECT_EQ(characteristic, 8);
    EXPECT_EQ(KX_GDT_set_characteristic(single, 7), 1830050);  // perpendicularity to B: the axis lies along B
}

TEST_F(GdtFcf, SetFcfKeepsTheAppendedTexts) {
    const tag fcf = first_fcf(create({hole_}, Fcf(9, 0.1, {a_, b_})));
    // Lines above and below the frame, put there by the host.
    FCF_data_t data{};
    FCF_ask_data(fcf, &data);
    TEXT_p_t above[1] = {TEXT_create_string("2X")}, below[2] = {TEXT_create_string("EACH"), TEXT_create_string("FREE")};
    data.appended[2] = {1, above};
    data.appended[3] = {2, below};
    FCF_set_data(fcf, &data);
    // The two slots point at arrays on this stack and at texts freed below, so they are emptied
    // before FCF_free_data gets the record.
    data.appended[2] = {};
    data.appended[3] = {};
    FCF_free_data(&data);
    TEXT_free(above[0]);
    TEXT_free(below[0]);
    TEXT_free(below[1]);

    // Replaces the whole content, from 0.1 with A, B to 0.3 with C, while the appended lines have
    // to survive.
    ASSERT_EQ(KX_GDT_set_fcf(fcf, Fcf(9, 0.3, {c_}).get()), 0);
    EXPECT_DOUBLE_EQ(tolerance(fcf), 0.3);
    EXPECT_EQ(references(fcf, 1), (std::vector<tag>{c_}));
    FCF_ask_data(fcf, &data);
    // Each entry is the slot number and the text, as in "3:EACH", so a line that moved to another
    // slot or changed its order fails the comparison.
    std::vector<std::string> lines;
    for (int g = 0; g < 4; ++g)
        for (int i = 0; i < data.appended[g].count; ++i) {
            std::string_view chars;
            host::text::characters(data.appended[g].lines[i], chars);
            // Copied into a string because the view refers to the host's text, which is released
            // with the record.
            lines.push_back(std::to_string(g) + ":" + std::string(chars));
        }
    FCF_free_data(&data);
    EXPECT_EQ(lines, (std::vector<std::string>{"2:2X", "3:EACH", "3:FREE"}));
    // A refused content leaves the frame as it was.
    EXPECT_EQ(KX_GDT_set_fcf(fcf, Fcf(1, 0.3).get()), 1830050);
    EXPECT_DOUBLE_EQ(tolerance(fcf), 0.3);
    EXPECT_EQ(KX_GDT_set_fcf(fcf, nullptr), 1105005);
}

TEST_F(GdtFcf, ToleranceTypesOfAFeature) {
    const tag hole = create({hole_}, Fcf(9, 0.1, {a_}));
    TOL_FEAT_size_tolerance_t size{};
    size.size_value_type = 1;
    size.display_kind = 4;
    size.tol_format = 2;
    size.upper.mm = {0, 0.1, 2};
    size.lower.mm = {0, -0.1, 2};
    struct Case {
        const char* what;
        tag feature;
        int fit;  // of a size tolerance on the feature; -1 none
        std::vector<int> types;
    };
    // A wall and its opposite with a depth tolerance and a directed
    // dimension to the top.
    std::vector<unsigned int> faces{top_, bottom_};
    std::vector<int> walls{TOL_FEAT_WALL_ONE, TOL_FEAT_WALL_TWO};
    TOL_FEAT_data_t data{};
    // Borrows the two vectors, which must stay in place until the feature is created.
    data.faces = {2, faces.data(), walls.data()};
    const tag wall = TOL_FEAT_create_feature(part_, &data);
    TOL_FEAT_set_depth_tolerance(wall, &size);
    unsigned int top[] = {top_};
    int top_wall[] = {TOL_FEAT_WALL_ONE};
    TOL_FEAT_dimension_spec_t spec{};
    spec.faces = {1, top, top_wall};
    TOL_FEAT_set_dimension_spec(wall, &spec);
    // The order matters: the three rows on `hole` work on one feature. The first sees the frame
    // alone (5), the second adds a size tolerance (6), and the third sets it again with limits and
    // fits, so 13 takes the place of 6.
    const Case cases[] = {
        {"walls, a depth and a directed dimension", wall, -1, {9, 11, 12}},
        {"a frame", hole, -1, {5}},
        {"a frame and a size tolerance", hole, 0, {5, 6}},
        {"a frame and limits and fits", hole, 2, {5, 13}},
        {"datum A", a_, -1, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOL_FEAT_limits_and_fits_t fit{nullptr, nullptr, 0, 0, c.fit};
        // A fit of 0 passes no limits and fits record and gives a plain size tolerance. With 2,
        // the record is passed along with the same size values.
        if (c.fit >= 0) TOL_FEAT_set_size_tolerance(c.feature, &size, c.fit > 0 ? &fit : nullptr);
        int n = -1;
        KX_GDT_tolerance_type* types = nullptr;
        ASSERT_EQ(KX_GDT_ask_tolerance_types(c.feature, &n, &types), 0);
        EXPECT_EQ(std::vector<int>(types, types + n), c.types);
        KX_free(types);
    }
    int n = -1;
    KX_GDT_tolerance_type* types = nullptr;
    EXPECT_EQ(KX_GDT_ask_tolerance_types(first_fcf(hole), &n, &types), 1830002);
    // The refused inquiry hasn't touched the count.
    EXPECT_EQ(n, -1);
}

TEST_F(GdtFcf, TolerancingStandard) {
    struct Case {
        int standard;
        int status;
        int reads;
    };
    // Each row starts from what the one before left. After 4 is set, 6 and -1 are refused and 4 is
    // still read; then 0 and 5, the lowest and highest values accepted here, are taken.
    const Case cases[] = {{4, 0, 4}, {6, 1830014, 4}, {-1, 1830014, 4}, {0, 0, 0}, {5, 0, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(KX_GDT_set_tolerancing_standard(c.standard), c.status) << c.standard;
        KX_GDT_standard standard = -1;
        ASSERT_EQ(KX_GDT_ask_tolerancing_standard(&standard), 0);
        EXPECT_EQ(standard, c.reads) << c.standard;
    }
    EXPECT_EQ(KX_GDT_ask_tolerancing_standard(nullptr), 1105004);
}

TEST_F(GdtFcf, UndoTakesAFrameAway) {
    const tag feature = create({hole_}, Fcf(9, 0.1, {a_}));
    int st = 0;
    // Set before both changes, so a single undo has to take back the added frame and the changed
    // zone.
    const unsigned int mark = UNDO_JQ_set_mark(1, "frames", &st);
    tag added = NULL_TAG;
    ASSERT_EQ(KX_GDT_add_fcf(feature, Fcf(7, 0.2, {a_}).get(), &added), 0);
    // The zones belong to a temporary Fcf, which lives until the end of this statement. The first
    // frame goes from 0.1 to 0.6, and the last check expects 0.1 again.
    ASSERT_EQ(KX_GDT_set_tolerance_zones(first_fcf(feature), 1, Fcf(9, 0.6).zones, nullptr), 0);
    EXPECT_EQ(fcfs_of(feature).size(), 2u);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "frames"), 0);
    EXPECT_EQ(fcfs_of(feature).size(), 1u);
    EXPECT_FALSE(host::objects::is_alive(added));
    EXPECT_DOUBLE_EQ(tolerance(first_fcf(feature)), 0.1);
}

TEST_F(GdtFcf, ReopenedFramesReadBackTheSame) {
    const tag feature = create({hole_}, Fcf(9, 0.1, {a_, b_, c_}, 2));
    const tag fcf = first_fcf(feature);
    ASSERT_EQ(KX_GDT_set_characteristic(fcf, 13), 0);
    PART_rename_part(part_, "gdt_fcf_reopen.prt");
    const unsigned int read = kxtest::reopen_part(part_, "gdt_fcf_reopen.prt", [] { kxtest::fresh_process(); });
    // Removed before the result is tested, so a failed reopening leaves no file behind.
    std::filesystem::remove("gdt_fcf_reopen.prt");
    ASSERT_NE(read, 0u);
    // Tags from before the reopening aren't used any more. The part was saved with a single frame,
    // so a walk over its objects finds it.
    tag again = NULL_TAG;
    for (tag t : host::objects::objects_of_part(read))
        if (FCF_is_fcf(t)) again = t;
    ASSERT_NE(again, NULL_TAG);
    KX_GDT_fcf* parms = nullptr;
    ASSERT_EQ(KX_GDT_ask_fcf_parms(again, &parms), 0);
    EXPECT_EQ(parms->characteristic, 13);
    ASSERT_EQ(parms->num_frames, 2);
    EXPECT_DOUBLE_EQ(parms->frames[0].zone->value, 0.1);
    EXPECT_EQ(parms->frames[0].zone->zone_shape, kDiameterZone);
    // The quarter of 0.1 that Fcf puts in the second row. That row was made with two references,
    // hence a secondary and no tertiary.
    EXPECT_DOUBLE_EQ(parms->frames[1].zone->value, 0.025);
    ASSERT_NE(parms->frames[0].tertiary, nullptr);
    ASSERT_NE(parms->frames[1].secondary, nullptr);
    EXPECT_EQ(parms->frames[1].tertiary, nullptr);
    // Copied out of the record before it is freed. The datum is then identified by its label,
    // since c_ belongs to the session before.
    const tag third = parms->frames[0].tertiary->datum;
    KX_GDT_free(KX_GDT_FCF_RECORD, parms);
    KX_free(parms);
    char* label = nullptr;
    ASSERT_EQ(KX_GDT_ask_label_of_datum(third, &label), 0);
    EXPECT_STREQ(label, "C");
    KX_free(label);
}

// The queries of frames, datum reference frames, datums, keywords and
// appended text leave a saved part unmodified and set no undo mark.
TEST_F(GdtFcf, QueriesLeaveASavedPartUnmodified) {
    const tag feature = create({hole_}, Fcf(9, 0.1, {a_, b_, c_}, 2));
    const tag fcf = first_fcf(feature);
    ASSERT_NE(fcf, NULL_TAG);
    tag drf = NULL_TAG;
    ASSERT_EQ(KX_GDT_ask_fcf_drf(fcf, &drf), 0);
    ASSERT_NE(drf, NULL_TAG);
    // Whatever changes the part has to come before this save. From here on there are only queries,
    // so a modified flag at the end must come from one of them.
    ASSERT_EQ(KX_PART_save(), 0);
    ASSERT_FALSE(KX_PART_is_modified(part_));
    const int marks_before = marks();

    KX_GDT_fcf* parms = nullptr;
    EXPECT_EQ(KX_GDT_ask_fcf_parms(fcf, &parms), 0);
    KX_GDT_free(KX_GDT_FCF_RECORD, parms);
    KX_free(parms);
    EXPECT_EQ(fcfs_of(feature), std::vector<tag>{fcf});
    KX_GDT_characteristic characteristic = -1;
    EXPECT_EQ(KX_GDT_ask_characteristic(fcf, &characteristic), 0);
    logical flag = false;
    EXPECT_EQ(KX_GDT_is_composite_tolerance(fcf, &flag), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(references(fcf, 1), (std::vector<tag>{a_, b_, c_}));
    EXPECT_EQ(references(fcf, 2), (std::vector<tag>{a_, b_}));
    int n = 0;
    tag* tags = nullptr;
    EXPECT_EQ(KX_GDT_ask_datum_referencers(a_, &n, &tags), 0);
    KX_free(tags);
    EXPECT_NEAR(tolerance(fcf, 2), 0.025, 1e-12);
    KX_GDT_tolerance_type* types = nullptr;
    EXPECT_EQ(KX_GDT_ask_tolerance_types(feature, &n, &types), 0);
    KX_free(types);
    KX_GDT_standard standard = -1;
    EXPECT_EQ(KX_GDT_ask_tolerancing_standard(&standard), 0);

    KX_GDT_drf* record = nullptr;
    EXPECT_EQ(KX_GDT_ask_drf(drf, &record), 0);
    // Unlike the frame record above, this one is handed back with KX_GDT_free alone, with no
    // KX_free after it.
    KX_GDT_free(KX_GDT_DRF_RECORD, record);
    KX_GDT_precedence precedence = -1;
    EXPECT_EQ(KX_GDT_ask_composite_drf(fcf, &precedence), 0);
    EXPECT_EQ(KX_GDT_is_single_datum_reference_frame(drf, &flag), 0);
    EXPECT_EQ(KX_GDT_ask_datums_of_feature(a_, &n, &tags), 0);
    // Read before the array is freed. The keyword and feature queries below take this datum, and
    // the latter has to lead back to a_.
    const tag datum = n > 0 ? tags[0] : NULL_TAG;
    KX_free(tags);
    tag found = NULL_TAG;
    EXPECT_EQ(KX_GDT_ask_datum_by_label("B", &found), 0);
    // The label leads to the datum, while b_ is the feature carrying it, so the feature is
    // converted first.
    EXPECT_EQ(found, TOL_FEAT_ask_datum_of_feature(b_));
    int* keywords = nullptr;
    EXPECT_EQ(KX_GDT_ask_datum_keywords(datum, &n, &keywords), 0);
    KX_free(keywords);
    EXPECT_EQ(KX_GDT_ask_feature_of_datum(datum, &found), 0);
    EXPECT_EQ(found, a_);

    EXPECT_EQ(KX_GDT_is_user_defined_keyword(part_, 20, &flag), 0);
    char* text = nullptr;
    EXPECT_EQ(KX_GDT_ask_keyword_name(part_, 20, &text), 0);
    char* keyword_text = nullptr;
    // Takes the name returned by the query above as its key, so that name can be freed only
    // afterwards.
    EXPECT_EQ(KX_GDT_ask_keyword_text(part_, text, &keyword_text), 0);
    KX_free(text);
    KX_free(keyword_text);
    char** lines = nullptr;
    EXPECT_EQ(KX_GDT_ask_appended_text(fcf, 2, &n, &lines), 0);
    // The lines are separate blocks, freed before the array that holds them.
    for (int i = 0; i < n; ++i) KX_free(lines[i]);
    KX_free(lines);

    // Checked once for the whole run of queries, so a failure here doesn't tell which of them
    // modified the part.
    EXPECT_FALSE(KX_PART_is_modified(part_));
    EXPECT_EQ(marks(), marks_before);
}

}  // namespace
