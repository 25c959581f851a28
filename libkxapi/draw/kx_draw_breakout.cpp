// Break-out sections: create, read, replace and remove the break-out line
// of a member view. None sets an undo mark.
#include <vector>

#include "kx_codes.h"
#include "kx_draw_sx.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/drawing/boundaries.h"
#include "host/apps/drawing/breakouts.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/apps/drawing/section_views.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/groups.h"
#include "host/store/parts/rm.h"



namespace {

// Failures raised here name this module, as the section views' do.
constexpr const char* kModule = "kx_draw_sxview";

[[noreturn]] void fail(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

int record_type() { return RM__record_type_codes[0] + SX_RECORD_BREAKOUT; }

// Deleted at the next update: logged on the current list (opened for
// deletion when none is) as the edit's last step, so that an edit that
// fails before it logs nothing; a list this call opened is dropped again
// when logging fails.
struct DeleteLog {
    std::vector<tag> objects;
    void add(tag object) { objects.push_back(object); }
    void commit() {
        if (objects.empty()) return;
        const bool opened = LM_is_list_open(LM_ask_current_list()) == 0;
        if (opened) LM_open_list_for_delete();
        try {
            for (tag o : objects) UPDATE_log_entity_to_delete(o);
        } catch (...) {
            if (opened) kx::release([] { LM_abort_list(); }, true);
            throw;
        }
    }
};

// The checks of the record and the new line (for the view).
tag make_line(tag view, breakout_data_record& data) {
    if (data.base_point == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Base point of the breakout is a null tag.");
    if (SO_is_so(data.base_point) == 0) fail(KX_DRAW_ERR_POINT_SMART_POINT, "Base point of the breakout must be a smart point.");
    if (data.num_curves <= 0) fail(KX_DRAW_ERR_CURVES_DO_NOT_FORM, "There are no boundary curves in the breakout.");
    if (!data.curves || !data.construction)
        fail(KX_DRAW_ERR_CURVES_DO_NOT_FORM, "There are no boundary curves in the breakout.");
    for (int i = 0; i < data.num_curves; ++i)
        if (data.curves[i] == NULL_TAG || ES_VDG_is_dependent_in_view(data.curves[i], view) == 0)
            fail(KX_DRAW_ERR_OBJECT_VIEW_INDEPENDENT, "Breakout curves must be view dependent.");
    if (data.direction == NULL_TAG) {
        // The member view's own axes (the rows X, Y, Z; Z the normal).
        double matrix[9];
        VIEW_ask_orientation(view, matrix);
        const double origin[3] = {0, 0, 0}, normal[3] = {matrix[6], matrix[7], matrix[8]};
        data.direction = DIRR_create_doubles(view, 2, origin, normal);
    }
    std::vector<unsigned char> flags(static_cast<std::size_t>(data.num_curves));
    for (int i = 0; i < data.num_curves; ++i) flags[static_cast<std::size_t>(i)] = data.construction[i] ? 1 : 0;
    return SX_create_a_breakline(view, data.num_curves, data.curves, flags.data(), data.through_model ? 1 : 0,
                                 data.hidden_hatching ? 1 : 0, data.base_point, data.direction);
}

// The record's new line for the view, placed by `place` (attached, and
// for a replacement the old line retired), as one edit: a failure leaves
// neither the line, the direction made for the record nor the view's cut,
// and the record's direction as it was given. *out is set on success only.
template <class Place>
int make_and_place(tag view, breakout_data_record& data, tag* out, Place&& place) {
    const tag given = data.direction;
    tag made = NULL_TAG;
    const int st = kx::edit_with_tail([&] {
        try {
            made = make_line(view, data);
            place(made);
        } catch (...) {
            data.direction = given;
            throw;
        }
        return 0;
    });
    if (st != 0) {
        data.direction = given;
        return st;
    }
    *out = made;
    return 0;
}

// The line given to read or replace: a break-out line.
void check_breakout(tag line) {
    if (line == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input breakline tag is null.");
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(line, &type, &subtype);
    if (type != SX_TYPE_LINE) fail(KX_DRAW_ERR_INPUT_TAG_NOT_SECTION, "Input tag is not a section line.");
    if (subtype != SX_SUBTYPE_BREAKOUT) fail(KX_DRAW_ERR_SECTION_LINE_NOT_CORRECT, "Input tag is not a breakout section.");
}

// The host's lists are copied and freed at once, so that a failure to
// free them is the call's failure before anything is handed out or edited.

// The line's first view (NULL_TAG for a line in no view).
tag first_view(tag line) {
    int count = 0;
    unsigned int* views = nullptr;
    SX_ask_views_of_breakline(line, &count, &views);
    const tag first = count > 0 && views ? views[0] : NULL_TAG;
    if (views) SM_free(views);
    return first;
}

// The line's curves and construction flags.
void curves_of(tag line, std::vector<tag>& curves, std::vector<unsigned char>& flags) {
    unsigned int* c = nullptr;
    unsigned char* f = nullptr;
    const int n = SX_ask_breakout_curves(line, &c, &f);
    curves.assign(c, c + n);
    flags.assign(f, f + n);
    try {
        if (c) SM_free(c);
    } catch (...) {
        if (f) kx::release([f] { SM_free(f); });
        throw;
    }
    if (f) SM_free(f);
}

}  // namespace

extern "C" {

KXAPI int KX_DRAW_create_breakout(tag view, breakout_data_record* data, tag* line) {
    if (line) *line = NULL_TAG;
    return kx::frame([&] {
        if (view == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input view tag is null.");
        if (VIEW_ask_member_view_state(view) != 0)
            fail(KX_DRAW_ERR_VIEW_NOT_ACTIVE_VIEW, "Cannot create breakout if view is not active.");
        if (SX_is_sxview(view) != 0) {
            const tag own = SX_ask_sxline_of_sxview(view);
            const int kind = own != NULL_TAG ? SX_ask_sxline_kind(own) : 0;
            if (kind == 3 || kind == 5)
                fail(KX_DRAW_ERR_SECTION_LINE_NOT_CORRECT, "Cannot create breakout on revolved or unfolded section views.");
        }
        if (!data) return kx::param(2);
        if (!line) return kx::param(3);
        return make_and_place(view, *data, line, [&](tag made) { SX_add_breakout_to_view(made, view); });
    });
}

KXAPI int KX_DRAW_ask_breakout_data(tag line, tag* view, breakout_data_record* data) {
    if (view) *view = NULL_TAG;
    return kx::frame([&] {
        if (!view) return kx::param(2);
        if (!data) return kx::param(3);
        *data = breakout_data_record{};
        check_breakout(line);
        const tag v = first_view(line);
        std::vector<tag> curves;
        std::vector<unsigned char> flags;
        curves_of(line, curves, flags);
        const int n = static_cast<int>(curves.size());
        int through = 0, hatching = 0;
        SX_ask_breakout_flags(line, &through, &hatching);
        const tag vector = SX_ask_breakout_vector(line);
        const tag base = SX_ask_breakout_base_point(line);
        // The caller's copies, handed over together.
        kx::host_ptr<tag> out_curves(kx::alloc_array<tag>(static_cast<std::size_t>(n)));
        kx::host_ptr<logical> out_flags(kx::alloc_array<logical>(static_cast<std::size_t>(n)));
        for (int i = 0; i < n; ++i) out_curves.get()[i] = curves[i], out_flags.get()[i] = flags[i] ? 1 : 0;
        *view = v;
        data->base_point = base;
        data->direction = vector;
        data->num_curves = n;
        data->curves = out_curves.release();
        data->construction = out_flags.release();
        data->through_model = through ? 1 : 0;
        data->hidden_hatching = hatching ? 1 : 0;
        return 0;
    });
}

KXAPI int KX_DRAW_set_breakout_data(tag line, breakout_data_record* data, tag* new_line) {
    if (new_line) *new_line = NULL_TAG;
    return kx::frame([&] {
        check_breakout(line);
        const tag view = first_view(line);
        if (view == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NOT_SECTION, "Input tag is not a breakout section.");
        if (!data) return kx::param(2);
        if (!new_line) return kx::param(3);
        return make_and_place(view, *data, new_line, [&](tag made) {
            int flag = 1;
            const int type = record_type();
            rm310_record_(&line, &type, &flag);
            SX_add_breakout_to_view(made, view);
            DeleteLog log;
            log.add(line);
            log.commit();
        });
    });
}

KXAPI int KX_DRAW_remove_breakout(tag line, logical keep_curves) {
    return kx::frame([&] {
        if (line == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NULL, "Input breakline tag is null.");
        // Only a break-out line is removed here: any other section line is
        // refused before anything changes.
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(line, &type, &subtype);
        if (type != SX_TYPE_LINE) fail(KX_DRAW_ERR_INPUT_TAG_NOT_SECTION, "Input tag is not a breakout section.");
        if (subtype != SX_SUBTYPE_BREAKOUT) fail(KX_DRAW_ERR_SECTION_LINE_NOT_CORRECT, "Input tag is not a breakout section.");
        const tag view = first_view(line);
        if (view == NULL_TAG) fail(KX_DRAW_ERR_INPUT_TAG_NOT_SECTION, "Input tag is not a breakout section.");
        return kx::edit_with_tail([&] {
            int flag = 1;
            const int rtype = record_type();
            rm310_record_(&line, &rtype, &flag);
            DeleteLog log;
            if (!keep_curves) {
                std::vector<tag> curves;
                std::vector<unsigned char> flags;
                curves_of(line, curves, flags);
                const int n = static_cast<int>(curves.size());
                for (int i = 0; i < n; ++i) {
                    if (curves[i] == NULL_TAG) continue;
                    DMV_set_curve_dumb(curves[i]);
                    OM_set_tag_elem(line, SX_BREAKOUT_CURVES, 0, 1, i);
                    if (flags[i]) log.add(curves[i]);
                }
                SX_empty_breakout_curves(line);
            }
            log.add(line);
            const unsigned int views[1] = {view};
            DMV_update_views(0, 1, views, 6, 1);
            log.commit();
            return 0;
        });
    });
}

}  // extern "C"
