// Checks and conversions of association positions and hinge lines, shared
// by the section-line and section-view functions, and the drafting
// internals of annotations: the association record's conversion into the
// host's association object, the inquiries that read an annotation back
// into flat records, the position an association denotes and the drafting
// point of an intersection. Internal to the library: the checks and
// conversions raise the first fault through the host error service.
#ifndef KX_ANNOTATION_KX_DRF_INTERNAL_H
#define KX_ANNOTATION_KX_DRF_INTERNAL_H

#include <cstring>

#include "kx_codes.h"
#include "kx_draw_sx.h"
#include "kx_drf.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/drawing/assoc.h"

namespace kx::drf {

// n zero-filled records from the library's allocator (null for n <= 0),
// the caller's to free with KX_free.
template <class T>
T* zeroed_array(int n) {
    if (n <= 0) return nullptr;
    T* out = kx::alloc_array<T>(static_cast<std::size_t>(n));
    std::memset(static_cast<void*>(out), 0, static_cast<std::size_t>(n) * sizeof(T));
    return out;
}

void check_assoc_position(const assoc_position_record& position);
// True for the association types whose drawing position goes to the host
// (intersection, drawing position, smart point).
constexpr bool maps_position(int assoc_type) {
    return assoc_type == KX_DRF_INTERSECTION || assoc_type == KX_DRF_DWG_POS || assoc_type == KX_DRF_SMART_POINT;
}
void check_hinge_line(const hinge_line_record& hinge);
void assoc_position_to_host(tag drawing, tag view, const assoc_position_record& position, SX_assoc_t& out);
void hinge_line_to_host(tag drawing, tag view, const hinge_line_record& hinge, ANN_assoc_line_t& out);
void host_to_assoc_position(tag line, const SX_assoc_t& in, assoc_position_record& out);
// The modifier as a percentage along the object (`current` for types
// without a rule); raises for a bad one.
int check_assoc_modifier(int which, int entity_type, int assoc_type, int modifier, int current);
// The drafting entity file, opened on making (raises as the open does) and
// closed on every way out. A close that fails is tried once more, so that
// the next user finds the file closed; the first failure stays the status.
class EntityFileScope {
public:
    EntityFileScope();
    EntityFileScope(const EntityFileScope&) = delete;
    EntityFileScope& operator=(const EntityFileScope&) = delete;
    ~EntityFileScope();
};
// The drafting undo mark: `work` (answering a status) runs after an undo
// mark of visibility 1 named `name` (null: a mark without a name); a
// failure goes back to the mark (1175060 when that fails); the mark is
// deleted on every path, and a deletion that fails is the status (the edit
// taken back first). A mark that cannot be set is the status and `work`
// does not run. `work` runs as it is: it arms its own frame.
template <class Work>
int under_mark(const char* name, Work&& work) {
    kx::UndoService& undo = kx::undo_service();
    kx::mark_id mark = 0;
    int st = kx::frame(kx::no_check, [&] {
        mark = undo.set_mark(1, name);
        return 0;
    });
    if (st != 0) return st;
    st = work();
    auto undo_to_mark = [&] {
        return kx::frame(kx::no_check, [&] {
            undo.undo_to_mark(mark, name);
            return 0;
        });
    };
    auto delete_mark = [&] {
        return kx::frame(kx::no_check, [&] {
            undo.delete_mark(mark, name);
            return 0;
        });
    };
    if (st != 0 && undo_to_mark() != 0) st = KX_DRF_ERR_UNRECOVERABLE_ERROR_HAS_OCCURRED;
    if (const int deleted = delete_mark(); deleted != 0) {
        // A mark that will not go is tried once more: after a failed edit the
        // model is back at the mark already; after a good one it is taken
        // back first, since the edit is reported as failed.
        if (st == 0) (void)undo_to_mark();
        (void)delete_mark();
        st = deleted;
    }
    return st;
}
// Prepares the drafting entity file for the entity type and form (type 25
// form 6: loads the crosshatch definition); raises.
void create_drf_init(int entity_type, int form, double* matrix);
// The format of a text block of the kind at the position, lettered as the
// annotation template says.
ANN_text_block_format_t text_block_format(const ANN_template_t& tmp, int kind, const double position[2]);

// ---- annotations ----
// The host type of a caller's association type (0: untranslated).
int host_assoc_type(int assoc_type);
// A new host association object (SM_alloc) of the record.
void* cast_to_ann_object(const annotation_assoc& assoc);
// The inquiries: each answers its count and hands its records out through
// `out`; a host error ends the walk with the count reached (records made
// so far stay the caller's).
int ask_assoc_info(tag annotation, drf_assoc_info** out);
int ask_leader_info(tag annotation, drf_leader_info** out);
int free_leader(drf_leader_info** info);
int ask_dim_line_info(tag annotation, drf_dim_line_info** out);
int ask_arc_info(tag annotation, drf_arc_info** out);
int ask_line_subentity(tag annotation, drf_line_subentity** out);
int ask_arrow_info(tag annotation, int count, drf_arrow_info** out);
// Raising helpers.
void ask_position_on_object(tag object, tag view, int type, int subtype, int assoc_type, int modifier,
                            double point[3]);
void ask_position_on_line(tag line, tag view, int end, const double matrix[9], double point[3]);
bool check_assoc_type(int which, tag object, int assoc_type, int* type, int* subtype);
tag validate_object_view_id(tag object, tag* view);
tag create_drf_point(const annotation_assoc& assoc);
// The arrow inquiry (its own small results, or a host code).
int ask_arrow_data(drf_arrow_selector* selector, int* arrow_type, int* fill, double origin[2], double* direction,
                   double* included_angle, double* height, double* length);

}  // namespace kx::drf

#endif
