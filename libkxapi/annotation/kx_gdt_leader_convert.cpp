// Leaders of tolerancing annotations to and from the host's leaders.
#include "libkxapi/annotation/kx_gdt_leader_convert.h"

#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <utility>

#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/numeric/conics.h"
#include "host/store/entities/wcs.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

namespace kx::gdt {
namespace {

// Translates leaders in two independent directions between the caller's record and the host's
// settings. Going out, the record is checked, the spec is initialised and sized, the standard
// segments are made, and only then does the last segment get its origin point and terminator.
// Coming back, the settings are copied, the segment ends are asked from the host one segment at a
// time, and a local record is filled that reaches the caller in a single assignment. Errors are
// raised, so whatever is held midway is given back by guard objects.
constexpr const char* kModule = "kx_gdt_leader_convert";

// Where the gdt_ allocators take a block from: the points inside a host spec are transient, the
// points handed to the caller are persistent because they outlive the call.
constexpr int kPersistent = 0;
constexpr int kTransient = 1;

constexpr double kDegree = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;

using Point = double[3];

// A copy of a host leader's settings, released on every way out.
class SpecCopy {
public:
    // If LEADER_ask_spec raises, the object was never constructed and its destructor does not run,
    // so LEADER_free_spec only meets settings that were filled.
    explicit SpecCopy(tag leader) {
        LEADER_ask_spec(leader, &spec_);
        held_ = true;
    }
    // A second object with the same spec_ would free its blocks twice.
    SpecCopy(const SpecCopy&) = delete;
    SpecCopy& operator=(const SpecCopy&) = delete;
    ~SpecCopy() {
        if (held_) kx::release([this] { LEADER_free_spec(&spec_); });
    }
    const LEADER_spec_t& get() const { return spec_; }

private:
    LEADER_spec_t spec_{};
    bool held_ = false;
};

bool finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

void copy3(const double* from, double* to) {
    for (int i = 0; i < 3; ++i) to[i] = from[i];
}

// The refusals of a record to add, before anything is built.
void check_record(const KX_GDT_leader& r, const double matrix[9]) {
    if (!matrix) ERROR_raise(kModule, __LINE__, HOST_ERR_NULL_ARGUMENT, "%s", "The leader's matrix is null.");
    // INT_MAX is refused because leader_to_host makes num_points + 1 segments and the sum would
    // overflow. The count is settled before the loop below uses it as its bound.
    if (r.num_points < 0 || r.num_points == std::numeric_limits<int>::max())
        ERROR_raise(kModule, __LINE__, HOST_ERR_BAD_ARGUMENT, "A leader of %d points.", r.num_points);
    if (r.num_points > 0 && !r.points)
        ERROR_raise(kModule, __LINE__, HOST_ERR_NULL_ARGUMENT, "%s", "The leader's points are null.");
    for (int i = 0; i < r.num_points; ++i)
        if (!finite(r.points[i], 3))
            ERROR_raise(kModule, __LINE__, HOST_ERR_BAD_ARGUMENT, "Leader point %d is not finite.", i);
    const double reals[] = {r.value_a, r.dot_size, r.arrow_length, r.arrow_angle, r.value_b};
    if (!finite(r.attach_point, 3) || !finite(reals, 5) || !finite(matrix, 9))
        ERROR_raise(kModule, __LINE__, HOST_ERR_BAD_ARGUMENT, "%s", "A leader value is not finite.");
}

double distance(const double* a, const double* b) { return std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]); }

}  // namespace

void leader_to_host(const KX_GDT_leader& record, const double matrix[9], LEADER_spec_t* spec) {
    if (!spec) ERROR_raise(kModule, __LINE__, HOST_ERR_NULL_ARGUMENT, "%s", "The leader's settings are null.");
    check_record(record, matrix);
    LEADER_init_default_spec(spec);
    // Armed only after the initialisation, since the checks above raise with *spec still
    // untouched. On success the blocks stay with the caller.
    OnFailure undo([spec] { LEADER_free_spec(spec); });
    for (int i = 0; i < 9; ++i) spec->orientation[i] = matrix[i];
    spec->view = record.view;
    // The points are the joints between segments: 2 points give 3 segments and no points give 1,
    // so the index n_segments - 1 used below is never negative.
    spec->n_segments = record.num_points + 1;
    if (record.num_points > 0) {
        spec->points = static_cast<double*>(gdt_copy_array(kTransient, record.points,
                                                           static_cast<std::size_t>(record.num_points), sizeof(Point)));
        spec->n_points = record.num_points;
    }
    // The segment count and the points must be in place before this call, and the segments must
    // exist before the last one is changed below.
    LEADER_init_standard_segments(spec);
    LEADER__create_standard_attach_points(spec, attachment_code(record.attachment));
    LEADER_segment_t& last = spec->segments[spec->n_segments - 1];
    LEADER_create_origin_point(record.attached_object, record.view, record.attach_point,
                               &last.points[last.n_points - 1]);
    last.terminator = leader_type_to_terminator(record.leader_type);
    spec->flag_a = record.flag_a;
    spec->flag_b = record.flag_b;
    spec->value_a = record.value_a;
    spec->dot_size = record.dot_size;
    spec->arrow_length = record.arrow_length;
    spec->arrow_angle = record.arrow_angle;
    spec->value_b = record.value_b;
    for (int i = 0; i < 3; ++i) {
        spec->words_a[i] = record.host_words_a[i];
        spec->words_b[i] = record.host_words_b[i];
    }
}

void leader_from_host(tag leader, KX_GDT_leader* record) {
    if (!record) ERROR_raise(kModule, __LINE__, HOST_ERR_NULL_ARGUMENT, "%s", "The leader record is null.");
    const SpecCopy copy(leader);
    const LEADER_spec_t& s = copy.get();
    const int n = s.n_segments;
    // Stays null when the host reports no segments, which makes has_point false. The code below
    // tests both again and does not count on check_assert to stop it.
    const LEADER_segment_t* last = n >= 1 && s.segments ? &s.segments[n - 1] : nullptr;
    const bool has_point = last && last->n_points > 0 && last->points;
    check_assert(has_point, kModule, __LINE__, "num_points > 0");

    KX_GDT_leader out{};
    out.leader_type = leader_type_from_terminator(last ? last->terminator : 0);
    out.arrowhead_code = leader_type_to_arrowhead(out.leader_type);
    out.arrow_length = s.arrow_length;
    out.arrow_angle = s.arrow_angle;
    out.arrow_angle_radians = s.arrow_angle * kDegree;
    // The base of an isosceles triangle with height arrow_length and apex arrow_angle: length 3
    // and 30 degrees give 2 * 3 * tan(15 degrees), about 1.61. Other leader types report the arrow
    // length.
    out.arrowhead_width = out.leader_type == KX_GDT_LEADER_ARROWHEAD
                              ? 2.0 * s.arrow_length * std::tan(out.arrow_angle_radians / 2.0)
                              : s.arrow_length;
    out.dot_size = s.dot_size;
    out.terminator_size = out.leader_type == KX_GDT_LEADER_DOT ? s.dot_size : s.arrow_length;

    // The direction the last segment comes back from its end, in the
    // leader's plane.
    double first[3], second[3];
    LEADER_ask_segment_end_points(leader, n, first, second);
    unsigned int matrix = 0;
    ES_ask_matrix_tag_of_entity(leader, &matrix);
    double rows[9];
    if (matrix != 0) ES_ask_elements_of_matrix(matrix, rows);
    else
        for (int i = 0; i < 9; ++i) rows[i] = s.orientation[i];  // a leader kept without its matrix object
    double dx = 0, dy = 0;
    // Dot products with the X and Y rows turn the segment into plane coordinates; its part along
    // the Z row is dropped.
    for (int i = 0; i < 3; ++i) {
        dx += (second[i] - first[i]) * rows[i];
        dy += (second[i] - first[i]) * rows[3 + i];
    }
    out.direction_angle = h053_(dy, dx) + kPi;

    Point* points = nullptr;
    // Captured by reference, so the guard sees the block allocated later on and, once points is
    // set to null at the end, has nothing to free.
    OnFailure drop([&points] {
        if (points) SM_free(points);
    });
    // The two-segment form reports its second segment in fields of its own and leaves num_points
    // at 0 and points null.
    if (s.two_segment != 0) {
        check_assert(n == 2, kModule, __LINE__, "num_segs == 2");
        if (n >= 2) {
            LEADER_ask_segment_end_points(leader, 2, first, second);
            copy3(second, out.second_segment_end);
            out.second_segment_length = distance(first, second);
            out.second_segment_item = s.second_item;
        }
    } else if (n >= 2) {
        points = static_cast<Point*>(gdt_calloc(kPersistent, static_cast<std::size_t>(n - 1), sizeof(Point)));
        // Walks from the segment before the last down to the first. With n = 4, segments 3, 2 and
        // 1 fill points[0], points[1] and points[2].
        for (int k = n - 1; k >= 1; --k) {
            LEADER_ask_segment_end_points(leader, k, first, second);
            copy3(second, points[n - 1 - k]);
        }
        out.num_points = n - 1;
    }
    LEADER_ask_segment_end_points(leader, 1, out.first_segment_start, out.first_segment_end);

    out.view = s.view;
    if (has_point) {
        const LEADER_point_t& origin = last->points[last->n_points - 1];
        out.attached_object = origin.object;
        copy3(origin.point, out.attach_point);
        copy3(origin.point, out.attach_point_copy);
    }
    out.attachment = attachment_code(s.attachment);
    out.two_segment_form = s.two_segment != 0 ? 1 : 0;
    out.flag_a = s.flag_a;
    out.flag_b = s.flag_b;
    // flag_a keeps the host's number while flag_a_value reduces it to 0 or 1: a flag of 2 is
    // reported as 2 and 1.
    out.flag_a_value = s.flag_a != 0 ? 1 : 0;
    out.value_a = s.value_a;
    out.value_b = s.value_b;
    for (int i = 0; i < 3; ++i) {
        out.host_words_a[i] = s.words_a[i];
        out.host_words_b[i] = s.words_b[i];
    }
    out.cleared = 0;
    out.points = points;
    *record = out;
    points = nullptr;  // the caller's now
}

}  // namespace kx::gdt
