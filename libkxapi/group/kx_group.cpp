// Groups through the host's group services.
#include "kx_group.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/group/kx_group_internal.h"

#include <algorithm>

#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/groups.h"
#include "host/store/parts/rm.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace {

// The host code for objects that cannot join a group; acknowledged when
// creation reports it, so that the host does not report it again.
bool creation_refusal(int code) { return code == GROUP_ERR_NOT_GROUPABLE; }
constexpr kx::Opts kCreation{.acknowledge = creation_refusal};

// The null test comes first, so the pointer lookup is never made for NULL_TAG.
bool live(tag object) { return object != NULL_TAG && TAG_ask_pointer_of_tag(object) != nullptr; }

bool is_group(tag object) { return live(object) && RM_ask_entity_type(object) == HOST_TYPE_GROUP; }

// The entity types that may be members: the host's property table holds
// types 1 to 255 only; any other type is not groupable.
bool groupable(tag object) {
    const int type = RM_ask_entity_type(object);
    // The table counts from 0: type 1 reads entry 0 and type 255 entry 254. The range tests must
    // stay ahead of the read, since type 0 would index entry -1.
    return type >= 1 && type <= 255 && (eprops_[type - 1] & ES_PROP_GROUPABLE) != 0;
}

tag group_of(tag object) {
    tag group = NULL_TAG;
    int flag = 0;
    es1506_(&object, &group, &flag);
    // The flag decides, not the tag: without it the object counts as ungrouped, whatever the host
    // left in group.
    return flag ? group : NULL_TAG;
}

}  // namespace

KXAPI int KX_GROUP_create_group(const tag* members, int count, tag* group) {
    return kx::frame(
        kCreation, kx::on_error([&] { kx::clear(group); }),
        [&] {
            // This is asked before the arguments are looked at, so without an active part the
            // answer is kPartNotLoaded even when they are wrong too.
            if (!CONTEXT_ask_active_part_exists()) return kx::kPartNotLoaded;
            return kx::check({{members, 1}, {count > 0, 2}, {group, 3}});
        },
        [&] {
            *group = GROUP_create(count, members);
            return 0;
        });
}

namespace kx::group {
// An empty result has two meanings, an empty group (status 0) or a tag that is no live group, so
// callers must read *status.
std::vector<tag> members(tag group, int* status) {
    *status = 0;
    if (!is_group(group)) {
        *status = kx::param(1);
        return {};
    }
    int count = ES_count_group_members(group);
    if (count <= 0) return {};
    std::vector<tag> out(static_cast<std::size_t>(count));
    const int code = RM__record_type_codes[RM_RECORD_GROUP_MEMBERS], mode = 1;
    rm404_(&group, &code, &mode, &count, out.data());
    // The host gets count by address and may change it: room for 5 with 3 reported keeps 3. A
    // negative count is raised to 0, as the cast would turn it into a huge size.
    out.resize(static_cast<std::size_t>(std::max(count, 0)));
    return out;
}
}  // namespace kx::group

KXAPI int KX_GROUP_ask_group_data(tag group, tag** members, int* count) {
    tag* array = nullptr;  // freed again when the host fails while filling it
    return kx::frame(
        kx::standard, kx::on_error([&] {
            // *members is set only after the fill, so the caller never receives the array freed
            // here. A null count is itself a refused argument, hence the test before writing it.
            if (array) SM_free(array);
            if (count) *count = 0;
        }),
        [&] {
            return kx::check({{members, 2}, {count, 3}});
        },
        [&] {
            if (!is_group(group)) return kx::param(1);
            *count = ES_count_group_members(group);
            // An empty group is a success without an array; *members is not written, so callers
            // must go by the count.
            if (*count <= 0) return 0;
            array = static_cast<tag*>(SM_alloc(static_cast<std::size_t>(*count) * sizeof(tag)));
            const int code = RM__record_type_codes[RM_RECORD_GROUP_MEMBERS], mode = 1;
            rm404_(&group, &code, &mode, count, array);
            *members = array;
            return 0;
        });
}

KXAPI int KX_GROUP_add_member_to_group(tag member, tag group) {
    return kx::frame([&] {
        if (!is_group(group)) return kx::param(2);
        // An object already in a group is refused, even when it is this same group, so adding a
        // member twice answers parameter 1. The live test must stay first because the other two
        // query the object.
        if (!live(member) || group_of(member) != NULL_TAG || !groupable(member)) return kx::param(1);
        GROUP_add_member_to_group(group, member);
        return 0;
    });
}

KXAPI int KX_GROUP_del_member_from_group(tag member, tag group) {
    return kx::frame([&] {
        if (group != NULL_TAG && !is_group(group)) return kx::param(2);
        if (!live(member)) return kx::param(1);
        // A null group means "whichever group holds the member": with no holder there is nothing
        // to do and the answer is 0. A named group must be the actual holder, otherwise the member
        // is refused.
        const tag holder = group_of(member);
        if (group == NULL_TAG) {
            if (holder == NULL_TAG) return 0;
        } else if (holder != group) {
            return kx::param(1);
        }
        es1503_(&holder, &member);
        return 0;
    });
}

KXAPI int KX_GROUP_ungroup_top(tag group) {
    return kx::frame([&] {
        if (!is_group(group)) return kx::param(1);
        // The guard is the same as in KX_GROUP_ungroup_all; the two functions differ only in the
        // host routine called.
        es1521_(&group);
        return 0;
    });
}

KXAPI int KX_GROUP_ungroup_all(tag group) {
    return kx::frame([&] {
        if (!is_group(group)) return kx::param(1);
        es1523_(&group);
        return 0;
    });
}

KXAPI int KX_GROUP_ask_group_of_tag(tag object, tag* group) {
    return kx::frame(
        [&] {
            return kx::check({{group, 2}});
        },
        [&] {
            // A live object in no group answers 0 with NULL_TAG, while a dead or null tag is an
            // error and leaves *group unwritten.
            if (!live(object)) return kx::param(1);
            *group = group_of(object);
            return 0;
        });
}
