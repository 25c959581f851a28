// Silhouette curves of member views and the objects a section view shows.
#include "kx_codes.h"
#include "kx_draw.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/rm.h"

namespace kd = kx::draw;

namespace {

// The tests go from general to specific, so a null tag, a view of the wrong sort and a member view
// that is no section view each get their own code. The host's view queries are reached only with a
// tag that is not null.
void check_section_view(tag view) {
    if (view == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "View tag must be input.");
    if (!kd::is_type(view, HOST_TYPE_VIEW) || VIEW_is_drafting_member(view) == 0)
        kd::fail(KX_DRAW_ERR_VIEW_NOT_MEMBER_VIEW, "View must be a member view");
    if (SX_is_sxview(view) == 0) kd::fail(KX_DRAW_ERR_INPUT_TAG_NOT_SECTION_2, "View must be a section view");
}

// Bodies and faces share the type HOST_TYPE_SOLID, so only the subtype tells them apart. The type
// is tested first because a subtype has meaning only within its type.
bool is_solid(tag object, int subtype) {
    if (!kd::is_type(object, HOST_TYPE_SOLID)) return false;
    int type = 0, sub = 0;
    RM_ask_entity_type_and_subtype(object, &type, &sub);
    return sub == subtype;
}

// The silhouettes of a body or face in a member view (the shared checks,
// then the host's list).
template <class Ask>
int silhouettes(tag object, tag view, int subtype, const char* null_text, const char* wrong_text, int* count,
                tag** curves, Ask&& ask) {
    return kx::frame([&] {
        kx::clear(count, curves);
        if (object == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, null_text);
        if (view == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is a null tag.");
        if (!is_solid(object, subtype)) kd::fail(KX_DRAW_ERR_INPUT_PARAMETER_INVALID, wrong_text);
        if (!kd::is_type(view, HOST_TYPE_VIEW) || VIEW_is_drafting_member(view) == 0)
            kd::fail(KX_DRAW_ERR_INPUT_PARAMETER_INVALID, "View tag input is not a drafting member view.");
        // Both tags are judged before the output pointers, so a call that is wrong in both ways
        // reports the tag. The numbers 3 and 4 are argument positions in the two public functions,
        // not in this template.
        if (!count) return kx::param(3);
        if (!curves) return kx::param(4);
        ask(count, curves);
        return 0;
    });
}

}  // namespace

KXAPI int KX_DRAW_erase_sxview_objects(tag view, int count, const tag* objects) {
    return kx::frame([&] {
        check_section_view(view);
        // A count of 0 needs no list, and a positive count without one is refused.
        if (count < 0 || (count > 0 && !objects)) return kx::param(3);
        return kx::edit_with_tail([&] {
            // The list names the objects that stay. It becomes the view's selection and the erase
            // then removes the rest, so the selection has to be set first.
            VIEW_set_selected_objects(view, count, objects);
            VDE_erase_all_but_selected(view);
            return 0;
        });
    });
}

KXAPI int KX_DRAW_ask_displayed_objects(tag view, int* count, tag** objects) {
    return kx::frame([&] {
        kx::clear(count, objects);
        check_section_view(view);
        if (!count) return kx::param(2);
        if (!objects) return kx::param(3);
        // This reads the same selection that KX_DRAW_erase_sxview_objects sets.
        VIEW_ask_selected_objects(view, count, objects);
        return 0;
    });
}

KXAPI int KX_DRAW_ask_face_of_sil(tag silhouette, tag* face) {
    return kx::frame([&] {
        kx::clear(face);
        if (silhouette == NULL_TAG) kd::fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input silhouette tag is a null tag.");
        if (SL_is_curve_a_sil(silhouette) == 0)
            kd::fail(KX_DRAW_ERR_INPUT_PARAMETER_INVALID, "Silhouette tag input is not a silhouette.");
        if (!face) return kx::param(2);
        *face = SL_ask_face(silhouette);
        return 0;
    });
}

KXAPI int KX_DRAW_ask_body_sils_in_view(tag body, tag view, int* count, tag** curves) {
    return silhouettes(body, view, HOST_SUBTYPE_BODY, "Input body tag is a null tag.", "Body tag input is not a body.",
                       count, curves, [&](int* n, tag** c) { SL_ask_sil_crvs_of_body_in_view(view, body, n, c); });
}

KXAPI int KX_DRAW_ask_face_sils_in_view(tag face, tag view, int* count, tag** curves) {
    // The host takes face before view here but view before body in the query above. Both are plain
    // tags, so the compiler would not notice a swap.
    return silhouettes(face, view, HOST_SUBTYPE_FACE, "Input face tag is a null tag.", "Face tag input is not a face.",
                       count, curves, [&](int* n, tag** c) { SL_ask_curves_of_face_in_view(face, view, n, c); });
}
