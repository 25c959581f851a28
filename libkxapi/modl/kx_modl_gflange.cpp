// General flanges, record form: the caller's record turned into the host's
// general-flange data, the creation with its one retry, and the release of
// a record handed out; beside them the pieces both forms share (refusals,
// law and profile conversions, the retry).
#include "libkxapi/modl/kx_modl_gflange.h"
#include "libkxapi/core/kx_undo_bracket.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/modeling/flange/flange.h"
#include "host/apps/modeling/section/hidden_lines.h"
#include "host/base/model.h"
#include "host/base/services/memory.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/profiles.h"
#include "host/model/feature/update_control.h"
#include "host/numeric/tolerances.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_core.h"
#include "kx_modl.h"
#include "kx_part.h"
#include "kx_so.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"
#include "libkxapi/modl/kx_modl_gen_pktpad.h"

namespace kx::modl::gflange {

namespace {

// An exclusive lower bound for tolerance, thickness and minimum sample points: a value of exactly
// 1e-10 is refused.
constexpr double kSmallest = 1e-10;
constexpr const char* kZero = "0.0";
// Characters without the terminator. The check therefore looks at 256 bytes, the size of the block
// that fill_record allocates for this text.
constexpr std::size_t kExtraMax = 255;

// A format given to refuse may use the module name as %s and then the code as %d, in that order,
// because refuse passes those two arguments for every format.
constexpr const char* kFromSetup2 = "In %s: Error from  kx_modl__gflange_setup_data: %d.";
constexpr const char* kFromSetup1 = "In %s: Error from kx_modl__gflange_setup_data: %d.";

template <std::size_t N>
void put(char (&slot)[N], const char* text) {
    // The size comes from the array type, so only real arrays can be passed. A longer text is cut
    // to N - 1 characters, and the last byte is set because strncpy adds no terminator when it
    // cuts.
    std::strncpy(slot, text, N - 1);
    slot[N - 1] = '\0';
}

// A record text within its slot: a terminator among its first `n` bytes.
bool fits(const char* text, std::size_t n) { return text && std::memchr(text, '\0', n) != nullptr; }

// The strings are flattened into one list in their stored order. Malformed and empty lists both
// come back empty, so a caller that must tell them apart asks objects_in first, as shape_refusal
// does.
std::vector<tag> all_objects(const string_list* s) {
    std::vector<tag> out;
    const int n = objects_in(s);
    if (n > 0) out.assign(s->objects, s->objects + n);
    return out;
}

// Either returns the body or does not return at all. The caller's line is passed in so that the
// error names the place of the check and not this helper.
tag body_of_face(const char* module, int line, tag face) {
    tag body = NULL_TAG;
    if (int st = KX_MODL_ask_face_body(face, &body)) refuse(module, line, st, kFromSetup1);
    return body;
}

// A law section (kinds 0 and 3) into the data.
void take_stations(int n, const KX_MODL_parm* start, const KX_MODL_parm* const values[3], const int* ids,
                   GENFLG_data_t* data) {
    data->n_stations = n;
    // The arrays must have room for n stations before the loop below writes ids, texts and laws by
    // index.
    GENFLG_size_stations(data, n);
    data->n_stations = n;
    char text[KX_MODL_VALUE_TEXT];
    // An edit arrives with the feature's own laws in these slots, so the old law is freed before
    // its pointer is overwritten.
    GENFLG__free_td_law(&data->start_law);
    kx::law::create_law_from_parm(start, text, &data->start_law);
    put(data->start_text, text);
    // A start value that gave no law gets a constant one, except for the exact text "0.0", which
    // leaves the law null. The comparison is by text, so "0" still gets a law. Station values have
    // no such exception, since convert_parm is called with its fallback on.
    if (!data->start_law && std::strcmp(data->start_text, kZero) != 0)
        GENFLG__create_constant_td_law(data->start_text, &data->start_law);
    // List k at station s lands in texts[k][s] and laws[k][s], the station being the second index.
    // A record without station ids gets 0 for them.
    for (int s = 0; s < n; ++s) {
        data->station_ids[s] = ids ? ids[s] : 0;
        for (int k = 0; k < 3; ++k) {
            GENFLG__free_td_law(&data->laws[k][s]);
            convert_parm(&values[k][s], data->texts[k][s], &data->laws[k][s], true);
        }
    }
}

// Clears what the kind does not use, then rebuilds the constant laws.
void reset_for_kind(GENFLG_data_t& d) {
    // The new kind must be set before this runs. Kind 1 keeps the sections, kind 2 the shaping
    // faces, kind 4 the direction, and kind 0 none of the three. The pointers are nulled after the
    // free so that the later replacement and the final release do not free them again.
    if (d.kind != 1) {
        if (d.sections) SM_free(d.sections);
        d.sections = nullptr;
        d.n_sections = 0;
    }
    if (d.kind != 2) {
        if (d.shaping_faces) SM_free(d.shaping_faces);
        d.shaping_faces = nullptr;
        d.n_shaping_faces = 0;
    }
    if (d.kind != 4) d.direction = NULL_TAG;
    rebuild_constant_laws(d);
}

unsigned int* copy_tags(const std::vector<tag>& v) {
    // An empty list still gets a block of one element. The memory comes from SM_alloc because the
    // host data's lists are released with SM_free.
    auto* out = static_cast<unsigned int*>(SM_alloc((v.empty() ? 1 : v.size()) * sizeof(unsigned int)));
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[i];
    return out;
}

// The setup's checks of the record's shape (texts within their slots,
// counts and arrays that agree), before anything is read.
int shape_refusal(const KX_MODL_gflange_data* r) {
    const KX_MODL_gflange_options* o = r->options;
    // The thickness and the r value are read only when they are used.
    if ((o->infer_thickness != 1 && !fits(r->thickness, KX_MODL_GFLANGE_TEXT)) ||
        (o->default_r_value != 1 && !fits(o->r_value, KX_MODL_GFLANGE_TEXT)) ||
        !fits(o->tolerance, KX_MODL_GFLANGE_TEXT) || !fits(o->min_sample_points, KX_MODL_GFLANGE_TEXT) ||
        (r->extra_expression && !fits(r->extra_expression, kExtraMax + 1)))
        return KX_MODL_ERR_BAD_FLAG;
    // A count of 0 passes at this point; the setup refuses it at its own step for the target
    // faces.
    if (r->n_target_faces < 0 || (r->n_target_faces > 0 && !r->target_faces)) return KX_MODL_ERR_BAD_FLAG;
    // An absent or empty list passes here, since objects_in gives 0 for it. Only the answer -1,
    // for counts and arrays that disagree, is refused.
    for (const string_list* s : {r->bend_edges, r->spine_curves})
        if (s && objects_in(s) < 0) return KX_MODL_ERR_BAD_FLAG;
    return 0;
}

// The checks of the section's shape, made at the section's own step, after
// every step before it: a section missing for a kind that has one is the
// record's (1105004); counts and arrays that disagree 875179.
int section_refusal(const KX_MODL_gflange_data* r) {
    // Only kinds 0 to 3 need a section pointer. Another kind passes this check, and take_section
    // then leaves the data as it is.
    const bool has_section = r->section_kind < 0 || r->section_kind > 3 || r->section != nullptr;
    if (!has_section) return KX_ERR_BAD_PARAM_1;
    switch (r->section_kind) {
        case 0:
        case 3: {
            // The law sections share their first six fields.
            const auto* l = static_cast<const KX_MODL_gflange_law_section*>(r->section);
            if (l->n_stations < 0) return KX_MODL_ERR_BAD_FLAG;
            if (l->n_stations > 0 && (!l->values_1 || !l->values_2 || !l->values_3)) return KX_MODL_ERR_BAD_FLAG;
            if (!l->start_value) return KX_MODL_ERR_BAD_FLAG;
            // The direction is read through the longer structure, which is valid only after the
            // kind has been seen to be 3.
            if (r->section_kind == 3 && !static_cast<const KX_MODL_gflange_law_dir_section*>(r->section)->direction)
                return KX_MODL_ERR_BAD_FLAG;
            break;
        }
        case 1: {
            const auto* c = static_cast<const KX_MODL_gflange_curve_section*>(r->section);
            // A null curve list passes here and is refused in take_section, where it gives an
            // empty list of objects.
            if (c->curves && objects_in(c->curves) < 0) return KX_MODL_ERR_BAD_FLAG;
            break;
        }
        case 2: {
            const auto* f = static_cast<const KX_MODL_gflange_face_section*>(r->section);
            // Zero faces agree with a null array, so they pass the shape check; take_section
            // refuses them afterwards.
            if (f->n_faces < 0 || (f->n_faces > 0 && !f->faces)) return KX_MODL_ERR_BAD_FLAG;
            break;
        }
        default: break;
    }
    return 0;
}

// The record's section into the data (step 12 of the setup). The edit
// (`editing`) takes no body check of the shaping faces and reports an
// empty section list with its own text.
void take_section(const KX_MODL_gflange_data* r, GENFLG_data_t* d, tag body, bool editing) {
    const char* m = kGflangeModule;
    switch (r->section_kind) {
        case 0: {
            const auto* l = static_cast<const KX_MODL_gflange_law_section*>(r->section);
            // The kind is written before reset_for_kind, which reads it to decide what to keep.
            // The same order holds in the other cases.
            d->kind = 0;
            reset_for_kind(*d);
            const KX_MODL_parm* values[3] = {l->values_1, l->values_2, l->values_3};
            take_stations(l->n_stations, l->start_value, values, l->station_ids, d);
            if (l->reverse)
                for (int s = 0; s < l->n_stations; ++s)
                    for (int& w : d->reversible) w = w == 0 ? 1 : 0;
            break;
        }
        case 1: {
            const auto* c = static_cast<const KX_MODL_gflange_curve_section*>(r->section);
            d->kind = 1;
            reset_for_kind(*d);
            d->curve_options[0] = c->curve_option_1;
            d->curve_options[1] = c->curve_option_2;
            const std::vector<tag> objects = all_objects(c->curves);
            if (objects.empty())
                refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG,
                       editing ? "In %s: Error from kx_modl__gflange_populate_data: %d" : kFromSetup2);
            // The reset kept this list because the kind is 1, so an edited feature's old sections
            // are freed here before the new copy takes the slot.
            if (d->sections) SM_free(d->sections);
            d->sections = copy_tags(objects);
            d->n_sections = static_cast<int>(objects.size());
            // The entities must be curves or edges. The copy is already in the data when this is
            // checked, so after a refusal it is released with the host data.
            for (tag t : objects) {
                const int cls = es0017_(&t);
                if (cls != ES_CLASS_CURVE && cls != ES_CLASS_EDGE)
                    refuse(m, __LINE__, KX_MODL_ERR_WRONG_OBJECT, "In %s: Invalid  Section Entity: %d");
            }
            break;
        }
        case 2: {
            const auto* f = static_cast<const KX_MODL_gflange_face_section*>(r->section);
            d->kind = 2;
            reset_for_kind(*d);
            if (f->n_faces == 0) refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, kFromSetup2);
            std::vector<tag> faces;
            for (int i = 0; i < f->n_faces; ++i) {
                // In the setup a shaping face must lie on another body than the target faces. The
                // editing test stands first, so an edit does not even ask for the face's body.
                if (!editing && body_of_face(m, __LINE__, f->faces[i]) == body)
                    refuse(m, __LINE__, KX_MODL_ERR_WRONG_OBJECT, "In %s: Invalid  Shaping face: %d");
                faces.push_back(f->faces[i]);
            }
            if (d->shaping_faces) SM_free(d->shaping_faces);
            d->shaping_faces = copy_tags(faces);
            d->n_shaping_faces = f->n_faces;
            break;
        }
        case 3: {
            const auto* l = static_cast<const KX_MODL_gflange_law_dir_section*>(r->section);
            // The record's kind 3 is the host's kind 4, while kinds 0, 1 and 2 have the same
            // number on both sides. fill_record makes the reverse change.
            d->kind = 4;
            reset_for_kind(*d);
            const KX_MODL_parm* values[3] = {l->values_1, l->values_2, l->values_3};
            take_stations(l->n_stations, l->start_value, values, l->station_ids, d);
            double direction[3] = {0, 0, 1};
            kx::law::ask_direction_of_vector(l->direction, direction);
            tag dirr = NULL_TAG;
            // The direction object is made in the display part, whereas value_of evaluates
            // expressions in the work part.
            if (int st = KX_SO_create_dirr_doubles(KX_PART_ask_display_part(), 1, direction, &dirr))
                refuse(m, __LINE__, st, kFromSetup1);
            d->direction = dirr;
            break;
        }
        default: break;
    }
}

// Refusals leave through refuse, which does not return, so a later step can rely on the earlier
// ones. The data may be partly filled at that point, and its owner frees whatever is there.
void setup_record(const KX_MODL_gflange_data* r, GENFLG_data_t* d) {
    const char* m = kGflangeModule;
    const KX_MODL_gflange_options& o = *r->options;
    if (int st = shape_refusal(r)) refuse(m, __LINE__, st, kFromSetup2);
    double v = 0;
    // 1. tolerance
    if (!value_of(o.tolerance, &v) || !(v > kSmallest))
        refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, "In %s: Invalid Tolerance : %d");
    // 2. target faces
    if (r->n_target_faces == 0) refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, kFromSetup2);
    // The body of the first target face is the reference for the rest of the setup: the other
    // target faces and the bend edges must lie on it, and shaping faces must not.
    const tag body = body_of_face(m, __LINE__, r->target_faces[0]);
    for (int i = 1; i < r->n_target_faces; ++i)
        if (body_of_face(m, __LINE__, r->target_faces[i]) != body)
            refuse(m, __LINE__, KX_MODL_ERR_WRONG_OBJECT, "In %s: Invalid  Target face: %d");
    if (d->target_faces) SM_free(d->target_faces);
    d->target_faces = copy_tags(std::vector<tag>(r->target_faces, r->target_faces + r->n_target_faces));
    d->n_target_faces = r->n_target_faces;
    d->body = body;
    // 3. tolerance text, spine flag
    put(d->tolerance, o.tolerance);
    d->no_spine = o.no_spine;
    // 4. thickness
    if (o.infer_thickness == 1) {
        double t = 0;
        // Only the first target face is asked for its thickness. The text written from it has six
        // decimals, so 1.5 becomes "1.500000", and the record's own thickness text is not read.
        if (int st = SMDF_infer_thickness(r->target_faces[0], &t)) refuse(m, __LINE__, st, kFromSetup1);
        std::snprintf(d->thickness, GENFLG_TEXT_CHARS, "%f", t);
    } else {
        if (!value_of(r->thickness, &v) || !(v > kSmallest))
            refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, "In %s: Invalid Thickness : %d");
        put(d->thickness, r->thickness);
    }
    d->thickness_inferred = o.infer_thickness;
    // 5. extra expression
    put(d->extra_expression, r->extra_expression ? r->extra_expression : "");
    // 6. r value
    if (o.default_r_value == 1) {
        // With the default chosen, the text is fixed at "1.0" and the record's r value is neither
        // evaluated nor copied.
        d->default_r = 1;
        put(d->r_value, "1.0");
    } else {
        // The r value only has to evaluate to a finite number; unlike the thickness it has no
        // lower bound here.
        if (!value_of(o.r_value, &v)) refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, "In %s: Invalid r_value : %d");
        d->default_r = 0;
        put(d->r_value, o.r_value);
    }
    // 7, 8, 9
    d->option_word = o.option_word;
    if (!value_of(o.min_sample_points, &v) || !(v > kSmallest))
        refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, "In %s: Minimum Sample points : %d");
    put(d->min_sample_points, o.min_sample_points);
    // Three flags are packed as bits 1, 2 and 4: options 1 and 4 set give 1 + 4 = 5. Only the
    // exact value 1 counts as set.
    d->option_mask = (o.option_1 == 1 ? 1 : 0) + (o.option_2 == 1 ? 2 : 0) + (o.option_4 == 1 ? 4 : 0);
    d->side_flag = r->side_flag == 1 ? 1 : 0;
    // 10. bend edges
    const std::vector<tag> edges = all_objects(r->bend_edges);
    // Malformed lists were refused by shape_refusal, so an empty result here means that the record
    // names no bend edge.
    if (edges.empty()) refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, kFromSetup1);
    for (tag e : edges) {
        tag b = NULL_TAG;
        KX_MODL_ask_edge_body(e, &b);
        if (b != body) refuse(m, __LINE__, KX_MODL_ERR_WRONG_OBJECT, "In %s: Invalid  Bend Edge: %d");
    }
    // This needs the target faces, the body and the side flag from the steps above, so the bend
    // edges cannot be handled earlier.
    if (int st = GENFLG_find_target_faces_from_bend(d, edges.data(), static_cast<int>(edges.size()),
                                                    r->target_faces[0], d->side_flag))
        refuse(m, __LINE__, st, kFromSetup1);
    // The counts and directions still describe the flattened edges, because all_objects keeps
    // their order. The list pointer is known to be set, since the edges were not empty.
    d->profiles[0] = CMP_ask_cm_object(r->bend_edges->count, r->bend_edges->per_string, r->bend_edges->dir,
                                       edges.data());
    // 11. spine
    if (d->no_spine == 0) {
        // The spine curves are needed only when the spine is in use. Their counts were checked in
        // any case by shape_refusal.
        const std::vector<tag> spine = all_objects(r->spine_curves);
        if (spine.empty()) refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, kFromSetup2);
        int non_g1 = 0;
        GENFLG__check_spine_tags(d, spine.data(), static_cast<int>(spine.size()), &non_g1);
        if (non_g1) refuse(m, __LINE__, KX_MODL_ERR_WRONG_OBJECT, "In %s: Non-G1 Spine Curves: %d");
    }
    // 12. the section
    if (int st = section_refusal(r)) refuse(m, __LINE__, st, kFromSetup2);
    // The section comes last because its shaping faces are compared with the body found in step 2.
    take_section(r, d, body, false);
}

// The edit's writing of the record over the feature's data: the texts and
// flags as they stand (nothing evaluated but the tolerance, no thickness
// inferred), the target faces without body checks, the section as the
// setup takes it; the feature keeps its bend edges and spine.
void populate_record(const KX_MODL_gflange_data* r, GENFLG_data_t* d) {
    const char* m = kGflangeModule;
    const KX_MODL_gflange_options& o = *r->options;
    if (int st = shape_refusal(r)) refuse(m, __LINE__, st, kFromSetup2);
    // An edit copies both texts even when the thickness is inferred or the r value is the default,
    // so here they must be terminated in every case. shape_refusal lets them pass unread in those
    // two cases.
    if (!fits(r->thickness, KX_MODL_GFLANGE_TEXT) || !fits(o.r_value, KX_MODL_GFLANGE_TEXT))
        refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, kFromSetup2);
    double v = 0;
    if (!value_of(o.tolerance, &v) || !(v > kSmallest))
        refuse(m, __LINE__, KX_MODL_ERR_BAD_FLAG, "In %s: Invalid Tolerance : %d");
    // The copy is made before the old list is freed, so the data does not hold a freed pointer
    // while memory is being asked for.
    unsigned int* faces = copy_tags(std::vector<tag>(r->target_faces, r->target_faces + r->n_target_faces));
    if (d->target_faces) SM_free(d->target_faces);
    d->target_faces = faces;
    d->n_target_faces = r->n_target_faces;
    d->thickness_inferred = o.infer_thickness;
    d->no_spine = o.no_spine;
    d->default_r = o.default_r_value;
    d->option_word = o.option_word;
    d->side_flag = r->side_flag;
    d->option_mask = (o.option_1 == 1 ? 1 : 0) + (o.option_2 == 1 ? 2 : 0) + (o.option_4 == 1 ? 4 : 0);
    put(d->tolerance, o.tolerance);
    put(d->thickness, r->thickness);
    put(d->extra_expression, r->extra_expression ? r->extra_expression : "");
    put(d->r_value, o.r_value);
    put(d->min_sample_points, o.min_sample_points);
    if (int st = section_refusal(r)) refuse(m, __LINE__, st, kFromSetup2);
    // The body is the one stored with the feature; it is not worked out again from the record's
    // target faces.
    take_section(r, d, d->body, true);
}

// ---- the ask: the record filled from the feature's data -------------------

template <class T>
T* cleared(std::size_t n = 1) {
    // Room for at least one element is taken, so a count of 0 still gives a real block. The
    // zeroing leaves nested pointers null, which lets KX_MODL_free_gflange_data skip those that
    // were not filled.
    auto* p = static_cast<T*>(SM_alloc(std::max<std::size_t>(n, 1) * sizeof(T)));
    std::memset(static_cast<void*>(p), 0, std::max<std::size_t>(n, 1) * sizeof(T));
    return p;
}

// The loop maker's two lists of the stored objects: closed loops and open
// chains, freed with the holder.
struct LoopLists {
    int n_closed = 0, n_open = 0;
    CRV_LST_loop_t* closed = nullptr;
    CRV_LST_loop_t* open = nullptr;
    LoopLists(const unsigned int* objects, int n) {
        CRV_LST_make_curve_lists(n, objects, srfc1_[0], &n_closed, &closed, &n_open, &open);
    }
    // The two lists are released separately, so trouble with one does not keep the other from
    // being freed.
    ~LoopLists() {
        for (CRV_LST_loop_t* l : {closed, open})
            if (l) kx::release([l] { CRV_LST_free_curve_list(l); });
    }
    // Copying is ruled out because two holders of the same lists would free them twice.
    LoopLists(const LoopLists&) = delete;
    LoopLists& operator=(const LoopLists&) = delete;
};

// The members of a loop, in its order.
std::vector<tag> members_of(const CRV_LST_loop_t* loop) {
    int n = 0;
    unsigned int* eids = nullptr;
    CRV_LST_get_eids_in_loop(loop, &n, &eids);
    // The members are copied into the vector before the host's array is freed, so the result does
    // not depend on the loop lists staying alive.
    std::vector<tag> out(eids, eids + n);
    if (eids) SM_free(eids);
    return out;
}

// Room for `strings` strings and `objects` objects, no string counted yet.
void make_room(string_list* s, int strings, int objects) {
    // The arrays are made at full size and the count is then set back to 0, because add_string
    // uses the count as the index of the next free string.
    KX_MODL_create_string_list(std::max(strings, 1), std::max(objects, 1), s);
    s->count = 0;
}

// Appends one string of direction 1.
void add_string(string_list* s, const std::vector<tag>& objects) {
    // The new objects go after those of the strings before: with strings of 3 and 2 objects the
    // next one starts at index 5. Nothing checks the room here, so make_room must have been called
    // with large enough numbers.
    int at = 0;
    for (int i = 0; i < s->count; ++i) at += s->per_string[i];
    for (std::size_t k = 0; k < objects.size(); ++k) s->objects[at + static_cast<int>(k)] = objects[k];
    s->per_string[s->count] = static_cast<int>(objects.size());
    s->dir[s->count] = 1;
    ++s->count;
}

// Bend edges (spine curves): one string, as long as the chosen loop, of
// the stored edges taken in stored order; other stored objects are left
// out. The bend edges fall back on the first closed loop; the spine takes
// the first open chain only.
void edge_strings(const unsigned int* stored, int n, bool spine, string_list* out) {
    make_room(out, spine ? std::max(n, 1) : n, n);
    // Without stored objects the result is an allocated list with a count of 0, not a null
    // pointer.
    if (n <= 0) return;
    LoopLists loops(stored, n);
    const CRV_LST_loop_t* chosen = loops.open ? loops.open : (spine ? nullptr : loops.closed);
    if (!chosen) return;
    // The loop gives only the length, while the objects come from the stored array. With five
    // stored objects and a loop of three, only the first three stored are looked at, and one among
    // them that is no edge makes the string shorter still.
    const int length = static_cast<int>(members_of(chosen).size());
    std::vector<tag> written;
    for (int i = 0; i < n && i < length; ++i) {
        tag t = stored[i];
        if (es0017_(&t) == ES_CLASS_EDGE) written.push_back(t);
    }
    add_string(out, written);
}

// A parameter block put in its slot of the record before it is filled, so
// that a failure while filling it leaves the block to the record's free.
void parm_into(KX_MODL_parm** slot, const char* text, const host_law* law) {
    *slot = cleared<KX_MODL_parm>();
    law_to_caller(text, law, *slot);
}

// A law section (host kinds 0 and 4) into `l` (laid out as the kind-0
// section, the first fields of both).
void fill_law_section(const GENFLG_data_t& d, KX_MODL_gflange_law_section* l, unsigned char* reverse) {
    // The station count goes into the section first, because the free routine walks the value
    // arrays by it. The arrays are attached zeroed before they are filled, so a failure halfway
    // leaves blocks that can be released.
    const int n = d.n_stations;
    l->n_stations = n;
    parm_into(&l->start_value, d.start_text, d.start_law);
    KX_MODL_parm** values[3] = {&l->values_1, &l->values_2, &l->values_3};
    for (int k = 0; k < 3; ++k) *values[k] = cleared<KX_MODL_parm>(static_cast<std::size_t>(n));
    l->station_ids = cleared<int>(static_cast<std::size_t>(n));
    for (int s = 0; s < n; ++s) {
        for (int k = 0; k < 3; ++k) law_to_caller(d.texts[k][s], d.laws[k][s], &(*values[k])[s]);
        l->station_ids[s] = d.station_ids[s];
    }
    *reverse = d.reversible[0] != 0 ? 1 : 0;
}

// The record must arrive zeroed. Blocks are hung on it as soon as they are made, so that the free
// routine can reach them when a later step fails.
void fill_record(const GENFLG_data_t& d, KX_MODL_gflange_data* r) {
    r->bend_edges = cleared<string_list>();
    r->spine_curves = cleared<string_list>();
    r->extra_expression = cleared<char>(256);
    r->options = cleared<KX_MODL_gflange_options>();
    edge_strings(d.bend_edges, d.n_bend_edges, false, r->bend_edges);
    edge_strings(d.spine, d.n_spine, true, r->spine_curves);
    r->side_flag = d.side_flag != 0 ? 1 : 0;
    r->target_faces = cleared<tag>(static_cast<std::size_t>(std::max(d.n_target_faces, 0)));
    for (int i = 0; i < d.n_target_faces; ++i) r->target_faces[i] = d.target_faces[i];
    r->n_target_faces = d.n_target_faces;
    // The block was zeroed and has 256 bytes, so copying at most 255 leaves a terminator at the
    // end.
    std::strncpy(r->extra_expression, d.extra_expression, 255);
    put(r->thickness, d.thickness);
    KX_MODL_gflange_options& o = *r->options;
    o.infer_thickness = d.thickness_inferred != 0 ? 1 : 0;
    o.no_spine = d.no_spine != 0 ? 1 : 0;
    o.default_r_value = d.default_r != 0 ? 1 : 0;
    put(o.r_value, d.r_value);
    put(o.tolerance, d.tolerance);
    put(o.min_sample_points, d.min_sample_points);
    o.option_word = d.option_word != 0 ? 1 : 0;
    // The mask is unpacked only within 0 to 7, the range the setup can produce: 5 gives options 1
    // and 4. Outside it the three options keep the 0 from the zeroed block.
    if (d.option_mask >= 0 && d.option_mask <= 7) {
        o.option_1 = (d.option_mask & 1) ? 1 : 0;
        o.option_2 = (d.option_mask & 2) ? 1 : 0;
        o.option_4 = (d.option_mask & 4) ? 1 : 0;
    }
    switch (d.kind) {
        case 0: {
            auto* l = cleared<KX_MODL_gflange_law_section>();
            r->section_kind = 0;
            r->section = l;
            fill_law_section(d, l, &l->reverse);
            break;
        }
        case 1: {
            LoopLists loops(d.sections, d.n_sections);
            // The refusal comes before the section block is made, so the record's section is still
            // null at this point.
            if (loops.n_closed + loops.n_open == 0)
                refuse(kGflangeModule, __LINE__, KX_MODL_ERR_NO_LOOP_OF_CURVES, "Cannot create loop from selected curves");
            auto* c = cleared<KX_MODL_gflange_curve_section>();
            r->section_kind = 1;
            r->section = c;
            c->curve_option_1 = d.curve_options[0] != 0 ? 1 : 0;
            c->curve_option_2 = d.curve_options[1] != 0 ? 1 : 0;
            c->curves = cleared<string_list>();
            // There is room for as many strings as objects, which covers the case where each
            // object forms a chain of its own.
            make_room(c->curves, d.n_sections, d.n_sections);
            // Open chains are written first and closed loops after them, one string for each loop.
            // The strings can therefore stand in another order than the stored sections.
            for (const CRV_LST_loop_t* list : {static_cast<const CRV_LST_loop_t*>(loops.open),
                                               static_cast<const CRV_LST_loop_t*>(loops.closed)})
                for (const CRV_LST_loop_t* l = list; l; l = l->next) add_string(c->curves, members_of(l));
            break;
        }
        case 2: {
            auto* f = cleared<KX_MODL_gflange_face_section>();
            r->section_kind = 2;
            r->section = f;
            f->faces = cleared<tag>(static_cast<std::size_t>(std::max(d.n_shaping_faces, 0)));
            for (int i = 0; i < d.n_shaping_faces; ++i) f->faces[i] = d.shaping_faces[i];
            f->n_faces = d.n_shaping_faces;
            break;
        }
        case 4: {
            auto* l = cleared<KX_MODL_gflange_law_dir_section>();
            r->section_kind = 3;
            r->section = l;
            // The cast works because the two law sections begin with the same fields. The reverse
            // flag lies outside that shared part, so its address is passed separately.
            fill_law_section(d, reinterpret_cast<KX_MODL_gflange_law_section*>(l), &l->reverse);
            l->direction = cleared<KX_MODL_vector>();
            double direction[3] = {0, 0, 1};
            if (int st = KX_SO_ask_direction_of_dirr(d.direction, direction))
                refuse(kGflangeModule, __LINE__, st, "In %s: Error from kx_modl__gflange_ask_data : %d");
            kx::law::set_vector_direction(direction, l->direction);
            break;
        }
        default: break;
    }
}

}  // namespace

[[noreturn]] void refuse(const char* module, int line, int code, const char* format) {
    // The message is logged first because the raise does not come back. The code raised is the one
    // the surrounding own_frame hands to its caller as a status.
    ERROR_lprintf(format, module, code);
    ERROR_raise(module, line, code, format, module, code);
}

bool value_of(const char* text, double* value) {
    // The text is evaluated as an expression in the work part, so it may be more than a plain
    // number. Infinite and NaN results count as failures, which lets the callers compare the value
    // without further tests.
    return text && EXP_ask_value_of_exp_str(CONTEXT_ask_work_part(), text, value) == 0 && std::isfinite(*value);
}

int objects_in(const string_list* s) {
    // The answer is 0 for a null list or one without strings, -1 for a malformed one, and
    // otherwise the total: strings of 2 and 3 give 5. The object array is required only when that
    // total is above 0.
    if (!s || s->count <= 0) return 0;
    if (!s->per_string || !s->dir) return -1;
    long n = 0;
    for (int i = 0; i < s->count; ++i) {
        if (s->per_string[i] < 0) return -1;
        n += s->per_string[i];
    }
    if (n > 0 && !s->objects) return -1;
    return static_cast<int>(n);
}

// The old law in the slot is overwritten, not freed, so a caller that reuses a slot frees it
// first, as take_stations does. Without the fallback, a parameter that gives no law leaves the
// pointer null.
void convert_parm(const KX_MODL_parm* parm, GENFLG_text_t text, host_law** law, bool fallback) {
    char buffer[KX_MODL_VALUE_TEXT];
    kx::law::create_law_from_parm(parm, buffer, law);
    std::strncpy(text, buffer, GENFLG_TEXT_CHARS - 1);
    text[GENFLG_TEXT_CHARS - 1] = '\0';
    if (!*law && fallback) GENFLG__create_constant_td_law(text, law);
}

void rebuild_constant_laws(GENFLG_data_t& d) {
    const auto rebuild = [](const char* text, host_law** law) {
        int kind = 0;
        // Only laws of kind 0 are made again from their text; laws of other kinds stay as they
        // are.
        GENFLG__ask_td_law_parms(*law, &kind, nullptr, nullptr);
        if (kind != 0) return;
        GENFLG__free_td_law(law);
        GENFLG__create_constant_td_law(text, law);
    };
    rebuild(d.start_text, &d.start_law);
    // The loop also stops at the capacity, so a station count above the allocated room does not
    // read past the arrays.
    for (int s = 0; s < d.n_stations && s < d.capacity; ++s)
        for (int k = 0; k < 3; ++k) rebuild(d.texts[k][s], &d.laws[k][s]);
}

void law_to_caller(const char* text, const host_law* law, KX_MODL_parm* parm) {
    int kind = 0;
    GENFLG__ask_td_law_parms(law, &kind, nullptr, nullptr);
    tag exp = NULL_TAG;
    // An empty text makes no expression, and the law is then described by ask_law_parm_data with a
    // null expression tag, even if its kind is 0.
    if (text && *text) EXP_create_system_exp(CONTEXT_ask_work_part(), text, &exp);
    // A constant law with a valid expression goes back as its text under method 0. The block is
    // zeroed before the copy of one character less than the slot, so the text stays terminated.
    if (kind == 0 && exp != NULL_TAG) {
        std::memset(parm, 0, sizeof *parm);
        parm->method = 0;
        std::strncpy(parm->u.expression, text, KX_MODL_VALUE_TEXT - 1);
        return;
    }
    kx::law::ask_law_parm_data(exp, law, parm);
}

void profile_to_strings(int profile, string_list* strings) {
    // The pointers are overwritten without being freed, so the list passed in must not own arrays.
    // Profile 0 gives an empty list.
    strings->count = 0;
    strings->per_string = nullptr;
    strings->dir = nullptr;
    strings->objects = nullptr;
    if (profile == 0) return;
    CMP_ask_data(profile, reinterpret_cast<CMP_strings_t*>(strings));
}

int validation_status(int result) {
    switch (result) {
        case 0: return 0;
        case 1: return KX_MODL_ERR_SECTION_CLASS_1;
        case 2: return KX_MODL_ERR_SECTION_CLASS_2;
        case 3: return KX_MODL_ERR_STRINGS_NOT_CHAINED;
        case 4: return KX_MODL_ERR_SECTION_CLASS_4;
        case 5: return KX_MODL_ERR_SECTION_CLASS_5;
        case 6: return KX_MODL_ERR_SECTION_CLASS_6;
        case 7: return KX_MODL_ERR_STRINGS_CLASS_7;
        default: return KX_MODL_ERR_SECSRF_SPINE_OTHER;
    }
}

int strings_to_profile(const string_list* strings, double tolerance, int* slot) {
    int result = 0;
    // The profile is created before the strings are validated, so the slot may hold one even when
    // an error code comes back. A raised error gives one fixed code; otherwise the validation
    // result is mapped.
    const int raised = own_frame([&] {
        CMP_create_cmp_profile(slot);
        const double tolerances[2] = {tolerance, srfc1_[1]};
        CMP_validate_strings(0, 1, 2, 0, reinterpret_cast<const CMP_strings_t*>(strings), tolerances, *slot,
                             &result);
        return 0;
    });
    if (raised != 0) return KX_MODL_ERR_SECSRF_SPINE_RAISED;
    return validation_status(result);
}

bool retry_code(int code) {
    // These are the codes for which create_with_retry makes a second attempt. Other results,
    // success among them, are final after the first.
    switch (code) {
        case 670028:
        case 670030:
        case 670033:
        case 670331:
        case 670332:
        case 670355:
        case 670362:
        case 670371:
        case 670375:
        case 670430: return true;
        default: return false;
    }
}

int create_with_retry(GENFLG_data_t& data, tag* made) {
    // The first attempt under a mark of its own: a retry starts from the
    // model as it was.
    kx::UndoService& undo = kx::undo_service();
    const kx::mark_id mark = undo.set_mark(0, nullptr);
    const int st = own_frame([&] { return GENFLG_create_general_flange(&data, 0, made); });
    // Success also leaves by this way, as 0 is not a retry code. The mark is deleted without an
    // undo, so the model keeps what the attempt made.
    if (!retry_code(st)) {
        undo.delete_mark(mark, nullptr);
        return st;
    }
    // The undo must come before the deletion, as it needs the mark to go back to.
    undo.undo_to_mark(mark, nullptr);
    undo.delete_mark(mark, nullptr);
    // The second attempt differs only in the flag, 1 in place of 0. Its status is final and there
    // is no third attempt.
    return own_frame([&] { return GENFLG_create_general_flange(&data, 1, made); });
}

int gflange_setup_data(const KX_MODL_gflange_data* record, GENFLG_data_t* data) {
    // setup_record has no status of its own, so a non-zero result can only come from a refusal or
    // host error caught by own_frame. The fill and edit wrappers below work the same way.
    return own_frame([&] {
        setup_record(record, data);
        return 0;
    });
}

int gflange_populate_data(const KX_MODL_gflange_data* record, GENFLG_data_t* data) {
    return own_frame([&] {
        populate_record(record, data);
        return 0;
    });
}

int gflange_ask_data(const GENFLG_data_t* data, KX_MODL_gflange_data* record) {
    return own_frame([&] {
        fill_record(*data, record);
        return 0;
    });
}

}  // namespace kx::modl::gflange

namespace {

namespace km = kx::modl;
namespace gf = kx::modl::gflange;

constexpr km::EditFrame kFrame{.opts = kx::acknowledging, .to_mark = true};

// The host data of one call, freed on every way out.
struct Data {
    GENFLG_data_t d{};
    // The host data is initialised before anything can fail, so the destructor can free it even
    // when nothing was put in.
    Data() { GENFLG_init_general_flange(0, &d); }
    ~Data() {
        kx::release([this] { GENFLG_free_data(&d); });
    }
};

// A record that can be read at all: its options come first of all that
// the conversion reads. A missing section is refused at its own step.
bool readable(const KX_MODL_gflange_data* r) { return r && r->options; }

// The ask and the edit read only general flanges.
void not_a_general_flange(tag feature) {
    // The message takes only the code, while refuse would pass the module name first. That is why
    // the log and the raise are written out here.
    if (GENFLG_is_a_genflg_frec(feature)) return;
    constexpr const char* text = "Selected feature not General Flange %d";
    ERROR_lprintf(text, KX_MODL_ERR_NOT_A_GENERAL_FLANGE);
    ERROR_raise(gf::kGflangeModule, __LINE__, KX_MODL_ERR_NOT_A_GENERAL_FLANGE, text,
                static_cast<int>(KX_MODL_ERR_NOT_A_GENERAL_FLANGE));
}

KX_MODL_gflange_data* cleared_record() {
    auto* r = static_cast<KX_MODL_gflange_data*>(SM_alloc(sizeof(KX_MODL_gflange_data)));
    // Zeroing matters for the free routine, which tells a block that was made from one that was
    // not by its null pointer.
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    return r;
}

// The record's blocks go back one by one: a block the host fails to give
// back is kept by it, the others are freed all the same, and the first
// failure is the status of the free.
template <class T>
void give_back(T* block) {
    if (block) kx::release([block] { kx::sm_free(block); });
}

void free_strings(string_list* s) {
    // The arrays go first and the list itself last, since their pointers are read from it.
    if (!s) return;
    give_back(s->per_string);
    give_back(s->dir);
    give_back(s->objects);
    give_back(s);
}

void free_parms(KX_MODL_parm* p, int n) {
    if (!p) return;
    // What a parameter holds inside is released first, then the array of blocks in one piece. The
    // count must be the one the array was made with, so n_stations may not be changed between the
    // ask and the free.
    for (int i = 0; i < n; ++i) kx::release([q = &p[i]] { kx::law::free_law_parm_data(q); });
    give_back(p);
}

}  // namespace

extern "C" {

KXAPI int KX_MODL_create_gflange(KX_MODL_gflange_data* data, tag* feature) {
    return km::edit_frame(
        kFrame, [&] { return kx::check({{readable(data), 1}}); },
        [&] {
            Data host;
            // The whole record is converted and checked before the model is touched, so a bad
            // record is refused without a creation attempt.
            if (int st = gf::gflange_setup_data(data, &host.d)) {
                // The refusal is reported again as the creator's.
                ERROR_lprintf("In %s: Error from  KX_MODL_create_gflange : %d.", gf::kGflangeModule, st);
                return st;
            }
            // A null output after the record, before any change.
            if (!feature) return kx::param(2);
            tag made = NULL_TAG;
            // The result goes through a local tag, so the caller's variable is written only when
            // the creation succeeded.
            if (int st = gf::create_with_retry(host.d, &made)) return st;
            *feature = made;
            return 0;
        });
}

KXAPI int KX_MODL_ask_gflange(tag feature, KX_MODL_gflange_data** data) {
    return km::edit_frame(
        kFrame, [] { return 0; },
        [&]() -> int {
            Data host;
            // The feature is judged before the output pointer, so a call with both wrong reports
            // the feature.
            not_a_general_flange(feature);
            if (!data) return kx::param(2);
            GENFLG_ask_general_flange(feature, &host.d);
            *data = cleared_record();
            if (int st = gf::gflange_ask_data(&host.d, *data))
                gf::refuse(gf::kGflangeModule, __LINE__, st, "In %s: Error from kx_modl__gflange_ask_data : %d");
            return 0;
        });
}

KXAPI int KX_MODL_edit_gflange(tag feature, KX_MODL_gflange_data* data) {
    return km::edit_frame(
        kFrame, [] { return 0; },
        [&]() -> int {
            Data host;
            not_a_general_flange(feature);
            if (!data) return kx::param(2);
            if (!readable(data)) return kx::param(1);
            // The feature's own data is loaded first and the record is written over it. What the
            // record does not replace, such as the bend edges and the spine, is carried into the
            // edit this way.
            GENFLG_ask_general_flange(feature, &host.d);
            if (int st = gf::gflange_populate_data(data, &host.d))
                gf::refuse(gf::kGflangeModule, __LINE__, st, "In %s: Error from kx_modl__gflange_setup_data : %d");
            if (int st = GENFLG_edit_general_flange(&host.d, feature))
                gf::refuse(gf::kGflangeModule, __LINE__, st, "In %s: Error from GENFLG_edit_general_flange :%d");
            // Reached only after a successful edit, because refuse does not return.
            UPDATE_log_object_to_update(feature);
            return 0;
        });
}

KXAPI int KX_MODL_free_gflange_data(KX_MODL_gflange_data* data) {
    return km::edit_frame(
        kFrame, [&] { return kx::check({{data != nullptr, 1}}); },
        [&] {
            free_strings(data->bend_edges);
            free_strings(data->spine_curves);
            give_back(data->target_faces);
            give_back(data->extra_expression);
            give_back(data->options);
            // The kind decides which structure the section pointer is read as, so the caller must
            // leave it as the ask set it. For an unknown kind the section block is not touched.
            switch (data->section_kind) {
                case 0:
                case 3: {
                    auto* l = static_cast<KX_MODL_gflange_law_section*>(data->section);
                    if (!l) break;
                    free_parms(l->start_value, 1);
                    free_parms(l->values_1, l->n_stations);
                    free_parms(l->values_2, l->n_stations);
                    free_parms(l->values_3, l->n_stations);
                    give_back(l->station_ids);
                    // The direction is reached through the section block, so it must be given back
                    // before that block is.
                    if (data->section_kind == 3)
                        give_back(static_cast<KX_MODL_gflange_law_dir_section*>(data->section)->direction);
                    give_back(l);
                    break;
                }
                case 1: {
                    auto* c = static_cast<KX_MODL_gflange_curve_section*>(data->section);
                    if (!c) break;
                    free_strings(c->curves);
                    give_back(c);
                    break;
                }
                case 2: {
                    auto* f = static_cast<KX_MODL_gflange_face_section*>(data->section);
                    if (!f) break;
                    give_back(f->faces);
                    give_back(f);
                    break;
                }
                default: break;
            }
            // The record goes last, because the pointers to its parts are read from it. The
            // caller's pointer is dead afterwards.
            give_back(data);
            return 0;
        });
}

}  // extern "C"
