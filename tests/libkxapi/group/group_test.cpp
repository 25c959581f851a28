// Groups: creation with members of several types, membership, removal,
// dissolving, and the refusals of each function.
#include <vector>

#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/groups.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "kx_core.h"
#include "kx_group.h"
#include "kx_obj.h"
#include "kx_undo.h"
#include "tests/libkxapi/layer/layer_fixture.h"

namespace {

namespace hc = host::control;
using Groups = PartTest;

// Groups are made from plain objects and from other groups, then read, changed, dissolved and
// undone, with the code of each refusal checked. Most tests compare the result through this
// helper, which reads a group's members in order and frees the array it was given. It frees only
// when the count is positive, because an empty group leaves the caller's pointer as it was, here
// an invalid address. The fixture supplies the objects and the states without a part or a session.
std::vector<tag> members_of(tag group) {
    tag* m = reinterpret_cast<tag*>(0x1);
    int n = -1;
    EXPECT_EQ(KX_GROUP_ask_group_data(group, &m, &n), 0);
    std::vector<tag> out;
    if (n > 0) {
        out.assign(m, m + n);
        KX_free(m);
    }
    return out;
}

TEST_F(Groups, MembersOfSeveralTypes) {
    // The list must come back in this order, so the comparison below checks order as well as
    // membership.
    const std::vector<tag> m = {object(HOST_TYPE_POINT), object(HOST_TYPE_LINE), object(HOST_TYPE_ARC),
                                object(HOST_TYPE_SOLID, HOST_SUBTYPE_EDGE), object(HOST_TYPE_CSYS)};
    tag g = NULL_TAG;
    ASSERT_EQ(KX_GROUP_create_group(m.data(), static_cast<int>(m.size()), &g), 0);
    EXPECT_EQ(members_of(g), m);
    for (tag t : m) {
        tag of = NULL_TAG;
        EXPECT_EQ(KX_GROUP_ask_group_of_tag(t, &of), 0);
        EXPECT_EQ(of, g);
    }
    // A group inside a group.
    const tag loose = object(HOST_TYPE_LINE);
    // Once g is a member, it answers top as its group, while top itself belongs to none and
    // answers NULL_TAG.
    const std::vector<tag> outer = {g, loose};
    tag top = NULL_TAG;
    ASSERT_EQ(KX_GROUP_create_group(outer.data(), 2, &top), 0);
    tag of = NULL_TAG;
    EXPECT_EQ(KX_GROUP_ask_group_of_tag(g, &of), 0);
    EXPECT_EQ(of, top);
    EXPECT_EQ(KX_GROUP_ask_group_of_tag(top, &of), 0);
    EXPECT_EQ(of, NULL_TAG);
}

// A member deleted drops out of its group's list; undoing the deletion
// brings it back in its place.
TEST_F(Groups, DeletedMemberDropsOutUntilUndone) {
    const std::vector<tag> m = {object(HOST_TYPE_POINT), object(HOST_TYPE_LINE), object(HOST_TYPE_ARC)};
    tag g = NULL_TAG;
    ASSERT_EQ(KX_GROUP_create_group(m.data(), 3, &g), 0);
    KX_UNDO_mark_id_t mark = 0;
    // The mark is set after the group exists, so undoing brings back the deleted line without
    // removing the group.
    ASSERT_EQ(KX_UNDO_set_mark(KX_UNDO_visible, "delete", &mark), 0);
    ASSERT_EQ(KX_OBJ_delete_object(m[1]), 0);
    // The middle member is the one deleted, so that its return to the right place can be seen.
    EXPECT_EQ(members_of(g), (std::vector<tag>{m[0], m[2]}));
    ASSERT_EQ(KX_UNDO_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(members_of(g), m);
}

TEST_F(Groups, CreationRefusals) {
    const tag a = object(HOST_TYPE_LINE);
    tag g = 5;
    EXPECT_EQ(KX_GROUP_create_group(nullptr, 1, &g), 1105004);
    EXPECT_EQ(KX_GROUP_create_group(&a, 0, &g), 1105005);
    EXPECT_EQ(KX_GROUP_create_group(&a, -3, &g), 1105005);
    EXPECT_EQ(KX_GROUP_create_group(&a, 1, nullptr), 1105006);
    // None of the refused calls may leave a group behind.
    EXPECT_TRUE(host::objects::objects_of_type(HOST_TYPE_GROUP).empty());
    ASSERT_EQ(KX_GROUP_create_group(&a, 1, &g), 0);
    // A member in a group already: the host's refusal, acknowledged.
    tag second = 5;
    // The object a already belongs to g. Unlike a measuring feature's outputs, the group tag is
    // set to NULL_TAG here, replacing the 5.
    EXPECT_EQ(KX_GROUP_create_group(&a, 1, &second), 660017);
    EXPECT_EQ(second, NULL_TAG);
    EXPECT_EQ(hc::acknowledged_codes(), std::vector<int>{660017});
    EXPECT_EQ(hc::frame_depth(), 0);
    no_part();
    // All three arguments are bad as well, yet the missing work part is what gets reported: it is
    // checked before them.
    EXPECT_EQ(KX_GROUP_create_group(nullptr, 0, nullptr), 1105012);
    fresh();
    // After the reset the missing session is reported, although the arguments are well formed.
    EXPECT_EQ(KX_GROUP_create_group(&a, 1, &g), 1105000);
}

TEST_F(Groups, AddAndRemoveTable) {
    const tag a = object(HOST_TYPE_LINE), b = object(HOST_TYPE_POINT), c = object(HOST_TYPE_ARC);
    const tag view = object(HOST_TYPE_VIEW);
    tag g1 = NULL_TAG, g2 = NULL_TAG;
    ASSERT_EQ(KX_GROUP_create_group(&a, 1, &g1), 0);
    ASSERT_EQ(KX_GROUP_create_group(&c, 1, &g2), 0);
    struct Row {
        const char* what;
        bool add;
        tag member, group;
        int code;
    };
    // The rows share one state and must run in this order. Adding b to g1 succeeds first, which is
    // why its removal from g2 is refused and its removal with no group given then works. The same
    // removal repeated finds b in no group and still answers 0. The member a must stay in g1 until
    // its own removal near the end.
    const Row rows[] = {
        {"add to a line", true, b, a, 1105005},
        {"add to no group", true, b, NULL_TAG, 1105005},
        {"add one that is in a group", true, a, g2, 1105004},
        {"add a view (not groupable)", true, view, g1, 1105004},
        {"add a group to itself", true, g1, g1, 660017},
        {"add", true, b, g1, 0},
        {"remove from the group it is not in", false, b, g2, 1105004},
        {"remove from a line", false, b, a, 1105005},
        {"remove with no group given", false, b, NULL_TAG, 0},
        {"remove again: nothing to do", false, b, NULL_TAG, 0},
        {"remove from its own group", false, a, g1, 0},
        {"remove a dead tag", false, 999999, NULL_TAG, 1105004},
    };
    for (const Row& r : rows)
        EXPECT_EQ(
            r.add ? KX_GROUP_add_member_to_group(r.member, r.group) : KX_GROUP_del_member_from_group(r.member, r.group),
            r.code)
            << r.what;
    // Both a and b have left g1, which stays alive without members. The refused rows left g2 with
    // c alone.
    EXPECT_TRUE(members_of(g1).empty());
    EXPECT_EQ(members_of(g2), std::vector<tag>{c});
}

TEST_F(Groups, AGroupWithoutMembersLeavesTheArrayAlone) {
    const tag a = object(HOST_TYPE_LINE);
    tag g = NULL_TAG;
    ASSERT_EQ(KX_GROUP_create_group(&a, 1, &g), 0);
    // Taking out the only member leaves an empty group and does not dissolve it.
    ASSERT_EQ(KX_GROUP_del_member_from_group(a, g), 0);
    // A recognisable address that is not read: it only shows whether the call writes the pointer.
    // The count goes from 7 to 0 while the pointer stays.
    tag* m = reinterpret_cast<tag*>(0x10);
    int n = 7;
    EXPECT_EQ(KX_GROUP_ask_group_data(g, &m, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(m, reinterpret_cast<tag*>(0x10));
    // The object a is a line, not a group, and is refused as the first argument.
    EXPECT_EQ(KX_GROUP_ask_group_data(a, &m, &n), 1105004);
    EXPECT_EQ(KX_GROUP_ask_group_data(g, nullptr, &n), 1105005);
    EXPECT_EQ(KX_GROUP_ask_group_data(g, &m, nullptr), 1105006);
}

TEST_F(Groups, MembersOutsideTheHostsTypeTableAreNotGroupable) {
    tag g = NULL_TAG;
    const tag a = object(HOST_TYPE_LINE);
    ASSERT_EQ(KX_GROUP_create_group(&a, 1, &g), 0);
    // Values at and past the ends of the type range, such as -1 and 256. Each must be refused with
    // a code instead of being looked up.
    for (int type : {0, 256, 1000, -1}) {
        const tag odd = object(type);
        EXPECT_EQ(KX_GROUP_add_member_to_group(odd, g), 1105004) << type;
    }
    EXPECT_EQ(members_of(g), std::vector<tag>{a});
}

TEST_F(Groups, UngroupTopAndAll) {
    const tag a = object(HOST_TYPE_LINE), b = object(HOST_TYPE_POINT);
    tag inner = NULL_TAG, outer = NULL_TAG;
    ASSERT_EQ(KX_GROUP_create_group(&a, 1, &inner), 0);
    const tag both[] = {inner, b};
    ASSERT_EQ(KX_GROUP_create_group(both, 2, &outer), 0);
    EXPECT_EQ(KX_GROUP_ungroup_top(a), 1105004);
    EXPECT_EQ(KX_GROUP_ungroup_all(NULL_TAG), 1105004);
    // Only the outer group is dissolved. The inner one loses its parent but keeps a as its member.
    ASSERT_EQ(KX_GROUP_ungroup_top(outer), 0);
    EXPECT_FALSE(host::objects::is_alive(outer));
    // Starts at 1 so that the NULL_TAG expected below must have been written by the call.
    tag of = 1;
    EXPECT_EQ(KX_GROUP_ask_group_of_tag(inner, &of), 0);
    EXPECT_EQ(of, NULL_TAG);
    EXPECT_EQ(KX_GROUP_ask_group_of_tag(a, &of), 0);
    EXPECT_EQ(of, inner);  // the group inside stays
    const tag again[] = {inner, b};
    ASSERT_EQ(KX_GROUP_create_group(again, 2, &outer), 0);
    // This time the nested group goes too, so a ends up in no group at all.
    ASSERT_EQ(KX_GROUP_ungroup_all(outer), 0);
    EXPECT_FALSE(host::objects::is_alive(inner));
    EXPECT_EQ(KX_GROUP_ask_group_of_tag(a, &of), 0);
    EXPECT_EQ(of, NULL_TAG);
    EXPECT_EQ(KX_GROUP_ask_group_of_tag(a, nullptr), 1105005);
}

TEST_F(Groups, AFailedReadingFreesItsArray) {
    const tag m[] = {object(HOST_TYPE_LINE), object(HOST_TYPE_POINT)};
    tag g = NULL_TAG;
    ASSERT_EQ(KX_GROUP_create_group(m, 2, &g), 0);
    // Counted after the group is made, so the difference covers the reading alone.
    const std::size_t blocks = hc::live_blocks();
    // The error meets the call while it reads the members. It must hand back a null array and a
    // count of 0 in place of the 5, with its own allocation released.
    hc::raise_on("rm404_", 670004);
    tag* out = nullptr;
    int n = 5;
    EXPECT_EQ(KX_GROUP_ask_group_data(g, &out, &n), 670004);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(hc::live_blocks(), blocks);
}

}  // namespace
