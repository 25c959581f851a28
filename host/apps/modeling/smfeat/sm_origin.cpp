// The origin of a sheet-metal form from two edges of its placement face,
// and the faces a form runs between (sm_origin.h).
#include "host/apps/modeling/smfeat/sm_origin.h"

#include <cmath>

#include "host/apps/modeling/smfeat/smhole.h"
#include "host/base/hook.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"

namespace {

using tag_t = unsigned int;

constexpr double kTol = 1e-7;
// How far inside the face's plane and the plate a point is tried.
constexpr double kProbe = 1e-3;

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross(const double* a, const double* b, double* c) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

int where_in(int body, const double p[3], const double normal[3]) {
    const double q[3] = {p[0] - kProbe * normal[0], p[1] - kProbe * normal[1], p[2] - kProbe * normal[2]};
    int where = 0;
    ZQ_BODY_ask_containment(body, q, &where);
    return where;
}

// An edge's line moved into the face by the distance: a point and the
// unit direction; false for an edge that is no line in the plane.
bool moved_line(int body, int edge, const double plane_point[3], const double normal[3], double distance,
                double point[3], double dir[3]) {
    int type = 0;
    double p[3], r = 0;
    ZQ_EDGE_ask_curve_data(edge, &type, p, dir, &r);
    if (type != ZQ_CURVE_LINE) return false;
    const double n = std::sqrt(dot(dir, dir));
    if (!(n > kTol)) return false;
    for (int i = 0; i < 3; ++i) dir[i] /= n;
    const double off[3] = {p[0] - plane_point[0], p[1] - plane_point[1], p[2] - plane_point[2]};
    if (std::fabs(dot(dir, normal)) > 1e-9 || std::fabs(dot(off, normal)) > 1e-6) return false;
    double interval[2] = {0, 0}, at[9], across[3];
    ZQ_CURVE_ask_interval(edge, interval);
    cross(normal, dir, across);
    // Across the edge into the face: the side where the plate is, tried
    // at a few points of the edge (a form may have notched it at one).
    double sign = 0;
    for (double fraction : {0.5, 0.25, 0.75, 0.1, 0.9}) {
        ZQ_EDGE_eval(edge, interval[0] + fraction * (interval[1] - interval[0]), 0, at);
        for (double side : {1.0, -1.0}) {
            const double probe[3] = {at[0] + side * kProbe * across[0], at[1] + side * kProbe * across[1],
                                     at[2] + side * kProbe * across[2]};
            if (sign == 0 && where_in(body, probe, normal) == ZQ_INSIDE) sign = side;
        }
        if (sign != 0) break;
    }
    if (sign == 0) return false;
    for (int i = 0; i < 3; ++i) point[i] = at[i] + sign * distance * across[i];
    return true;
}

}  // namespace

namespace host::smfeat {

int origin_of(int body, int face, int edge_1, int edge_2, double distance_1, double distance_2, double origin[3],
              bool on_face) {
    int type = 0, sense = 0;
    double plane[3], normal[3], r1 = 0, r2 = 0;
    ZQ_FACE_ask_data(face, &type, plane, normal, &r1, &r2, &sense);
    if (type != ZQ_SURF_PLANE) return 5;
    for (double& c : normal) c *= sense;
    double p1[3], d1[3], p2[3], d2[3];
    if (!moved_line(body, edge_1, plane, normal, distance_1, p1, d1) ||
        !moved_line(body, edge_2, plane, normal, distance_2, p2, d2))
        return 4;
    double c[3];
    cross(d1, d2, c);
    const double s = dot(c, normal);
    if (std::fabs(s) < 1e-9) return 3;
    // p1 + t d1 = p2 + u d2: t = ((p2 - p1) x d2) . n / ((d1 x d2) . n).
    const double w[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    double wd[3];
    cross(w, d2, wd);
    const double t = dot(wd, normal) / s;
    double x[3];
    for (int i = 0; i < 3; ++i) x[i] = p1[i] + t * d1[i];
    int where = on_face ? where_in(body, x, normal) : ZQ_INSIDE;
    if (where == ZQ_OUTSIDE) {
        // Off the material but within the face's box: inside a hole of the
        // face (one the form itself made, say).
        double box[6];
        ZQ_TOPOL_find_box(face, box);
        for (int i = 0; i < 3; ++i)
            if (x[i] < box[i] - 1e-6 || x[i] > box[i + 3] + 1e-6) return 6;
        where = 0;
    }
    for (int i = 0; i < 3; ++i) origin[i] = x[i];
    // On the boundary the probe just inside the face's plane lies on a
    // side face of the plate.
    return where == ZQ_INSIDE ? 0 : where == ZQ_ON ? 1 : 2;
}

}  // namespace host::smfeat

extern "C" {

int SMDF_calculate_origin(unsigned int face_ref, unsigned int edge_ref_1, unsigned int edge_ref_2, double distance_1,
                          double distance_2, double origin[3]) {
    auto call = HOST_ENTRY(face_ref, edge_ref_1, edge_ref_2, origin);
    int status;
    if (call.status(status)) return status;
    call.need(origin, "the origin output");
    const tag_t face = FREF_ask_face_of_fref(face_ref);
    const tag_t e1 = EREF_ask_edge_of_eref(edge_ref_1), e2 = EREF_ask_edge_of_eref(edge_ref_2);
    const int f = face ? ES_solid_ask_fermalith_tag(face) : 0;
    const int k1 = e1 ? ES_solid_ask_fermalith_tag(e1) : 0, k2 = e2 ? ES_solid_ask_fermalith_tag(e2) : 0;
    if (f == 0 || k1 == 0 || k2 == 0) return 7;
    int body = 0;
    ZQ_ENTITY_ask_body(f, &body);
    if (!std::isfinite(distance_1) || !std::isfinite(distance_2)) return 6;
    return host::smfeat::origin_of(body, f, k1, k2, distance_1, distance_2, origin, true);
}

int SMDF_find_next_through_faces(unsigned int from, unsigned int* placement, unsigned int* through,
                                 unsigned int* entry_face, unsigned int* exit_face) {
    auto call = HOST_ENTRY(from, placement, through, entry_face);
    int status;
    if (call.status(status)) return status;
    call.need(placement, "the placement output");
    call.need(through, "the through reference");
    call.need(entry_face, "the entry face output");
    call.need(exit_face, "the exit face output");
    const tag_t face = FREF_ask_face_of_fref(from), stop = FREF_ask_face_of_fref(*through);
    if (face == 0 || stop == 0 || face == stop || ES_solid_ask_body(face) != ES_solid_ask_body(stop))
        return SMDF_ERR_THROUGH_FACE;
    int type = 0, sense = 0;
    double p[3], n[3], r1 = 0, r2 = 0;
    ZQ_FACE_ask_data(ES_solid_ask_fermalith_tag(stop), &type, p, n, &r1, &r2, &sense);
    if (type != ZQ_SURF_PLANE) return SMDF_ERR_THROUGH_FACE;
    *placement = from;
    *entry_face = face;
    *exit_face = stop;
    return 0;
}

}  // extern "C"
