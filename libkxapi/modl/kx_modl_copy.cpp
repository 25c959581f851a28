// Copy and paste of features: the copyability rule, the outside references
// of a group of features and the paste through the host's feature copy,
// with the positioning callback that lets the registered routine place
// each new feature.
#include "kx_modl_copy.h"

#include <cstring>
#include <string>
#include <vector>

#include "kx_codes.h"
#include "kx_modl.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_copy_shared.h"
#include "libkxapi/modl/kx_modl_cre_feat_shared.h"

#include "host/apps/modeling/copy/feature_copy.h"
#include "host/apps/modeling/sets/instance_sets.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/sets.h"

namespace kx::modl {

bool feature_copyable(tag feature) {
    char* type_text = ui_get_feature_type(feature);
    const std::string type = type_text ? type_text : "";
    SM_free(type_text);
    if (type == "SYMBOLIC_THREAD") return FMA_can_be_copied(feature) && !UDF_frec_is_a_udf_component(feature);
    if (type == "INSTANCE") {
        const tag set = ISET_ask_iset_of_instance(feature);
        if (set == NULL_TAG || !ISET_is_a_transform_iset_frec(set)) return false;
    }
    return FMA_can_be_copied(feature) && !UDFS_frec_is_a_group(feature) && !UDF_frec_is_a_udf_component(feature);
}

TagMap::TagMap() : map(CMCP_create_map()), set(OM_create_set()) {}
TagMap::~TagMap() {
    kx::release([m = map] { CMCP_delete_map(m); });
    kx::release([s = set] { OM_delete_set(s); });
}

}  // namespace kx::modl

namespace {

namespace km = kx::modl;

// Called by the host's copy for each new feature: -2 when nothing placed
// it, 3 when the registered routine placed it, -3 when the routine
// refused; the routine's answer is the callback's.
int paste_position(unsigned int feature, int* result) {
    *result = FREC_COPY_NOT_POSITIONED;
    km::rpo_routine_t routine = km::rpo_routine();
    if (routine == nullptr) return 0;
    FREC_set_global_feature_record(feature);
    // Only a feature placed on a face can be positioned.
    if (RPO_ask_link_face_of_frec(feature, 0) == 0) return 0;
    const int answer = kx::call_user(routine, static_cast<tag>(feature));
    *result = answer == 0 ? FREC_COPY_POSITIONED : FREC_COPY_FAILED_POSITION;
    return answer;
}

}  // namespace

KXAPI int KX_MODL_feature_can_be_copied(tag feature, logical* copyable) {
    return kx::frame(
        kx::no_frame,
        [&] {
            if (feature == NULL_TAG || !host::objects::is_alive(feature)) return kx::param(1);
            return kx::check({{copyable, 2}});
        },
        [&] {
            *copyable = km::feature_copyable(feature) ? 1 : 0;
            return 0;
        });
}

KXAPI int KX_MODL_ask_references_of_features(tag* features, int n_features, tag** references, char*** descriptions,
                                             int* n_references) {
    return kx::frame(
        kx::no_frame,
        [&] {
            return kx::check({{n_features <= 0 || features != nullptr, 1},
                              {n_features >= 0, 2},
                              {references, 3},
                              {descriptions, 4},
                              {n_references, 5}});
        },
        [&] {
            *references = nullptr;
            *descriptions = nullptr;
            *n_references = 0;
            CMCP_parent_t* entries = nullptr;
            int n = 0, set = 0;
            CMCP_ask_ext_parents_of_frec(features, n_features, 1, 0, &entries, &n, &set);
            // The host's list goes before anything is handed out.
            std::vector<CMCP_parent_t> list;
            {
                kx::host_ptr<CMCP_parent_t> held(entries);
                list.assign(entries, entries + n);
            }
            if (const int st = kx::detail::merge_release_failure(0); st != 0) {
                OM_delete_set(set);
                return st;
            }
            OM_delete_set(set);
            entries = list.data();
            if (n == 0) return 0;
            // Held until all are made: a failing allocation leaves nothing.
            kx::host_ptr<tag> refs(static_cast<tag*>(SM_alloc(static_cast<std::size_t>(n) * sizeof(tag))));
            kx::host_ptr<char*> texts(static_cast<char**>(SM_alloc(static_cast<std::size_t>(n) * sizeof(char*))));
            std::vector<kx::host_ptr<char>> blocks;
            for (int i = 0; i < n; ++i) {
                refs.get()[i] = entries[i].ref;
                blocks.emplace_back(static_cast<char*>(SM_alloc(256)));
                std::memcpy(blocks.back().get(), entries[i].description, 255);
                blocks.back().get()[255] = '\0';
            }
            for (int i = 0; i < n; ++i) texts.get()[i] = blocks[static_cast<std::size_t>(i)].release();
            *references = refs.release();
            *descriptions = texts.release();
            *n_references = n;
            return 0;
        });
}

KXAPI int KX_MODL_paste_features(tag* features, int n_features, tag* old_references, tag* new_references,
                                 int n_references, int option1, int option2) {
    return kx::frame(
        kx::no_frame,
        [&] {
            return kx::check({{n_features <= 0 || features != nullptr, 1}, {n_features >= 0, 2}});
        },
        [&] {
            // Every feature must be copyable before the references are
            // looked at.
            for (int i = 0; i < n_features; ++i)
                if (!host::objects::is_alive(features[i]) || !km::feature_copyable(features[i]))
                    return static_cast<int>(KX_MODL_ERR_CANNOT_COPY_FEATURE);
            if (int st = kx::check({{n_references <= 0 || old_references != nullptr, 3},
                                    {n_references <= 0 || new_references != nullptr, 4},
                                    {n_references >= 0, 5}}))
                return st;
            static const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            // The map and set go inside the mark: a failure to delete them
            // takes the paste back.
            return kx::undo_bracket(1, nullptr, [&] {
            km::TagMap maps;
            for (int i = 0; i < n_references; ++i) {
                const tag old_ref = old_references[i];
                const tag new_ref = new_references[i];
                // A reference a feature took away is listed as NULL_TAG:
                // its new reference (or none) goes by its place in the list.
                if (old_ref == NULL_TAG) {
                    CMCP_map_append_for_gone(maps.map, new_ref);
                    continue;
                }
                if (new_ref == NULL_TAG) {
                    CMCP_map_remove(maps.map, old_ref);
                    OM_add_to_set(maps.set, old_ref);
                    continue;
                }
                OM_remove_from_set(maps.set, old_ref);
                CMCP_map_insert(maps.map, old_ref, new_ref);
                if (const tag ref = MOD_UI_ask_ref_of_disp_entity(old_ref); ref != NULL_TAG)
                    CMCP_add_imply_object_to_map(ref, new_ref, maps.map, maps.set);
            }
                return FREC_copy_features(option1, option2, kIdentity, features, n_features, maps.map, maps.set,
                                          paste_position, nullptr, nullptr);
            });
        });
}
