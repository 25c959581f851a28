// Curve evaluators: argument checks and the error frame around the host's
// evaluator service, and the copying of its answers into caller memory.
#include "kx_eval.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "host/base/services/memory.h"
#include "host/numeric/evc.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/eval/kx_eval_internal.h"

namespace {

// Curve types of the evaluator service.
enum : int { kLine = 2, kArc = 3, kEllipse = 4, kParabola = 5, kHyperbola = 6, kSpline = 8 };

// A handle is usable when it names a live evaluator: null, freed and
// made-up handles are refused alike.
bool live(evaluator e) { return e != 0 && EVC_is_live(e) != 0; }

// The frame of every evaluator function: armed first, then the session
// check, then the argument checks of the prologue, then the work.
template <class Pro, class Work>
int eval_frame(Pro&& prologue, Work&& work) {
    // Prologue and work both run inside this one frame because even the argument checks call the
    // host: live() asks EVC_is_live, which may raise. The work relies on the prologue for non-null
    // outputs and a live handle, and does not test them again.
    return kx::frame(kx::arm_first, std::forward<Pro>(prologue), std::forward<Work>(work));
}

// Another curve type is an ordinary answer of false here, not an error. A line evaluator (2) asked
// about kArc (3) gives 2 == 3, so out becomes false and the function still returns 0.
int is_type(evaluator e, logical* out, int type) {
    return eval_frame(
        [&] {
            // Each pair holds a condition and the position of the argument it speaks for. The
            // whole list is evaluated before check is entered, so a condition must not rely on an
            // earlier one having held; a condition that reads through an argument would need a
            // test of its own first.
            return kx::check({{live(e), 1}, {out, 2}});
        },
        [&] {
            *out = EVC_ask_curve_type(e) == type;
            return 0;
        });
}

// The curve-data records of this interface are laid out exactly as the
// host's answers (the public header must stand alone, so it cannot take the
// host's declarations): every field sits at the same offset with the same
// type, which is checked here, so one copy of the bytes moves an answer into
// the caller's record.
#define KX_SAME_FIELD(Host, host_field, Record, field)                                     \
    static_assert(offsetof(Host, host_field) == offsetof(Record, field) &&                 \
                      std::is_same_v<decltype(Host::host_field), decltype(Record::field)>, \
                  #Record "." #field " is not laid out as " #Host "." #host_field)

// Every field the caller reads needs a line in these lists. A field added to a record without one
// is caught only if it also changes the size, which copy_record compares.
KX_SAME_FIELD(EVC_line_data_t, start, eval_line_data, start);
KX_SAME_FIELD(EVC_line_data_t, end, eval_line_data, end);
KX_SAME_FIELD(EVC_line_data_t, direction, eval_line_data, direction);
KX_SAME_FIELD(EVC_line_data_t, length, eval_line_data, length);

KX_SAME_FIELD(EVC_arc_data_t, is_periodic, eval_arc_data, is_periodic);
KX_SAME_FIELD(EVC_arc_data_t, limits, eval_arc_data, limits);
KX_SAME_FIELD(EVC_arc_data_t, center, eval_arc_data, center);
KX_SAME_FIELD(EVC_arc_data_t, radius, eval_arc_data, radius);
KX_SAME_FIELD(EVC_arc_data_t, x_axis, eval_arc_data, x_axis);
KX_SAME_FIELD(EVC_arc_data_t, y_axis, eval_arc_data, y_axis);

KX_SAME_FIELD(EVC_ellipse_data_t, is_periodic, eval_ellipse_data, is_periodic);
KX_SAME_FIELD(EVC_ellipse_data_t, limits, eval_ellipse_data, limits);
KX_SAME_FIELD(EVC_ellipse_data_t, center, eval_ellipse_data, center);
KX_SAME_FIELD(EVC_ellipse_data_t, major, eval_ellipse_data, major);
KX_SAME_FIELD(EVC_ellipse_data_t, minor, eval_ellipse_data, minor);
KX_SAME_FIELD(EVC_ellipse_data_t, x_axis, eval_ellipse_data, x_axis);
KX_SAME_FIELD(EVC_ellipse_data_t, y_axis, eval_ellipse_data, y_axis);

// Two names differ between the records: the host's vertex arrives as center and its focal_length
// as k1. Only offset and type matter to the copy, so the pairing has to be spelled out here.
KX_SAME_FIELD(EVC_parabola_data_t, limits, eval_parabola_data, limits);
KX_SAME_FIELD(EVC_parabola_data_t, vertex, eval_parabola_data, center);
KX_SAME_FIELD(EVC_parabola_data_t, focal_length, eval_parabola_data, k1);
KX_SAME_FIELD(EVC_parabola_data_t, x_axis, eval_parabola_data, x_axis);
KX_SAME_FIELD(EVC_parabola_data_t, y_axis, eval_parabola_data, y_axis);

KX_SAME_FIELD(EVC_hyperbola_data_t, limits, eval_hyperbola_data, limits);
KX_SAME_FIELD(EVC_hyperbola_data_t, center, eval_hyperbola_data, center);
KX_SAME_FIELD(EVC_hyperbola_data_t, k1, eval_hyperbola_data, k1);
KX_SAME_FIELD(EVC_hyperbola_data_t, k2, eval_hyperbola_data, k2);
KX_SAME_FIELD(EVC_hyperbola_data_t, x_axis, eval_hyperbola_data, x_axis);
KX_SAME_FIELD(EVC_hyperbola_data_t, y_axis, eval_hyperbola_data, y_axis);

// The spline record carries only flags and counts. Knots and control points have no fixed size and
// go through the two array functions further down.
KX_SAME_FIELD(EVC_bcurve_data_t, is_rational, eval_spline_data, is_rational);
KX_SAME_FIELD(EVC_bcurve_data_t, is_periodic, eval_spline_data, is_periodic);
KX_SAME_FIELD(EVC_bcurve_data_t, order, eval_spline_data, order);
KX_SAME_FIELD(EVC_bcurve_data_t, num_knots, eval_spline_data, num_knots);
KX_SAME_FIELD(EVC_bcurve_data_t, num_control_pts, eval_spline_data, num_control_pts);

#undef KX_SAME_FIELD

// Must be used only with a pair of records listed above: the template itself compares sizes, not
// the meaning of the bytes.
template <class HostRecord, class Record>
void copy_record(const HostRecord& h, Record& r) {
    // The equal size closes what the field checks leave open, such as a field appended to one
    // record only. Being trivially copyable is what makes memcpy a valid way to write the caller's
    // record.
    static_assert(sizeof(HostRecord) == sizeof(Record) && std::is_trivially_copyable_v<Record>);
    std::memcpy(&r, &h, sizeof r);
}

// A live evaluator of the given curve type: one of another type is an
// invalid first argument too. Asked under the frame, which is armed first.
bool live_of_type(evaluator e, int type) { return live(e) && EVC_ask_curve_type(e) == type; }

// The defining data of one curve type.
template <class HostRecord, class Record>
int ask_data(evaluator e, Record* out, int type, void (*host_ask)(unsigned int, HostRecord*)) {
    // HostRecord is deduced from the host function passed in, and Record from the caller's
    // pointer, so a new curve type needs only its field checks, its type number and a one-line
    // entry point.
    return eval_frame(
        [&] {
            // Tested on its own and first, so that a wrong evaluator is reported as argument 1
            // even when out is null as well. The curve type is asked only of a live handle,
            // because live_of_type stops at the first false.
            if (!live_of_type(e, type)) return kx::param(1);
            return kx::check({{out, 2}});
        },
        [&] {
            // The host fills a local record, and the caller's is written only after host_ask has
            // come back. If the host raises an error midway, the caller's record keeps its former
            // contents.
            HostRecord local{};
            host_ask(e, &local);
            copy_record(local, *out);
            return 0;
        });
}

// The prologue of the two spline array functions.
int check_spline_arrays(evaluator e, const void* count, const void* array) {
    // Same order as in ask_data: a handle that is dead or not a spline is argument 1, whatever the
    // output pointers are. Both pointers are required, since an array without its count could not
    // be used.
    if (!live_of_type(e, kSpline)) return kx::param(1);
    return kx::check({{count, 2}, {array, 3}});
}

}  // namespace

namespace kx::eval {

int initialize(tag curve, evaluator* evaluator_out) {
    return eval_frame(
        [&] {
            // Only a null tag is refused here. Whether the tag names something an evaluator can be
            // made for is left to EVC_initialize, whose errors come back through the frame.
            return kx::check({{curve != NULL_TAG, 1}, {evaluator_out, 2}});
        },
        [&] {
            *evaluator_out = EVC_initialize(curve);
            return 0;
        });
}

int free(evaluator evaluator_in) {
    return eval_frame(
        [&] {
            // The live test also covers a second free: once the host has released the evaluator
            // the handle is no longer live, and the call ends as an invalid argument 1 without
            // reaching EVC_free.
            return kx::check({{live(evaluator_in), 1}});
        },
        [&] {
            EVC_free(evaluator_in);
            return 0;
        });
}

}  // namespace kx::eval

extern "C" {

KXAPI int KX_EVAL_initialize(tag curve, evaluator* evaluator_out) { return kx::eval::initialize(curve, evaluator_out); }

// The copy is made by transforming the evaluator with a transform that changes nothing, which
// yields a second evaluator on the same curve. The two are separate handles, so each is freed on
// its own.
KXAPI int KX_EVAL_copy(evaluator evaluator_in, evaluator* evaluator_out) {
    return eval_frame(
        [&] {
            return kx::check({{live(evaluator_in), 1}, {evaluator_out, 2}});
        },
        [&] {
            // The identity matrix reads the same by rows and by columns, so the order in which the
            // host takes the nine values does not matter. Together with a zero translation, every
            // point stays where it is.
            static constexpr double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            static constexpr double origin[3] = {0, 0, 0};
            *evaluator_out = evcrvx(evaluator_in, identity, origin);
            return 0;
        });
}

KXAPI int KX_EVAL_free(evaluator evaluator_in) { return kx::eval::free(evaluator_in); }

KXAPI int KX_EVAL_ask_limits(evaluator evaluator_in, double limits[2]) {
    return eval_frame(
        [&] {
            // An array parameter is a plain pointer in C++, so limits can be null in spite of its
            // declared size. The two elements themselves cannot be checked; the caller must
            // provide room for both.
            return kx::check({{live(evaluator_in), 1}, {limits, 2}});
        },
        [&] {
            EVC_ask_curve_limits(evaluator_in, limits);
            return 0;
        });
}

KXAPI int KX_EVAL_is_periodic(evaluator evaluator_in, logical* is_periodic) {
    return eval_frame(
        [&] {
            return kx::check({{live(evaluator_in), 1}, {is_periodic, 2}});
        },
        [&] {
            *is_periodic = EVC_is_curve_periodic(evaluator_in) != 0;
            return 0;
        });
}

// Gives the point at a parameter and, on request, the derivatives up to n_derivatives, three
// doubles for each. With n_derivatives 0 only the point is wanted and derivatives may be null.
KXAPI int KX_EVAL_evaluate(evaluator evaluator_in, int n_derivatives, double parameter, double point[3],
                           double* derivatives) {
    return eval_frame(
        [&] {
            // The parameter is argument 3 and has no check, which is why the positions jump from 2
            // to 4. The range test on n_derivatives also protects the size computed below: a
            // negative count converted to size_t would become a huge one.
            return kx::check({{live(evaluator_in), 1},
                              {n_derivatives >= 0 && n_derivatives <= KX_EVAL_MAX_DERIVATIVES, 2},
                              {point, 4},
                              {derivatives != nullptr || n_derivatives == 0, 5}});
        },
        [&] {
            // The host writes the derivatives into a scratch block, freed on
            // every way out (a host error included).
            kx::host_ptr<double> scratch(kx::alloc_array<double>(3 * static_cast<std::size_t>(n_derivatives)));
            // The point goes straight to the caller, while the derivatives wait in the scratch
            // block. For n_derivatives 2 that block holds 3 * 2 = 6 doubles, and 48 bytes are
            // copied with eight-byte doubles.
            EVC_evaluate(evaluator_in, n_derivatives, parameter, point, scratch.get());
            // With no derivatives the caller's pointer may be null, and memcpy must not be given a
            // null pointer even for zero bytes.
            if (n_derivatives > 0)
                std::memcpy(derivatives, scratch.get(), 3 * static_cast<std::size_t>(n_derivatives) * sizeof(double));
            return 0;
        });
}

KXAPI int KX_EVAL_evaluate_unit_vectors(evaluator evaluator_in, double parameter, double point[3], double tangent[3],
                                        double normal[3], double binormal[3]) {
    return eval_frame(
        [&] {
            // All four outputs are required; a caller who wants only the tangent still has to
            // supply the others. The parameter is argument 2 and any value is passed on.
            return kx::check({{live(evaluator_in), 1}, {point, 3}, {tangent, 4}, {normal, 5}, {binormal, 6}});
        },
        [&] {
            EVC_evaluate_unit_vectors(evaluator_in, parameter, point, tangent, normal, binormal);
            return 0;
        });
}

KXAPI int KX_EVAL_evaluate_closest_point(evaluator evaluator_in, const double reference[3], double* parameter,
                                         double closest_point[3]) {
    return eval_frame(
        [&] {
            return kx::check({{live(evaluator_in), 1}, {reference, 2}, {parameter, 3}, {closest_point, 4}});
        },
        [&] {
            EVC_ask_closest_point(evaluator_in, reference, parameter, closest_point);
            return 0;
        });
}

KXAPI int KX_EVAL_is_equal(evaluator evaluator_in, evaluator other, logical* is_equal) {
    return eval_frame(
        [&] {
            // Both handles must be live, and a bad second one is reported as argument 2. Equality
            // itself is the host's notion of equivalence, reduced to true or false.
            return kx::check({{live(evaluator_in), 1}, {live(other), 2}, {is_equal, 3}});
        },
        [&] {
            *is_equal = EVC_is_equivalent(evaluator_in, other) != 0;
            return 0;
        });
}

// The six questions share is_type and differ only in the number compared, so at most one of them
// is true for a given evaluator. An evaluator of a type outside the list gets false from all six.
KXAPI int KX_EVAL_is_line(evaluator e, logical* out) { return is_type(e, out, kLine); }
KXAPI int KX_EVAL_is_arc(evaluator e, logical* out) { return is_type(e, out, kArc); }
KXAPI int KX_EVAL_is_ellipse(evaluator e, logical* out) { return is_type(e, out, kEllipse); }
KXAPI int KX_EVAL_is_parabola(evaluator e, logical* out) { return is_type(e, out, kParabola); }
KXAPI int KX_EVAL_is_hyperbola(evaluator e, logical* out) { return is_type(e, out, kHyperbola); }
KXAPI int KX_EVAL_is_spline(evaluator e, logical* out) { return is_type(e, out, kSpline); }

// The type constant, the host function and the record must belong together. The compiler ties the
// function to the record through copy_record's size check only, so a mismatched constant would
// compile.
KXAPI int KX_EVAL_ask_line(evaluator e, eval_line_data* data) { return ask_data(e, data, kLine, EVC_ask_line_data); }
KXAPI int KX_EVAL_ask_arc(evaluator e, eval_arc_data* data) { return ask_data(e, data, kArc, EVC_ask_arc_data); }
KXAPI int KX_EVAL_ask_ellipse(evaluator e, eval_ellipse_data* data) {
    return ask_data(e, data, kEllipse, EVC_ask_ellipse_data);
}
KXAPI int KX_EVAL_ask_parabola(evaluator e, eval_parabola_data* data) {
    return ask_data(e, data, kParabola, EVC_ask_parabola_data);
}
KXAPI int KX_EVAL_ask_hyperbola(evaluator e, eval_hyperbola_data* data) {
    return ask_data(e, data, kHyperbola, EVC_ask_hyperbola_data);
}
KXAPI int KX_EVAL_ask_spline(evaluator e, eval_spline_data* data) {
    return ask_data(e, data, kSpline, EVC_ask_bcurve_data);
}

// Returns the knots in a fresh host allocation that passes to the caller. The count is asked
// first, because it sets the size of the array that the host then fills.
KXAPI int KX_EVAL_ask_spline_knots(evaluator evaluator_in, int* n_knots, double** knots) {
    return eval_frame([&] { return check_spline_arrays(evaluator_in, n_knots, knots); },
                      [&] {
                          EVC_bcurve_data_t data{};
                          EVC_ask_bcurve_data(evaluator_in, &data);
                          // The holder owns the array until release() below, so an error raised
                          // while the knots are read frees it. Both outputs are written only once
                          // nothing more can fail.
                          kx::host_ptr<double> out(kx::alloc_array<double>(static_cast<std::size_t>(data.num_knots)));
                          EVC_ask_bcurve_knots(evaluator_in, out.get());
                          *n_knots = data.num_knots;
                          *knots = out.release();
                          return 0;
                      });
}

// Works like the knot function, but the host writes into a scratch array first and the caller
// receives a copy. Each point takes four doubles, whether or not the spline is rational.
KXAPI int KX_EVAL_ask_spline_control_pts(evaluator evaluator_in, int* n_points, double** points) {
    return eval_frame([&] { return check_spline_arrays(evaluator_in, n_points, points); },
                      [&] {
                          EVC_bcurve_data_t data{};
                          EVC_ask_bcurve_data(evaluator_in, &data);
                          // The array length counts doubles and n_points counts points: 5 control
                          // points give n = 20 doubles here, while the caller is told 5.
                          const std::size_t n = 4 * static_cast<std::size_t>(data.num_control_pts);
                          kx::host_ptr<double> scratch(kx::alloc_array<double>(n));
                          EVC_ask_bcurve_control_4(evaluator_in, scratch.get());
                          kx::host_ptr<double> out(kx::alloc_array<double>(n));
                          // A count of zero skips the copy, so memcpy never depends on what an
                          // allocation of no elements returned.
                          if (n > 0) std::memcpy(out.get(), scratch.get(), n * sizeof(double));
                          // The scratch goes back before the copy is handed out: a
                          // free that fails then takes the copy back as it unwinds.
                          if (scratch) SM_free(scratch.release());
                          *n_points = data.num_control_pts;
                          *points = out.release();
                          return 0;
                      });
}

}  // extern "C"
