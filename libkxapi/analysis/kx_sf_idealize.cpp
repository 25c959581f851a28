// Idealization features: parameter sets, regions, the features made on a
// body or a region after their values passed the trial's check, and their
// parameters read back and edited. No analysis part is needed. A creation
// or edit is one step under an invisible mark: a failure (the hand-out of
// the failing edges included) leaves nothing behind.
#include "host/apps/analysis/sf_idealize.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/expr/expr.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/occurrences.h"
#include "kx_sf_idealize.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/core/kx_undo_bracket.h"

namespace {

// Wraps the host's IDEALIZE routines as exported calls that take opaque parameter and region
// handles and cast them to the host's structures. A creation or an edit clears its outputs, finds
// the class of the entity, lets a throwaway trial object check the values, and then changes the
// model in one bracketed step. Failing edges are gathered inside that step into an IdlEdges holder
// and reach the caller after the step has succeeded. The calls run with the no_work_part checks,
// so a work part without an analysis master is accepted.
IDEALIZE_parms_t* host_parms(KX_SF_idealize_parms_p_t p) { return reinterpret_cast<IDEALIZE_parms_t*>(p); }
IDEALIZE_region_t* host_region(KX_SF_idealize_region_p_t r) { return reinterpret_cast<IDEALIZE_region_t*>(r); }

// The trial object of the class, given the values, checks itself; it goes
// whatever the check answers.
int idl_trial_check(int cls, IDEALIZE_parms_t* parms, tag entity, tag bound_1, tag bound_2) {
    IDEALIZE_trial_t* trial = IDEALIZE_create_trial(cls, parms, entity, bound_1, bound_2);
    int st = 0;
    // A raised host error is passed on to the surrounding frame, which makes it the status; a
    // non-zero answer from the check takes the ordinary path below and is returned as it stands.
    try {
        st = IDEALIZE_check(trial, 1);
    } catch (...) {
        IDEALIZE_delete_trial(trial);
        throw;
    }
    IDEALIZE_delete_trial(trial);
    return st;
}

// The feature's failing edges, handed out when asked.
void idl_hand_out_failing(tag feature, int* n_failing, tag** failing_edges) {
    // The count output governs both: a caller who gives failing_edges but no count gets a null
    // list, because the edges are not asked for.
    if (!n_failing) return;
    unsigned int* edges = nullptr;
    const int n = IDEALIZE_ask_frec_failing_edges(feature, failing_edges ? &edges : nullptr);
    *n_failing = n;
    if (failing_edges) *failing_edges = edges;
}

// A block of failing edges freed unless handed over.
struct IdlEdges {
    // Null means that nothing is owned: the state before the host fills it and again after
    // hand_over.
    tag* edges = nullptr;
    IdlEdges() = default;
    // A copy would leave two holders freeing the same block.
    IdlEdges(const IdlEdges&) = delete;
    IdlEdges& operator=(const IdlEdges&) = delete;
    ~IdlEdges() {
        // SM_free may raise, and an exception leaving a destructor ends the process, so it is
        // swallowed here.
        if (edges) try {
                SM_free(edges);
            } catch (...) {
            }
    }
    // Called once the bracketed step has returned 0, so an undone feature leaves the caller no
    // list of its edges.
    void hand_over(tag** out) {
        if (out) *out = edges;
        else SM_free(edges);
        // The caller owns the block from here on; without this the destructor would free it under
        // them.
        edges = nullptr;
    }
};

// 1542523 unless the tag is an idealization feature.
int idl_check_feature(tag feature) { return IDEALIZE_is_frec(feature) ? 0 : KX_SF_ERR_NOT_IDEALIZE_FEATURE; }

}  // namespace

// The set belongs to the caller and goes back through KX_SF_free_idealize_parms; the create and
// edit calls below do not free it.
KXAPI int KX_SF_alloc_idealize_parms(KX_SF_idealize_parms_p_t* parms) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        // The number given to kx::param is the position of the refused argument, counted from 1.
        if (!parms) return kx::param(1);
        *parms = reinterpret_cast<KX_SF_idealize_parms_p_t>(IDEALIZE_alloc_parms());
        return 0;
    });
}

KXAPI int KX_SF_free_idealize_parms(KX_SF_idealize_parms_p_t parms) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        IDEALIZE_free_parms(host_parms(parms));
        return 0;
    });
}

KXAPI int KX_SF_ask_idealize_parm_exp(KX_SF_idealize_parms_p_t parms, int parm, tag* exp) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        if (!exp) return kx::param(3);
        *exp = IDEALIZE_ask_parm(host_parms(parms), parm);
        return 0;
    });
}

KXAPI int KX_SF_set_idealize_parm_exp(KX_SF_idealize_parms_p_t parms, int parm, tag exp) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        // NULL_TAG clears the parameter without the test.
        if (exp != NULL_TAG && (!host::objects::is_alive(exp) || !EXP_is_a_system_exp(exp))) return KX_SF_ERR_NOT_SYSTEM_EXP;
        // Reached with NULL_TAG or a live system expression. The test above asks for liveness
        // first, so that a dead tag does not get to EXP_is_a_system_exp.
        IDEALIZE_set_parm(host_parms(parms), parm, exp);
        return 0;
    });
}

KXAPI int KX_SF_ask_idealize_parm_faces(KX_SF_idealize_parms_p_t parms, int parm, int* count, tag** faces) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        if (!count) return kx::param(3);
        if (!faces) return kx::param(4);
        *count = 0;
        *faces = nullptr;
        // The host writes to locals, so an error raised below leaves the caller with the zero
        // count and null list set above.
        unsigned int* block = nullptr;
        const int n = IDEALIZE_ask_parm_faces(host_parms(parms), parm, &block);
        *faces = block;
        *count = n;
        return 0;
    });
}

KXAPI int KX_SF_set_idealize_parm_faces(KX_SF_idealize_parms_p_t parms, int parm, int count, const tag* faces) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        if (count < 0) return kx::param(3);
        // A null list is accepted with a count of 0, which hands the host an empty set of faces; a
        // count of 2 with a null list is refused as argument 4.
        if (count > 0 && !faces) return kx::param(4);
        IDEALIZE_set_parm_faces(host_parms(parms), parm, count, faces);
        return 0;
    });
}

KXAPI int KX_SF_alloc_idealize_region(tag seed, tag bound_1, tag bound_2, logical with_bounds,
                                      KX_SF_idealize_region_p_t* region) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        if (!region) return kx::param(5);
        *region = reinterpret_cast<KX_SF_idealize_region_p_t>(
            IDEALIZE_alloc_region(seed, bound_1, bound_2, with_bounds ? 1 : 0));
        return 0;
    });
}

KXAPI int KX_SF_free_idealize_region(KX_SF_idealize_region_p_t region) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        IDEALIZE_free_region(host_region(region));
        return 0;
    });
}

KXAPI int KX_SF_ask_idealize_region(KX_SF_idealize_region_p_t region, tag* seed, tag* bound_1, tag* bound_2,
                                    logical* with_bounds) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        // The flag passes through a local so that the caller gets exactly 0 or 1 and may leave
        // with_bounds out.
        int flag = 0;
        IDEALIZE_ask_region(host_region(region), seed, bound_1, bound_2, &flag);
        if (with_bounds) *with_bounds = flag ? 1 : 0;
        return 0;
    });
}

KXAPI int KX_SF_create_idealize_body(tag body, KX_SF_idealize_parms_p_t parms, tag* feature, int* n_failing,
                                     tag** failing_edges) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        kx::clear(feature, n_failing, failing_edges);
        // The second argument is 0 for a body and 1 for the face of a region; the edit call
        // chooses it in the same way.
        const int cls = IDEALIZE_class_of(body, 0);
        // The trial runs before the undo step opens, so refused values return with no model change
        // to take back. A body has no bounding faces, hence the two NULL_TAGs.
        if (const int st = idl_trial_check(cls, host_parms(parms), body, NULL_TAG, NULL_TAG)) return st;
        tag made = NULL_TAG;
        // Count, tag and edges stay in locals during the step; the caller's outputs are filled
        // after it has returned 0, since a failed step takes the feature away again.
        int n = 0;
        IdlEdges edges;
        const int st = kx::create_bracketed(0, &made, [&]() -> int {
            made = IDEALIZE_create_body_frec(body, host_parms(parms));
            idl_hand_out_failing(made, n_failing ? &n : nullptr, failing_edges ? &edges.edges : nullptr);
            return 0;
        });
        if (st != 0) return st;
        if (feature) *feature = made;
        if (n_failing) *n_failing = n;
        edges.hand_over(failing_edges);
        return 0;
    });
}

KXAPI int KX_SF_create_idealize_region(const KX_SF_idealize_region_record_t* region,
                                       KX_SF_idealize_parms_p_t parms, tag* feature, int* n_failing,
                                       tag** failing_edges) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        kx::clear(feature, n_failing, failing_edges);
        if (!region) return kx::param(1);
        tag face = region->face;
        // A face picked in an assembly is an occurrence, so its prototype is used for the class,
        // the trial and the region. Liveness is asked first, because the occurrence query needs a
        // live object.
        if (face != NULL_TAG && host::objects::is_alive(face) && OCC_is_occurrence(face)) face = OCC_ask_prototype_of_occ(face);
        const int cls = IDEALIZE_class_of(face, 1);
        if (const int st = idl_trial_check(cls, host_parms(parms), face, region->bound_1, region->bound_2))
            return st;
        tag made = NULL_TAG;
        int n = 0;
        IdlEdges edges;
        const int st = kx::create_bracketed(0, &made, [&]() -> int {
            // The host region is needed for the creation alone: it is freed on the raising path
            // and on the ordinary one, in both cases before the step ends.
            IDEALIZE_region_t* host = IDEALIZE_alloc_region(face, region->bound_1, region->bound_2, 0);
            try {
                made = IDEALIZE_create_region_frec(host, host_parms(parms));
            } catch (...) {
                IDEALIZE_free_region(host);
                throw;
            }
            IDEALIZE_free_region(host);
            idl_hand_out_failing(made, n_failing ? &n : nullptr, failing_edges ? &edges.edges : nullptr);
            return 0;
        });
        if (st != 0) return st;
        if (feature) *feature = made;
        if (n_failing) *n_failing = n;
        edges.hand_over(failing_edges);
        return 0;
    });
}

KXAPI int KX_SF_ask_idealize_parms(tag feature, tag* body, KX_SF_idealize_parms_p_t* parms,
                                   KX_SF_idealize_region_p_t* region) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        if (const int st = idl_check_feature(feature)) return st;
        // A feature made on a body is told by its null region, which is how the edit call below
        // distinguishes the two kinds.
        IDEALIZE_ask_frec(feature, reinterpret_cast<IDEALIZE_region_t**>(region), body,
                          reinterpret_cast<IDEALIZE_parms_t**>(parms));
        return 0;
    });
}

KXAPI int KX_SF_edit_idealize_parms(tag feature, KX_SF_idealize_parms_p_t parms, int* n_failing,
                                    tag** failing_edges) {
    return kx::sf::run(kx::sf::no_work_part, [&]() -> int {
        kx::clear(n_failing, failing_edges);
        if (const int st = idl_check_feature(feature)) return st;
        IDEALIZE_region_t* region = nullptr;
        tag body = NULL_TAG;
        // The feature keeps its own entity and bounds; they are read back here so that the new
        // values are tried against the same geometry. The stored parameters are not asked for.
        IDEALIZE_ask_frec(feature, &region, &body, nullptr);
        tag seed = NULL_TAG, bound_1 = NULL_TAG, bound_2 = NULL_TAG;
        if (region) {
            IDEALIZE_ask_region(region, &seed, &bound_1, &bound_2, nullptr);
            IDEALIZE_free_region(region);
        }
        // The region's block has been freed by now. Its pointer is merely tested against null, to
        // choose between seed and body and between class argument 1 and 0, and must not be read
        // through.
        const tag entity = region ? seed : body;
        const int cls = IDEALIZE_class_of(entity, region ? 1 : 0);
        if (const int st = idl_trial_check(cls, host_parms(parms), entity, bound_1, bound_2)) return st;
        int n = 0;
        IdlEdges edges;
        // An edit makes no new tag, so the plain bracket is used where the creations use
        // create_bracketed. Reading the failing edges lies inside it, so an error there takes the
        // edit back too.
        const int st = kx::undo_bracket(0, nullptr, [&]() -> int {
            IDEALIZE_edit_frec(feature, host_parms(parms), 0);
            idl_hand_out_failing(feature, n_failing ? &n : nullptr, failing_edges ? &edges.edges : nullptr);
            return 0;
        });
        if (st != 0) return st;
        if (n_failing) *n_failing = n;
        edges.hand_over(failing_edges);
        return 0;
    });
}
