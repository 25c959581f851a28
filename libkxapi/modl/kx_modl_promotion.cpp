// Promotions: a body of an assembly component brought up into the work
// part under its own feature, and objects mapped between the base body and
// the promoted one. Every export puts the host's traceback setting back as
// it found it, whichever way it leaves.
#include <span>

#include "host/apps/modeling/bodybuild/promotion.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/io/kernel_io.h"
#include "host/store/entities/occurrences.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/parts.h"
#include "kx_modl_body_build.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

namespace {

// Runs the export's frame with traceback on. The work puts the setting
// back itself (restore()) as its last step that can fail, before it hands
// anything out, so that a failure there fails the call cleanly; a call
// that failed before puts it back after its frame.
template <class Check, class Work>
int with_traceback(Check&& check, Work&& work) {
    const int was = ERROR_ask_traceback();
    const auto restore = [was] { ERROR_set_traceback(was); };
    const int st = kx::frame(kx::no_check, std::forward<Check>(check), [&] {
        ERROR_set_traceback(1);
        return work(restore);
    });
    if (st != 0 && ERROR_ask_traceback() != was) kx::frame(kx::no_check, [&] {
            restore();
            return 0;
        });
    return st;
}

// Loads the component part fully when only some of it is loaded: 0, or the
// code of the first file that failed to load.
int load_component(tag part) {
    if (!PART_partially_loaded(part)) return 0;
    PART_load_status_t status{};
    PART_ensure_parts_fully_loaded(0, 1, &part, 0, &status);
    int code = 0;
    if (status.failed) code = status.n_parts > 0 && status.statuses ? status.statuses[0] : KX_ERR_BAD_PARAM_1;
    for (int i = 0; i < status.n_parts; ++i) SM_free(status.file_names ? status.file_names[i] : nullptr);
    SM_free(status.file_names);
    SM_free(status.statuses);
    return code;
}

}  // namespace

KXAPI int KX_MODL_create_promotion(tag occurrence, tag* feature) {
    return with_traceback(
        [&] {
            kx::clear(feature);
            return feature ? 0 : kx::param(2);
        },
        [&](auto restore) {
            const tag prototype = OCC_ask_prototype_of_occ(occurrence);
            if (prototype != NULL_TAG) {
                if (int code = load_component(OCC_ask_part_of_occ_part(prototype))) return code;
            } else if (host::objects::is_alive(occurrence)) {
                // An occurrence read with an assembly whose component did
                // not load has no prototype until it does: the assembly's
                // load is tried again, and its failure is the answer.
                if (int code = load_component(OCC_ask_part_of_occ_part(occurrence))) return code;
            }
            tag made = NULL_TAG;
            const int st = kx::undo_bracket(1, kx::modl::marks::kCreatePromotedFeature, [&] {
                unsigned int body = 0;
                int status = 0;
                if (!PROM_create_promotion(occurrence, CONTEXT_ask_work_part(), &body, &status))
                    return status != 0 ? status : static_cast<int>(KX_ERR_BAD_PARAM_1);
                made = PROM_FEAT_ask_frec_of_object(body);
                restore();
                return 0;
            });
            if (st == 0) *feature = made;
            return st;
        });
}

KXAPI int KX_MODL_prom_map_object_up(tag object, tag feature, tag* promoted) {
    return with_traceback(
        [&] {
            kx::clear(promoted);
            return promoted ? 0 : kx::param(3);
        },
        [&](auto restore) {
            const tag body = PROM_FEAT_ask_body(feature);
            unsigned int out = 0;
            if (body != NULL_TAG) PROM_find_prom_of_base(object, body, &out);
            restore();
            *promoted = out;
            return 0;
        });
}

KXAPI int KX_MODL_prom_map_object_down(tag object, tag* base) {
    return with_traceback(
        [&] {
            kx::clear(base);
            return base ? 0 : kx::param(2);
        },
        [&](auto restore) {
            const tag out = PROM_is_promoted_geometry(object) ? PROM_find_base_of_prom(object) : NULL_TAG;
            restore();
            *base = out;
            return 0;
        });
}

KXAPI int KX_MODL_ask_prom_feat_of_solid(tag body, tag* feature) {
    return with_traceback(
        [&] {
            kx::clear(feature);
            return feature ? 0 : kx::param(2);
        },
        [&](auto restore) {
            const tag out = PROM_is_promoted_geometry(body) ? PROM_FEAT_ask_frec_of_object(body) : NULL_TAG;
            restore();
            *feature = out;
            return 0;
        });
}

KXAPI int KX_MODL_ask_solid_of_prom_feat(tag feature, tag* body) {
    return with_traceback(
        [&] {
            kx::clear(body);
            return body ? 0 : kx::param(2);
        },
        [&](auto restore) {
            const tag out = PROM_FEAT_is_prom_frec(feature) ? PROM_FEAT_ask_body(feature) : NULL_TAG;
            restore();
            *body = out;
            return 0;
        });
}

KXAPI int KX_MODL_ask_promotion_path(tag object, logical full, tag** instances, int* count) {
    return with_traceback(
        [&] {
            kx::clear(instances);
            kx::clear(count);
            if (!instances) return kx::param(3);
            return count ? 0 : kx::param(4);
        },
        [&](auto restore) {
            if (!PROM_is_promoted_geometry(object)) {
                restore();
                return 0;
            }
            const unsigned int path = full ? PROM_ask_full_prom_path_of_obj(object) : PROM_ask_prom_path_of_object(object);
            const int n = OCC_ask_ipath_size(path);
            kx::host_ptr<tag> out(n > 0 ? static_cast<tag*>(SM_alloc(sizeof(tag) * static_cast<std::size_t>(n)))
                                        : nullptr);
            for (int i = 0; i < n; ++i) out.get()[i] = OCC_ask_nth_ipath_instance(path, i);
            OCC_delete_instance_path(path);
            restore();
            *instances = out.release();
            *count = n;
            return 0;
        });
}
