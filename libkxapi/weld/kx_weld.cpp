// Welds: the spot and seam classification and the argument checks in front
// of the host's weld module (host/apps/welding/weld.h); every export hands
// its arguments on unchanged and answers the host's status.
#include "kx_weld.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "host/apps/modeling/process_aid/process_aid.h"
#include "host/apps/welding/weld.h"
#include "host/model/feature/feature.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_query.h"

namespace {

// The caller's records are the host's, field for field.
template <class A, class B>
constexpr bool same_size = sizeof(A) == sizeof(B) && alignof(A) == alignof(B);
// A change in size, alignment or the offset of a checked field stops the build here. The exports
// below hand the caller's record pointers to the host through reinterpret_cast, so nothing later
// would notice a layout that had drifted.
static_assert(same_size<kx_weld_spot_face, WELD_spot_face_t> &&
              offsetof(kx_weld_spot_face, normal) == offsetof(WELD_spot_face_t, normal));
static_assert(same_size<kx_weld_spot_sheet, WELD_spot_sheet_t> &&
              offsetof(kx_weld_spot_sheet, distances) == offsetof(WELD_spot_sheet_t, distances));
static_assert(same_size<kx_weld_attr, WELD_attr_t> && offsetof(kx_weld_attr, value) == offsetof(WELD_attr_t, value));
// Kinds and guide kinds cross as plain ints with no translation in either direction, so the
// numbers themselves have to agree.
static_assert(KX_WELD_SPOT == WELD_KIND_SPOT && KX_WELD_SEAM == WELD_KIND_SEAM &&
              KX_WELD_EDGE_GUIDE == WELD_GUIDE_EDGE && KX_WELD_GROOVE_GUIDE == WELD_GUIDE_GROOVE);

// Names are compared whole, so each variant needs its own entry: "DOLLOP" does not let
// "DOLLOP_WELD" through.
constexpr std::array<std::string_view, 12> kSpotNames = {
    "SPOT_WELD",
    "ARC_SPOT_WELD",
    "DOLLOP",
    "DOLLOP_WELD",
    "CLINCH",
    "CLINCH_WELD",
    "SPOT_WELD_NON_ASSOCIATIVE",
    "ARC_SPOT_WELD_NON_ASSOCIATIVE",
    "DOLLOP_NON_ASSOCIATIVE",
    "DOLLOP_WELD_NON_ASSOCIATIVE",
    "CLINCH_NON_ASSOCIATIVE",
    "CLINCH_WELD_NON_ASSOCIATIVE",
};
// No name here is also in kSpotNames, so a weld can pass at most one of check_spot and check_seam.
constexpr std::array<std::string_view, 6> kSeamNames = {
    "SEAM_WELD", "BEAD", "BEAD_WELD", "SEAM_WELD_NON_ASSOCIATIVE", "BEAD_NON_ASSOCIATIVE", "BEAD_WELD_NON_ASSOCIATIVE",
};

// 0 when the object is a weld of one of the names that the host does not
// report frozen, else 1105004. Runs under a frame of its own: a host error
// on the way is the answer.
template <std::size_t N>
int check_weld(tag weld, const std::array<std::string_view, N>& names, int (*frozen)(unsigned int)) {
    // A null tag is refused before the inner frame opens and before any host call. The 1 is the
    // weld's argument position, which holds for every export that uses this check.
    if (weld == NULL_TAG) return kx::param(1);
    return kx::frame(kx::no_check, [&] {
        // Comes first so that the type and the frozen state are asked only of a feature.
        if (!kx::modl::is_feature(weld)) return kx::param(1);
        bool named = false;
        {
            // The block ends the holder's life before the frozen query runs, so the answer is kept
            // in `named` and the string is not used after it. A null type string matches nothing
            // and the weld is refused.
            kx::host_ptr<char> type(FREC_ask_feature_type(weld));
            for (std::string_view n : names)
                if (type.get() && n == type.get()) named = true;
        }
        // The short circuit matters: the frozen query sees only objects whose name matched. Any
        // non-zero answer from it counts as frozen.
        if (!named || frozen(weld) != 0) return kx::param(1);
        return 0;
    });
}

// Each name table goes with the frozen query of its own kind; a new kind needs both.
int check_spot(tag weld) { return check_weld(weld, kSpotNames, WELD__is_non_assoc_frozen_spot); }
int check_seam(tag weld) { return check_weld(weld, kSeamNames, WELD__is_non_assoc_frozen_seam); }

}  // namespace

KXAPI int KX_WELD_locate_welds(tag part, int kinds, int* n_welds, tag** welds) {
    return kx::frame([&] { return WELD_locate_welds(part, kinds, n_welds, welds); });
}

KXAPI int KX_WELD_ask_spot_face_data(tag weld, double point[3], int* n_faces, kx_weld_spot_face** faces) {
    return kx::frame([&] {
        // The weld is judged before the pointers, so a call with a wrong weld and a null pointer
        // gets the answer for the weld. The numbers in the check list are argument positions
        // counted from 1, the weld being 1.
        if (int st = check_spot(weld)) return st;
        if (int st = kx::check({{point, 2}, {n_faces, 3}, {faces, 4}})) return st;
        // The cast changes only the pointer's type. The host writes its own array address into the
        // caller's variable, and the caller reads it as kx_weld_spot_face, relying on the layout
        // asserts above.
        return WELD_ask_spot_face_data(weld, point, n_faces, reinterpret_cast<WELD_spot_face_t**>(faces));
    });
}

KXAPI int KX_WELD_ask_spot_face_info(tag weld, double point[3], int* n_sheets, kx_weld_spot_sheet** sheets) {
    return kx::frame([&] {
        if (int st = check_spot(weld)) return st;
        if (int st = kx::check({{point, 2}, {n_sheets, 3}, {sheets, 4}})) return st;
        return WELD_ask_spot_face_info(weld, point, n_sheets, reinterpret_cast<WELD_spot_sheet_t**>(sheets));
    });
}

// The host's release takes the count together with the array, so a caller has to keep the n_faces
// it was given.
KXAPI int KX_WELD_free_spot_data(int n_faces, kx_weld_spot_face* faces) {
    return kx::frame([&] { return WELD_free_spot_data(n_faces, reinterpret_cast<WELD_spot_face_t*>(faces)); });
}

KXAPI int KX_WELD_free_spot_info(int n_sheets, kx_weld_spot_sheet* sheets) {
    return kx::frame([&] { return WELD_free_spot_info(n_sheets, reinterpret_cast<WELD_spot_sheet_t*>(sheets)); });
}

KXAPI int KX_WELD_ask_spot_weld_info(tag weld, double point[3], double axis[3], double* diameter, int* n_bodies,
                                     tag** bodies, int* associative) {
    return kx::frame([&] {
        if (int st = check_spot(weld)) return st;
        // All six outputs are required; a caller that wants only the diameter still has to supply
        // the others.
        if (int st = kx::check({{point, 2}, {axis, 3}, {diameter, 4}, {n_bodies, 5}, {bodies, 6}, {associative, 7}}))
            return st;
        return WELD_ask_spot_weld_info(weld, point, axis, diameter, n_bodies, bodies, associative);
    });
}

KXAPI int KX_WELD_ask_seam_weld_info(tag weld, int* guide_kind, tag* guide, double* length, double start[3],
                                     double end[3]) {
    return kx::frame([&] {
        // A spot weld is refused here as a wrong argument 1, because its type is not among the
        // seam names.
        if (int st = check_seam(weld)) return st;
        if (int st = kx::check({{guide_kind, 2}, {guide, 3}, {length, 4}, {start, 5}, {end, 6}})) return st;
        return WELD_ask_seam_weld_info(weld, guide_kind, guide, length, start, end);
    });
}

// There is no classification here or in the next three exports: the tag goes straight on, and the
// host decides which welds it accepts.
KXAPI int KX_WELD_ask_number_of_welds(tag weld, int* number) {
    return kx::frame([&] { return WELD_ask_number_of_welds(weld, number); });
}

KXAPI int KX_WELD_ask_spacing_of_welds(tag weld, double* spacing) {
    return kx::frame([&] { return WELD_ask_spacing_of_welds(weld, spacing); });
}

KXAPI int KX_WELD_ask_segment_len_of_welds(tag weld, double* length) {
    return kx::frame([&] { return WELD_ask_segment_len_of_welds(weld, length); });
}

KXAPI int KX_WELD_ask_body_id(tag weld, tag** ids, int* n_ids) {
    return kx::frame([&] { return WELD_ask_body_id(weld, ids, n_ids); });
}

// The identifiers are the host's block, given back on every way out; a
// call that fails (also when that release fails) hands out no list.
KXAPI int KX_WELD_populate_attr_list(tag weld, int* n_attrs, kx_weld_attr** attrs) {
    // Declared outside the frame because the failure handler and the last step both capture it by
    // reference.
    kx::FailureMemory memory;
    return kx::frame(
        kx::standard, kx::on_error([&] {
            // The two pointers are tested because this handler does not rely on the argument check
            // having passed.
            memory.release();
            if (n_attrs) *n_attrs = 0;
            if (attrs) *attrs = nullptr;
        }),
        [&] {
            // The outputs are cleared once the check has passed, which is what makes the early
            // return for a weld without identifiers a complete answer.
            if (int st = kx::check({{weld != NULL_TAG, 1}, {n_attrs, 2}, {attrs, 3}})) return st;
            *n_attrs = 0;
            *attrs = nullptr;
            return 0;
        },
        [&] {
            // Called ahead of both host calls; the release in the failure handler is its
            // counterpart.
            memory.set();
            unsigned int* ids = nullptr;
            int n = 0;
            const int st = WELD_ask_body_id(weld, &ids, &n);
            // Takes the block before the status is looked at. Moved below the next line, it would
            // miss a block that came with a failing status or a zero count.
            kx::host_ptr<unsigned int> held(ids);
            // With status 0 and no identifiers the caller gets 0, a count of 0 and a null list, as
            // set in the check step.
            if (st != 0 || n < 1) return st;
            return WELD_populate_attr_list(n, ids, n_attrs, reinterpret_cast<WELD_attr_t**>(attrs));
        });
}

KXAPI int KX_WELD_is_object_weld(tag object, int search_links, tag* feature) {
    return kx::frame(
        [&] {
            // The numbers go from 1 to 3 because argument 2, search_links, is an int that is
            // passed on with whatever value it has.
            return kx::check({{object != NULL_TAG, 1}, {feature, 3}});
        },
        [&] { return WELD_is_object_weld_or_datum(1, object, search_links, feature); });
}

KXAPI int KX_WELD_ask_linked_feat_source(tag weld, tag* source) {
    return kx::frame([&] { return WELD_ask_linked_feat_source(weld, source); });
}

KXAPI int KX_WELD_ask_linked_face_parent(tag face, tag* parent) {
    return kx::frame([&] {
        // Cleared first, so a null face or a failing host call does not leave an old tag behind.
        if (parent) *parent = NULL_TAG;
        if (face == NULL_TAG) return kx::param(1);
        if (int st = WELD_ask_linked_face_parent(face, parent)) return st;
        // Host success without a parent is turned into an error on the face argument, so status 0
        // means that a parent was found.
        return *parent == NULL_TAG ? kx::param(1) : 0;
    });
}

KXAPI int KX_WELD_ask_guide_curves(tag weld, int* n_curves, tag** curves) {
    return kx::frame([&] { return WELD_ask_guide_curves(weld, n_curves, curves); });
}

// The kind comes back as the host's number; the asserts at the top make it comparable with
// KX_WELD_EDGE_GUIDE and KX_WELD_GROOVE_GUIDE.
KXAPI int KX_WELD_ask_groove_or_edge_guide(tag weld, int* guide_kind, tag* guide) {
    return kx::frame([&] { return WELD_ask_groove_or_edge_guide(weld, guide_kind, guide); });
}

KXAPI int KX_WELD_ask_connected_parts(tag weld, tag** parts) {
    return kx::frame([&] { return WELD_ask_connected_parts(weld, parts); });
}
