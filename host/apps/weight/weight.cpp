// The mass-property service (host/apps/weight/weight.h).
#include "host/apps/weight/weight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/refsets.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/sets.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/file_listeners.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

// Works out, keeps, converts, sums and saves the mass properties of solid bodies, parts and part
// occurrences. An establishing call measures bodies through the kernel, sums them with the placed
// values of the components, and stores the results only once the run has succeeded. The query
// calls read what is stored and calculate no body anew, so values must be established, asserted or
// loaded before they can be asked for. Two tables are shared by all of this: kept() for values and
// settings() for names, limits and the save flag. Before a part is written, a listener can refresh
// its values and checks its mass against the limits.
HOST_CODE_TEXTS(HOST_MASSPR_CODES);

namespace host::weight {
namespace {

using tag_t = unsigned int;
namespace objects = host::objects;
namespace pf = host::part_file;
namespace ho = host::occurrences;

// ---- Units -------------------------------------------------------------------

struct MassUnit {
    double kilograms;    // per mass unit
    double millimetres;  // per length unit
};
// Indexed directly by the unit code, so the order is fixed by the codes, and a code must pass
// units_known before it reaches this table. Codes 0 and 5 have equal factors but stay distinct
// codes in a record.
constexpr MassUnit kMassUnits[MASSPR_UNITS_COUNT] = {
    {1.0, 1.0},            // 0 kilogram, millimetre: the host's base
    {0.45359237, 25.4},    // 1 pound, inch
    {0.45359237, 304.8},   // 2 pound, foot
    {0.001, 10.0},         // 3 gram, centimetre
    {1.0, 1000.0},         // 4 kilogram, metre
    {1.0, 1.0},            // 5 kilogram, millimetre
    {0.001, 1.0},          // 6 gram, millimetre
};
constexpr int kUnitsKgMm = 5;
constexpr int kUnitsLbIn = 1;
// The factors' places.
enum { kMassF, kLengthF, kAreaF, kVolumeF, kDensityF, kInertiaF };

bool units_known(int units) { return units >= 0 && units < MASSPR_UNITS_COUNT; }

void need_units(const host::Call& call, int units) {
    if (!units_known(units)) call.fail(MASSPR_ERR_BAD_UNITS, "unit code %d is not in the table", units);
}

// The factors multiply a value in `from` to give it in `to`; both codes must be known. From 1 to
// 5, m is 0.45359237 and l is 25.4, so area takes 645.16, volume 16387.064 and inertia about
// 292.64. From 3 to 5, density takes 0.001 / 1000, which turns 7.85 into 0.00000785.
void unit_factors(int from, int to, double f[6]) {
    const double m = kMassUnits[from].kilograms / kMassUnits[to].kilograms;
    const double l = kMassUnits[from].millimetres / kMassUnits[to].millimetres;
    f[kMassF] = m;
    f[kLengthF] = l;
    f[kAreaF] = l * l;
    f[kVolumeF] = l * l * l;
    f[kDensityF] = m / (l * l * l);
    f[kInertiaF] = m * l * l;
}

// The units a part's values are worked out in.
int natural_units(tag_t part) {
    const host::parts::PartState* s = host::parts::state(part);
    return s && s->units == PART_UNITS_INCH ? kUnitsLbIn : kUnitsKgMm;
}

// Two states mean "no values": the explicit one and 0, so a zero-filled record also counts as
// empty.
bool no_values(const MASSPR_props_t& v) { return v.cache_state == 0 || v.cache_state == MASSPR_CACHE_NONE; }

MASSPR_props_t none_record(int units) {
    MASSPR_props_t v{};
    v.units = units;
    v.cache_state = MASSPR_CACHE_NONE;
    return v;
}

void convert_in_place(MASSPR_props_t& v, int units) {
    if (v.units == units) return;
    // An empty record only gets the new unit code. Its old code is not used as an index, so it
    // need not be a known one.
    if (no_values(v)) {
        v.units = units;
        return;
    }
    double f[6];
    unit_factors(v.units, units, f);
    v.density *= f[kDensityF];
    // The loops run over the whole arrays, error bounds included: a bound is in the same unit as
    // the value it belongs to and takes the same factor.
    for (double& x : v.area) x *= f[kAreaF];
    for (double& x : v.volume) x *= f[kVolumeF];
    for (double& x : v.mass) x *= f[kMassF];
    for (double& x : v.centre) x *= f[kLengthF];
    for (double& x : v.inertia) x *= f[kInertiaF];
    v.units = units;
}

// ---- Moving and summing ------------------------------------------------------

// The inertia tensor of the six values (Ixx, Iyy, Izz, Ixy, Ixz, Iyz).
void tensor_of(const double in[7], double t[9]) {
    t[0] = in[0], t[4] = in[1], t[8] = in[2];
    t[1] = t[3] = in[3];
    t[2] = t[6] = in[4];
    t[5] = t[7] = in[5];
}
void tensor_to(const double t[9], double out[7]) {
    out[0] = t[0], out[1] = t[4], out[2] = t[8];
    out[3] = t[1], out[4] = t[2], out[5] = t[5];
}
double frobenius(const double t[9]) {
    double s = 0;
    for (int i = 0; i < 9; ++i) s += t[i] * t[i];
    return std::sqrt(s);
}

// Moves the values by a rigid matrix (row-major; rotation R, translation
// in elements 3, 7, 11): centre R c + t, tensor R I R^T. The error bounds
// (a distance and a Frobenius norm) stay as they are under a rigid motion.
MASSPR_props_t moved(const MASSPR_props_t& in, const double m[16]) {
    MASSPR_props_t out = in;
    // An empty record comes back as it is, so callers can move a part's values without testing
    // them first.
    if (no_values(in)) return out;
    // A quarter turn about Z with translation (5, 0, 0) takes the centre (10, 0, 0) to (5, 10, 0).
    // Area, volume, mass and density are copied unchanged.
    if (in.centre_state != MASSPR_STATE_UNKNOWN)
        for (int i = 0; i < 3; ++i)
            out.centre[i] = m[4 * i] * in.centre[0] + m[4 * i + 1] * in.centre[1] + m[4 * i + 2] * in.centre[2] +
                            m[4 * i + 3];
    // Only the rotation is applied, because the tensor is taken about the centre of mass and a
    // translation does not alter it. Under a quarter turn about Z, Ixx and Iyy change places.
    if (in.inertia_state != MASSPR_STATE_UNKNOWN) {
        double t[9], turned[9];
        tensor_of(in.inertia, t);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                double s = 0;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) s += m[4 * a + i] * t[3 * i + j] * m[4 * b + j];
                turned[3 * a + b] = s;
            }
        tensor_to(turned, out.inertia);
    }
    return out;
}

void matrix_of_place(const ho::Place& p, double m[16]) {
    // A point p of the prototype lands at p.x X + p.y Y + p.z Z + origin:
    // the matrix's columns are the rows of the place.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[4 * i + j] = p.rows[3 * j + i];
        m[4 * i + 3] = p.origin[i];
    }
    m[12] = m[13] = m[14] = 0;
    m[15] = 1;
}

// The state of a group of the sum: unknown when unknown in any record,
// calculated when calculated in all, else asserted.
int summed_state(const std::vector<const MASSPR_props_t*>& in, int MASSPR_props_t::* state) {
    bool all_calculated = true;
    for (const MASSPR_props_t* v : in) {
        if (v->*state == MASSPR_STATE_UNKNOWN) return MASSPR_STATE_UNKNOWN;
        // A derived or asserted group in a single record is enough to make the sum's group
        // asserted.
        if (v->*state != MASSPR_STATE_CALCULATED) all_calculated = false;
    }
    return all_calculated ? MASSPR_STATE_CALCULATED : MASSPR_STATE_ASSERTED;
}

// The sum in the first record's units (records without values are left
// out; with none left the sum has none).
MASSPR_props_t summed(const std::vector<MASSPR_props_t>& records, int units) {
    // Works on converted copies, so the caller's records keep their units. `units` comes from the
    // first record in MASSPR_sum_properties and from the part in part_values.
    std::vector<MASSPR_props_t> conv;
    for (const MASSPR_props_t& r : records)
        if (!no_values(r)) {
            conv.push_back(r);
            convert_in_place(conv.back(), units);
        }
    MASSPR_props_t s{};
    s.units = units;
    if (conv.empty()) {
        s.cache_state = MASSPR_CACHE_NONE;
        return s;
    }
    // These point into conv, which must not grow from here on or the pointers would dangle.
    std::vector<const MASSPR_props_t*> in;
    for (const MASSPR_props_t& r : conv) in.push_back(&r);
    bool all_calculated = true, any_asserted = false;
    // The sum is as accurate as its least accurate record: 1.0, 0.99 and 0.95 give 0.95.
    s.accuracy = 1.0;
    for (const MASSPR_props_t* v : in) {
        all_calculated = all_calculated && v->cache_state == 1;
        any_asserted = any_asserted || v->cache_state == 2;
        s.accuracy = std::min(s.accuracy, v->accuracy);
    }
    s.cache_state = all_calculated ? 1 : any_asserted ? 2 : 0;
    s.area_state = summed_state(in, &MASSPR_props_t::area_state);
    s.volume_state = summed_state(in, &MASSPR_props_t::volume_state);
    s.mass_state = summed_state(in, &MASSPR_props_t::mass_state);
    s.centre_state = summed_state(in, &MASSPR_props_t::centre_state);
    s.inertia_state = summed_state(in, &MASSPR_props_t::inertia_state);
    // The centre is weighted by mass and the tensor is shifted to the centre, so an unknown mass
    // makes the centre unknown and an unknown centre makes the inertia unknown. The order of the
    // two lines passes this on.
    if (s.mass_state == MASSPR_STATE_UNKNOWN) s.centre_state = MASSPR_STATE_UNKNOWN;
    if (s.centre_state == MASSPR_STATE_UNKNOWN) s.inertia_state = MASSPR_STATE_UNKNOWN;
    for (const MASSPR_props_t* v : in)
        for (int k = 0; k < 2; ++k) {
            s.area[k] += v->area[k];
            s.volume[k] += v->volume[k];
            s.mass[k] += v->mass[k];
        }
    // One unknown record makes the whole group unknown; the partial sum is cleared so that it
    // cannot be taken for a total.
    if (s.area_state == MASSPR_STATE_UNKNOWN) s.area[0] = s.area[1] = 0;
    if (s.volume_state == MASSPR_STATE_UNKNOWN) s.volume[0] = s.volume[1] = 0;
    if (s.mass_state == MASSPR_STATE_UNKNOWN) s.mass[0] = s.mass[1] = 0;
    const double m = s.mass[0];
    // Weighted by mass: masses 2 and 6 at x = 0 and x = 8 give 6 * 8 / 8 = 6. Without a positive
    // total mass the records count equally, giving 4, which avoids a division by zero. The fourth
    // element, the error bound, is averaged the same way.
    if (s.centre_state != MASSPR_STATE_UNKNOWN) {
        for (const MASSPR_props_t* v : in)
            for (int k = 0; k < 4; ++k)
                s.centre[k] += m > 0 ? v->mass[0] * v->centre[k] / m : v->centre[k] / static_cast<double>(in.size());
    }
    if (s.inertia_state != MASSPR_STATE_UNKNOWN) {
        double total[9] = {};
        for (const MASSPR_props_t* v : in) {
            double t[9];
            tensor_of(v->inertia, t);
            const double d[3] = {v->centre[0] - s.centre[0], v->centre[1] - s.centre[1], v->centre[2] - s.centre[2]};
            const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            // The parallel-axis shift from each record's centre to the common one. With masses 2
            // and 6 at x = 0 and x = 8 the centre is 6: the first has dd = 36 and adds 72 to Iyy
            // and Izz, the second has dd = 4 and adds 24, and Ixx gains nothing.
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    total[3 * a + b] += t[3 * a + b] + v->mass[0] * ((a == b ? dd : 0.0) - d[a] * d[b]);
            s.inertia[6] += v->inertia[6];
        }
        tensor_to(total, s.inertia);
    }
    // The density: the total mass over the total volume.
    bool all_density_calculated = true;
    for (const MASSPR_props_t* v : in) all_density_calculated = all_density_calculated && v->density_state == 1;
    // The negated comparison refuses a zero, a negative and a NaN volume alike, so the division
    // below has a positive divisor.
    if (s.mass_state == MASSPR_STATE_UNKNOWN || s.volume_state == MASSPR_STATE_UNKNOWN || !(s.volume[0] > 0)) {
        s.density_state = MASSPR_STATE_UNKNOWN;
    } else {
        // Worked out from the totals, since densities do not add: masses 2 and 6 over volumes 1
        // and 3 give 8 / 4 = 2.
        s.density = m / s.volume[0];
        s.density_state = all_density_calculated ? MASSPR_STATE_CALCULATED : MASSPR_STATE_DERIVED;
    }
    return s;
}

// ---- Kept state --------------------------------------------------------------

// Values kept for a body, part or part occurrence (cache_state 0: none).
struct KeptValues {
    MASSPR_props_t values{};
};
// Built on first use and not destroyed at exit, so it can be used from static initialisers and
// does not depend on the order of destruction.
host::TagTable<KeptValues>& kept() {
    static auto* const t = new host::TagTable<KeptValues>("mass properties");
    return *t;
}

struct PartSettings {
    std::string refset;
    std::string cset;
    bool update_on_save = false;
    // Kept in kilograms whatever units the caller gave, so the check at saving needs no unit code
    // beside it.
    double minimum = -1.0;  // kilograms, -1 none
    double maximum = -1.0;
};
host::TagTable<PartSettings>& settings() {
    static auto* const t = new host::TagTable<PartSettings>("weight settings of parts");
    return *t;
}
// Makes both tables at start-up instead of at the first call that happens to need one.
const bool tables_made = (kept(), settings(), true);

// A part without settings gets the shared defaults, and reading does not create a row. The section
// writer relies on this: a row exists once a setter or the loader has made one.
const PartSettings& settings_of(tag_t part) {
    static const PartSettings none;
    const PartSettings* s = settings().find(part);
    return s ? *s : none;
}

// Answers a copy, which callers can move or convert without touching the table.
MASSPR_props_t kept_of(tag_t t, int units_when_none) {
    const KeptValues* k = kept().find(t);
    return k && !no_values(k->values) ? k->values : none_record(units_when_none);
}

// ---- Objects -----------------------------------------------------------------

bool is_part(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->alive && o->cls == OM_CLASS_PART;
}
bool is_body(const objects::Object& o) { return o.type == HOST_TYPE_SOLID && o.subtype == HOST_SUBTYPE_BODY; }
bool is_occurrence(tag_t t) {
    const host::entity::Attrs* a = host::entity::find(t);
    return a && a->occurrence;
}
// Liveness is tested first. The occurrence of a body fails the comparison, since it is not its own
// part occurrence.
bool is_part_occurrence(tag_t t) { return objects::is_alive(t) && ho::part_occurrence_of(t) == t; }

void need_part(const host::Call& call, tag_t part) { call.live_of_class(part, OM_CLASS_PART, "part"); }

void need_accuracy(const host::Call& call, double accuracy) {
    // The margin of 1e-10 admits values that rounding has pushed just past 0.9 or 1. The negative
    // tolerance this could give is clamped to 0 in measured.
    if (!std::isfinite(accuracy) || accuracy < 0.9 - 1e-10 || accuracy > 1.0 + 1e-10)
        call.fail(MASSPR_ERR_BAD_ACCURACY, "the accuracy %.12g is not between 0.9 and 1", accuracy);
}

// The kernel body of a solid body object; raises MASSPR_ERR_NOT_SOLID for
// a sheet or wire body (or no kernel body).
int solid_entity(const host::Call& call, tag_t body, bool* sheet) {
    int e = 0;
    es7010_(&body, &e);
    int type = 0;
    if (e != 0) ZQ_BODY_ask_type(e, &type);
    if (type != ZQ_BODY_SOLID) {
        // A caller that passes `sheet` is told by the flag and goes on with other bodies; a caller
        // that passes null gets the error. The flag also covers wire bodies and objects without a
        // kernel body.
        if (sheet) {
            *sheet = true;
            return 0;
        }
        call.fail(MASSPR_ERR_NOT_SOLID, "body %u is not a solid", body);
    }
    return e;
}

// The values of a solid body worked out by the kernel at an accuracy, in
// its part's units.
MASSPR_props_t measured(int entity, tag_t body, double accuracy) {
    // The kernel takes a tolerance where the service speaks of accuracy: 0.99 becomes 0.01. It
    // hands back one relative error, from which the bounds below follow; an error of 0.001 on an
    // area of 200 gives 0.2.
    double p[ZQ_MP_COUNT], err = 0, density = 0;
    ZQ_BODY_ask_mass_props_eps(entity, std::max(0.0, 1.0 - accuracy), p, &err);
    ZQ_BODY_ask_density(entity, &density);
    MASSPR_props_t v{};
    v.units = natural_units(objects::find(body)->part);
    v.cache_state = 1;
    v.accuracy = accuracy;
    v.density = density;
    v.area[0] = p[ZQ_MP_AREA];
    v.area[1] = err * p[ZQ_MP_AREA];
    v.volume[0] = p[ZQ_MP_VOLUME];
    v.volume[1] = err * p[ZQ_MP_VOLUME];
    v.mass[0] = p[ZQ_MP_MASS];
    v.mass[1] = err * p[ZQ_MP_MASS];
    for (int i = 0; i < 3; ++i) v.centre[i] = p[ZQ_MP_CENTROID + i];
    // The relative error is applied to the centre's distance from the origin, so the bound grows
    // with that distance and is 0 for a centre at the origin.
    v.centre[3] = err * std::sqrt(v.centre[0] * v.centre[0] + v.centre[1] * v.centre[1] + v.centre[2] * v.centre[2]);
    tensor_to(p + ZQ_MP_INERTIA, v.inertia);
    v.inertia[6] = err * frobenius(p + ZQ_MP_INERTIA);
    v.density_state = v.area_state = v.volume_state = v.mass_state = v.centre_state = v.inertia_state =
        MASSPR_STATE_CALCULATED;
    return v;
}

// One establishing: what it works out is kept only when it has run through
// (a host error on the way changes nothing).
struct Establishing {
    double accuracy = 1.0;
    int option = 0;
    std::map<tag_t, MASSPR_props_t> made;
    std::vector<std::pair<tag_t, int>> exceptions;

    // Values at hand for reuse (option 1), or null.
    const MASSPR_props_t* reusable(tag_t t) const {
        // Results of this run come first whatever the option, so a part used by several components
        // is summed once. Kept values serve only under option 1, when calculated and at least as
        // accurate as asked: values kept at 0.99 serve a request for 0.95 but not one for 0.999.
        if (auto it = made.find(t); it != made.end()) return &it->second;
        if (option != 1) return nullptr;
        const KeptValues* k = kept().find(t);
        if (!k || k->values.cache_state != 1 || k->values.accuracy < accuracy - 1e-12) return nullptr;
        return &k->values;
    }
    void keep() {
        // Overwrites what was kept. A part with an assertion is not in `made`, because part_values
        // answers the assertion before it gets that far.
        for (const auto& [t, v] : made) kept()[t].values = v;
    }
};

MASSPR_props_t body_values(const host::Call& call, Establishing& e, tag_t body, int entity) {
    if (const MASSPR_props_t* r = e.reusable(body)) return *r;
    (void)call;
    MASSPR_props_t v = measured(entity, body, e.accuracy);
    e.made[body] = v;
    return v;
}

MASSPR_props_t part_values(const host::Call& call, Establishing& e, tag_t part, int depth);

// A component's values in its parent: an assertion on its part occurrence
// while the parent is the displayed part, else its part's values at the
// instance's place.
bool component_values(const host::Call& call, Establishing& e, tag_t parent, const host::assembly::Component& c,
                      int depth, MASSPR_props_t& out) {
    // A child that is not loaded is reported in the exceptions and left out of the sum; the run
    // goes on.
    if (c.child == 0) {
        e.exceptions.emplace_back(c.instance, MASSPR_REASON_NOT_LOADED);
        return false;
    }
    // Looks only among the direct children of the displayed part's root occurrence. An assertion
    // found there is used without being moved, so it has to be stated in the parent's axes.
    if (parent == host::parts::display_part()) {
        const tag_t occ = host::assembly::child_by_instance(host::assembly::root_occurrence(), c.instance);
        const KeptValues* k = occ != 0 ? kept().find(occ) : nullptr;
        if (k && k->values.cache_state == 2) {
            out = k->values;
            return true;
        }
    }
    // The child's values come in its own axes and units: the place moves them here, and summed
    // converts the units later.
    const MASSPR_props_t child = part_values(call, e, c.child, depth + 1);
    if (no_values(child)) return false;
    double m[16];
    matrix_of_place(c.place, m);
    out = moved(child, m);
    return true;
}

MASSPR_props_t part_values(const host::Call& call, Establishing& e, tag_t part, int depth) {
    const int units = natural_units(part);
    // An assertion on the part replaces the whole calculation: neither its bodies nor its
    // components are visited.
    if (const KeptValues* k = kept().find(part); k && k->values.cache_state == 2) return k->values;
    // The part that was asked for is summed again even under option 1; only its bodies and the
    // parts below it may be reused.
    if (depth > 0)
        if (const MASSPR_props_t* r = e.reusable(part)) return *r;
    // The reference set whose members count, when one is named.
    tag_t refset = 0;
    if (const std::string& name = settings_of(part).refset; !name.empty()) {
        refset = OCC_find_ref_set_by_name(part, name.c_str());
        // With the named set missing, refset stays 0 and every object counts, as if no name were
        // set; the exception tells the caller so.
        if (refset == 0) e.exceptions.emplace_back(part, MASSPR_REASON_NO_REF_SET);
    }
    const auto counts = [&](tag_t t) { return refset == 0 || OCC_ref_set_member(refset, t) != 0; };
    std::vector<MASSPR_props_t> pieces;
    for (tag_t t : objects::objects_of_part(part)) {
        const objects::Object* o = objects::find(t);
        // Occurrences are passed over because component bodies enter through component_values and
        // would otherwise be counted twice.
        if (!o || !is_body(*o) || is_occurrence(t) || !counts(t)) continue;
        bool sheet = false;
        const int entity = solid_entity(call, t, &sheet);
        if (sheet) {
            e.exceptions.emplace_back(t, MASSPR_REASON_NOT_SOLID);
            continue;
        }
        pieces.push_back(body_values(call, e, t, entity));
    }
    // Bounds the recursion: at depth 64 a part's own bodies are still summed, but its components
    // are no longer visited.
    if (depth < 64)
        for (const host::assembly::Component& c : host::assembly::components_of(part)) {
            if (!counts(c.instance)) continue;
            MASSPR_props_t v;
            if (component_values(call, e, part, c, depth, v)) pieces.push_back(v);
        }
    MASSPR_props_t sum = summed(pieces, units);
    if (no_values(sum)) {
        // A part of nothing weighs nothing: calculated zeros.
        sum = MASSPR_props_t{};
        sum.units = units;
        sum.density_state = MASSPR_STATE_UNKNOWN;
        sum.area_state = sum.volume_state = sum.mass_state = sum.centre_state = sum.inertia_state =
            MASSPR_STATE_CALCULATED;
    }
    // Set to calculated even when an asserted occurrence went into the sum. With state 2 the part
    // would be taken for asserted, and later runs would return it without calculating.
    sum.cache_state = 1;
    sum.accuracy = e.accuracy;
    e.made[part] = sum;
    return sum;
}

// Hands the exceptions to the caller's record (replacing what it held).
void fill_exceptions(const host::Call& call, MASSPR_exceptions_t* ex, const Establishing& e) {
    if (!ex) return;
    (void)call;
    unsigned int* objs = nullptr;
    int* reasons = nullptr;
    const std::size_t n = e.exceptions.size();
    // Both arrays are allocated before the old ones are released, so a failed allocation leaves
    // the caller's record as it was. Without exceptions the record ends with count 0 and null
    // pointers.
    if (n > 0) {
        objs = static_cast<unsigned int*>(SM_alloc(n * sizeof(unsigned int)));
        try {
            reasons = static_cast<int*>(SM_alloc(n * sizeof(int)));
        } catch (...) {
            SM_free(objs);
            throw;
        }
        for (std::size_t i = 0; i < n; ++i) objs[i] = e.exceptions[i].first, reasons[i] = e.exceptions[i].second;
    }
    // Releases what the record held, so the record must have gone through MASSPR_init_exceptions
    // before its first use.
    SM_free(ex->objects);
    SM_free(ex->reasons);
    ex->count = static_cast<int>(n);
    ex->objects = objs;
    ex->reasons = reasons;
}

void need_option(const host::Call& call, int option) {
    if (option != 0 && option != 1) call.fail(MASSPR_ERR_BAD_OPTION, "option %d is neither 0 nor 1", option);
}

// A part occurrence's values: its assertion, or its part's at its place
// (none while its part is not loaded), in `units`.
MASSPR_props_t occurrence_values(tag_t occ, int units, bool* asserted) {
    // An assertion is answered as it stands, without the place applied. `units` only labels an
    // empty record; kept values come back in the units they were kept in.
    const KeptValues* k = kept().find(occ);
    if (k && k->values.cache_state == 2) {
        *asserted = true;
        return k->values;
    }
    *asserted = false;
    const ho::Place* p = ho::place_of(occ);
    if (!p || !objects::is_alive(p->prototype)) return none_record(units);
    double m[16];
    matrix_of_place(*p, m);
    return moved(kept_of(p->prototype, units), m);
}

// The part's values as the caller sees them: in the axes of the
// coordinate system that the part's coordinate-system name names (an
// object of entity type 45 of the part of that name, compared in upper
// case as object names are kept); with no name, or no such coordinate
// system, in the part's own axes. The values kept stay in the part's
// axes: an assembly places them.
MASSPR_props_t in_part_csys(tag_t part, const MASSPR_props_t& v) {
    const std::string& name = settings_of(part).cset;
    if (name.empty() || no_values(v)) return v;
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    tag_t csys = 0;
    for (tag_t t : objects::objects_of_part(part)) {
        const objects::Object* o = objects::find(t);
        // The stored name is tried as given and in upper case, and the first match in the part's
        // object order is used.
        if (o && o->type == HOST_TYPE_CSYS && (o->name.view() == name || o->name.view() == upper)) {
            csys = t;
            break;
        }
    }
    if (csys == 0) return v;
    double origin[3], rows[9];
    unsigned int matrix = 0;
    ES_ask_csys_origin(csys, origin);
    ES_ask_matrix_tag_of_entity(csys, &matrix);
    ES_ask_elements_of_matrix(matrix, rows);
    // p' = R (p - origin), R's rows the system's axes.
    double m[16] = {};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[4 * i + j] = rows[3 * i + j];
        // The translation is the origin turned into the new axes and negated: with unturned axes
        // and origin (10, 0, 0), a centre at (12, 0, 0) comes out at (2, 0, 0).
        m[4 * i + 3] = -(rows[3 * i] * origin[0] + rows[3 * i + 1] * origin[1] + rows[3 * i + 2] * origin[2]);
    }
    m[15] = 1;
    return moved(v, m);
}

// ---- Settings ------------------------------------------------------------------

void need_name(const host::Call& call, const char* name) {
    call.need(name, "the name");
    if (std::strlen(name) > MASSPR_MAX_NAME_CHARS)
        call.fail(MASSPR_ERR_NAME_TOO_LONG, "the name has %zu characters", std::strlen(name));
}

void set_limit(const host::Call& call, tag_t part, int units, double weight, double PartSettings::* limit) {
    need_part(call, part);
    double kg = -1.0;
    // -1 takes the limit away, and the unit code is not looked at then. Otherwise 10 in unit code
    // 1 is stored as 4.5359237 kilograms.
    if (weight != -1.0) {
        need_units(call, units);
        if (!std::isfinite(weight) || !(weight > 0))
            call.fail(MASSPR_ERR_BAD_WEIGHT, "the weight %g is not above 0", weight);
        double f[6];
        unit_factors(units, 0, f);
        kg = weight * f[kMassF];
    }
    settings()[part].*limit = kg;
}

// ---- Saving ------------------------------------------------------------------

// Before a part is written: its values established again when it asks so,
// and a log line when its mass lies outside its limits.
void before_save(tag_t part) {
    if (!is_part(part)) return;
    // This reference stays good through the establishing below, which writes to kept() and not to
    // settings().
    const PartSettings& s = settings_of(part);
    if (s.update_on_save) {
        auto call = HOST_ENTRY_AS("MASSPR_update_on_save", part);
        const KeptValues* k = kept().find(part);
        // An asserted part is not recalculated, so saving does not replace what the user stated.
        if (!k || k->values.cache_state != 2) {
            Establishing e;
            // Repeats the accuracy of the values kept before, or uses 1.0 when there were none.
            // The option stays 0, so the bodies are measured anew.
            e.accuracy = k && k->values.cache_state == 1 ? k->values.accuracy : 1.0;
            part_values(call, e, part, 0);
            e.keep();
        }
    }
    // Looked up again because keep() may have added or changed the row. The limit check also runs
    // for parts that do not update on save, using whatever values are there.
    const KeptValues* k = kept().find(part);
    if (!k || no_values(k->values) || k->values.mass_state == MASSPR_STATE_UNKNOWN) return;
    MASSPR_props_t v = k->values;
    convert_in_place(v, 0);
    const objects::PartInfo* info = objects::part_info(part);
    const std::string file = info ? info->file : std::string();
    char line[400];
    // Limits are in kilograms, hence the conversion to code 0 above. A mass equal to a limit
    // passes, and one outside is only noted in the log: this function does not stop the save.
    if (s.minimum != -1.0 && v.mass[0] < s.minimum) {
        std::snprintf(line, sizeof line, "part %s weighs %.6g kg, below its minimum %.6g kg", file.c_str(), v.mass[0],
                      s.minimum);
        ERROR_note("MASSPR", __LINE__, line);
    } else if (s.maximum != -1.0 && v.mass[0] > s.maximum) {
        std::snprintf(line, sizeof line, "part %s weighs %.6g kg, above its maximum %.6g kg", file.c_str(), v.mass[0],
                      s.maximum);
        ERROR_note("MASSPR", __LINE__, line);
    }
}
// Hooks before_save in during static initialisation, so no call is needed to start it.
const bool save_listened = (pf::add_save_listener(before_save), true);

// Section "MASS": a row per object that has values or settings (the part
// is number 0): u8 what (1 values, 2 settings), then the values (i32
// units, i32 cache state, f64 accuracy, f64 density, i32 state, and per
// group area, volume, mass, centre, inertia its f64 values and i32 state),
// then the settings (str reference set, str coordinate system, u8
// update on save, f64 minimum, f64 maximum). Part occurrences of the
// session's tree are not saved with the part, nor their assertions.
void write_values(pf::Writer& row, const MASSPR_props_t& v) {
    // read_values takes the fields back in exactly this order; a field added or moved here must be
    // changed there too.
    row.i32(v.units);
    row.i32(v.cache_state);
    row.f64(v.accuracy);
    row.f64(v.density);
    row.i32(v.density_state);
    for (double x : v.area) row.f64(x);
    row.i32(v.area_state);
    for (double x : v.volume) row.f64(x);
    row.i32(v.volume_state);
    for (double x : v.mass) row.f64(x);
    row.i32(v.mass_state);
    for (double x : v.centre) row.f64(x);
    row.i32(v.centre_state);
    for (double x : v.inertia) row.f64(x);
    row.i32(v.inertia_state);
}

bool state_known(int s) {
    return s == MASSPR_STATE_CALCULATED || s == MASSPR_STATE_ASSERTED || s == MASSPR_STATE_UNKNOWN ||
           s == MASSPR_STATE_DERIVED;
}

MASSPR_props_t read_values(pf::Reader& row) {
    MASSPR_props_t v{};
    bool finite = true;
    // Gathers the finite test over all the reals, so the fields are read in one pass and judged
    // together afterwards.
    const auto real = [&] {
        const double x = row.f64();
        finite = finite && std::isfinite(x);
        return x;
    };
    v.units = row.i32();
    v.cache_state = row.i32();
    v.accuracy = real();
    v.density = real();
    v.density_state = row.i32();
    for (double& x : v.area) x = real();
    v.area_state = row.i32();
    for (double& x : v.volume) x = real();
    v.volume_state = row.i32();
    for (double& x : v.mass) x = real();
    v.mass_state = row.i32();
    for (double& x : v.centre) x = real();
    v.centre_state = row.i32();
    for (double& x : v.inertia) x = real();
    v.inertia_state = row.i32();
    // A record that got past this with an unknown code would later index outside kMassUnits.
    if (!units_known(v.units)) throw pf::FormatError("mass properties in unknown units");
    if (v.cache_state != 1 && v.cache_state != 2) throw pf::FormatError("mass properties of a bad cache state");
    if (!finite || v.accuracy < 0.9 - 1e-10 || v.accuracy > 1.0 + 1e-10)
        throw pf::FormatError("mass properties with a bad value or accuracy");
    for (int s : {v.density_state, v.area_state, v.volume_state, v.mass_state, v.centre_state, v.inertia_state})
        if (!state_known(s)) throw pf::FormatError("mass properties of a bad state");
    return v;
}

void write_mass_section(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, true, [&](pf::Writer& row, tag_t t) {
        const KeptValues* k = kept().find(t);
        // The part itself may keep values; other objects do so unless they are part occurrences.
        // Settings are looked up for the part alone.
        const bool values = k && !no_values(k->values) && (t == ctx.part || !is_part_occurrence(t));
        const PartSettings* s = t == ctx.part ? settings().find(t) : nullptr;
        if (!values && !s) return;
        // Two bits in one byte: a part with both values and settings writes 3, a body with values
        // writes 1. An object with neither has returned above without writing anything.
        row.u8(static_cast<std::uint8_t>((values ? 1 : 0) | (s ? 2 : 0)));
        if (values) write_values(row, k->values);
        if (s) {
            row.str(s->refset);
            row.str(s->cset);
            row.u8(s->update_on_save ? 1 : 0);
            row.f64(s->minimum);
            row.f64(s->maximum);
        }
    });
}

void read_mass_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected first and stored after the whole section has been read, so a refused row
    // leaves both tables unchanged.
    std::vector<std::pair<tag_t, MASSPR_props_t>> values;
    std::vector<std::pair<tag_t, PartSettings>> parts;
    pf::read_rows(in, ctx, {"mass properties", 8 + 1, true}, [&](tag_t t, pf::Reader& row) {
        const std::uint8_t what = row.u8();
        if (what == 0 || what > 3) throw pf::FormatError("a mass-property row of nothing");
        const objects::Object& o = objects::require(t);
        // Settings belong to the part alone, and any other object with values must be a body.
        if (t != ctx.part && ((what & 2) || !is_body(o)))
            throw pf::FormatError("mass properties of an object that keeps none");
        if (what & 1) values.emplace_back(t, read_values(row));
        if (what & 2) {
            PartSettings s;
            s.refset = row.str();
            s.cset = row.str();
            const std::uint8_t flag = row.u8();
            s.minimum = row.f64();
            s.maximum = row.f64();
            if (s.refset.size() > MASSPR_MAX_NAME_CHARS || s.cset.size() > MASSPR_MAX_NAME_CHARS || flag > 1)
                throw pf::FormatError("bad weight settings");
            // The same rule as in set_limit: -1 for none, otherwise finite and above 0.
            for (double limit : {s.minimum, s.maximum})
                if (limit != -1.0 && !(std::isfinite(limit) && limit > 0))
                    throw pf::FormatError("a weight limit neither above 0 nor -1");
            s.update_on_save = flag == 1;
            parts.emplace_back(t, std::move(s));
        }
    });
    for (auto& [t, v] : values) kept()[t].values = v;
    for (auto& [t, s] : parts) settings()[t] = std::move(s);
}

const bool section_registered =
    (pf::register_section({{'M', 'A', 'S', 'S'}, write_mass_section, read_mass_section}), true);

}  // namespace
}  // namespace host::weight

using namespace host::weight;

extern "C" {

// Must be called on a new record before it is handed to an establishing call, which frees whatever
// pointers the record holds.
void MASSPR_init_exceptions(MASSPR_exceptions_t* exceptions) {
    auto call = HOST_ENTRY(exceptions);
    call.need(exceptions, "the exceptions record");
    *exceptions = MASSPR_exceptions_t{0, nullptr, nullptr};
}

void MASSPR_free_exceptions(MASSPR_exceptions_t* exceptions) {
    auto call = HOST_ENTRY(exceptions);
    call.need(exceptions, "the exceptions record");
    // The record is emptied after this, so it can be filled again or freed twice without touching
    // the released arrays.
    SM_free(exceptions->objects);
    SM_free(exceptions->reasons);
    *exceptions = MASSPR_exceptions_t{0, nullptr, nullptr};
}

// Reads what is kept and calculates nothing. A part without values answers an empty record in its
// own units.
void MASSPR_ask_part_values(unsigned int part, MASSPR_props_t* values) {
    auto call = HOST_ENTRY(part, values);
    call.need(values, "the values output");
    need_part(call, part);
    *values = in_part_csys(part, kept_of(part, natural_units(part)));
}

// Returns 0 when the answer rests on the object's own record and 2 when an occurrence takes its
// prototype's values at its place. Values keep the units they were stored in.
int MASSPR_ask_values(unsigned int object, MASSPR_props_t* values, unsigned int* part_reference) {
    auto call = HOST_ENTRY(object, values, part_reference);
    call.need(values, "the values output");
    call.need(part_reference, "the part reference output");
    const objects::Object& o = call.live(object);
    *part_reference = 0;
    const int units = natural_units(o.cls == OM_CLASS_PART ? object : o.part);
    // Tested ahead of the class and body checks, because a part occurrence passes neither. Its
    // values are placed in the assembly and do not go through in_part_csys.
    if (is_part_occurrence(object)) {
        bool asserted = false;
        *values = occurrence_values(object, units, &asserted);
        return asserted ? 0 : 2;
    }
    if (o.cls == OM_CLASS_PART) {
        *values = in_part_csys(object, kept_of(object, units));
        return 0;
    }
    if (!is_body(o)) call.fail(HOST_ERR_WRONG_CLASS, "%u is no part, part occurrence or solid body", object);
    if (is_occurrence(object)) {
        // A body's occurrence: its prototype's values at its place.
        const ho::Place* p = ho::place_of(object);
        if (!p) {
            *values = none_record(units);
            return 2;
        }
        double m[16];
        matrix_of_place(*p, m);
        *values = moved(kept_of(p->prototype, units), m);
        return 2;
    }
    *values = kept_of(object, units);
    return 0;
}

void MASSPR_ask_units_conv_factors(int from, int to, double factors[6]) {
    auto call = HOST_ENTRY(from, to, factors);
    call.need(factors, "the factors output");
    need_units(call, from);
    need_units(call, to);
    unit_factors(from, to, factors);
}

void MASSPR_convert_units(MASSPR_props_t* values, int units) {
    auto call = HOST_ENTRY(values, units);
    call.need(values, "the values");
    need_units(call, units);
    // The record's own unit code matters only when there are values to convert; an empty record
    // may carry any code.
    if (!no_values(*values)) need_units(call, values->units);
    convert_in_place(*values, units);
}

void MASSPR_sum_properties(int count, const MASSPR_props_t* values, MASSPR_props_t* sum) {
    auto call = HOST_ENTRY(count, values, sum);
    call.need(sum, "the sum output");
    if (count < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "%d records to sum", count);
    call.need(values, "the records");
    for (int i = 0; i < count; ++i)
        if (!no_values(values[i])) need_units(call, values[i].units);
    // The first record's code names the units of the sum, so it must be known even when that
    // record is empty and left out of the adding.
    need_units(call, values[0].units);
    *sum = summed(std::vector<MASSPR_props_t>(values, values + count), values[0].units);
}

void MASSPR_copy_properties(const MASSPR_props_t* values, MASSPR_props_t* copy) {
    auto call = HOST_ENTRY(values, copy);
    call.need(values, "the values");
    call.need(copy, "the copy output");
    *copy = *values;
}

void MASSPR_transform_properties(const double matrix[16], const MASSPR_props_t* values, MASSPR_props_t* out) {
    auto call = HOST_ENTRY(matrix, values, out);
    call.need(matrix, "the matrix");
    call.need(values, "the values");
    call.need(out, "the output");
    double rows[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rows[3 * i + j] = matrix[4 * i + j];
    // Each pair of rows must have the scalar product 1 with itself and 0 with the other, within
    // 1e-9. A scale of 2 gives 4 on the diagonal and is refused. The error bounds stay valid only
    // under such a matrix.
    bool rigid = true;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            double d = 0;
            for (int k = 0; k < 3; ++k) d += rows[3 * a + k] * rows[3 * b + k];
            rigid = rigid && std::abs(d - (a == b ? 1.0 : 0.0)) <= 1e-9;
        }
    for (int i = 0; i < 16; ++i) rigid = rigid && std::isfinite(matrix[i]);
    if (!rigid) call.fail(MASSPR_ERR_BAD_TRANSFORM, "the matrix's rotation block is not orthonormal");
    *out = moved(*values, matrix);
}

void MASSPR_establish_values(unsigned int body, double accuracy, MASSPR_props_t* values) {
    auto call = HOST_ENTRY(body, accuracy, values);
    call.need(values, "the values output");
    const objects::Object& o = call.live(body);
    if (!is_body(o) || is_occurrence(body)) call.fail(HOST_ERR_WRONG_CLASS, "%u is no solid body of a part", body);
    need_accuracy(call, accuracy);
    const int entity = solid_entity(call, body, nullptr);
    // The option stays 0, so the body is measured again even when good values are kept.
    Establishing e;
    e.accuracy = accuracy;
    const MASSPR_props_t v = body_values(call, e, body, entity);
    e.keep();
    *values = v;
}

void MASSPR_establish_props_of_part(unsigned int part, double accuracy, int option, MASSPR_props_t* values,
                                    MASSPR_exceptions_t* exceptions) {
    auto call = HOST_ENTRY(part, accuracy, option, values);
    call.need(values, "the values output");
    need_part(call, part);
    need_accuracy(call, accuracy);
    need_option(call, option);
    Establishing e;
    e.accuracy = accuracy;
    e.option = option;
    // Only the answer is turned into the named coordinate system. The run keeps the values in the
    // part's own axes, which parents need in order to place them.
    const MASSPR_props_t v = in_part_csys(part, part_values(call, e, part, 0));
    // Comes before keep() because it can fail on memory; the kept values are then still the old
    // ones.
    fill_exceptions(call, exceptions, e);
    e.keep();
    *values = v;
}

void MASSPR_establish_props_of_po(unsigned int part, unsigned int part_occurrence, double accuracy, int option,
                                  MASSPR_props_t* values, MASSPR_exceptions_t* exceptions) {
    auto call = HOST_ENTRY(part, part_occurrence, accuracy, option);
    call.need(values, "the values output");
    need_part(call, part);
    call.live(part_occurrence);
    if (!is_part_occurrence(part_occurrence))
        call.fail(HOST_ERR_WRONG_CLASS, "%u is no part occurrence", part_occurrence);
    if (objects::find(part_occurrence)->part != part)
        call.fail(HOST_ERR_BAD_ARGUMENT, "part occurrence %u is not in part %u", part_occurrence, part);
    need_accuracy(call, accuracy);
    need_option(call, option);
    const int units = natural_units(part);
    Establishing e;
    e.accuracy = accuracy;
    e.option = option;
    MASSPR_props_t v;
    // With an assertion nothing is calculated: the run stays empty, so keep() stores nothing and
    // the exceptions record is emptied.
    if (const KeptValues* k = kept().find(part_occurrence); k && k->values.cache_state == 2) {
        v = k->values;
    } else {
        const ho::Place* p = ho::place_of(part_occurrence);
        if (!p || !is_part(p->prototype))
            call.fail(MASSPR_ERR_NO_VALUES, "the part of part occurrence %u is not loaded", part_occurrence);
        double m[16];
        matrix_of_place(*p, m);
        // What is calculated is kept for the prototype and the parts and bodies below it, not for
        // the occurrence, whose values are worked out from its part when asked.
        v = moved(part_values(call, e, p->prototype, 0), m);
    }
    // The prototype may use other units than the part around it: a 1 kg metric part in an inch
    // assembly is answered as about 2.20462 pounds.
    convert_in_place(v, units);
    fill_exceptions(call, exceptions, e);
    e.keep();
    *values = v;
}

void MASSPR_place_assertions(int set, const MASSPR_props_t* values) {
    auto call = HOST_ENTRY(set, values);
    call.need(values, "the values");
    if (values->cache_state != 2) call.fail(MASSPR_ERR_NO_RECORD, "the values are not asserted");
    need_units(call, values->units);
    int n = 0;
    unsigned int* members = nullptr;
    OM_flatten_set(set, &n, &members);
    // Copied and released before the checks, since a failing check leaves the function at once and
    // would not free the array.
    std::vector<tag_t> targets(members, members + n);
    SM_free(members);
    // All targets are checked before the first one is written, so one wrong member leaves every
    // target as it was.
    for (tag_t t : targets) {
        call.live(t);
        if (!is_part(t) && !is_part_occurrence(t))
            call.fail(HOST_ERR_WRONG_CLASS, "%u is no part or part occurrence", t);
    }
    MASSPR_props_t v = *values;
    // Groups derived from the other two of density, volume and mass.
    if (v.mass_state == MASSPR_STATE_DERIVED) v.mass[0] = v.density * v.volume[0];
    if (v.volume_state == MASSPR_STATE_DERIVED) v.volume[0] = v.density > 0 ? v.mass[0] / v.density : 0.0;
    if (v.density_state == MASSPR_STATE_DERIVED) v.density = v.volume[0] > 0 ? v.mass[0] / v.volume[0] : 0.0;
    for (tag_t t : targets) kept()[t].values = v;
}

int MASSPR_ask_cache_state_of_part(unsigned int part) {
    auto call = HOST_ENTRY(part);
    need_part(call, part);
    return kept_of(part, 0).cache_state;
}

void MASSPR_set_cache_state_of_part(unsigned int part, int state) {
    auto call = HOST_ENTRY(part, state);
    need_part(call, part);
    // Calculated or asserted states come only with values; this call can do no more than drop the
    // record, an assertion included.
    if (state != MASSPR_CACHE_NONE) call.fail(HOST_ERR_BAD_ARGUMENT, "cache state %d cannot be set", state);
    kept().erase(part);
}

int MASSPR_ask_cache_state(unsigned int object) {
    auto call = HOST_ENTRY(object);
    const objects::Object& o = call.live(object);
    if (is_part_occurrence(object)) {
        // Asserted on it, else calculated from its part's values (whatever
        // their own state), else none.
        bool asserted = false;
        // The unit code 0 only labels a possible empty record, as just the state is used.
        const MASSPR_props_t v = occurrence_values(object, 0, &asserted);
        return asserted ? 2 : no_values(v) ? MASSPR_CACHE_NONE : 1;
    }
    if (o.cls != OM_CLASS_PART && !is_body(o))
        call.fail(HOST_ERR_WRONG_CLASS, "%u is no part, part occurrence or solid body", object);
    return kept_of(object, 0).cache_state;
}

void MASSPR_delete_props(unsigned int object) {
    auto call = HOST_ENTRY(object);
    const objects::Object& o = call.live(object);
    if (o.cls != OM_CLASS_PART && !is_part_occurrence(object) && !is_body(o))
        call.fail(HOST_ERR_WRONG_CLASS, "%u is no part, part occurrence or solid body", object);
    // Removes only this object's record: a part keeps its settings and the records of its bodies.
    // An occurrence that loses its assertion goes back to its part's values.
    kept().erase(object);
}

void MASSPR_set_ref_set_name_of_part(unsigned int part, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, part);
    need_part(call, part);
    need_name(call, name);
    // Whether the set exists is not tested here but at the next establishing; values already kept
    // stay as they are. An empty name makes every object count again.
    settings()[part].refset = name;
}

void MASSPR_ask_ref_set_name_of_part(unsigned int part, char** name) {
    auto call = HOST_ENTRY(part, name);
    call.need(name, "the name output");
    need_part(call, part);
    *name = SM_string_copy(settings_of(part).refset.c_str());
}

void MASSPR_set_cset_name_of_part(unsigned int part, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, part);
    need_part(call, part);
    need_name(call, name);
    // Takes effect at the next query without establishing again, because the values are kept in
    // the part's axes and turned when they are read.
    settings()[part].cset = name;
}

void MASSPR_ask_cset_name_of_part(unsigned int part, char** name) {
    auto call = HOST_ENTRY(part, name);
    call.need(name, "the name output");
    need_part(call, part);
    *name = SM_string_copy(settings_of(part).cset.c_str());
}

void MASSPR_set_update_on_save(unsigned int part, int on) {
    auto call = HOST_ENTRY(part, on);
    need_part(call, part);
    // Any value other than 0 switches it on, and the query answers 1 for it.
    settings()[part].update_on_save = on != 0;
}

int MASSPR_ask_update_on_save(unsigned int part) {
    auto call = HOST_ENTRY(part);
    need_part(call, part);
    return settings_of(part).update_on_save ? 1 : 0;
}

void MASSPR_set_min_weight(unsigned int part, int units, double weight) {
    auto call = HOST_ENTRY(part, units, weight);
    // set_limit checks the part and the weight. The member pointer is the only difference from the
    // maximum.
    set_limit(call, part, units, weight, &PartSettings::minimum);
}

void MASSPR_set_max_weight(unsigned int part, int units, double weight) {
    auto call = HOST_ENTRY(part, units, weight);
    set_limit(call, part, units, weight, &PartSettings::maximum);
}

double MASSPR_ask_minimum_limit(unsigned int part) {
    auto call = HOST_ENTRY(part);
    need_part(call, part);
    // In kilograms, whatever units the limit was set in, or -1 when there is none.
    return settings_of(part).minimum;
}

double MASSPR_ask_maximum_limit(unsigned int part) {
    auto call = HOST_ENTRY(part);
    need_part(call, part);
    return settings_of(part).maximum;
}

}  // extern "C"
