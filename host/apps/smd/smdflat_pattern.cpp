// Flat patterns: the unfolded sheet of a formed sheet-metal body with its
// lines, kept with the model (undone with it, saved with the part) and
// brought up to date with its body at the model's update.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/apps/smd/smdflat.h"
#include "host/apps/smd/smdutl.h"

#include "host/apps/modeling/flange/flange.h"
#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/sheet_flange.h"
#include "host/kernel/ops/sheet_unfold.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/queries.h"
#include "host/store/attributes/attributes.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"
#include "host/store/tables/tables.h"

HOST_CODE_TEXTS(HOST_SMDFLAT_CODES);

namespace host::smdflat {
namespace {

struct Bend {
    double radius = 0, angle = 0, thickness = 0, developed = 0;
    unsigned int face = 0;
};

struct Curve {
    unsigned int curve = 0;
    int kind = 0;
    int bend = -1;  // bend lines: the bend's place
};

struct Pattern {
    unsigned int owner = 0, face = 0, flat = 0;
    unsigned int table = 0;  // the flat-pattern table keeping it
    int placement = 1;
    int lines = SMDFLAT_LINES_ALL;
    std::string baf;
    int global_baf = 0;  // the formula for every bend, their own ones passed over
    std::string name;    // the flat body's name ("": none)
    int layer = 1;       // of the flat body and its lines
    double chord_tol = 0.01, angle_tol = 0.5;  // curved outline edges as chords
    int auto_update = 1;  // 0: the model's update leaves it as it is
    std::vector<Bend> bends;
    std::vector<Curve> curves;
    // The owner as the flat was made of it: volume and box.
    double fingerprint[7] = {};
    // The bends' own formulas as the flat was made with them.
    std::string formulas;
};

struct Patterns {
    std::vector<Pattern> all;
};
const Patterns& patterns() { return host::model_value<Patterns>("flat patterns").read(); }
Patterns& edit_patterns() { return host::model_state<Patterns>("flat patterns"); }
const bool registered = (patterns(), true);

const Pattern* find_pattern(unsigned int object) {
    for (const Pattern& p : patterns().all)
        if (p.flat == object || p.owner == object) return &p;
    return nullptr;
}

void fingerprint(unsigned int body, double out[7]) {
    const int e = host::kernel::entity_of(body);
    double mp[ZQ_MP_COUNT] = {};
    ZQ_BODY_ask_mass_props(e, mp);
    out[0] = mp[ZQ_MP_VOLUME];
    ZQ_TOPOL_find_box(e, out + 1);
}

// The bend-allowance formulas of the sheet-metal features of the body,
// by the faces each made (kernel tags; the newest feature's where several
// made a face).
std::unordered_map<int, std::string> own_formulas(unsigned int body) {
    std::unordered_map<int, std::string> out;
    if (body == 0) return out;
    int n = 0;
    unsigned int* all = nullptr;
    FREC_ask_body_features(body, &n, &all);
    const std::vector<unsigned int> features(all, all + n);
    SM_free(all);
    for (unsigned int f : features) {
        const char* own = nullptr;
        switch (SMDUTL_ask_smd_feature_type(f)) {
            case SMD_FLANGE:
            case SMD_FLANGE_ALT: own = FLANGE_ask_baf(f); break;
            case SMD_GENERAL_FLANGE: own = GENFLG_ask_baf(f); break;
            case SMD_BRIDGE: own = SMBRIDGE_ask_baf(f); break;
            case SMD_BEND: own = SMBEND_ask_baf(f); break;
            default: continue;
        }
        if (!own || !*own) continue;
        const std::string text = own;
        int nf = 0;
        int* faces = nullptr;
        ZQ_GROUP_ask_entities(f, &nf, &faces);
        const std::vector<int> made(faces, faces + nf);
        SM_free(faces);
        for (int face : made) out[face] = text;
    }
    return out;
}

struct Formula {
    unsigned int part;
    std::string text;  // the layout's formula
    bool global;       // the layout's formula for every bend
    std::unordered_map<int, std::string> own;  // the bends' own, by face
};

// The developed length of a bend: its own feature's formula, unless the
// layout's formula is for every bend or the bend has none; then the
// layout's.
double developed_length(void* context, double radius, double thickness, double angle, int face) {
    const auto* f = static_cast<const Formula*>(context);
    const auto num = [](double v) {
        char b[40];
        std::snprintf(b, sizeof b, "%.17g", v);
        return std::string(b);
    };
    const std::string texts[3] = {num(thickness), num(radius), num(angle)};
    const auto own = f->global ? f->own.end() : f->own.find(face);
    const std::string& formula = own != f->own.end() ? own->second : f->text;
    double v = 0;
    const int rc = EXP_ask_value_of_exp_str(f->part, host::sheetmetal::allowance_text(formula, texts).c_str(), &v);
    return rc == 0 ? v : std::nan("");
}

unsigned int line(unsigned int part, const double ends[6]) {
    unsigned int l = 0;
    ES_create_line_in_part(part, ends, &l);
    return l;
}

void mark(unsigned int object, const char* title) {
    ATTR_value_t v{};
    v.type = ATTR_STRING;
    v.value.string = const_cast<char*>(title);
    ATTR_assign(object, title, v);
}

// The rigid move that lays the flat in the absolute XY plane: the
// stationary face's point at the origin, its outward normal along +Z
// (3 rows of 4).
void lay_down_matrix(unsigned int face, double m[12]) {
    double point[3], dir[3], r = 0, r2 = 0;
    int type = 0, sense = 0;
    ZQ_FACE_ask_data(host::kernel::entity_of(face), &type, point, dir, &r, &r2, &sense);
    const double z[3] = {sense * dir[0], sense * dir[1], sense * dir[2]};
    double x[3] = {1, 0, 0};
    if (std::abs(z[0]) > 0.9) x[0] = 0, x[1] = 1;
    const double d = x[0] * z[0] + x[1] * z[1] + x[2] * z[2];
    for (int i = 0; i < 3; ++i) x[i] -= d * z[i];
    const double n = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    for (double& c : x) c /= n;
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    const double* rows[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[4 * i + j] = rows[i][j];
        m[4 * i + 3] = -(rows[i][0] * point[0] + rows[i][1] * point[1] + rows[i][2] * point[2]);
    }
}

void move_points(const double m[12], double* p, std::size_t n_points) {
    for (std::size_t k = 0; k < n_points; ++k) {
        double* v = p + 3 * k;
        double out[3];
        for (int i = 0; i < 3; ++i) out[i] = m[4 * i] * v[0] + m[4 * i + 1] * v[1] + m[4 * i + 2] * v[2] + m[4 * i + 3];
        std::memcpy(v, out, sizeof out);
    }
}

// The own formulas of the pattern's bends, in order (none while the
// layout's formula is for every bend).
std::string formulas_of(const Pattern& p, const std::unordered_map<int, std::string>& own) {
    std::string out;
    if (p.global_baf) return out;
    for (const Bend& b : p.bends) {
        const int e = host::objects::is_alive(b.face) ? host::kernel::entity_of(b.face) : 0;
        const auto at = own.find(e);
        out += (at != own.end() ? at->second : std::string()) + '\n';
    }
    return out;
}
std::string formulas_of(const Pattern& p) { return p.global_baf ? std::string() : formulas_of(p, own_formulas(p.owner)); }

// A pattern's settings (placement, lines, formula, name, layer,
// tolerances, auto update) from a layout.
Pattern settings_of(const SMDFLAT_layout_t* layout) {
    Pattern p;
    p.placement = layout->placement;
    p.lines = layout->lines;
    p.baf = layout->baf;
    p.global_baf = layout->global_baf != 0;
    p.name = layout->name;
    p.layer = layout->layer;
    p.chord_tol = layout->chord_tol;
    p.angle_tol = layout->angle_tol;
    p.auto_update = layout->auto_update != 0;
    return p;
}

// Why the layout makes no flat pattern on this host (0: it does).
int refusal(const SMDFLAT_layout_t* layout) {
    if (layout->grid_size != 0) return SMDFLAT_ERR_GRID;
    if (!layout->use_baf) return SMDFLAT_ERR_NO_BAF;
    if (layout->constraint != 0) return SMDFLAT_ERR_CONSTRAINT;
    if (layout->curve_set != 0) return SMDFLAT_ERR_CURVE_SET;
    if (layout->formblk_lines) return SMDFLAT_ERR_FORMBLK;
    if (layout->layer < 1 || layout->layer > 256) return SMDFLAT_ERR_LAYER;
    if (std::strlen(layout->name) > SMDFLAT_NAME_CHARS) return SMDFLAT_ERR_NAME;
    return 0;
}

// Unfolds the owner from the stationary face into a new pattern with the
// settings of `with` (the model holds the new flat body and lines; the
// registry is not touched).
Pattern make(unsigned int owner, unsigned int face, const Pattern& with) {
    Pattern p;
    p.owner = owner;
    p.face = face;
    p.placement = with.placement;
    p.lines = with.lines;
    p.baf = with.baf;
    p.global_baf = with.global_baf != 0;
    p.name = with.name;
    p.layer = with.layer;
    p.chord_tol = with.chord_tol;
    p.angle_tol = with.angle_tol;
    p.auto_update = with.auto_update;
    const int placement = p.placement, lines = p.lines;
    Formula f{host::parts::work_part(), p.baf, p.global_baf != 0, {}};
    if (!f.global) f.own = own_formulas(owner);
    ZQ_SHEET_flat_t r{};
    const double tolerances[2] = {p.chord_tol, p.angle_tol};
    ZQ_FACE_unfold_sheet(host::kernel::entity_of(face), tolerances, developed_length, &f, &r);
    struct Free {
        ZQ_SHEET_flat_t& r;
        ~Free() { ZQ_SHEET_free_flat(&r); }
    } release{r};
    std::vector<double> outline(r.outline, r.outline + 6 * r.n_outline);
    std::vector<ZQ_SHEET_bend_t> bends(r.bends, r.bends + r.n_bends);
    if (placement == 0) {
        double m[12];
        lay_down_matrix(face, m);
        ZQ_BODY_transform(r.sheet, m);
        move_points(m, outline.data(), outline.size() / 3);
        for (ZQ_SHEET_bend_t& b : bends) {
            move_points(m, b.centre, 2);
            move_points(m, b.tangent[0], 2);
            move_points(m, b.tangent[1], 2);
        }
    }
    p.flat = host::kernel::object_of(r.sheet);
    const unsigned int part = host::parts::work_part();
    for (std::size_t i = 0; (lines & SMDFLAT_LINES_CONTOUR) && i < outline.size(); i += 6) {
        const unsigned int l = line(part, &outline[i]);
        mark(l, "JQ_SMD_FP_CONTOUR");
        p.curves.push_back({l, SMDFLAT_CURVE_CONTOUR, -1});
    }
    for (std::size_t i = 0; i < bends.size(); ++i) {
        const ZQ_SHEET_bend_t& b = bends[i];
        p.bends.push_back({b.radius, b.angle, b.thickness, b.developed, host::kernel::object_of(b.face)});
        if (lines & SMDFLAT_LINES_TANGENT)
            for (const double* t : {b.tangent[0], b.tangent[1]}) {
                const unsigned int l = line(part, t);
                mark(l, "JQ_SMD_FP_BENDTAN");
                p.curves.push_back({l, SMDFLAT_CURVE_TANGENT, static_cast<int>(i)});
            }
        if (lines & SMDFLAT_LINES_BEND)
            p.curves.push_back({line(part, b.centre), SMDFLAT_CURVE_BEND, static_cast<int>(i)});
    }
    // Named, and on the layer with its lines.
    if (!p.name.empty()) {
        int result = 0;
        ES_add_entity_name(p.flat, p.name.c_str(), static_cast<int>(p.name.size()), &result);
    }
    ES_layer_move_entity(p.flat, p.layer);
    for (const Curve& c : p.curves) ES_layer_move_entity(c.curve, p.layer);
    fingerprint(owner, p.fingerprint);
    p.formulas = formulas_of(p, f.own);
    return p;
}

// The name the flat body bears now (the pattern's, unless it was renamed
// since); the pattern's for a flat that is gone.
std::string current_name(const Pattern& p) {
    if (!host::objects::is_alive(p.flat)) return p.name;
    char buffer[SMDFLAT_NAME_CHARS] = {};
    int length = 0, named = 0;
    ES_read_entity_name(p.flat, buffer, &length, &named);
    return std::string(buffer, static_cast<std::size_t>(named ? length : 0));
}

void remove_model_of(const Pattern& p) {
    for (const Curve& c : p.curves)
        if (host::objects::is_alive(c.curve)) host::entity::destroy_with_dependents(c.curve);
    const int e = host::kernel::entity_of(p.flat);
    if (e) ZQ_ENTITY_delete(e);
}

// Runs f under a frame of its own: 0, or the code of a host error in it.
template <class F>
int answer(F&& f) {
    const int frame = host::arm_library_frame();
    try {
        f();
    } catch (const host::HostError& e) {
        if (!e.for_library_frame()) throw;
        return e.code();
    }
    ERROR_cancel_handler(frame);
    return 0;
}

// The record of the code in the flat-pattern table (0: none).
unsigned int record_of(unsigned int table, int code) {
    if (TBL_ask_table_type(table) != SMDFLAT_TABLE) return 0;
    for (int row = 0, n = TBL_ask_table_count(table); row < n; ++row) {
        const unsigned int r = TBL_ask_record_at(table, row);
        if (TBL_ask_field_count(r) == 2 && TBL_ask_field_kind(r, 0) == TBL_FIELD_INT &&
            TBL_ask_field_kind(r, 1) == TBL_FIELD_TAG && TBL_ask_int(r, 0) == code)
            return r;
    }
    return 0;
}

// Puts the record of the code at the row, holding the object, in place of
// one the table had.
void put_record(unsigned int table, int row, int code, unsigned int object) {
    if (const unsigned int old = record_of(table, code)) TBL_delete_record(old);
    const unsigned int r = TBL_insert_record(table, std::min(row, TBL_ask_table_count(table)));
    TBL_append_int(r, code);
    TBL_append_tag(r, object);
}

// The flat-pattern table of a new pattern, in the work part.
void make_table(Pattern& p) {
    p.table = TBL_create_table(host::parts::work_part(), p.owner, SMDFLAT_TABLE, 0);
    put_record(p.table, 0, SMDFLAT_RECORD_OWNER, p.owner);
    put_record(p.table, 1, SMDFLAT_RECORD_FLAT, p.flat);
}

// The pattern's table holds its new flat (a new table when it has none
// live).
void keep_in_table(Pattern& p) {
    if (p.table == 0 || !TBL_is_table(p.table)) return make_table(p);
    put_record(p.table, 1, SMDFLAT_RECORD_FLAT, p.flat);
}

void remove_table(const Pattern& p) {
    if (p.table != 0 && TBL_is_table(p.table)) host::objects::destroy(p.table);
}

void copy_out(const Pattern& p, SMDFLAT_layout_t* layout) {
    delete[] layout->faces;
    delete[] layout->curves;
    layout->faces = nullptr;
    layout->curves = nullptr;
    std::vector<SMDFLAT_face_entry_t> faces{{SMDFLAT_FACE_STATIONARY, p.face}, {SMDFLAT_FACE_FLAT, 0}};
    const std::vector<int> flat_faces = host::kernel::faces_of(host::kernel::entity_of(p.flat));
    if (!flat_faces.empty()) faces[1].face = host::kernel::object_of(flat_faces.front());
    for (const Bend& b : p.bends) faces.push_back({SMDFLAT_FACE_BEND, b.face});
    layout->n_faces = static_cast<int>(faces.size());
    layout->faces = new SMDFLAT_face_entry_t[faces.size()];
    std::copy(faces.begin(), faces.end(), layout->faces);
    layout->n_curves = static_cast<int>(p.curves.size());
    layout->curves = nullptr;
    if (!p.curves.empty()) {
        layout->curves = new SMDFLAT_curve_entry_t[p.curves.size()];
        for (std::size_t i = 0; i < p.curves.size(); ++i) layout->curves[i] = {p.curves[i].curve, p.curves[i].kind};
    }
    layout->placement = p.placement;
    layout->lines = p.lines;
    std::snprintf(layout->baf, SMDFLAT_FORMULA_CHARS, "%s", p.baf.c_str());
    layout->global_baf = p.global_baf;
    std::snprintf(layout->name, SMDFLAT_NAME_BUFFER, "%s", current_name(p).c_str());
    layout->layer = p.layer;
    layout->chord_tol = p.chord_tol;
    layout->angle_tol = p.angle_tol;
    layout->auto_update = p.auto_update;
}

unsigned int stationary_of(const SMDFLAT_layout_t* layout) {
    for (int i = 0; i < layout->n_faces; ++i)
        if (layout->faces[i].kind == SMDFLAT_FACE_STATIONARY) return layout->faces[i].face;
    return 0;
}

}  // namespace

std::vector<Registered> flat_patterns() {
    std::vector<Registered> out;
    for (const Pattern& p : patterns().all) out.push_back({p.owner, p.flat});
    return out;
}

}  // namespace host::smdflat

namespace hs = host::smdflat;

extern "C" void SMDFLAT__initialize_layout(SMDFLAT_layout_t** layout) {
    auto call = HOST_ENTRY(layout);
    call.need(layout);
    // The settings as a part's default preferences give them, asked
    // before the block is taken (an error of theirs leaves nothing).
    SMDFLAT_layout_t d{};
    d.placement = 1;
    d.lines = SMDFLAT_LINES_ALL;
    d.layer = SMDUTL_ask_def_fp_layer(0);
    d.chord_tol = SMDUTL_ask_def_fp_chord_tol(0);
    d.angle_tol = SMDUTL_ask_def_fp_angle_tol(0);
    d.auto_update = SMDUTL_ask_def_fp_auto_update(0);
    d.grid_size = SMDUTL_ask_def_fp_grid_size(0);
    d.constraint = SMDUTL_ask_def_fp_constraint(0);
    d.curve_set = SMDUTL_ask_def_fp_curve_set(0);
    d.formblk_lines = SMDUTL_output_fp_formblk_lines(0);
    d.use_baf = SMDUTL_ask_fp_use_baf(0);
    d.mult_fp = SMDUTL_ask_def_fp_mult_fp(0);
    // One block: the record, then its formula and name texts. The lists
    // are the host's own memory, given back with the record.
    void* block = SM_alloc(sizeof(SMDFLAT_layout_t) + SMDFLAT_FORMULA_CHARS + SMDFLAT_NAME_BUFFER);
    auto* l = static_cast<SMDFLAT_layout_t*>(block);
    *l = d;
    l->baf = static_cast<char*>(block) + sizeof(SMDFLAT_layout_t);
    std::memset(l->baf, 0, SMDFLAT_FORMULA_CHARS);
    l->name = l->baf + SMDFLAT_FORMULA_CHARS;
    std::memset(l->name, 0, SMDFLAT_NAME_BUFFER);
    *layout = l;
}

extern "C" void SMDFLAT__free_layout(SMDFLAT_layout_t* layout) {
    auto call = HOST_ENTRY(layout);
    if (!layout) return;
    delete[] layout->faces;
    delete[] layout->curves;
    layout->faces = nullptr;
    layout->curves = nullptr;
    SM_free(layout);
}

extern "C" void SMDFLAT_load_layout_from_prefs(unsigned int part, SMDFLAT_layout_t* layout) {
    auto call = HOST_ENTRY(part, layout);
    call.need(layout);
    // Location 1 lays the flat in the absolute XY plane; any other leaves
    // it in the stationary face's plane.
    layout->placement = SMDUTL_ask_def_fp_location(part) == 1 ? 0 : 1;
    char* formula = nullptr;
    SMDUTL_ask_def_baf(part, &formula);
    std::snprintf(layout->baf, SMDFLAT_FORMULA_CHARS, "%s", formula ? formula : "");
    SM_free(formula);
    layout->global_baf = SMDUTL_ask_def_use_global_baf(part) ? 1 : 0;
    layout->lines = (SMDUTL_output_fp_contour_lines(part) ? SMDFLAT_LINES_CONTOUR : 0) |
                    (SMDUTL_out_fp_tangent_lines(part) ? SMDFLAT_LINES_TANGENT : 0) |
                    (SMDUTL_output_fp_center_lines(part) ? SMDFLAT_LINES_BEND : 0);
    char* name = SMDUTL_ask_def_fp_name(part);
    std::snprintf(layout->name, SMDFLAT_NAME_BUFFER, "%s", name ? name : "");
    SM_free(name);
    layout->layer = SMDUTL_ask_def_fp_layer(part);
    layout->chord_tol = SMDUTL_ask_def_fp_chord_tol(part);
    layout->angle_tol = SMDUTL_ask_def_fp_angle_tol(part);
    layout->auto_update = SMDUTL_ask_def_fp_auto_update(part) ? 1 : 0;
    layout->grid_size = SMDUTL_ask_def_fp_grid_size(part);
    layout->constraint = SMDUTL_ask_def_fp_constraint(part);
    layout->curve_set = SMDUTL_ask_def_fp_curve_set(part);
    layout->formblk_lines = SMDUTL_output_fp_formblk_lines(part) ? 1 : 0;
    layout->use_baf = SMDUTL_ask_fp_use_baf(part) ? 1 : 0;
    layout->mult_fp = SMDUTL_ask_def_fp_mult_fp(part) ? 1 : 0;
}

extern "C" int SMDFLAT_fill_structure(unsigned int face, const double uv[2], SMDFLAT_layout_t* layout) {
    auto call = HOST_ENTRY(face, uv, layout);
    int status;
    if (call.status(status)) return status;
    call.need(layout);
    return hs::answer([&] {
        double t = 0;
        ZQ_FACE_ask_sheet_thickness(host::kernel::entity_of(face), &t);
        delete[] layout->faces;
        layout->faces = new SMDFLAT_face_entry_t[1]{{SMDFLAT_FACE_STATIONARY, face}};
        layout->n_faces = 1;
    });
}

extern "C" int SMDFLAT_create_flat_pattern(unsigned int body, int a, int b, SMDFLAT_layout_t* layout,
                                           unsigned int* flat) {
    auto call = HOST_ENTRY(body, a, b, layout);
    int status;
    if (call.status(status)) return status;
    call.need(layout);
    call.need(flat);
    *flat = 0;
    if (a != 0 || b != 0) return SMDFLAT_ERR_BAD_PLACEMENT;
    if (const int refused = hs::refusal(layout)) return refused;
    if (!layout->mult_fp)
        for (const hs::Pattern& p : hs::patterns().all)
            if (p.owner == body) return SMDFLAT_ERR_ONE_PER_BODY;
    const unsigned int face = hs::stationary_of(layout);
    return hs::answer([&] {
        hs::Pattern p = hs::make(body, face, hs::settings_of(layout));
        hs::make_table(p);
        *flat = p.flat;
        hs::edit_patterns().all.push_back(std::move(p));
    });
}

extern "C" int SMDFLAT_ask_structure(unsigned int object, SMDFLAT_layout_t* layout) {
    auto call = HOST_ENTRY(object, layout);
    int status;
    if (call.status(status)) return status;
    call.need(layout);
    const hs::Pattern* p = hs::find_pattern(object);
    if (!p) return SMDFLAT_ERR_NO_FLAT_PATTERN;
    hs::copy_out(*p, layout);
    return 0;
}

extern "C" int SMDFLAT_update_flat_pattern(unsigned int owner, unsigned int* flat, int flag, SMDFLAT_layout_t* layout) {
    auto call = HOST_ENTRY(owner, flat, flag, layout);
    int status;
    if (call.status(status)) return status;
    call.need(flat);
    call.need(layout);
    if (const int refused = hs::refusal(layout)) return refused;
    return hs::answer([&] {
        auto& all = hs::edit_patterns().all;
        // The owner, or the flat-pattern table that keeps the pattern.
        const auto it = std::find_if(all.begin(), all.end(), [&](const hs::Pattern& p) {
            return p.flat == *flat && (p.owner == owner || (p.table == owner && owner != 0));
        });
        if (it == all.end()) call.fail(SMDFLAT_ERR_NO_FLAT_PATTERN, "no flat pattern %u of body %u", *flat, owner);
        owner = it->owner;
        const unsigned int face = hs::stationary_of(layout) ? hs::stationary_of(layout) : it->face;
        hs::Pattern with = hs::settings_of(layout);
        if (with.baf.empty()) with.baf = it->baf;
        if (with.name.empty()) with.name = hs::current_name(*it);
        if (!(with.chord_tol > 0) || !(with.angle_tol > 0)) {
            with.chord_tol = it->chord_tol;
            with.angle_tol = it->angle_tol;
        }
        hs::Pattern made = hs::make(owner, face, with);
        hs::remove_model_of(*it);
        made.table = it->table;
        hs::keep_in_table(made);
        *flat = made.flat;
        *it = std::move(made);
    });
}

extern "C" int SMDFLAT_delete_flat_pattern(unsigned int flat) {
    auto call = HOST_ENTRY(flat);
    int status;
    if (call.status(status)) return status;
    auto& all = hs::edit_patterns().all;
    const auto it = std::find_if(all.begin(), all.end(), [&](const hs::Pattern& p) { return p.flat == flat; });
    if (it == all.end()) return SMDFLAT_ERR_NO_FLAT_PATTERN;
    hs::remove_model_of(*it);
    hs::remove_table(*it);
    all.erase(it);
    return 0;
}

extern "C" void SMDFLAT_ask_flat_patterns(int* n, unsigned int** pairs) {
    auto call = HOST_ENTRY(n, pairs);
    call.need(n);
    call.need(pairs);
    const auto& all = hs::patterns().all;
    *n = static_cast<int>(all.size());
    *pairs = nullptr;
    if (all.empty()) return;
    *pairs = static_cast<unsigned int*>(SM_alloc(2 * all.size() * sizeof(unsigned int)));
    for (std::size_t i = 0; i < all.size(); ++i) {
        (*pairs)[2 * i] = all[i].owner;
        (*pairs)[2 * i + 1] = all[i].flat;
    }
}

extern "C" int SMDFLAT_has_table_record(unsigned int table, int code) {
    auto call = HOST_ENTRY(table, code);
    if (!TBL_is_table(table)) call.dead_tag(table);
    const unsigned int r = hs::record_of(table, code);
    return r != 0 && host::objects::is_alive(TBL_ask_tag(r, 1)) ? 1 : 0;
}

extern "C" void SMDFLAT_read_table_record(unsigned int table, int code, int start, int count, unsigned int* objects) {
    auto call = HOST_ENTRY(table, code, start, count);
    call.need(objects);
    if (!TBL_is_table(table)) call.dead_tag(table);
    if (start != 1 || count != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a record holds one object (start %d, count %d)", start, count);
    const unsigned int r = hs::record_of(table, code);
    if (r == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "table %u holds no record %d", table, code);
    objects[0] = TBL_ask_tag(r, 1);
}

extern "C" int ES_has_bend_line_data(unsigned int object) {
    auto call = HOST_ENTRY(object);
    for (const hs::Pattern& p : hs::patterns().all)
        for (const hs::Curve& c : p.curves)
            if (c.curve == object && c.kind == SMDFLAT_CURVE_BEND) return 1;
    return 0;
}

extern "C" int ES_read_bend_line_data(unsigned int line, double* radius, double* angle, double* thickness,
                                      double* developed, int* index, unsigned int* face, unsigned int* flat) {
    auto call = HOST_ENTRY(line);
    int status;
    if (call.status(status)) return status;
    for (const hs::Pattern& p : hs::patterns().all)
        for (const hs::Curve& c : p.curves) {
            if (c.curve != line || c.kind != SMDFLAT_CURVE_BEND) continue;
            const hs::Bend& b = p.bends.at(static_cast<std::size_t>(c.bend));
            if (radius) *radius = b.radius;
            if (angle) *angle = b.angle;
            if (thickness) *thickness = b.thickness;
            if (developed) *developed = b.developed;
            if (index) *index = c.bend;
            if (face) *face = b.face;
            if (flat) *flat = p.flat;
            return 0;
        }
    return SMDFLAT_ERR_NO_BEND_DATA;
}

namespace host::smdflat {
void update_patterns(bool only_out_of_date);
namespace {
void update_step() { update_patterns(true); }
const bool update_registered = (host::update_steps::add(update_step), true);
}  // namespace

// Brings the flat patterns up to date (all, or those whose owners, or
// whose bends' own formulas, changed since they were made); a flat pattern whose owner is gone goes with it.
void update_patterns(bool only_out_of_date) {
    std::vector<std::size_t> todo;
    const auto& all = patterns().all;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Pattern& p = all[i];
        if (!host::objects::is_alive(p.owner) || !host::objects::is_alive(p.face)) {
            todo.push_back(i);
            continue;
        }
        double now[7];
        fingerprint(p.owner, now);
        bool same = formulas_of(p) == p.formulas;
        for (int k = 0; k < 7; ++k) same = same && std::abs(now[k] - p.fingerprint[k]) < 1e-9;
        // Made with auto update off: left as it is until it is asked for.
        if ((!same && p.auto_update) || !only_out_of_date) todo.push_back(i);
    }
    for (std::size_t i : todo) {
        const Pattern old = patterns().all[i];
        if (!host::objects::is_alive(old.owner) || !host::objects::is_alive(old.face)) {
            remove_model_of(old);
            remove_table(old);
            edit_patterns().all[i].owner = 0;
            continue;
        }
        Pattern with = old;
        with.name = current_name(old);  // the flat's name goes to the new flat
        Pattern made = make(old.owner, old.face, with);
        remove_model_of(old);
        made.table = old.table;
        keep_in_table(made);
        edit_patterns().all[i] = std::move(made);
    }
    auto& edit = edit_patterns().all;
    edit.erase(std::remove_if(edit.begin(), edit.end(), [](const Pattern& p) { return p.owner == 0; }), edit.end());
}
}  // namespace host::smdflat

// ---- the part file ----
//
// Section "SMFP": a row per flat pattern, on its flat body: the owner, the
// stationary face, the placement, the lines given (SMDFLAT_LINES_* bits),
// the formula, the owner's fingerprint
// (volume and box), the bends (inner radius, angle, thickness, developed
// length, face), the lines (line, kind, bend's place) and whether the
// formula was for every bend (i32 0 or 1), the flat-pattern table, the
// bends' own formulas as the flat was made with them, and the flat's name,
// layer, chord and angle tolerances and auto update (i32 0 or 1).
namespace host::smdflat {
namespace {
namespace pf = host::part_file;
namespace fl = host::part_file::fields;
constexpr const char* kWhat = "a flat pattern's object";

void write_patterns(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<unsigned int> flats;
    for (const Pattern& p : patterns().all) flats.push_back(p.flat);
    pf::write_rows(out, ctx, flats, [&](pf::Writer& row, unsigned int flat) {
        const Pattern* p = find_pattern(flat);
        if (!p || !ctx.written(p->owner) || !ctx.written(p->face)) return;
        fl::put_object(row, ctx, p->owner);
        fl::put_object(row, ctx, p->face);
        row.i32(p->placement);
        row.i32(p->lines);
        row.str(p->baf);
        for (double v : p->fingerprint) row.f64(v);
        row.u32(static_cast<std::uint32_t>(p->bends.size()));
        for (const Bend& b : p->bends) {
            for (double v : {b.radius, b.angle, b.thickness, b.developed}) row.f64(v);
            fl::put_object(row, ctx, b.face);
        }
        row.u32(static_cast<std::uint32_t>(p->curves.size()));
        for (const Curve& c : p->curves) {
            fl::put_object(row, ctx, c.curve);
            row.i32(c.kind);
            row.i32(c.bend);
        }
        row.i32(p->global_baf);
        fl::put_object(row, ctx, ctx.written(p->table) ? p->table : 0);
        row.str(p->formulas);
        row.str(p->name);
        row.i32(p->layer);
        row.f64(p->chord_tol);
        row.f64(p->angle_tol);
        row.i32(p->auto_update);
    });
}

void read_patterns(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<Pattern> read;
    pf::read_rows(in, ctx, {"flat pattern row", 20, false}, [&](unsigned int flat, pf::Reader& row) {
        Pattern p;
        p.flat = flat;
        p.owner = fl::get_object(row, ctx, kWhat);
        p.face = fl::get_object(row, ctx, kWhat);
        p.placement = row.i32();
        p.lines = row.i32();
        p.baf = row.str();
        for (double& v : p.fingerprint) v = row.f64();
        const std::uint32_t n_bends = row.u32();
        if (n_bends > row.left() / 36) throw pf::FormatError("a flat pattern's bends are longer than its row");
        for (std::uint32_t i = 0; i < n_bends; ++i) {
            Bend b;
            for (double* v : {&b.radius, &b.angle, &b.thickness, &b.developed}) *v = row.f64();
            b.face = fl::get_object(row, ctx, kWhat);
            p.bends.push_back(b);
        }
        const std::uint32_t n_curves = row.u32();
        if (n_curves > row.left() / 12) throw pf::FormatError("a flat pattern's lines are longer than its row");
        for (std::uint32_t i = 0; i < n_curves; ++i) {
            Curve c;
            c.curve = fl::get_object(row, ctx, kWhat);
            c.kind = row.i32();
            c.bend = row.i32();
            const bool bend_line = c.kind == SMDFLAT_CURVE_BEND || c.kind == SMDFLAT_CURVE_TANGENT;
            if (c.kind < SMDFLAT_CURVE_CONTOUR || c.kind > SMDFLAT_CURVE_BEND ||
                (bend_line && (c.bend < 0 || static_cast<std::uint32_t>(c.bend) >= n_bends)))
                throw pf::FormatError("a flat pattern's line is of no kind the host makes");
            p.curves.push_back(c);
        }
        // Rows written before the flag was kept end here: each bend by its own formula.
        if (row.left() >= 4) p.global_baf = row.i32();
        if (row.left() >= 4) p.table = fl::get_object(row, ctx, kWhat);
        if (row.left() >= 4) p.formulas = row.str();
        // Rows written before the flat's own settings were kept end here:
        // unnamed, on layer 1, the default tolerances, brought up to date.
        if (row.left() >= 4) {
            p.name = row.str();
            p.layer = row.i32();
            p.chord_tol = row.f64();
            p.angle_tol = row.f64();
            p.auto_update = row.i32();
        }
        if (p.owner == 0 || p.face == 0 || (p.placement != 0 && p.placement != 1) ||
            (p.lines & ~SMDFLAT_LINES_ALL) != 0 || (p.global_baf != 0 && p.global_baf != 1) ||
            p.name.size() > SMDFLAT_NAME_CHARS || p.layer < 1 || p.layer > 256 || !(p.chord_tol > 0) ||
            !(p.angle_tol > 0) || (p.auto_update != 0 && p.auto_update != 1))
            throw pf::FormatError("a flat pattern's row is not one the host makes");
        read.push_back(std::move(p));
    });
    auto& all = edit_patterns().all;
    for (Pattern& p : read) all.push_back(std::move(p));
}

const bool section_registered =
    (pf::register_section({{'S', 'M', 'F', 'P'}, write_patterns, read_patterns}), true);
}  // namespace
}  // namespace host::smdflat
