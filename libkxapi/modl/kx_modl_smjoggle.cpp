// Sheet-metal joggles: the caller's record copied into the static joggle
// data (with the defaults of the part's units for the texts left out), the
// faces, edges, line or points checked, the normal oriented by the side
// point, and the host's joggle made. The export makes no initialisation
// check of its own, sets a mark without a name, and raises a failure again
// to the caller's own error frame after rolling the model back.
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kx_codes.h"
#include "kx_modl_smfeat.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/modl/kx_modl_smjoggle.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

#include "host/apps/modeling/smfeat/smfeat.h"
#include "host/base/services/error.h"
#include "host/kernel/curves/kernel_surfaces.h"
#include "host/kernel/curves/splines.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/numeric/evc.h"
#include "host/numeric/linalg.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

#include "host/apps/modeling/datum/datum_features.h"

namespace {

namespace km = kx::modl;
constexpr const char* kModule = "kx_modl_smjoggle";
constexpr double kSmall = 1e-10;
constexpr double kFaceTolerance = 0.001;
constexpr double kLineTolerance = 0.0001;
enum { A, B, C, D, E, F, G };

// The unit defaults of slots A to F: millimetre parts (0), inch parts (1).
constexpr const char* kDefaults[2][6] = {{"8.8900", "3.3020", "3.3020", "1.6002", "10.9200", "6.350"},
                                         {"0.3500", "0.1300", "0.1300", "0.0630", "0.4300", "0.2500"}};

SMJOGGLE_appl_data_t make_initial() {
    SMJOGGLE_appl_data_t d{};
    const char* first[7] = {"0.1300", "0.1300", "0.1300", "0.6300", "0.3500", "0.2500", " "};
    for (int i = 0; i < 7; ++i) std::strcpy(d.expression[i], first[i]);
    return d;
}
// The joggle data of the library and the units of the previous call; both
// persist between calls (a fresh process starts them again).
SMJOGGLE_appl_data_t g_data = make_initial();
int g_units = 2;
const kx::session_member registered{"smjoggle", 90, nullptr, [] {
                                        g_data = make_initial();
                                        g_units = 2;
                                    }};

[[noreturn]] void raise(int line, int code) { ERROR_raise(kModule, line, code, "%s", ERROR_decode(code)); }

void put(char (&slot)[SMFEAT_TEXT_CHARS], const char* text) {
    std::strncpy(slot, text, SMFEAT_TEXT_CHARS - 1);
    slot[SMFEAT_TEXT_CHARS - 1] = '\0';
}

void reset() {
    SMJOGGLE_appl_data_t& d = g_data;
    d.base_face = d.face1 = d.face2 = 0;
    d.spare0 = d.spare1 = d.spare3 = d.spare5 = 0;
    d.inxn_curve1 = d.inxn_curve2 = 0;
    d.edge1 = d.edge2 = 0;
    std::memset(d.points, 0, sizeof d.points);
    d.point_count = 0;
    d.joggle_line = 0;
    d.reverse_side = 0;
    std::memset(d.normal, 0, sizeof d.normal);
    d.keep_defaults = d.use_second_edge = 0;
    d.flag = 0;
    const int units = PART_ask_units(CONTEXT_ask_work_part());
    if (units != g_units && (units == 0 || units == 1))
        for (int i = A; i <= F; ++i) put(d.expression[i], kDefaults[units][i]);
    g_units = units;
}

// A check routine's frame: a failure inside (its own code, or the host's
// error) is raised again with the code's decoded text; the temporary
// objects are deleted on the way out, also after a failure.
struct Temporaries {
    std::vector<tag> objects;
    ~Temporaries() {
        for (tag t : objects) kx::release([&] { SMDF_delete_jq_tag(t); });
    }
};

template <class F>
void checked(F&& f) {
    Temporaries temps;
    const int code = f(temps);
    if (code != 0) raise(__LINE__, code);
}

double distance(tag a, tag b) {
    double d = 0;
    if (int code = SMBRACKET_get_min_distance(a, b, &d)) raise(__LINE__, code);
    return d;
}

void free_faces(unsigned int* p) { SMDF_free(p); }
using HeldFaces = kx::held<unsigned int, free_faces>;

struct Results {
    int count = 0;
    INT_result_t* r = nullptr;
    ~Results() {
        if (r) kx::release([&] { SMDF_free(r); });
    }
};

void face_checks() {
    checked([](Temporaries& temps) {
        for (int i = 0; i < 2; ++i) {
            const tag face = i == 0 ? g_data.face1 : g_data.face2;
            Results res;
            INT_face_face(g_data.base_face, face, kFaceTolerance, &res.count, &res.r);
            for (int k = 1; k < res.count; ++k) temps.objects.push_back(res.r[k].object);
            if (res.count == 0) return static_cast<int>(KX_MODL_ERR_JOGGLE_FACES);
            if (res.r[0].kind != INT_KIND_CURVE) {
                temps.objects.push_back(res.r[0].object);
                return static_cast<int>(KX_MODL_ERR_JOGGLE_FACES);
            }
            (i == 0 ? g_data.inxn_curve1 : g_data.inxn_curve2) = res.r[0].object;
        }
        Results res;
        INT_face_face(g_data.face1, g_data.face2, kFaceTolerance, &res.count, &res.r);
        for (int k = 0; k < res.count; ++k) temps.objects.push_back(res.r[k].object);
        return res.count > 0 ? static_cast<int>(KX_MODL_ERR_JOGGLE_FACES) : 0;
    });
}

// An edge crosses the base face once, in a point.
bool crosses_once(tag edge, Temporaries& temps) {
    Results res;
    INT_face_edge(g_data.base_face, edge, kFaceTolerance, &res.count, &res.r);
    for (int k = 0; k < res.count; ++k) temps.objects.push_back(res.r[k].object);
    return res.count == 1 && res.r[0].kind != INT_KIND_CURVE;
}

void edge_checks() {
    checked([](Temporaries& temps) {
        if (!crosses_once(g_data.edge1, temps)) return static_cast<int>(KX_MODL_ERR_JOGGLE_EDGE);
        if (g_data.edge2 != NULL_TAG && g_data.use_second_edge == 1) {
            int n = 0;
            unsigned int* faces = nullptr;
            PX_edge_ask_faces_sm(g_data.edge2, &n, &faces);
            HeldFaces held(faces);
            bool on_face1 = false;
            for (int i = 0; i < n; ++i) on_face1 = on_face1 || faces[i] == g_data.face1;
            if (on_face1 || !crosses_once(g_data.edge2, temps)) return static_cast<int>(KX_MODL_ERR_BAD_FLAG);
        }
        return 0;
    });
}

tag base_plane() {
    double mid[3], normal[3];
    int reversed = 0;
    PX_ask_face_normal_at_midpoint(g_data.base_face, mid, normal, &reversed);
    if (reversed)
        for (double& x : normal) x = -x;
    double matrix[9];
    MTX3_init_z(normal, matrix);
    tag plane = NULL_TAG;
    ES_create_plane(mid, matrix, &plane);
    return plane;
}

double point_distance(const double p[3], tag object, Temporaries& temps) {
    tag point = NULL_TAG;
    ES_create_point(p, &point);
    temps.objects.push_back(point);
    return distance(point, object);
}

double value_of(const char* text) {
    double v = 0;
    if (EXP_ask_value_of_exp_str(CONTEXT_ask_work_part(), text, &v) != 0 || !std::isfinite(v))
        raise(__LINE__, KX_MODL_ERR_BAD_FLAG);
    return v;
}

void line_checks() {
    checked([](Temporaries& temps) {
        const tag plane = base_plane();
        temps.objects.push_back(plane);
        if (g_data.point_count == 0) {
            tag line = g_data.joggle_line;
            if (ES_solid_is_a_edge(line)) {
                int error = 0;
                tag curve = NULL_TAG;
                pxedcu_(&line, &curve, &error);
                if (error != 0) pxerr_(&error);
                temps.objects.push_back(curve);
                line = curve;
            }
            for (tag face : {g_data.face1, g_data.face2}) {
                Results res;
                INT_object_object(line, face, kLineTolerance, &res.count, &res.r);
                for (int k = 0; k < res.count; ++k) temps.objects.push_back(res.r[k].object);
                if (res.count > 0) return static_cast<int>(KX_MODL_ERR_BAD_FLAG);
            }
            const unsigned int ev = EVC_initialize(line);
            double range[2], ends[2][3];
            EVC_ask_curve_limits(ev, range);
            EVC_evaluate(ev, 0, range[0], ends[0], nullptr);
            EVC_evaluate(ev, 0, range[1], ends[1], nullptr);
            EVC_free(ev);
            for (const double* p : {ends[0], ends[1]})
                if (std::fabs(point_distance(p, plane, temps)) > kSmall) return static_cast<int>(KX_MODL_ERR_BAD_FLAG);
        } else if (g_data.point_count > 0) {
            const double a = value_of(g_data.expression[A]);
            for (int i = 0; i < g_data.point_count && i < 2; ++i)
                if (std::fabs(point_distance(g_data.points[i], plane, temps)) > kSmall)
                    return static_cast<int>(KX_MODL_ERR_JOGGLE_POINTS);
            if (g_data.point_count == 2) {
                double d2 = 0;
                for (int k = 0; k < 3; ++k) d2 += std::pow(g_data.points[0][k] - g_data.points[1][k], 2);
                if (std::sqrt(d2) < 2 * a + kSmall) return static_cast<int>(KX_MODL_ERR_BAD_FLAG);
            }
        }
        return 0;
    });
}

void clearance_checks() {
    checked([](Temporaries& temps) {
        for (int side = 0; side < 2; ++side) {
            const double b = value_of(g_data.expression[B]), c = value_of(g_data.expression[C]);
            const double v = side == 0 ? b : c;
            const double clearance = v + 0.1 * v;
            const tag curve = side == 0 ? g_data.inxn_curve1 : g_data.inxn_curve2;
            if (g_data.point_count < 1) {
                tag line = g_data.joggle_line;
                if (line == NULL_TAG) continue;
                if (distance(curve, line) < clearance - kSmall) return static_cast<int>(KX_MODL_ERR_BAD_FLAG);
            } else {
                for (int i = 0; i < g_data.point_count && i < 2; ++i)
                    if (point_distance(g_data.points[i], curve, temps) < clearance - kSmall)
                        return static_cast<int>(KX_MODL_ERR_JOGGLE_POINTS);
            }
        }
        return 0;
    });
}

// The slots past the bends, which the host reads: D (the sheet's
// thickness), E (the least flat beyond the joggle) and, without a second
// edge, F (the least width along the line) are values above 1e-10; G, when
// not blank, the bends' angle in degrees, above 1e-10 and at most 90.
void slot_checks() {
    checked([](Temporaries&) {
        const auto above = [](const char* text) { return value_of(text) > kSmall; };
        if (!above(g_data.expression[D]) || !above(g_data.expression[E]) ||
            (g_data.use_second_edge == 0 && !above(g_data.expression[F])))
            return static_cast<int>(KX_MODL_ERR_BAD_FLAG);
        const std::string g = g_data.expression[G];
        if (g.find_first_not_of(" \t") != std::string::npos) {
            const double angle = value_of(g.c_str());
            if (!(angle > kSmall) || angle > 90) return static_cast<int>(KX_MODL_ERR_BAD_FLAG);
        }
        return 0;
    });
}

// The caller's record into the data: 0, or 875179 for a text that is
// copied but null or longer than a slot holds (nothing copied then).
int take(const smjoggle_data& in) {
    const auto fits = [](const char* text) { return text && strnlen(text, SMFEAT_TEXT_CHARS) < SMFEAT_TEXT_CHARS; };
    const bool own = in.keep_defaults == 0, own_f = own && in.use_second_edge == 0;
    if ((in.expression_a && !fits(in.expression_a)) || !fits(in.expression_d) || !fits(in.expression_e) ||
        (own && (!fits(in.expression_b) || !fits(in.expression_c))) || (own_f && !fits(in.expression_f)) ||
        (in.expression_g && !fits(in.expression_g)))
        return KX_MODL_ERR_BAD_FLAG;
    g_data.base_face = in.base_face;
    g_data.face1 = in.face1;
    g_data.face2 = in.face2;
    g_data.edge1 = in.edge1;
    g_data.edge2 = in.edge2;
    g_data.joggle_line = in.joggle_line;
    g_data.point_count = in.point_count;
    std::memcpy(g_data.points, in.points, sizeof g_data.points);
    g_data.reverse_side = static_cast<unsigned char>(in.reverse_side);
    if (in.expression_a) put(g_data.expression[A], in.expression_a);
    put(g_data.expression[D], in.expression_d);
    put(g_data.expression[E], in.expression_e);
    g_data.keep_defaults = static_cast<unsigned char>(in.keep_defaults);
    g_data.use_second_edge = static_cast<unsigned char>(in.use_second_edge);
    if (in.keep_defaults == 0) {
        put(g_data.expression[B], in.expression_b);
        put(g_data.expression[C], in.expression_c);
        if (in.use_second_edge == 0) put(g_data.expression[F], in.expression_f);
    }
    if (in.expression_g) put(g_data.expression[G], in.expression_g);
    return 0;
}

}  // namespace

std::array<std::string, 7> kx::modl::joggle_slots() {
    std::array<std::string, 7> out;
    for (int i = A; i <= G; ++i) out[static_cast<std::size_t>(i)] = g_data.expression[i];
    return out;
}

KXAPI int KX_MODL_create_smjoggle(const smjoggle_data* data, tag* body) {
    // What the caller got wrong is answered, not raised: only a failure of
    // the joggle itself goes on to the caller's frame. The body output may
    // be null.
    if (body) *body = NULL_TAG;
    if (!kx::session_open()) return KX_ERR_NOT_INITIALIZED;
    if (!data) return KX_ERR_BAD_PARAM_1;
    return kx::guarded([&] {
        const int st = kx::frame(kx::no_check, [&]() -> int {
            reset();
            if (body) *body = NULL_TAG;
            if (!data) return static_cast<int>(KX_ERR_BAD_PARAM_1);
            if (int st = take(*data)) return st;
            return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = km::marks::kNone, .need_mark = true}, [&] {
                SMJOGGLE_init_error_table();
                face_checks();
                edge_checks();
                line_checks();
                clearance_checks();
                slot_checks();
                double mid[3], normal[3];
                PX_face_ask_normal_at_midpoint(g_data.base_face, mid, normal);
                double d = 0;
                for (int k = 0; k < 3; ++k) d += (data->side_point[k] - mid[k]) * normal[k];
                const bool flip = g_data.reverse_side == 0 ? d < -kSmall : d > kSmall;
                for (int k = 0; k < 3; ++k) g_data.normal[k] = flip ? -normal[k] : normal[k];
                unsigned int record = 0;
                if (int code = SMJOGGLE__main(&g_data, mid, data->side_point, data->reference_xyz, &record))
                    raise(__LINE__, code);
                const tag made = FREC_ask_body_eid(record);
                if (body) *body = made;
                return 0;
            });
        });
        // The failure goes on to the caller's own frame.
        if (st != 0) ERROR_raise(kModule, __LINE__, st, "%s", ERROR_decode(st));
        return 0;
    });
}
