// What tolerancing instances hang on and refer to (tolerance_leaders.h):
// attaching against leaders, the identifier instances' associativity and
// dimension, associated and related objects, the two lists and the
// references of their members, the orientation; undo and the part file's
// section "TOLA".
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/product_defs.h"
#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/apps/tolerancing/tolerance_leaders.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/tolerancing/tolerance_records.h"

namespace {

namespace pf = host::part_file;

// Each test starts with a tolerance feature on the hole, a plain instance of it, an identifier
// instance and a dimension on an edge of the body. The two instances share one object type and
// differ only in class, so calls meant for one must refuse the other. The tests change these
// objects through the C interface and read them back; the helpers turn its counted arrays into
// vectors and its raised errors into codes. The last two tests put the same state through undo and
// through the part file.
class ToleranceLeaders : public ToleranceFeatureTest {
protected:
    // The base class comes first because the hole, the part and the body are its members. The
    // feature must exist before instance() places an instance of it, and the edge before
    // dimension_on() refers to it.
    void SetUp() override {
        ToleranceFeatureTest::SetUp();
        feature_ = make_feature({hole_}, 1);
        instance_ = instance({-20, 60, 0});
        // Unlike instance_, this one is created as a bare object of the identifier class, not
        // through TOL_FEAT_create_instance, so no feature is named for it here.
        ident_ = host::objects::create({TOL_FEAT_ask_ident_instance_class(), HOST_TYPE_TOL_INSTANCE, 0, part_});
        edge_ = host::kernel::object_of(host::kernel::edges_of(body_).front());
        dimension_ = dimension_on(edge_);
    }

    // The default orientation is nine zeros, not an identity matrix;
    // OrientationIsTheIdentityWithoutAView relies on that. Only the placement is overwritten, so
    // the other fields keep what TOL_FEAT_init_instance_data gave them.
    unsigned int instance(const std::array<double, 3>& origin, unsigned int view = 0,
                          const std::array<double, 9>& orientation = {}) const {
        TOL_FEAT_instance_data_t d;
        TOL_FEAT_init_instance_data(&d);
        d.placement.view = view;
        std::copy(origin.begin(), origin.end(), d.placement.origin);
        std::copy(orientation.begin(), orientation.end(), d.placement.orientation);
        return TOL_FEAT_create_instance(feature_, &d);
    }

    unsigned int dimension_on(unsigned int object) const {
        host::annotation::AnnotationSpec spec;
        spec.type = HOST_TYPE_DIMENSION;
        spec.subtype = 1;
        spec.part = part_;
        host::annotation::AssocSpec on;
        on.object = object;
        on.type = 6;
        spec.assocs = {on};
        return host::annotation::build(spec);
    }

    // A leader of one segment from the instance's origin to (40, 0, 20),
    // added to it.
    unsigned int add_leader(unsigned int to) const {
        LEADER_spec_t spec;
        LEADER_init_default_spec(&spec);
        LEADER_point_t end{0, 0, {40, 0, 20}, 1, 0};
        // The spec points to this segment and the segment to the end point, both locals, so they
        // have to stay in scope until LEADER_create returns.
        LEADER_segment_t segment{1, &end, 2, 2};
        spec.n_segments = 1;
        spec.segments = &segment;
        // The start repeats the origin that SetUp gives instance_. For an instance placed
        // elsewhere these coordinates would no longer be its origin.
        const LEADER_point_t start{to, 0, {-20, 60, 0}, 1, 0};
        const unsigned int leader = LEADER_create(to, &spec, &start);
        TOL_FEAT_add_instance_leader(to, leader);
        return leader;
    }

    // List 1 shows the attached object and list 2 the frames of the feature. The array is copied
    // before it is freed with SM_free; with a count of 0 the vector is simply empty. An error
    // raised by the call passes through to the caller, which is how code() gets to see it.
    static std::vector<unsigned int> list(unsigned int instance, int which) {
        int n = 0;
        unsigned int* members = nullptr;
        TOL_FEAT_ask_instance_list(instance, which, &n, &members);
        std::vector<unsigned int> out(members, members + n);
        SM_free(members);
        return out;
    }

    static std::vector<unsigned int> associated(unsigned int instance) {
        int n = 0;
        unsigned int* objects = nullptr;
        TOL_FEAT_ask_associated_objects(instance, &n, &objects);
        std::vector<unsigned int> out(objects, objects + n);
        SM_free(objects);
        return out;
    }

    // Gives the code of the error raised inside the call, or 0 when it raises none.
    static int code(const std::function<void()>& f) { return host::caught(f); }

    unsigned int feature_ = 0, instance_ = 0, ident_ = 0, dimension_ = 0, edge_ = 0;
};

// The exclusion is tried from both sides: first an attachment blocks a leader, then a leader
// blocks an attachment.
TEST_F(ToleranceLeaders, AnInstanceIsAttachedOrHasLeadersNeverBoth) {
    EXPECT_EQ(TOL_FEAT_ask_attached_object(instance_), 0u);
    TOL_FEAT_attach_instance(instance_, top_);
    EXPECT_EQ(TOL_FEAT_ask_attached_object(instance_), top_);
    EXPECT_EQ(list(instance_, 1), std::vector<unsigned int>{top_});
    EXPECT_EQ(code([&] { add_leader(instance_); }), HOST_ERR_BAD_ARGUMENT);
    // Object 0 detaches. Without this step the add_leader below would be refused just like the one
    // above.
    TOL_FEAT_attach_instance(instance_, 0);
    EXPECT_TRUE(list(instance_, 1).empty());
    add_leader(instance_);
    EXPECT_EQ(code([&] { TOL_FEAT_attach_instance(instance_, top_); }), HOST_ERR_BAD_ARGUMENT);
    // The refused attachment must leave no trace, so the answer is still 0 and not top_.
    EXPECT_EQ(TOL_FEAT_ask_attached_object(instance_), 0u);
    // Refusals of the object.
    EXPECT_EQ(code([&] { TOL_FEAT_attach_instance(ident_, ident_); }), HOST_ERR_BAD_ARGUMENT);
    // A number that belongs to no live object is reported as dead, while the next line passes a
    // live face where an instance is expected and gets the wrong class instead.
    EXPECT_EQ(code([&] { TOL_FEAT_attach_instance(ident_, 0x7fffffff); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(code([&] { TOL_FEAT_attach_instance(top_, ident_); }), HOST_ERR_WRONG_CLASS);
    // An attached object that dies is no longer answered.
    TOL_FEAT_attach_instance(ident_, dimension_);
    host::objects::destroy(dimension_);
    EXPECT_EQ(TOL_FEAT_ask_attached_object(ident_), 0u);
    EXPECT_TRUE(list(ident_, 1).empty());
}

TEST_F(ToleranceLeaders, IdentifierAssociativityAndDimension) {
    EXPECT_EQ(TOL_FEAT_ask_ident_associativity(ident_), 0);
    // The accepted values include both ends of the range, 0 and 4; -1 and 5 below lie just outside
    // it. Ending on 0 also shows that a value once set can be taken back.
    for (int value : {4, 1, 0}) {
        TOL_FEAT_set_ident_associativity(ident_, value);
        EXPECT_EQ(TOL_FEAT_ask_ident_associativity(ident_), value);
    }
    for (int value : {-1, 5}) EXPECT_EQ(code([&] { TOL_FEAT_set_ident_associativity(ident_, value); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(code([&] { TOL_FEAT_set_ident_associativity(instance_, 1); }), HOST_ERR_WRONG_CLASS);
    // Starting from 7 proves that the call writes 0 to its output when there is no dimension, and
    // does not leave the caller's value standing.
    unsigned int dim = 7;
    EXPECT_EQ(ANN_DATUM_is_assoc_dim(ident_, &dim), 0);
    EXPECT_EQ(dim, 0u);
    ANN_DATUM_set_assoc_dim(ident_, dimension_);
    EXPECT_EQ(ANN_DATUM_is_assoc_dim(ident_, &dim), 1);
    EXPECT_EQ(dim, dimension_);
    EXPECT_EQ(code([&] { ANN_DATUM_set_assoc_dim(ident_, top_); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(code([&] { ANN_DATUM_set_assoc_dim(instance_, dimension_); }), HOST_ERR_WRONG_CLASS);
    // Neither refusal above may disturb the link already set, so the identifier still answers its
    // dimension.
    EXPECT_EQ(ANN_DATUM_is_assoc_dim(ident_, &dim), 1);
    // The link ends with the dimension: the identifier itself lives on and answers 0 again.
    host::objects::destroy(dimension_);
    EXPECT_EQ(ANN_DATUM_is_assoc_dim(ident_, &dim), 0);
}

TEST_F(ToleranceLeaders, AssociatedAndRelatedObjects) {
    const unsigned int other = instance({5, 5, 0});
    TOL_FEAT_add_associated_object(instance_, ident_);
    TOL_FEAT_add_associated_object(instance_, top_);
    // Adding ident_ a second time is accepted but changes nothing: the list keeps one entry for
    // each object, in the order of first addition.
    TOL_FEAT_add_associated_object(instance_, ident_);
    EXPECT_EQ(associated(instance_), (std::vector<unsigned int>{ident_, top_}));
    EXPECT_EQ(code([&] { TOL_FEAT_add_associated_object(instance_, instance_); }), HOST_ERR_BAD_ARGUMENT);
    int n = 0;
    unsigned int* related = nullptr;
    TOL_FEAT_ask_related_objects(instance_, &n, &related);
    // The related objects are other tolerance instances: ident_ because it was associated, and
    // other because it is placed on the same feature, though nobody associated it. The face top_
    // is associated too but does not appear. The comparison also fixes the order.
    EXPECT_EQ(std::vector<unsigned int>(related, related + n), (std::vector<unsigned int>{ident_, other}));
    SM_free(related);
    host::objects::destroy(ident_);
    EXPECT_EQ(associated(instance_), std::vector<unsigned int>{top_});
}

// List 2 holds the frames of the instance's feature; a frame's references
// are its datums and its composite row's frame.
TEST_F(ToleranceLeaders, SecondListAndItsReferences) {
    make_datums();
    // The temporary FrameRecord lives until the end of the full expression, so what get() returns
    // may be used inside this call but must not be kept.
    const unsigned int drf = TOL_FEAT_create_drf_single(part_, FrameRecord(datum_a_, 0, 0).get());
    const unsigned int drf_bc = TOL_FEAT_create_drf_single(part_, FrameRecord(datum_b_, datum_c_).get());
    const unsigned int composite = TOL_FEAT_create_drf_composite(part_, drf_bc, 2);
    FcfRecord one(9, 0.2);
    one.data.first.drf = drf;
    FcfRecord two(9, 0.1);
    two.with_second();
    two.data.first.drf = drf_bc;
    two.second.drf = composite;
    const unsigned int f1 = TOL_FEAT_add_fcf(feature_, one.get()), f2 = TOL_FEAT_add_fcf(feature_, two.get());
    EXPECT_EQ(list(instance_, 2), (std::vector<unsigned int>{f1, f2}));
    struct Case {
        unsigned int member;
        std::array<unsigned int, 4> objects;
    };
    // Slots 0 to 2 take the datums of the first row's reference frame and slot 3 the reference
    // frame of the second row. For f2 that gives B, C, nothing, composite. A face is no frame, yet
    // it is answered with four empty slots and not with an error.
    const Case cases[] = {{f1, {datum_a_, 0, 0, 0}}, {f2, {datum_b_, datum_c_, 0, composite}}, {top_, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        // The arrays start with values that are never expected, so a slot the call fails to write
        // shows up as a mismatch.
        unsigned char flags[4] = {9, 9, 9, 9};
        unsigned int objects[4] = {1, 1, 1, 1};
        TOL_FEAT_ask_list_member_refs(c.member, flags, objects);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(objects[k], c.objects[k]) << c.member << " " << k;
            EXPECT_EQ(flags[k], c.objects[k] != 0 ? 1 : 0) << c.member << " " << k;
        }
    }
    // Both arguments are wrong here, and the dead instance is reported, not the list number. The
    // next line has a live instance, so there the number 3 is what gets refused.
    EXPECT_EQ(code([] { list(0, 3); }), HOST_ERR_DEAD_TAG);
    EXPECT_EQ(code([&] { list(instance_, 3); }), HOST_ERR_BAD_ARGUMENT);
}

TEST_F(ToleranceLeaders, OrientationIsTheIdentityWithoutAView) {
    double m[9];
    TOL_FEAT_ask_instance_matrix(instance_, m);
    EXPECT_EQ(std::vector<double>(m, m + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    host::drawing::modelling_layout(part_);
    const unsigned int view = VIEW_ask_tag_of_view_name(part_, "TOP");
    ASSERT_NE(view, 0u);
    // A turn about Z with cosine 0.6 and sine 0.8; since 0.36 + 0.64 = 1 the rows have unit
    // length. The comparison below is exact, so the matrix has to come back without being
    // recomputed.
    const std::array<double, 9> turned{0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1};
    TOL_FEAT_ask_instance_matrix(instance({1, 2, 3}, view, turned), m);
    EXPECT_EQ(std::vector<double>(m, m + 9), std::vector<double>(turned.begin(), turned.end()));
}

TEST_F(ToleranceLeaders, UndoTakesTheStateBack) {
    int st = 0;
    // The mark is set after SetUp, so undoing to it removes the five changes below but keeps the
    // instances and the dimension that the checks then ask about.
    const unsigned int mark = UNDO_JQ_set_mark(1, "annotations", &st);
    TOL_FEAT_attach_instance(instance_, top_);
    TOL_FEAT_set_profile_leader(instance_, 1);
    TOL_FEAT_set_ident_associativity(ident_, 3);
    ANN_DATUM_set_assoc_dim(ident_, dimension_);
    TOL_FEAT_add_associated_object(instance_, ident_);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "annotations"), 0);
    EXPECT_EQ(TOL_FEAT_ask_attached_object(instance_), 0u);
    EXPECT_EQ(TOL_FEAT_has_profile_leader(instance_), 0);
    EXPECT_EQ(TOL_FEAT_ask_ident_associativity(ident_), 0);
    unsigned int dim = 0;
    EXPECT_EQ(ANN_DATUM_is_assoc_dim(ident_, &dim), 0);
    EXPECT_TRUE(associated(instance_).empty());
}

// Saved and read back; rows out of their ranges make the file corrupt.
TEST_F(ToleranceLeaders, SectionKeepsTheStateAndRefusesBadRows) {
    TOL_FEAT_attach_instance(instance_, top_);
    TOL_FEAT_set_profile_leader(instance_, 1);
    TOL_FEAT_add_associated_object(instance_, ident_);
    TOL_FEAT_add_associated_object(instance_, bottom_);
    TOL_FEAT_set_ident_associativity(ident_, 3);
    ANN_DATUM_set_assoc_dim(ident_, dimension_);
    pf::Image sound;
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), sound), 0);
    // The number of sections stands for "not found", which the assertion after the loop catches
    // before tola is used as an index.
    std::size_t tola = sound.sections.size();
    for (std::size_t i = 0; i < sound.sections.size(); ++i)
        if (sound.sections[i].first == "TOLA") tola = i;
    ASSERT_LT(tola, sound.sections.size());

    int status = 0;
    const unsigned int part = pf::apply(sound, "tola.prt", &status);
    ASSERT_NE(part, 0u);
    unsigned int read_instance = 0, read_ident = 0;
    // The part read back has objects with tags of their own, so the two instances are looked up by
    // type and told apart by class. For the same reason the attached object can only be checked
    // for being nonzero, not compared with top_.
    for (unsigned int t : host::objects::objects_of_part(part)) {
        const host::objects::Object& o = host::objects::require(t);
        if (o.type != HOST_TYPE_TOL_INSTANCE) continue;
        (o.cls == TOL_FEAT_ask_ident_instance_class() ? read_ident : read_instance) = t;
    }
    ASSERT_NE(read_instance, 0u);
    ASSERT_NE(read_ident, 0u);
    EXPECT_NE(TOL_FEAT_ask_attached_object(read_instance), 0u);
    EXPECT_EQ(TOL_FEAT_has_profile_leader(read_instance), 1);
    EXPECT_EQ(associated(read_instance).size(), 2u);
    EXPECT_EQ(associated(read_instance).front(), read_ident);
    EXPECT_EQ(TOL_FEAT_ask_ident_associativity(read_ident), 3);
    unsigned int dim = 0;
    EXPECT_EQ(ANN_DATUM_is_assoc_dim(read_ident, &dim), 1);
    EXPECT_EQ(host::objects::require(dim).type, HOST_TYPE_DIMENSION);

    // The ident's row: attached 0, profile 0, associativity 3, then its
    // dimension's number.
    std::string& payload = sound.sections[tola].second;
    // The explicit length of 6 is needed because the bytes start with a zero, which would
    // otherwise end the string at once. Bytes 0 to 3 are the attached object, byte 4 the profile
    // flag and byte 5 the associativity, hence the offsets 4 and 5 in the cases below.
    const std::string ident_row("\0\0\0\0\0\x03", 6);
    const std::size_t at = payload.find(ident_row);
    ASSERT_NE(at, std::string::npos);
    struct Case {
        const char* what;
        std::size_t offset;
        char value;
    };
    const Case cases[] = {{"associativity 5", at + 5, 5}, {"profile flag 2", at + 4, 2}};
    for (const Case& c : cases) {
        // Each case spoils one byte of a fresh copy, so a refusal can only come from that byte.
        pf::Image image = sound;
        image.sections[tola].second[c.offset] = c.value;
        // Counted over all parts before the load: the same number afterwards shows that a refused
        // file leaves no half-read objects behind.
        const std::size_t live = host::objects::live_objects().size();
        int bad = 0;
        EXPECT_EQ(pf::apply(image, "tola_bad.prt", &bad), 0u) << c.what;
        EXPECT_EQ(bad, PART_ERR_CORRUPT) << c.what;
        EXPECT_EQ(host::objects::live_objects().size(), live) << c.what;
    }
}

}  // namespace
