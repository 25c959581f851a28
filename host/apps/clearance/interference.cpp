// The geometric judgement of a pair (interference.h).
#include "host/apps/clearance/interference.h"

#include <algorithm>
#include <cmath>

#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/placed_pairs.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/occurrences.h"

namespace host::clearance {

// Finds how two bodies of a model lie to each other where they are placed. A body is first
// located, which gives its kernel body, its matrix, the axis-aligned box at its place and its
// volume. The box test can then rule out a pair that lies too far apart, and the judgement asks
// the kernel for the distance and, for bodies in contact, for the common volume. Both later steps
// read what the first one filled.
bool locate(unsigned int object, Located& out) {
    out = Located{};
    out.object = object;
    const host::occurrences::Place* place = host::occurrences::place_of(object);
    int kernel = 0;
    es7010_occ_(&object, &kernel);
    if (kernel == 0) return false;
    out.kernel = kernel;
    if (place)
        for (int i = 0; i < 3; ++i) {
            // The place keeps each axis as a run of three, the matrix as a column: rows[3] to
            // rows[5] land in matrix[1], [5] and [9].
            for (int j = 0; j < 3; ++j) out.matrix[4 * i + j] = place->rows[3 * j + i];
            out.matrix[4 * i + 3] = place->origin[i];
        }
    double b[6];
    ZQ_TOPOL_find_box(kernel, b);
    out.box = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    for (int c = 0; c < 8; ++c) {
        // The bits of c pick a corner: c = 5 takes maximum x, minimum y, maximum z. All eight are
        // mapped, since a rotation can make any of them the extreme.
        const double p[3] = {b[(c & 1) ? 3 : 0], b[(c & 2) ? 4 : 1], b[(c & 4) ? 5 : 2]};
        for (int i = 0; i < 3; ++i) {
            const double q = out.matrix[4 * i] * p[0] + out.matrix[4 * i + 1] * p[1] + out.matrix[4 * i + 2] * p[2] +
                             out.matrix[4 * i + 3];
            out.box[i] = std::min(out.box[i], q);
            out.box[i + 3] = std::max(out.box[i + 3], q);
        }
    }
    double props[ZQ_MP_COUNT];
    ZQ_BODY_ask_mass_props(kernel, props);
    out.volume = std::fabs(props[ZQ_MP_VOLUME]);
    return true;
}

bool boxes_meet(const Located& a, const Located& b, double zone) {
    const double grow = std::max(zone, 0.0) + kDistanceTolerance;
    for (int i = 0; i < 3; ++i)
        if (a.box[i] > b.box[i + 3] + grow || b.box[i] > a.box[i + 3] + grow) return false;
    return true;
}

Verdict judge(const Located& a, const Located& b, double zone, unsigned kinds, bool keep) {
    Verdict v;
    double p[3], q[3];
    ZQ_BODY_ask_placed_distance(a.kernel, a.matrix.data(), b.kernel, b.matrix.data(), &v.distance, p, q);
    v.point_1 = {p[0], p[1], p[2]};
    v.point_2 = {q[0], q[1], q[2]};
    auto sought = [kinds](Kind k) { return (kinds & (1u << k)) != 0; };
    if (v.distance > kDistanceTolerance) {
        if (v.distance < zone && sought(kSoft)) {
            v.kind = kSoft;
            v.count = 1;
        }
        return v;
    }
    double centre[3];
    int n = 0, ifail = 0;
    int* made = nullptr;
    ZQ_BODY_ask_placed_common(a.kernel, a.matrix.data(), b.kernel, b.matrix.data(), keep ? 1 : 0, &v.volume, &n,
                              centre, &made, &ifail);
    std::vector<int> solids(made, made + (made ? n : 0));
    if (made) SM_free(made);
    if (ifail != 0) {
        for (int s : solids) ZQ_ENTITY_delete(s);
        v.failure = ifail;
        return v;
    }
    Kind kind = kTouching;
    if (v.volume > kVolumeTolerance) {
        const double smaller = std::min(a.volume, b.volume);
        // Containment is a common volume that equals the smaller body's within 1e-7 of it: for
        // 5000 mm^3 within 0.0005. Under 1 mm^3 the margin stays at 1e-7.
        kind = std::fabs(v.volume - smaller) <= 1e-7 * std::max(smaller, 1.0) ? kContainment : kHard;
        v.point_1 = {centre[0], centre[1], centre[2]};
    }
    if (!sought(kind)) {
        for (int s : solids) ZQ_ENTITY_delete(s);
        return Verdict{kNone, 0, v.point_1, v.point_2, v.volume, v.distance, {}};
    }
    v.kind = kind;
    v.count = kind == kHard ? n : 1;
    v.kept = std::move(solids);
    return v;
}

}  // namespace host::clearance
