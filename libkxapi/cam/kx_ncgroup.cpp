// Manufacturing groups and their members: the group tests, look-ups by
// name and root, the member lists, placement of members, the walk over
// the members below a group, and the creators of programs, geometry groups
// and methods.
#include <algorithm>
#include <memory>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "kx_ncgroup.h"
#include "libkxapi/cam/cam_kx_utils.h"

namespace kx::cam {
namespace {

// Answers questions about manufacturing groups and changes their membership by turning tags into
// host objects, calling the host's group and placement routines, and turning the resulting objects
// back into tags. Each export gives kx::frame an argument check, a step that prepares its outputs,
// and the work itself. Work that places, creates or walks objects also runs inside
// kx::undo_bracket, and the bracket's status becomes the status of the call. Host member lists are
// held in MemberList, so an error raised halfway still gives them back.
constexpr const char* kModule = "kx_ncgroup";
constexpr int kNotInserted = KX_NCGROUP_ERR_NOT_INSERTED;

// The class checks of this module (cam_kx_utils), naming it.
constexpr ClassName kGroup{"NCGRP_c", "NCGRP"};
constexpr ClassName kParam{"PARAM_c", "PARAM"};

// Used where several tags come in: the callers run check_tag on all of them first and only then
// resolve each one here. `checked` serves the exports that resolve a single tag, with no separate
// check_tag before it.
void* object_here(tag t, const ClassName& cls, int line) { return kx::cam::object_of_class(t, cls, kModule, line); }
void* checked(tag t, const ClassName& cls, int line) { return kx::cam::checked_object(t, cls, kModule, line); }
tag answer_tag(void* object, int line) { return kx::cam::tag_of_answer(object, kModule, line); }

// The host's list of an object's members, given back on every way out.
struct MemberList {
    // Count and pointer start as an empty list, so the loops over it do nothing unless the host
    // fills them in.
    int count = 0;
    void** members = nullptr;
    explicit MemberList(void* object) { NCGRP_ask_members(object, &count, &members); }
    // A copy would hold the same array, and its destructor would give that array back a second
    // time.
    MemberList(const MemberList&) = delete;
    MemberList& operator=(const MemberList&) = delete;
    ~MemberList() {
        // Only the array is given back; the objects it points to are left alone.
        if (members) release([p = members] { CMEM_private_delete_object(p, __LINE__, "kx_ncgroup"); });
    }
};

// The members of a group as tags, in order.
std::vector<tag> member_tags(void* group, int line) {
    // Held by a local object because answer_tag can raise in the loop below, and the host's array
    // must be released then too.
    MemberList list(group);
    std::vector<tag> out;
    // A negative count is taken as 0; cast directly to size_t it would become a huge number and
    // reserve would throw.
    out.reserve(static_cast<std::size_t>(list.count > 0 ? list.count : 0));
    for (int i = 0; i < list.count; ++i) out.push_back(answer_tag(list.members[i], line));
    return out;
}

// The walk of KX_NCGROUP_cycle_members: depth first, a member before its
// own members; a false answer of the routine ends the level it was given
// a member of (that member's members included) and the walk goes on one
// level up. Each group's list is asked once, when its level begins. The
// levels are kept on a stack of their own, so that deep hierarchies do not
// deepen the call stack.
void walk_group_members(void* group, KX_NCGROUP_cycle_routine_t routine, void* user_data) {
    // One group on the path being walked: its member list and the index of the next member to
    // visit. Destroying a level gives its list back.
    struct Level {
        MemberList list;
        int next = 0;
        explicit Level(void* g) : list(g) {}
    };
    // Levels sit behind unique_ptr because MemberList can be neither copied nor moved, which a
    // vector of plain levels would need when it grows.
    std::vector<std::unique_ptr<Level>> levels;
    levels.push_back(std::make_unique<Level>(group));
    // Looked up once per walk, as every member visited is tested against it.
    const OM_class_t tagged = OM_ask_class_of_name("OM_tagged_object_c");
    while (!levels.empty()) {
        Level& level = *levels.back();
        // The level is used up, or was empty from the start. The pop destroys what `level` refers
        // to, so the loop must start over without touching it again.
        if (level.next >= level.list.count) {
            levels.pop_back();
            continue;
        }
        // The index moves on before the routine is called, so when the walk comes back to this
        // level it continues with the next sibling.
        void* member = level.list.members[level.next++];
        if (!OM_is_subclass(OM_ask_object_class(member), tagged))
            ERROR_raise(kModule, __LINE__, kNotTagged, "Object 0x%p is not a tagged object", member);
        // Example: the group holds A, B and C, and A holds A1 and A2. With true answers
        // throughout, the order is A, A1, A2, B, C. False at A1 skips A2 and goes on with B; false
        // at A drops the first level, so nothing more is visited and the walk ends without an
        // error.
        if (!call_user(routine, OM_ask_object_tag(member), user_data)) {
            levels.pop_back();
            continue;
        }
        // Pushed for every accepted member, even one without members of its own: its level has
        // count 0 and is popped on the next pass.
        levels.push_back(std::make_unique<Level>(member));
    }
}

// Places the object (the host's placement operation); a refusal raises
// 1845005.
void place(tag object, tag group, void* object_p, void* target_p, int code, void* group_p, int line) {
    // The tags serve only the message; the host works on the pointers. KX_NCGROUP_accept_member
    // passes code 2 with the group as target and no group_p, while KX_NCGROUP_insert_member passes
    // its position as the code, the reference as target and the group last.
    if (!PARAM_place(object_p, target_p, code, group_p))
        ERROR_raise(kModule, line, kNotInserted, "Can not insert tag %d into member list of tag %d",
                    static_cast<int>(object), static_cast<int>(group));
}

// The three creators: a group of `kind` made from its template, placed
// nowhere.
int create_group(const char* log_name, int kind, const char* type_name, const char* subtype_name, tag* new_group) {
    return frame(
        full(log_name), before_check([&] { return required(new_group, type_name, subtype_name); }), [] { return 0; },
        [&] {
            // The new tag is kept here until the bracket has reported success, so a failed
            // creation leaves the caller's *new_group as it was.
            tag made = NULL_TAG;
            const int st = undo_bracket(
                mark(log_name), [&] { made = create_object_from_template(type_name, subtype_name, kind); });
            if (st == 0) *new_group = made;
            return st;
        });
}

}  // namespace
}  // namespace kx::cam

namespace kc = kx::cam;

KXAPI int KX_NCGROUP_is_group(tag object, logical* is_group) {
    return kx::frame(
        kc::full("KX_NCGROUP_is_group"), kx::before_check([&] { return kc::required(is_group); }), [] { return 0; },
        [&] {
            // Any live object of the host passes (a body too): the question
            // is asked of every object, and only a tag of no object is
            // refused.
            void* p = object == NULL_TAG ? nullptr : TAG_ask_pointer_of_tag(object);
            // NULL_TAG never reaches the host's look-up; it ends in the same error as a tag that
            // resolves to no object.
            if (!p) ERROR_raise(kc::kModule, __LINE__, kc::kNotATag, "Integer %d is not a tag", static_cast<int>(object));
            // The class is compared by the host's class name, and subclasses of it count as
            // groups.
            const bool answer = OM_is_subclass(OM_ask_object_class(p), OM_ask_class_of_name(kc::kGroup.host)) != 0;
            *is_group = answer ? 1 : 0;
            return 0;
        });
}

KXAPI int KX_NCGROUP_ask_object_of_name(tag group, const char* name, tag* object) {
    return kx::frame(
        kc::full("KX_NCGROUP_ask_object_of_name"), kx::before_check([&] { return kc::required(name, object); }),
        [&] {
            *object = NULL_TAG;
            return 0;
        },
        [&] {
            void* g = kc::checked(group, kc::kGroup, __LINE__);
            // A name that is not found is no error: the status is 0 and *object keeps the NULL_TAG
            // set beforehand.
            if (void* found = NCGRP_ask_object_of_name(g, name)) *object = kc::answer_tag(found, __LINE__);
            return 0;
        });
}

KXAPI int KX_NCGROUP_ask_root_of_object(tag group, tag* root) {
    return kx::frame(
        kc::full("KX_NCGROUP_ask_root_of_object"), kx::before_check([&] { return kc::required(root); }),
        [&] {
            *root = NULL_TAG;
            return 0;
        },
        [&] {
            void* g = kc::checked(group, kc::kGroup, __LINE__);
            // A group for which the host gives no root is answered with NULL_TAG and status 0.
            if (void* r = NCGRP_ask_root(g)) *root = kc::answer_tag(r, __LINE__);
            return 0;
        });
}

KXAPI int KX_NCGROUP_can_accept_member(tag group, tag object, logical* can_accept, void* detail) {
    return kx::frame(
        kc::full("KX_NCGROUP_can_accept_member"),
        kx::before_check([&] { return kc::required(can_accept, static_cast<const char*>(detail)); }),
        [] { return 0; },
        [&] {
            kc::check_tag(group, kc::kModule, __LINE__);
            kc::check_tag(object, kc::kModule, __LINE__);
            // Both objects need only be of the PARAM class; whether the first can take the second
            // is left to the host's test below, which places nothing.
            void* g = kc::object_here(group, kc::kParam, __LINE__);
            void* o = kc::object_here(object, kc::kParam, __LINE__);
            // The caller's detail goes to the host's test as it is.
            *can_accept = NCGRP_can_accept(g, o, detail) ? 1 : 0;
            return 0;
        });
}

KXAPI int KX_NCGROUP_ask_member_list(tag group, int* count, tag** members) {
    return kx::frame(
        kc::full("KX_NCGROUP_ask_member_list"), kx::before_check([&] { return kc::required(count, members); }),
        [&] {
            // Cleared beforehand so that a failure or an empty group leaves the caller with count
            // 0 and a null list.
            kx::clear(count, members);
            return 0;
        },
        [&] {
            std::vector<tag> tags;
            const int st = kx::undo_bracket(kc::mark("KX_NCGROUP_ask_member_list"), [&] {
                tags = kc::member_tags(kc::checked(group, kc::kParam, __LINE__), __LINE__);
            });
            // An empty group returns here with status 0 and nothing allocated, so the caller has
            // no array to free.
            if (st != 0 || tags.empty()) return st;
            // Handed out once the mark is gone.
            auto* out = static_cast<tag*>(SM_alloc_persistent(tags.size() * sizeof(tag)));
            // The copy keeps the host's order, so a position in this array is the index used by
            // KX_NCGROUP_ask_member_in_list. The array passes to the caller; no pointer to it is
            // kept here.
            std::copy(tags.begin(), tags.end(), out);
            *members = out;
            *count = static_cast<int>(tags.size());
            return 0;
        });
}

KXAPI int KX_NCGROUP_is_a_member(tag group, tag object, logical* is_member, int* index) {
    return kx::frame(
        kc::full("KX_NCGROUP_is_a_member"), kx::before_check([&] { return kc::required(is_member, index); }),
        [&] {
            *is_member = 0;
            // Only the flag is reset. *index is written for a member alone, so callers must read
            // it only when *is_member is 1.
            return 0;
        },
        [&] {
            // Starts at -1 because 0 is a valid index, that of the first member.
            int found = -1;
            const int st = kx::undo_bracket(kc::mark("KX_NCGROUP_is_a_member"), [&] {
                kc::check_tag(group, kc::kModule, __LINE__);
                kc::check_tag(object, kc::kModule, __LINE__);
                void* g = kc::object_here(group, kc::kParam, __LINE__);
                void* o = kc::object_here(object, kc::kParam, __LINE__);
                kc::MemberList list(g);
                // Compares object pointers among the direct members only; members of members are
                // not searched. With members P, Q, R, asking for Q gives index 1, and the first
                // match wins.
                for (int i = 0; i < list.count; ++i)
                    if (list.members[i] == o) {
                        found = i;
                        break;
                    }
            });
            if (st == 0 && found >= 0) {
                *is_member = 1;
                *index = found;
            }
            return st;
        });
}

KXAPI int KX_NCGROUP_accept_member(tag group, tag object) {
    return kx::frame(
        kc::full("KX_NCGROUP_accept_member"),
        kx::before_check([&] { return group == NULL_TAG || object == NULL_TAG ? kc::kBadInput : 0; }),
        [] { return 0; },
        [&] {
            return kx::undo_bracket(kc::mark("KX_NCGROUP_accept_member"), [&] {
                kc::check_tag(group, kc::kModule, __LINE__);
                kc::check_tag(object, kc::kModule, __LINE__);
                void* g = kc::object_here(group, kc::kParam, __LINE__);
                void* o = kc::object_here(object, kc::kParam, __LINE__);
                // The group itself is the target, so no reference member is needed. A refusal by
                // the host raises inside the bracket.
                kc::place(object, group, o, g, 2, nullptr, __LINE__);
            });
        });
}

KXAPI int KX_NCGROUP_insert_member(tag group, tag object, tag reference, int position) {
    return kx::frame(
        kc::full("KX_NCGROUP_insert_member"),
        kx::before_check([&] {
            // Position goes to the host unchanged as the placement code, so it is held to 0 or 1;
            // code 2 is the one KX_NCGROUP_accept_member uses with a different set of arguments.
            const bool bad = group == NULL_TAG || object == NULL_TAG || reference == NULL_TAG ||
                             (position != 0 && position != 1);
            return bad ? kc::kBadInput : 0;
        }),
        [] { return 0; },
        [&] {
            return kx::undo_bracket(kc::mark("KX_NCGROUP_insert_member"), [&] {
                // All three tags are checked before any is resolved, so a bad reference tag is
                // reported ahead of a wrong class of the group.
                kc::check_tag(group, kc::kModule, __LINE__);
                kc::check_tag(object, kc::kModule, __LINE__);
                kc::check_tag(reference, kc::kModule, __LINE__);
                void* g = kc::object_here(group, kc::kParam, __LINE__);
                void* o = kc::object_here(object, kc::kParam, __LINE__);
                void* r = kc::object_here(reference, kc::kParam, __LINE__);
                // The new member is placed relative to the reference, which is the target here,
                // and the group goes in the last argument.
                kc::place(object, group, o, r, position, g, __LINE__);
            });
        });
}

KXAPI int KX_NCGROUP_ask_member_in_list(tag group, int index, tag* member) {
    return kx::frame(
        kc::full("KX_NCGROUP_ask_member_in_list"),
        kx::before_check([&] { return group == NULL_TAG || index < 0 || !member ? kc::kBadInput : 0; }),
        [] { return 0; },
        [&] {
            void* g = kc::checked(group, kc::kParam, __LINE__);
            kc::MemberList list(g);
            // An index past the end is not an error. With 3 members, index 2 gives the last one
            // and index 3 gives NULL_TAG, both with status 0. The tag is worked out before *member
            // is written, so an error raised here leaves the caller's value unchanged.
            const tag answer = index < list.count ? kc::answer_tag(list.members[index], __LINE__) : NULL_TAG;
            *member = answer;
            return 0;
        });
}

KXAPI int KX_NCGROUP_cycle_members(tag group, KX_NCGROUP_cycle_routine_t routine, void* user_data) {
    return kx::frame(
        kc::full("KX_NCGROUP_cycle_members"),
        kx::before_check([&] { return group == NULL_TAG || !routine ? kc::kBadInput : 0; }), [] { return 0; },
        [&] {
            return kx::undo_bracket(kc::mark("KX_NCGROUP_cycle_members"), [&] {
                void* g = kc::checked(group, kc::kParam, __LINE__);
                // The starting group is not itself passed to the routine; the walk begins with its
                // first member.
                kc::walk_group_members(g, routine, user_data);
            });
        });
}

// The kind number is fixed by each creator and is not the caller's choice; the three differ only
// in it and in the name they log and mark under.
KXAPI int KX_NCPROG_create(const char* type_name, const char* subtype_name, tag* new_group) {
    return kc::create_group("KX_NCPROG_create", 2, type_name, subtype_name, new_group);
}

KXAPI int KX_NCGEOM_create(const char* type_name, const char* subtype_name, tag* new_group) {
    return kc::create_group("KX_NCGEOM_create", 5, type_name, subtype_name, new_group);
}

KXAPI int KX_NCMTHD_create(const char* type_name, const char* subtype_name, tag* new_group) {
    return kc::create_group("KX_NCMTHD_create", 4, type_name, subtype_name, new_group);
}
