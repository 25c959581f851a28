// Patch bodies: a target cut by a tool sheet with one side kept, its
// parameters read back, and its edit checked argument by argument before
// the host changes the feature.
#include "host/apps/modeling/bodybuild/patch.h"
#include "host/apps/modeling/boolean/booleans.h"
#include "host/apps/modeling/redefine/redefine_refs.h"
#include "host/store/entities/entity_store.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_modl_body_build.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace {

// Bodies and faces share the type HOST_TYPE_SOLID and differ only in the subtype, so both words
// have to match.
bool is_solid_of(tag object, int subtype) {
    int type = 0, sub = 0;
    RM_ask_entity_type_and_subtype(object, &type, &sub);
    return type == HOST_TYPE_SOLID && sub == subtype;
}

// A new target, tool or direction face of an edit: of the kind, and older
// than the feature (a body by the feature that made it).
int check_new(tag feature, tag object, int subtype) {
    // The allocation test stands first so that the type query is never run on a tag that is not
    // allocated.
    if (!TAG_allocated_tag(object) || !is_solid_of(object, subtype)) return KX_MODL_ERR_WRONG_OBJECT;
    // Only the answer 1 passes; every other answer refuses the object.
    if (MODL_check_eid_time_stamp(feature, object, 0) != 1) return KX_MODL_ERR_BAD_FLAG;
    // A body is also judged by its root feature: a positive sort of that root against the edited
    // feature refuses it. A body without a root feature passes on the time stamp alone.
    if (subtype == HOST_SUBTYPE_BODY)
        if (const tag root = FREC_ask_root_frec_of_body(object); root != NULL_TAG && FREC_sort_frecs(root, feature) > 0)
            return KX_MODL_ERR_BAD_FLAG;
    return 0;
}

}  // namespace

KXAPI int KX_MODL_patch_body(tag target, tag tool, int mode, tag* feature) {
    return kx::frame(
        kx::acknowledging, [&] { return mode < 0 || mode > 2 ? kx::param(3) : 0; },
        [&] {
            tag made = NULL_TAG;
            const int st = kx::undo_bracket(kx::Bracket{.visibility = 1, .name = nullptr, .need_mark = true}, [&] {
                unsigned int record = 0;
                int status = 0;
                PATCH_create_frec(target, tool, mode, NULL_TAG, &record, &status);
                // Statuses 1 and 2 get a code of their own; any other nonzero status is the
                // general failure.
                if (status == 1 || status == 2) return static_cast<int>(KX_MODL_ERR_PATCH_NOT_MADE);
                if (status != 0) return static_cast<int>(KX_MODL_ERR_PATCH_FAILED);
                made = record;
                return 0;
            });
            // The output is optional: with a null pointer the patch is still made and only its tag
            // is not reported. On failure the caller's variable keeps its old value.
            if (st == 0 && feature) *feature = made;
            return st;
        });
}

KXAPI int KX_MODL_ask_patch_body_parms(tag feature, tag* target, tag* tool, int* mode) {
    return kx::frame(
        kx::standard,
        [&] {
            // The feature first; a null output after it.
            PATCH_parms_t parms{};
            if (!PATCH_ask_parms(feature, &parms)) return static_cast<int>(KX_MODL_ERR_WRONG_KIND);
            // All three outputs are required and are tested together before the first is written,
            // so a refused call leaves none of them half filled.
            if (int st = kx::check({{target, 2}, {tool, 3}, {mode, 4}})) return st;
            *target = BREF_ask_jqeid_of_bref(parms.brefs[0]);
            *tool = BREF_ask_jqeid_of_bref(parms.brefs[1]);
            *mode = parms.mode;
            return 0;
        });
}

KXAPI int KX_MODL_edit_patch_body_parms(tag feature, tag target, tag tool, tag face, int mode) {
    // A frame and an unnamed mark of its own: a host error on the way is
    // the status, with the model back at the mark.
    return kx::frame(
        kx::acknowledging,
        [&] {
            // The feature cannot serve as its own target, tool or face. It is known to be nonnull
            // by the time it is compared, so an argument left null never matches it.
            if (feature == NULL_TAG || feature == target || feature == tool || feature == face)
                return static_cast<int>(KX_MODL_ERR_BAD_FLAG);
            // Null means "keep the present one", so two omitted arguments must not count as equal:
            // target, tool and face all null pass here. Kept values are not compared with new
            // ones.
            if ((target != NULL_TAG && (target == tool || target == face)) || (tool != NULL_TAG && tool == face))
                return static_cast<int>(KX_MODL_ERR_BAD_FLAG);
            return 0;
        },
        [&] {
            return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = nullptr}, [&] {
                PATCH_parms_t parms{};
                if (!PATCH_ask_parms(feature, &parms)) return static_cast<int>(KX_MODL_ERR_BAD_FLAG);
                tag t = target, s = tool, f = face;
                int m = mode;
                // The stored target is taken as it is; only a newly given one goes through
                // check_new.
                if (t == NULL_TAG) t = BREF_ask_jqeid_of_bref(parms.brefs[0]);
                else if (int code = check_new(feature, t, HOST_SUBTYPE_BODY)) return code;
                if (s == NULL_TAG) {
                    unsigned int bref = 0;
                    int pstag = 0;
                    PATCH_get_tool_bref_and_pstag(feature, &bref, &pstag);
                    s = BREF_ask_jqeid_of_bref(bref);
                } else if (int code = check_new(feature, s, HOST_SUBTYPE_BODY)) {
                    return code;
                }
                // A patch without a direction face gives a zero reference, and the null tag is
                // then passed on to the edit.
                if (f == NULL_TAG) {
                    const unsigned int fref = PATCH_get_dir_face(feature);
                    f = fref ? FREF_ask_jq_eid_of_fref(fref) : NULL_TAG;
                } else if (int code = check_new(feature, f, HOST_SUBTYPE_FACE)) {
                    return code;
                }
                // Mode -1 keeps the stored mode and 0 to 2 replace it; -2 or 3, for example, ends
                // the call before the host edits anything.
                if (m == -1) m = parms.mode;
                else if (m < 0 || m > 2) return static_cast<int>(KX_MODL_ERR_BAD_FLAG);
                int status = 0;
                const int changed = PATCH_edit_frec(t, s, m, f, feature, &status);
                // The status decides failure, while the returned value only tells whether the
                // feature changed; an edit without a change logs no update.
                if (status != 0) return static_cast<int>(KX_MODL_ERR_PATCH_FAILED);
                if (changed) UPDATE_log_object_to_update(feature);
                return 0;
            });
        });
}
