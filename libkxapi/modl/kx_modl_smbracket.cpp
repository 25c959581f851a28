// Sheet-metal brackets: the caller's record copied into the static bracket
// data, checked against the placement and the target, and handed to the
// host's bracket creator inside the mark "Create bracket (Kestrix
// Extension)". Every failure, the creator's own included, rolls the model
// back to the mark.
#include <cmath>
#include <cstring>

#include "kx_codes.h"
#include "kx_modl_smfeat.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

#include "host/apps/modeling/smfeat/smfeat.h"
#include "host/base/services/error.h"
#include "host/kernel/curves/kernel_surfaces.h"
#include "host/kernel/curves/splines.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/measure.h"
#include "host/model/expr/expr.h"
#include "host/numeric/evc.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace {

namespace km = kx::modl;
constexpr const char* kModule = "kx_modl_smbracket";
// Longest text a slot can hold, with one character left for the terminator. text_ok refuses
// anything longer, so put never has to cut a checked text.
constexpr std::size_t kTextMax = SMFEAT_TEXT_CHARS - 1;
// Serves two purposes: the value an expression must exceed to count as positive, and the slack
// allowed when distances are compared.
constexpr double kSmall = 1e-10;

// The bracket data of the library: reset and refilled by each call.
SMBRACKET_appl_data_t g_data;
// The placement point handed to the intersection.
double g_point[3];

// The decoded message goes through "%s", so a percent sign in it is printed and not read as a
// format. Control does not come back, so callers need no return after it.
[[noreturn]] void raise(int line, int code) { ERROR_raise(kModule, line, code, "%s", ERROR_decode(code)); }

bool finite3(const double* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
bool text_ok(const char* t) { return t && std::strlen(t) <= kTextMax; }

// The slot size N is deduced from the array, so this works only on real arrays, not on pointers.
// strncpy adds no terminator when the text fills N - 1 characters, hence the explicit one.
template <std::size_t N>
void put(char (&slot)[N], const char* text) {
    std::strncpy(slot, text, N - 1);
    slot[N - 1] = '\0';
}

// Starts from a zeroed local, so tags, counts and texts of an earlier call cannot reach the next
// one. The angle is the exception: it starts at 90, and none of the copying below changes it.
void reset() {
    SMBRACKET_appl_data_t d{};
    d.angle = 90.0;
    g_data = d;
}

// The caller's side: its texts and counts as the copy reads them.
bool side_ok(const smbracket_side* s) {
    switch (s->type) {
        // The count is tested before any point is read, and the second point is looked at only
        // when the count is 2. The same limit keeps the copy loop in copy_side to two points.
        case 0: return s->num_points >= 1 && s->num_points <= 2 && finite3(s->points[0]) &&
                       (s->num_points < 2 || finite3(s->points[1]));
        case 1: return true;
        case 2: return text_ok(s->value);
        default: return false;
    }
}

// A temporary curve of an edge (pxedcu_; its error raised with its text).
tag curve_of_edge(tag edge) {
    // The caller owns the returned curve and has to delete it.
    tag curve = NULL_TAG;
    int error = 0;
    pxedcu_(&edge, &curve, &error);
    if (error != 0) pxerr_(&error);
    return curve;
}

// Fills one side of g_data; the references pick the side, so one switch serves both. Expects a
// side that side_ok has accepted. Each case sets edge, count and value together, so that only one
// way of giving the side is in force.
void copy_side(const smbracket_side& s, bool first) {
    double (*points)[3] = first ? g_data.side1_points : g_data.side2_points;
    int& count = first ? g_data.side1_num_points : g_data.side2_num_points;
    unsigned int& edge = first ? g_data.side1_edge : g_data.side2_edge;
    char (&value)[SMFEAT_TEXT_CHARS] = first ? g_data.side1_value : g_data.side2_value;
    switch (s.type) {
        case 0:
            for (int i = 0; i < s.num_points; ++i) std::memcpy(points[i], s.points[i], sizeof points[i]);
            count = s.num_points;
            edge = 0;
            put(value, "0.0");
            break;
        case 1:
            edge = s.edge;
            // Only the first side gets points from its edge: the curve is evaluated at both ends
            // of its parameter range. The evaluator is freed before the curve it was made from is
            // deleted.
            if (first) {
                const tag curve = curve_of_edge(s.edge);
                const unsigned int ev = EVC_initialize(curve);
                double range[2];
                EVC_ask_curve_limits(ev, range);
                EVC_evaluate(ev, 0, range[0], points[0], nullptr);
                EVC_evaluate(ev, 0, range[1], points[1], nullptr);
                EVC_free(ev);
                SMDF_delete_jq_tag(curve);
            }
            put(value, "0.0");
            // The count stays 0 although the first side's end points were just stored, so the
            // point loop in checks passes over an edge side.
            count = 0;
            break;
        case 2:
            edge = 0;
            count = 0;
            put(value, s.value);
            break;
        default: raise(__LINE__, KX_MODL_ERR_BAD_FLAG);
    }
}

double distance_of_point(const double p[3], tag object) {
    tag point = NULL_TAG;
    ES_create_point(p, &point);
    double d = 0;
    const int code = SMBRACKET_get_min_distance(point, object, &d);
    // Deleted before the code is tested, so the temporary point is gone on the raising path too.
    SMDF_delete_jq_tag(point);
    if (code != 0) raise(__LINE__, code);
    return d;
}

// Needs g_data fully copied, since it reads the texts, tags and sides from there. Some failures
// come back as a code and others are raised here; the caller raises the returned ones.
int checks(const smbracket_data& in) {
    const tag part = CONTEXT_ask_work_part();
    for (const char* text : {g_data.expression_1, g_data.expression_3, g_data.expression_4, g_data.expression_5,
                             g_data.expression_2}) {
        double v = 0;
        // Written as a negated comparison so that a value that is not a number is refused along
        // with zero and negative ones. expression_6 and expression_7 are not evaluated here, only
        // checked for length earlier.
        if (EXP_ask_value_of_exp_str(part, text, &v) != 0 || !(v > kSmall)) return KX_MODL_ERR_BAD_FLAG;
    }
    const double t = MODL_ask_distance_tol();
    // With a tolerance of 0.01, a point may lie up to 0.0100000001 from its object.
    if (distance_of_point(in.placement_point, g_data.placement) > t + kSmall ||
        distance_of_point(in.target_point, g_data.target) > t + kSmall)
        return KX_MODL_ERR_BAD_FLAG;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(g_data.placement, &type, &subtype);
    bool planar = type == HOST_TYPE_PLANE || type == HOST_TYPE_DATUM_PLANE;
    // A solid face has to be asked for its surface type; the two plane types above are accepted by
    // entity type alone.
    if (type == HOST_TYPE_SOLID && subtype == HOST_SUBTYPE_FACE) {
        int face_type = 0;
        PX_face_ask_type(g_data.placement, &face_type);
        planar = face_type == 4001;
    }
    if (!planar) return KX_MODL_ERR_NOT_PLANAR_FACE;
    SMBRACKET__init_error_table();
    for (int i = 0; i < g_data.side1_num_points && i < 2; ++i) {
        double d = 0;
        if (type == 71 || (type == HOST_TYPE_SOLID && subtype == HOST_SUBTYPE_FACE)) {
            if (int code = SMBRACKET__check_dist_of_point_from_face(g_data.side1_points[i], g_data.placement, &d))
                return code;
        } else if (type == HOST_TYPE_PLANE || type == HOST_TYPE_DATUM_PLANE) {
            d = distance_of_point(g_data.side1_points[i], g_data.placement);
        }
        // Stricter than the placement test: only kSmall is allowed, so a side point 0.000001 off
        // the placement is refused even when the distance tolerance is 0.01.
        if (d > kSmall) return KX_MODL_ERR_BRACKET_SIDE_POINTS;
    }
    std::memcpy(g_point, in.placement_point, sizeof g_point);
    tag curve = NULL_TAG, other = NULL_TAG, temporary = NULL_TAG;
    if (SMBRACKET__intersect_faces(g_data.placement, g_data.target, g_point, t, &curve, &other, &temporary) != 0)
        raise(__LINE__, KX_MODL_ERR_BRACKET_NO_INTERSECTION);
    // Stored before the final check at the end, which reads the whole of g_data, and kept there
    // for the creator.
    g_data.inxn_curve = curve;
    const struct {
        unsigned int edge;
        int code;
    } edges[2] = {{g_data.side1_edge, KX_MODL_ERR_BRACKET_SIDE1_EDGE}, {g_data.side2_edge, KX_MODL_ERR_BRACKET_SIDE2_EDGE}};
    for (const auto& e : edges) {
        // Sides given by points or by a value have edge 0 and are skipped.
        if (e.edge == NULL_TAG) continue;
        double d = 0;
        if (int code = SMBRACKET_get_min_distance(e.edge, curve, &d)) return code;
        if (!(d > t + kSmall)) return e.code;
    }
    if (temporary != NULL_TAG) SMDF_delete_jq_tag(temporary);
    return SMBRACKET__check_appl_data(&g_data);
}

}  // namespace

// Works in two steps: the first lambda only validates the caller's record, the second fills
// g_data, checks it and creates the bracket. As g_data is shared by all calls, two calls must not
// overlap.
KXAPI int KX_MODL_create_smbracket(const smbracket_data* data, tag* feature) {
    return km::edit_frame(
        km::EditFrame{.opts = kx::acknowledging, .mark = km::marks::kCreateBracket},
        [&] {
            // Has to come first, because the loops below dereference data and both sides.
            int st = kx::check({{data && data->side1 && data->side2, 1}, {feature, 2}});
            if (st != 0) return st;
            // Texts and sides that the copy would read past or cut.
            for (const char* t : {data->expression_1, data->expression_2, data->expression_3, data->expression_4,
                                  data->expression_5, data->expression_6, data->expression_7})
                if (!text_ok(t)) return static_cast<int>(KX_MODL_ERR_BAD_FLAG);
            if (!finite3(data->placement_point) || !finite3(data->target_point)) return static_cast<int>(KX_MODL_ERR_BAD_FLAG);
            for (const smbracket_side* s : {data->side1, data->side2})
                if (!side_ok(s)) return static_cast<int>(KX_MODL_ERR_BAD_FLAG);
            return 0;
        },
        [&]() -> int {
            // Must precede every copy, as it overwrites the whole of g_data.
            reset();
            g_data.placement = data->placement;
            g_data.target = data->target;
            copy_side(*data->side1, true);
            copy_side(*data->side2, false);
            g_data.flag_a = static_cast<unsigned char>(data->flag_a);
            g_data.flag_b = static_cast<unsigned char>(data->flag_b);
            put(g_data.expression_1, data->expression_1);
            put(g_data.expression_2, data->expression_2);
            put(g_data.expression_3, data->expression_3);
            put(g_data.expression_4, data->expression_4);
            put(g_data.expression_5, data->expression_5);
            put(g_data.expression_6, data->expression_6);
            put(g_data.expression_7, data->expression_7);
            // Turns a returned code into a raised error, so the creator is reached only with data
            // that passed.
            if (int code = checks(*data)) raise(__LINE__, code);
            return SMBRACKET_create_smbracket(&g_data, data->host_data, data->placement_point, data->host_mode,
                                              data->host_flag, feature);
        });
}
