// Reparameterised sheets: a B-surface sheet through curves or over a face,
// bounded by boundary faces (geomq.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/apps/modeling/geomq/geomq.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/face_point.h"
#include "host/kernel/ops/through_curves.h"
#include "host/kernel/ops/trimmed_sheets.h"
#include "host/numeric/evc.h"

namespace {

constexpr int kNoSurface = 1, kOutsideBoundary = 2, kCrossCurveOff = 3;

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Points row by row, u fastest: `rows` rows of `per_row` points.
struct Grid {
    int per_row = 0, rows = 0;
    std::vector<double> points;
    // The same points with u and v exchanged (the normal turned over).
    Grid transposed() const {
        Grid t{rows, per_row, std::vector<double>(points.size())};
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < per_row; ++c)
                std::memcpy(&t.points[3 * static_cast<std::size_t>(c * rows + r)],
                            &points[3 * static_cast<std::size_t>(r * per_row + c)], 3 * sizeof(double));
        return t;
    }
};

Grid through_curves(int n, const unsigned int* evaluators, int per_curve) {
    Grid g{per_curve, n, {}};
    for (int i = 0; i < n; ++i) {
        double lim[2];
        EVC_ask_curve_limits(evaluators[i], lim);
        for (int k = 0; k < per_curve; ++k) {
            double p[3];
            EVC_evaluate(evaluators[i], 0, lim[0] + (lim[1] - lim[0]) * k / (per_curve - 1), p, nullptr);
            g.points.insert(g.points.end(), p, p + 3);
        }
    }
    return g;
}

Grid over_face(int face, int per_side) {
    double box[4];
    ZQ_FACE_ask_uv_box(face, box);
    Grid g{per_side, per_side, {}};
    for (int j = 0; j < per_side; ++j)
        for (int i = 0; i < per_side; ++i) {
            double out[18], n[3];
            ZQ_SURF_eval(face, box[0] + (box[1] - box[0]) * i / (per_side - 1),
                         box[2] + (box[3] - box[2]) * j / (per_side - 1), 0, out, n);
            g.points.insert(g.points.end(), out, out + 3);
        }
    return g;
}

int sheet_face(int sheet) {
    int* faces = nullptr;
    int n = 0;
    if (int code = KI_idcoen_sm(sheet, ZQ_CLASS_FACE, &faces, &n)) ERROR_raise("geomq", __LINE__, code, "");
    const int face = n > 0 ? faces[0] : 0;
    SM_free(faces);
    return face;
}

// The distance from p to the sheet's face.
double off_sheet(int sheet, const double p[3]) {
    double q[3], normal[3];
    if (!host::kernel::face_point_and_normal(sheet_face(sheet), p, q, normal)) return INFINITY;
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

}  // namespace

extern "C" void BSRF_reparam_face(int direction_mode, int source_mode, int zero, int per_curve, int n1,
                                  const unsigned int* curves1, int n2, const unsigned int* curves2, int face,
                                  const double direction[3], int n_bound, const int* bound,
                                  const double tolerances[4], int* body, int* word, int* status) {
    auto call = HOST_ENTRY(direction_mode, source_mode, n1, face);
    call.need(body, "the body output");
    call.need(word, "the word output");
    call.need(status, "the status output");
    call.need(tolerances, "the tolerances");
    *body = 0;
    *word = 0;
    *status = 0;
    if (call.status(*status)) return;
    if (n_bound < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "no boundary faces");
    call.need(bound, "the boundary faces");
    if (direction_mode == 0) call.need(direction, "the direction");
    Grid grid;
    if (source_mode == 0) {
        if (n1 < 2 || per_curve < 4) {
            *status = kNoSurface;
            return;
        }
        call.need(curves1, "the first curves");
        grid = through_curves(n1, curves1, per_curve);
    } else {
        grid = over_face(face, std::max(per_curve, 4));
    }
    // Through curves: the kernel's surface through the curves themselves
    // (each is a section edge of it as it is); over a face: through the
    // grid of its points. The sheet's normal runs with the direction asked
    // for: the sections taken the other way round, or the grid transposed.
    std::vector<const curve_struct*> records;
    for (int i = 0; source_mode == 0 && i < n1; ++i) records.push_back(host::evc::record(curves1[i]));
    const auto make = [&](bool turned) {
        int made = 0;
        if (source_mode != 0) {
            const Grid g = turned ? grid.transposed() : grid;
            ZQ_BODY_points_sheet(g.per_row, g.rows, g.points.data(), &made);
            return made;
        }
        std::vector<const curve_struct*> order = records;
        if (turned) std::reverse(order.begin(), order.end());
        ZQ_SKIN_through_records(static_cast<int>(order.size()), order.data(), 0, &made);
        return made;
    };
    int sheet = make(false);
    if (direction_mode == 0) {
        const std::size_t mid = 3 * static_cast<std::size_t>((grid.rows / 2) * grid.per_row + grid.per_row / 2);
        double q[3], normal[3];
        if (host::kernel::face_point_and_normal(sheet_face(sheet), &grid.points[mid], q, normal) &&
            dot(normal, direction) < 0) {
            ZQ_ENTITY_delete(sheet);
            sheet = make(true);
        }
    }
    // The cross curves lie on it.
    if (source_mode == 0 && n2 > 0) {
        call.need(curves2, "the second curves");
        for (int i = 0; i < n2; ++i) {
            double lim[2];
            EVC_ask_curve_limits(curves2[i], lim);
            for (int k = 0; k <= 8; ++k) {
                double p[3];
                EVC_evaluate(curves2[i], 0, lim[0] + (lim[1] - lim[0]) * k / 8, p, nullptr);
                if (off_sheet(sheet, p) > tolerances[1]) {
                    ZQ_ENTITY_delete(sheet);
                    *status = kCrossCurveOff;
                    return;
                }
            }
        }
    }
    // Bounded by the boundary faces: what lies over them is kept (the
    // faces' outline within the first tolerance of the sheet's edges is
    // taken as on them).
    int faces = 0;
    ZQ_BODY_trim_to_faces(sheet, n_bound, bound, tolerances[0], &faces);
    if (faces == 0) {
        ZQ_ENTITY_delete(sheet);
        *status = kOutsideBoundary;
        return;
    }
    *body = sheet;
    *word = faces;
}
