// Mechanism entities through the numbered entry points and the
// point-on-curve and gear joints: the members' type checks as one table,
// the mechanism's creation defaults in both units, the defaults written
// and read back, links, joints, items, cycling, the valued entities, the
// further data of joints, links and the entities on them read back, the
// gear and rack ratios as a table of geometries, undo, and save and reopen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/annotation/dimension_assoc.h"
#include "host/apps/motion/mech.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "kx_curve.h"
#include "kx_mech.h"
#include "kx_modl.h"
#include "kx_modl_cre_prim.h"
#include "kx_obj.h"
#include "kx_part.h"
#include "kx_undo.h"
#include "kxapi.h"
#include "tests/libkxapi/part/part_fixture.h"

namespace {

// The tests drive the numbered entry points on a small mechanism and read each result back,
// through the matching reader where there is one. Most begin with mechanism(), which makes a part,
// a mechanism and two links of a block each and keeps their tags in the fixture; new links and
// joints go to the current mechanism, so the order of calls decides who owns them. The kx members
// take their arguments by address and report through an error word, their return value being a
// type, a count or a tag, while the uc members return their code. A refused call must leave the
// model, and usually its output, as it was, which the tests show with marker values such as 77 or
// 99.
class Mech : public PartApiTest {
protected:
    tag new_part(const char* name, int units = KX_PART_METRIC) {
        tag part = NULL_TAG;
        EXPECT_EQ(KX_PART_new(path(name).c_str(), units, &part), 0);
        return part;
    }
    // Each block is 30 long in x, so callers keep their offsets further apart than that: 0 and 100
    // for the fixture's links, 300 and 360 where one link holds two bodies.
    static tag block(double x0) {
        double corner[3] = {x0, 0, 0};
        const char* edges[3] = {"30", "20", "10"};
        tag f = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(KX_MODL_create_block1(0, corner, edges, &f), 0);
        EXPECT_EQ(KX_MODL_ask_feat_body(f, &body), 0);
        return body;
    }
    static tag point(double x, double y, double z) {
        double p[3] = {x, y, z};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_point(p, &t), 0);
        return t;
    }
    // The line lies in the plane z = 0, and only its x and y vary.
    static tag line(double x0, double y0, double x1, double y1) {
        line_data l{{x0, y0, 0}, {x1, y1, 0}};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_CURVE_create_line(&l, &t), 0);
        return t;
    }
    static tag link_of(tag object, const char* name = "L") {
        tag l = NULL_TAG;
        // The object is handed over as an array of one, through the address of the parameter. The
        // link joins the mechanism that is current at the call: the one made last, or the one
        // kx6002_ was last given.
        EXPECT_EQ(uc6031(name, 1, &object, &l), 0);
        return l;
    }
    // A joint of the subtype between the links, its axis from p to q.
    static tag joint(int subtype, tag l1, tag l2, const double p[3], const double q[3], const char* name = "J") {
        tag j = NULL_TAG;
        // Two new points are made for each joint, so joints on the same axis do not share their
        // points. The 0.0 is the value kx6013_ hands back as its eighth number; a test that needs
        // another one calls uc6011 itself, as the screw in JointDataReadBackAndWords does.
        EXPECT_EQ(uc6011(subtype, name, 0.0, l1, l2, point(p[0], p[1], p[2]), point(q[0], q[1], q[2]), p, q, &j), 0);
        return j;
    }
    // A part with a mechanism and two links (of a block each).
    void mechanism(int units = KX_PART_METRIC) {
        new_part("mech.prt", units);
        // The mechanism has to come before the links, which join the current one. A failed
        // ASSERT_EQ leaves this helper but not the test that called it, which would then go on
        // with both links still NULL_TAG.
        ASSERT_EQ(uc6001("MECH1", &mech_), 0);
        l1_ = link_of(block(0), "LEFT");
        l2_ = link_of(block(100), "RIGHT");
    }
    // These tags hold for the session that made them. SaveAndReopen looks its entities up again by
    // cycling after the restart instead of using them.
    tag mech_ = NULL_TAG, l1_ = NULL_TAG, l2_ = NULL_TAG;
};

// ---- Creation defaults --------------------------------------------------------------------

TEST_F(Mech, MechanismDefaultsInBothUnits) {
    struct Case {
        int units;
        // The two defaults are separate numbers and not one value converted: 386.088 x 25.4 is
        // about 9806.6, not 9814.56. Deriving one from the other would fail one of the cases.
        double gy;
    };
    for (const Case& c : {Case{KX_PART_METRIC, -9814.56}, Case{KX_PART_ENGLISH, -386.088}}) {
        SCOPED_TRACE(c.units);
        restart();
        new_part(c.units == KX_PART_METRIC ? "mm.prt" : "in.prt", c.units);
        tag m = NULL_TAG;
        ASSERT_EQ(uc6001("MECH1", &m), 0);
        double g[3];
        MECH_ask_gravity(m, g);
        EXPECT_EQ(g[0], 0.0);
        EXPECT_EQ(g[1], c.gy);
        EXPECT_EQ(g[2], 0.0);
        // The words start at -1, which none of the expected values equals, so a word the reader
        // leaves untouched cannot pass.
        int flag = -1, count = -1, dword = -1, colours[8], error = -1;
        double sizes[9];
        EXPECT_EQ(kx6004_(&m, &flag, &count, &dword, colours, sizes, &error), 0);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(count, 4);
        EXPECT_EQ(dword, 0);
        // The reader fills eight colours while kx6007_ takes seven; the eighth is 0 here and still
        // 0 after a write. The other tests show what some entries colour: the first links, the
        // third type 88, the fourth type 98 and the fifth the entities kx6071_ makes on a link.
        EXPECT_EQ(std::vector<int>(colours, colours + 8), (std::vector<int>{2, 7, 7, 7, 2, 7, 7, 0}));
        for (double s : sizes) EXPECT_EQ(s, 1.0);
        int value = 0;
        // The word comes back both as the return value and through the pointer. For an entity
        // without such a word the return value is its type instead, so a caller has to look at the
        // error before using it.
        EXPECT_EQ(kx6005_(&m, &value, &error), 1);
        EXPECT_EQ(value, 1);
        int settings[11];
        double scale = 0;
        int angle = 0;
        MECH_ask_settings(m, settings, &scale, &angle);
        EXPECT_EQ(settings[4], 7);
        EXPECT_EQ(scale, 1.0);
        EXPECT_EQ(angle, 1);
        char name[MECH_MAX_NAME_CHARS + 1];
        MECH_ask_name(m, name);
        EXPECT_STREQ(name, "MECH1");
    }
}

TEST_F(Mech, DefaultsWrittenAndReadBackAndRefused) {
    mechanism();
    // Flag, count and dword all differ from the defaults 1, 4 and 0, so reading them back proves
    // that the write took place.
    int flag = 0, count = 12, dword = 1, error = -1;
    int colours[7] = {3, 4, 5, 6, 8, 9, 15};
    // The 0 in second place is the least size taken; the table of refusals below has -0.5 just
    // under it.
    double sizes[9] = {2.5, 0, 4, 5, 6, 7, 8, 9, 1.25};
    // The return value is 0 for a refused write as well, so the error word alone tells whether the
    // defaults were taken.
    EXPECT_EQ(kx6007_(&mech_, &flag, &count, &dword, colours, sizes, &error), 0);
    EXPECT_EQ(error, 0);
    int f = -1, c = -1, d = -1, back[8];
    double s[9];
    EXPECT_EQ(kx6004_(&mech_, &f, &c, &d, back, s, &error), 0);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(c, 12);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(std::vector<int>(back, back + 8), (std::vector<int>{3, 4, 5, 6, 8, 9, 15, 0}));
    EXPECT_EQ(std::vector<double>(s, s + 9), std::vector<double>(sizes, sizes + 9));
    // The block follows: a new link takes the first colour, 3.
    tag body = block(300), link = NULL_TAG;
    ASSERT_EQ(uc6031("THIRD", 1, &body, &link), 0);
    EXPECT_EQ(ES_ask_entity_color(link), 3);

    // Each check at its limit and one past it.
    struct Bad {
        // The fields follow the order of the checks up to the colour; then comes the expected
        // error, and the size last because it is the one real number.
        int flag, count, dword, colour, error;
        double size;
    };
    // Each row has one value out of range, and the error names it: 2 the flag (0 or 1), 3 the
    // count (from 0), 4 the dword (0 or 1), 5 a colour (1 to 15), 6 a size (from 0). The last row
    // pairs the highest colour, 15, with the size -0.5, so its 6 also shows that 15 itself passes.
    for (const Bad& b : {Bad{2, 0, 0, 1, 2, 0}, Bad{-1, 0, 0, 1, 2, 0}, Bad{1, -1, 0, 1, 3, 0},
                         Bad{1, 0, 2, 1, 4, 0}, Bad{1, 0, 0, 0, 5, 0}, Bad{1, 0, 0, 16, 5, 0},
                         Bad{1, 0, 0, 15, 6, -0.5}}) {
        int cl[7] = {b.colour, 2, 2, 2, 2, 2, 2};
        double sz[9] = {b.size, 1, 1, 1, 1, 1, 1, 1, 1};
        int fl = b.flag, ct = b.count, dw = b.dword;
        EXPECT_EQ(kx6007_(&mech_, &fl, &ct, &dw, cl, sz, &error), 0);
        EXPECT_EQ(error, b.error) << b.flag << " " << b.count << " " << b.dword << " " << b.colour << " " << b.size;
    }
    EXPECT_EQ(kx6004_(&mech_, &f, &c, &d, back, s, &error), 0);
    EXPECT_EQ(c, 12);  // nothing refused was taken
}

// ---- The members' type checks, one table ------------------------------------------------------

TEST_F(Mech, MembersRefuseOtherTypes) {
    mechanism();
    const double p[3] = {0, 0, 0}, q[3] = {0, 0, 10};
    const tag j = joint(3, l1_, l2_, p, q);
    // A solid is a type that no member in the table takes, so this one body serves as the wrong
    // entity for all of them.
    const tag body = block(500);
    // One entity of each type the further members take.
    int error0 = 0, one = 1, six = 6, mode1 = 1;
    tag jt = j, none = NULL_TAG, marker = NULL_TAG, item = NULL_TAG, connector = NULL_TAG, l1 = l1_;
    // The comma expression runs the call, drops its return value and then gives the error word.
    // The comma operator fixes that order, so the word compared is the one this call wrote.
    ASSERT_EQ((kx6051_(&one, &mode1, &jt, &none, &none, &marker, &error0), error0), 0);
    ASSERT_EQ((kx6071_(&l1, &one, &item, &error0), error0), 0);
    ASSERT_EQ((kx6081_(&six, &mode1, &jt, &none, &none, &connector, &error0), error0), 0);
    tag refs[2] = {};
    double six_values[6] = {}, nine[9] = {}, real = 0;
    tag tv = NULL_TAG;
    struct Member {
        const char* name;
        std::function<int(tag, int*)> call;  // answers the return value; error word through the pointer
        int accepted;                        // a type it takes
    };
    // The lambdas share these variables by reference, and readers write into what other rows pass
    // as input. A row that depends on a certain input therefore sets it itself, as the kx6008_ row
    // does with iv = 1.
    int iv = 0, f = 0, c = 0, d = 0, cl[8] = {2, 2, 2, 2, 2, 2, 2, 2};
    double sz[9] = {}, g[3] = {0, -1, 0};
    const std::vector<Member> members = {
        {"kx6002_", [&](tag t, int* e) { return kx6002_(&t, e); }, HOST_TYPE_MECHANISM},
        {"kx6003_", [&](tag t, int* e) { return kx6003_(&t, e); }, HOST_TYPE_MECHANISM},
        {"kx6004_", [&](tag t, int* e) { return kx6004_(&t, &f, &c, &d, cl, sz, e); }, HOST_TYPE_MECHANISM},
        {"kx6005_", [&](tag t, int* e) { return kx6005_(&t, &iv, e); }, HOST_TYPE_MECH_JOINT},
        {"kx6006_", [&](tag t, int* e) { return kx6006_(&t, g, e); }, HOST_TYPE_MECHANISM},
        {"kx6008_", [&](tag t, int* e) { iv = 1; return kx6008_(&t, &iv, e); }, HOST_TYPE_MECH_LINK},
        {"kx6014_", [&](tag t, int* e) { int item = 1; return kx6014_(&t, &item, e); }, HOST_TYPE_MECH_JOINT},
        {"kx6025_", [&](tag t, int* e) { int item = 1, x = 0; double v = 0;
                                         return kx6025_(&t, &item, "T", &x, &v, e, 1); }, HOST_TYPE_MECH_JOINT},
        {"kx6012_", [&](tag t, int* e) { return kx6012_(&t, sz, g, &iv, &real, e); }, HOST_TYPE_MECH_JOINT},
        {"kx6013_", [&](tag t, int* e) { return kx6013_(&t, nine, e); }, HOST_TYPE_MECH_JOINT},
        {"kx6018_", [&](tag t, int* e) { return kx6018_(&t, e); }, HOST_TYPE_MECH_JOINT},
        {"kx6023_", [&](tag t, int* e) { int a = 10000, b = 10000; return kx6023_(&t, &a, &b, e); },
         HOST_TYPE_MECH_JOINT},
        {"kx6032_", [&](tag t, int* e) { return kx6032_(&t, &tv, &iv, &f, &real, &tv, e); }, HOST_TYPE_MECH_LINK},
        {"kx6034_", [&](tag t, int* e) { int it = 1; return kx6034_(&t, &it, e); }, HOST_TYPE_MECH_LINK},
        {"kx6044_", [&](tag t, int* e) { return kx6044_(&t, &real, e); }, HOST_TYPE_MECH_LINK},
        {"kx6045_", [&](tag t, int* e) { return kx6045_(&t, e); }, HOST_TYPE_MECH_LINK},
        {"kx6046_", [&](tag t, int* e) { double m = 0; tag p = NULL_TAG; return kx6046_(&t, &m, &p, e); },
         HOST_TYPE_MECH_LINK},
        {"kx6047_", [&](tag t, int* e) { return kx6047_(&t, e); }, HOST_TYPE_MECH_LINK},
        {"kx6048_", [&](tag t, int* e) { int fx = 0; return kx6048_(&t, &fx, e); }, HOST_TYPE_MECH_LINK},
        {"kx6049_", [&](tag t, int* e) { return kx6049_(&t, e); }, HOST_TYPE_MECH_LINK},
        {"kx6052_", [&](tag t, int* e) { return kx6052_(&t, six_values, e); }, HOST_TYPE_MECH_MARKER},
        {"kx6053_", [&](tag t, int* e) { return kx6053_(&t, six_values, e); }, HOST_TYPE_MECH_MARKER},
        {"kx6055_", [&](tag t, int* e) { return kx6055_(&t, &jt, &none, &none, e); }, HOST_TYPE_MECH_MARKER},
        {"kx6073_", [&](tag t, int* e) { return kx6073_(&t, &real, e); }, HOST_TYPE_MECH_LINK_ITEM},
        {"kx6074_", [&](tag t, int* e) { double v = 1; return kx6074_(&t, &v, e); }, HOST_TYPE_MECH_LINK_ITEM},
        {"kx6082_", [&](tag t, int* e) { return kx6082_(&t, &iv, &f, refs, e); }, HOST_TYPE_MECH_CONNECTOR},
        {"kx6083_", [&](tag t, int* e) { return kx6083_(&t, six_values, e); }, HOST_TYPE_MECH_CONNECTOR},
        {"kx6084_", [&](tag t, int* e) { return kx6084_(&t, six_values, e); }, HOST_TYPE_MECH_CONNECTOR},
        {"kx6086_", [&](tag t, int* e) { return kx6086_(&t, &jt, &none, &none, e); }, HOST_TYPE_MECH_CONNECTOR},
    };
    const auto tag_of_type = [&](int type) {
        switch (type) {
            case HOST_TYPE_MECHANISM: return mech_;
            case HOST_TYPE_MECH_JOINT: return j;
            case HOST_TYPE_MECH_MARKER: return marker;
            case HOST_TYPE_MECH_LINK_ITEM: return item;
            case HOST_TYPE_MECH_CONNECTOR: return connector;
            // The default stands for the link type, the one accepted type without a case of its
            // own. A row added with a new type needs a case here too, or it would be tried on l1_.
            default: return l1_;
        }
    };
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        int error = -1;
        // For a wrong type the return value is the type that was found and the error is 1. The
        // word is set to -1 before both calls, so neither can pass on a value left from the call
        // before.
        EXPECT_EQ(m.call(body, &error), HOST_TYPE_SOLID);
        EXPECT_EQ(error, 1);
        error = -1;
        // The return value is not compared for the accepted type, because it means something else
        // for each member: a count, a mechanism's tag or plain 0.
        m.call(tag_of_type(m.accepted), &error);
        EXPECT_EQ(error, 0);
    }
    // A type other than the mechanism's: kx6002_ of a link answers 87.
    int error = 0;
    tag l = l1_;
    EXPECT_EQ(kx6002_(&l, &error), HOST_TYPE_MECH_LINK);
    EXPECT_EQ(error, 1);
    // The uc readers and editors answer 1 for another type.
    int kind = 0, w = 0;
    double n = 0, fu = 0;
    // Texts are kept to 200 characters, so a buffer for a reader needs 201 with the terminator.
    char text[201];
    // Items, kinds and numbers are within range in these calls, which leaves the entity's type as
    // the reason for the 1.
    EXPECT_EQ(uc6015(l1_, 1, &kind, text, &n), 1);
    EXPECT_EQ(uc6025(l1_, 1, "T", 0, 0), 1);
    EXPECT_EQ(uc6063(j, &kind, &n, text, &fu, &w), 1);
    EXPECT_EQ(uc6066(j, 1, 1, "", 0, 0, 0), 1);
    EXPECT_EQ(uc6093(l1_, &kind, &n, text, &fu, &w), 1);
    EXPECT_EQ(uc6096(l1_, 1, 1, "", 0, 0), 1);
}

TEST_F(Mech, UcMembersRefuseWithoutSession) {
    fresh();
    tag t = NULL_TAG;
    int kind = 0;
    double v = 0;
    char text[201];
    EXPECT_EQ(uc6001("M", &t), 1105000);
    // In a session a NULL_TAG object makes uc6031 answer 2, as LinkOfABlockAndItsRefusals shows.
    // Here the same argument gives 1105000, so the session is checked before the arguments.
    EXPECT_EQ(uc6031("L", 1, &t, &t), 1105000);
    EXPECT_EQ(uc6015(t, 1, &kind, text, &v), 1105000);
    EXPECT_EQ(uc6025(t, 1, "T", 0, 0), 1105000);
    EXPECT_EQ(uc6061(t, t, 1, 1, 0, "", 0, 0, &t), 1105000);
    EXPECT_EQ(uc6091(2, t, 1, 0, "", 0, 0, &t), 1105000);
}

// Missing arguments: the kx members set error 2 and change nothing; the
// creators make nothing.
TEST_F(Mech, MissingArgumentsChangeNothing) {
    mechanism();
    int error = -1, value = 7;
    double g[3] = {0, 0, -2};
    EXPECT_EQ(kx6008_(&mech_, nullptr, &error), 0);
    EXPECT_EQ(error, 2);
    EXPECT_EQ(kx6006_(nullptr, g, &error), 0);
    EXPECT_EQ(error, 2);
    EXPECT_EQ(kx6005_(&mech_, &value, &error), 1);  // the word as uc6001 set it
    double kept[3];
    MECH_ask_gravity(mech_, kept);
    EXPECT_EQ(kept[1], -9814.56);
    EXPECT_EQ(uc6001(nullptr, &mech_), KX_ERR_BAD_PARAM_1);
    EXPECT_EQ(uc6001("M", nullptr), KX_ERR_BAD_PARAM_2);
    const double at[3] = {1, 2, 3}, p[3] = {0, 0, 0}, q[3] = {0, 0, 1};
    // The 5 is compared after all the refused creators have run, which shows that none of them
    // wrote its output, not even NULL_TAG.
    tag out = 5;
    EXPECT_EQ(KX_MECH_create_pt_curve_joint(l1_, l2_, 0, nullptr, &out), 1);
    EXPECT_EQ(KX_MECH_create_pt_curve_joint(l1_, l2_, 0, at, nullptr), 1);
    // A deleted point gives a tag that names no live object. As the curve of a joint it gets the
    // same code 1 as a missing argument.
    const tag dead = point(4, 4, 4);
    KX_OBJ_delete_object(dead);
    EXPECT_EQ(KX_MECH_create_pt_curve_joint(dead, l2_, 0, at, &out), 1);
    const tag j1 = joint(3, l1_, l2_, p, q), j2 = joint(3, l1_, l2_, q, p);
    EXPECT_EQ(KX_MECH_create_gear_joint(j1, j2, nullptr, nullptr, &out), 6);
    EXPECT_EQ(KX_MECH_create_gear_joint(j1, j2, at, nullptr, nullptr), 6);
    EXPECT_EQ(out, 5u);
    int type = HOST_TYPE_MECH_JOINT;
    tag t = NULL_TAG;
    std::vector<tag> joints;
    // NULL_TAG starts the cycle, and for joints it is also the answer at the end. The joints come
    // in the order they were made, which the comparison with j1 and j2 relies on.
    for (kx6010_(&t, &type, &error); t != NULL_TAG; kx6010_(&t, &type, &error)) joints.push_back(t);
    EXPECT_EQ(joints, (std::vector<tag>{j1, j2}));  // no gear nor point-on-curve joint made
    tag gone = dead;
    kx6009_(&gone);  // a tag of no live object: nothing to log
}

// ---- Links and joints ---------------------------------------------------------------------------

TEST_F(Mech, LinkOfABlockAndItsRefusals) {
    mechanism();
    const tag body = block(200);
    tag link = NULL_TAG;
    // The length of the regenerated list is taken before the call, so that growth afterwards shows
    // the new link was queued for display. Several tests below use the same comparison.
    const std::size_t regenerated = host::display::state().regenerated.size();
    ASSERT_EQ(uc6031("CRANK", 1, &body, &link), 0);
    EXPECT_EQ(ES_ask_entity_color(link), 2);
    int n = 0;
    const unsigned int* objects = nullptr;
    MECH_ask_link_objects(link, &n, &objects);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(objects[0], body);
    EXPECT_GT(host::display::state().regenerated.size(), regenerated);
    int error = -1;
    // kx6003_ answers the number of links of the mechanism: LEFT and RIGHT from the fixture and
    // CRANK from this test.
    EXPECT_EQ(kx6003_(&mech_, &error), 3);  // three links
    EXPECT_EQ(error, 0);

    tag none = NULL_TAG, out = NULL_TAG;
    const tag objs[2] = {body, NULL_TAG};
    // An empty list answers 1 and a NULL_TAG among the objects answers 2. The good body in first
    // place does not save the second call: the whole list has to be valid before a link is made.
    EXPECT_EQ(uc6031("X", 0, &body, &out), 1);
    EXPECT_EQ(uc6031("X", 2, objs, &out), 2);
    EXPECT_EQ(uc6031("X", 1, &none, &out), 2);
    EXPECT_EQ(out, NULL_TAG);
    EXPECT_EQ(kx6003_(&mech_, &error), 3);  // nothing made
}

TEST_F(Mech, RevoluteJointAndItsRefusals) {
    mechanism();
    const double p[3] = {5, 6, 7}, q[3] = {5, 6, 19};
    const tag a = point(5, 6, 7), b = point(5, 6, 19);
    tag j = 99;
    ASSERT_EQ(uc6011(3, "HINGE", 0.0, l1_, l2_, a, b, p, q, &j), 0);
    ASSERT_NE(j, NULL_TAG);
    MECH_joint_record_t r{};
    MECH_ask_joint(j, &r);
    EXPECT_EQ(r.subtype, 3);
    EXPECT_EQ(r.links[0], l1_);
    EXPECT_EQ(r.links[1], l2_);
    EXPECT_EQ(r.origin[0][2], 7.0);
    // The axis is stored as a unit vector: from p to q is (0, 0, 12), which becomes (0, 0, 1). The
    // origin is p itself.
    EXPECT_EQ(r.axis[0][2], 1.0);
    EXPECT_STREQ(r.name, "HINGE");
    EXPECT_EQ(ES_ask_entity_color(j), 7);
    int error = -1, item = 6;
    EXPECT_EQ(kx6014_(&j, &item, &error), 2);  // two smart objects
    item = 4;
    EXPECT_EQ(kx6014_(&j, &item, &error), 2);  // a tag answered as 2
    item = 8;
    // The error is compared for this call because the return value alone could also be an ordinary
    // answer to a valid item.
    kx6014_(&j, &item, &error);
    EXPECT_EQ(error, 2);

    struct Bad {
        int subtype;
        tag l1, l2, pa, pb;
        int result;
    };
    const tag lone = point(0, 0, 0);
    // The result names what was refused: 1 the subtype (3 to 16 are taken), 2 the first link, 3
    // the second link of an odd subtype, 4 a point. The last row has a bad subtype, no first link
    // and a link in place of a point, and answers 4, so the points are checked before the rest.
    for (const Bad& c : {Bad{2, l1_, l2_, a, b, 1}, Bad{17, l1_, l2_, a, b, 1}, Bad{16, NULL_TAG, l2_, a, b, 2},
                         Bad{4, l1_, mech_, a, b, 2}, Bad{5, l1_, NULL_TAG, a, b, 3}, Bad{6, l1_, NULL_TAG, NULL_TAG, b, 4},
                         Bad{3, l1_, l2_, a, l1_, 4}, Bad{2, NULL_TAG, l2_, lone, l1_, 4}}) {
        tag out = 99;
        EXPECT_EQ(uc6011(c.subtype, "J", 0, c.l1, c.l2, c.pa, c.pb, p, q, &out), c.result) << c.subtype;
        EXPECT_EQ(out, NULL_TAG);
    }
    // The ground forms (even subtypes) need no second link; 16 is the last.
    tag g = NULL_TAG;
    EXPECT_EQ(uc6011(16, "G", 0, l1_, NULL_TAG, a, b, p, q, &g), 0);
    EXPECT_NE(g, NULL_TAG);
}

TEST_F(Mech, ItemTextAndValue) {
    mechanism();
    const double p[3] = {0, 0, 0}, q[3] = {0, 0, 1};
    const tag j = joint(7, l1_, l2_, p, q);
    // Item 2 takes the number along with its text and reads back as kind 2. Item 4 below is given
    // 99.0 as well but keeps its text alone, as kind 1. An item never set, such as 3, reads as
    // kind 0 with an empty text.
    EXPECT_EQ(uc6025(j, 2, "DRIVE", 3, 12.75), 0);
    EXPECT_EQ(uc6025(j, 4, "NOTE", 0, 99.0), 0);
    int kind = -1;
    char text[201];
    double value = 0;
    EXPECT_EQ(uc6015(j, 2, &kind, text, &value), 0);
    EXPECT_EQ(kind, 2);
    EXPECT_STREQ(text, "DRIVE");
    EXPECT_EQ(value, 12.75);
    // Set to -1 so that the next reading shows the value is left alone: neither the 12.75 of item
    // 2 nor the 99.0 passed with item 4 may appear.
    value = -1;
    EXPECT_EQ(uc6015(j, 4, &kind, text, &value), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_STREQ(text, "NOTE");
    EXPECT_EQ(value, -1);  // only item 2 carries the value
    EXPECT_EQ(uc6015(j, 3, &kind, text, &value), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_STREQ(text, "");
    // Items run from 1 to 4; these are the numbers just outside on either side.
    for (int item : {0, 5}) {
        EXPECT_EQ(uc6025(j, item, "X", 0, 1), 2) << item;
        EXPECT_EQ(uc6015(j, item, &kind, text, &value), 2) << item;
    }
    // The Fortran form: a blank-padded field, 200 characters kept.
    std::string field(240, 'W');
    int item = 1, extra = 0, error = -1;
    double v = 0;
    tag jt = j;
    // The last argument is the length of the text, which Fortran passes separately because the
    // field has no terminator. Of the 240 characters given, 200 are kept.
    EXPECT_EQ(kx6025_(&jt, &item, field.c_str(), &extra, &v, &error, static_cast<int>(field.size())), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(uc6015(j, 1, &kind, text, &value), 0);
    EXPECT_EQ(std::strlen(text), 200u);
    item = 5;
    kx6025_(&jt, &item, "A   ", &extra, &v, &error, 4);
    EXPECT_EQ(error, 2);
}

// ---- Cycling, mechanism words, deletion ---------------------------------------------------------

TEST_F(Mech, CycleJointsOfTheCurrentMechanismOnly) {
    mechanism();
    const double p[3] = {0, 0, 0}, q[3] = {0, 0, 1};
    const tag j1 = joint(3, l1_, l2_, p, q), j2 = joint(4, l1_, NULL_TAG, p, q);
    tag other = NULL_TAG;
    // Making MECH2 also makes it the current mechanism, so the link and joint that follow belong
    // to it. Moving them above this line would put them into the first mechanism's cycle.
    ASSERT_EQ(uc6001("MECH2", &other), 0);
    const tag l3 = link_of(block(400));
    const tag j3 = joint(6, l3, NULL_TAG, p, q);
    const auto cycle = [](tag m, int type) {
        int error = -1;
        // The cycle runs over the current mechanism's entities, so the mechanism asked for is made
        // current first.
        EXPECT_EQ(kx6002_(&m, &error), 1);
        std::vector<tag> seen;
        tag t = NULL_TAG;
        do {
            kx6010_(&t, &type, &error);
            EXPECT_EQ(error, 0);
            if (t != NULL_TAG) seen.push_back(t);
        } while (t != NULL_TAG && seen.size() < 10);
        // The limit of 10 ends the loop even if the cycle never comes back to NULL_TAG, so such a
        // failure shows as a wrong list and not as a hang.
        return seen;
    };
    EXPECT_EQ(cycle(mech_, HOST_TYPE_MECH_JOINT), (std::vector<tag>{j1, j2}));
    EXPECT_EQ(cycle(other, HOST_TYPE_MECH_JOINT), (std::vector<tag>{j3}));
    EXPECT_EQ(cycle(mech_, HOST_TYPE_MECH_LINK), (std::vector<tag>{l1_, l2_}));

    // Mechanisms: every one; the end gives error 1 and leaves the entity.
    int type = HOST_TYPE_MECHANISM, error = -1;
    tag t = NULL_TAG;
    kx6010_(&t, &type, &error);
    EXPECT_EQ(t, mech_);
    kx6010_(&t, &type, &error);
    EXPECT_EQ(t, other);
    EXPECT_EQ(error, 0);
    kx6010_(&t, &type, &error);
    EXPECT_EQ(t, other);
    EXPECT_EQ(error, 1);
    for (int bad : {89, 84, 100}) {
        type = bad, t = NULL_TAG;
        kx6010_(&t, &type, &error);
        EXPECT_EQ(error, 1) << bad;
    }

    // The mechanism word of any entity; 0 reads as error 2.
    int word = 0, value = 0;
    tag jj = j1;
    // Storing 0 is accepted; it is the reader that then reports 2, with 0 as its return value.
    EXPECT_EQ(kx6008_(&jj, &word, &error), 0);
    EXPECT_EQ(kx6005_(&jj, &value, &error), 0);
    EXPECT_EQ(error, 2);
    tag body = block(700);
    EXPECT_EQ(kx6005_(&body, &value, &error), HOST_TYPE_SOLID);
    EXPECT_EQ(error, 1);

    // Deletion waits for the next update (on the list the caller opened).
    LM_open_list_for_delete();
    kx6009_(&jj);
    EXPECT_EQ(es0001_(&jj), HOST_TYPE_MECH_JOINT);
    UPDATE_do_update();
    EXPECT_EQ(es0001_(&jj), 0);
}

// ---- Valued entities --------------------------------------------------------------------------------

TEST_F(Mech, ValuedEntitiesByKind) {
    mechanism();
    const double p[3] = {0, 0, 0}, q[3] = {0, 0, 1};
    const tag j = joint(3, l1_, l2_, p, q);
    tag c = NULL_TAG, d = NULL_TAG;
    // The kind selects what is kept: 1 the number (4.25 here), 2 the text, 3 the further value.
    // The last number, 7.5 here, is passed whatever the kind.
    ASSERT_EQ(uc6061(l1_, l2_, 1, 1, 4.25, "", 0, 7.5, &c), 0);
    EXPECT_EQ(ES_ask_entity_color(c), 7);
    // The temporary string lives until the end of the full expression, so its characters are still
    // there while uc6091 copies or cuts them. Of the 230 characters, 200 come back.
    ASSERT_EQ(uc6091(2, j, 2, 0, std::string(230, 'T').c_str(), 0, 1.5, &d), 0);
    int kind = 0, word = -1;
    double n = 0, f = -1;
    char text[201];
    EXPECT_EQ(uc6063(c, &kind, &n, text, &f, &word), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(n, 4.25);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(uc6093(d, &kind, &n, text, &f, &word), 0);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(std::strlen(text), 200u);
    EXPECT_EQ(es8518_(&d), 1.5);
    // An edit may change the kind: this entity goes from a number to a further value, and the word
    // 9 is set along with it.
    EXPECT_EQ(uc6066(c, 3, 0, "", 2.125, 9, 8.5), 0);
    EXPECT_EQ(uc6063(c, &kind, &n, text, &f, &word), 0);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(f, 2.125);
    EXPECT_EQ(word, 9);
    EXPECT_EQ(uc6096(d, 1, 6.0, "", 0, 0), 0);
    // uc6096 has no argument for the word that uc6066 takes before its last number, so the word is
    // set through es9034_ and read back by uc6093.
    const int further_word = 4;
    es9034_(&d, &further_word);
    EXPECT_EQ(uc6093(d, &kind, &n, text, &f, &word), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(n, 6.0);
    EXPECT_EQ(word, 4);  // type 99's further word (es9914_)

    // The codes name the refused argument: 1 and 2 the entities or the number beside them, 3 the
    // kind, which runs from 1 to 3. uc6061 takes 1 as the number after its links and refuses 2,
    // while uc6091 takes 2 as its first argument and refuses 1.
    tag out = NULL_TAG;
    EXPECT_EQ(uc6061(l1_, j, 1, 1, 0, "", 0, 0, &out), 1);
    EXPECT_EQ(uc6061(l1_, l2_, 2, 1, 0, "", 0, 0, &out), 2);
    EXPECT_EQ(uc6061(l1_, l2_, 1, 0, 0, "", 0, 0, &out), 3);
    EXPECT_EQ(uc6061(l1_, l2_, 1, 4, 0, "", 0, 0, &out), 3);
    EXPECT_EQ(uc6091(1, j, 1, 0, "", 0, 0, &out), 1);
    EXPECT_EQ(uc6091(2, l1_, 1, 0, "", 0, 0, &out), 2);
    EXPECT_EQ(uc6091(2, j, 4, 0, "", 0, 0, &out), 3);
    EXPECT_EQ(uc6066(c, 0, 0, "", 0, 0, 0), 3);
    EXPECT_EQ(uc6096(d, 4, 0, "", 0, 0), 3);
    EXPECT_EQ(out, NULL_TAG);
}

TEST_F(Mech, LinkObjectsPointsAndMechanismQueries) {
    mechanism();
    const tag b1 = block(300), c1 = line(0, 40, 9, 40), b2 = block(360), c2 = line(0, 50, 7, 50);
    // Curves and bodies alternate, so that the position in this list differs from the position
    // within a kind, which is what kx6036_ counts.
    const tag objs[4] = {c1, b1, c2, b2};
    tag link = NULL_TAG;
    ASSERT_EQ(uc6031("MIXED", 4, objs, &link), 0);
    int bodies = 0, curves = 0, error = -1;
    EXPECT_EQ(kx6035_(&link, &bodies, &curves, &error), 0);
    EXPECT_EQ(bodies, 2);
    EXPECT_EQ(curves, 2);
    struct Nth {
        int kind, index, error;
        tag expected;
    };
    // The index starts at 1 and counts within the kind (1 bodies, 2 curves) in the order given.
    // Kind 1, index 2 is b2, though b2 is fourth in the list. An index of 0 or past the end, or
    // another kind, gives error 2 and leaves the object at 77.
    for (const Nth& n : {Nth{1, 1, 0, b1}, Nth{1, 2, 0, b2}, Nth{2, 2, 0, c2}, Nth{2, 1, 0, c1}, Nth{1, 3, 2, 77},
                         Nth{2, 0, 2, 77}, Nth{3, 1, 2, 77}, Nth{0, 1, 2, 77}}) {
        int kind = n.kind, index = n.index;
        tag object = 77;
        kx6036_(&link, &kind, &index, &object, &error);
        EXPECT_EQ(error, n.error) << n.kind << " " << n.index;
        EXPECT_EQ(object, n.expected) << n.kind << " " << n.index;
    }
    // The joint's points: both of the point type.
    const double p[3] = {0, 0, 0}, q[3] = {0, 0, 1};
    tag j = joint(3, l1_, l2_, p, q), a = point(1, 1, 1), b = point(2, 2, 2), notpoint = c1;
    EXPECT_EQ(kx6022_(&j, &a, &b, &error), 0);
    EXPECT_EQ(error, 0);
    int item = 4;
    EXPECT_EQ(es8608_(&j, &item), a);
    // The first point is good and the second is a line; the return value is the type of the one
    // refused.
    EXPECT_EQ(kx6022_(&j, &a, &notpoint, &error), HOST_TYPE_LINE);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(es8608_(&j, &item), a);
    // The mechanism queries of types 90, 97 and 99.
    tag coupler = NULL_TAG, driver = NULL_TAG, on_link = NULL_TAG;
    ASSERT_EQ(uc6061(l1_, l2_, 1, 1, 2, "", 0, 0, &coupler), 0);
    ASSERT_EQ(uc6091(2, j, 1, 2, "", 0, 0, &driver), 0);
    int kind = 1;
    kx6071_(&link, &kind, &on_link, &error);
    int two = 0;
    // The mechanism's tag comes back as an int, hence the cast. For an entity of another type the
    // same return value holds that type, as the last call below shows, so the error word has to be
    // read before the value is used as a tag.
    EXPECT_EQ(static_cast<tag>(kx6062_(&coupler, &two, &error)), mech_);
    EXPECT_EQ(two, 2);
    EXPECT_EQ(static_cast<tag>(kx6072_(&on_link, &error)), mech_);
    EXPECT_EQ(static_cast<tag>(kx6092_(&driver, &error)), mech_);
    EXPECT_EQ(kx6092_(&coupler, &error), HOST_TYPE_MECH_COUPLER);
    EXPECT_EQ(error, 1);
}

// ---- Further data of joints and links, read back -----------------------------------------------------

TEST_F(Mech, JointDataReadBackAndWords) {
    mechanism();
    int error = -1, flag = 1, count = 0, dword = 0, colours[7] = {2, 7, 7, 7, 2, 7, 7};
    // All nine sizes differ, so the size read back from a joint tells which entry it was taken
    // from.
    double sizes[9] = {2.5, 3.75, 4.125, 5.5, 6.25, 7, 8, 9, 10};
    ASSERT_EQ(kx6007_(&mech_, &flag, &count, &dword, colours, sizes, &error), 0);
    // A screw (subtype 9): its size is entry (9 - 1) / 2 - 1 = 3 of the table; the value is the screw's.
    const double p[3] = {3, 4, 5}, q[3] = {3, 4, 17};
    tag screw = NULL_TAG;
    ASSERT_EQ(uc6011(9, "SCREW", 1.25, l1_, l2_, point(3, 4, 5), point(3, 4, 17), p, q, &screw), 0);
    double data[9];
    EXPECT_EQ(kx6013_(&screw, data, &error), 0);
    EXPECT_EQ(error, 0);
    // In order: the two positions, the size, the value given to uc6011 and the ratio. The size 5.5
    // is sizes[3], and the ratio is 0 because a screw has none.
    const double expected[9] = {3, 4, 5, 3, 4, 17, 5.5, 1.25, 0};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(data[k], expected[k]) << k;
    double origin[3], axis[3], ratio = -1;
    int smart = -1;
    EXPECT_EQ(kx6012_(&screw, origin, axis, &smart, &ratio, &error), 0);
    EXPECT_EQ(origin[2], 5.0);
    EXPECT_EQ(axis[2], 1.0);
    EXPECT_EQ(smart, 2);  // the two points made at its positions
    EXPECT_EQ(ratio, 0.0);
    // A gear hands out its ratio: 30 from the first axis, 10 from the second.
    const double o[3] = {0, 0, 0}, z[3] = {0, 0, 10}, a[3] = {40, 0, 0}, b[3] = {40, 0, 10}, c[3] = {30, 0, 0};
    tag gear = NULL_TAG;
    ASSERT_EQ(KX_MECH_create_gear_joint(joint(3, l1_, l2_, o, z), joint(3, l1_, l2_, a, b), c, nullptr, &gear), 0);
    EXPECT_EQ(kx6012_(&gear, origin, axis, &smart, &ratio, &error), 0);
    EXPECT_DOUBLE_EQ(ratio, 3.0);
    EXPECT_EQ(kx6013_(&gear, data, &error), 0);
    EXPECT_DOUBLE_EQ(data[8], 3.0);
    // The gear's index lacks the further minus one of the screw's: with it, entry 7 would give 9
    // and not 10.
    EXPECT_EQ(data[6], 10.0);  // a gear (17) takes entry (17 - 1) / 2 = 8
    // The mode word: a point-on-curve joint made with the flag has 2, without 0.
    const tag path = line(0, 60, 40, 60);
    // The line has to belong to a link for both joints below; the link itself is not needed again.
    link_of(path, "PATH");
    const double at[3] = {10, 60, 0};
    // The 7 shows that the flag counts as set for a value other than 1 too: the mode is 2 and not
    // a copy of the flag.
    for (int f : {0, 7}) {
        tag pc = NULL_TAG;
        ASSERT_EQ(KX_MECH_create_pt_curve_joint(path, l2_, f, at, &pc), 0);
        EXPECT_EQ(kx6018_(&pc, &error), f ? 2 : 0);
        EXPECT_EQ(error, 0);
    }
    // The two words: 10000 when made; at least 0 (0 taken, -1 refused).
    int words[2] = {};
    MECH_ask_joint_words(screw, words);
    EXPECT_EQ(words[0], 10000);
    struct Words {
        int first, second, error, kept_first, kept_second;
    };
    // A refused pair is refused whole. {-1, 40} and {40, -1} each hold one good word, and both
    // leave 250 and 0 in place; the second shows that the first word is not stored before the
    // second has been checked.
    for (const Words& w : {Words{250, 0, 0, 250, 0}, Words{-1, 40, 2, 250, 0}, Words{40, -1, 2, 250, 0}}) {
        int w1 = w.first, w2 = w.second;
        const std::size_t regenerated = host::display::state().regenerated.size();
        EXPECT_EQ(kx6023_(&screw, &w1, &w2, &error), 0);
        EXPECT_EQ(error, w.error);
        MECH_ask_joint_words(screw, words);
        EXPECT_EQ(words[0], w.kept_first);
        EXPECT_EQ(words[1], w.kept_second);
        // The joint is queued for display again when the words were taken, and not after a
        // refusal.
        EXPECT_EQ(host::display::state().regenerated.size() > regenerated, w.error == 0);
    }
}

TEST_F(Mech, LinkDataReadBackAndEdits) {
    mechanism();
    const tag b = block(300), c = line(0, 40, 9, 40), c2 = line(0, 45, 9, 45);
    const tag objs[3] = {b, c, c2};
    tag link = NULL_TAG;
    ASSERT_EQ(uc6031("MIXED", 3, objs, &link), 0);
    const double p[3] = {0, 0, 0}, q[3] = {0, 0, 1};
    // Two of the three joints have the new link, and two have l1_: the first and the third. The
    // counts of kx6045_ further down depend on this choice.
    joint(3, link, l1_, p, q);
    joint(4, link, NULL_TAG, p, q);
    joint(3, l1_, l2_, p, q);
    int error = -1, mode2 = 2, zero = 0, kind3 = 3;
    tag on = NULL_TAG, item = NULL_TAG, l1 = l1_, no_joint = NULL_TAG;
    ASSERT_EQ((kx6051_(&kind3, &mode2, &no_joint, &link, &l1, &on, &error), error), 0);
    ASSERT_EQ((kx6071_(&link, &zero, &item, &error), error), 0);
    // Mass and mass point, then the fixed word: kx6032_, kx6044_, kx6047_ and the items read them back.
    const tag centre = point(4.5, 10, 5);
    struct Edit {
        double mass;
        tag point;
        int error, found;
        double kept_mass;
        tag kept_point;
    };
    // The last two rows are refused whole: -0.5 is below the limit, and a line is not a point,
    // which answers the line's type. In the last row the mass 3.0 alone would be good, yet 12.5
    // and the old point stay.
    const Edit edits[] = {
        {12.5, centre, 0, 0, 12.5, centre},
        {0.0, NULL_TAG, 0, 0, 0.0, NULL_TAG},  // the limit: no mass, no point
        {12.5, centre, 0, 0, 12.5, centre},
        {-0.5, centre, 2, 0, 12.5, centre},
        {3.0, c, 1, HOST_TYPE_LINE, 12.5, centre},
    };
    for (const Edit& e : edits) {
        double mass = e.mass;
        tag pt = e.point;
        EXPECT_EQ(kx6046_(&link, &mass, &pt, &error), e.found) << e.mass;
        EXPECT_EQ(error, e.error) << e.mass;
        double kept = -1;
        EXPECT_EQ(kx6044_(&link, &kept, &error), 0);
        EXPECT_EQ(kept, e.kept_mass);
        tag m = NULL_TAG, kp = 77;
        int n = 0, fixed = -1;
        // Mechanism, number of objects, fixed word, mass and mass point in one call; the objects
        // are the block and the two lines.
        EXPECT_EQ(kx6032_(&link, &m, &n, &fixed, &kept, &kp, &error), 0);
        EXPECT_EQ(m, mech_);
        EXPECT_EQ(n, 3);
        EXPECT_EQ(fixed, 0);
        EXPECT_EQ(kept, e.kept_mass);
        EXPECT_EQ(kp, e.kept_point);
    }
    // The order matters: 2 and -1 come after 1, so a reading of 1 after each of them shows that
    // the refused value was not stored. The 0 at the end clears the word.
    for (int fixed : {1, 2, -1, 0}) {
        int fx = fixed;
        const std::size_t regenerated = host::display::state().regenerated.size();
        EXPECT_EQ(kx6048_(&link, &fx, &error), 0);
        EXPECT_EQ(error, fixed == 0 || fixed == 1 ? 0 : 2) << fixed;
        EXPECT_EQ(host::display::state().regenerated.size() > regenerated, error == 0) << fixed;
        EXPECT_EQ(kx6047_(&link, &error), fixed == 0 ? 0 : 1) << fixed;
    }
    // The loop above left the word at 0; it is set to 1 again for the item table that follows.
    int fx = 1;
    kx6048_(&link, &fx, &error);
    struct Item {
        int item, answer, error;
    };
    // Item 1 is the mechanism's tag given as an int, and items 2 to 4 agree with the three
    // objects, one body and two curves of the link. 0 and 7 lie outside the range and answer 0
    // with error 2.
    for (const Item& i : {Item{1, static_cast<int>(mech_), 0}, Item{2, 3, 0}, Item{3, 1, 0}, Item{4, 2, 0},
                          Item{5, 1, 0}, Item{6, 2, 0}, Item{0, 0, 2}, Item{7, 0, 2}}) {
        int it = i.item;
        EXPECT_EQ(kx6034_(&link, &it, &error), i.answer) << i.item;
        EXPECT_EQ(error, i.error) << i.item;
    }
    // Joints on the link (two of three) and the entities made on it (a marker between it and l1, an item).
    EXPECT_EQ(kx6045_(&link, &error), 2);
    EXPECT_EQ(kx6045_(&l1, &error), 2);
    EXPECT_EQ(kx6049_(&link, &error), 2);
    tag l2 = l2_;
    EXPECT_EQ(kx6049_(&l2, &error), 0);
    // Moving the marker to l1 and l2 takes it from the link.
    tag none = NULL_TAG;
    EXPECT_EQ(kx6055_(&on, &none, &l1, &l2, &error), 0);
    EXPECT_EQ(error, 0);
    // The one left is the entity kx6071_ made, which stays on the link when the marker moves away.
    EXPECT_EQ(kx6049_(&link, &error), 1);
    EXPECT_EQ(kx6049_(&l2, &error), 1);
}

TEST_F(Mech, ValuesAndReferencesOfEntitiesOnJointsAndLinks) {
    mechanism();
    const double p[3] = {0, 0, 0}, q[3] = {0, 0, 1};
    tag j = joint(3, l1_, l2_, p, q), j2 = joint(5, l1_, l2_, p, q), l1 = l1_, l2 = l2_, none = NULL_TAG;
    int error = -1, one = 1, two = 2, mode1 = 1, six = 6;
    tag marker = NULL_TAG, connector = NULL_TAG, item1 = NULL_TAG, item2 = NULL_TAG;
    ASSERT_EQ((kx6051_(&one, &mode1, &j, &none, &none, &marker, &error), error), 0);
    ASSERT_EQ((kx6081_(&six, &mode1, &j, &none, &none, &connector, &error), error), 0);
    ASSERT_EQ((kx6071_(&l1, &one, &item1, &error), error), 0);
    ASSERT_EQ((kx6071_(&l1, &two, &item2, &error), error), 0);
    // Six values set and read back, on both types; one not finite refused whole.
    using Set = int (*)(tag*, double*, int*);
    struct Six {
        const char* what;
        tag entity;
        Set set, read;
    };
    // The setter stands first in each row. It has the lower number for type 88, kx6052_, and the
    // higher one for type 98, kx6084_.
    for (const Six& s : {Six{"88", marker, kx6052_, kx6053_}, Six{"98", connector, kx6084_, kx6083_}}) {
        SCOPED_TRACE(s.what);
        tag e = s.entity;
        double values[6] = {1.5, -2.25, 3.125, 0, 40, -0.5}, back[6] = {};
        EXPECT_EQ(s.set(&e, values, &error), 0);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(static_cast<tag>(s.read(&e, back, &error)), mech_);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(back[k], values[k]) << k;
        double bad[6] = {9, 9, 9, 9, 9, std::nan("")};
        EXPECT_EQ(s.set(&e, bad, &error), 0);
        EXPECT_EQ(error, 2);
        s.read(&e, back, &error);
        EXPECT_EQ(back[5], -0.5);
    }
    // A connector's kind, mode and joint; moved to another joint, and refused a link for a joint.
    int subtype = 0, mode = 0;
    tag refs[2] = {77, 77};
    EXPECT_EQ(kx6082_(&connector, &subtype, &mode, refs, &error), 0);
    EXPECT_EQ(subtype, 6);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(refs[0], j);
    EXPECT_EQ(refs[1], NULL_TAG);
    const std::size_t regenerated = host::display::state().regenerated.size();
    EXPECT_EQ(kx6086_(&connector, &j2, &none, &none, &error), 0);
    EXPECT_EQ(host::display::state().regenerated.back(), connector);
    EXPECT_GT(host::display::state().regenerated.size(), regenerated);
    // A link in the place of the joint is refused by its type, and the reading below still finds
    // j2. Mode 1 refers to a joint, so the two good links passed along do not help.
    EXPECT_EQ(kx6086_(&connector, &l1, &l1, &l2, &error), HOST_TYPE_MECH_LINK);
    EXPECT_EQ(error, 1);
    kx6082_(&connector, &subtype, &mode, refs, &error);
    EXPECT_EQ(refs[0], j2);
    // The value of a link entity: kind 1 only.
    double value = -1, set = 6.5;
    EXPECT_EQ(kx6073_(&item1, &value, &error), 0);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(kx6074_(&item1, &set, &error), 0);
    EXPECT_EQ(kx6073_(&item1, &value, &error), 0);
    EXPECT_EQ(value, 6.5);
    EXPECT_EQ(error, 0);
    // Kind 2 has no value, so reader and setter both report error 2 here, with 0 as their return
    // value.
    for (Set f : {kx6073_, kx6074_}) {
        EXPECT_EQ(f(&item2, &set, &error), 0);
        EXPECT_EQ(error, 2);
    }
    double inf = INFINITY;
    EXPECT_EQ(kx6074_(&item1, &inf, &error), 0);
    EXPECT_EQ(error, 2);
    kx6073_(&item1, &value, &error);
    EXPECT_EQ(value, 6.5);
}

// ---- Entities on joints and links ----------------------------------------------------------------------

TEST_F(Mech, EntitiesOnJointsAndLinks) {
    mechanism();
    int error = -1;
    // 11, 12 and 13 are each used once, so the colour of a new entity shows which entry of the
    // table it took.
    int flag = 1, count = 0, dword = 0, colours[7] = {2, 7, 11, 12, 13, 7, 7};
    double sizes[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    ASSERT_EQ(kx6007_(&mech_, &flag, &count, &dword, colours, sizes, &error), 0);
    const double p[3] = {0, 0, 0}, q[3] = {0, 0, 1};
    tag j = joint(3, l1_, l2_, p, q), l1 = l1_, l2 = l2_;
    using Maker = int (*)(int*, int*, tag*, tag*, tag*, tag*, int*);
    struct Case {
        const char* what;
        Maker make;
        int kind, mode, error, type, colour;
        bool links_bad;
    };
    // Error 1 is a kind out of range (1 to 5 for kx6051_, 6 to 8 for kx6081_), 2 a mode other than
    // 1 (on a joint) or 2 (between links), 3 a kind that does not go with the mode, 4 a reference
    // of the wrong type. Kind 3, for example, is refused on a joint but was made between links in
    // LinkDataReadBackAndEdits.
    const Case cases[] = {
        {"6051 kind 1 on the joint", kx6051_, 1, 1, 0, HOST_TYPE_MECH_MARKER, 11, false},
        {"6051 kind 5 between links", kx6051_, 5, 2, 0, HOST_TYPE_MECH_MARKER, 11, false},
        {"6051 kind 0", kx6051_, 0, 1, 1, 0, 0, false},
        {"6051 kind 6", kx6051_, 6, 1, 1, 0, 0, false},
        {"6051 mode 3", kx6051_, 1, 3, 2, 0, 0, false},
        {"6051 kind 3 on a joint", kx6051_, 3, 1, 3, 0, 0, false},
        {"6051 kind 2 between links", kx6051_, 2, 2, 3, 0, 0, false},
        {"6051 links that are none", kx6051_, 4, 2, 4, 0, 0, true},
        {"6081 kind 6 on the joint", kx6081_, 6, 1, 0, HOST_TYPE_MECH_CONNECTOR, 12, false},
        {"6081 kind 8 between links", kx6081_, 8, 2, 0, HOST_TYPE_MECH_CONNECTOR, 12, false},
        {"6081 kind 5", kx6081_, 5, 2, 1, 0, 0, false},
        {"6081 kind 9", kx6081_, 9, 2, 1, 0, 0, false},
        {"6081 mode 0", kx6081_, 7, 0, 2, 0, 0, false},
        {"6081 kind 7 on a joint", kx6081_, 7, 1, 3, 0, 0, false},
        {"6081 a joint that is none", kx6081_, 6, 1, 4, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int kind = c.kind, mode = c.mode;
        // For the bad rows link and joint change places, so the reference is of the wrong type
        // whichever mode the row uses: mode 1 finds a link for its joint, mode 2 a joint for its
        // first link.
        tag jj = c.links_bad ? l1_ : j, a = c.links_bad ? j : l1, b = l2, made = 99;
        c.make(&kind, &mode, &jj, &a, &b, &made, &error);
        EXPECT_EQ(error, c.error);
        if (c.error != 0) {
            EXPECT_EQ(made, 99u);
            continue;
        }
        EXPECT_EQ(es0001_(&made), c.type);
        EXPECT_EQ(ES_ask_entity_color(made), c.colour);
        int k = 0, m = 0;
        MECH_ask_kind(made, &k, &m);
        EXPECT_EQ(k, c.kind);
        EXPECT_EQ(m, c.mode);
    }
    // On a link: kinds 0 to 2, the fifth colour.
    for (int kind : {0, 2, -1, 3}) {
        tag made = 99;
        int kk = kind;
        kx6071_(&l1, &kk, &made, &error);
        EXPECT_EQ(error, kind >= 0 && kind <= 2 ? 0 : 2) << kind;
        if (error == 0) {
            EXPECT_EQ(ES_ask_entity_color(made), 13);
            EXPECT_EQ(es9720_(&made), mech_);
        }
    }
    int kk = 1;
    tag made = 99;
    EXPECT_EQ(kx6071_(&j, &kk, &made, &error), HOST_TYPE_MECH_JOINT);
    EXPECT_EQ(error, 1);
}

// ---- Point-on-curve joints ----------------------------------------------------------------------------

TEST_F(Mech, PointOnCurveSubtypes) {
    mechanism();
    const tag in_link = line(0, 0, 40, 0), loose = line(0, 10, 40, 10);
    tag ln = in_link;
    // The same variable is object and output: it goes in as the line and comes back as the link
    // PATH. The last row of the table below uses this link's tag where the others give a curve.
    ASSERT_EQ(uc6031("PATH", 1, &ln, &ln), 0);
    const double pos[3] = {12, 0, 0};
    struct Case {
        tag curve, link;
        int result, subtype;
    };
    // The subtype follows from where the curve belongs: 21 in a link with a second link, 23 in a
    // link without one, 22 a loose curve with a link. A loose curve without a link has nothing to
    // join and answers 2; no curve at all answers 1.
    for (const Case& c : {Case{in_link, l2_, 0, 21}, Case{in_link, NULL_TAG, 0, 23}, Case{loose, l2_, 0, 22},
                          Case{loose, NULL_TAG, 2, 0}, Case{NULL_TAG, l2_, 1, 0}, Case{ln, NULL_TAG, 0, 23}}) {
        tag j = 77;
        EXPECT_EQ(KX_MECH_create_pt_curve_joint(c.curve, c.link, 1, pos, &j), c.result);
        if (c.result != 0) {
            EXPECT_EQ(j, 77u);
            continue;
        }
        MECH_joint_record_t r{};
        MECH_ask_joint(j, &r);
        EXPECT_EQ(r.subtype, c.subtype);
        EXPECT_EQ(r.mode, 2);
        EXPECT_STREQ(r.name, "POINT CURVE");
        EXPECT_EQ(r.position[1][0], 12.0);
        const int item = 7;
        EXPECT_EQ(es8608_(&j, &item), c.curve);
    }
}

// ---- Gear and rack ratios -------------------------------------------------------------------------------

TEST_F(Mech, GearAndRackRatios) {
    struct Geometry {
        const char* what;
        int second;             // subtype of the second joint
        double second_at[3];    // its origin
        double second_dir[3];   // its axis
        double contact[3];
        int subtype;
        double ratio;
    };
    // For gears the ratio is the contact's distance from the first axis over that from the second:
    // 30 / 10 = 3 between the axes, -3 when the contact lies beyond the second axis at 20. A zero
    // second distance gives the fixed 999999999.9. For racks it is the contact's offset from the
    // pinion axis towards the rack: (8, 17.5) gives 17.5 and not its full distance, and -12 lies
    // on the far side.
    const Geometry cases[] = {
        {"external", 3, {40, 0, 0}, {0, 0, 1}, {30, 0, 0}, 17, 3.0},
        {"internal", 3, {20, 0, 0}, {0, 0, 1}, {30, 0, 0}, 17, -3.0},
        {"27 over 13", 4, {40, 0, 0}, {0, 0, 1}, {27, 0, 0}, 17, 27.0 / 13.0},
        {"on the second axis", 3, {40, 0, 0}, {0, 0, 1}, {40, 0, 0}, 17, 999999999.9},
        {"coaxial, no sign test", 3, {0, 0, 5}, {0, 0, 1}, {30, 0, 0}, 17, 1.0},
        {"rack at 25", 5, {0, 25, 0}, {1, 0, 0}, {0, 25, 0}, 19, 25.0},
        {"rack at 17.5", 6, {3, 17.5, 0}, {1, 0, 0}, {8, 17.5, 0}, 19, 17.5},
        {"rack beyond the far side", 5, {0, 25, 0}, {1, 0, 0}, {0, -12, 0}, 19, -12.0},
        {"rack parallel to the axis", 5, {0, 25, 0}, {0, 0, 1}, {0, 25, 0}, 19, 0.0},
    };
    mechanism();
    const double o[3] = {0, 0, 0}, z[3] = {0, 0, 10};
    for (const Geometry& g : cases) {
        SCOPED_TRACE(g.what);
        // Each case has its own pinion. Nine gears on one joint would pass the number of couplings
        // a joint takes, which GearChecks runs into.
        const tag pinion = joint(3, l1_, l2_, o, z);
        double q[3];
        for (int k = 0; k < 3; ++k) q[k] = g.second_at[k] + 10 * g.second_dir[k];
        // Even subtypes are the ground forms, so those rows pass no second link; odd ones need it.
        const tag second = joint(g.second, l1_, g.second % 2 == 1 ? l2_ : NULL_TAG, g.second_at, q);
        tag gear = NULL_TAG;
        const std::size_t regenerated = host::display::state().regenerated.size();
        ASSERT_EQ(KX_MECH_create_gear_joint(pinion, second, g.contact, nullptr, &gear), 0);
        MECH_joint_record_t r{};
        MECH_ask_joint(gear, &r);
        EXPECT_EQ(r.subtype, g.subtype);
        // The ratios are near 1 to 30 except for 999999999.9, where neighbouring doubles lie about
        // 1e-7 apart, so for that row the comparison is in effect exact.
        EXPECT_NEAR(r.ratio, g.ratio, 1e-12);
        EXPECT_STREQ(r.name, g.subtype == 19 ? "RACKPIN" : "GEAR");
        EXPECT_EQ(ES_ask_entity_color(gear), 7);
        EXPECT_EQ(host::display::state().regenerated.back(), gear);
        EXPECT_GT(host::display::state().regenerated.size(), regenerated);
    }
}

TEST_F(Mech, GearChecks) {
    mechanism();
    const double o[3] = {0, 0, 0}, z[3] = {0, 0, 10}, a[3] = {40, 0, 0}, b[3] = {40, 0, 10};
    const double contact[3] = {30, 0, 0};
    const tag r1 = joint(3, l1_, l2_, o, z), r2 = joint(3, l1_, l2_, a, b);
    const tag slider = joint(5, l1_, l2_, a, b), spherical = joint(13, l1_, l2_, a, b);
    tag gear = 55;
    // 6 refuses the first joint and 7 the second. A slider is refused as the first although
    // GearAndRackRatios takes it as the second, so the order of the two joints matters. With two
    // spherical joints the answer is 6: the first is looked at first.
    EXPECT_EQ(KX_MECH_create_gear_joint(slider, r2, contact, nullptr, &gear), 6);
    EXPECT_EQ(KX_MECH_create_gear_joint(r1, spherical, contact, nullptr, &gear), 7);
    EXPECT_EQ(KX_MECH_create_gear_joint(spherical, spherical, contact, nullptr, &gear), 6);
    EXPECT_EQ(KX_MECH_create_gear_joint(r1, l1_, contact, nullptr, &gear), 7);
    EXPECT_EQ(gear, 55u);
    // A joint of another mechanism.
    tag other = NULL_TAG;
    ASSERT_EQ(uc6001("OTHER", &other), 0);
    const tag l3 = link_of(block(600));
    const tag foreign = joint(4, l3, NULL_TAG, a, b);
    int error = 0;
    tag m = mech_;
    // Making OTHER left it current, so the first mechanism is made current again. The foreign
    // joint's subtype 4 is accepted in GearAndRackRatios, which leaves its mechanism as the reason
    // for the refusals.
    kx6002_(&m, &error);
    EXPECT_EQ(KX_MECH_create_gear_joint(r1, foreign, contact, nullptr, &gear), 7);
    EXPECT_EQ(KX_MECH_create_gear_joint(foreign, r2, contact, nullptr, &gear), 6);
    // Four couplings pass, the fifth is refused on the joint that has them.
    for (int i = 0; i < 5; ++i) {
        // The loop makes five gears on r1, each with a new partner, so that r1 alone fills up. The
        // next is refused with 1 where r1 is the first joint and with 2 where it is the second.
        const tag partner = joint(3, l1_, l2_, a, b);
        ASSERT_EQ(KX_MECH_create_gear_joint(r1, partner, contact, nullptr, &gear), 0) << i;
    }
    EXPECT_EQ(KX_MECH_create_gear_joint(r1, r2, contact, nullptr, &gear), 1);
    EXPECT_EQ(KX_MECH_create_gear_joint(r2, r1, contact, nullptr, &gear), 2);
}

// ---- Undo and the part file -------------------------------------------------------------------------------

TEST_F(Mech, UndoTakesTheEntitiesBack) {
    mechanism();
    KX_UNDO_mark_id_t mark = 0;
    // The mark is set after mechanism(), so undo takes back the joint, its item and the gravity,
    // but keeps the mechanism that is read at the end.
    ASSERT_EQ(KX_UNDO_set_mark(1, "before", &mark), 0);
    const double p[3] = {0, 0, 0}, q[3] = {0, 0, 1};
    tag j = joint(3, l1_, l2_, p, q);
    EXPECT_EQ(uc6025(j, 1, "TEXT", 0, 0), 0);
    double g[3] = {1, 2, 3};
    int error = 0;
    EXPECT_EQ(kx6006_(&mech_, g, &error), 0);
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, "before"), 0);
    EXPECT_EQ(es0001_(&j), 0);
    MECH_ask_gravity(mech_, g);
    EXPECT_EQ(g[1], -9814.56);
}

TEST_F(Mech, SaveAndReopen) {
    mechanism();
    const double p[3] = {1, 2, 3}, q[3] = {1, 2, 13};
    // The name has 42 characters and has to come back whole after the file is read.
    const tag j = joint(9, l1_, l2_, p, q, "A JOINT NAME LONGER THAN THIRTY CHARACTERS");
    ASSERT_EQ(uc6025(j, 2, "ITEM TWO", 0, 3.5), 0);
    tag v = NULL_TAG;
    ASSERT_EQ(uc6091(2, j, 2, 0, "SPEED", 0, 4.5, &v), 0);
    // The further data of a link and a joint.
    int err = -1, fixed = 1, w1 = 250, w2 = 30;
    double mass = 7.25;
    tag link = l1_, centre = point(5, 6, 7), jw = j;
    ASSERT_EQ((kx6046_(&link, &mass, &centre, &err), err), 0);
    ASSERT_EQ((kx6048_(&link, &fixed, &err), err), 0);
    ASSERT_EQ((kx6023_(&jw, &w1, &w2, &err), err), 0);
    // Everything that is checked after the restart has to be set before this line.
    ASSERT_EQ(KX_PART_save(), 0);
    restart();
    open(path("mech.prt"));
    int type = HOST_TYPE_MECHANISM, error = -1;
    tag m = NULL_TAG;
    // The tags from before the restart are not used again. Each entity is found by cycling from
    // NULL_TAG, and the values stored with it show that it is the right one.
    kx6010_(&m, &type, &error);
    ASSERT_NE(m, NULL_TAG);
    double g[3];
    MECH_ask_gravity(m, g);
    EXPECT_EQ(g[1], -9814.56);
    // The reopened mechanism is made current before joints, links and the valued entity are
    // cycled, since those cycles run over the current mechanism.
    EXPECT_EQ(kx6002_(&m, &error), 1);
    EXPECT_EQ(kx6003_(&m, &error), 2);
    type = HOST_TYPE_MECH_JOINT;
    tag jj = NULL_TAG;
    kx6010_(&jj, &type, &error);
    ASSERT_NE(jj, NULL_TAG);
    MECH_joint_record_t r{};
    MECH_ask_joint(jj, &r);
    EXPECT_EQ(r.subtype, 9);
    EXPECT_STREQ(r.name, "A JOINT NAME LONGER THAN THIRTY CHARACTERS");
    EXPECT_EQ(r.position[1][2], 13.0);
    int words[2] = {};
    MECH_ask_joint_words(jj, words);
    EXPECT_EQ(words[0], 250);
    EXPECT_EQ(words[1], 30);
    type = HOST_TYPE_MECH_LINK;
    tag ll = NULL_TAG;
    // Links come in the order they were made, so the first is LEFT, the one that was given mass,
    // point and fixed word.
    kx6010_(&ll, &type, &error);
    ASSERT_NE(ll, NULL_TAG);
    tag lm = NULL_TAG, lp = NULL_TAG;
    int lo = 0, lf = 0;
    double lw = 0;
    EXPECT_EQ(kx6032_(&ll, &lm, &lo, &lf, &lw, &lp, &error), 0);
    EXPECT_EQ(lm, m);
    EXPECT_EQ(lf, 1);
    EXPECT_EQ(lw, 7.25);
    // The mass point is checked by its type: a live point must stand behind the tag, whatever
    // number it has in this session.
    EXPECT_EQ(es0001_(&lp), HOST_TYPE_POINT);
    int kind = 0;
    char text[201];
    double value = 0;
    EXPECT_EQ(uc6015(jj, 2, &kind, text, &value), 0);
    EXPECT_STREQ(text, "ITEM TWO");
    EXPECT_EQ(value, 3.5);
    type = HOST_TYPE_MECH_DRIVER;
    tag vv = NULL_TAG;
    kx6010_(&vv, &type, &error);
    ASSERT_NE(vv, NULL_TAG);
    int vk = 0, w = 0;
    double n = 0, f = 0;
    EXPECT_EQ(uc6093(vv, &vk, &n, text, &f, &w), 0);
    EXPECT_STREQ(text, "SPEED");
}

}  // namespace
