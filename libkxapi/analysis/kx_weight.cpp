// Mass properties (kx_weight.h): the caller's record, its conversions to
// and from the host's record, the checks made before the host is called,
// and the calls of the host's mass-property service (MASSPR_).
//
// Every function checks the initialisation, makes its checks, then works
// under the error frame; a host error becomes the status and is
// acknowledged as handled. The establish and assert functions store and
// then work on (the conversion, the release of the set): they run under an
// invisible undo bracket, so that a failure leaves the model as it was. The functions whose checks ask the host (object
// tests, the rigid-matrix test, full loading) arm the frame before their
// checks, so that a host error there is a status as well; a failed check
// leaves every output untouched.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/modeling/bodybuild/thicken_expert.h" /* RM_ask_sleep_state */
#include "host/apps/modeling/simplify/simplify.h"        /* ES_VDG_is_dependent */
#include "host/apps/weight/weight.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/sets.h"
#include "host/kernel/engine/kernel.h"
#include "host/numeric/mtx4_rigid.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "kx_weight.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace {

namespace wo = host::objects;
using Record = KX_WEIGHT_props_record;

// Fails the build if a field is added to or dropped from the caller's record, so that to_host and
// from_host, which name every field by hand, are brought up to date with it.
static_assert(sizeof(KX_WEIGHT_props_record) == 52 * 4, "the caller's record holds 52 words");
// Equal size is all that this proves. The two records arrange their groups differently, so a props
// record is converted field by field and must not be cast.
static_assert(sizeof(MASSPR_props_t) == sizeof(KX_WEIGHT_props_record), "both records have the same widths");
// host_exceptions casts the caller's record to the host's type, which holds only while the size
// and the offsets of both arrays agree.
static_assert(sizeof(KX_WEIGHT_exceptions_record) == sizeof(MASSPR_exceptions_t) &&
                  offsetof(KX_WEIGHT_exceptions_record, objects) == offsetof(MASSPR_exceptions_t, objects) &&
                  offsetof(KX_WEIGHT_exceptions_record, reasons) == offsetof(MASSPR_exceptions_t, reasons),
              "the exceptions record is the host's");
// The host writes its reason numbers straight into the caller's record and nothing translates them
// afterwards, so the two sets of constants must stay equal.
static_assert(KX_WEIGHT_EXCEPTION_NOT_SOLID == MASSPR_REASON_NOT_SOLID &&
                  KX_WEIGHT_EXCEPTION_NOT_LOADED == MASSPR_REASON_NOT_LOADED &&
                  KX_WEIGHT_EXCEPTION_NO_REF_SET == MASSPR_REASON_NO_REF_SET,
              "the reasons are the host's");

// No copy is made: the host reads and writes the caller's own record. A null pointer stays null
// through the cast and reaches the host as null.
MASSPR_exceptions_t* host_exceptions(KX_WEIGHT_exceptions_record* e) {
    return reinterpret_cast<MASSPR_exceptions_t*>(e);
}

// The frame of the functions whose checks ask the host.
constexpr kx::Opts kCheckedOpts{.arm_first = true, .acknowledge = kx::every_code};
// The frame of the others.
constexpr kx::Opts kPlainOpts{.acknowledge = kx::every_code};

// The nearest two entries, 1.0 and 0.999999, lie 1e-6 apart, far more than the 1e-10 tolerance
// below, so a value can match one entry at most.
constexpr double kAccuracies[] = {1.0, 0.9, 0.99, 0.999, 0.9999, 0.99999, 0.999999};

// Only the listed values pass, not the range between them: 0.95 is 0.05 away from 0.9, its nearest
// entry, and is refused. A NaN fails every comparison and is refused too.
bool accuracy_allowed(double a) {
    for (double v : kAccuracies)
        if (std::abs(a - v) <= 1e-10) return true;
    return false;
}

// ---- The two records ----------------------------------------------------------

// Caller to host: every field, group by group into the host's order.
MASSPR_props_t to_host(const Record& r) {
    // Starts from zeros, so a host field that is not assigned below holds zero and not stack
    // contents. States and units are carried over as plain numbers, which requires both sides to
    // number them alike.
    MASSPR_props_t h{};
    h.units = r.units;
    h.cache_state = r.cache_state;
    h.accuracy = r.accuracy;
    h.density = r.density;
    h.density_state = r.density_state;
    // The length is that of the host's array, here and in the copies below, so each pair of arrays
    // must have the same number of elements. group_out has this checked by the compiler through N;
    // memcpy does not.
    std::memcpy(h.area, r.area, sizeof h.area);
    h.area_state = r.area_state;
    std::memcpy(h.volume, r.volume, sizeof h.volume);
    h.volume_state = r.volume_state;
    std::memcpy(h.mass, r.mass, sizeof h.mass);
    h.mass_state = r.mass_state;
    std::memcpy(h.centre, r.centre, sizeof h.centre);
    h.centre_state = r.centre_state;
    std::memcpy(h.inertia, r.inertia, sizeof h.inertia);
    h.inertia_state = r.inertia_state;
    return h;
}

// Host to caller: all zeros for no stored values (cache state 5); else
// each group's values (zeros for an unknown group) and its state.
template <std::size_t N>
void group_out(const double (&from)[N], int state, double (&to)[N], int& to_state) {
    // The state decides for the whole group: with an unknown state all N values become 0.0,
    // whatever the host left in them, and the state itself is still handed on.
    for (std::size_t i = 0; i < N; ++i) to[i] = state == MASSPR_STATE_UNKNOWN ? 0.0 : from[i];
    to_state = state;
}
// The last step of every function that returns a props record. The caller's record is written only
// here, after the host calls have succeeded, so a host error before this point leaves it
// unchanged.
void from_host(const MASSPR_props_t& h, Record* r) {
    if (h.cache_state == MASSPR_CACHE_NONE) {
        // The caller sees cache state 0 here, not the host's value. Such a record cannot be passed
        // back in: its accuracy of 0.0 matches no entry of kAccuracies, so validated answers
        // KX_WEIGHT_ERR_BAD_ACCURACY.
        std::memset(static_cast<void*>(r), 0, sizeof *r);
        return;
    }
    r->units = h.units;
    r->cache_state = h.cache_state;
    r->accuracy = h.accuracy;
    // The rule of group_out written out for density, which is a single number and not an array.
    r->density = h.density_state == MASSPR_STATE_UNKNOWN ? 0.0 : h.density;
    r->density_state = h.density_state;
    group_out(h.volume, h.volume_state, r->volume, r->volume_state);
    group_out(h.mass, h.mass_state, r->mass, r->mass_state);
    group_out(h.area, h.area_state, r->area, r->area_state);
    group_out(h.centre, h.centre_state, r->centre, r->centre_state);
    group_out(h.inertia, h.inertia_state, r->inertia, r->inertia_state);
}

// ---- Validation of a caller's record ------------------------------------------

bool in(int state, std::initializer_list<int> allowed) {
    for (int a : allowed)
        if (state == a) return true;
    return false;
}

// Returns 0 or the code of the first rule broken, so the order of the tests decides which error a
// caller sees when several apply. The null test has to come first, as all the others read the
// record. Only states, accuracy and cache state are judged; the values themselves are not looked
// at.
int validated(const Record* r) {
    if (!r) return KX_WEIGHT_ERR_NO_RECORD;
    if (!accuracy_allowed(r->accuracy)) return KX_WEIGHT_ERR_BAD_ACCURACY;
    if (!in(r->cache_state, {0, 1, 2})) return KX_WEIGHT_ERR_BAD_CACHE_STATE;
    // These four tests hold for every cache state. A record that is neither calculated nor
    // asserted has to meet no further rule about its states.
    if (r->mass_state == KX_WEIGHT_STATE_UNKNOWN) return KX_WEIGHT_ERR_MASS_STATE;
    if (r->area_state == KX_WEIGHT_STATE_DERIVED) return KX_WEIGHT_ERR_AREA_STATE;
    if (r->centre_state == KX_WEIGHT_STATE_DERIVED) return KX_WEIGHT_ERR_CENTRE_STATE;
    if (r->inertia_state == KX_WEIGHT_STATE_DERIVED) return KX_WEIGHT_ERR_INERTIA_STATE;
    // A calculated record must have every group calculated. The pairs are tried in the order
    // written, so a record with both mass and volume in another state reports the mass.
    if (r->cache_state == KX_WEIGHT_CACHE_CALCULATED) {
        const std::pair<int, int> order[] = {
            {r->mass_state, KX_WEIGHT_ERR_MASS_STATE},     {r->density_state, KX_WEIGHT_ERR_DENSITY_STATE},
            {r->volume_state, KX_WEIGHT_ERR_VOLUME_STATE}, {r->area_state, KX_WEIGHT_ERR_AREA_STATE},
            {r->centre_state, KX_WEIGHT_ERR_CENTRE_STATE}, {r->inertia_state, KX_WEIGHT_ERR_INERTIA_STATE}};
        for (const auto& [state, code] : order)
            if (state != KX_WEIGHT_STATE_CALCULATED) return code;
    }
    if (r->cache_state == KX_WEIGHT_CACHE_ASSERTED) {
        const int d = r->density_state, v = r->volume_state, m = r->mass_state;
        // Density, volume and mass depend on each other, so only four combinations are accepted.
        // States 2, 2, 6 in the order d, v, m pass by the first, and 3, 3, 2 by the last; 2, 2, 2
        // matches none and gives KX_WEIGHT_ERR_DVM_STATES.
        const bool triple = (d == 2 && v == 2 && m == 6) || (d == 2 && v == 6 && m == 2) ||
                            (d == 6 && v == 2 && m == 2) || (d == 3 && v == 3 && m == 2);
        if (!triple) return KX_WEIGHT_ERR_DVM_STATES;
        if (!in(r->area_state, {2, 3})) return KX_WEIGHT_ERR_AREA_STATE;
        if (!in(r->centre_state, {2, 3})) return KX_WEIGHT_ERR_CENTRE_STATE;
        if (!in(r->inertia_state, {2, 3})) return KX_WEIGHT_ERR_INERTIA_STATE;
        // Inertia may not be in state 2 while the centre is in state 3. Centre 3 with inertia 3
        // passes, as does centre 2 with either; centre 3 with inertia 2 is reported against the
        // inertia.
        if (r->centre_state == 3 && r->inertia_state == 2) return KX_WEIGHT_ERR_INERTIA_STATE;
    }
    return 0;
}

// ---- Objects ----------------------------------------------------------------------

bool live(tag t) { return t != NULL_TAG && wo::is_alive(t); }

// live comes first in this test and the next, so a null or dead tag is turned away before the host
// is asked for its class.
bool is_part(tag t) { return live(t) && OM_ask_class(t) == OM_CLASS_PART; }

bool is_part_occurrence(tag t) { return live(t) && OCC_is_part_occurrence(t) != 0; }

// Entity type 70, subtype 0, awake, a solid (not a sheet), not dependent.
bool is_solid_body(tag t) {
    // The tests build on each other: the type query needs a live tag, and the body is looked up
    // only for an entity of the right type that is awake.
    if (!live(t)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(t, &type, &subtype);
    if (type != HOST_TYPE_SOLID || subtype != HOST_SUBTYPE_BODY) return false;
    if (RM_ask_sleep_state(t) != 0) return false;
    // Stays 0 if the lookup finds no body. The type query is then skipped and body_type keeps its
    // 0 for the comparison with ZQ_BODY_SOLID.
    int entity = 0;
    es7010_occ_(&t, &entity);
    int body_type = 0;
    if (entity != 0) ZQ_BODY_ask_type(entity, &body_type);
    if (body_type != ZQ_BODY_SOLID) return false;
    return ES_VDG_is_dependent(t) == 0;
}

// The rigid-transform test: the host's orthonormal test and a last row of
// (0, 0, 0, 1), each within 1e-10.
bool rigid(const double m[4][4]) {
    // The host's test takes sixteen doubles in a row, so element (i, j) goes to 4 * i + j; element
    // (1, 3), for example, lands at index 7.
    double flat[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) flat[4 * i + j] = m[i][j];
    if (!MTX4_is_ortho_normal(flat)) return false;
    const double last[4] = {0, 0, 0, 1};
    // Written as a negated "within tolerance" so that a NaN in the last row is refused; a plain
    // "greater than" test would let it through.
    for (int j = 0; j < 4; ++j)
        if (!(std::abs(m[3][j] - last[j]) <= 1e-10)) return false;
    return true;
}

// The load report of one part, its blocks given back however the call ends.
struct WeightLoadReport {
    // Zeroed, so that the destructor finds a count of 0 and null pointers if the load ends before
    // the host fills the report in.
    PART_load_status_t s{};
    WeightLoadReport() = default;
    // Copying is ruled out because two reports holding the same blocks would free them twice.
    WeightLoadReport(const WeightLoadReport&) = delete;
    WeightLoadReport& operator=(const WeightLoadReport&) = delete;
    ~WeightLoadReport() {
        // The names go before the array that holds them, since the array is read to find them. A
        // missing array ends the loop at once, whatever the count says.
        for (int i = 0; i < s.n_parts && s.file_names; ++i) give_back(s.file_names[i]);
        give_back(s.file_names);
        give_back(s.statuses);
    }
    static void give_back(void* block) {
        if (block) kx::release([block] { SM_free(block); });
    }
};

// Ensures the part is fully loaded: 0, or 1860014 when the load fails.
int load_fully(tag part) {
    // Declared ahead of the call so that its blocks are given back both on a normal return and
    // when the call is left by an error. Each call has a fresh report, so failed speaks of this
    // part alone.
    WeightLoadReport report;
    PART_ensure_parts_fully_loaded(0, 1, &part, 0, &report.s);
    return report.s.failed != 0 ? KX_WEIGHT_ERR_NOT_FULLY_LOADED : 0;
}

// The part that holds a part occurrence.
tag part_of_occurrence(tag occurrence) { return PART_ask_part_of_object(occurrence); }

// An occurrence's place as a transform (row-major, translation in the last
// column).
void occurrence_transform(tag occurrence, double m[16]) {
    const double zero[3] = {0, 0, 0};
    double origin[3];
    // The image of the origin is the translation. The axes below go through the direction call
    // instead, which leaves the translation out of them.
    OCC_transform_point(occurrence, zero, origin);
    for (int j = 0; j < 3; ++j) {
        double axis[3] = {0, 0, 0}, turned[3];
        axis[j] = 1;
        OCC_transform_direction(occurrence, axis, turned);
        // The image of axis j fills column j. With a quarter turn about z, the x axis becomes (0,
        // 1, 0), so m[0], m[4] and m[8] get 0, 1 and 0; a move by 5 along x then puts 5 in m[3].
        for (int i = 0; i < 3; ++i) m[4 * i + j] = turned[i];
    }
    for (int i = 0; i < 3; ++i) m[4 * i + 3] = origin[i];
    m[12] = m[13] = m[14] = 0;
    m[15] = 1;
}

// Converts into the units asked and hands the values to the caller.
void answer(MASSPR_props_t& h, int units, Record* out) {
    // Converts h in place, so the caller's h is in the new units afterwards. It has to run before
    // from_host, which copies the values out as they stand.
    MASSPR_convert_units(&h, units);
    from_host(h, out);
}

// ---- Shared bodies of the functions -------------------------------------------

// An assertion placed on the one object (a part or part occurrence) on a
// set of its own, emptied and deleted afterwards.
void place_assertion(tag object, const Record& r) {
    const MASSPR_props_t h = to_host(r);
    // The host places assertions on the members of a set, not on a single tag, so a set is made
    // for this one object.
    const int set = OM_create_set();
    struct SetHolder {
        int set;
        tag object;
        ~SetHolder() {
            kx::release([s = set, o = object] {
                OM_remove_from_set(s, o);
                OM_delete_set(s);
            });
        }
    } holder{set, object};
    // The holder already exists here, so the set is given back even if adding or placing fails.
    // The object is taken out before the set is deleted.
    OM_add_to_set(set, object);
    MASSPR_place_assertions(set, &h);
}

// The assert functions: object test, record, cache state, loading of the
// part (a part occurrence's: the part that holds it), then the record made
// ready in place (kept: it stays so when placing then fails).
int assert_props(tag object, bool of_part, Record* props) {
    // Shared by the part and the occurrence function; of_part chooses the object test and which
    // part is loaded. props is both input and output, as the last check step changes the caller's
    // record.
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!(of_part ? is_part(object) : is_part_occurrence(object))) return kx::param(1);
            if (const int st = validated(props)) return st;
            // validated accepts other cache states as well, but only an asserted record can be
            // placed. This refusal shares its code with the null record.
            if (props->cache_state != KX_WEIGHT_CACHE_ASSERTED) return static_cast<int>(KX_WEIGHT_ERR_NO_RECORD);
            if (const int st = load_fully(of_part ? object : part_of_occurrence(object))) return st;
            // Runs after every check has passed, so a refused call leaves the record as the caller
            // gave it. place_assertion then converts the changed record, so the host stores these
            // values and not the caller's.
            props->accuracy = 1.0;
            props->volume[1] = props->mass[1] = props->area[1] = 0.0;
            props->centre[3] = 0.0;
            props->inertia[6] = 0.0;
            return 0;
        },
        [&] {
            return kx::edit_with_tail([&] {
                place_assertion(object, *props);
                return 0;
            });
        });
}

using LimitSetter = void (*)(unsigned int part, int units, double weight);
using LimitAsker = double (*)(unsigned int part);

// The setter selects the minimum or the maximum limit; everything else is common to both. The
// weight goes to the host in the caller's units, and the host is told which they are.
int set_limit(tag part, double weight, int units, LimitSetter setter) {
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!is_part(part)) return kx::param(1);
            // Negated so that a NaN is refused along with zero and negative weights. It also keeps
            // the -1.0 that marks an absent limit from being set as a weight.
            if (!(weight > 0.0)) return kx::param(2);
            return load_fully(part);
        },
        [&] {
            setter(part, units, weight);
            return 0;
        });
}

int unset_limit(tag part, LimitSetter setter) {
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!is_part(part)) return kx::param(1);
            return load_fully(part);
        },
        [&] {
            // An absent limit is stored as -1.0, the value ask_limit looks for. The units are
            // given as 0, the same from which ask_limit converts, so that the mark is not scaled.
            setter(part, 0, -1.0);
            return 0;
        });
}

// Reads without loading the part fully, unlike the two setters above. Both outputs are required
// and are written together in either case.
int ask_limit(tag part, int units, double* weight, logical* is_set, LimitAsker asker) {
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!is_part(part)) return kx::param(1);
            return kx::check({{weight, 3}, {is_set, 4}});
        },
        [&] {
            double factors[6];
            // The factors lead from units 0, in which the limit is held, to the units asked; only
            // the first, for the weight, is used. A stored limit of 5 with a first factor of 2 is
            // returned as 10.
            MASSPR_ask_units_conv_factors(0, units, factors);
            const double limit = asker(part);
            // The mark is tested before the factor is applied: once multiplied, -1.0 would no
            // longer be recognised and would be returned as a negative weight.
            if (std::abs(limit - -1.0) <= 1e-10) {
                *weight = 0.0;
                *is_set = false;
            } else {
                *weight = limit * factors[0];
                *is_set = true;
            }
            return 0;
        });
}

}  // namespace

KXAPI int KX_WEIGHT_ask_props(tag object, int units, KX_WEIGHT_props_record* props) {
    // Set by the checks and read by the work, so the object is classified only once. It lives
    // outside both lambdas because they share it by reference.
    enum Kind { kPart, kOccurrence, kBody } kind = kBody;
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!live(object)) return kx::param(1);
            // Each object takes the first kind that fits, and the kind decides which host query is
            // used below. An object that fits none is reported as a bad first argument.
            if (is_part_occurrence(object)) kind = kOccurrence;
            else if (is_part(object)) kind = kPart;
            else if (is_solid_body(object)) kind = kBody;
            else return kx::param(1);
            return kx::check({{props, 3}});
        },
        [&] {
            MASSPR_props_t h{};
            unsigned int reference = NULL_TAG;
            if (kind == kPart) {
                MASSPR_ask_part_values(object, &h);
            } else if (kind == kBody) {
                // The reference is filled in because the call requires it, but it is used only for
                // an occurrence.
                MASSPR_ask_values(object, &h, &reference);
            } else {
                // An occurrence's own values stand when asserted on it; else
                // its part reference's, when it has one.
                const int answer_code = MASSPR_ask_values(object, &h, &reference);
                // Asserted values on the occurrence win unless the answer is 2. In the other cases
                // the second query overwrites h with the reference's values; with no reference, h
                // keeps what the first query gave.
                if ((answer_code == 2 || h.cache_state != KX_WEIGHT_CACHE_ASSERTED) && reference != NULL_TAG) {
                    unsigned int further = NULL_TAG;
                    MASSPR_ask_values(reference, &h, &further);
                }
            }
            answer(h, units, props);
            return 0;
        });
}

KXAPI int KX_WEIGHT_sum_props(int n_props, const KX_WEIGHT_props_record* props, KX_WEIGHT_props_record* sum) {
    return kx::frame(
        kPlainOpts,
        [&] {
            if (n_props < 1) return kx::param(1);
            if (!props) return static_cast<int>(KX_WEIGHT_ERR_NO_RECORD);
            // Records are checked in turn, each for its own validity and then against the units of
            // the first. With units 1, 1, 2 the third one gives KX_WEIGHT_ERR_UNITS_DIFFER;
            // nothing is converted to make them agree.
            for (int i = 0; i < n_props; ++i) {
                if (const int st = validated(&props[i])) return st;
                if (props[i].units != props[0].units) return static_cast<int>(KX_WEIGHT_ERR_UNITS_DIFFER);
            }
            return kx::check({{sum, 3}});
        },
        [&] {
            std::vector<MASSPR_props_t> scratch;
            scratch.reserve(static_cast<std::size_t>(n_props));
            // The host wants its own records one after another in memory, so each is converted
            // into the vector. As these are copies, sum may point at one of the inputs.
            for (int i = 0; i < n_props; ++i) scratch.push_back(to_host(props[i]));
            MASSPR_props_t h{};
            MASSPR_sum_properties(n_props, scratch.data(), &h);
            from_host(h, sum);
            return 0;
        });
}

KXAPI int KX_WEIGHT_copy_props(const KX_WEIGHT_props_record* props, KX_WEIGHT_props_record* copy) {
    return kx::frame(
        kPlainOpts,
        [&] {
            if (const int st = validated(props)) return st;
            return kx::check({{copy, 2}});
        },
        [&] {
            // The values pass through two host records, so props and copy may be the same record.
            // The result need not match byte for byte: from_host writes zeros for the values of
            // groups in the unknown state.
            const MASSPR_props_t in = to_host(*props);
            MASSPR_props_t h{};
            MASSPR_copy_properties(&in, &h);
            from_host(h, copy);
            return 0;
        });
}

KXAPI int KX_WEIGHT_convert_prop_units(const KX_WEIGHT_props_record* props, int units,
                                       KX_WEIGHT_props_record* converted) {
    return kx::frame(
        kPlainOpts,
        [&] {
            if (const int st = validated(props)) return st;
            return kx::check({{converted, 3}});
        },
        [&] {
            // Works on a converted copy, so the input stays as it was unless converted points at
            // the same record.
            MASSPR_props_t h = to_host(*props);
            answer(h, units, converted);
            return 0;
        });
}

KXAPI int KX_WEIGHT_transform_props(const double matrix[4][4], const KX_WEIGHT_props_record* props,
                                    KX_WEIGHT_props_record* transformed) {
    return kx::frame(
        kCheckedOpts,
        [&] {
            // The null test must come first, as rigid reads the matrix. Scaling or mirroring is
            // not looked for separately; whatever the host's orthonormal test and the last row
            // admit goes through.
            if (!matrix || !rigid(matrix)) return kx::param(1);
            if (const int st = validated(props)) return st;
            return kx::check({{transformed, 3}});
        },
        [&] {
            double flat[16];
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) flat[4 * i + j] = matrix[i][j];
            const MASSPR_props_t in = to_host(*props);
            // The host call takes separate input and output records, and the caller's record is
            // written only after it succeeds.
            MASSPR_props_t h{};
            MASSPR_transform_properties(flat, &in, &h);
            from_host(h, transformed);
            return 0;
        });
}

KXAPI int KX_WEIGHT_init_exceptions(KX_WEIGHT_exceptions_record* exceptions) {
    return kx::frame(kPlainOpts, [&] {
        MASSPR_init_exceptions(host_exceptions(exceptions));
        return 0;
    });
}

KXAPI int KX_WEIGHT_free_exceptions(KX_WEIGHT_exceptions_record* exceptions) {
    return kx::frame(kPlainOpts, [&] {
        MASSPR_free_exceptions(host_exceptions(exceptions));
        return 0;
    });
}

KXAPI int KX_WEIGHT_estab_part_props(tag part, double accuracy, int option, int units,
                                     KX_WEIGHT_props_record* props, KX_WEIGHT_exceptions_record* exceptions) {
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!is_part(part)) return kx::param(1);
            if (!accuracy_allowed(accuracy)) return kx::param(2);
            // Loading comes last, so that a wrong argument is reported without the cost of loading
            // the part. The option is not tested here and goes to the host as given.
            if (const int st = kx::check({{props, 5}})) return st;
            return load_fully(part);
        },
        [&] {
            return kx::edit_with_tail([&] {
                MASSPR_props_t h{};
                // The exceptions go straight into the caller's record during this call, while
                // props is filled only afterwards by answer.
                MASSPR_establish_props_of_part(part, accuracy, option, &h, host_exceptions(exceptions));
                answer(h, units, props);
                return 0;
            });
        });
}

KXAPI int KX_WEIGHT_estab_comp_props(tag part_occurrence, double accuracy, int option, int units,
                                     KX_WEIGHT_props_record* props, KX_WEIGHT_exceptions_record* exceptions) {
    // Found during the checks, after the occurrence has been tested, and used again by the work.
    // It stays null if an earlier check fails, and the work is then not run.
    tag part = NULL_TAG;
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!is_part_occurrence(part_occurrence)) return kx::param(1);
            if (!accuracy_allowed(accuracy)) return kx::param(2);
            if (const int st = kx::check({{props, 5}})) return st;
            part = part_of_occurrence(part_occurrence);
            return load_fully(part);
        },
        [&] {
            return kx::edit_with_tail([&] {
                MASSPR_props_t h{};
                MASSPR_establish_props_of_po(part, part_occurrence, accuracy, option, &h,
                                             host_exceptions(exceptions));
                answer(h, units, props);
                return 0;
            });
        });
}

KXAPI int KX_WEIGHT_estab_solid_props(tag body, double accuracy, int units, KX_WEIGHT_props_record* props) {
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!is_solid_body(body)) return kx::param(1);
            if (!accuracy_allowed(accuracy)) return kx::param(2);
            return kx::check({{props, 4}});
        },
        [&] {
            return kx::edit_with_tail([&] {
                MASSPR_props_t h{};
                // An occurrence has its values established on its prototype, so what is calculated
                // lies in the prototype's place and has to be transformed before it is returned.
                if (OCC_is_occurrence(body)) {
                    // The prototype's values, moved to the occurrence's place.
                    MASSPR_establish_values(OCC_ask_prototype_of_occ(body), accuracy, &h);
                    double m[16];
                    occurrence_transform(body, m);
                    // The transform reads one record and writes another, so the prototype's values
                    // are set aside before h is overwritten.
                    const MASSPR_props_t at_prototype = h;
                    MASSPR_transform_properties(m, &at_prototype, &h);
                } else {
                    MASSPR_establish_values(body, accuracy, &h);
                }
                answer(h, units, props);
                return 0;
            });
        });
}

KXAPI int KX_WEIGHT_assert_part_props(tag part, KX_WEIGHT_props_record* props) {
    return assert_props(part, true, props);
}

KXAPI int KX_WEIGHT_assert_comp_props(tag part_occurrence, KX_WEIGHT_props_record* props) {
    return assert_props(part_occurrence, false, props);
}

KXAPI int KX_WEIGHT_delete_part_assertion(tag part) {
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!is_part(part)) return kx::param(1);
            return load_fully(part);
        },
        [&] {
            // Asked after the part is loaded, as part of the work. A part with no assertion gives
            // an error, so a second delete in a row does not succeed silently.
            if (MASSPR_ask_cache_state_of_part(part) != KX_WEIGHT_CACHE_ASSERTED)
                return static_cast<int>(KX_WEIGHT_ERR_NO_ASSERTION);
            MASSPR_set_cache_state_of_part(part, MASSPR_CACHE_NONE);
            return 0;
        });
}

KXAPI int KX_WEIGHT_delete_comp_assertion(tag part_occurrence) {
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!is_part_occurrence(part_occurrence)) return kx::param(1);
            return load_fully(part_of_occurrence(part_occurrence));
        },
        [&] {
            if (MASSPR_ask_cache_state(part_occurrence) != KX_WEIGHT_CACHE_ASSERTED)
                return static_cast<int>(KX_WEIGHT_ERR_NO_ASSERTION);
            // For an occurrence the stored properties are deleted, whereas a part has only its
            // cache state set back to none.
            MASSPR_delete_props(part_occurrence);
            return 0;
        });
}

KXAPI int KX_WEIGHT_set_part_ref_set(tag part, const char* name) {
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!is_part(part)) return kx::param(1);
            if (const int st = kx::check({{name, 2}})) return st;
            return load_fully(part);
        },
        [&] {
            // The whole part is kept as the empty name.
            const std::string kept = std::strcmp(name, KX_WEIGHT_ENTIRE_PART) == 0 ? std::string() : std::string(name);
            // KX_WEIGHT_ENTIRE_PART is turned into the empty name here and back again in
            // KX_WEIGHT_ask_part_ref_set, so a caller reads back what was set. The string kept
            // lives until after the call, so its pointer stays valid.
            MASSPR_set_ref_set_name_of_part(part, kept.c_str());
            return 0;
        });
}

KXAPI int KX_WEIGHT_ask_part_ref_set(tag part, char** name) {
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!is_part(part)) return kx::param(1);
            return kx::check({{name, 2}});
        },
        [&] {
            char* held = nullptr;
            MASSPR_ask_ref_set_name_of_part(part, &held);
            // A real name is handed over in the host's own block, which then belongs to the
            // caller. A null and an empty answer are treated alike and both mean the whole part.
            if (held && held[0] != '\0') {
                *name = held;
                return 0;
            }
            // The empty name given back before the new block is made, so
            // that a failure of either leaves the caller nothing to free.
            SM_free(held);
            *name = kx::dup_string(KX_WEIGHT_ENTIRE_PART);
            return 0;
        });
}

KXAPI int KX_WEIGHT_set_part_cset(tag part, const char* name) {
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!is_part(part)) return kx::param(1);
            if (const int st = kx::check({{name, 2}})) return st;
            return load_fully(part);
        },
        [&] {
            // The name is stored exactly as given; there is no special name for the whole part as
            // with the reference set.
            MASSPR_set_cset_name_of_part(part, name);
            return 0;
        });
}

KXAPI int KX_WEIGHT_ask_part_cset(tag part, char** name) {
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!is_part(part)) return kx::param(1);
            return kx::check({{name, 2}});
        },
        [&] {
            // The host writes its answer directly into the caller's pointer, with no replacement
            // for an empty name.
            MASSPR_ask_cset_name_of_part(part, name);
            return 0;
        });
}

KXAPI int KX_WEIGHT_set_part_save_option(tag part, logical update_on_save) {
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!is_part(part)) return kx::param(1);
            return load_fully(part);
        },
        [&] {
            MASSPR_set_update_on_save(part, update_on_save);
            return 0;
        });
}

KXAPI int KX_WEIGHT_ask_part_save_option(tag part, logical* update_on_save) {
    return kx::frame(
        kCheckedOpts,
        [&] {
            if (!is_part(part)) return kx::param(1);
            return kx::check({{update_on_save, 2}});
        },
        [&] {
            *update_on_save = MASSPR_ask_update_on_save(part) != 0;
            return 0;
        });
}

KXAPI int KX_WEIGHT_set_part_min_weight(tag part, double weight, int units) {
    // The setter passed here must belong to the same limit as the asker and the setter in the
    // unset and ask functions for the minimum; the maximum has its own trio.
    return set_limit(part, weight, units, MASSPR_set_min_weight);
}

KXAPI int KX_WEIGHT_unset_part_min_weight(tag part) { return unset_limit(part, MASSPR_set_min_weight); }

KXAPI int KX_WEIGHT_ask_part_min_weight(tag part, int units, double* weight, logical* is_set) {
    return ask_limit(part, units, weight, is_set, MASSPR_ask_minimum_limit);
}

KXAPI int KX_WEIGHT_set_part_max_weight(tag part, double weight, int units) {
    return set_limit(part, weight, units, MASSPR_set_max_weight);
}

KXAPI int KX_WEIGHT_unset_part_max_weight(tag part) { return unset_limit(part, MASSPR_set_max_weight); }

KXAPI int KX_WEIGHT_ask_part_max_weight(tag part, int units, double* weight, logical* is_set) {
    return ask_limit(part, units, weight, is_set, MASSPR_ask_maximum_limit);
}
