// Point-direction datums and points features (host/apps/modeling/bodyops/datums.h):
// feature records of the part with a row that keeps their inputs.
#include "host/apps/modeling/bodyops/datums.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/row_fields.h"
#include "host/model/feature/profiles.h"
#include "host/model/feature/codes.h"
#include "host/model/feature/feature.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/model/smart/smart.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;
namespace ho = host::objects;

// The numbers are those of the part file.
enum class Kind : std::uint8_t { point_dirr_axis = 0, point_dirr_plane = 1, fixed_axis = 2, points = 3 };

struct DatumRow {
    Kind kind = Kind::fixed_axis;
    tag_t point = 0;
    tag_t direction = 0;
    double size = 0.0;
    // Made fixed (DATUM_convert_to_fixed_datum): the datum stays where it
    // is and no longer follows its point and direction.
    bool fixed = false;
};
host::TagTable<DatumRow>& rows() {
    static auto* const t = new host::TagTable<DatumRow>("point-direction datums");
    return *t;
}
const bool registered = (rows(), true);

bool of_type(tag_t object, int type) {
    const ho::Object* o = ho::find(object);
    return o && o->type == type;
}

bool is_direction(tag_t object) {
    const ho::Object* o = ho::find(object);
    return o && o->cls == OM_ask_class_of_name("DIRR_c");
}

// The feature kind that each kind of row belongs to.
const char* feature_kind(Kind kind) {
    switch (kind) {
        case Kind::point_dirr_plane: return "DATUM_PLANE";
        case Kind::points: return "POINT_SET";
        default: return "DATUM_AXIS";
    }
}

// The row of a live feature of its kind (null for any other object).
const DatumRow* row_of(tag_t feature) {
    const hf::Record* f = hf::find(feature);
    const DatumRow* r = f ? rows().find(feature) : nullptr;
    return r && f->kind == feature_kind(r->kind) ? r : nullptr;
}

// ---- part files ----
// Section "PDDT": per datum or points feature, u8 its kind (Kind), the
// point and the direction it was made from (objects; none for a fixed axis
// or a points feature, or when not written with the part), the display
// size (f64) and last u8 1 for a datum made fixed (a row without the
// byte, of an older file, is of a datum not made fixed). A file without the section opens: its datums are then of no
// kind of these (the size queries refuse them).
namespace pf = host::part_file;
namespace fields = host::part_file::fields;

void write_datums(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> features;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (row_of(f)) features.push_back(f);
    pf::write_rows(out, ctx, features, [&](pf::Writer& row, tag_t feature) {
        const DatumRow& r = *row_of(feature);
        const auto written = [&](tag_t o) { return o != 0 && ho::is_alive(o) && ctx.written(o) ? o : 0; };
        row.u8(static_cast<std::uint8_t>(r.kind));
        fields::put_object(row, ctx, written(r.point));
        fields::put_object(row, ctx, written(r.direction));
        row.f64(r.size);
        row.u8(r.fixed ? 1 : 0);
    });
}

void read_datums(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, DatumRow>> made;
    pf::read_rows(in, ctx, {"datums", 1 + 4 + 4 + 8, false}, [&](tag_t feature, pf::Reader& row) {
        // Feature records may be read after this section: the feature's
        // kind is checked where the row is used.
        if (ho::require(feature).cls != OM_CLASS_FEATURE) throw pf::FormatError("a datum row of no feature");
        DatumRow r;
        const std::uint8_t kind = row.u8();
        if (kind > static_cast<std::uint8_t>(Kind::points)) throw pf::FormatError("a datum of an unknown kind");
        r.kind = static_cast<Kind>(kind);
        r.point = fields::get_object(row, ctx, "a datum");
        r.direction = fields::get_object(row, ctx, "a datum");
        r.size = row.f64();
        const bool made_of_inputs = r.kind == Kind::point_dirr_axis || r.kind == Kind::point_dirr_plane;
        if ((r.point != 0 && (!made_of_inputs || !of_type(r.point, HOST_TYPE_POINT))) ||
            (r.direction != 0 && (!made_of_inputs || !is_direction(r.direction))))
            throw pf::FormatError("a datum made of objects that are no point and direction");
        if (!std::isfinite(r.size) || r.size < 0 || (r.size != 0 && r.kind != Kind::point_dirr_axis))
            throw pf::FormatError("a datum's size");
        if (row.left() > 0) {
            const std::uint8_t fixed = row.u8();
            if (fixed > 1 || (fixed == 1 && !made_of_inputs)) throw pf::FormatError("a datum's fixed flag");
            r.fixed = fixed == 1;
        }
        made.emplace_back(feature, r);
    });
    for (const auto& [feature, r] : made) rows()[feature] = r;
}

const bool datums_section_registered = (pf::register_section({{'P', 'D', 'D', 'T'}, write_datums, read_datums}), true);

int create_datum(tag_t point, tag_t direction, int type, const char* kind_name, Kind kind, tag_t* datum) {
    if (!of_type(point, HOST_TYPE_POINT) || !is_direction(direction)) return FEAT_ERR_BAD_PARAMETERS;
    const tag_t part = ho::find(point)->part;
    double at[3], along[3];
    ES_ask_coordinates_of_point(point, at);
    DIRR_ask_direction(direction, along);
    const tag_t made = host::profiles::create_direction_object(part, type, at, along);
    const tag_t feature = hf::create(part, kind_name, {}, {made});
    DatumRow& r = rows()[feature];
    r.kind = kind;
    r.point = point;
    r.direction = direction;
    *datum = made;
    return 0;
}

const DatumRow& need_axis(const Call& call, tag_t feature) {
    const DatumRow* r = row_of(feature);
    if (!r || r->kind != Kind::point_dirr_axis)
        call.fail(FEAT_ERR_BAD_PARAMETERS, "feature %u is no point-direction datum axis", feature);
    return *r;
}

// A point-direction datum that is not fixed, for an edit of its inputs.
DatumRow& need_following(const Call& call, tag_t feature) {
    call.live(feature);
    const DatumRow* r = row_of(feature);
    if (!r || (r->kind != Kind::point_dirr_axis && r->kind != Kind::point_dirr_plane) || r->fixed)
        call.fail(FEAT_ERR_BAD_PARAMETERS, "feature %u is no point-direction datum that follows its inputs", feature);
    return rows()[feature];
}

// At every update a point-direction datum is placed again at its point,
// along its direction (while both live and it is not fixed).
void regenerate(const Call&, tag_t feature) {
    const DatumRow* r = row_of(feature);
    if (!r || r->fixed || (r->kind != Kind::point_dirr_axis && r->kind != Kind::point_dirr_plane)) return;
    if (!of_type(r->point, HOST_TYPE_POINT) || !is_direction(r->direction)) return;
    const std::vector<tag_t>& made = hf::find(feature)->results;
    if (made.empty() || !ho::is_alive(made[0])) return;
    double at[3], along[3];
    ES_ask_coordinates_of_point(r->point, at);
    DIRR_ask_direction(r->direction, along);
    host::profiles::set_direction(made[0], at, along);
}

// The points of a points feature: each a live point of the feature's part.
bool points_of_part(int count, const unsigned int points[], tag_t part) {
    if (count < 1 || !points) return false;
    for (int i = 0; i < count; ++i)
        if (!of_type(points[i], HOST_TYPE_POINT) || (part != 0 && ho::find(points[i])->part != part)) return false;
    return true;
}

const bool kinds_registered = [] {
    for (const char* name : {"DATUM_AXIS", "DATUM_PLANE"}) {
        hf::Kind k{name, {}, 0, 0, 0, false, nullptr, nullptr};
        k.regenerate = regenerate;
        hf::register_kind(k);
    }
    return true;
}();

}  // namespace

extern "C" {

int DATUM_daxis_axis_create_frec(unsigned int point, unsigned int direction, unsigned int* datum) {
    auto call = HOST_ENTRY(point, direction, datum);
    call.need(datum, "the datum output");
    *datum = 0;
    return create_datum(point, direction, HOST_TYPE_DATUM_AXIS, "DATUM_AXIS", Kind::point_dirr_axis, datum);
}

int DATUM_dplane_axis_create_frec(unsigned int point, unsigned int direction, unsigned int* datum) {
    auto call = HOST_ENTRY(point, direction, datum);
    call.need(datum, "the datum output");
    *datum = 0;
    return create_datum(point, direction, HOST_TYPE_DATUM_PLANE, "DATUM_PLANE", Kind::point_dirr_plane, datum);
}

int DATUM_create_fixed_axis(unsigned int part, const double point[3], const double direction[3], unsigned int* datum) {
    auto call = HOST_ENTRY(part, point, direction, datum);
    call.need(point, "the point");
    call.need(direction, "the direction");
    call.need(datum, "the datum output");
    const tag_t made = host::profiles::create_direction_object(part, HOST_TYPE_DATUM_AXIS, point, direction);
    const tag_t feature = hf::create(part, "DATUM_AXIS", {}, {made});
    rows()[feature].kind = Kind::fixed_axis;
    *datum = made;
    return 0;
}

int DATUM_is_frec_a_daxis(unsigned int feature) {
    HOST_ENTRY(feature);
    const hf::Record* r = ho::is_alive(feature) ? hf::find(feature) : nullptr;
    return r && r->kind == "DATUM_AXIS" ? 1 : 0;
}

unsigned int EREF_ask_eref_of_daxis(unsigned int axis) {
    auto call = HOST_ENTRY(axis);
    call.live_of_type(axis, HOST_TYPE_DATUM_AXIS);
    return axis;
}

int DATUM_ask_point_dirr_inputs(unsigned int feature, unsigned int* point, unsigned int* direction) {
    auto call = HOST_ENTRY(feature, point, direction);
    call.need(point, "the point output");
    call.need(direction, "the direction output");
    const DatumRow* r = row_of(feature);
    if (!r || (r->kind != Kind::point_dirr_axis && r->kind != Kind::point_dirr_plane)) return FEAT_ERR_BAD_PARAMETERS;
    *point = r->point;
    *direction = r->direction;
    return 0;
}

int DATUM_is_daxis_axis_frec(unsigned int feature) {
    HOST_ENTRY(feature);
    const DatumRow* r = row_of(feature);
    return r && r->kind == Kind::point_dirr_axis ? 1 : 0;
}

void DATUM_edit_point_dirr_daxis_size(unsigned int feature, double size) {
    auto call = HOST_ENTRY(feature, size);
    need_axis(call, feature);
    if (!(size >= 0) || !std::isfinite(size)) call.fail(HOST_ERR_BAD_ARGUMENT, "a datum size of %g", size);
    rows()[feature].size = size;
}

void DATUM_ask_point_dirr_daxis_size(unsigned int feature, double* size) {
    auto call = HOST_ENTRY(feature, size);
    call.need(size, "the size output");
    *size = need_axis(call, feature).size;
}

int POINT_create_edit_feature(int count, const unsigned int points[], int mode, unsigned int* record) {
    auto call = HOST_ENTRY(count, points, mode, record);
    if (int status; call.status(status)) return status;
    call.need(record, "the record output");
    if (mode != 1 && mode != 2) call.fail(HOST_ERR_BAD_ARGUMENT, "no points feature of mode %d", mode);
    if (mode == 2) {
        // The feature *record takes the points in place of its own; the
        // points it had stay in the part as points.
        const DatumRow* r = row_of(*record);
        if (!r || r->kind != Kind::points) return FEAT_ERR_BAD_PARAMETERS;
        if (!points_of_part(count, points, ho::find(*record)->part)) return FEAT_ERR_BAD_PARAMETERS;
        hf::set_results(*record, std::vector<tag_t>(points, points + count));
        UPDATE_log_object_to_update(*record);
        return 0;
    }
    if (!points_of_part(count, points, 0)) return FEAT_ERR_BAD_PARAMETERS;
    const tag_t feature = hf::create(ho::find(points[0])->part, "POINT_SET", {}, std::vector<tag_t>(points, points + count));
    rows()[feature].kind = Kind::points;
    *record = feature;
    return 0;
}

int DATUM_replace_point(unsigned int feature, unsigned int point) {
    auto call = HOST_ENTRY(feature, point);
    if (int status; call.status(status)) return status;
    DatumRow& r = need_following(call, feature);
    if (!of_type(point, HOST_TYPE_POINT)) return FEAT_ERR_BAD_PARAMETERS;
    r.point = point;
    UPDATE_log_object_to_update(feature);
    return 0;
}

int DATUM_replace_direction(unsigned int feature, unsigned int direction) {
    auto call = HOST_ENTRY(feature, direction);
    if (int status; call.status(status)) return status;
    DatumRow& r = need_following(call, feature);
    if (!is_direction(direction)) return FEAT_ERR_BAD_PARAMETERS;
    r.direction = direction;
    UPDATE_log_object_to_update(feature);
    return 0;
}

int DATUM_fix_point_dirr_datum(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    call.live(feature);
    const DatumRow* r = row_of(feature);
    if (!r) call.fail(FEAT_ERR_NOT_A_FEATURE, "object %u is no datum feature", feature);
    // A fixed axis of another kind is fixed already.
    if (r->kind == Kind::points) call.fail(FEAT_ERR_NOT_A_FEATURE, "feature %u is no datum", feature);
    if (r->kind != Kind::fixed_axis && !r->fixed) rows()[feature].fixed = true;
    return 0;
}

int DATUM_is_fixed_point_dirr_datum(unsigned int feature) {
    HOST_ENTRY(feature);
    const DatumRow* r = row_of(feature);
    return r && (r->fixed || r->kind == Kind::fixed_axis) ? 1 : 0;
}

}  // extern "C"
