// The group hierarchies of the setup: placement before, after and as the
// last member; an operation's four views; the acceptance test and its
// reasons; look-up by name depth first; roots; undo; and the part file's
// rows of groups and views, which a reader refuses when they disagree.
#include <algorithm>
#include <string>
#include <vector>

#include "host/model/feature/undo.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_groups_test {

namespace ho = host::objects;
namespace pf = host::part_file;

// Fixture for the group tests: it holds the current setup and its root group in each view, and
// offers makers for named objects of four kinds. A made object stands in no group until place() or
// PARAM_place puts it there, so a test builds its own tree below root_.
class CamGroups : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
        setup_ = ptr(SETUP_ask_current_setup());
        // Read after init(), because the roots belong to the setup that is current once the
        // session stands. SETUP_ask_root takes 0 to CAM_VIEW_COUNT - 1 as the view.
        for (int v = 0; v < CAM_VIEW_COUNT; ++v) root_[v] = SETUP_ask_root(setup_, v);
    }
    // A new object from the shipped template (type, subtype, class), named.
    static void* make(const char* type, const char* subtype, OM_class_t c, const char* name) {
        const unsigned int tmpl = OPT_ask_template(opt(), type, subtype, c);
        EXPECT_NE(tmpl, 0u) << subtype;
        // The new object stems from the template, then gets the type names and the template
        // recorded on it. No group is touched here.
        void* made = PARAM_create_object(ptr(tmpl), name);
        CAM_object_set_type_names(made, type, subtype);
        CAM_object_set_template(made, ptr(tmpl));
        return made;
    }
    // The class given here decides which hierarchy takes the object: nctask goes below the program
    // root, ncmthd below the method root and ncgeom below the geometry root. An operation (opr)
    // can stand in a group of each view at once.
    static void* program(const char* name) { return make("mill_planar", "PROGRAM", cls().nctask, name); }
    static void* method(const char* name) { return make("mill_planar", "MILL_ROUGH", cls().ncmthd, name); }
    static void* geometry(const char* name) { return make("mill_planar", "MCS", cls().ncgeom, name); }
    static void* operation(const char* name) { return make("mill_planar", "PLANAR_MILL", cls().opr, name); }
    static unsigned int tag_of(const void* p) { return OM_ask_object_tag(p); }
    // The names of an object's members, in order.
    static std::vector<std::string> names(const void* group) {
        // Starts at -1 so that the loop runs zero times if the call leaves the count alone. The
        // member array belongs to the caller: the names are copied out first, then the array is
        // released.
        int n = -1;
        void** members = nullptr;
        NCGRP_ask_members(group, &n, &members);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(ho::require(tag_of(members[i])).name.str());
        CMEM_private_delete_object(members, __LINE__, "groups_test");
        return out;
    }
    // Code 2 appends the object as the last member of the target, which needs no reference group.
    // ASSERT_EQ requires a function returning void, and on failure it ends this helper, not the
    // test that called it.
    static void place(void* object, void* group) { ASSERT_EQ(PARAM_place(object, group, 2, nullptr), 1); }

    void* setup_ = nullptr;
    // Indexed by view number: program, method, geometry, machine tool.
    void* root_[CAM_VIEW_COUNT] = {};
};

// Checks the starting state the other tests build on: four named roots, and objects that have no
// parent in a view until they are placed.
TEST_F(CamGroups, TheSetupHasARootPerViewAndNewObjectsStandNowhere) {
    // In the order of the view numbers, since the loop uses one index for both the name and root_.
    const char* roots[CAM_VIEW_COUNT] = {"NC_PROGRAM", "METHOD", "GEOMETRY", "GENERIC_MACHINE"};
    for (int v = 0; v < CAM_VIEW_COUNT; ++v) {
        ASSERT_NE(root_[v], nullptr);
        EXPECT_EQ(ho::require(tag_of(root_[v])).name.str(), roots[v]);
        EXPECT_EQ(NCGRP_ask_view(root_[v]), v);
        EXPECT_EQ(NCGRP_ask_root(root_[v]), root_[v]);
        // A fresh root already holds the group NONE, so the member lists expected of a root
        // further down begin with it.
        EXPECT_EQ(names(root_[v]), std::vector<std::string>{"NONE"});
    }
    // CAM_VIEW_COUNT is the first number past the last view. A bad view number and an object of
    // the wrong class raise different codes.
    EXPECT_EQ(raised([&] { SETUP_ask_root(setup_, CAM_VIEW_COUNT); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { SETUP_ask_root(root_[0], 0); }), HOST_ERR_WRONG_CLASS);
    void* op = operation("OP");
    for (int v = 0; v < CAM_VIEW_COUNT; ++v) EXPECT_EQ(OPR_ask_parent_in_view(op, v), nullptr);
    EXPECT_EQ(raised([&] { OPR_ask_parent_in_view(op, -1); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { OPR_ask_parent_in_view(root_[0], 0); }), HOST_ERR_WRONG_CLASS);
    // A group that was never placed has no root, which is a plain null answer; asking an operation
    // for its root raises instead.
    EXPECT_EQ(NCGRP_ask_root(program("LOOSE")), nullptr);
    EXPECT_EQ(raised([&] { NCGRP_ask_root(op); }), HOST_ERR_WRONG_CLASS);
    // Groups and operations are parameter objects; the setup is not.
    for (OM_class_t c : {cls().opr, cls().mmcop, cls().ncgrp, cls().nctask, cls().ncgeom})
        EXPECT_TRUE(ho::is_subclass(c, cls().param));
    EXPECT_FALSE(ho::is_subclass(cls().setup, cls().param));
}

// Follows one set of objects through a chain of moves, so each expected list depends on the
// placements before it.
TEST_F(CamGroups, PlacementOrdersMembersAndMovesAnOperationInOneViewOnly) {
    void* p1 = program("P1");
    void* p2 = program("P2");
    void* rough = method("ROUGH");
    void* a = operation("A");
    void* b = operation("B");
    void* c = operation("C");
    place(p1, root_[CAM_VIEW_PROGRAM]);
    place(p2, root_[CAM_VIEW_PROGRAM]);
    place(rough, root_[CAM_VIEW_METHOD]);
    place(a, p1);
    place(b, p1);
    // Before (0) and after (1) a reference member.
    ASSERT_EQ(PARAM_place(c, a, 1, p1), 1);
    EXPECT_EQ(names(p1), (std::vector<std::string>{"A", "C", "B"}));
    // B is already in P1, so this is a move within one list: A, C, B without B is A, C, and B
    // before A gives B, A, C.
    ASSERT_EQ(PARAM_place(b, a, 0, p1), 1);
    EXPECT_EQ(names(p1), (std::vector<std::string>{"B", "A", "C"}));
    // A move towards the end must find its place after the object is taken out. In B, A, C the
    // slot after C is 3, but once B is gone the list has two members and the slot is 2.
    ASSERT_EQ(PARAM_place(b, c, 1, p1), 1);
    EXPECT_EQ(names(p1), (std::vector<std::string>{"A", "C", "B"}));
    // Beside itself: done, nothing moves.
    ASSERT_EQ(PARAM_place(c, c, 0, p1), 1);
    EXPECT_EQ(names(p1), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(names(root_[CAM_VIEW_PROGRAM]), (std::vector<std::string>{"NONE", "P1", "P2"}));

    // A's method, then a move between programs: the method stays.
    place(a, rough);
    EXPECT_EQ(OPR_ask_parent_in_view(a, CAM_VIEW_PROGRAM), p1);
    EXPECT_EQ(OPR_ask_parent_in_view(a, CAM_VIEW_METHOD), rough);
    // The target's hierarchy decides which view changes. P2 is a program group, so A leaves P1 and
    // joins P2, while its place in ROUGH stays as it was.
    ASSERT_EQ(PARAM_place(a, p2, 2, nullptr), 1);
    EXPECT_EQ(names(p1), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(names(p2), std::vector<std::string>{"A"});
    EXPECT_EQ(OPR_ask_parent_in_view(a, CAM_VIEW_PROGRAM), p2);
    EXPECT_EQ(OPR_ask_parent_in_view(a, CAM_VIEW_METHOD), rough);
    EXPECT_EQ(OPR_ask_parent_in_view(a, CAM_VIEW_GEOMETRY), nullptr);
    EXPECT_EQ(names(rough), std::vector<std::string>{"A"});

    // A group moved between groups of its hierarchy leaves the old one.
    ASSERT_EQ(PARAM_place(p2, p1, 2, nullptr), 1);
    EXPECT_EQ(names(root_[CAM_VIEW_PROGRAM]), (std::vector<std::string>{"NONE", "P1"}));
    EXPECT_EQ(names(p1), (std::vector<std::string>{"C", "B", "P2"}));
    // P2 now reaches the program root through P1, so the root is found by going up more than one
    // step.
    EXPECT_EQ(NCGRP_ask_root(p2), root_[CAM_VIEW_PROGRAM]);
}

// A placement that the rules forbid returns 0 and leaves the rows alone, while a malformed call
// (unknown code, missing pointer) raises. The two groups of checks below keep these apart.
TEST_F(CamGroups, RefusedPlacementsChangeNothing) {
    void* p1 = program("P1");
    void* p2 = program("P2");
    void* a = operation("A");
    void* b = operation("B");
    place(p1, root_[CAM_VIEW_PROGRAM]);
    place(p2, p1);
    place(a, p1);
    // The whole row is kept, so a refused call that had changed P1's parent or its members halfway
    // would show in the comparison.
    const host::cam::Row p1_before = row(tag_of(p1));
    struct Case {
        const char* what;
        void *object, *target;
        int code;
        void* group;
    };
    // Codes 0 and 1 name a reference member plus the group it should be in; code 2 names the group
    // itself and leaves the last argument null.
    const Case cases[] = {
        {"a reference that is no member", b, a, 0, p2},
        {"a reference of another group", b, p2, 1, root_[CAM_VIEW_PROGRAM]},
        {"a group under a group below it", p1, p2, 2, nullptr},
        {"a group under itself", p1, p1, 2, nullptr},
        {"a program in a method group", p2, root_[CAM_VIEW_METHOD], 2, nullptr},
        {"a root moved", root_[CAM_VIEW_PROGRAM], p1, 2, nullptr},
        {"into an operation", b, a, 2, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PARAM_place(c.object, c.target, c.code, c.group), 0) << c.what;
        EXPECT_EQ(row(tag_of(p1)), p1_before) << c.what;
    }
    // B was never placed, so a refused case that had set its program parent without listing it
    // would be caught here.
    EXPECT_EQ(OPR_ask_parent_in_view(b, CAM_VIEW_PROGRAM), nullptr);
    // The valid codes are 0, 1 and 2; the numbers on either side of them raise.
    for (int code : {-1, 3}) EXPECT_EQ(raised([&] { PARAM_place(b, p1, code, p1); }), HOST_ERR_BAD_ARGUMENT) << code;
    // With code 1 the group of the reference must be given; it is not worked out from the
    // reference.
    EXPECT_EQ(raised([&] { PARAM_place(b, a, 1, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { PARAM_place(b, nullptr, 2, nullptr); }), HOST_ERR_NULL_ARGUMENT);
}

TEST_F(CamGroups, TheAcceptanceTestWritesItsReason) {
    void* prog = program("PROG");
    void* sub = program("SUB");
    void* meth = method("METH");
    void* geom = geometry("GEOM");
    void* op = operation("OP");
    place(prog, root_[CAM_VIEW_PROGRAM]);
    place(sub, prog);
    // A template of the very class that a program group takes, so its refusal below rests on its
    // being a template and not on its class.
    const unsigned int tmpl = OPT_ask_template(opt(), "mill_planar", "PROGRAM", cls().nctask);
    struct Case {
        const char* what;
        void *group, *object;
        int reason;
    };
    // Several refusals could share a cause, so the reason is checked too: PROG offered to SUB is
    // of the right kind and fails because SUB already stands below PROG.
    const Case cases[] = {
        {"a program group takes a program group", root_[CAM_VIEW_PROGRAM], sub, NCGRP_ACCEPTED},
        {"and an operation", prog, op, NCGRP_ACCEPTED},
        {"a method group a method group", root_[CAM_VIEW_METHOD], meth, NCGRP_ACCEPTED},
        {"a geometry group an operation", geom, op, NCGRP_ACCEPTED},
        {"the null group takes an operation", ptr(row(tag_of(root_[CAM_VIEW_METHOD])).members[0]), op,
         NCGRP_ACCEPTED},
        {"a program group no method group", prog, meth, NCGRP_WRONG_KIND},
        {"a geometry group no program group", geom, sub, NCGRP_WRONG_KIND},
        {"no template", prog, ptr(tmpl), NCGRP_WRONG_KIND},
        {"not itself", sub, sub, NCGRP_UNDER_ITSELF},
        {"not a group above it", sub, prog, NCGRP_UNDER_ITSELF},
        {"no root", prog, root_[CAM_VIEW_PROGRAM], NCGRP_ROOT},
        {"an operation takes nothing", op, sub, NCGRP_NOT_A_GROUP},
        {"the setup is no group", setup_, sub, NCGRP_NOT_A_GROUP},
    };
    for (const Case& c : cases) {
        // Filled with values that no expected answer has, so an accepted case must really write
        // its reason and clear the text.
        NCGRP_accept_detail_t detail{-1, "x"};
        EXPECT_EQ(NCGRP_can_accept(c.group, c.object, &detail), c.reason == NCGRP_ACCEPTED ? 1 : 0) << c.what;
        EXPECT_EQ(detail.reason, c.reason) << c.what;
        EXPECT_EQ(detail.text[0] == '\0', c.reason == NCGRP_ACCEPTED) << c.what << ": " << detail.text;
    }
    // The detail is optional; a null one still gives the answer. The object is not optional.
    EXPECT_EQ(NCGRP_can_accept(prog, meth, nullptr), 0);
    EXPECT_EQ(raised([&] { NCGRP_can_accept(prog, nullptr, nullptr); }), HOST_ERR_NULL_ARGUMENT);

    // An object of another part.
    const unsigned int other = host::parts::create("other.prt");
    CONTEXT_set_work_part(other);
    init();
    // Made while the other part is the work part, so it belongs there. The work part is then
    // switched back and PROG is asked to take it.
    void* foreign = program("FOREIGN");
    CONTEXT_set_work_part(part_);
    NCGRP_accept_detail_t detail{};
    EXPECT_EQ(NCGRP_can_accept(prog, foreign, &detail), 0);
    EXPECT_EQ(detail.reason, NCGRP_OTHER_PART);
}

TEST_F(CamGroups, ObjectsByNameAreFoundDepthFirstBelowTheGroup) {
    // PROG: [A: [TWIN (an operation)], twin (a group)]; "twin" found first
    // under A, a breadth-first search would find the second.
    void* prog = program("PROG");
    void* a = program("A");
    void* deep = operation("TWIN");
    void* shallow = program("twin");
    // The order of these placements matters: A comes before the group twin in PROG, so a
    // depth-first walk enters A and meets the operation TWIN first.
    place(prog, root_[CAM_VIEW_PROGRAM]);
    place(a, prog);
    place(deep, a);
    place(shallow, prog);
    // Names compare without regard to case, so "Twin" fits both TWIN and twin and the walk order
    // alone decides between them.
    EXPECT_EQ(NCGRP_ask_object_of_name(prog, "Twin"), deep);
    EXPECT_EQ(NCGRP_ask_object_of_name(root_[CAM_VIEW_PROGRAM], "twin"), deep);
    EXPECT_EQ(NCGRP_ask_object_of_name(prog, "a"), a);
    // The group itself is not looked at; nor are other hierarchies.
    EXPECT_EQ(NCGRP_ask_object_of_name(prog, "PROG"), nullptr);
    EXPECT_EQ(NCGRP_ask_object_of_name(root_[CAM_VIEW_METHOD], "TWIN"), nullptr);
    // The whole name must match, so a longer name finds nothing, and neither does an empty one.
    // Both answer null without raising.
    EXPECT_EQ(NCGRP_ask_object_of_name(prog, "TWINS"), nullptr);
    EXPECT_EQ(NCGRP_ask_object_of_name(prog, ""), nullptr);
    EXPECT_EQ(raised([&] { NCGRP_ask_object_of_name(prog, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(raised([&] { NCGRP_ask_object_of_name(deep, "A"); }), HOST_ERR_WRONG_CLASS);
}

TEST_F(CamGroups, UndoTakesPlacementsBack) {
    void* p1 = program("P1");
    void* op = operation("OP");
    place(p1, root_[CAM_VIEW_PROGRAM]);
    place(op, p1);
    int status = 0;
    const unsigned int mark = UNDO_JQ_set_mark(1, "move", &status);
    ASSERT_EQ(status, 0);
    // Two placements after the mark, one in the program view that replaces P1 and one in the
    // geometry view that had no parent. The undo has to restore the old parent in the first and
    // null in the second.
    place(op, root_[CAM_VIEW_PROGRAM]);
    place(op, root_[CAM_VIEW_GEOMETRY]);
    // Shows that the move took effect, so that the checks after the undo mean something.
    EXPECT_EQ(names(p1), std::vector<std::string>{});
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(names(p1), std::vector<std::string>{"OP"});
    EXPECT_EQ(names(root_[CAM_VIEW_PROGRAM]), (std::vector<std::string>{"NONE", "P1"}));
    EXPECT_EQ(OPR_ask_parent_in_view(op, CAM_VIEW_PROGRAM), p1);
    EXPECT_EQ(OPR_ask_parent_in_view(op, CAM_VIEW_GEOMETRY), nullptr);
}

TEST_F(CamGroups, MemberListsLeaveOutTheDead) {
    void* p1 = program("P1");
    void* a = operation("A");
    void* b = operation("B");
    place(a, p1);
    place(b, p1);
    // Destroyed directly, without first being taken out of P1. The member list must pass over the
    // dead object instead of handing out a pointer to it.
    ho::destroy(tag_of(a));
    EXPECT_EQ(names(p1), std::vector<std::string>{"B"});
    int n = -1;
    // A non-null start value, so that the null expected below can only come from the call. An
    // operation is no group, and here that gives an empty list and not an error.
    void** members = reinterpret_cast<void**>(&n);
    NCGRP_ask_members(b, &n, &members);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(members, nullptr);
}

// ---- The part file ------------------------------------------------------------

class CamGroupsFile : public CamGroups {
protected:
    // Encodes the part and decodes the result again, so the tests work on what the file format
    // carries and not on the live rows.
    static pf::Image saved(unsigned int part) {
        pf::Image image;
        EXPECT_EQ(pf::decode(pf::encode(part, nullptr, true), image), 0);
        return image;
    }
    // Looks an object up by name within one part. The reopened part lives beside the original,
    // which has objects of the same names, so the part must be given.
    static unsigned int named(unsigned int part, const char* name) {
        return ho::next_named(part, name, 0, [](const ho::Object& o) { return host::cam::is_tagged_class(o.cls); });
    }
};

TEST_F(CamGroupsFile, SavedGroupsMembersAndViewsComeBack) {
    void* p1 = program("P1");
    void* p2 = program("P2");
    void* meth = method("METH");
    void* a = operation("A");
    void* b = operation("B");
    place(p1, root_[CAM_VIEW_PROGRAM]);
    place(p2, p1);
    place(meth, root_[CAM_VIEW_METHOD]);
    // B goes in before A although A was made first, so the list P2, B, A can only come back right
    // if the member order itself was saved.
    place(b, p1);
    place(a, p1);
    place(a, meth);
    int code = 0;
    const unsigned int part = pf::apply(saved(part_), "reopened.prt", &code);
    ASSERT_EQ(code, 0);
    CONTEXT_set_work_part(part);
    void* p1_again = ptr(named(part, "P1"));
    void* a_again = ptr(named(part, "A"));
    EXPECT_EQ(names(p1_again), (std::vector<std::string>{"P2", "B", "A"}));
    EXPECT_EQ(OPR_ask_parent_in_view(a_again, CAM_VIEW_PROGRAM), p1_again);
    EXPECT_EQ(OPR_ask_parent_in_view(a_again, CAM_VIEW_METHOD), ptr(named(part, "METH")));
    EXPECT_EQ(OPR_ask_parent_in_view(a_again, CAM_VIEW_GEOMETRY), nullptr);
    EXPECT_EQ(NCGRP_ask_root(ptr(named(part, "P2"))), SETUP_ask_root(ptr(SETUP_ask_current_setup()), 0));
}

// Parent and member list record the same link from two sides. Each case breaks the rows, saves
// them, and expects the reader to refuse the file and leave no object behind.
TEST_F(CamGroupsFile, RowsThatDisagreeMakeTheFileCorrupt) {
    const unsigned int p1 = tag_of(program("P1"));
    const unsigned int p2 = tag_of(program("P2"));
    const unsigned int meth = tag_of(method("METH"));
    const unsigned int op = tag_of(operation("OP"));
    const unsigned int root = tag_of(root_[CAM_VIEW_PROGRAM]);
    place(ptr(p1), ptr(root));
    place(ptr(p2), ptr(p1));
    place(ptr(op), ptr(p1));
    struct Case {
        const char* what;
        void (*spoil)(unsigned int p1, unsigned int p2, unsigned int meth, unsigned int op, unsigned int root);
    };
    using host::cam::edit_row;
    // The rows are edited directly because PARAM_place keeps both sides in step and refuses wrong
    // kinds and loops.
    const Case cases[] = {
        {"an operation listed without its parent", [](auto, auto, auto, auto op, auto) { edit_row(op).views[0] = 0; }},
        {"an operation's parent that does not list it",
         [](auto p1, auto, auto, auto, auto) { edit_row(p1).members.pop_back(); }},
        {"a member listed twice", [](auto p1, auto p2, auto, auto, auto) { edit_row(p1).members.push_back(p2); }},
        {"a group's parent that is another", [](auto, auto p2, auto, auto, auto root) { edit_row(p2).parent = root; }},
        {"a method group in a program group",
         [](auto p1, auto, auto meth, auto, auto) {
             // Both sides of the link agree here, so the kinds of the two groups are all that is
             // wrong.
             edit_row(p1).members.push_back(meth);
             edit_row(meth).parent = p1;
         }},
        {"a loop of parents",
         [](auto p1, auto p2, auto, auto, auto root) {
             // P1 leaves the root and goes under P2, which is already under P1. Each parent and
             // member list still agrees with the other, so comparing the two sides finds nothing;
             // the loop shows only when the parents are followed upwards.
             auto& r = edit_row(root).members;
             r.erase(std::find(r.begin(), r.end(), p1));
             edit_row(p1).parent = p2;
             edit_row(p2).members.push_back(p1);
         }},
    };
    for (const Case& c : cases) {
        int status = 0;
        const unsigned int mark = UNDO_JQ_set_mark(1, "spoil", &status);
        c.spoil(p1, p2, meth, op, root);
        // Saved before the undo, since the image must carry the spoilt rows. The undo then gives
        // the next case a sound part.
        const pf::Image image = saved(part_);
        ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
        // Counted after the undo and just before the read, so a difference can only come from
        // objects that the refused read left behind.
        const std::size_t live = ho::live_objects().size();
        int code = 0;
        EXPECT_EQ(pf::apply(image, "spoilt.prt", &code), 0u) << c.what;
        EXPECT_EQ(code, PART_ERR_CORRUPT) << c.what;
        EXPECT_EQ(ho::live_objects().size(), live) << c.what;
    }
    // The sound file reads.
    int code = 0;
    // This also shows that the undos put the rows back, since a leftover from one of the cases
    // would make this read fail too.
    EXPECT_NE(pf::apply(saved(part_), "sound.prt", &code), 0u);
    EXPECT_EQ(code, 0);
}

}  // namespace cam_groups_test
