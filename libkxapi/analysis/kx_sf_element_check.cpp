// Element quality checks: the single measures of one element given by its
// node coordinates (the host's SFMC__ routines, host/apps/analysis/
// sf_check.h), the face angles of a tetrahedron built from the triangle's
// angle measure, and the check of a whole mesh against fixed limits per
// element kind. Every function stands on the analysis frame
// (kx_sf_internal.h).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/apps/analysis/sf_check.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "kx_core.h"
#include "kx_sf.h"
#include "libkxapi/analysis/kx_sf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

namespace {

constexpr const char* kElementCheckModule = "kx_sf_element_check";
// The lines the host's log shows for the two failures that end a check.
constexpr int kAskElementLine = 1096;
constexpr int kLocateNodesLine = 1108;

// The points of one element as the host takes them: at most
// KX_SF_MC_MAX_POINTS.
struct CheckPoints {
    double p[KX_SF_MC_MAX_POINTS][3] = {};
};

// Copies the caller's points into the buffer; 1765011 for more than the
// buffer holds. Null points (or none) are handed on as null, for the host
// to refuse.
int check_copy_points(double points[][3], int n, CheckPoints& buffer, const double (*&handed)[3]) {
    if (n > KX_SF_MC_MAX_POINTS) return kx::sf::kInvalidInput;
    handed = nullptr;
    if (points == nullptr) return 0;
    if (n > 0) std::memcpy(buffer.p, points, static_cast<std::size_t>(n) * sizeof buffer.p[0]);
    handed = buffer.p;
    return 0;
}

using SingleMeasure = int (*)(int, const double[][3], int, int, double, double*, int*);

// A single measure through the frame: the points copied, then the host.
int check_single_measure(SingleMeasure measure, int type, double points[][3], int n, int mode, double limit,
                         double* value, int* flag) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        CheckPoints buffer;
        const double(*handed)[3] = nullptr;
        if (const int st = check_copy_points(points, n, buffer, handed)) return st;
        return measure(type, handed, n, mode, limit, value, flag);
    });
}

// The 5% rule: a value beyond its limit fails only when it lies more than
// 5% of the limit beyond it (a rounding's worth of the limit counts as
// at it, so that a value of exactly 5% passes).
constexpr double kCheckMargin = 0.05;
constexpr double kCheckRounding = 1e-9;
bool check_beyond_margin(double value, double limit) {
    return std::abs((value - limit) / limit) > kCheckMargin + kCheckRounding;
}

}  // namespace

KXAPI int KX_SF_mc_aspect_ratio(int element_type, double points[][3], int n, int mode, double limit, double* value,
                                int* flag) {
    return check_single_measure(SFMC__aspect_ratio, element_type, points, n, mode, limit, value, flag);
}

KXAPI int KX_SF_mc_warp(int element_type, double points[][3], int n, int mode, double limit, double* value, int* flag) {
    return check_single_measure(SFMC__warp, element_type, points, n, mode, limit, value, flag);
}

KXAPI int KX_SF_mc_skew(int element_type, double points[][3], int n, int mode, double limit, double* value, int* flag) {
    return check_single_measure(SFMC__skew, element_type, points, n, mode, limit, value, flag);
}

KXAPI int KX_SF_mc_taper(int element_type, double points[][3], int n, int mode, double limit, double* value,
                         int* flag) {
    return check_single_measure(SFMC__taper, element_type, points, n, mode, limit, value, flag);
}

KXAPI int KX_SF_mc_twist(int element_type, double points[][3], int n, int mode, double limit, double* value,
                         int* flag) {
    return check_single_measure(SFMC__twist, element_type, points, n, mode, limit, value, flag);
}

KXAPI int KX_SF_mc_jacobian_ratio(int element_type, double points[][3], int n, int mode, double limit, double* value,
                                  int* flag) {
    return check_single_measure(SFMC__jacobian_ratio, element_type, points, n, mode, limit, value, flag);
}

KXAPI int KX_SF_mc_jacobian_zero(int element_type, double points[][3], int n, int mode, double limit, double* value,
                                 int* flag) {
    return check_single_measure(SFMC__jacobian, element_type, points, n, mode, limit, value, flag);
}

KXAPI int KX_SF_mc_2d_angle(int element_type, double points[][3], int n, int mode, double min_angle, double max_angle,
                            double* smallest, double* largest, int* min_flag, int* max_flag) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        CheckPoints buffer;
        const double(*handed)[3] = nullptr;
        if (const int st = check_copy_points(points, n, buffer, handed)) return st;
        return SFMC__internal_angle(element_type, handed, n, mode, min_angle, max_angle, smallest, largest, min_flag,
                                    max_flag);
    });
}

namespace {

// The tetrahedron's faces as corner triples, each turning outward: the
// three that meet at the first corner, then the one opposite it.
constexpr int kTetraFaces[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};

int check_tetra_angles(double points[][3], int n, int mode, double min_angle, double max_angle, double* smallest,
                       double* largest, int* min_flag, int* max_flag) {
    // Four corners are needed and the buffer holds KX_SF_MC_MAX_POINTS.
    if (points == nullptr || n < 4 || n > KX_SF_MC_MAX_POINTS) return kx::sf::kInvalidInput;
    if (!smallest || !largest || !min_flag || !max_flag) return kx::sf::kInvalidInput;
    *smallest = 180.0;
    *largest = 0.0;
    int min_failures = 0, max_failures = 0, status = 0;
    for (const auto& face : kTetraFaces) {
        double corners[3][3];
        for (int k = 0; k < 3; ++k) std::memcpy(corners[k], points[face[k]], sizeof corners[k]);
        double low = 0, high = 0;
        int low_flag = 0, high_flag = 0;
        const int st =
            SFMC__internal_angle(10, corners, 3, mode, min_angle, max_angle, &low, &high, &low_flag, &high_flag);
        if (st != 0) {
            // The other faces are still measured; the first failure is the
            // status.
            if (status == 0) status = st;
            continue;
        }
        *smallest = std::min(*smallest, low);
        *largest = std::max(*largest, high);
        if (low < min_angle && check_beyond_margin(low, min_angle)) ++min_failures;
        if (high > max_angle && check_beyond_margin(high, max_angle)) ++max_failures;
    }
    *min_flag = min_failures > 0 ? 1 : 0;
    *max_flag = max_failures > 0 ? 1 : 0;
    return status;
}

}  // namespace

KXAPI int KX_SF_mc_tetra_angle(double points[][3], int n, int mode, double min_angle, double max_angle,
                               double* smallest, double* largest, int* min_flag, int* max_flag) {
    return kx::sf::run(kx::sf::full, [&]() -> int {
        CheckPoints buffer;
        if (points == nullptr || n < 4 || n > KX_SF_MC_MAX_POINTS) return kx::sf::kInvalidInput;
        std::memcpy(buffer.p, points, static_cast<std::size_t>(n) * sizeof buffer.p[0]);
        return check_tetra_angles(buffer.p, n, mode, min_angle, max_angle, smallest, largest, min_flag, max_flag);
    });
}

namespace {

// The limits of an element kind in the mesh check.
struct CheckLimits {
    enum Kind { triangle, quadrilateral, tetrahedron } kind;
    double min_angle, max_angle;
    double aspect_ratio;
    double jacobian_ratio;
};
constexpr CheckLimits kTriangleLimits{CheckLimits::triangle, 20.0, 120.0, 5.0, 2.5};
constexpr CheckLimits kQuadrilateralLimits{CheckLimits::quadrilateral, 45.0, 135.0, 5.0, 2.5};
constexpr CheckLimits kTetrahedronLimits{CheckLimits::tetrahedron, 20.0, 120.0, 20.0, 10.0};
constexpr double kCheckSkewLimit = 60.0;
constexpr double kCheckWarpLimit = 5.0;
constexpr double kCheckTaperLimit = 0.5;
constexpr double kCheckZeroJacobianLimit = 0.0;

// The limits of an element type; null for a type the check has none for.
const CheckLimits* check_limits_of(int type) {
    switch (type) {
        case 10:
        case 12: return &kTriangleLimits;
        case 9:
        case 11: return &kQuadrilateralLimits;
        case 13:
        case 14: return &kTetrahedronLimits;
        default: return nullptr;
    }
}

// The skew test compares relatively: beyond the limit by more than 5% of
// it (a limit of no size: the value against 0.05).
bool check_skew_fails(double skew, double limit) {
    if (std::abs(limit) <= 1e-10) return skew > kCheckMargin;
    return skew > limit && check_beyond_margin(skew, limit);
}

// The result of one check: its status noted (the first non-zero one is the
// check's result; each has its message looked up), and whether it failed.
class CheckRun {
public:
    bool take(int st, bool failed) {
        if (st != 0) {
            char message[KX_MESSAGE_BUFSIZE];
            KX_get_fail_message(st, message);
            if (status_ == 0) status_ = st;
            return false;
        }
        return failed;
    }
    int status() const { return status_; }

private:
    int status_ = 0;
};

// The checks of one element; true when it fails at least one.
bool check_one_element(const CheckLimits& lim, int type, double points[][3], int n, CheckRun& run) {
    bool failed = false;
    double v = 0, w = 0;
    int f = 0, g = 0;
    switch (lim.kind) {
        case CheckLimits::triangle:
        case CheckLimits::quadrilateral:
            failed |= run.take(KX_SF_mc_2d_angle(type, points, n, 0, lim.min_angle, lim.max_angle, &v, &w, &f, &g),
                               f != 0 || g != 0);
            break;
        case CheckLimits::tetrahedron:
            failed |= run.take(KX_SF_mc_tetra_angle(points, n, 0, lim.min_angle, lim.max_angle, &v, &w, &f, &g),
                               f == 1 || g == 1);
            break;
    }
    if (lim.kind == CheckLimits::quadrilateral) {
        v = 0;
        failed |=
            run.take(KX_SF_mc_skew(type, points, n, 0, kCheckSkewLimit, &v, &f), check_skew_fails(v, kCheckSkewLimit));
        f = 0;
        failed |= run.take(KX_SF_mc_warp(type, points, n, 0, kCheckWarpLimit, &v, &f), f != 0);
        f = 0;
        failed |= run.take(KX_SF_mc_taper(type, points, n, 0, kCheckTaperLimit, &v, &f), f != 0);
    }
    f = 0;
    failed |= run.take(KX_SF_mc_aspect_ratio(type, points, n, 0, lim.aspect_ratio, &v, &f), f != 0);
    f = 0;
    failed |= run.take(KX_SF_mc_jacobian_ratio(type, points, n, 0, lim.jacobian_ratio, &v, &f), f != 0);
    f = 0;
    failed |= run.take(KX_SF_mc_jacobian_zero(type, points, n, 0, kCheckZeroJacobianLimit, &v, &f), f != 0);
    return failed;
}

int check_mesh(tag mesh, int* failed) {
    if (!failed) return kx::sf::kInvalidInput;
    // The counts are asked as the check has always asked them and not used
    // further; a count that fails (another object than a mesh or recipe, a
    // host error) ends the check with its status, the count not written.
    int n_nodes = 0, n_elements = 0;
    if (const int st = KX_SF_count_nodes(mesh, &n_nodes)) return st;
    if (const int st = KX_SF_count_elements(mesh, &n_elements)) return st;
    int count = 0;
    tag* list = nullptr;
    if (const int st = KX_SF_locate_element(mesh, &count, &list)) return st;
    const kx::host_ptr<tag> elements(list);
    *failed = 0;
    CheckRun run;
    for (int i = 0; i < count; ++i) {
        int id = 0, type = 0;
        tag owner = NULL_TAG;
        if (const int st = KX_SF_ask_element(elements.get()[i], 0, &id, &owner, &type))
            ERROR_raise(kElementCheckModule, kAskElementLine, st, "Failed to ask element");
        const CheckLimits* lim = check_limits_of(type);
        if (!lim) continue;  // a kind the check has no limits for
        int n = 0;
        tag* node_list = nullptr;
        if (const int st = KX_SF_locate_nodes_on_element(elements.get()[i], &n, &node_list))
            ERROR_raise(kElementCheckModule, kLocateNodesLine, st, "Failed to locate node on element");
        const kx::host_ptr<tag> nodes(node_list);
        double points[KX_SF_MC_MAX_POINTS][3] = {};
        for (int k = 0; k < std::min(n, KX_SF_MC_MAX_POINTS); ++k) {
            int node_id = 0;
            tag node_mesh = NULL_TAG;
            if (const int st = KX_SF_ask_node(nodes.get()[k], 0, &node_id, &node_mesh, points[k]))
                ERROR_raise(kElementCheckModule, kLocateNodesLine, st, "Failed to locate node on element");
        }
        if (check_one_element(*lim, type, points, n, run)) ++*failed;
    }
    return run.status();
}

}  // namespace

KXAPI int KX_SF_mc_element_check(tag mesh, int* failed) {
    return kx::sf::run(kx::sf::full, [&] { return check_mesh(mesh, failed); });
}
