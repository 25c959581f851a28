// Simplify and imprint features: the caller's records checked object by
// object, the face lists handed to the host as sets, the host's simplify
// and imprint services called in the part that holds the body.
#include <algorithm>
#include <utility>
#include <vector>

#include "kx_codes.h"
#include "kx_modl_simplify.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/modeling/bodybuild/thicken_expert.h"
#include "host/apps/modeling/simplify/simplify.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/sets.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/simplify.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace {

namespace ho = host::objects;

constexpr int kNotInitialized = KX_ERR_NOT_INITIALIZED;

// What the checks of one record share: the part the objects must lie in
// (none: any), the feature being edited (none: a creation) and the code of
// a failed check that has no code of its own.
struct Scope {
    // A part given here makes common() refuse objects of other parts. The first pass of a simplify
    // creation leaves it empty, because the part is only known once the first face has named the
    // body.
    tag part = NULL_TAG;
    // Setting this switches on the order checks: in_order() passes everything while it is
    // NULL_TAG, since a feature still to be created has no place in the order yet.
    tag feature = NULL_TAG;
    // Creators take the record as argument 1 and editors as argument 2, so the editors set
    // KX_ERR_BAD_PARAM_2 here to make the answer point at the right argument.
    int code = KX_ERR_BAD_PARAM_1;
};

// The entity type and subtype of a live object.
std::pair<int, int> type_of(tag t) {
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(t, &type, &subtype);
    return {type, subtype};
}

// The tag is a live object of the part, no occurrence, not asleep and
// not dependent.
bool common(tag t, const Scope& s) {
    // The null and liveness tests come first because the calls below ask the object itself and
    // need a live tag.
    if (t == NULL_TAG || !ho::is_alive(t)) return false;
    if (s.part != NULL_TAG && PART_ask_part_of_object(t) != s.part) return false;
    return !OCC_is_occurrence(t) && RM_ask_sleep_state(t) == 0 && ES_VDG_is_dependent(t) == 0;
}

// The feature that made the object comes before the edited feature.
int in_order(tag t, const Scope& s) {
    // An object without a parent feature passes. Otherwise the parent must sort strictly before
    // the edited feature: only -1 is accepted, so a face made by the edited feature itself or by a
    // later one is refused, which keeps a feature from depending on its own result.
    if (s.feature == NULL_TAG) return 0;
    const tag parent = MODL_ask_parent_frec(t);
    if (parent != NULL_TAG && FREC_sort_frecs(parent, s.feature) != -1) return KX_CURVE_ERR_BRIDGE_ORDER;
    return 0;
}

// A tag that fails the common tests or has the wrong type gets the caller's code; a valid object
// in the wrong place gets the order code from in_order(). The type is asked only after common()
// has found the tag alive.
int solid_check(tag t, const Scope& s, int subtype, int code) {
    if (!common(t, s)) return code;
    if (type_of(t) != std::pair<int, int>{HOST_TYPE_SOLID, subtype}) return code;
    return in_order(t, s);
}
int face_check(tag t, const Scope& s) { return solid_check(t, s, HOST_SUBTYPE_FACE, KX_MODL_ERR_FACE_DATA); }
int edge_check(tag t, const Scope& s) {
    return solid_check(t, s, HOST_SUBTYPE_EDGE, KX_MODL_ERR_BODY_EDGES_UNAVAILABLE);
}
// Compares the type alone and ignores the subtype. A null datum fails in common(), so callers that
// accept a missing datum must return before they get here.
int datum_check(tag t, const Scope& s) {
    if (!common(t, s) || type_of(t).first != HOST_TYPE_DATUM_PLANE) return s.code;
    return in_order(t, s);
}
// kind: 1 simplify, 2 imprint loop, 3 imprint faces, 0 any imprint.
bool feature_of_kind(tag t, int kind) {
    // The type test precedes the kind query, so the simplify service is only asked about features.
    // Kind 0 accepts 2 and 3 but not 1, hence a simplify feature is refused where an imprint is
    // expected.
    if (t == NULL_TAG || !ho::is_alive(t) || type_of(t).first != HOST_TYPE_FEATURE) return false;
    const int k = SIMPL_ask_feature_kind(t);
    return kind == 0 ? (k == 2 || k == 3) : k == kind;
}
// The expression is optional: NULL_TAG passes, whereas a tag that is given must be a live object
// of exactly the expression class.
int expression_check(tag t, const Scope& s) {
    if (t == NULL_TAG) return 0;
    return ho::is_alive(t) && OM_ask_class(t) == OM_CLASS_EXPRESSION ? 0 : s.code;
}

// Callers pass their own index as `upto`, so an entry is compared with those before it and never
// with itself. For the list 7, 9, 7 the search at index 2 covers 7, 9 and finds the repeat. With
// `upto` 0 the range is empty and a null list is not read.
bool seen(const tag* list, int upto, tag t) { return std::find(list, list + upto, t) != list + upto; }

// The faces or edges of a list of the reference body: count, each object's
// check, its body, no repeat; then `also` (the lists it may not share a
// tag with, 875303).
int check_list(int n, const tag* list, bool faces, tag body, const Scope& s,
               std::initializer_list<std::pair<int, const tag*>> also = {}) {
    // Zero is a valid count here and may come with a null list; only a negative count is refused.
    // A list that must not be empty needs its own test before this call, as validate() does for
    // the first faces.
    if (n < 0) return KX_MODL_ERR_COUNT_BELOW_ONE;
    if (n > 0 && !list) return s.code;
    for (int i = 0; i < n; ++i) {
        if (int st = faces ? face_check(list[i], s) : edge_check(list[i], s)) return st;
        // The body is asked only after the object's own check has passed, so the query runs on a
        // live face or edge.
        if (ES_solid_ask_body(list[i]) != body) return KX_MODL_ERR_SIMPLIFY_OTHER_BODY;
        if (seen(list, i, list[i])) return KX_MODL_ERR_SIMPLIFY_REPEATED;
        // The other lists may not have been given: a null one is skipped and a negative count is
        // taken as 0, so the search range cannot run backwards.
        for (const auto& other : also)
            if (other.second && seen(other.second, std::max(other.first, 0), list[i]))
                return KX_MODL_ERR_SIMPLIFY_IN_FIRST_LIST;
    }
    return 0;
}

// Checks a simplify record in the part (or any) for the edited feature (or
// none); *body the reference body.
int validate(const simplify_data& d, Scope s, tag* body) {
    // The first face has to exist before anything else can be checked, because it names the
    // reference body that the other faces, the edges and the imprints are compared with.
    if (d.n_first_faces < 1) return KX_MODL_ERR_SIMPLIFY_NO_FIRST_FACE;
    if (!d.first_faces) return s.code;
    if (int st = face_check(d.first_faces[0], s)) return st;
    *body = ES_solid_ask_body(d.first_faces[0]);
    // From here the scope is narrowed to the part of the body, even if the caller gave none. The
    // scope is passed by value, so the caller's copy keeps its part. The first face is checked
    // again in the list below, now against this part.
    s.part = PART_ask_part_of_object(*body);
    // The first and second face lists may share faces, so no list to compare with is passed for
    // the second; Sets later sorts the shared faces out. The third list may share none with
    // either.
    if (int st = check_list(d.n_first_faces, d.first_faces, true, *body, s)) return st;
    if (int st = check_list(d.n_second_faces, d.second_faces, true, *body, s)) return st;
    if (int st = check_list(d.n_third_faces, d.third_faces, true, *body, s,
                            {{d.n_first_faces, d.first_faces}, {d.n_second_faces, d.second_faces}}))
        return st;
    // Unlike the first two face lists, the two edge lists must be disjoint: the second is compared
    // with the first.
    if (int st = check_list(d.n_first_edges, d.first_edges, false, *body, s)) return st;
    if (int st = check_list(d.n_second_edges, d.second_edges, false, *body, s, {{d.n_first_edges, d.first_edges}}))
        return st;
    if (d.n_imprint_features < 0) return KX_MODL_ERR_COUNT_BELOW_ONE;
    if (d.n_imprint_features > 0 && !d.imprint_features) return s.code;
    for (int i = 0; i < d.n_imprint_features; ++i) {
        const tag f = d.imprint_features[i];
        if (!feature_of_kind(f, 0)) return s.code;
        // The order matters only during an edit: an imprint that does not sort strictly before the
        // edited simplify feature cannot be its input.
        if (s.feature != NULL_TAG && FREC_sort_frecs(f, s.feature) != -1) return KX_CURVE_ERR_BRIDGE_ORDER;
        if (FREC_ask_body(f) != *body) return KX_MODL_ERR_SIMPLIFY_OTHER_BODY;
        // Only the imprints already passed are searched, so the second occurrence of a tag is the
        // one refused.
        if (seen(d.imprint_features, i, f)) return KX_MODL_ERR_SIMPLIFY_REPEATED;
    }
    return expression_check(d.expression, s);
}

// The host's sets of a record: the faces of the first list only, those of
// both lists, those of the second only, the two edge lists and the
// imprints; deleted when this goes.
struct Sets {
    // Zero means no set, and the destructor skips it.
    int first_only = 0, in_both = 0, second_only = 0, first_edges = 0, second_edges = 0, imprints = 0;
    explicit Sets(const simplify_data& d) {
        for (int* s : {&first_only, &in_both, &second_only, &first_edges, &second_edges, &imprints})
            *s = OM_create_set();
        // All first faces start as first only; the second list then moves the shared ones. First
        // A, B and second B, C give A in first_only, B in in_both and C in second_only.
        for (int i = 0; i < d.n_first_faces; ++i) OM_add_to_set(first_only, d.first_faces[i]);
        for (int i = 0; i < d.n_second_faces; ++i) {
            const tag f = d.second_faces[i];
            // This relies on check_list() having refused repeats. If B stood twice in the second
            // list, its first visit would move it out of first_only and its second would put it in
            // second_only as well, so it would be in two sets. Build Sets only from a validated
            // record.
            if (OM_is_in_set(first_only, f)) {
                OM_remove_from_set(first_only, f);
                OM_add_to_set(in_both, f);
            } else {
                OM_add_to_set(second_only, f);
            }
        }
        for (int i = 0; i < d.n_first_edges; ++i) OM_add_to_set(first_edges, d.first_edges[i]);
        for (int i = 0; i < d.n_second_edges; ++i) OM_add_to_set(second_edges, d.second_edges[i]);
        for (int i = 0; i < d.n_imprint_features; ++i) OM_add_to_set(imprints, d.imprint_features[i]);
    }
    // The object owns its six sets, and a copy would delete them a second time.
    Sets(const Sets&) = delete;
    Sets& operator=(const Sets&) = delete;
    ~Sets() {
        for (int s : {first_only, in_both, second_only, first_edges, second_edges, imprints})
            if (s != 0) kx::release([s] { OM_delete_set(s); });
    }
};

// The work part as it was, set back when this goes.
class SavedWorkPart {
public:
    // The part is read at construction, so the object must be made before the work part is
    // switched.
    SavedWorkPart() : part_(CONTEXT_ask_work_part()) {}
    SavedWorkPart(const SavedWorkPart&) = delete;
    SavedWorkPart& operator=(const SavedWorkPart&) = delete;
    ~SavedWorkPart() {
        kx::release([p = part_] {
            // The part is set back only when it differs, so a body of code that never switched
            // causes no change.
            if (CONTEXT_ask_work_part() != p) CONTEXT_set_work_part_quietly(p);
        });
    }

private:
    tag part_;
};

// Loads the part fully when only some of it is loaded: 0 or the load's code.
int load_fully(tag part) {
    // An absent or fully loaded part needs no work and counts as success.
    if (part == NULL_TAG || !PART_partially_loaded(part)) return 0;
    PART_load_status_t status{};
    PART_ensure_parts_fully_loaded(0, 1, &part, 0, &status);
    int code = 0;
    // The code is copied out before the status arrays are freed. One part was asked for, so the
    // first status is the one used; a failure that comes without a status list still has to answer
    // something nonzero.
    if (status.failed) code = status.n_parts > 0 && status.statuses ? status.statuses[0] : KX_ERR_BAD_PARAM_1;
    // Each name is freed before the array that holds it, since the array is needed to reach them.
    for (int i = 0; i < status.n_parts; ++i) SM_free(status.file_names ? status.file_names[i] : nullptr);
    SM_free(status.file_names);
    SM_free(status.statuses);
    return code;
}

// Both host warnings become the one code that kept() accepts as a success with a remark. Codes not
// listed pass through unchanged, and so does 0, which the callers test for afterwards.
int mapped(int host_code) {
    switch (host_code) {
        case SIMPL_WARN_EDGE_GONE:
        case SIMPL_WARN_MORE_FACES: return KX_MODL_ERR_SIMPLIFY_MORE_FACES;
        case SIMPL_ERR_BOUNDARY_FACE: return KX_MODL_ERR_SIMPLIFY_BOUNDARY_FACE;
        case SIMPL_ERR_NOT_REMOVED: return KX_MODL_ERR_SIMPLIFY_NOT_REMOVED;
        default: return host_code;
    }
}

// The host's face list as tags for the caller; the host's list is freed.
struct HostFaces {
    // The host fills this pointer and the count below through their addresses, and from then on
    // the destructor is responsible for the list.
    int* list = nullptr;
    int n = 0;
    HostFaces() = default;
    HostFaces(const HostFaces&) = delete;
    HostFaces& operator=(const HostFaces&) = delete;
    ~HostFaces() {
        if (list) kx::release([l = list] { ZQ_MEMORY_free(l); });
    }
    // The caller gets a separate array because the two are freed differently: the host's list with
    // ZQ_MEMORY_free, the caller's with SM_free, as in take_back(). The new array stays in a
    // host_ptr until every entry is converted, so an exception midway frees it and leaves the
    // caller's outputs untouched.
    void hand_out(int* n_faces, tag** faces) {
        kx::host_ptr<tag> out(kx::alloc_array<tag>(static_cast<std::size_t>(n)));
        for (int i = 0; i < n; ++i) pxlook_(&list[i], &out.get()[i]);
        *faces = out.release();
        *n_faces = n;
    }
};

// Frees an array handed out to the caller and clears it (a failure after
// it was handed out).
void take_back(tag** array, int* count) {
    // Clearing the pointer after the release makes a second call harmless, which matters because
    // the creators and editors call this themselves and also register it as their error handler.
    if (array && *array) {
        kx::release([p = *array] { SM_free(p); });
        *array = nullptr;
    }
    if (count) *count = 0;
}

// Tells the outcomes whose face list is handed out from real failures. Pass it a code that has
// been through mapped(), as the raw host warnings are not recognised.
bool kept(int st) { return st == 0 || st == KX_MODL_ERR_SIMPLIFY_MORE_FACES; }

// An imprint's faces: the loop's one face or the record's faces.
int validate_faces(int n, const tag* faces, tag datum, const Scope& s, bool nulls_allowed) {
    // In an edit a count of 0 skips the face checks, so the list may be null. A negative count is
    // still refused, and in a creation so is 0.
    if (!(nulls_allowed && n == 0)) {
        if (n < 1) return KX_MODL_ERR_COUNT_BELOW_ONE;
        if (!faces) return s.code;
        tag body = NULL_TAG;
        for (int i = 0; i < n; ++i) {
            if (int st = face_check(faces[i], s)) return st;
            const tag b = ES_solid_ask_body(faces[i]);
            if (i == 0) {
                body = b;
                // The first face fixes the body for the rest of the list. In an edit that body
                // must also be the feature's own, so an imprint cannot be moved to another body.
                if (s.feature != NULL_TAG && body != FREC_ask_body(s.feature)) return KX_MODL_ERR_SIMPLIFY_OTHER_BODY;
            } else if (b != body) {
                return KX_MODL_ERR_SIMPLIFY_OTHER_BODY;
            }
            if (seen(faces, i, faces[i])) return KX_MODL_ERR_SIMPLIFY_REPEATED;
        }
    }
    // Only an edit may omit the datum; in a creation a null one goes on to datum_check() and is
    // refused there.
    if (nulls_allowed && datum == NULL_TAG) return 0;
    return datum_check(datum, s);
}

int validate_loop(const imprint_loop_data& d, const Scope& s, bool nulls_allowed) {
    // Follows the same pattern as validate_faces() for a single face: an edit may leave out the
    // face, the datum or both, and whatever is given is checked in full.
    if (!(nulls_allowed && d.face == NULL_TAG)) {
        if (int st = face_check(d.face, s)) return st;
        if (s.feature != NULL_TAG && ES_solid_ask_body(d.face) != FREC_ask_body(s.feature))
            return KX_MODL_ERR_SIMPLIFY_OTHER_BODY;
    }
    if (nulls_allowed && d.datum == NULL_TAG) return 0;
    return datum_check(d.datum, s);
}

// A null or dead tag answers NULL_TAG instead of an error, which leaves it to the record check
// that follows to report the bad face with its proper code.
tag part_of(tag object) { return object != NULL_TAG && ho::is_alive(object) ? PART_ask_part_of_object(object) : NULL_TAG; }

// An imprint's creation: checks, the part loaded, the host's creation in
// that part under an unnamed mark.
template <class Check, class Create>
int create_imprint(tag first_face, Check&& check, Create&& create) {
    const tag part = part_of(first_face);
    // The record is checked before the load, so a bad one is refused without loading anything, and
    // again after it, so that the objects are judged in their loaded state.
    if (int st = check(Scope{part, NULL_TAG, KX_ERR_BAD_PARAM_1})) return st;
    if (int st = load_fully(part)) return st;
    if (int st = check(Scope{part, NULL_TAG, KX_ERR_BAD_PARAM_1})) return st;
    return kx::undo_bracket(1, nullptr, [&] {
        // The old work part must be saved before the switch below. Its destructor puts it back
        // however the creation ends, including by an exception.
        SavedWorkPart saved;
        CONTEXT_set_work_part_quietly(part);
        return create();
    });
}

// The frame of an imprint creator: the feature output cleared before the
// session is checked, the record (position 1) and the output (position 2)
// checked after it, then the creation on the body of the face `first`
// answers; `make` hands out the new feature.
template <class Data, class First, class Check, class Make>
int imprint_creator(Data* data, tag* feature, First&& first, Check&& check, Make&& make) {
    return kx::frame(
        kx::acknowledging, kx::before_check([&] { return kx::clear(feature), 0; }),
        [&] { return kx::check({{data, 1}, {feature, 2}}); },
        [&] {
            // `first` reads the record, so it may run only here, after the check stage has refused
            // a null record.
            return create_imprint(first(), check, [&] {
                unsigned int made = 0;
                // A failed creation returns before the output is written, so the caller's feature
                // stays cleared.
                if (int st = make(&made)) return st;
                *feature = made;
                return 0;
            });
        });
}

}  // namespace

KXAPI int KX_MODL_create_simplify(simplify_data* data, tag* feature, int* n_faces, tag** faces, int* n_first,
                                  int* n_second) {
    return kx::frame(
        kx::acknowledging,
        kx::before_check([&] { return kx::clear(feature, n_faces, faces, n_first, n_second), 0; }),
        kx::on_error([&] { take_back(faces, n_faces); }),
        [&] { return kx::check({{data, 1}, {feature, 2}, {n_faces, 3}, {faces, 4}, {n_first, 5}, {n_second, 6}}); },
        [&] {
            tag body = NULL_TAG;
            // This first pass has no part to compare with and finds the body. The part follows
            // from the body, is loaded if needed, and then the record is checked once more against
            // it.
            if (int st = validate(*data, Scope{}, &body)) return st;
            const tag part = PART_ask_part_of_object(body);
            if (int st = load_fully(part)) return st;
            if (int st = validate(*data, Scope{part, NULL_TAG, KX_ERR_BAD_PARAM_1}, &body)) return st;
            int host_status = 0;
            // The host's two counts, turned into the caller's two at the end: n_first is b and
            // n_second is the rest of a. With a = 5 and b = 2 the caller gets 2 and 3.
            int a = 0, b = 0;
            unsigned int made = 0;
            const int st = kx::undo_bracket(1, nullptr, [&] {
                // Locals go in reverse order: the sets are deleted first, then the host's list is
                // freed, and the work part is set back last.
                SavedWorkPart saved;
                HostFaces list;
                const Sets sets(*data);
                CONTEXT_set_work_part_quietly(part);
                host_status = mapped(SIMPL_do_create_simpl_feature(
                    sets.first_only, sets.in_both, sets.second_only, data->n_third_faces, data->third_faces,
                    sets.first_edges, sets.second_edges, sets.imprints, data->expression, &list.list, &list.n, &a, &b,
                    &made));
                // The bracket's result and the host's status are kept apart. A real failure is
                // returned as the bracket's status, while a warning stays in host_status and the
                // bracket gets 0, so it is not treated as a failed creation.
                if (!kept(host_status)) return host_status;
                list.hand_out(n_faces, faces);
                return 0;
            });
            if (st != 0) {
                // The faces may already have been handed out when the bracket itself fails, so
                // they are withdrawn before the status is returned.
                take_back(faces, n_faces);
                return st;
            }
            // With the warning status the feature and the two counts keep their cleared values;
            // they are written only when the host answered 0.
            if (host_status == 0) {
                *feature = made;
                *n_first = b;
                *n_second = a - b;
            }
            return host_status;
        });
}

KXAPI int KX_MODL_edit_simplify_parms(tag feature, simplify_data* data, int* n_faces, tag** faces) {
    return kx::frame(
        kx::acknowledging, kx::on_error([&] { take_back(faces, n_faces); }),
        [&] { return kx::clear(n_faces, faces), 0; },
        [&] {
            // The feature, then the record, then the outputs, which are
            // only written once the host has answered.
            if (!feature_of_kind(feature, 1)) return static_cast<int>(KX_ERR_BAD_PARAM_1);
            // The casts in this function keep every return an int, as a lambda without a stated
            // return type needs.
            if (!data) return kx::param(2);
            tag body = NULL_TAG;
            // Giving the feature in the scope turns on the order checks, so each face, edge and
            // imprint must come from before the edited feature.
            if (int st = validate(*data, Scope{PART_ask_part_of_object(feature), feature, KX_ERR_BAD_PARAM_2}, &body))
                return st;
            // validate() only proves that the record agrees with itself on one body; this ties
            // that body to the feature being edited.
            if (FREC_ask_body(feature) != body) return static_cast<int>(KX_MODL_ERR_SIMPLIFY_OTHER_BODY);
            if (int st = kx::check({{n_faces, 3}, {faces, 4}})) return st;
            int host_status = 0;
            const int st = kx::undo_bracket(1, nullptr, [&] {
                HostFaces list;
                const Sets sets(*data);
                // The edit runs without switching the work part, unlike the creation, so no
                // SavedWorkPart is needed here.
                host_status = mapped(SIMPL_do_edit_simpl_feature(
                    feature, sets.first_only, sets.in_both, sets.second_only, data->n_third_faces, data->third_faces,
                    sets.first_edges, sets.second_edges, sets.imprints, 1, data->expression, &list.list, &list.n));
                if (!kept(host_status)) return host_status;
                list.hand_out(n_faces, faces);
                return 0;
            });
            if (st != 0) {
                take_back(faces, n_faces);
                return st;
            }
            // Only 0 or the more-faces warning can arrive here, since other host codes left
            // through the bracket's status above.
            return host_status;
        });
}

KXAPI int KX_MODL_ask_simplify_parms(tag feature, simplify_data* data) {
    return kx::frame(
        kx::acknowledging,
        [&] {
            // The feature is tested before the record, so a call with both wrong is reported as an
            // error in argument 1.
            if (!feature_of_kind(feature, 1)) return static_cast<int>(KX_ERR_BAD_PARAM_1);
            if (!data) return kx::param(2);
            SIMPL_ask_simpl_feature_data(feature, &data->n_first_faces, &data->first_faces, &data->n_second_faces,
                                         &data->second_faces, &data->n_third_faces, &data->third_faces,
                                         &data->n_first_edges, &data->first_edges, &data->n_second_edges,
                                         &data->second_edges, &data->n_imprint_features, &data->imprint_features,
                                         &data->expression);
            return 0;
        });
}

KXAPI int KX_MODL_preview_simplify(simplify_data* data, int* n_removed, tag** removed, int* n_bounding,
                                   tag** bounding, int* n_entries, double* volume_before, double* volume_after) {
    return kx::frame(
        kx::acknowledging,
        kx::before_check([&] {
            return kx::clear(n_removed, removed, n_bounding, bounding, n_entries, volume_before, volume_after), 0;
        }),
        kx::on_error([&] {
            take_back(removed, n_removed);
            take_back(bounding, n_bounding);
        }),
        [&] {
            return kx::check({{data, 1}, {n_removed, 2}, {removed, 3}, {n_bounding, 4}, {bounding, 5},
                              {n_entries, 6}, {volume_before, 7}, {volume_after, 8}});
        },
        [&] {
            tag body = NULL_TAG;
            // One pass is enough here, as nothing is loaded between the check and the host's
            // answer.
            if (int st = validate(*data, Scope{}, &body)) return st;
            void** scratch = nullptr;
            // Frees the host's scratch list on every way out. It holds addresses rather than
            // values, so it sees what the host call stores after its construction. The entry count
            // is the caller's own n_entries output, which therefore must not be changed before
            // this goes.
            struct Scratch {
                void*** list;
                int* n;
                ~Scratch() {
                    if (!*list) return;
                    // The entries are freed before the list, which is needed to reach them.
                    for (int i = 0; i < *n; ++i) kx::release([e = (*list)[i]] { SM_free(e); });
                    kx::release([l = *list] { SM_free(l); });
                }
            } held{&scratch, n_entries};
            const simplify_data& d = *data;
            const int failed = SIMPL_get_preview_data_of_parms(
                d.n_first_faces, d.first_faces, d.n_second_faces, d.second_faces, d.n_third_faces, d.third_faces,
                d.n_first_edges, d.first_edges, d.n_second_edges, d.second_edges, d.n_imprint_features,
                d.imprint_features, d.expression, n_removed, removed, n_bounding, bounding, n_entries, volume_before,
                volume_after, &scratch);
            // Whatever nonzero answer the host gives becomes this one code; its own value is not
            // passed on.
            return failed ? static_cast<int>(KX_MODL_ERR_SIMPLIFY_NOT_REMOVED) : 0;
        });
}

KXAPI int KX_MODL_create_impr_loop(imprint_loop_data* data, tag* feature) {
    // The face and the datum are both required here, as `false` forbids nulls; the edit below
    // passes `true`.
    return imprint_creator(
        data, feature, [&] { return data->face; }, [&](const Scope& s) { return validate_loop(*data, s, false); },
        [&](unsigned int* made) { return SIMPL_create_imprint_loop_feat(data->face, data->datum, made); });
}

KXAPI int KX_MODL_create_impr_faces(imprint_faces_data* data, tag* feature) {
    return imprint_creator(
        data, feature, [&] { return data->n_faces > 0 && data->faces ? data->faces[0] : NULL_TAG; },
        [&](const Scope& s) { return validate_faces(data->n_faces, data->faces, data->datum, s, false); },
        [&](unsigned int* made) {
            return SIMPL_create_imprint_faces_feat(data->n_faces, data->faces, data->datum, made);
        });
}

KXAPI int KX_MODL_edit_impr_loop_parms(tag feature, imprint_loop_data* data) {
    return kx::frame(
        kx::acknowledging,
        [&] {
            if (!feature_of_kind(feature, 2)) return static_cast<int>(KX_ERR_BAD_PARAM_1);
            if (!data) return kx::param(2);
            const Scope s{PART_ask_part_of_object(feature), feature, KX_ERR_BAD_PARAM_2};
            // Missing entries pass the check and go to the host as NULL_TAG, just as the caller
            // gave them.
            if (int st = validate_loop(*data, s, true)) return st;
            return kx::undo_bracket(1, nullptr,
                                    [&] { return SIMPL_edit_imprint_loop_feat(feature, data->face, data->datum); });
        });
}

KXAPI int KX_MODL_edit_impr_faces_parms(tag feature, imprint_faces_data* data) {
    return kx::frame(
        kx::acknowledging,
        [&] {
            if (!feature_of_kind(feature, 3)) return static_cast<int>(KX_ERR_BAD_PARAM_1);
            if (!data) return kx::param(2);
            const Scope s{PART_ask_part_of_object(feature), feature, KX_ERR_BAD_PARAM_2};
            // A count of 0 and a null datum are accepted and handed to the host unchanged.
            if (int st = validate_faces(data->n_faces, data->faces, data->datum, s, true)) return st;
            return kx::undo_bracket(1, nullptr, [&] {
                return SIMPL_edit_imprint_faces_feat(feature, data->n_faces, data->faces, data->datum);
            });
        });
}

KXAPI int KX_MODL_ask_impr_loop_parms(tag feature, imprint_loop_data* data) {
    return kx::frame(
        kx::acknowledging,
        [&] {
            // The kind must match exactly, because the host query below reads the data of a loop
            // imprint; a faces imprint has its own function.
            if (!feature_of_kind(feature, 2)) return static_cast<int>(KX_ERR_BAD_PARAM_1);
            if (!data) return kx::param(2);
            SIMPL_ask_imprint_loop_feat_data(feature, &data->face, &data->datum);
            return 0;
        });
}

KXAPI int KX_MODL_ask_impr_faces_parms(tag feature, imprint_faces_data* data) {
    return kx::frame(
        kx::acknowledging,
        [&] {
            if (!feature_of_kind(feature, 3)) return static_cast<int>(KX_ERR_BAD_PARAM_1);
            if (!data) return kx::param(2);
            SIMPL_ask_imprint_faces_feat_data(feature, &data->n_faces, &data->faces, &data->datum);
            return 0;
        });
}

KXAPI int KX_MODL_ask_impr_edges(tag feature, int* n_edges, tag** edges) {
    return kx::frame(
        kx::acknowledging, kx::on_error([&] { take_back(edges, n_edges); }),
        [&] { return kx::clear(n_edges, edges), 0; },
        [&] {
            // Kind 0 lets both sorts of imprint through, so this one query serves loop and faces
            // imprints alike.
            if (!feature_of_kind(feature, 0)) return static_cast<int>(KX_ERR_BAD_PARAM_1);
            if (int st = kx::check({{n_edges, 2}, {edges, 3}})) return st;
            int n = 0;
            unsigned int* host_edges = nullptr;
            SIMPL_ask_imprint_feat_edges(feature, &n, &host_edges);
            // Ownership is taken directly after the call, so the host's array is freed even if
            // building the vector or the output throws.
            const kx::host_ptr<unsigned int> held(host_edges);
            // Null entries are dropped and the count is that of the remaining edges: a host list
            // of 5, 0, 8 gives the caller 5, 8 and a count of 2.
            std::vector<tag> live;
            for (int i = 0; i < n; ++i)
                if (host_edges[i] != NULL_TAG) live.push_back(host_edges[i]);
            *edges = kx::alloc_array<tag>(live.size());
            std::copy(live.begin(), live.end(), *edges);
            *n_edges = static_cast<int>(live.size());
            return 0;
        });
}
