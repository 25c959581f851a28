// Rough offsets (host/apps/modeling/bodybuild/rough_offset.h).
#include "host/apps/modeling/bodybuild/rough_offset.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/kind_check.h"
#include "host/model/feature/records.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;

// Numbers of a rough offset: whole body (1) or faces (0), the four options,
// the Z axis of its coordinate system.
enum { kWhole = 0, kOptions = 1, kZ = 5, kNumbers = 8 };

int step_count(int body) {
    int n = 0;
    ZQ_BODY_ask_step_count(body, &n);
    return n;
}

// The faces the options pick among those given.
std::vector<int> picked(const hf::Record& r, const std::vector<int>& faces) {
    // Only the second option set to 1 filters; otherwise the faces pass through unchanged, curved
    // ones included.
    if (static_cast<int>(r.numbers[kOptions + 1]) != 1) return faces;
    std::vector<int> out;
    for (int f : faces) {
        int type = 0, sense = 0;
        double p[3], d[3], r1 = 0, r2 = 0;
        ZQ_FACE_ask_data(f, &type, p, d, &r1, &r2, &sense);
        // A curved face has no single normal to compare with Z, so it is left out.
        if (type != ZQ_SURF_PLANE) continue;
        const double* z = &r.numbers[kZ];
        // The sense turns the surface normal into the face's own direction. With Z = (0,0,1), a
        // normal (0,0,1) of sense 1 gives 1 and is kept, a side wall gives 0 and is dropped, and a
        // face sloping at 45 degrees gives about 0.707 and is kept. The small tolerance keeps
        // rounding from letting walls in.
        if (sense * (d[0] * z[0] + d[1] * z[1] + d[2] * z[2]) > 1e-9) out.push_back(f);
    }
    return out;
}

// Registered below as the kind's build step: it changes the kernel body of the record in place,
// using the numbers request_of laid out and the distance in v[0].
void build_offset(const Call& call, hf::Record& r, const std::vector<double>& v) {
    const int body = host::kernel::entity_of(r.body);
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the rough offset's body has no kernel body");
    // The fixed indices used below, up to kZ + 2 = 7, are only valid when all eight numbers are
    // there.
    if (r.numbers.size() != kNumbers) call.fail(FEAT_ERR_BAD_PARAMETERS, "a rough offset of %zu numbers", r.numbers.size());
    const bool whole = r.numbers[kWhole] == 1;
    if (whole && static_cast<int>(r.numbers[kOptions]) == 1) {
        ZQ_BODY_offset(body, v[0]);
    } else {
        // For a whole body the faces are taken from the body as it is at this build, so faces
        // added by earlier features are included; otherwise the stored references are used.
        const std::vector<int> faces = picked(r, whole ? host::kernel::faces_of(body) : r.refs);
        // An empty list can come from the Z filter or from a record without references, and is
        // stopped before the kernel call.
        if (faces.empty()) call.fail(FEAT_ERR_BAD_REFERENCE, "no face of the rough offset faces +Z");
        ZQ_BODY_offset_faces(body, static_cast<int>(faces.size()), faces.data(), v[0]);
    }
    // This is the index of the last step, counted from 0, so it must be asked after the offset:
    // with 3 steps on the body it is 2.
    r.step = step_count(body) - 1;
}

std::vector<std::pair<int, double>> offset_numbers(const hf::Record&, const std::vector<double>& v) {
    return {{0, v[0]}};
}

const bool kind_made = [] {
    // The kind has one expression, whose value reaches both callbacks as v[0], and the number
    // count that build_offset checks again.
    hf::register_kind({RSO_KIND, {"Offset Distance"}, kNumbers, 0, 1000000, true, build_offset, offset_numbers});
    return true;
}();

// The coordinate system each rough offset was given.
struct Row {
    // Only the reference to the system is kept here. The build works from the Z axis copied into
    // the record's numbers, so a later turn of the system has no effect on it until the feature is
    // edited.
    tag_t csys = 0;
};
host::TagTable<Row>& rows() {
    // The table is allocated once and not deleted, so it stays usable while other static objects
    // are destroyed at exit.
    static auto* const t = new host::TagTable<Row>("rough offset systems");
    return *t;
}
const bool registered = (rows(), true);

// Section "RSOF", a row per rough offset whose coordinate system is
// written: the number of the system (u32).
namespace pf = host::part_file;

void write_rows(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t f) {
        const Row* t = rows().find(f);
        // A feature whose system is gone or not written gets no content here; when there is no row
        // for it after loading, fill_from reports system 0.
        if (!t || !hf::find(f) || t->csys == 0 || !host::objects::find(t->csys) || !ctx.written(t->csys)) return;
        row.u32(ctx.index(t->csys));
    });
}

void read_rows(pf::Reader& in, pf::LoadContext& ctx) {
    // The rows are held back until the whole section has passed its checks, so a format error
    // stores none of them.
    std::vector<std::pair<tag_t, Row>> made;
    pf::read_rows(in, ctx, {"rough offset systems", 4, false}, [&](tag_t f, pf::Reader& row) {
        hf::expect_kind_when_read(ctx, f, {RSO_KIND}, "a rough offset system of no rough offset");
        const tag_t csys = ctx.tag_of(row.u32());
        if (RM_ask_entity_type(csys) != HOST_TYPE_CSYS) throw pf::FormatError("a rough offset's system is none");
        made.emplace_back(f, Row{csys});
    });
    for (auto& [f, t] : made) rows()[f] = t;
}

const bool section_registered = (pf::register_section({{'R', 'S', 'O', 'F'}, write_rows, read_rows}), true);
// A rough offset keeps its coordinate system and faces beside the record:
// it is not copied.
const bool not_copied = (hf::register_data_beside(RSO_KIND, nullptr), true);

// What the data asks of the host, checked: the body, the faces (kernel
// tags; none for the whole body) and the numbers.
struct Request {
    tag_t body = 0;
    std::vector<tag_t> faces;  // face objects
    bool whole = false;
    std::vector<double> numbers;
    std::string distance;
};

// Turns the caller's data into a checked request. *out is written only at the very end, so a
// refused request leaves it as it was.
int request_of(const RSO_data_t& d, Request* out) {
    if (d.n < 1 || !d.entities || !d.refs) return HOST_ERR_BAD_ARGUMENT;
    // The second and third texts must be empty. memchr looks for the end within the array first,
    // so an unterminated text is refused.
    for (int i = 1; i < 3; ++i)
        if (!std::memchr(d.texts[i], '\0', RSO_TEXT_CHARS) || d.texts[i][0] != '\0') return HOST_ERR_BAD_ARGUMENT;
    // The distance is later copied up to its terminating zero, which therefore has to lie inside
    // the array.
    if (!std::memchr(d.texts[0], '\0', RSO_TEXT_CHARS)) return HOST_ERR_BAD_ARGUMENT;
    // The first two options are switches of 0 or 1; the last two are accepted only as 0.
    if (d.options[0] < 0 || d.options[0] > 1 || d.options[1] < 0 || d.options[1] > 1 || d.options[2] != 0 ||
        d.options[3] != 0)
        return HOST_ERR_BAD_ARGUMENT;
    if (!host::objects::is_alive(d.csys) || RM_ask_entity_type(d.csys) != HOST_TYPE_CSYS) return HOST_ERR_BAD_ARGUMENT;
    Request r;
    for (int i = 0; i < d.n; ++i) {
        if (!host::objects::is_alive(d.entities[i])) return HOST_ERR_BAD_ARGUMENT;
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(d.entities[i], &type, &subtype);
        if (type != HOST_TYPE_SOLID) return HOST_ERR_BAD_ARGUMENT;
        tag_t body = 0;
        if (subtype == HOST_SUBTYPE_FACE) {
            // The face the reference stands for now, else the one given.
            tag_t face = FREF_ask_face_of_fref(d.refs[i]);
            if (face == 0) face = d.entities[i];
            body = host::kernel::object_of(host::kernel::body_of(host::kernel::entity_of(face)));
            // The resolved face is stored, which may differ from the entity the caller passed.
            r.faces.push_back(face);
        } else if (subtype == HOST_SUBTYPE_BODY) {
            // A body has no separate reference, so both arrays must hold the same tag; fill_from
            // writes them that way.
            if (d.refs[i] != d.entities[i]) return HOST_ERR_BAD_ARGUMENT;
            body = d.entities[i];
            r.whole = true;
        } else {
            return HOST_ERR_BAD_ARGUMENT;
        }
        // The first entity sets the body and each later one must lie on it, so faces of two bodies
        // are refused.
        if (body == 0 || (r.body != 0 && body != r.body)) return HOST_ERR_BAD_ARGUMENT;
        r.body = body;
    }
    // A request is either the whole body or a set of faces, not a mix.
    if (r.whole && !r.faces.empty()) return HOST_ERR_BAD_ARGUMENT;
    // The first option picks the kernel's whole-body offset in build_offset, which has no use for
    // a face list.
    if (!r.whole && d.options[0] == 1) return HOST_ERR_BAD_ARGUMENT;
    int body_type = 0;
    ZQ_BODY_ask_type(host::kernel::entity_of(r.body), &body_type);
    if (body_type != ZQ_BODY_SOLID) return HOST_ERR_BAD_ARGUMENT;
    unsigned int matrix = 0;
    ES_ask_matrix_tag_of_entity(d.csys, &matrix);
    // Only the last row, the Z axis, is used, so the default fills just that one; a system without
    // a matrix counts as having Z = (0,0,1).
    double rows9[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (matrix != 0) ES_ask_elements_of_matrix(matrix, rows9);
    // The order must match kWhole, kOptions and kZ. A whole body with options 1, 0, 0, 0 and an
    // upright system gives 1, 1, 0, 0, 0, 0, 0, 1.
    r.numbers = {r.whole ? 1.0 : 0.0, double(d.options[0]), double(d.options[1]), double(d.options[2]),
                 double(d.options[3]), rows9[6], rows9[7], rows9[8]};
    r.distance = d.texts[0];
    *out = std::move(r);
    return 0;
}

// The reverse of request_of: fills the caller's data from the record. The feature must exist and
// *d must be zeroed beforehand, since fields without a value are left alone.
void fill_from(tag_t feature, RSO_data_t* d) {
    const hf::Record& r = *hf::find(feature);
    std::vector<tag_t> entities;
    if (r.numbers[kWhole] == 1) {
        entities.push_back(r.body);
    } else {
        for (int ref : r.refs) entities.push_back(host::kernel::object_of(ref));
    }
    d->n = static_cast<int>(entities.size());
    // Both arrays pass to the caller, who releases them with RSO_reset_data.
    d->entities = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * entities.size()));
    d->refs = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * entities.size()));
    for (std::size_t i = 0; i < entities.size(); ++i) {
        d->entities[i] = entities[i];
        // Face references go out as the record's kernel numbers, while the entities are the
        // matching objects; request_of resolves the references again on the way back.
        d->refs[i] = r.numbers[kWhole] == 1 ? r.body : static_cast<unsigned int>(r.refs[i]);
    }
    const Row* row = rows().find(feature);
    d->csys = row ? row->csys : 0;
    char* formula = nullptr;
    if (!r.exps.empty() && EXP_ask_exp_str_of_exp(r.exps[0], &formula) == 0) {
        // snprintf ends the text within the array, as request_of demands.
        std::snprintf(d->texts[0], RSO_TEXT_CHARS, "%s", formula);
        SM_free(formula);
    }
    for (int i = 0; i < 4; ++i) d->options[i] = static_cast<int>(r.numbers[static_cast<std::size_t>(kOptions + i)]);
}

}  // namespace

extern "C" {

int RSO_is_rough_offset(unsigned int feature) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature);
    const hf::Record* r = hf::find(feature);
    return r && r->kind == RSO_KIND ? 1 : 0;
}

void RSO_reset_data(RSO_data_t* data) {
    [[maybe_unused]] auto call = HOST_ENTRY(data);
    if (!data) return;
    SM_free(data->entities);
    SM_free(data->refs);
    // Clearing the pointers keeps a second reset from freeing the same arrays again.
    std::memset(data, 0, sizeof *data);
}

int RSO_read_frec_data(unsigned int feature, RSO_data_t* data) {
    auto call = HOST_ENTRY(feature, data);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the rough offset data");
    if (!RSO_is_rough_offset(feature)) return HOST_ERR_BAD_ARGUMENT;
    // Nothing is freed here, so arrays from an earlier read must be released with RSO_reset_data
    // first.
    std::memset(data, 0, sizeof *data);
    data->feature = feature;
    // RSO_edit_feature accepts only mode 1, so data read here can be changed and handed straight
    // back to it.
    data->mode = 1;
    fill_from(feature, data);
    return 0;
}

int RSO_init_data(unsigned int feature, int mode, RSO_data_t* data) {
    auto call = HOST_ENTRY(feature, mode, data);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the rough offset data");
    std::memset(data, 0, sizeof *data);
    // Mode 0 hands out blank data for a new feature and ignores the feature argument; mode 1 reads
    // an existing one.
    if (mode == 0) return 0;
    if (mode != 1) return HOST_ERR_BAD_ARGUMENT;
    return RSO_read_frec_data(feature, data);
}

unsigned int RSO_create_wcs(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    // Without a work coordinate system: the absolute one.
    const tag_t wcs = WCS_ask_tag();
    double origin[3] = {}, matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (wcs != 0) {
        ES_ask_csys_origin(wcs, origin);
        unsigned int m = 0;
        ES_ask_matrix_tag_of_entity(wcs, &m);
        if (m != 0) ES_ask_elements_of_matrix(m, matrix);
    }
    // Each call makes a new system in the work part, a copy of the work system's origin and axes
    // when there is one.
    return host::wcs::make_csys(host::parts::work_part(), origin, matrix, false);
}

int RSO_create_feature(RSO_data_t* data, unsigned int* feature) {
    auto call = HOST_ENTRY(data, feature);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the rough offset data");
    call.need(feature, "the feature output");
    *feature = 0;
    Request req;
    if (int code = request_of(*data, &req)) return code;
    // The feature goes into the part that holds the body, which is not taken from the current work
    // part.
    const tag_t part = host::objects::find(req.body)->part;
    tag_t made = 0;
    if (int code = hf::create_built(part, RSO_KIND, {req.distance}, req.numbers, req.faces, req.body, FEAT_SIGN_NEW, &made))
        return code;
    // The system is stored last because the row is keyed by the new feature's tag.
    rows()[made] = Row{data->csys};
    *feature = made;
    return 0;
}

int RSO_edit_feature(RSO_data_t* data) {
    auto call = HOST_ENTRY(data);
    int status;
    if (call.status(status)) return status;
    call.need(data, "the rough offset data");
    const tag_t feature = data->feature;
    if (data->mode != 1 || !RSO_is_rough_offset(feature)) return HOST_ERR_BAD_ARGUMENT;
    // A feature read from a file is made again first, as it was saved.
    if (int code = hf::caught([&] { hf::attach(host::objects::find(feature)->part); })) return code;
    Request req;
    if (int code = request_of(*data, &req)) return code;
    const hf::Record& r = *hf::find(feature);
    // An edit may change faces, options and distance, but not move the feature to another body.
    if (req.body != r.body) return HOST_ERR_BAD_ARGUMENT;
    double value = 0;
    const tag_t part = host::objects::find(feature)->part;
    // The value itself is not used: evaluating the text first refuses a bad formula before the
    // expression is touched.
    if (int code = EXP_ask_value_of_exp_str(part, req.distance.c_str(), &value)) return code;
    if (int code = host::expr::edit(r.exps.at(0), req.distance)) return code;
    // The record is opened for change only after the checks and the expression edit have
    // succeeded, so their error returns leave its numbers and faces alone.
    hf::Record& w = *hf::detail::edit(feature);
    w.numbers = req.numbers;
    w.refs.clear();
    // The record holds kernel numbers, not object tags. For a whole body the list stays empty and
    // build_offset asks the body for its faces.
    for (tag_t f : req.faces) w.refs.push_back(host::kernel::entity_of(f));
    rows()[feature] = Row{data->csys};
    // The geometry is not rebuilt here; the feature is only logged for the next update.
    UPDATE_log_object_to_update(feature);
    return 0;
}

}  // extern "C"
