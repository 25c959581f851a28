// Reference sets, component sets, instance intent and suppression.
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/navigation.h"
#include "host/apps/assembly/refsets.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/rm.h"
#include "host/base/services/error.h"
#include "host/kernel/engine/kernel.h"
#include "kx_assem.h"
#include "kx_codes.h"
#include "kx_core.h"
#include "kx_obj.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

// The intent and status structs are handed to the host by reinterpret_cast, with no field copied,
// so both sides must have the same layout. These lines stop the build when a size or the offset of
// a tested field drifts. Other fields are not compared, so a change to one struct has to be made
// in its host counterpart as well.
static_assert(sizeof(KX_ASSEM_instance_intent_t) == sizeof(ASSY_instance_intent_t));
static_assert(offsetof(KX_ASSEM_instance_intent_t, file) == offsetof(ASSY_instance_intent_t, file));
static_assert(sizeof(KX_ASSEM_instance_status_t) == sizeof(ASSY_instance_status_t));
static_assert(offsetof(KX_ASSEM_instance_status_t, code) == offsetof(ASSY_instance_status_t, code));

namespace {

// 720004: a null set or component given.
constexpr int kNullGiven = KX_ASSEM_ERR_NULL_WORK_OCC;

// The work of a call under an invisible undo mark: a failure takes back
// what the call made on the way.
template <class Work>
auto edited(Work work) {
    // The work is captured by value because the lambda passed in is a temporary that is gone
    // before the frame runs it. What that lambda itself captured by reference still points at the
    // parameters of the API function, so the result must be run before that function returns.
    return [work]() mutable { return kx::edit_with_tail(work); };
}

// Raises a refusal with its text through the host's error service: it
// becomes the status of the frame.
[[noreturn]] void refuse(int line, int code, const char* text) { ERROR_raise("kx_assem_refset", line, code, "%s", text); }

// Works byte by byte, so "Flange_a" becomes "FLANGE_A". The cast to unsigned char is needed
// because std::toupper is undefined for negative values, which a plain char can hold for bytes
// above 127. The text must not be null; callers rule that out first.
std::string upper(const char* s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Copies the tags into memory from SM_alloc, which outlives the vector and passes to the caller.
// An empty vector gives nullptr, so a caller that gets a count of 0 has no array to free.
tag* handed_out(const std::vector<tag>& tags) {
    if (tags.empty()) return nullptr;
    auto* out = static_cast<tag*>(SM_alloc(tags.size() * sizeof(tag)));
    std::copy(tags.begin(), tags.end(), out);
    return out;
}

// The reference sets that hold an object: for an instance or part
// occurrence, the sets of the instance's parent part that hold it.
std::vector<tag> sets_of(tag object) {
    // The list is built in two ways: for an instance, by testing each set of its parent part; for
    // other objects, by taking the host's own answer as it comes.
    std::vector<tag> out;
    tag t = object;
    // The occurrence is exchanged for its instance first, because both the parent part and the
    // membership test below are asked of the instance.
    if (OCC_is_part_occurrence(t)) t = OCC_ask_instance_of_part_occ(t);
    if (OCC_is_instance(t)) {
        const tag parent = OCC_ask_parent_of_instance(t);
        int n = 0;
        unsigned int* candidates = nullptr;
        ASSY_get_ref_sets_of_part(parent, &n, &candidates);
        // The holder takes the host's array before the loop, since push_back can throw and the
        // array would otherwise be left behind.
        kx::host_ptr<unsigned int> held(candidates);
        for (int k = 0; k < n; ++k)
            if (candidates[k] != NULL_TAG && OCC_ref_set_member(candidates[k], t)) out.push_back(candidates[k]);
        return out;
    }
    // No filter is needed here: the host lists the sets of this object directly, and their order
    // is kept. With n at 0 the assign copies nothing.
    int n = 0;
    unsigned int* sets = nullptr;
    ES_ask_ref_sets(t, &n, &sets);
    kx::host_ptr<unsigned int> held(sets);
    out.assign(sets, sets + n);
    return out;
}

// The order of the tests matters: the two kind questions are put to the host only for a tag that
// is neither NULL_TAG nor dead.
bool is_instance_or_occ(tag t) {
    return t != NULL_TAG && host::objects::is_alive(t) && (OCC_is_instance(t) || OCC_is_part_occurrence(t));
}

// Instances and occurrences are counted through sets_of, so the count agrees with the list from
// KX_ASSEM_ask_ref_sets and with the index range of KX_ASSEM_get_ref_set_inst. For other objects
// the host's link count is enough and no list is built.
int count_sets(tag object) {
    if (is_instance_or_occ(object)) return static_cast<int>(sets_of(object).size());
    return ES_count_ref_set_links(object);
}

// Dead members are dropped, so the count can be lower than the host's: five listed members of
// which two are dead give a count of 3 and an array of three tags. Both outputs are written at the
// end, after the array has been allocated, and a set with no living member gives nullptr and 0.
int members_of(tag refset, int* count, tag** members) {
    int n = 0;
    unsigned int* listed = nullptr;
    OCC_ask_ref_set_members(refset, &n, &listed);
    kx::host_ptr<unsigned int> held(listed);
    std::vector<tag> alive;
    for (int k = 0; k < n; ++k)
        if (host::objects::is_alive(listed[k])) alive.push_back(listed[k]);
    *members = handed_out(alive);
    *count = static_cast<int>(alive.size());
    return 0;
}

// 1105000, 1105004 (NULL_TAG, no instance), 1105012 (not loaded) or 0.
int check_instance_tag(tag instance) {
    // The first test that fails decides the code. The loaded test comes before the instance test,
    // so a living tag that is not loaded answers KX_PART_ERR_NOT_LOADED and not a bad parameter,
    // whatever kind of object it is.
    if (!KX_is_initialized()) return KX_ERR_NOT_INITIALIZED;
    if (instance == NULL_TAG || !host::objects::is_alive(instance)) return KX_ERR_BAD_PARAM_1;
    if (!TAG_ask_tag_loaded(instance)) return KX_PART_ERR_NOT_LOADED;
    if (!OCC_is_instance(instance)) return KX_ERR_BAD_PARAM_1;
    return 0;
}

using BulkHost = int (*)(int, const unsigned int*, int*);

// Shared body of suppress and unsuppress. Each instance is checked on its own, the good ones go to
// the host in one call, and the host's answers are then spread back over the caller's array. One
// bad instance does not keep the others from being changed.
int bulk(int count, const tag* instances, int* codes, BulkHost host) {
    // Bad arguments are refused before the host is asked anything.
    if (count < 0) return kx::param(1);
    // Both arrays may be null when count is 0; the host is then called with an empty list.
    if (count > 0 && !instances) return kx::param(2);
    if (count > 0 && !codes) return kx::param(3);
    return kx::frame(kx::no_check, [&] {
        std::vector<unsigned int> listed;
        for (int k = 0; k < count; ++k) {
            // The codes array serves as working state as well as output: a 0 here marks the entry
            // as sent to the host, and the loop that spreads the answers relies on it. Nothing may
            // write to codes in between.
            codes[k] = check_instance_tag(instances[k]);
            if (codes[k] == 0) listed.push_back(instances[k]);
        }
        // What the host did stays whatever the instances answer; a host
        // failure takes it back.
        std::vector<int> answers(listed.size(), 0);
        // Only the host's own status decides whether the change is kept. The answers for single
        // instances are read after the bracket has closed, so a nonzero one does not take back
        // what was done for the rest. On a host failure they are not copied into codes.
        const int st = kx::edit_with_tail([&] { return host(static_cast<int>(listed.size()), listed.data(), answers.data()); });
        if (st != 0) return st;
        // The answers are shorter than codes when some entries were refused, so they have their
        // own index. With three instances of which the second is bad, listed holds the first and
        // third; answers[0] goes to codes[0], codes[1] keeps its refusal, and answers[1] goes to
        // codes[2].
        std::size_t next = 0;
        for (int k = 0; k < count; ++k)
            if (codes[k] == 0) codes[k] = answers[next++];
        // The call answers with the first nonzero code in the caller's order, which may come from
        // the check or from the host. A nonzero result therefore does not mean that nothing was
        // changed; the caller has to read codes for that.
        for (int k = 0; k < count; ++k)
            if (codes[k] != 0) return codes[k];
        return 0;
    });
}

// The adapter of KX_ASSEM_apply_to_cset_members: the caller's routine with
// its data, and the walk goes on whatever it answers.
struct MemberRoutine {
    int (*routine)(tag, void*);
    void* data;
};
// The record is the MemberRoutine that KX_ASSEM_apply_to_cset_members keeps on its stack, so the
// pointer holds only while that walk is running.
int cset_member_adapter(unsigned int member, void* /*unused*/, void* record) {
    const auto* r = static_cast<const MemberRoutine*>(record);
    r->routine(member, r->data);
    return 1;
}

}  // namespace

extern "C" {

// ---- Reference sets ----

KXAPI int KX_ASSEM_create_ref_set(const char* name, const double origin[3], const double orientation[9],
                                  const tag* members, int count, tag* refset) {
    // The checks come in two rounds. A missing name is refused first, then a name already in use,
    // and only then the other arguments, so a call with a taken name and a null origin answers
    // KX_ASSEM_ERR_REF_SET_EXISTS.
    return kx::frame(
        [&] {
            kx::clear(refset);
            return kx::check({{name, 1}});
        },
        edited([&] {
            // The whole name goes to the host, which refuses one over 30
            // characters (or an empty one) before it makes anything.
            const std::string uc = upper(name);
            // The set is looked up and made in the work part, under the upper-case name. Names
            // that differ only in case, such as "Body" and "BODY", therefore count as the same
            // set.
            const tag work = CONTEXT_ask_work_part();
            if (OCC_find_ref_set_by_name(work, uc.c_str()) != NULL_TAG)
                return static_cast<int>(KX_ASSEM_ERR_REF_SET_EXISTS);
            // A set of that name is known to be new before the rest is
            // looked at.
            if (const int st = kx::check({{origin, 2}, {orientation, 3}, {count >= 0, 5},
                                          {count == 0 || members != nullptr, 4}, {refset, 6}}))
                return st;
            // The host wants the orientation as a matrix object, so the nine values are turned
            // into one first. It is made inside the undo bracket, so a failure in the steps after
            // it takes it back too.
            unsigned int matrix = NULL_TAG;
            v1099_(orientation, &matrix);
            // The set is made with no members, and they are added one at a time because promotions
            // are to be left out. A promotion in the list is passed over without an error, so the
            // set can end up with fewer members than count.
            ES_create_reference_set(work, uc.c_str(), matrix, origin, 0, refset);
            for (int k = 0; k < count; ++k)
                if (!PROM_is_object_a_promotion(members[k])) ES_add_to_reference_set(*refset, members[k]);
            return 0;
        }));
}

KXAPI int KX_ASSEM_ask_orientation(tag refset, double origin[3], double orientation[9]) {
    return kx::frame([&] { return kx::check({{origin, 2}, {orientation, 3}}); },
                     [&] {
                         // The matrix is read before the origin. If the second read fails,
                         // orientation may already be filled, so the outputs count only when the
                         // call answers 0.
                         ES_ask_ref_set_matrix(refset, orientation);
                         ES_ask_ref_set_origin(refset, origin);
                         return 0;
                     });
}

KXAPI int KX_ASSEM_edit_ref_set_data(tag refset, const double origin[3], const double orientation[9]) {
    return kx::frame([&] { return kx::check({{origin, 2}, {orientation, 3}}); },
                     edited([&] {
                         // Both values are replaced in one undo bracket: if setting the origin
                         // fails, the new orientation is taken back as well.
                         es6415_(&refset, orientation);
                         es6414_(&refset, origin);
                         return 0;
                     }));
}

KXAPI int KX_ASSEM_ask_ref_set_data(tag refset, char* name, double origin[3], double orientation[9], int* count,
                                    tag** members) {
    return kx::frame(
        [&] {
            // The outputs are emptied before the arguments are checked, so a refused call leaves
            // no old count, array or name behind. The name is tested here because its own null
            // check comes after this line.
            kx::clear(count, members);
            if (name) name[0] = '\0';
            return kx::check({{name, 2}, {origin, 3}, {orientation, 4}, {count, 5}, {members, 6}});
        },
        [&] {
            // The steps in order; the first that fails gives the answer. A
            // set without a name answers an empty one.
            ES_ask_ref_set_matrix(refset, orientation);
            ES_ask_ref_set_origin(refset, origin);
            int length = 0, named = 0;
            ES_read_entity_name(refset, name, &length, &named);
            // The host reports a length, and the end of the text is set here. A name of 30
            // characters gets its terminator at name[30], so the caller's buffer needs 31 bytes.
            name[named == 1 ? length : 0] = '\0';
            return members_of(refset, count, members);
        });
}

KXAPI int KX_ASSEM_ask_ref_set_members(tag refset, int* count, tag** members) {
    return kx::frame(
        [&] {
            kx::clear(count, members);
            return kx::check({{count, 2}, {members, 3}});
        },
        [&] { return members_of(refset, count, members); });
}

KXAPI int KX_ASSEM_add_ref_set_members(tag refset, int count, const tag* members) {
    // A null array is accepted when count is 0. A negative count and a missing array give the same
    // answer, parameter 3.
    return kx::frame([&] { return count < 0 || (count > 0 && !members) ? kx::param(3) : 0; },
                     edited([&] {
                         REFSET_add_members(refset, count, members);
                         return 0;
                     }));
}

KXAPI int KX_ASSEM_remove_ref_set_members(tag refset, int count, const tag* members) {
    return kx::frame([&] { return count < 0 || (count > 0 && !members) ? kx::param(3) : 0; },
                     edited([&] {
                         // The order of these calls has to stay: lm01_ before the loop, lm14_ once
                         // for each member, lm02_ after the loop and k6413_ last. k6413_ is given
                         // the set alone, so the members are not passed to it as arguments.
                         lm01_();
                         for (int k = 0; k < count; ++k) {
                             // Works on a copy, because the member may be exchanged below and the
                             // caller's array is const.
                             unsigned int member = members[k];
                             int type = 0, subtype = 0;
                             RM_ask_entity_type_and_subtype(member, &type, &subtype);
                             // A solid entity with a nonzero subtype is replaced by the body that
                             // es7009_ finds for it. When there is none, the member goes on
                             // unchanged.
                             if (type == HOST_TYPE_SOLID && subtype != 0) {
                                 unsigned int body = NULL_TAG;
                                 es7009_(&member, &body);
                                 if (body != NULL_TAG) member = body;
                             }
                             lm14_(&member);
                         }
                         lm02_();
                         k6413_(&refset);
                         return 0;
                     }));
}

KXAPI int KX_ASSEM_is_ref_set_member(tag object, logical* is_member) {
    return kx::frame(
        [&] {
            kx::clear(is_member);
            return kx::check({{is_member, 2}});
        },
        [&] {
            *is_member = count_sets(object) != 0 ? 1 : 0;
            return 0;
        });
}

KXAPI int KX_ASSEM_ask_ref_sets(tag object, int* count, tag** refsets) {
    return kx::frame(kx::no_check,
                     [&] {
                         kx::clear(count, refsets);
                         return kx::check({{count, 2}, {refsets, 3}});
                     },
                     [&] {
                         // The vector is complete before anything is handed out, so the count and
                         // the array come from the same list.
                         const std::vector<tag> s = sets_of(object);
                         *refsets = handed_out(s);
                         *count = static_cast<int>(s.size());
                         return 0;
                     });
}

// There is no status to return, so a failure answers 0, the same as an object that is in no set.
KXAPI int KX_ASSEM_count_ref_sets_in(tag object) {
    int n = 0;
    const int st = kx::frame(kx::no_check, [&] {
        n = count_sets(object);
        return 0;
    });
    return st == 0 ? n : 0;
}

// The index starts at 1: with three sets, index 1 gives s[0], index 3 gives s[2], and 0 or 4 gives
// NULL_TAG. A failure also gives NULL_TAG. The order is that of KX_ASSEM_ask_ref_sets.
KXAPI tag KX_ASSEM_get_ref_set_inst(tag object, int index) {
    tag out = NULL_TAG;
    const int st = kx::frame(kx::no_check, [&] {
        if (is_instance_or_occ(object)) {
            const std::vector<tag> s = sets_of(object);
            out = index >= 1 && static_cast<std::size_t>(index) <= s.size() ? s[index - 1] : NULL_TAG;
        } else if (OCC_ref_set_member(NULL_TAG, object)) {
            unsigned int set = NULL_TAG;
            // For an object that is no instance or occurrence the host picks the set by index
            // itself. It is asked only after the membership test has found that the object is in
            // some set.
            es6413_(&object, &index, &set);
            out = set;
        }
        return 0;
    });
    return st == 0 ? out : NULL_TAG;
}

KXAPI int KX_ASSEM_ask_default_ref_sets(int* count, char*** names) {
    return kx::frame(
        [&] {
            kx::clear(count, names);
            return kx::check({{count, 1}, {names, 2}});
        },
        [&] {
            *count = ASSY_ask_default_ref_sets(names);
            return 0;
        });
}

KXAPI int KX_ASSEM_set_default_ref_sets(int count, const char** names) {
    return kx::frame([&] { return count < 0 || (count > 0 && !names) ? kx::param(2) : 0; },
                     edited([&] {
                         ASSY_set_default_ref_sets(count, names);
                         return 0;
                     }));
}

KXAPI int KX_ASSEM_set_ref_set_by_cset(tag cset, const char* refset_name) {
    return kx::frame(edited([&] {
        std::string set;
        // "Empty" is compared exactly and keeps its case; every other name is put in upper case,
        // as KX_ASSEM_create_ref_set does. So "Empty" stays as it is while "empty" becomes
        // "EMPTY". A null name leaves the string empty.
        if (refset_name) set = std::strcmp(refset_name, "Empty") == 0 ? std::string("Empty") : upper(refset_name);
        OCC_set_reference_set_by_cset(cset, set.c_str());
        return 0;
    }));
}

// ---- Component sets ----

KXAPI int KX_ASSEM_create_cset(tag part, const char* name, tag* cset) {
    // The session first, then the output is cleared; the part and the
    // name are refused before a missing output.
    return kx::frame([&] {
                         kx::clear(cset);
                         return 0;
                     },
                     edited([&] {
                         // refuse does not return, so the tests below can rely on a valid part and
                         // the name can be read without a further guard.
                         if (part == NULL_TAG) refuse(__LINE__, kNullGiven, "KX_ASSEM_create_cset given NULL part");
                         if (!name || !*name)
                             refuse(__LINE__, KX_ERR_BAD_PARAM_2, "KX_ASSEM_create_cset given NULL name");
                         if (!cset) return kx::param(3);
                         return CSET_create_component_set(part, name, cset);
                     }));
}

KXAPI int KX_ASSEM_add_to_cset(tag cset, tag component, int option) {
    return kx::frame(edited([&] {
        if (cset == NULL_TAG) refuse(__LINE__, kNullGiven, "KX_ASSEM_add_to_cset given NULL component set");
        if (component == NULL_TAG) refuse(__LINE__, kNullGiven, "KX_ASSEM_add_to_cset given NULL component");
        // The host call takes parallel arrays, so the single component and its option are wrapped
        // as arrays of one.
        const unsigned int components[1] = {component};
        const int options[1] = {option};
        CSET_add_components_to_set(cset, 1, components, options);
        return 0;
    }));
}

KXAPI int KX_ASSEM_remove_from_cset(tag cset, tag component) {
    return kx::frame(edited([&] {
        if (cset == NULL_TAG) refuse(__LINE__, kNullGiven, "KX_ASSEM_remove_from_cset given NULL component set");
        if (component == NULL_TAG) refuse(__LINE__, kNullGiven, "KX_ASSEM_remove_from_cset given NULL component");
        CSET_remove_component_from_set(cset, component);
        return 0;
    }));
}

KXAPI int KX_ASSEM_apply_to_cset(tag cset, int (*routine)(tag member, void* data), void* data) {
    return kx::frame([&] {
        if (cset == NULL_TAG) refuse(__LINE__, kNullGiven, "KX_ASSEM_apply_to_cset_exp given NULL component set");
        // The caller's routine goes to the host directly, so the host sees what it returns. In
        // KX_ASSEM_apply_to_cset_members an adapter stands between them and drops that value.
        CSET_for_all_members_expanded(cset, routine, data);
        return 0;
    });
}

KXAPI int KX_ASSEM_apply_to_cset_members(tag cset, int (*routine)(tag member, void* data), void* data) {
    return kx::frame([&] {
        if (cset == NULL_TAG) refuse(__LINE__, kNullGiven, "KX_ASSEM_apply_to_cset given NULL component set");
        if (!routine) return kx::param(2);
        // The record lives on the stack, which is enough because it is used only during the walk
        // that the next line starts.
        MemberRoutine record{routine, data};
        CSET_for_all_members(cset, cset_member_adapter, &record);
        return 0;
    });
}

KXAPI int KX_ASSEM_ask_all_comp_cset(tag part, tag* cset) {
    return kx::frame([&] {
                         kx::clear(cset);
                         return 0;
                     },
                     edited([&] {
                         // This runs under the undo mark although it answers a question, as the
                         // host is asked to establish the set and not just to find it.
                         if (part == NULL_TAG)
                             refuse(__LINE__, kNullGiven, "KX_ASSEM_ask_all_comp_cset given NULL component set");
                         if (!cset) return kx::param(2);
                         *cset = CSET_establish_all_comps_set(part);
                         return 0;
                     }));
}

KXAPI int KX_ASSEM_is_member_of_cset(tag cset, tag component, logical* is_member) {
    return kx::frame(kx::no_check,
                     [&] {
                         kx::clear(is_member);
                         return 0;
                     },
                     [&] {
                         // The two tags are refused before a missing output, so a call with
                         // several faults answers for the component set first.
                         if (cset == NULL_TAG)
                             refuse(__LINE__, kNullGiven, "KX_ASSEM_is_member_of_cset given NULL component set");
                         if (component == NULL_TAG)
                             refuse(__LINE__, kNullGiven, "KX_ASSEM_is_member_of_cset given NULL component");
                         if (!is_member) return kx::param(3);
                         *is_member = CSET_is_member_of_set(cset, component) ? 1 : 0;
                         return 0;
                     });
}

// ---- Instance intent ----

KXAPI int KX_ASSEM_set_instance_intent(tag instance, const KX_ASSEM_instance_intent_t* intent) {
    return kx::frame(edited([&] {
        return ASSY_set_instance_intent(instance, reinterpret_cast<const ASSY_instance_intent_t*>(intent));
    }));
}

KXAPI int KX_ASSEM_ask_instance_intent(tag instance, KX_ASSEM_instance_intent_t* intent) {
    auto* host_intent = reinterpret_cast<ASSY_instance_intent_t*>(intent);
    return kx::frame(kx::standard, kx::before_check([&] {
                         // The struct is put in its starting state before the arguments are
                         // checked, so a refused call does not leave the caller's old contents in
                         // it. The null test is needed because the check for a missing intent
                         // comes later.
                         if (intent) OCC_init_instance_intent(host_intent);
                         return 0;
                     }),
                     [&] { return kx::check({{intent, 2}}); },
                     [&] { return ASSY_ask_instance_intent(instance, host_intent); });
}

KXAPI int KX_ASSEM_eval_instance_intent(tag instance, const KX_ASSEM_instance_intent_t* intent,
                                        KX_ASSEM_instance_status_t* status) {
    auto* host_status = reinterpret_cast<ASSY_instance_status_t*>(status);
    return kx::frame(kx::standard, kx::before_check([&] {
                         // The status is initialised ahead of the checks, as in
                         // KX_ASSEM_ask_instance_intent, so it is in a defined state even if the
                         // evaluation is never reached.
                         if (status) OCC_init_instance_status(host_status);
                         return 0;
                     }),
                     [&] { return kx::check({{intent, 2}, {status, 3}}); },
                     [&] {
                         return ASSY_evaluate_instance_intent(
                             instance, reinterpret_cast<const ASSY_instance_intent_t*>(intent), host_status);
                     });
}

KXAPI int KX_ASSEM_free_instance_intent(KX_ASSEM_instance_intent_t* intent) {
    return kx::frame([&] {
        // A null pointer is accepted and does nothing, so a caller can free on every path without
        // a test of its own.
        if (intent) OCC_free_instance_intent(reinterpret_cast<ASSY_instance_intent_t*>(intent));
        return 0;
    });
}

// ---- Suppression ----

KXAPI int KX_ASSEM_suppress_instances(int count, const tag* instances, int* codes) {
    return bulk(count, instances, codes, ASSY_suppress_component);
}

KXAPI int KX_ASSEM_unsuppress_instances(int count, const tag* instances, int* codes) {
    return bulk(count, instances, codes, ASSY_unsuppress_component);
}

KXAPI int KX_ASSEM_ask_suppress_state(tag instance, logical* is_suppressed) {
    return kx::frame(kx::no_check,
                     [&] {
                         kx::clear(is_suppressed);
                         return 0;
                     },
                     [&] {
                         // The instance is judged before the output pointer: a bad instance
                         // together with a null is_suppressed answers the instance's code.
                         if (int st = check_instance_tag(instance)) return st;
                         if (!is_suppressed) return kx::param(2);
                         *is_suppressed = OCC_is_instance_suppressed(instance) ? 1 : 0;
                         return 0;
                     });
}

KXAPI int KX_ASSEM_set_suppression_exp(tag instance, int option, tag expression) {
    return kx::frame(kx::no_check, edited([&] {
                         // The check runs inside the undo bracket but changes nothing, so a
                         // refused instance leaves nothing to take back. The option and the
                         // expression are passed on as given, and the host judges them.
                         if (int st = check_instance_tag(instance)) return st;
                         return OCC_create_instance_supp_exp(instance, option, expression);
                     }));
}

KXAPI int KX_ASSEM_unset_suppression_exp(tag instance) {
    return kx::frame(kx::no_check, edited([&] {
                         if (int st = check_instance_tag(instance)) return st;
                         return OCC_delete_instance_supp_exp(instance);
                     }));
}

KXAPI int KX_ASSEM_ask_suppression_exp(tag instance, tag* expression) {
    return kx::frame(kx::no_check,
                     [&] {
                         kx::clear(expression);
                         return 0;
                     },
                     [&] {
                         // On a refusal here the expression stays cleared, so the caller does not
                         // mistake an old tag for an answer.
                         if (int st = check_instance_tag(instance)) return st;
                         if (!expression) return kx::param(2);
                         *expression = OCC_ask_instance_supp_exp(instance);
                         return 0;
                     });
}

}  // extern "C"
