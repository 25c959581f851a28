// Sheet-metal routed reliefs: the caller's record copied into the static
// relief data, the part's formable features laid flat, the data checked
// (each refusal with its own message), the relief made and the features
// formed again, inside the mark "Create relief (Kestrix Extension)". Every
// failure, one while forming again included, rolls the model back to the
// mark: neither the relief nor flat features stay.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kx_codes.h"
#include "kx_modl_smfeat.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"
#include "libkxapi/modl/kx_modl_smrelief_routed.h"

#include "host/apps/modeling/datum/datum_features.h"
#include "host/apps/modeling/smfeat/smfeat.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/kernel_surfaces.h"
#include "host/kernel/curves/splines.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/numeric/evc.h"
#include "host/numeric/linalg.h"
#include "host/store/entities/curve_entities.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/kernel/measure/measure.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace {

namespace km = kx::modl;
constexpr const char* kModule = "kx_modl_smrelief_routed";
// The longest text that fits a slot together with its terminator.
constexpr std::size_t kTextMax = SMFEAT_TEXT_CHARS - 1;
// Serves two purposes: the largest distance at which a point still counts as lying in the base
// plane, and the bound an expression's value must exceed to count as positive.
constexpr double kSmall = 1e-10;
constexpr double kCornerTolerance = 0.001;
// How far the cosine between two unit tangents may fall short of 1 while the edges still count as
// tangent. 1 - 0.004 is 0.996, an angle of about 5.1 degrees.
constexpr double kTangentCosine = 0.004;

// The relief data of the library, reset and refilled by each call, and the
// base face's reference point beside it.
SMRELIEF_appl_data_t g_data;
// Set by checks() from the base face and used there to place the base plane. Being static, it
// keeps its value until the next run of the checks.
double g_reference[3];

// Raises a host status with its decoded text. The text goes through "%s", so a percent sign in it
// is not read as a format.
[[noreturn]] void raise_decoded(int line, int code) { ERROR_raise(kModule, line, code, "%s", ERROR_decode(code)); }

// A refusal of the checks: its code with its text (a format naming the
// module and the code).
[[noreturn]] void refuse(int line, int code, const char* format) {
    // The format must take the module (%s) and then the code (%d), in that order. A message longer
    // than 255 characters is cut by snprintf.
    char text[256];
    std::snprintf(text, sizeof text, format, kModule, code);
    ERROR_raise(kModule, line, code, "%s", text);
}

// A text longer than its slot is not cut: the slot stays empty, so that
// the text is refused by its own check, as one that can't be evaluated.
void put(char (&slot)[SMFEAT_TEXT_CHARS], const char* text) {
    slot[0] = '\0';
    // strnlen stops one character past the limit, which is enough to tell: a text of exactly
    // kTextMax characters is kept, one more leaves the slot empty.
    if (strnlen(text, kTextMax + 1) > kTextMax) return;
    std::strncpy(slot, text, SMFEAT_TEXT_CHARS - 1);
    slot[SMFEAT_TEXT_CHARS - 1] = '\0';
}

// Needed beside the distance test: a comparison with NaN is false, so a NaN distance would not
// count as greater than kSmall and the point would pass.
bool finite3(const double p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// Plain functions, one for each pointer type, because kx::held takes its release function as a
// template argument.
void free_block(unsigned int* p) { SMDF_free(p); }
void free_results(INT_result_t* p) { SMDF_free(p); }
using Held = kx::held<unsigned int, free_block>;
using HeldResults = kx::held<INT_result_t, free_results>;

// Collects the objects that the checks create for measuring and deletes them when the scope ends.
// A tag obtained from it must not be used after that, so its scope has to enclose each use.
struct Temporaries {
    std::vector<tag> objects;
    ~Temporaries() {
        for (tag t : objects) kx::release([&] { SMDF_delete_jq_tag(t); });
    }
    tag point(const double p[3]) {
        tag t = NULL_TAG;
        ES_create_point(p, &t);
        objects.push_back(t);
        return t;
    }
    // Gives the curve of an edge. The curve is recorded for deletion like the points, so the
    // returned tag lasts only as long as this object.
    tag curve_of(tag edge) {
        tag curve = NULL_TAG;
        int error = 0;
        pxedcu_(&edge, &curve, &error);
        if (error != 0) pxerr_(&error);
        objects.push_back(curve);
        return curve;
    }
};

// A failed measurement is raised, not returned, so callers can compare the result directly.
double distance(tag a, tag b) {
    double d = 0;
    if (int code = SMBRACKET_get_min_distance(a, b, &d)) raise_decoded(__LINE__, code);
    return d;
}

// The entity type is settled before the face type is asked, as that question makes sense only for
// a face. A face type other than 4001 is refused as not planar.
void check_base_face() {
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(g_data.base_face, &type, &subtype);
    if (type != HOST_TYPE_SOLID || subtype != HOST_SUBTYPE_FACE)
        refuse(__LINE__, KX_MODL_ERR_FACE_DATA, "In %s: Invalid Base face: %d");
    int face_type = 0;
    PX_face_ask_type(g_data.base_face, &face_type);
    if (face_type != 4001) refuse(__LINE__, KX_MODL_ERR_NOT_PLANAR_FACE, "In %s: Invalid Base face: %d");
}

// One text serves two codes: a tag that is gone or is no edge gives
// KX_MODL_ERR_BODY_EDGES_UNAVAILABLE, while an edge whose curve has type 5 gives
// KX_MODL_ERR_BAD_FLAG.
void check_corner_edges(const unsigned int (&edges)[2], const char* text) {
    for (tag edge : edges) {
        // An edge of a flat flange is gone once the flange is formed (the
        // caller names the corner edges while the flanges lie flat).
        if (TAG_ask_pointer_of_tag(edge) == nullptr) refuse(__LINE__, KX_MODL_ERR_BODY_EDGES_UNAVAILABLE, text);
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(edge, &type, &subtype);
        if (type != HOST_TYPE_SOLID || subtype != HOST_SUBTYPE_EDGE)
            refuse(__LINE__, KX_MODL_ERR_BODY_EDGES_UNAVAILABLE, text);
        // Declared inside the loop, so the curve of one edge is deleted before the next edge is
        // looked at.
        Temporaries temps;
        const tag curve = temps.curve_of(edge);
        if (RM_ask_entity_type(curve) == 5) refuse(__LINE__, KX_MODL_ERR_BAD_FLAG, text);
    }
}

// The feature that made a face, through its face reference.
unsigned int owner_of(unsigned int face) {
    int entity = 0;
    es7010_occ_(&face, &entity);
    return FREF_ask_owning_feature(FREF_ask_fref_of_face(face));
}

// Two edges belong together when a face at one and a face at the other were made by the same
// feature. Owners {12, 30} and {30, 41} match through 30. Owners {0, 12} and {0, 41} do not,
// because 0 stands for no feature and is skipped.
bool same_flange(tag first, tag second) {
    std::vector<unsigned int> owners[2];
    const tag edges[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        int n = 0;
        unsigned int* faces = nullptr;
        PX_edge_ask_faces_sm(edges[i], &n, &faces);
        // Takes over the host's array at once, so that it is freed at the end of each turn.
        Held held(faces);
        for (int k = 0; k < n; ++k) owners[i].push_back(owner_of(faces[k]));
    }
    for (unsigned int a : owners[0])
        for (unsigned int b : owners[1])
            if (a != 0 && a == b) return true;
    return false;
}

// The corner point of two edges; false when their curves do not meet.
struct Corner {
    // check_corner reads the point and the tangent flag only when this is true.
    bool met = false;
    bool tangent = false;
    double point[3] = {0, 0, 0};
};

// Tries the host's curve intersection first and takes its first result. If there is none, em10_
// searches from the start vertex of the first edge. With a point found, the unit tangents of both
// curves there decide whether the edges run into each other smoothly.
Corner corner_of(tag first, tag second) {
    Temporaries temps;
    const tag c1 = temps.curve_of(first), c2 = temps.curve_of(second);
    Corner out;
    int count = 0;
    INT_result_t* results = nullptr;
    INT_curve_curve(c1, c2, kCornerTolerance, &count, &results);
    {
        HeldResults held(results);
        // Each result may carry an object of its own, so all of them are recorded for deletion
        // although only the first point is used. This has to happen before the result array is
        // freed at the end of the block.
        for (int k = 0; k < count; ++k) temps.objects.push_back(results[k].object);
        if (count > 0) {
            std::memcpy(out.point, results[0].point, sizeof out.point);
            out.met = true;
        }
    }
    if (!out.met) {
        double start[3], end[3];
        PX_edge_ask_vertices(first, start, end);
        int status = 0;
        double t1 = 0, t2 = 0;
        em10_(&c1, &c2, start, &status, out.point, &t1, &t2);
        // Status 0 and 3 both count as no meeting. The point may have been written by then, but
        // met is still false, so it goes unused.
        if (status == 3 || status == 0) return out;
        out.met = true;
    }
    double tangents[2][3];
    const tag curves[2] = {c1, c2};
    for (int i = 0; i < 2; ++i) {
        double parameter = 0;
        if (int code = SMBRACKET_ask_curve_parm(curves[i], out.point, &parameter)) raise_decoded(__LINE__, code);
        const unsigned int ev = EVC_initialize(curves[i]);
        double p[3], normal[3], binormal[3];
        EVC_evaluate_unit_vectors(ev, std::fabs(parameter), p, tangents[i], normal, binormal);
        // The evaluator belongs to this turn's curve and is freed before the next one is set up.
        EVC_free(ev);
    }
    const double c = tangents[0][0] * tangents[1][0] + tangents[0][1] * tangents[1][1] + tangents[0][2] * tangents[1][2];
    // For unit vectors the dot product is the cosine of the angle. The inner fabs makes opposite
    // directions count as tangent too. At 5 degrees the cosine is about 0.9962, 0.0038 short of 1,
    // so the edges are tangent; at 10 degrees it is about 0.9848, 0.0152 short, and they are not.
    out.tangent = std::fabs(std::fabs(c) - 1) <= kTangentCosine;
    return out;
}

// The messages of check_corner, one for each of its refusals, so that the same code can serve both
// corners. Each is a format for refuse().
struct CornerTexts {
    const char* edge_one_body;
    const char* edge_two_body;
    const char* edge_one_plane;
    const char* edge_two_plane;
    const char* same_flange;
    const char* no_intersection;
    const char* tangents;
};

// The texts are matched to the fields by position. All fields have the same type, so a swapped
// pair would compile and report the wrong reason.
constexpr CornerTexts kFirst = {
    "In %s: Edge one of the First Corner is not Belonging to the body of base face  : %d",
    "In %s: Edge two of the First Corner is not Belonging to the body of base face  : %d",
    "In %s:  Edge one of the First corner is not on the plane of Base face : %d",
    "In %s:  Edge two of the First corner is not on the plane of Base face : %d",
    "In %s: First Corner Edges are not from same flange   : %d",
    "In %s: No intersection found for First Corner Edges : %d",
    "In %s: First corner edges are tangents to each other : %d",
};
constexpr CornerTexts kSecond = {
    "In %s: Edge One of the Second corner is not from the Body of the Base face  : %d",
    "In %s: Edge two of the Second Corner is not from body of Base face : %d",
    "In %s: Edge one of the Second Corner is not on the plane of base face : %d",
    "In %s: Edge two of the Second Corner is not on the plane of Base face : %d",
    "In %s: Second Corner edges are not from same Flange : %d",
    "In %s: No intersection found for Second Corner Edges : %d",
    "In %s: Second corner edges are tangents to each other : %d",
};

// Checks one corner from the cheap questions to the geometric ones: body, plane, flange, meeting
// point, tangency. The caller's point is written only after all of them have passed.
void check_corner(const unsigned int (&edges)[2], tag body, tag plane, const CornerTexts& t, double (&point)[3]) {
    if (PX_edge_ask_body_sm(edges[0]) != body) refuse(__LINE__, KX_MODL_ERR_BAD_FLAG, t.edge_one_body);
    if (PX_edge_ask_body_sm(edges[1]) != body) refuse(__LINE__, KX_MODL_ERR_BAD_FLAG, t.edge_two_body);
    for (int i = 0; i < 2; ++i) {
        double ends[2][3];
        PX_edge_ask_vertices(edges[i], ends[0], ends[1]);
        // Both ends must lie in the plane. An edge rising from the plane to a height of 2 passes
        // at one end and is refused at the other.
        for (const double* p : {ends[0], ends[1]}) {
            Temporaries temps;
            if (std::fabs(distance(temps.point(p), plane)) > kSmall)
                refuse(__LINE__, KX_MODL_ERR_BAD_FLAG, i == 0 ? t.edge_one_plane : t.edge_two_plane);
        }
    }
    if (!same_flange(edges[0], edges[1])) refuse(__LINE__, KX_MODL_ERR_BAD_FLAG, t.same_flange);
    const Corner c = corner_of(edges[0], edges[1]);
    if (!c.met) refuse(__LINE__, KX_MODL_ERR_BAD_FLAG, t.no_intersection);
    if (c.tangent) refuse(__LINE__, KX_MODL_ERR_BAD_FLAG, t.tangents);
    // point is a reference to an array, so sizeof covers all three doubles. With a plain pointer
    // parameter it would be the size of the pointer.
    std::memcpy(point, c.point, sizeof point);
}

// Evaluates the text as an expression in the work part. The value is looked at only if the
// evaluation succeeded, and it must be finite and above 1e-10, so 0 and negative values fail.
bool positive(const char* text, double* v) {
    return EXP_ask_value_of_exp_str(CONTEXT_ask_work_part(), text, v) == 0 && std::isfinite(*v) && *v > kSmall;
}

// The checks of the relief data, in their order; the first refusal raises
// its code with its text.
void checks() {
    check_base_face();
    check_corner_edges(g_data.cp1_edges, "In %s: Invalid edges for corner point1: %d");
    check_base_face();
    check_corner_edges(g_data.cp2_edges, "In %s: Invalid edges for corner point2: %d");
    Temporaries temps;
    // The base plane: through a point of the face found from the origin,
    // with the face's normal at its middle.
    const double origin[3] = {0, 0, 0};
    // temps lives to the end of the function, because the plane recorded in it below is still
    // measured against in both check_corner calls.
    const tag source = temps.point(origin);
    {
        int hint = 0, error = 0;
        double d = 0, a[3], b[3];
        s392_(&source, &g_data.base_face, &hint, origin, &hint, origin, &d, a, b, &error);
        if (error != 0) raise_decoded(__LINE__, error);
        // b is the point found on the face; it becomes the origin of the base plane.
        std::memcpy(g_reference, b, sizeof g_reference);
    }
    const tag body = PX_face_ask_body_sm(g_data.base_face);
    double mid[3], normal[3], matrix[9];
    int reversed = 0;
    // The normal is turned round when the host reports it as reversed, before the plane's matrix
    // is built with it as the z axis.
    PX_ask_face_normal_at_midpoint(g_data.base_face, mid, normal, &reversed);
    if (reversed)
        for (double& x : normal) x = -x;
    MTX3_init_z(normal, matrix);
    tag plane = NULL_TAG;
    ES_create_plane(g_reference, matrix, &plane);
    temps.objects.push_back(plane);
    // A point without finite coordinates lies in no plane.
    if (!finite3(g_data.offset_corner_point) ||
        std::fabs(distance(temps.point(g_data.offset_corner_point), plane)) > kSmall)
        refuse(__LINE__, KX_MODL_ERR_BAD_FLAG, "In %s: Offset Corner Point does not lie in the plane of Base Face: %d");
    // The corner points found here go into the relief data, which is later handed to the host to
    // make the relief.
    check_corner(g_data.cp1_edges, body, plane, kFirst, g_data.cp1_point);
    check_corner(g_data.cp2_edges, body, plane, kSecond, g_data.cp2_point);
    double distance_value = 0, radius = 0, v = 0;
    if (!positive(g_data.offset_distance, &distance_value))
        refuse(__LINE__, KX_MODL_ERR_BAD_FLAG, "In %s: Invalid Offset Distance : %d");
    if (!positive(g_data.offset_radius, &radius))
        refuse(__LINE__, KX_MODL_ERR_BAD_FLAG, "In %s: Invalid radius value for offset corner fillet  : %d");
    // Equal values pass: with a distance of 5, a radius of 5 is accepted and one of 4.9 is
    // refused. kSmall absorbs rounding between the two evaluated expressions.
    if (radius + kSmall < distance_value)
        refuse(__LINE__, KX_MODL_ERR_BAD_FLAG, "In %s: Offset Circle Radius must be greater than Offset Distance : %d");
    // Only the test matters for the fillet radii: v is overwritten and dropped, and the relief
    // data keeps the texts.
    if (!positive(g_data.cp1_radius, &v)) refuse(__LINE__, KX_MODL_ERR_BAD_FLAG, "In %s: Invalid First Corner Fillet Radius value : %d");
    if (!positive(g_data.cp2_radius, &v)) refuse(__LINE__, KX_MODL_ERR_BAD_FLAG, "In %s: Invalid Second Corner Fillet Radius value : %d");
}

// The formable features and the state of each of their sub-features.
struct Formable {
    unsigned int feature = 0;
    // Sub-feature k has its words at 2k and 2k + 1, so three sub-features give six entries.
    std::vector<int> states;  // two words per sub-feature
};

// Lists the features in the host's order. One without sub-features is kept with empty states, so
// it is still laid flat and formed again with the others.
std::vector<Formable> formable_features() {
    int count = 0;
    unsigned int* features = nullptr;
    if (int code = SMRELIEF__get_formable_features(&count, &features)) raise_decoded(__LINE__, code);
    Held held(features);
    std::vector<Formable> out;
    for (int i = 0; i < count; ++i) {
        Formable f;
        f.feature = features[i];
        int n = 0;
        unsigned int* eids = nullptr;
        if (int code = SMDUTL_ask_formable_features(features[i], &n, &eids)) raise_decoded(__LINE__, code);
        Held subs(eids);
        for (int k = 0; k < n; ++k) {
            int state[2] = {0, 0};
            if (int code = SMDUTL_is_feature_formable(CM_ask_object_of_eid(eids[k]), state))
                raise_decoded(__LINE__, code);
            f.states.insert(f.states.end(), {state[0], state[1]});
        }
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace

// Runs the checks alone, without making a relief. They work on the static data, so the caller's
// data is copied in and, with the corner points filled, copied back. A refusal raises before the
// copy back: the caller's data stays as it was, but the static data has already been replaced.
void kx::modl::check_smrelief_data(SMRELIEF_appl_data_t& data) {
    g_data = data;
    checks();
    data = g_data;
}

KXAPI int KX_MODL_create_smrelief(const smrelief_data* data) {
    return km::edit_frame(
        km::EditFrame{.opts = kx::acknowledging, .mark = km::marks::kCreateRelief},
        [&] {
            // Only what the copy cannot read is refused here; over-long
            // texts and a point off the plane are refused by their checks.
            int st = kx::check({{data != nullptr, 1}});
            if (st != 0) return st;
            // put() measures each text with strnlen, which must not be given a null pointer.
            for (const char* t : {data->cp1_radius, data->cp2_radius, data->offset_radius, data->offset_distance})
                if (!t) return static_cast<int>(KX_MODL_ERR_BAD_FLAG);
            return 0;
        },
        [&]() -> int {
            // Clears the corner points and texts of the previous call before anything is filled
            // in.
            g_data = SMRELIEF_appl_data_t{};
            g_data.base_face = data->base_face;
            for (int i = 0; i < 2; ++i) {
                g_data.cp1_edges[i] = data->cp1_edges[i];
                g_data.cp2_edges[i] = data->cp2_edges[i];
            }
            std::memcpy(g_data.offset_corner_point, data->offset_corner_point, sizeof g_data.offset_corner_point);
            put(g_data.cp1_radius, data->cp1_radius);
            put(g_data.cp2_radius, data->cp2_radius);
            put(g_data.offset_radius, data->offset_radius);
            put(g_data.offset_distance, data->offset_distance);
            // Must come before the unforming: the states recorded here are what the features are
            // formed again from at the end.
            const std::vector<Formable> formable = formable_features();
            std::vector<unsigned int> features;
            for (const Formable& f : formable) features.push_back(f.feature);
            SMRELIEF__unform_all(static_cast<int>(features.size()), features.data());
            // Runs while the features lie flat, as the corner edges are named in that state. It
            // also fills in the corner points, so it must precede the creation.
            checks();
            if (int code = SMRELIEF_create_smrelief(&g_data)) raise_decoded(__LINE__, code);
            // Forms the features again in the order they were listed, each with its recorded
            // states. The first failure ends the loop and is returned as the result of the call.
            for (const Formable& f : formable)
                if (int code = SMRELIEF__form_all(f.feature, f.states.data())) return code;
            return 0;
        });
}
