// Sheet-metal bends on a face and line (host/apps/modeling/sheetmetal/smbend.h):
// feature records whose expressions come from the bend data, built on the
// solid kernel's bend step, with the sheet-metal record that gives their
// bend allowance and forming factor.
#include "host/apps/modeling/sheetmetal/smbend.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/modeling/flange/flange.h"
#include "host/apps/modeling/sheetmetal/sheetmetal.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/ops/sheet_flange.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/row_fields.h"
#include "host/store/parts/rm.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;

constexpr const char* kBend = "SM_BEND";
// These index both the record's expressions and the values handed to the build, so their order has
// to match the names given at registration and the formulas listed by the creation.
enum { kAngle, kRadius, kThickness, kAllowance, kParams };
// The record's numbers: the forming factor, a point of the line, its direction.
enum { kFactor, kPoint, kDirection = kPoint + 3, kNumbers = kDirection + 3 };

// What the bend keeps beside its record.
struct BendRow {
    int type = 0;
    int option_1 = 0, option_2 = 0;
    unsigned char option_3 = 0, option_4 = 0;
    std::string text;
    tag_t fref = 0;
    // Used only while fref is 0. A copy or an edit gives the row an fref of its own.
    tag_t face_read = 0;  // read from a part file: the face, its reference made when asked
    tag_t line = 0;
};

// A made reference wins. Otherwise one is asked for from the face read, and it is not stored back,
// so a row from a part file keeps asking until an edit replaces it.
tag_t fref_of(const BendRow& r) {
    if (r.fref) return r.fref;
    return r.face_read ? FREF_ask_fref_of_face(r.face_read) : 0;
}
// Made at first use, so that initialisers running before main can reach the table in whatever
// order they come.
host::TagTable<BendRow>& rows() {
    static auto* const t = new host::TagTable<BendRow>("sheet-metal bends");
    return *t;
}
const bool registered = (rows(), true);

// A feature record as the bend routines take it: its entity id.
tag_t feature_of(tag_t frec) { return frec ? CM_ask_eid_of_object(frec) : 0; }

// Needs the record and the row both. Callers rely on this: after it answers true they dereference
// hf::find and rows().find without a further check.
bool is_bend(tag_t feature) {
    const hf::Record* r = hf::find(feature);
    return r && r->kind == kBend && rows().find(feature);
}

std::string formatted(double v) {
    char text[EXP_VALUE_CHARS];
    EXP_format_value(v, text);
    return text;
}

// Looks for the terminator inside the slot's own 257 characters, so a text filled to the last one
// is refused before anything reads it as a C string.
bool ends(const char (&slot)[SMBEND_TEXT_CHARS]) { return std::memchr(slot, '\0', SMBEND_TEXT_CHARS) != nullptr; }

// ---- the feature kind -------------------------------------------------------

std::vector<std::pair<int, double>> bend_numbers(const hf::Record& r, const std::vector<double>& v) {
    // The kernel's order is not the expressions' order: slot 0 is the radius, 1 the angle, 2 the
    // factor, 3 the allowance. Thickness is not passed; it counts only through the allowance.
    std::vector<std::pair<int, double>> out = {
        {0, v[kRadius]}, {1, v[kAngle]}, {2, r.numbers.at(kFactor)}, {3, v[kAllowance]}};
    // Point and direction lie side by side in both arrays: i = 0 puts numbers[1] in slot 4, and i
    // = 5 puts numbers[6] in slot 9.
    for (int i = 0; i < 6; ++i) out.emplace_back(4 + i, r.numbers.at(kPoint + i));
    return out;
}

// Runs when the feature is made and at each rebuild, reading the factor and line from the record
// and the sizes from the evaluated expressions. Each failed check raises before the body is
// touched.
void build_bend(const Call& call, hf::Record& r, const std::vector<double>& v) {
    const int body = host::kernel::entity_of(r.body);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the bend's body has no kernel body");
    if (r.refs.size() != 1) call.fail(FEAT_ERR_BAD_REFERENCE, "a bend takes a face");
    double numbers[ZQ_BEND_NUMBERS];
    for (const auto& [i, x] : bend_numbers(r, v)) numbers[i] = x;
    ZQ_BODY_sheet_bend(body, r.refs[0], numbers);
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    // The bend just appended is the body's last step and steps count from 0: with 3 steps on the
    // body, the bend is step 2.
    r.step = n - 1;
}

const bool kind_made = [] {
    hf::register_kind({kBend, {"Angle", "Radius", "Thickness", "Allowance"}, kNumbers, 1, 1, true, build_bend,
                       bend_numbers});
    return true;
}();

// A copy of a bend keeps its data with its face reference and line mapped
// as its references are, and its sheet-metal record.
void copy_row(tag_t from, tag_t to, const std::function<tag_t(tag_t)>& map_object) {
    const BendRow* kept = rows().find(from);
    if (!kept) return;
    // Worked on as a value, so that the source's row stays as it is while the references are
    // mapped.
    BendRow d = *kept;
    // The map takes objects, not face references, so the reference is turned into its face,
    // mapped, and turned back. A face that maps to 0 leaves the copy without a reference.
    const tag_t face = map_object(FREF_ask_jq_eid_of_fref(fref_of(d)));
    d.fref = face ? FREF_ask_fref_of_face(face) : 0;
    // Cleared so that fref_of cannot fall back on the source's face when the mapped one is
    // missing.
    d.face_read = 0;
    d.line = map_object(d.line);
    rows()[to] = d;
    host::sheetmetal::copy_record(from, to);
}
const bool copied = (hf::register_data_beside(kBend, copy_row), true);

// A bend-allowance formula reading the bend's own expressions.
std::string allowance_for(const hf::Record& r, const std::string& formula) {
    // Thickness, radius, angle is the order allowance_text takes its texts in, which is not the
    // order of the expressions. The creation builds its own array in this same order.
    const std::string texts[3] = {host::expr::find(r.exps.at(kThickness))->name,
                                  host::expr::find(r.exps.at(kRadius))->name,
                                  host::expr::find(r.exps.at(kAngle))->name};
    return host::sheetmetal::allowance_text(formula, texts);
}

// The sheet-metal record's side: a new factor is logged for the update, a
// new formula becomes the allowance at once.
void bend_reform(tag_t feature, double factor) {
    // Only the record changes here. The body takes the new factor when the update hands it over
    // through slot 2 of bend_numbers.
    hf::detail::edit(feature)->numbers.at(kFactor) = factor;
    UPDATE_log_object_to_update(feature);
}
int bend_formula(tag_t feature, const char* formula) {
    const hf::Record& r = *hf::find(feature);
    return host::sheetmetal::set_allowance(r.exps.at(kAllowance), allowance_for(r, formula));
}
const bool hooks_made = (host::sheetmetal::register_bodies({is_bend, bend_reform, bend_formula}), true);

// ---- checks of the data -------------------------------------------------------

struct Place {
    tag_t face = 0, body = 0, part = 0;
    double line[6] = {};  // a point, the direction
};

// The data's face, body and line, or a code.
int place_of(const SMBEND_data_t& d, Place* p) {
    // Has to come first, since the expression calls further down read angle and radius as C
    // strings.
    if (!ends(d.angle) || !ends(d.radius) || !ends(d.text)) return FEAT_ERR_BAD_PARAMETERS;
    if (d.type < 0 || d.type > 5 || d.option_1 < 0 || d.option_1 > 1 || d.option_2 < 0 || d.option_2 > 1 ||
        d.option_3 > 1 || d.option_4 > 1 || d.shape != SMBEND_SHAPE_FACE_LINE)
        return FEAT_ERR_BAD_PARAMETERS;
    // Each link gives 0 when the one before is missing, so a bad reference, a face without a body
    // and a dead body all end in the one test below.
    p->face = d.fref ? FREF_ask_jq_eid_of_fref(d.fref) : 0;
    p->body = p->face ? ES_solid_ask_body(p->face) : 0;
    const host::objects::Object* body = p->body ? host::objects::find(p->body) : nullptr;
    if (!body) return FEAT_ERR_BAD_REFERENCE;
    p->part = body->part;
    int type = 0, subtype = 0;
    // A line of 0 is not looked up. The type then stays 0 and fails the test for type 3, subtype
    // 0.
    if (d.line) RM_ask_entity_type_and_subtype(d.line, &type, &subtype);
    if (type != 3 || subtype != 0) return FEAT_ERR_BAD_REFERENCE;
    double start[3], end[3];
    ES_ask_coordinates_of_line(d.line, start, end);
    for (int i = 0; i < 3; ++i) {
        p->line[i] = start[i];
        // The direction is the difference of the ends and is not made unit length: a line from
        // (1,2,0) to (4,6,0) gives the point (1,2,0) and the direction (3,4,0).
        p->line[3 + i] = end[i] - start[i];
    }
    double v = 0;
    // The test is written as a negation so that a value that is not a number is refused too. 180
    // passes, 0 does not.
    if (EXP_ask_value_of_exp_str(p->part, d.angle, &v) != 0 || !(v > 0 && v <= 180)) return FEAT_ERR_BAD_PARAMETERS;
    if (EXP_ask_value_of_exp_str(p->part, d.radius, &v) != 0 || !(v > 0) || !std::isfinite(v))
        return FEAT_ERR_BAD_PARAMETERS;
    if (!(d.max_thickness > 0) || !std::isfinite(d.max_thickness)) return FEAT_ERR_BAD_PARAMETERS;
    return 0;
}

// Mode and maximum thickness are left out: the first belongs to the call, the second lives on as
// the Thickness expression.
BendRow row_of(const SMBEND_data_t& d) {
    BendRow r;
    r.type = d.type;
    r.option_1 = d.option_1;
    r.option_2 = d.option_2;
    r.option_3 = d.option_3;
    r.option_4 = d.option_4;
    r.text = d.text;
    r.fref = d.fref;
    r.line = d.line;
    return r;
}

// The sheet-metal record's angle and radius: the values built with.
void note_sizes(tag_t feature) {
    const std::vector<double> v = hf::detail::values_of(*hf::find(feature));
    host::sheetmetal::note_bend(feature, v[kAngle], v[kRadius]);
}

// Cuts a longer text to 256 characters and ends it; strncpy alone leaves a full slot without a
// terminator.
void put(char (&slot)[SMBEND_TEXT_CHARS], const std::string& text) {
    std::strncpy(slot, text.c_str(), SMBEND_TEXT_CHARS - 1);
    slot[SMBEND_TEXT_CHARS - 1] = '\0';
}

}  // namespace

extern "C" {

void SMBEND_init_smbend(SMBEND_data_t** data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the bend data output");
    auto* d = static_cast<SMBEND_data_t*>(SM_alloc(sizeof(SMBEND_data_t)));
    *d = SMBEND_data_t{};
    put(d->angle, "90");
    // A placeholder the caller has to replace: place_of refuses a radius of 0, and likewise the
    // maximum thickness and the mode, which start at 0.
    put(d->radius, "0.0");
    d->shape = SMBEND_SHAPE_FACE_LINE;
    *data = d;
}

void SMBEND__get_frec_parms(unsigned int eid, SMBEND_data_t** data) {
    auto call = HOST_ENTRY(eid, data);
    call.need(data, "the bend data");
    const tag_t frec = feature_of(eid);
    if (!is_bend(frec)) call.fail(FEAT_ERR_BAD_PARAMETERS, "object %u is no bend", frec);
    // A block the caller passes in is filled in place and keeps its mode. A block made here has
    // mode 0, which has to be set before it goes to the edit.
    if (!*data) SMBEND_init_smbend(data);
    SMBEND_data_t& d = **data;
    const hf::Record& r = *hf::find(frec);
    const BendRow& row = *rows().find(frec);
    // The formula is handed out rather than its value, so that giving the data back unchanged
    // compares equal in the edit and leaves the expression alone.
    put(d.angle, host::expr::find(r.exps.at(kAngle))->formula);
    put(d.radius, host::expr::find(r.exps.at(kRadius))->formula);
    put(d.text, row.text);
    d.type = row.type;
    d.option_1 = row.option_1;
    d.option_2 = row.option_2;
    d.option_3 = row.option_3;
    d.option_4 = row.option_4;
    d.max_thickness = host::expr::value(r.exps.at(kThickness));
    d.shape = SMBEND_SHAPE_FACE_LINE;
    d.fref = fref_of(row);
    d.line = row.line;
}

int SMBEND_create_smbend(const SMBEND_data_t* data, unsigned int* frec) {
    auto call = HOST_ENTRY(data, frec);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the bend data");
    call.need(frec, "the feature output");
    *frec = 0;
    if (data->mode != SMBEND_MODE_CREATE) return FEAT_ERR_BAD_PARAMETERS;
    Place p;
    if (int code = place_of(*data, &p)) return code;
    // The brackets keep a text such as 2+1 together as one operand once it is set into the
    // allowance formula.
    const std::string par[3] = {std::string("(") + data->angle + ")", std::string("(") + data->radius + ")",
                                formatted(data->max_thickness)};
    const std::string texts[3] = {par[2], par[1], par[0]};
    // The allowance is first written over the given texts, because the feature's own expressions
    // have no names until they are made.
    const std::vector<std::string> formulas = {data->angle, data->radius, formatted(data->max_thickness),
                                               host::sheetmetal::allowance_text(FLANGE_DEFAULT_BAF, texts)};
    std::vector<double> numbers = {1.0};
    numbers.insert(numbers.end(), p.line, p.line + 6);
    const host::ModelSnapshot before = host::snapshot_model();
    tag_t made = 0;
    if (int code = hf::create_built(p.part, kBend, formulas, numbers, {p.face}, p.body, FEAT_SIGN_NEW, &made))
        return code;
    std::string text;
    const int code = host::caught(
        [&] {
            const hf::Record& r = *hf::find(made);
            // With the expressions made, the allowance is written again over their names, so that
            // it follows later edits of radius, thickness and angle.
            if (int c = host::expr::edit(r.exps.at(kAllowance), allowance_for(r, FLANGE_DEFAULT_BAF)))
                call.fail(c, "the bend's allowance does not evaluate");
            // From here on is_bend answers true for the new feature.
            rows()[made] = row_of(*data);
            host::sheetmetal::adopt_bend(made, FLANGE_DEFAULT_BAF);
            note_sizes(made);
        },
        &text);
    if (code != 0) {
        // The feature already exists at this point, so a failure in any later step has to take it
        // back as well.
        host::restore_model(before);
        return code;
    }
    *frec = CM_ask_object_of_eid(made);
    return 0;
}

int SMBEND_edit_smbend(const SMBEND_data_t* data, unsigned int eid) {
    auto call = HOST_ENTRY(data, eid);
    const tag_t frec = feature_of(eid);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the bend data");
    if (!is_bend(frec)) return FEAT_ERR_BAD_PARAMETERS;
    if (data->mode != SMBEND_MODE_EDIT) return FEAT_ERR_BAD_PARAMETERS;
    // The face is the feature's own: a bend does not move to another face
    // (refused rather than taken and ignored).
    SMBEND_data_t d = *data;
    // A reference of 0 in the data means keep the face. The own reference is then filled in, since
    // place_of finds the body and part through it.
    const tag_t own = fref_of(*rows().find(frec));
    if (d.fref != 0 && d.fref != own) return FEAT_ERR_BAD_PARAMETERS;
    d.fref = own;
    Place p;
    if (int code = place_of(d, &p)) return code;
    const host::ModelSnapshot before = host::snapshot_model();
    std::string text;
    const int code = host::caught(
        [&] {
            const std::vector<tag_t> exps = hf::find(frec)->exps;
            const char* given[2] = {d.angle, d.radius};
            for (int i : {kAngle, kRadius}) {
                // An unchanged text is skipped, so only the sizes that differ are evaluated again.
                if (host::expr::find(exps.at(i))->formula == given[i]) continue;
                if (int c = host::expr::edit(exps.at(i), given[i])) call.fail(c, "the bend's size does not evaluate");
            }
            hf::Record& r = *hf::detail::edit(frec);
            // Covers the point and the direction. The forming factor in front of them stays, so a
            // flattened bend stays flat through an edit.
            for (int i = 0; i < 6; ++i) r.numbers.at(kPoint + i) = p.line[i];
            rows()[frec] = row_of(d);
            note_sizes(frec);
            UPDATE_log_object_to_update(frec);
        },
        &text);
    if (code != 0) {
        host::restore_model(before);
        return code;
    }
    return 0;
}

void SMBEND_free_smbend(SMBEND_data_t* data) {
    HOST_ENTRY(data);
    if (data) SM_free(data);
}

int SMBEND_is_smbend_frec(unsigned int eid) {
    HOST_ENTRY(eid);
    return is_bend(feature_of(eid)) ? 1 : 0;
}

void SMDF_infer_max_thickness(unsigned int fref, int* status, double* thickness, unsigned char* found) {
    auto call = HOST_ENTRY(fref, status, thickness, found);
    call.need(status, "the status output");
    call.need(thickness, "the thickness output");
    call.need(found, "the found output");
    *thickness = 0;
    *found = 0;
    const tag_t face = fref ? FREF_ask_jq_eid_of_fref(fref) : 0;
    *status = face ? SMDF_infer_thickness(face, thickness) : 875288;
    *found = *status == 0 ? 1 : 0;
}

}  // extern "C"

// ---- part-file section "SMBD": the bends' data --------------------------------
//
// Payload: rows (part_file::write_rows), one per bend: i32 type, i32 option 1,
// i32 option 2, i32 option 3, i32 option 4, str text, then the face of
// the bend's face reference and the line as objects (fields::put_object).
namespace {

namespace pf = host::part_file;
namespace fl = host::part_file::fields;

void write_bends(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> bends;
    // Only features with a row are written, so the lookup in the row writer below always finds
    // one.
    for (tag_t f : hf::features_of_part(ctx.part))
        if (rows().find(f)) bends.push_back(f);
    pf::write_rows(out, ctx, bends, [&](pf::Writer& row, tag_t t) {
        const BendRow& r = *rows().find(t);
        for (int v : {r.type, r.option_1, r.option_2, int(r.option_3), int(r.option_4)}) row.i32(v);
        row.str(r.text);
        const tag_t fref = fref_of(r);
        // The reference is stored as the face it stands for; the reader keeps that face until a
        // reference is asked for.
        fl::put_object(row, ctx, fref ? FREF_ask_jq_eid_of_fref(fref) : 0);
        fl::put_object(row, ctx, r.line);
    });
}

void read_bends(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered first and enter the table only after the whole section has been read, so a
    // malformed row leaves the table as it was.
    std::vector<std::pair<tag_t, BendRow>> read;
    pf::read_rows(in, ctx, {"bend row", 1, false}, [&](tag_t t, pf::Reader& row) {
        BendRow r;
        r.type = row.i32();
        r.option_1 = row.i32();
        r.option_2 = row.i32();
        // Read as full integers and checked before they are narrowed to bytes; otherwise a stored
        // 257 would pass as 1.
        const int o3 = row.i32(), o4 = row.i32();
        r.text = row.str();
        // The same ranges place_of enforces. The text must also fit its slot and hold no zero
        // character, since it is handed out as a C string.
        if (r.type < 0 || r.type > 5 || r.option_1 < 0 || r.option_1 > 1 || r.option_2 < 0 || r.option_2 > 1 ||
            o3 < 0 || o3 > 1 || o4 < 0 || o4 > 1 || r.text.size() >= SMBEND_TEXT_CHARS ||
            r.text.find('\0') != std::string::npos)
            throw pf::FormatError("a bend row holds values the host does not make");
        r.option_3 = static_cast<unsigned char>(o3);
        r.option_4 = static_cast<unsigned char>(o4);
        r.face_read = fl::get_object(row, ctx, "a bend");
        r.line = fl::get_object(row, ctx, "a bend");
        read.emplace_back(t, r);
    });
    for (auto& [t, r] : read) rows()[t] = r;
}

const bool section_registered = (pf::register_section({{'S', 'M', 'B', 'D'}, write_bends, read_bends}), true);

}  // namespace
