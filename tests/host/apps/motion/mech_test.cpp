// The mechanism entity service on its own: the geometry the gear ratios
// rest on, the defaults' range checks, the type checks of the services,
// the further data's limits, links found from their objects, couplings
// counted, and undo.
#include <cmath>
#include <cstring>

#include "host/apps/motion/mech.h"
#include "host/base/services/error.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

namespace {

// Gives the tests below a new work part holding one mechanism, whose tag stays in mech_. The
// helpers build on it: point() makes a geometry object, link() wraps such an object in a link, and
// joint() ties links together, so a test usually calls them in that order.
class MechHost : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Neither the mechanism's creation nor ES_create_point names a part, so the work part is
        // set before either is called.
        host::parts::set_work_part(host::parts::create("mech_host.prt"));
        const int settings[11] = {1, 1, 1, 10, 7, 6, 1, 2, 2, 1, 0};
        es8570_("M", settings, 5.0, &mech_);
    }
    unsigned point(double x, double y) {
        const double at[3] = {x, y, 0};
        unsigned p = 0;
        ES_create_point(at, &p);
        return p;
    }
    // Works in three steps: create the link by name, attach the one object, then put the link into
    // the mechanism with es8565_. Without the last step es8513_ would not count the link.
    unsigned link(unsigned object) {
        unsigned l = 0;
        es8770_("L", mech_, &l);
        es8772_(&l, &object);
        es8565_(&l);
        return l;
    }
    // The record starts zeroed, so fields not set here are 0. Pass 0 as l2 for a joint with a
    // single link; as with links, es8565_ then puts the joint into the mechanism.
    unsigned joint(int subtype, unsigned l1, unsigned l2) {
        MECH_joint_record_t r{};
        r.type = HOST_TYPE_MECH_JOINT, r.subtype = subtype, r.mechanism = mech_, r.color = 7;
        r.links[0] = l1, r.links[1] = l2;
        unsigned j = 0;
        es8670_(&r, &j);
        es8565_(&j);
        return j;
    }
    unsigned mech_ = 0;
};

TEST_F(MechHost, PointLineDistanceAndNearestPoint) {
    struct Distance {
        double point[3], origin[3], direction[3], expected;
    };
    // The first direction has length 2 and the answer is still sqrt(3*3 + 4*4) = 5, so the
    // direction's length must not scale the distance. With no direction the distance is taken to
    // the origin: from y = 6 to y = 2 is 4.
    for (const Distance& d : {Distance{{3, 4, 9}, {0, 0, 0}, {0, 0, 2}, 5.0},     // off a line along z
                              Distance{{7, 1, 0}, {1, 1, 0}, {3, 0, 0}, 0.0},     // on the line
                              Distance{{2, 6, 3}, {2, 2, 3}, {0, 0, 0}, 4.0}}) {  // no direction: the origin
        EXPECT_NEAR(MECH_point_line_distance(d.point, d.origin, d.direction), d.expected, 1e-12);
    }
    // The x line at y = 17.5, z = 4 nearest the z axis: (0, 17.5, 4).
    const double o1[3] = {-6, 17.5, 4}, d1[3] = {2, 0, 0}, o2[3] = {0, 0, -3}, d2[3] = {0, 0, 1};
    double at[3] = {};
    // The point answered lies on the first line: -6 + 3 * 2 = 0 gives x, while y and z stay those
    // of o1. The second line's own nearest point would be (0, 0, 4).
    ASSERT_EQ(MECH_line_nearest_point(o1, d1, o2, d2, at), 1);
    EXPECT_NEAR(at[0], 0, 1e-12);
    EXPECT_NEAR(at[1], 17.5, 1e-12);
    EXPECT_NEAR(at[2], 4, 1e-12);
    // Parallel lines, or a direction too short, have none.
    const double d3[3] = {0, 0, -5}, none[3] = {0, 0, 1e-11};
    // The directions here run opposite ways and differ in length, which still counts as parallel.
    EXPECT_EQ(MECH_line_nearest_point(o1, d2, o2, d3, at), 0);
    EXPECT_EQ(MECH_line_nearest_point(o1, none, o2, d2, at), 0);
}

TEST_F(MechHost, DefaultsAreCheckedAtTheirLimits) {
    int words[8] = {1, 15, 7, 7, 2, 7, 7, 6};
    double doubles[18] = {};
    const int one = 1, zero = 0, two = 2, minus = -1;
    // This call must pass first: it shows the values are accepted, so the refusals below come from
    // the value changed in them.
    es8535_(&mech_, &one, &zero, &one, words, doubles);  // every limit taken
    EXPECT_EQ(host::control::raised_code([&] { es8535_(&mech_, &two, &zero, &zero, words, doubles); }),
              MECH_ERR_BAD_VALUE);
    EXPECT_EQ(host::control::raised_code([&] { es8535_(&mech_, &one, &minus, &zero, words, doubles); }),
              MECH_ERR_BAD_VALUE);
    words[6] = 16;
    EXPECT_EQ(host::control::raised_code([&] { es8535_(&mech_, &one, &zero, &zero, words, doubles); }),
              MECH_ERR_BAD_VALUE);
    // The word goes back to 7 before the double is changed, otherwise the refusal could still come
    // from the word.
    words[6] = 7, doubles[8] = -0.25;
    EXPECT_EQ(host::control::raised_code([&] { es8535_(&mech_, &one, &zero, &zero, words, doubles); }),
              MECH_ERR_BAD_VALUE);
    doubles[8] = 0, doubles[9] = -0.25;  // factors may be negative
    es8535_(&mech_, &one, &zero, &zero, words, doubles);
    int f = 0, c = 0, d = 0, back[8];
    double kept[18];
    // Reads back what the last accepted call stored; the negative factor must come back unchanged.
    es8525_(&mech_, &f, &c, &d, back, kept);
    EXPECT_EQ(kept[9], -0.25);
    EXPECT_EQ(back[1], 15);
}

TEST_F(MechHost, ServicesCheckTheirTypes) {
    // One object of three kinds, so that a service can be handed a real object of the wrong kind
    // and not merely an unknown tag.
    const unsigned p = point(1, 2), l = link(p), j = joint(3, l, 0);
    const double g[3] = {0, 0, -1};
    EXPECT_EQ(host::control::raised_code([&] { es8534_(&l, g); }), MECH_ERR_WRONG_TYPE);
    const int item = 1;
    EXPECT_EQ(host::control::raised_code([&] { es8608_(&l, &item); }), MECH_ERR_WRONG_TYPE);
    EXPECT_EQ(host::control::raised_code([&] { es8714_(&j, &item); }), MECH_ERR_WRONG_TYPE);
    EXPECT_EQ(host::control::raised_code([&] { es8516_(&p); }), MECH_ERR_WRONG_TYPE);
    const int nine = 9;
    // The same service with a joint gets past the type check and refuses the item number instead,
    // so the two codes tell the cases apart.
    EXPECT_EQ(host::control::raised_code([&] { es8608_(&j, &nine); }), MECH_ERR_BAD_VALUE);
    unsigned e = 0;
    // The value 2 is what is refused here, as the same call with 1 is taken in the next test.
    // es9975_ in turn refuses a link where that test gives it a joint.
    EXPECT_EQ(host::control::raised_code([&] { es9070_(mech_, 2, l, l, &e); }), MECH_ERR_BAD_VALUE);
    EXPECT_EQ(host::control::raised_code([&] { es9975_(mech_, 2, l, &e); }), MECH_ERR_WRONG_TYPE);
    // The refused creations left the output alone.
    EXPECT_EQ(e, 0u);
    // A name past 211 characters is refused; 211 is taken.
    char name[MECH_MAX_NAME_CHARS + 2];
    std::memset(name, 'N', sizeof name - 1);
    name[MECH_MAX_NAME_CHARS + 1] = '\0';
    EXPECT_EQ(host::control::raised_code([&] { es8770_(name, mech_, &e); }), MECH_ERR_NAME_TOO_LONG);
    name[MECH_MAX_NAME_CHARS] = '\0';
    es8770_(name, mech_, &e);
    char back[MECH_MAX_NAME_CHARS + 1];
    MECH_ask_name(e, back);
    EXPECT_EQ(std::strlen(back), static_cast<std::size_t>(MECH_MAX_NAME_CHARS));
}

// The edits of the further data refuse a value out of range at its limit
// and change nothing; es9914_ answers the further word of type 99 only.
TEST_F(MechHost, FurtherDataRefusedAtTheirLimits) {
    const unsigned p = point(1, 2), l = link(p), j = joint(3, l, 0);
    // The refused pair has a good first word and a bad second one, so checking the first alone
    // would not be enough. Zero is still accepted.
    const int words[2] = {0, 12}, negative[2] = {12, -1};
    es8634_(&j, words);
    EXPECT_EQ(host::control::raised_code([&] { es8634_(&j, negative); }), MECH_ERR_BAD_VALUE);
    int back[2] = {};
    MECH_ask_joint_words(j, back);
    EXPECT_EQ(back[1], 12);
    // Zero is taken and a value just below it refused, so the limit has no tolerance.
    const double zero = 0.0, below = -1e-9;
    es8733_(&l, &zero);
    EXPECT_EQ(host::control::raised_code([&] { es8733_(&l, &below); }), MECH_ERR_BAD_VALUE);
    EXPECT_EQ(es8731_(&l), 0.0);
    const int one = 1, two = 2;
    es8622_(&l, &one);
    EXPECT_EQ(host::control::raised_code([&] { es8622_(&l, &two); }), MECH_ERR_BAD_VALUE);
    EXPECT_EQ(es8706_(&l), 1);
    // A link cannot stand where the point is expected; the point given next is read back through
    // es8704_.
    EXPECT_EQ(host::control::raised_code([&] { es8734_(&l, &l); }), MECH_ERR_WRONG_TYPE);
    es8734_(&l, &p);
    EXPECT_EQ(es8704_(&l), p);
    // Six values: one not finite refuses all six.
    unsigned marker = 0;
    // The marker is placed on the joint, with no second reference. The move tried further down
    // depends on this.
    const unsigned refs[2] = {j, 0};
    es8870_(mech_, 1, 1, refs, &marker);
    // Only the last value is infinite, so the check has to reach the end before anything is
    // stored; got[5] must still be 6 afterwards.
    const double six[6] = {1, 2, 3, 4, 5, 6}, bad[6] = {9, 9, 9, 9, 9, INFINITY};
    double got[6] = {};
    es8801_(&marker, six);
    EXPECT_EQ(host::control::raised_code([&] { es8801_(&marker, bad); }), MECH_ERR_BAD_VALUE);
    es8802_(&marker, got);
    EXPECT_EQ(got[5], 6.0);
    EXPECT_EQ(host::control::raised_code([&] { es9812_(&marker, got); }), MECH_ERR_WRONG_TYPE);
    // A marker on a joint is moved only to a joint.
    const unsigned to_link[2] = {l, l};
    EXPECT_EQ(host::control::raised_code([&] { es8831_(&marker, to_link); }), MECH_ERR_WRONG_TYPE);
    // The further word: type 99 answers it, type 90 is refused.
    unsigned driver = 0, coupler = 0;
    // The first is made on a joint, the second between two links; both calls succeed, so the
    // refusal below is about the type and not a missing object.
    es9975_(mech_, 2, j, &driver);
    es9070_(mech_, 1, l, l, &coupler);
    const int word = 5;
    es9034_(&driver, &word);
    EXPECT_EQ(es9914_(&driver), 5);
    EXPECT_EQ(host::control::raised_code([&] { es9914_(&coupler); }), MECH_ERR_WRONG_TYPE);
}

TEST_F(MechHost, LinksFoundFromObjectsAndLinksCounted) {
    const unsigned a = point(0, 0), b = point(5, 0), loose = point(9, 9);
    const unsigned la = link(a), lb = link(b);
    EXPECT_EQ(es8708_(&a), la);
    EXPECT_EQ(es8708_(&b), lb);
    // An object on no link answers 0 and raises nothing.
    EXPECT_EQ(es8708_(&loose), 0u);
    EXPECT_EQ(es8513_(&mech_), 2);
    unsigned unattached = 0;
    // Made without link(), which would put it into the mechanism at once.
    es8770_("U", mech_, &unattached);
    EXPECT_EQ(es8513_(&mech_), 2);  // counted once put into the mechanism
    es8565_(&unattached);
    EXPECT_EQ(es8513_(&mech_), 3);
}

TEST_F(MechHost, UndoTakesRowsBack) {
    const unsigned l = link(point(0, 0)), j = joint(5, l, 0);
    int status = 0;
    // The mark is set after the link and joint exist, so undoing to it keeps them and takes back
    // only the two edits that follow.
    const unsigned mark = UNDO_JQ_set_mark(1, "mech", &status);
    const int item = 3, extra = 0;
    es8641_(&j, &item, "LATER", &extra);
    const double g[3] = {0, 0, -9.5};
    es8534_(&mech_, g);
    // One undo covers both edits, the joint's text and the mechanism's gravity.
    EXPECT_EQ(UNDO_JQ_undo_to_mark(mark, "mech"), 0);
    char text[MECH_MAX_TEXT_CHARS + 1];
    EXPECT_EQ(es8611_(&j, &item, text), 0);
    EXPECT_STREQ(text, "");
    // Filled with ones so that the zero below must have been written by the call. Gravity was not
    // set before the mark, so z returns from -9.5 to 0.
    double back[3] = {1, 1, 1};
    MECH_ask_gravity(mech_, back);
    EXPECT_EQ(back[2], 0.0);
}

}  // namespace
