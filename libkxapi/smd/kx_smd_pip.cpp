// Flat patterns, bend lines and forming of sheet-metal bodies through the
// host's flat-pattern library and its forming routines.
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "kx_smd.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_list.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/group/kx_group_internal.h"
#include "libkxapi/smd/kx_smd_module.h"

#include "host/apps/modeling/bodyops/body_ops.h"
#include "host/apps/modeling/form/form_features.h"
#include "host/apps/smd/smdflat.h"
#include "host/apps/smd/smdpip_form.h"
#include "host/apps/smd/smdtbl.h"
#include "host/base/services/error.h"
#include "host/store/tables/tables.h"
#include "kx_codes.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/positioning.h"
#include "host/store/attributes/attributes.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/parts/parts.h"

namespace {

bool live(tag object) { return object != NULL_TAG && TAG_ask_pointer_of_tag(object) != nullptr; }

// The module's checks before the frame's work: 1465001 while it is off.
auto module_on() {
    return [] { return kx::smd::require_module(); };
}

// The flat-pattern tables of the work part, in the order made.
std::vector<tag> flat_tables() {
    std::vector<tag> out;
    const tag part = CONTEXT_ask_work_part();
    if (part == NULL_TAG) return out;
    for (tag t = TBL_cycle_tables(part, NULL_TAG); t != NULL_TAG; t = TBL_cycle_tables(part, t))
        if (TBL_ask_table_type(t) == SMDFLAT_TABLE) out.push_back(t);
    return out;
}

// The object of the table's record of the code, NULL_TAG when it holds none.
tag table_record(tag table, int code) {
    if (!SMDFLAT_has_table_record(table, code)) return NULL_TAG;
    unsigned int object = NULL_TAG;
    SMDFLAT_read_table_record(table, code, 1, 1, &object);
    return object;
}

struct Layout {
    SMDFLAT_layout_t* p = nullptr;
    Layout() { SMDFLAT__initialize_layout(&p); }
    // Given back in the work, before anything is handed out (a failure of
    // the release is then the status, with nothing out to take back); the
    // destructor gives it back on the way out of an error.
    void free() {
        SMDFLAT_layout_t* held = p;
        p = nullptr;
        SMDFLAT__free_layout(held);
    }
    ~Layout() {
        if (p) kx::release([&] { SMDFLAT__free_layout(p); }, true);
    }
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
};

// A caller's array of tags (SM_alloc) holding `tags`; null for none.
tag* hand_out(const std::vector<tag>& tags) {
    if (tags.empty()) return nullptr;
    auto* out = static_cast<tag*>(SM_alloc(tags.size() * sizeof(tag)));
    std::memcpy(out, tags.data(), tags.size() * sizeof(tag));
    return out;
}

// The members of a group that pass `keep`, handed out.
template <class Keep>
int filter_group(tag group, int* count, tag** out, Keep&& keep) {
    return kx::frame(
        kx::standard, kx::before_check([&] {
            if (out) *out = nullptr;
            if (count) *count = 0;
            return 0;
        }),
        [&] {
            if (const int st = kx::smd::require_module()) return st;
            return kx::check({{count, 2}, {out, 3}});
        },
        [&] {
            int status = 0;
            const std::vector<tag> members = kx::group::members(group, &status);
            if (status != 0) return status;
            std::vector<tag> kept;
            for (tag m : members)
                if (keep(m)) kept.push_back(m);
            *out = hand_out(kept);
            *count = static_cast<int>(kept.size());
            return 0;
        });
}

int filter_by_title(tag group, int* count, tag** out, const char* title) {
    return filter_group(group, count, out, [&](tag m) {
        int found = 0;
        ATTR_find_attribute(m, ATTR_STRING, title, &found);
        return found != 0;
    });
}

// The faces (kind -1: every face entry) or added curves of a flat pattern.
int structure_list(tag flat, int* count, tag** out, bool faces) {
    return kx::frame(
        kx::standard, kx::before_check([&] {
            if (out) *out = nullptr;
            if (count) *count = 0;
            return 0;
        }),
        [&] {
            if (const int st = kx::smd::require_module()) return st;
            return kx::check({{count, 2}, {out, 3}});
        },
        [&] {
            Layout layout;
            if (const int st = SMDFLAT_ask_structure(flat, layout.p)) return st;
            std::vector<tag> tags;
            if (faces)
                for (int i = 0; i < layout.p->n_faces; ++i) tags.push_back(layout.p->faces[i].face);
            else
                for (int i = 0; i < layout.p->n_curves; ++i) tags.push_back(layout.p->curves[i].curve);
            layout.free();
            *out = hand_out(tags);
            *count = static_cast<int>(tags.size());
            return 0;
        });
}

int form_body(tag body, bool formed) {
    return kx::frame(module_on(), [&] {
        if (!live(body)) return kx::param(1);
        return kx::undo_bracket(1, nullptr, [&] { return formed ? SMDPIP_form_body(body) : SMDPIP_unform_body(body); });
    });
}

// The representation switch of holes and slots: mode 1 creates the formed
// representation, 0 deletes it.
int switch_representation(tag feature, tag* out, int mode, int null_output) {
    return kx::frame(
        kx::standard, kx::before_check([&] {
            if (out) *out = NULL_TAG;
            return 0;
        }),
        // The output is checked after the session: nothing is written
        // through it before the work.
        [&] { return out ? 0 : null_output; },
        [&] {
            const int st = kx::undo_bracket(1, "Convert Feature", [&]() -> int {
                // The feature must have a record in the modeller; the edits
                // below take the feature's tag.
                if (!live(feature) || CM_ask_object_of_eid(feature) == NULL_TAG) return KX_MODL_ERR_INVALID_FEATURE;
                const tag record = feature;
                // An instance of a set: the set's initial master is edited, the
                // instance is the reference.
                tag edited = record;
                const bool instance = ISET_is_an_instance_frec(record) != 0;
                if (instance) edited = ISET_ask_initial_master_of_ins(record);
                if (!FREC_ask_parms_of_frec(edited)) return KX_MODL_ERR_INVALID_FEATURE;
                unsigned char changed = 0;
                char* kind = FREC_ask_feature_type(edited);
                const std::string k = kind ? kind : "";
                SM_free(kind);
                if (k.find("HOLE") != std::string::npos)
                    return HOLE_edit_hole_type(edited, record, 0, 0, mode, &changed);
                if (k.find("SLOT") != std::string::npos)
                    return SLOT_edit_slot_type(edited, instance ? record : NULL_TAG, 0, 0, mode, &changed);
                return KX_MODL_ERR_WRONG_KIND;
            });
            if (st == 0) *out = feature;
            return st;
        });
}

}  // namespace

KXAPI int KX_SMD_ask_formable_feats(tag body, tag_list** features) {
    return kx::frame(module_on(), [&] {
        if (!live(body)) return kx::param(1);
        if (!features) return kx::param(2);
        int n = 0;
        unsigned int* found = nullptr;
        SMDPIP_ask_body_formable_features(body, &n, &found);
        const std::vector<tag> tags(found, found + n);
        SM_free(found);
        *features = kx::make_tag_list(std::span<const tag>(tags));
        return 0;
    });
}

KXAPI int KX_SMD_ask_bend_line_data(tag bend_line, double* radius, double* angle, double* thickness,
                                    double* developed, tag* face, tag* flat) {
    return kx::frame(module_on(), [&] {
        if (!ES_has_bend_line_data(bend_line)) return kx::param(1);
        int index = 0;
        return ES_read_bend_line_data(bend_line, radius, angle, thickness, developed, &index, face, flat);
    });
}

KXAPI int KX_SMD_create_flat_pattern(int placement_a, int placement_b, tag face, tag* flat) {
    if (flat) *flat = NULL_TAG;
    return kx::frame(module_on(), [&] {
        return kx::create_bracketed(1, flat, [&] {
            Layout layout;
            layout.p->cleared_1 = 0;
            SMDFLAT_load_layout_from_prefs(CONTEXT_ask_work_part(), layout.p);
            layout.p->cleared_2 = 0;
            double box[4] = {};
            int entity = 0;
            es7010_(&face, &entity);
            if (entity) ZQ_FACE_ask_uv_box(entity, box);
            const double uv[2] = {(box[0] + box[1]) * 0.5, (box[2] + box[3]) * 0.5};
            int st = SMDFLAT_fill_structure(face, uv, layout.p);
            // The output is wanted once the face has given its structure.
            if (st == 0 && !flat) st = kx::param(4);
            if (st == 0)
                st = SMDFLAT_create_flat_pattern(OCC_get_body_of_face_or_edge(face), placement_a, placement_b, layout.p,
                                                 flat);
            layout.free();
            return st;
        });
    });
}

KXAPI int KX_SMD_delete_flat_pattern(tag flat) {
    return kx::frame(module_on(),
                     [&] { return kx::undo_bracket(1, nullptr, [&] { return SMDFLAT_delete_flat_pattern(flat); }); });
}

KXAPI int KX_SMD_update_flat_pattern(tag object, tag* flat) {
    return kx::frame(module_on(), [&] {
        if (!flat) return kx::param(2);
        // Every flat-pattern table of the object's that keeps the one given.
        tag now = *flat;
        const int st = kx::undo_bracket(1, nullptr, [&] {
            for (tag table : flat_tables()) {
                const tag kept = table_record(table, SMDFLAT_RECORD_FLAT);
                const tag owner = table_record(table, SMDFLAT_RECORD_OWNER);
                if (kept == NULL_TAG || kept != now || (owner != object && kept != object)) continue;
                // The structure of the flat pattern updated: a body with
                // several flat patterns would answer its first one's.
                Layout layout;
                if (const int s = SMDFLAT_ask_structure(kept, layout.p)) return s;
                LM_open_list_for_delete();
                if (const int s = SMDFLAT_update_flat_pattern(table, &now, 1, layout.p)) return s;
                layout.free();
                if (const int s = UPDATE_do_update()) return s;
            }
            return 0;
        });
        if (st == 0) *flat = now;
        return st;
    });
}

KXAPI int KX_SMD_ask_flat_pattern(tag owner, tag* flat) {
    if (flat) *flat = NULL_TAG;
    return kx::frame(module_on(), [&] {
        if (!flat) return kx::param(2);
        // A later table of the owner's replaces an earlier one.
        for (tag table : flat_tables())
            if (table_record(table, SMDFLAT_RECORD_OWNER) == owner && SMDFLAT_has_table_record(table, SMDFLAT_RECORD_FLAT))
                *flat = table_record(table, SMDFLAT_RECORD_FLAT);
        return 0;
    });
}

KXAPI int KX_SMD_ask_bend_lines(tag group, int* count, tag** lines) {
    return filter_group(group, count, lines, [](tag m) { return ES_has_bend_line_data(m) != 0; });
}

KXAPI int KX_SMD_ask_formblk_lines(tag group, int* count, tag** lines) {
    return filter_by_title(group, count, lines, "JQ_SMD_FP_FORMBLK");
}

KXAPI int KX_SMD_ask_contour_lines(tag group, int* count, tag** lines) {
    return filter_by_title(group, count, lines, "JQ_SMD_FP_CONTOUR");
}

KXAPI int KX_SMD_ask_bend_tan_lines(tag group, int* count, tag** lines) {
    return filter_by_title(group, count, lines, "JQ_SMD_FP_BENDTAN");
}

KXAPI int KX_SMD_ask_fp_faces(tag flat, int* count, tag** faces) { return structure_list(flat, count, faces, true); }

KXAPI int KX_SMD_ask_fp_add_curves(tag flat, int* count, tag** curves) {
    return structure_list(flat, count, curves, false);
}

KXAPI int KX_SMD_exec_unformed(tag body) { return form_body(body, false); }

KXAPI int KX_SMD_exec_formed(tag body) { return form_body(body, true); }

KXAPI int KX_SMD_exec_sequence(tag table, int row) {
    return kx::frame(
        [&] {
            // A null table is refused after the session and before the
            // module is asked for.
            if (table == NULL_TAG) return kx::param(1);
            return kx::smd::require_module();
        },
        [&] {
            if (!live(table)) return kx::param(1);
            const int type = TBL_ask_table_type(table);
            if (type != SMDTBL_FORM_TABLE)
                ERROR_raise("kx_smd_pip", __LINE__, KX_SMD_ERR_NOT_A_FORMING_TABLE,
                            "Attempt to use invalid table for operation, table %d ", static_cast<int>(table));
            const int rows = TBL_ask_table_count(table);
            if (row < 0 || row > rows)
                ERROR_raise("kx_smd_pip", __LINE__, KX_SMD_ERR_BAD_FORMING_INDEX, "Row %d outside 0 to %d", row, rows);
            return kx::undo_bracket(1, nullptr, [&] { return SMDPIP_form_to_form_tbl_row(table, row); });
        });
}

KXAPI int KX_SMD_create_representation(tag feature, int unused, tag* out) {
    (void)unused;
    return switch_representation(feature, out, 1, KX_ERR_BAD_PARAM_3);
}

KXAPI int KX_SMD_delete_representation(tag feature, tag* out) {
    return switch_representation(feature, out, 0, KX_ERR_BAD_PARAM_2);
}
