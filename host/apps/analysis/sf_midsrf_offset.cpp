// Offset midsurfaces (host/apps/analysis/sf_midsrf_offset.h): sheets made
// from a solid's thin walls, each carried into its wall by a distance, made
// again at every update.
#include "host/apps/analysis/sf_midsrf_offset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/rays.h"
#include "host/kernel/ops/midsurface.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;
namespace hk = host::kernel;
namespace ho = host::objects;

// Keeps sheet bodies lying inside a solid's thin walls in step with that solid. A side table keyed
// by feature tag holds the parameters, while the feature's own record lists the sheets as its
// results. Creation, editing and the update follower all end in omid_remake, which pairs the
// solid's planar faces into walls, makes one shifted sheet per wall and fits these into the
// objects the feature already had. The parameters must therefore be in the table before a remake
// starts. Lookups run the other way, from a sheet to the feature whose results contain it.
struct OffsetMidsurface {
    tag_t solid = 0;       // the solid body (object)
    tag_t distance = 0;    // its distance expression
    double limit = 0;      // walls thicker are left out (0: none)
    int side = 1;          // 1 upper, 2 lower
    double thickness = 0;  // the first wall's
};
// Built on first call, so static initialisers may use it in any order, and never freed, so it
// outlives the other statics.
host::TagTable<OffsetMidsurface>& offset_midsurfaces() {
    static auto* const t = new host::TagTable<OffsetMidsurface>("offset midsurfaces");
    return *t;
}
const bool omid_table_made = (offset_midsurfaces(), true);

// Null for tag 0, a dead tag, another kind of feature or a feature without a row, so callers may
// pass any tag. Liveness is tested before the record is looked up.
const OffsetMidsurface* omid_of(tag_t feature) {
    const hf::Record* r = feature && ho::is_alive(feature) ? hf::find(feature) : nullptr;
    return r && r->kind == SFMIDSRF_KIND ? offset_midsurfaces().find(feature) : nullptr;
}

tag_t omid_object_of(int entity) {
    unsigned int object = 0;
    if (entity) pxlook_(&entity, &object);
    return object;
}

// The face's outward normal (a plane's), or false for another surface.
bool omid_plane_normal(int face, double n[3]) {
    int type = 0, sense = 1;
    double point[3], radius = 0, radius2 = 0;
    ZQ_FACE_ask_data(face, &type, point, n, &radius, &radius2, &sense);
    if (type != ZQ_SURF_PLANE) return false;
    // A face can run against its surface: with a sense of -1 a plane normal (0,0,1) becomes
    // (0,0,-1).
    for (int i = 0; i < 3; ++i) n[i] *= sense;
    return true;
}

// True when a's normal points further up than b's: along z, then y, then x.
bool omid_upper(const double a[3], const double b[3]) {
    // Differences up to 1e-9 count as a tie and pass the choice to the next axis. Normals (0,1,0)
    // and (0,-1,0) tie in z, so y decides and the first is upper. If all three tie the answer is
    // false.
    for (int axis : {2, 1, 0})
        if (std::fabs(a[axis] - b[axis]) > 1e-9) return a[axis] > b[axis];
    return false;
}

// Of a wall's two faces only the chosen one is kept. Its normal points out of the solid, so a move
// against it goes into the wall.
struct OmidWall {
    int from = 0;  // the face the sheet starts from
    double normal[3] = {};
    double gap = 0;
};

// The solid's thin planar walls under the limit, in the kernel's order.
std::vector<OmidWall> omid_walls(int solid, const OffsetMidsurface& m) {
    const std::vector<int> faces = hk::faces_of(solid);
    std::vector<OmidWall> out;
    std::vector<int> used;
    // Starting j after i meets each pair once. Pairing is greedy: the first partner that passes
    // the tests takes the face, so the face order decides which walls arise and which is first.
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (std::size_t j = i + 1; j < faces.size(); ++j) {
            const int a = faces[i], b = faces[j];
            // A face belongs to one wall at most. Only accepted pairs are marked as used, so a
            // face whose pair was over the limit can still match a later one.
            if (std::find(used.begin(), used.end(), a) != used.end() ||
                std::find(used.begin(), used.end(), b) != used.end())
                continue;
            double na[3], nb[3], gap = 0;
            if (!omid_plane_normal(a, na) || !omid_plane_normal(b, nb) || !ZQ_FACES_thin_wall(a, b, &gap)) continue;
            // A wall exactly at the limit stays: with a limit of 2, a gap of 2 is kept and 2.5 is
            // dropped.
            if (m.limit > 0 && gap > m.limit) continue;
            const bool a_up = omid_upper(na, nb);
            OmidWall w;
            // Picks a when "a is upper" and "upper is wanted" agree. With a upper and side 2 this
            // is true == false, giving b; with a lower and side 2 it is false == false, giving a.
            w.from = (a_up == (m.side == 1)) ? a : b;
            const double* n = w.from == a ? na : nb;
            std::copy(n, n + 3, w.normal);
            w.gap = gap;
            out.push_back(w);
            used.push_back(a);
            used.push_back(b);
        }
    return out;
}

// A missing or dead expression counts as 0, which leaves the sheets on their starting faces.
double omid_distance(const OffsetMidsurface& m) {
    double v = 0;
    if (m.distance && ho::is_alive(m.distance)) EXP_ask_value_of_exp(m.distance, &v);
    return v;
}

// The sheets of the walls (kernel bodies) and the first wall's thickness.
std::vector<int> omid_make_sheets(const Call& call, const OffsetMidsurface& m, double* thickness) {
    const int solid = m.solid && ho::is_alive(m.solid) ? hk::entity_of(m.solid) : 0;
    if (solid == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the offset midsurface's solid is gone");
    const double distance = omid_distance(m);
    const std::vector<OmidWall> walls = omid_walls(solid, m);
    // Every wall is checked before a sheet is made, so a refusal has nothing to clean up. One
    // misfit refuses the whole set: 1.5 fits a wall 2 thick but fails on one 1 thick. Both ends
    // are allowed, and the negated test also refuses NaN.
    for (const OmidWall& w : walls)
        if (!(distance >= 0 && distance <= w.gap))
            call.fail(SFMIDSRF_ERR_BAD_DISTANCE, "an offset of %g lies outside a wall %g thick", distance, w.gap);
    std::vector<int> sheets;
    try {
        for (const OmidWall& w : walls) {
            int sheet = 0;
            ZQ_FACES_make_sheet(1, &w.from, &sheet);
            // Listed before the transform, so that the handler deletes this sheet too if the
            // transform throws.
            sheets.push_back(sheet);
            // Three rows of four: an identity rotation with the shift in the last column. The
            // minus sign turns the outward normal into the wall: normal (0,0,1) and distance 0.5
            // shift by -0.5 in z, while a lower face with (0,0,-1) shifts by +0.5.
            const double matrix[12] = {1, 0, 0, -distance * w.normal[0], 0, 1, 0, -distance * w.normal[1],
                                       0, 0, 1, -distance * w.normal[2]};
            ZQ_BODY_transform(sheet, matrix);
        }
    } catch (...) {
        for (int s : sheets) ZQ_ENTITY_delete(s);
        throw;
    }
    *thickness = walls.empty() ? 0 : walls[0].gap;
    return sheets;
}

void omid_take_display(tag_t body, tag_t source) {
    ES_cfw_change_t change{};
    change.color = ES_ask_entity_color(source);
    change.change_color = 1;
    ES_change_color_font_width(body, &change);
    ES_layer_move_entity(body, ES_ask_entity_layer(source));
}

// For an occurrence, colour and layer are taken from its prototype.
tag_t omid_source(tag_t solid) { return OCC_is_occurrence(solid) ? OCC_ask_prototype_of_occ(solid) : solid; }

// The feature's sheets made again: each in place of the one it had (the
// same object where the shape pairs, else a new one), extra ones deleted.
void omid_remake(const Call& call, tag_t feature, bool take_display) {
    // The lookup is not tested: callers must pass a feature that already has its row.
    const OffsetMidsurface& m = *offset_midsurfaces().find(feature);
    double thickness = 0;
    // All new sheets exist before an old one is touched, so a failure in making them leaves the
    // feature's present sheets alone.
    const std::vector<int> made = omid_make_sheets(call, m, &thickness);
    std::vector<tag_t> old;
    // Dead results drop out and the rest close up. If the first of two sheets was deleted, the
    // second becomes old[0] and is paired with the first wall.
    for (tag_t o : hf::find(feature)->results)
        if (ho::is_alive(o)) old.push_back(o);
    std::vector<tag_t> now;
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (i < old.size()) {
            const int old_entity = hk::entity_of(old[i]);
            // Adoption keeps the old object's tag, so references to the sheet survive. When it
            // fails, the error is acknowledged, the old body is deleted and the new body's own
            // object takes the place.
            if (const int code = hf::caught([&] { ZQ_BODY_adopt(made[i], old_entity); }); code != 0) {
                ERROR_acknowledge_handled(code);
                ZQ_ENTITY_delete(old_entity);
                now.push_back(omid_object_of(made[i]));
            } else {
                now.push_back(old[i]);
            }
        } else {
            now.push_back(omid_object_of(made[i]));
        }
    }
    // With three old sheets and two walls, the one at index 2 goes. With no walls all go, and the
    // feature stays with empty results.
    for (std::size_t i = made.size(); i < old.size(); ++i) ZQ_ENTITY_delete(hk::entity_of(old[i]));
    const tag_t source = omid_source(m.solid);
    // A sheet that kept its object keeps its display unless asked otherwise; new objects take the
    // source's. The size test must precede old[i], which does not exist for added sheets.
    for (std::size_t i = 0; i < now.size(); ++i)
        if (take_display || i >= old.size() || now[i] != old[i]) omid_take_display(now[i], source);
    hf::set_results(feature, now);
    if (thickness != m.thickness) offset_midsurfaces().edit(feature)->thickness = thickness;
}

// Passes false for the display, so colours and layers set on surviving sheets last through
// updates. Inactive features are left as they are.
void follow_offset_midsurfaces() {
    if (offset_midsurfaces().size() == 0) return;
    const Call call("UPDATE_do_update", nullptr);
    for (tag_t part : host::parts::loaded_parts())
        for (tag_t f : hf::features_of_part(part))
            if (omid_of(f) && !hf::is_inactive(f)) omid_remake(call, f, false);
}
const bool omid_followed = (hf::add_follower(follow_offset_midsurfaces), true);

const bool omid_kind_made = [] {
    hf::register_kind(hf::Kind{SFMIDSRF_KIND, {}, 0, 0, 0, false, nullptr, nullptr});
    hf::register_data_beside(SFMIDSRF_KIND, nullptr);
    return true;
}();

// Searches only the features of the body's own part, and matches against their current results.
tag_t omid_feature_of(tag_t body) {
    if (body == 0 || !ho::is_alive(body)) return 0;
    for (tag_t f : hf::features_of_part(ho::require(body).part))
        if (omid_of(f)) {
            const std::vector<tag_t>& results = hf::find(f)->results;
            if (std::find(results.begin(), results.end(), body) != results.end()) return f;
        }
    return 0;
}

// ---- part files ----
// Section "OMID": per offset midsurface its solid and distance expression
// (objects), the limit, i32 side and the thickness.
namespace pf = host::part_file;
namespace fields = host::part_file::fields;

// An object that is dead or not going into this file is written as 0, so a row never refers to
// something the file lacks.
tag_t omid_written(const pf::SaveContext& ctx, tag_t o) { return o && ho::is_alive(o) && ctx.written(o) ? o : 0; }

void write_offset_midsurfaces(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (omid_of(f) && ctx.written(f)) rows.push_back(f);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t f) {
        const OffsetMidsurface& m = *omid_of(f);
        fields::put_object(row, ctx, omid_written(ctx, m.solid));
        fields::put_object(row, ctx, omid_written(ctx, m.distance));
        row.f64(m.limit);
        row.i32(m.side);
        row.f64(m.thickness);
    });
}

void read_offset_midsurfaces(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, OffsetMidsurface>> read;
    // The sizes add up to 28 bytes: two objects, limit, side and thickness. Their order must match
    // write_offset_midsurfaces.
    pf::read_rows(in, ctx, {"offset midsurfaces", 4 + 4 + 8 + 4 + 8, false}, [&](tag_t f, pf::Reader& row) {
        if (ho::require(f).cls != OM_CLASS_FEATURE) throw pf::FormatError("an offset midsurface row of no feature");
        OffsetMidsurface m;
        m.solid = fields::get_object(row, ctx, "an offset midsurface");
        m.distance = fields::get_object(row, ctx, "an offset midsurface");
        m.limit = row.f64();
        m.side = row.i32();
        m.thickness = row.f64();
        if (!std::isfinite(m.limit) || m.limit < 0 || (m.side != 1 && m.side != 2) || !std::isfinite(m.thickness))
            throw pf::FormatError("an offset midsurface's values");
        read.emplace_back(f, std::move(m));
    });
    // Rows are stored only after all have been read and checked, so a format error leaves the
    // table unchanged.
    for (auto& [f, m] : read) offset_midsurfaces()[f] = std::move(m);
}

const bool omid_section_registered =
    (pf::register_section({{'O', 'M', 'I', 'D'}, write_offset_midsurfaces, read_offset_midsurfaces}), true);

}  // namespace

extern "C" {

void EXTRACT_midsrf_create(unsigned int body, const char* distance, EXTRACT_midsrf_record_t* record) {
    auto call = HOST_ENTRY(body, distance, record);
    call.need(distance, "the distance");
    call.need(record, "the creation record");
    // Cleared first, so the early return and every later failure leave 0 here.
    record->feature = 0;
    if (record->mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a creation mode of %d", record->mode);
    if (!std::isfinite(record->limit) || record->limit < 0)
        call.fail(SFMIDSRF_ERR_BAD_VALUE, "a thickness limit of %g", record->limit);
    // A tag that is 0, dead or no body gives solid 0 and leaves the type at 0, so the single type
    // test below refuses these as well as sheets.
    const int solid = body && ho::is_alive(body) && ES_solid_is_a_body(body) ? hk::entity_of(body) : 0;
    int type = 0;
    if (solid) ZQ_BODY_ask_type(solid, &type);
    if (type != ZQ_BODY_SOLID) call.fail(SFMIDSRF_ERR_NOT_SOLID, "%u is no solid body", body);
    const host::ModelSnapshot snapshot = host::snapshot_model();
    try {
        OffsetMidsurface m;
        m.solid = body;
        m.limit = record->limit;
        // Leaves before the expression or feature is made. The default side does not matter here,
        // since it only picks a face within a pair.
        if (omid_walls(solid, m).empty()) return;
        const tag_t part = ho::require(body).part;
        if (const int code = EXP_create_system_exp(part, distance, &m.distance))
            call.fail(code, "the distance \"%s\" is no formula", distance);
        const tag_t f = hf::create(part, SFMIDSRF_KIND, {}, {});
        // Must come before omid_remake, which reads the parameters from the table.
        offset_midsurfaces()[f] = m;
        omid_remake(call, f, true);
        record->feature = f;
    } catch (...) {
        host::restore_model(snapshot);
        throw;
    }
}

int SFMIDSRF_edit_offset_midsrf(double distance, double limit, int side, int keep_display, int update,
                                unsigned int* midsurface) {
    auto call = HOST_ENTRY(distance, side, update, midsurface);
    call.need(midsurface, "the midsurface");
    const tag_t f = omid_feature_of(*midsurface);
    if (f == 0) return SFMIDSRF_ERR_NOT_OFFSET;
    // A negative distance passes here, as it is compared with the walls only when the sheets are
    // made.
    if (!std::isfinite(distance) || !std::isfinite(limit) || limit < 0 || (side != 1 && side != 2) ||
        (keep_display != 0 && keep_display != 1) || (update != 0 && update != 1))
        return SFMIDSRF_ERR_BAD_VALUE;
    const host::ModelSnapshot snapshot = host::snapshot_model();
    try {
        const OffsetMidsurface& m = *offset_midsurfaces().find(f);
        char text[64];
        // Seventeen significant digits bring back exactly the same double when the text is read.
        std::snprintf(text, sizeof text, "%.17g", distance);
        if (const int code = EXP_edit_exp(ho::require(f).part, m.distance, text))
            call.fail(code, "the distance %s cannot be set", text);
        OffsetMidsurface& w = *offset_midsurfaces().edit(f);
        w.limit = limit;
        w.side = side;
        if (update == 1) {
            // Runs ahead of the general update because the follower never takes the display again.
            // With update 0 the new values wait in the table and keep_display has no effect.
            omid_remake(call, f, keep_display == 0);
            hf::update();
        }
    } catch (...) {
        host::restore_model(snapshot);
        throw;
    }
    // Looked up afresh, since the remake may have replaced the sheet the caller passed in.
    const std::vector<tag_t>& results = hf::find(f)->results;
    *midsurface = results.empty() ? 0 : results[0];
    return 0;
}

int SFMIDSRF_is_midsrf_by_offset(unsigned int body) {
    [[maybe_unused]] auto call = HOST_ENTRY(body);
    return omid_feature_of(body) != 0 ? 1 : 0;
}

unsigned int SFMIDSRF_ask_sheet(unsigned int feature) {
    [[maybe_unused]] auto call = HOST_ENTRY(feature);
    const hf::Record* r = omid_of(feature) ? hf::find(feature) : nullptr;
    return r && !r->results.empty() ? r->results[0] : 0;
}

unsigned int SFMIDSRF_ask_root_feature(unsigned int body) {
    [[maybe_unused]] auto call = HOST_ENTRY(body);
    return omid_feature_of(body);
}

int SFMIDSRF_ask_thickness(unsigned int feature, double* thickness) {
    auto call = HOST_ENTRY(feature, thickness);
    call.need(thickness, "the thickness output");
    // This is the value stored by the last remake, not a new measurement: it is 0 if no wall was
    // found, and unchanged after an edit with update 0.
    const OffsetMidsurface* m = omid_of(feature);
    if (!m) return SFMIDSRF_ERR_NOT_OFFSET;
    *thickness = m->thickness;
    return 0;
}

void EXTRACT_set_color_and_layer(unsigned int body, unsigned int source) {
    auto call = HOST_ENTRY(body, source);
    if (!ho::is_alive(body) || !ho::is_alive(source)) call.fail(HOST_ERR_DEAD_TAG, "a dead body or source");
    omid_take_display(body, source);
}

}  // extern "C"
