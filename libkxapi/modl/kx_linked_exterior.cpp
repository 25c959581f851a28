// Exterior faces and linked exteriors: faces seen from outside found by
// views or rays, the caller's face lists grown over successive calls, and
// the linked exterior feature that extracts them as region features.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/apps/modeling/boolean/booleans.h"
#include "host/apps/modeling/exterior/exterior.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/numeric/tolerances.h"
#include "host/platform/support/support.h"
#include "host/store/entities/edit_log.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_linked_exterior.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

namespace {

constexpr const char* kModule = "kx_linked_exterior";
namespace marks = kx::modl::marks;

void free_vis(XX_vis_info_t* info) { XX_free_vis_info_data(info); }
using VisData = kx::held<XX_vis_info_t, free_vis>;
// The arrays a region creation or recreation handed out, given back on
// every way out.
struct RegionResults {
    // Creation fills regions and mass; others is filled by a recreation, which lists there the
    // region features to be deleted.
    unsigned int* regions = nullptr;
    unsigned int* others = nullptr;
    double* mass = nullptr;
    RegionResults() = default;
    RegionResults(const RegionResults&) = delete;
    RegionResults& operator=(const RegionResults&) = delete;
    ~RegionResults() {
        // One host call takes back all three arrays, so it runs as soon as one of them is set.
        if (regions || others || mass) kx::release([this] { XX_free_region_results(regions, others, mass); });
    }
};

// A node list of features, given back on every way out.
struct Nodes {
    CM_node_t* head = nullptr;
    Nodes() = default;
    Nodes(const Nodes&) = delete;
    Nodes& operator=(const Nodes&) = delete;
    ~Nodes() {
        if (head) kx::release([this] { CM_delete_node_list(&head); });
    }
};

// Copies a vector into host memory that the caller then owns. An empty vector gives null, so an
// empty list goes out as count 0 with a null array. T must be a plain type, since the elements are
// copied into raw memory.
template <class T>
T* sm_array(const std::vector<T>& v) {
    if (v.empty()) return nullptr;
    T* out = static_cast<T*>(SM_alloc(v.size() * sizeof(T)));
    std::copy(v.begin(), v.end(), out);
    return out;
}

// Sets the visible flag of each known face (count above 0 and both arrays
// given); a face whose kernel entity is gone is skipped.
void mark_known(XX_vis_info_t* info, int n_bodies, int n_faces, const tag* faces, const int* index) {
    for (int i = 0; i < n_faces; ++i) {
        // An index is the position of the face's body in the caller's body array, from 0 to
        // n_bodies - 1. It is tested before it is used to reach into info->bodies.
        if (index[i] < 0 || index[i] >= n_bodies)
            ERROR_raise(kModule, __LINE__, KX_MODL_ERR_BAD_FLAG, "Invalid body index");
        const int entity = ES_solid_ask_fermalith_tag(faces[i]);
        if (entity == 0) continue;
        XX_body_vis_t& body = info->bodies[index[i]];
        // The lookup is by kernel entity, not by the face's tag, and a negative position means
        // that the body named by the index does not hold the face.
        const int k = XX_find_face(&body, entity);
        if (k < 0) ERROR_raise(kModule, __LINE__, KX_MODL_ERR_BAD_FLAG, "Face is not in given body");
        body.visible[k] = 1;
    }
}

// The caller's list: known faces marked, the host's search run, and the
// visible faces written back (grown arrays) when it found any.
template <class Search>
int identify(int n_bodies, tag* bodies, int* body_data, int* n_faces, tag** faces, int** body_index,
             Search&& search) {
    // The caller's list counts as known when it has a count above 0 and both arrays. If one of
    // these is missing, the call starts a new list and the old pointers are neither read nor
    // freed.
    VisData info(XX_init_vis_info_data(n_bodies, bodies, body_data));
    const bool known = *n_faces > 0 && *faces && *body_index;
    if (known) mark_known(info.get(), n_bodies, *n_faces, *faces, *body_index);
    const int found = search(info.get());
    // With nothing new found, a known list is left exactly as it came in, while a caller without
    // one gets an empty list.
    if (found <= 0) {
        if (!known) {
            *n_faces = 0;
            *faces = nullptr;
            *body_index = nullptr;
        }
        return 0;
    }
    // The visible flags should now cover the known faces and the found ones together: 3 known and
    // 2 found make 5. This sum serves the check below; the count handed out is the number of faces
    // collected.
    const int old = known ? *n_faces : 0;
    const int total = old + found;
    std::vector<tag> tags;
    std::vector<int> where;
    // The list is built again from the flags, not appended to. Faces come out body by body in the
    // order of the body's own face array, so a known face may change its place between calls.
    for (int b = 0; b < info.get()->n_bodies; ++b) {
        const XX_body_vis_t& body = info.get()->bodies[b];
        for (int k = 0; k < body.n_faces; ++k) {
            if (!body.visible[k]) continue;
            unsigned int face = NULL_TAG;
            // Turns the kernel entity back into a tag, the reverse of the step in mark_known.
            pxlook_(&body.faces[k], &face);
            if (face == NULL_TAG && MACH__checking_level > 0)
                ERROR_raise(kModule, __LINE__, KX_MODL_ERR_BAD_FLAG, "jq_face != NULL_TAG");
            tags.push_back(face);
            where.push_back(b);
        }
    }
    if (MACH__checking_level > 0 && static_cast<int>(tags.size()) != total)
        ERROR_raise(kModule, __LINE__, KX_MODL_ERR_BAD_FLAG, "num_vis_i == num_vis");
    // Both copies exist before one of the caller's pointers changes, so a failed allocation leaves
    // the caller's list whole.
    kx::host_ptr<tag> new_faces(sm_array(tags));
    kx::host_ptr<int> new_index(sm_array(where));
    // The grown list is handed out first: the old one is given back after,
    // whatever that call answers.
    tag* old_faces = known ? *faces : nullptr;
    int* old_index = known ? *body_index : nullptr;
    *faces = new_faces.release();
    *body_index = new_index.release();
    *n_faces = static_cast<int>(tags.size());
    if (known) XX_free_face_list(old_faces, old_index);
    return 0;
}

// Copies the pointers and not the arrays: the result borrows from the record, must not outlive it
// and must not be freed by its user.
XX_parms_t to_host(const linked_exterior_data& d) {
    XX_parms_t p{};
    p.num_bodies = d.num_bodies;
    p.bodies = d.bodies;
    p.body_data = d.body_data;
    p.num_faces = d.num_faces;
    p.faces = d.faces;
    p.face_body_index = d.face_body_index;
    p.group_flag = d.group_flag;
    p.mass_props_flag = d.mass_props_flag;
    p.region_option_1 = d.region_option_1;
    p.region_option_2 = d.region_option_2;
    return p;
}

// Marks the record's faces when it has any.
void mark_record(XX_vis_info_t* info, const linked_exterior_data& d) {
    // These are the conditions that mark_known relies on; a record without faces or indices simply
    // marks nothing.
    if (d.num_faces > 0 && d.faces && d.face_body_index)
        mark_known(info, d.num_bodies, d.num_faces, d.faces, d.face_body_index);
}

}  // namespace

// Finds the faces visible in the given views. The caller passes the same three outputs again to
// grow the list: faces already in it are marked before the search, so the result holds old and new
// ones.
KXAPI int KX_MODL_identify_exterior_using_hl(int num_bodies, tag* bodies, int* body_data, int num_views,
                                             double* view_data, double resolution, int mode, int* n_faces,
                                             tag** faces, int** body_index) {
    return kx::frame(
        [&] {
            // The resolution is tested as the caller gave it, before it is scaled by pxsfac_[0].
            // The range of mode also keeps the index into kModes inside its four rows.
            return kx::check({{num_bodies >= 1 && bodies, 1},
                              {num_views >= 1 && view_data, 4},
                              {resolution >= 1e-10, 6},
                              {mode >= 0 && mode <= 3, 7},
                              {n_faces, 8},
                              {faces, 9},
                              {body_index, 10}});
        },
        [&] {
            return kx::undo_bracket(1, marks::kIdentifyExteriorUsingHl, [&] {
                // Each row holds the pair of values that the host takes for one mode of the
                // caller: mode 0 passes 0 and 1, mode 2 passes 2 and 2.
                static constexpr int kModes[4][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}};
                return identify(num_bodies, bodies, body_data, n_faces, faces, body_index, [&](XX_vis_info_t* info) {
                    return XX_identify_exterior_using_hl(info, num_views, view_data, resolution * pxsfac_[0],
                                                         kModes[mode], 0);
                });
            });
        });
}

// Does the same with rays in place of views. The point matters for mode 2 alone; in the other
// modes it may be null.
KXAPI int KX_MODL_identify_exterior_using_rays(int num_bodies, tag* bodies, int* body_data, double point[3],
                                               double resolution, int mode, int* n_faces, tag** faces,
                                               int** body_index) {
    return kx::frame(
        [&] {
            return kx::check({{num_bodies >= 1 && bodies, 1},
                              {resolution >= 1e-10, 5},
                              {mode >= 0 && mode <= 2, 6},
                              {n_faces, 7},
                              {faces, 8},
                              {body_index, 9},
                              {mode != 2 || point != nullptr, 4}});
        },
        [&] {
            return kx::undo_bracket(1, marks::kIdentifyExteriorUsingRays, [&] {
                // Stays at the origin unless mode is 2. The point is scaled by the same factor as
                // the resolution, so that both reach the host in one unit.
                double at[3] = {0, 0, 0};
                if (mode == 2)
                    for (int i = 0; i < 3; ++i) at[i] = point[i] * pxsfac_[0];
                return identify(num_bodies, bodies, body_data, n_faces, faces, body_index, [&](XX_vis_info_t* info) {
                    return XX_identify_exterior_using_rays(info, at, resolution * pxsfac_[0], mode, 0);
                });
            });
        });
}

KXAPI int KX_MODL_create_linked_exterior(linked_exterior_data* data, tag* feature) {
    return kx::frame(
        [&] {
            // The output is cleared before the record is checked, so a refused call still leaves
            // no old tag in it.
            kx::clear(feature);
            // Creation needs at least one face and one body. Editing differs: there a body count
            // of 0 is a request of its own.
            if (!data || data->num_faces < 1 || data->num_bodies < 1 || !data->bodies) return kx::param(1);
            return feature ? 0 : kx::param(2);
        },
        [&] {
            // Kept outside the bracket so that the caller's tag is written after the bracket has
            // ended with status 0, and a failed creation hands out nothing.
            tag made = NULL_TAG;
            const int st = kx::undo_bracket(1, marks::kCreateLinkedExterior, [&] {
                VisData info(XX_init_vis_info_data(data->num_bodies, data->bodies, data->body_data));
                // The region step below is given the info and two options but no face list, so the
                // record's faces reach it through these marks. Marking must therefore come first.
                mark_record(info.get(), *data);
                int n = 0;
                RegionResults got;
                // The arrays go straight into got, which gives them back after the feature is made
                // and also when an error is raised in between.
                XX_create_extract_regions(info.get(), data->region_option_1, data->region_option_2, &n, &got.regions,
                                          &got.mass);
                const XX_parms_t parms = to_host(*data);
                made = XX_create_feature(&parms, n, got.regions, got.mass);
                if (made == NULL_TAG) ERROR_raise(kModule, __LINE__, KX_MODL_ERR_NO_FEATURE_CREATED, "frec != NULL");
                return 0;
            });
            if (st == 0) *feature = made;
            return st;
        });
}

KXAPI int KX_MODL_ask_linked_exterior(tag feature, linked_exterior_data* data, int* n_groups, tag** groups,
                                      int* n_regions, tag** regions, double mass_props[47]) {
    return kx::frame(
        [&] {
            // All outputs are emptied before the check, each if it was given, so a refused call
            // leaves no stale values. The record is overwritten whole: arrays it still points to
            // are not freed here, and the caller must have dealt with them before.
            if (data) *data = linked_exterior_data{};
            kx::clear(n_groups, groups, n_regions, regions);
            if (mass_props) std::fill(mass_props, mass_props + KX_LINKED_EXTERIOR_MASS_PROPS, 0.0);
            return kx::check({{feature != NULL_TAG, 1},
                              {data, 2},
                              {n_groups, 3},
                              {groups, 4},
                              {n_regions, 5},
                              {regions, 6},
                              {mass_props, 7}});
        },
        [&] {
            return kx::undo_bracket(1, marks::kAskLinkedExterior, [&] {
                if (!XX_ensure_all_cmod_data_loaded(feature))
                    ERROR_raise(kModule, __LINE__, KX_EXTERIOR_ERR_PART_NOT_LOADED,
                                "Linked part must be loaded to inquire parameters");
                XX_parms_t p{};
                XX_ask_feature_data(feature, &p);
                // The arrays that the host handed out are held at once, so a raise further down
                // frees them.
                kx::host_ptr<unsigned int> bodies(p.bodies), faces(p.faces);
                kx::host_ptr<int> body_data(p.body_data), index(p.face_body_index);
                int ng = 0, nr = 0;
                unsigned int *raw_groups = nullptr, *raw_regions = nullptr;
                // Without the group flag the groups are not asked for, and the caller gets count 0
                // and a null list.
                if (p.group_flag) XX_ask_groups(feature, &ng, &raw_groups);
                kx::host_ptr<unsigned int> group_list(raw_groups);
                XX_ask_regions(feature, &nr, &raw_regions);
                kx::host_ptr<unsigned int> region_list(raw_regions);
                // These stay zero when the feature has no mass properties flag or no stored
                // values, so zeros in the output can mean that nothing was calculated.
                double props[KX_LINKED_EXTERIOR_MASS_PROPS] = {};
                if (p.mass_props_flag) {
                    int nm = 0;
                    double* raw_mass = nullptr;
                    XX_ask_mass_values(feature, &nm, &raw_mass);
                    kx::host_ptr<double> mass(raw_mass);
                    if (nm > 0) {
                        // A wrong number of values raises an error when checking is on. Otherwise
                        // the calculation is skipped and the properties stay zero, because it
                        // would read an array of another length.
                        if (nm != XX_NUM_MASS_PROPS && MACH__checking_level > 0)
                            ERROR_raise(kModule, __LINE__, KX_MODL_ERR_NO_FEATURE_CREATED,
                                        "OM_ask_vla_length(parms->mass_props) == XX_NUM_MASS_PROPS");
                        if (nm == XX_NUM_MASS_PROPS) {
                            // The units follow the current work part and not the feature, so the
                            // same feature can answer other numbers after the work part changes. A
                            // part whose units are 0 gives 3, any other gives 1.
                            const int units = PART_ask_units(CONTEXT_ask_work_part()) == 0 ? 3 : 1;
                            MASSPR_calculate_other_props(units, mass.get(), props);
                        }
                    }
                }
                // The record without NULL_TAG bodies, the faces of those dropped
                // with them and the indices of the others renumbered.
                std::vector<tag> kept_bodies;
                // Maps an old body index to its new one, with -1 for a dropped body. For bodies A,
                // NULL_TAG, B it becomes 0, -1, 1: a face with index 2 goes out with index 1, and
                // a face with index 1 is left out. The lower bound of 0 keeps a negative count
                // from turning into a huge size.
                std::vector<int> kept_data, renumber(static_cast<std::size_t>(std::max(p.num_bodies, 0)), -1);
                for (int i = 0; i < p.num_bodies; ++i)
                    if (bodies.get()[i] != NULL_TAG) {
                        // The size before the push is the new position of this body, so this line
                        // must stay ahead of the push.
                        renumber[static_cast<std::size_t>(i)] = static_cast<int>(kept_bodies.size());
                        kept_bodies.push_back(bodies.get()[i]);
                        kept_data.push_back(body_data.get() ? body_data.get()[i] : 0);
                    }
                std::vector<tag> kept_faces;
                std::vector<int> kept_index;
                for (int i = 0; i < p.num_faces; ++i) {
                    // Without an index array no face can be tied to a body, so -1 is used and the
                    // face is dropped below. The range is tested before renumber is read.
                    const int b = index.get() ? index.get()[i] : -1;
                    if (b < 0 || b >= p.num_bodies || renumber[static_cast<std::size_t>(b)] < 0) continue;
                    kept_faces.push_back(faces.get()[i]);
                    kept_index.push_back(renumber[static_cast<std::size_t>(b)]);
                }
                // The four copies are made before the caller's record is written. A failed
                // allocation thus leaves the record empty, and from here on the releases just pass
                // ownership over.
                kx::host_ptr<tag> out_bodies(sm_array(kept_bodies)), out_faces(sm_array(kept_faces));
                kx::host_ptr<int> out_data(sm_array(kept_data)), out_index(sm_array(kept_index));
                data->num_bodies = static_cast<int>(kept_bodies.size());
                data->bodies = out_bodies.release();
                data->body_data = out_data.release();
                data->num_faces = static_cast<int>(kept_faces.size());
                data->faces = out_faces.release();
                data->face_body_index = out_index.release();
                data->group_flag = p.group_flag;
                data->mass_props_flag = p.mass_props_flag;
                data->region_option_1 = p.region_option_1;
                data->region_option_2 = p.region_option_2;
                *n_groups = ng;
                *groups = group_list.release();
                *n_regions = nr;
                *regions = region_list.release();
                // The caller's array must have room for KX_LINKED_EXTERIOR_MASS_PROPS values; this
                // is the same length that was zeroed at the start.
                std::copy(props, props + KX_LINKED_EXTERIOR_MASS_PROPS, mass_props);
                return 0;
            });
        });
}

// Has two uses, told apart by the body count: 0 asks for an update of the feature as it stands,
// and a positive count replaces its parameters and regions. The record's arrays stay the caller's
// in both.
KXAPI int KX_MODL_edit_linked_exterior(tag feature, linked_exterior_data* data) {
    return kx::frame([&] { return kx::check({{feature != NULL_TAG, 1}, {data, 2}}); },
                     [&] {
                         return kx::undo_bracket(1, marks::kEditLinkedExterior, [&] {
                             // In this case the rest of the record is not read, so its arrays and
                             // options may hold anything.
                             if (data->num_bodies == 0) {
                                 // The regions are made again from the faces they
                                 // hold at the next update.
                                 if (!XX_is_linked_exterior(feature))
                                     ERROR_raise(kModule, __LINE__, KX_MODL_ERR_NO_FEATURE_CREATED,
                                                 "feature %u is no linked exterior", feature);
                                 UPDATE_log_entity_to_update(feature);
                                 return 0;
                             }
                             if (data->num_bodies < 0 || !data->bodies)
                                 ERROR_raise(kModule, __LINE__, KX_ERR_BAD_PARAM_2, "no bodies");
                             if (!XX_ensure_all_cmod_data_loaded(feature))
                                 ERROR_raise(kModule, __LINE__, KX_EXTERIOR_ERR_PART_NOT_LOADED,
                                             "Linked part must be loaded to edit this feature");
                             VisData info(XX_init_vis_info_data(data->num_bodies, data->bodies, data->body_data));
                             // A NULL_TAG body is passed over, but each other body must be valid
                             // in time stamp against the feature before its regions are made
                             // again.
                             for (int i = 0; i < data->num_bodies; ++i)
                                 if (data->bodies[i] != NULL_TAG && !XX_is_valid_time_stamp(data->bodies[i], feature))
                                     ERROR_raise(kModule, __LINE__, KX_EXTERIOR_ERR_BAD_BODY, "Input body is not valid");
                             mark_record(info.get(), *data);
                             int n_new = 0, n_delete = 0;
                             RegionResults got;
                             // Unlike creation, this gives two lists: regions holds the n_new
                             // features just made, and others the n_delete ones that are no longer
                             // wanted.
                             XX_recreate_extract_regions(feature, info.get(), data->region_option_1,
                                                         data->region_option_2, &n_new, &got.regions, &n_delete,
                                                         &got.others, &got.mass);
                             // The linked exterior is about to refer to the new regions, so they
                             // are moved ahead of it before its parameters change. The list keeps
                             // the order of got.regions.
                             if (n_new > 0) {
                                 Nodes list;
                                 for (int i = 0; i < n_new; ++i) CM_add_node_to_tail(&list.head, got.regions[i]);
                                 int error = 0;
                                 reorder_feature(feature, list.head, 1, 1, &error);
                                 // The host's own code is raised as the error, and the node list
                                 // is given back on the way out.
                                 if (error != 0)
                                     ERROR_raise(kModule, __LINE__, error,
                                                 "Unable to reorder new region features before linked exterior");
                             }
                             const XX_parms_t parms = to_host(*data);
                             // The feature takes the new regions first; the old ones are logged
                             // for deletion after that, so the feature already has its new
                             // parameters when they are given up.
                             XX_edit_feature(feature, &parms, n_new, got.regions, got.mass);
                             for (int i = 0; i < n_delete; ++i) UPDATE_log_object_to_be_deleted(got.others[i]);
                             UPDATE_log_entity_to_update(feature);
                             return 0;
                         });
                     });
}
