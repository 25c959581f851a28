/* Law objects of the modelling library and their evaluator.
 *
 * A law says how a feature parameter varies along a normalised parameter
 * t (0 at the start of its spine, 1 at its end). Its data is the host law
 * record (host_law, host/model/feature/profiles.h); a law object
 * (MODL_law_t, the host's law class) keeps a copy of that record with its
 * arrays, and, for the simple laws that features build from two values,
 * the objects at which the two values hold.
 *
 * Kinds and formulas (v0, v1 the record's first and second value, p_i and
 * v_i its points' spine parameters and values):
 *   1  constant:      v(t) = v0
 *   2  linear:        v(t) = v0 + (v1 - v0) t
 *   3  cubic:         v(t) = v0 + (v1 - v0) (3t^2 - 2t^3)   (flat at both ends)
 *   4  linear spline: through (s_i, v_i), s_i = (p_i - a) / (b - a) with
 *                     [a, b] the spine curve's parameter range (the points'
 *                     parameters taken as they are without a spine);
 *                     constant before the first and after the last point
 *   5  by expressions: v(t) = A + (B - A) t, A and B the values of the
 *                     record's two expressions (exp_a, exp_b) when the
 *                     evaluator form is made
 *   6  cubic spline:  the natural cubic spline through (s_i, v_i) as for
 *                     kind 4 (second derivative 0 at the first and the last
 *                     point); one point gives a constant, two a line
 *   7  law curve:     v(t) = (C(u) - C(u0)) . h, the law curve's height
 *                     over its base line: C the law curve, u the curve
 *                     parameter at fraction t of its range [u0, u1]; the
 *                     base line runs through C(u0) along d, the base
 *                     object's direction (datum plane or axis, plane) times
 *                     the base sense, or the chord C(u1) - C(u0) without a
 *                     base object; h is the unit direction at right angles
 *                     to d towards the curve's point farthest from that
 *                     line (of 256 samples, between which the heights follow a natural
 *                     cubic spline), 0 for a curve on its base line.
 * Derivatives (order 1 and 2) are with respect to t.
 *
 * Evaluation in three steps: MODL_law_td_2_rd makes the evaluator form of
 * a record (its values resolved: expressions read, spine and law curve
 * measured), MODL_law_rd_ini the evaluator (spline coefficients), and
 * MODL_law_ev_e evaluates it. Each step's result is freed by its own free
 * routine; none changes the model.
 *
 * Law objects live until MODL_law_pm_free; they are no model objects (an
 * undo mark does not take them back), so a feature keeps its laws by value
 * (host/model/feature/kept_law.h). MODL_law_count answers how many live.
 *
 * Failures raise: HOST_ERR_NULL_ARGUMENT for null pointers,
 * HOST_ERR_BAD_HANDLE for a pointer that is no live law object (or
 * evaluator), HOST_ERR_BAD_ARGUMENT for a kind out of 1 to 7, a record
 * whose arrays do not agree with its counts, kinds 4 and 6 without a point,
 * a derivative order outside 0 to 2; kind 7 raises the curve service's
 * codes for a law curve that is no single curve, and kind 5 the expression
 * service's code for an expression that does not evaluate.
 */
#ifndef HOST_APPS_MODELING_LAW_LAW_H
#define HOST_APPS_MODELING_LAW_LAW_H

#include "host/model/feature/profiles.h"

#define MODL_LAW_CONSTANT      1
#define MODL_LAW_LINEAR        2
#define MODL_LAW_CUBIC         3
#define MODL_LAW_LINEAR_SPLINE 4
#define MODL_LAW_BY_EXPRESSION 5
#define MODL_LAW_CUBIC_SPLINE  6
#define MODL_LAW_CURVE         7

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct MODL_law_s MODL_law_t;       /* a law object */
typedef struct MODL_law_rd_s MODL_law_rd_t; /* the evaluator form of a record */
typedef struct MODL_law_ev_s MODL_law_ev_t; /* an evaluator */

/* ---- law records ---- */
/* A new record (SM_alloc) with the common values: one 1.0, the distance
 * tolerance twice, 0.01 times it as its own tolerance, frame axis x. */
host_law* MODL_law_new_td(int kind);
/* A copy of a record with its arrays (SM_alloc); null for null. */
host_law* MODL_law_copy_td(const host_law* td);
/* Frees a record with its arrays (null: nothing). */
void MODL_law_free_td(host_law* td);

/* ---- law objects ---- */
/* A new law object holding no law (kind 0). */
MODL_law_t* MODL_law_create(void);
/* Copies the record (with its arrays) into the law object, replacing what
 * it held; the caller keeps its record. */
void MODL_law_td_2_pm(const host_law* td, MODL_law_t* law);
/* A new copy of the law object's record (free it with MODL_law_free_td). */
host_law* MODL_law_pm_2_td(const MODL_law_t* law);
/* A new law object equal to the given one. */
MODL_law_t* MODL_law_copy_parm(const MODL_law_t* law);
/* A simple law (kinds 1 to 3) from two values holding at two objects
 * (NULL_TAG: none); kind 1 takes the start value at both ends. */
MODL_law_t* MODL_law_mk_smp_pm(int kind, unsigned int start_object, unsigned int end_object, double start_value,
                               double end_value);
/* The objects at which a law's two values hold (NULL_TAG: none). */
void MODL_law_set_objects(MODL_law_t* law, unsigned int start_object, unsigned int end_object);
/* The kind (0 for an empty object), the two values (kinds 1 to 3 and 5:
 * the record's first two; others 0) and the objects of a simple law. */
int MODL_law_ask_type(const MODL_law_t* law);
void MODL_law_ask_values(const MODL_law_t* law, double values[2]);
void MODL_law_ask_objects(const MODL_law_t* law, unsigned int* start_object, unsigned int* end_object);
/* The spine a law carries: its curve-manager object (0: none, and for an
 * empty object). */
int MODL_law_ask_spine(const MODL_law_t* law);
/* 1 when the pointer is a live law object. */
int MODL_law_is_law(const MODL_law_t* law);
/* Frees a law object (null: nothing). */
void MODL_law_pm_free(MODL_law_t* law);
/* The number of live law objects. */
int MODL_law_count(void);

/* ---- evaluation ---- */
void MODL_law_td_2_rd(const host_law* td, MODL_law_rd_t** rd);
void MODL_law_rd_ini(const MODL_law_rd_t* rd, MODL_law_ev_t** ev);
/* values[0..order]: the value and its derivatives at t (t is clamped to
 * 0 to 1). */
void MODL_law_ev_e(const MODL_law_ev_t* ev, double t, int order, double* values);
void MODL_law_rd_free(MODL_law_rd_t* rd);
void MODL_law_ev_free(MODL_law_ev_t* ev);

#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <memory>
#include <vector>

#include "host/model/feature/kept_law.h"

namespace host::law {
// What a law object holds, by value (an empty law for an empty object),
// without the journal or the allocator: for services that keep laws.
// Raises HOST_ERR_BAD_HANDLE for no live law object.
host::feature::KeptLaw kept_of(const MODL_law_t* law);
// A new law object holding the kept law and its two objects, made without
// a record in between.
MODL_law_t* law_of_kept(const host::feature::KeptLaw& kept, unsigned int start_object, unsigned int end_object);
// The evaluator of a record, made once and evaluated at many t (the three
// steps above without the journal: a feature samples its laws often).
// Raises as MODL_law_td_2_rd does.
class Evaluator {
public:
    explicit Evaluator(const host_law& td);
    ~Evaluator();
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;
    double at(double t) const;
    // The places (t) of a law through points (kinds 4 and 6), where its
    // pieces meet; empty for the other kinds.
    std::vector<double> knots() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
// The value of a record at t, in one go.
double value_at(const host_law& td, double t);
}  // namespace host::law
#endif

#endif
