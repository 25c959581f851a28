// Beam sections (sf_section.h): the store, the closed forms and the
// analysis of solid and thin sections, links, offsets and end masses, the
// nodes along geometry, and the part file's section "SFSC":
//
//   one row per section, per section dimension and per recipe carrying
//   sections (part_file.h's rows; never the part), beginning with u8 kind:
//     1, a section: str name, i32 type, 12 f64 slots, 12 f64 properties,
//        u32 g1 number, u32 g2 number (0 for none), 16 f64 results;
//     2, a dimension: u32 section number, i32 identifier;
//     3, a recipe: u32 n, n pairs of u32 section number and u32 geometry
//        number.
//   Fields after these are passed over (a later version may append some).
//
// The file is corrupt for: a kind other than 1 to 3; a row of an object of
// another class than its kind; a section whose name, type, slots or
// properties creation refuses (two of a name included); a dimension of no
// section of the file or of an identifier its section has no value for; a
// placement of no section of the file. The part rule makes a section or
// dimension object without its row corrupt. The results of an analysed
// section are read as written (its geometry may not be in the file).
#include "host/apps/analysis/sf_section.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_mesh_internal.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/linked.h"
#include "host/kernel/measure/face_point.h"
#include "host/kernel/measure/measure.h"
#include "host/model/expr/expr.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/groups.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::analysis {
namespace {

namespace pf = host::part_file;
using Vec3 = std::array<double, 3>;
using Slots = std::array<double, 12>;
using Results = std::array<double, SF_SECT_RESULT_COUNT>;

// The limit counts bytes, not displayed characters. Creation, update and the loader apply it
// through sect_name_valid, so a change here also changes which part files load.
constexpr std::size_t kSectNameChars = 132;
constexpr double kSectUndefined = SF_UNDEFINED_VALUE;

// For types 0 to 7 dims holds what the caller gave, and the results follow from it. For types 8
// and 9 the geometry is the input and dims is filled from the analysis by sect_store_results, so
// code reading dims has to look at type first.
struct SectRow {
    tag_t part = 0;
    std::string name;
    int type = 0;
    Slots dims{};
    Slots props{};
    // A solid section takes g1 as its face and g2 as an optional reference point. A thin one takes
    // g1 as its midline (a curve, an edge or a group) and g2 as the expression giving the
    // thickness. Types 0 to 7 must leave both 0.
    tag_t g1 = 0, g2 = 0;
    Results results{};  // analysed sections: what the analysis found
    // Each entry here and the section and slot in sect_dimension_rows point at each other.
    // sect_publish, sect_deaths and read_sect_rows each change both sides, and new code has to do
    // the same.
    std::array<tag_t, 12> dimensions{};  // the dimension object of each slot with a value
};
struct SectDimension {
    tag_t section = 0;
    int slot = 0;
};
// A recipe holds a list of these, with at most one per geometry, since sect_place drops the
// earlier one of the same geometry first.
struct SectPlacement {
    tag_t section = 0;
    tag_t geometry = 0;  // the recipe itself for the whole recipe
};

TagTable<SectRow>& sect_rows() {
    static auto* t = new TagTable<SectRow>("beam sections");  // lives as long as the process
    return *t;
}
TagTable<SectDimension>& sect_dimension_rows() {
    static auto* t = new TagTable<SectDimension>("beam section dimensions");
    return *t;
}
TagTable<std::vector<SectPlacement>>& sect_placements() {
    static auto* t = new TagTable<std::vector<SectPlacement>>("beam sections of recipes");
    return *t;
}
// The comma expression calls each accessor once during static initialisation, so the three tables
// are constructed before an entry point runs instead of on first use.
const bool sect_tables_registered = (sect_rows(), sect_dimension_rows(), sect_placements(), true);

OM_class_t sect_class() { return sf_class("SFEM_sect_property_c"); }
OM_class_t sect_dimension_class() { return sf_class("SFEM_sect_dimension_c"); }

// Both classes share the type SF_TYPE_SECTION and differ in subtype, so a walk over objects of
// that type meets sections and dimensions alike and has to tell them apart by class.
const bool sect_kinds_known = [] {
    part_rules::register_known_kind(sect_class(), SF_TYPE_SECTION, 0, 0, "SFSC");
    part_rules::register_known_kind(sect_dimension_class(), SF_TYPE_SECTION, SF_SECT_SUBTYPE_DIMENSION,
                                    SF_SECT_SUBTYPE_DIMENSION, "SFSC");
    return true;
}();

// Doubles of this size lie about 1.2e-10 apart, so the tolerance lets only -777777 itself through;
// a value near it counts as a real number.
bool sect_undefined(double v) { return std::abs(v + 777777.0) < 1e-13; }
// Callers may leave a slot or property at 0 or at the undefined value, and both mean that nothing
// was given.
bool sect_none(double v) { return v == 0.0 || sect_undefined(v); }

// The property identifier of slot i: d0 to d5 -123 to -128, d6 to d10 -60
// to -64, d11 -70.
int sect_identifier(int slot) {
    // Slot 5 gives -128, slot 7 gives -60 - 1 = -61 and slot 11 gives -70. These numbers are
    // stored in part files and name the properties, so they must not shift.
    if (slot < 6) return -123 - slot;
    if (slot < 11) return -60 - (slot - 6);
    return -70;
}
// Inverts sect_identifier by trying the twelve slots, so the mapping is written down once. An
// identifier such as -65 matches none and gives -1, which callers must test before indexing.
int sect_slot_of(int identifier) {
    for (int i = 0; i < 12; ++i)
        if (sect_identifier(i) == identifier) return i;
    return -1;
}

// Being alive and of the right class is not enough: the row must exist too, because callers
// dereference it straight after this test. Dimension objects fail on the class.
bool sect_is_section(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->alive && o->cls == sect_class() && sect_rows().find(t) != nullptr;
}
// Relies on call.fail not returning, since the next statement dereferences the row. The result
// refers into the table, so a caller that wants to change the section works on a copy, as
// SFSEC_update_section does.
const SectRow& sect_need(const Call& call, tag_t t) {
    if (!sect_is_section(t)) call.fail(SF_SECT_ERR_NOT_SECTION, "%u is no beam section", t);
    return *sect_rows().find(t);
}

bool sect_name_valid(std::string_view name) {
    if (name.empty() || name.size() > kSectNameChars) return false;
    // Reading the bytes as unsigned keeps those from 0x80 up, as in UTF-8 text, from turning
    // negative and being taken for control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// Scans all objects of the type and compares names exactly, case included. Names are unique within
// a part, so the first hit is the only one; 0 means the name is free.
tag_t sect_named(tag_t part, std::string_view name) {
    for (tag_t t : objects::objects_of_type(SF_TYPE_SECTION)) {
        const objects::Object* o = objects::find(t);
        if (o && o->part == part && sect_is_section(t) && sect_rows().find(t)->name == name) return t;
    }
    return 0;
}

// ---- closed forms ----

// Fills the principal moments and axes from Iyy, Izz, Iyz (M = [[Iyy,
// -Iyz], [-Iyz, Izz]]: the moment about the unit axis a is a'Ma).
void sect_principal(Results& r) {
    // Slots 3, 4 and 9 must be filled before the call. With Iyy 5, Izz 2 and Iyz 2 the mean is 3.5
    // and the radius hypot(1.5, 2) = 2.5, so the principal moments are 6 and 1.
    const double iyy = r[3], izz = r[4], iyz = r[9];
    const double mean = (iyy + izz) / 2, half = (iyy - izz) / 2;
    const double radius = std::hypot(half, iyz);
    r[13] = mean + radius;
    r[14] = mean - radius;
    double ay = 1, az = 0;
    // With no product of inertia the axes are y and z themselves, and y is kept when the moments
    // are equal. The general formula would give a vector of length 0 here whenever Izz is not
    // below Iyy, and dividing by that length would give NaN.
    if (std::abs(iyz) <= 1e-14 * std::max(std::abs(iyy), std::abs(izz))) {
        if (izz > iyy) ay = 0, az = 1;
    } else {
        // Solves the second row of (M - r[13])a = 0. In the example above this gives (6 - 2, -2) =
        // (4, -2), and M times that is (24, -12), six times the vector, as it should be.
        ay = r[13] - izz;
        az = -iyz;
        const double n = std::hypot(ay, az);
        ay /= n;
        az /= n;
    }
    // Slots 5 and 6 hold the axis of the larger moment. Slots 7 and 8 hold that axis turned by a
    // quarter from y towards z, so the pair keeps the handedness of y and z.
    r[5] = ay;
    r[6] = az;
    r[7] = -az;
    r[8] = ay;
}

// Which slots each type of 0 to 7 reads.
struct SectShape {
    std::vector<int> slots;
};
// The type indexes the table unchecked, so callers must have limited it to 0 to 7 first; types 8
// and 9 have no entry.
const SectShape& sect_shape(int type) {
    // Types 1 and 5 both read a single radius from d5. Types 3 and 4 share width, height and
    // flange thickness but take the web from d3 and d4 respectively. The order of the entries is
    // the type number.
    static const SectShape shapes[8] = {
        {{0, 1}}, {{5}}, {{0, 1, 2}}, {{0, 1, 2, 3}}, {{0, 1, 2, 4}}, {{5}}, {{0, 1}}, {{6, 7, 8, 9, 10, 11}},
    };
    return shapes[type];
}

// Why the slots do not suit a type of 0 to 7 (null when they do).
const char* sect_slots_problem(int type, const Slots& d) {
    const std::vector<int>& read = sect_shape(type).slots;
    for (int i = 0; i < 12; ++i) {
        const bool reads = std::find(read.begin(), read.end(), i) != read.end();
        // Finiteness is asked of unread slots too, since all twelve are stored and written to the
        // part file.
        if (!std::isfinite(d[static_cast<std::size_t>(i)])) return "a slot is not finite";
        if (!reads && !sect_none(d[static_cast<std::size_t>(i)])) {
            // The general slots d6 to d11 belong to types 7 to 9 only.
            return "a slot the type does not read holds a value";
        }
    }
    if (type == 7) {
        const double a = d[6], iyy = d[7], izz = d[8], iyz = d[9], j = d[10], cw = d[11];
        if (!(a > 0) || !(iyy > 0) || !(izz > 0)) return "area and second moments must be above 0";
        // The product of the two principal moments is Iyy Izz - Iyz^2, so a negative value would
        // mean a negative moment. With 4 and 1 a product of 3 is refused (4 < 9), and a product of
        // 2 just passes.
        if (iyy * izz < iyz * iyz) return "the product of inertia exceeds what the moments allow";
        if (!(j >= 0) || !(cw >= 0)) return "torsion and warping constants must not be negative";
        return nullptr;
    }
    // The undefined value is negative, so this one test catches both a missing dimension and a
    // zero or negative one.
    for (int i : read)
        if (!(d[static_cast<std::size_t>(i)] > 0)) return "a dimension of the type is missing or not above 0";
    switch (type) {
    case 2:
        // These strict limits keep the inner width and height used by sect_closed_form above 0. A
        // box of 20 by 10 with walls of 5 is refused, because 2 * 5 is not below 10.
        if (!(2 * d[2] < d[0]) || !(2 * d[2] < d[1])) return "the box's walls meet";
        break;
    case 3:
        if (!(2 * d[2] < d[1]) || !(d[3] < d[0])) return "the I's flanges meet or its web is wider than them";
        break;
    case 4:
        if (!(2 * d[2] < d[1]) || !(d[4] < d[0])) return "the channel's flanges meet or its web is wider than them";
        break;
    default:
        break;
    }
    return nullptr;
}
// Type 6 reads d1 as an inner radius that may be 0.
const char* sect_dims_problem(int type, const Slots& d) {
    // The general check insists on values above 0, so for an inner radius of 0 a copy gets half
    // the outer radius and the real value is compared afterwards. Outer 10 with inner 0 passes
    // both; outer 10 with inner 10 fails the second.
    if (type == 6) {
        Slots probe = d;
        if (probe[1] == 0.0) probe[1] = probe[0] / 2;  // 0 is a solid tube: check the rest
        if (const char* p = sect_slots_problem(type, probe)) return p;
        if (sect_undefined(d[1]) || !(d[1] < d[0])) return "the tube's inner radius must be below its outer one";
        return nullptr;
    }
    return sect_slots_problem(type, d);
}

// Expects slots that sect_dims_problem has accepted and does not test them again. Slots of r a
// case does not set stay 0, among them the centroid of the symmetric shapes, which is the origin
// of their axes.
Results sect_closed_form(int type, const Slots& d) {
    Results r{};
    constexpr double pi = std::numbers::pi;
    auto rect_torsion = [](double b, double h) {
        // Sorting the sides makes the constant the same whichever way the rectangle stands. For 20
        // by 10 it is 20 * 10^3 * (1/3 - 0.21 * 0.5 * (1 - 0.0625 / 12)), about 4578.
        const double a = std::max(b, h), c = std::min(b, h);
        return a * c * c * c * (1.0 / 3 - 0.21 * (c / a) * (1 - std::pow(c / a, 4) / 12));
    };
    switch (type) {
    case 0: {
        // Width runs along y and height along z. For b 20 and h 10 the area is 200, Iyy about 1667
        // and Izz about 6667, so sect_principal then makes z the major axis.
        const double b = d[0], h = d[1];
        r[0] = b * h;
        r[3] = b * h * h * h / 12;
        r[4] = h * b * b * b / 12;
        r[10] = rect_torsion(b, h);
        break;
    }
    case 1:
    case 5: {
        const double rad = d[5];
        // For a full circle the torsion constant is the polar moment, the sum of the two equal
        // bending moments.
        r[0] = pi * rad * rad;
        r[3] = r[4] = pi * std::pow(rad, 4) / 4;
        r[10] = pi * std::pow(rad, 4) / 2;
        break;
    }
    case 2: {
        // The torsion constant is that of a thin closed wall, 4 A^2 t / perimeter, with area and
        // perimeter taken on the wall's midline. For 20 by 10 with walls of 1 the area is 200 - 18
        // * 8 = 56 and the constant 2 * 19^2 * 9^2 / 28, about 2089.
        const double b = d[0], h = d[1], t = d[2], bi = b - 2 * t, hi = h - 2 * t;
        r[0] = b * h - bi * hi;
        r[3] = (b * h * h * h - bi * hi * hi * hi) / 12;
        r[4] = (h * b * b * b - hi * bi * bi * bi) / 12;
        r[10] = 2 * t * (b - t) * (b - t) * (h - t) * (h - t) / (b + h - 2 * t);
        break;
    }
    case 3:
    case 4: {
        // Iyy is the full rectangle less the empty space beside the web. With b 10, h 20, tf 2 and
        // tw 1 the web is 16 high, the area 56 and Iyy (80000 - 9 * 4096) / 12, about 3595. The
        // torsion constant sums length times thickness cubed over 3 for flanges and web, here 176
        // / 3.
        const double b = d[0], h = d[1], tf = d[2], tw = type == 3 ? d[3] : d[4], hw = h - 2 * tf;
        r[0] = 2 * b * tf + hw * tw;
        r[3] = (b * h * h * h - (b - tw) * hw * hw * hw) / 12;
        r[10] = (2 * b * tf * tf * tf + hw * tw * tw * tw) / 3;
        if (type == 3) {
            r[4] = (2 * tf * b * b * b + hw * tw * tw * tw) / 12;
            r[15] = tf * b * b * b * (h - tf) * (h - tf) / 24;
        } else {
            // Measured from the web's outer face. With the same dimensions as a channel it is (200
            // + 8) / 56, about 3.71.
            const double yc = (b * b * tf + hw * tw * tw / 2) / r[0];
            r[1] = yc;
            // The sum gives the moment about the web's outer face, and the last term moves it to
            // the centroid. In the example that is 1338.7 - 772.6, about 566.
            r[4] = (2 * tf * b * b * b + hw * tw * tw * tw) / 3 - r[0] * yc * yc;
            const double bm = b - tw / 2, hm = h - tf;  // the midline's flange width and height
            // The distance of the shear centre from the web's midline, on the side away from the
            // flanges. With bm 9.5 and hm 18 it is 541.5 / 132, about 4.10. Slot 11 then holds its
            // position from the centroid, 0.5 - 4.10 - 3.71, about -7.32.
            const double e = 3 * bm * bm * tf / (6 * bm * tf + hm * tw);
            r[11] = tw / 2 - e - yc;
            r[15] = tf * bm * bm * bm * hm * hm * (3 * bm * tf + 2 * hm * tw) / (12 * (6 * bm * tf + hm * tw));
        }
        break;
    }
    case 6: {
        const double ro = d[0], ri = d[1];
        r[0] = pi * (ro * ro - ri * ri);
        r[3] = r[4] = pi * (std::pow(ro, 4) - std::pow(ri, 4)) / 4;
        r[10] = 2 * r[3];
        break;
    }
    case 7:
        // The general section states its own properties, so they are passed through. The same
        // slots mean something else for types 8 and 9, as sect_store_results shows.
        r[0] = d[6];
        r[3] = d[7];
        r[4] = d[8];
        r[9] = d[9];
        r[10] = d[10];
        r[15] = d[11];
        break;
    default:
        break;
    }
    // Has to come last, because it reads the moments and the product the case above has set.
    sect_principal(r);
    return r;
}

// ---- analysed sections ----

Vec3 sect_sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double sect_dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 sect_cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 sect_unit(const Vec3& a) {
    const double n = std::sqrt(sect_dot(a, a));
    // A vector of length 0 comes back as zeros, not NaN.
    return n > 0 ? Vec3{a[0] / n, a[1] / n, a[2] / n} : Vec3{0, 0, 0};
}

// The in-plane axes y and z of the plane of normal n.
void sect_frame(const Vec3& n, Vec3& y, Vec3& z) {
    // n must be a unit vector. The X axis is projected into the plane unless n lies within about
    // 26 degrees of it, where little would be left to project, and then Y is used. A normal along
    // Z gives y = X and z = Y; a normal along X gives y = Y and z = Z.
    const Vec3 x_axis{1, 0, 0}, y_axis{0, 1, 0};
    const Vec3& from = std::abs(sect_dot(n, x_axis)) > 0.9 ? y_axis : x_axis;
    const double along = sect_dot(from, n);
    y = sect_unit({from[0] - along * n[0], from[1] - along * n[1], from[2] - along * n[2]});
    z = sect_cross(n, y);
}

// The slots of an analysed section from its results.
void sect_store_results(SectRow& row, const Results& r, const Vec3& centroid) {
    // d6 and d10 get the larger and smaller principal moment, d7 to d9 the centroid in model
    // coordinates and d11 the torsion constant. The remaining slots are set undefined, so whatever
    // the caller passed in dims for an analysed section is replaced.
    row.results = r;
    row.dims.fill(kSectUndefined);
    row.dims[6] = r[13];
    row.dims[7] = centroid[0];
    row.dims[8] = centroid[1];
    row.dims[9] = centroid[2];
    row.dims[10] = r[14];
    row.dims[11] = r[10];
}

// Changes the row only at its very end, so a failure on the way leaves it as the caller gave it.
void sect_analyse_solid(const Call& call, SectRow& row) {
    const tag_t face = row.g1;
    if (!ES_solid_is_a_face(face) || objects::find(face)->part != row.part)
        call.fail(SF_SECT_ERR_BAD_GEOMETRY, "%u is no face of the section's part", face);
    const int kface = kernel::entity_of(face);
    int surface = 0, sense = 1;
    double point[3] = {}, direction[3] = {}, r1 = 0, r2 = 0;
    ZQ_FACE_ask_data(kface, &surface, point, direction, &r1, &r2, &sense);
    if (surface != ZQ_SURF_PLANE) call.fail(SF_SECT_ERR_BAD_GEOMETRY, "face %u is not planar", face);
    // Without a reference point the centroid in slots 1 and 2 is measured from the model origin.
    Vec3 reference{0, 0, 0};
    if (row.g2 != 0) {
        const objects::Object* o = objects::find(row.g2);
        if (!o || !o->alive || o->type != HOST_TYPE_POINT)
            call.fail(SF_SECT_ERR_BAD_GEOMETRY, "the reference %u is no point", row.g2);
        ES_ask_coordinates_of_point(row.g2, reference.data());
    }
    // The sense turns the surface's direction into the face's own. Reversing n leaves the y axis
    // of sect_frame alone but reverses z, so the signs of slot 2 and of the product of inertia
    // depend on it.
    const Vec3 n = sect_unit({direction[0] * sense, direction[1] * sense, direction[2] * sense});
    // The face's surface properties: the mass properties of its sheet copy
    // at density 1; the copy is deleted at once.
    int sheet = 0;
    // The order matters: the density has to be set before the properties are asked, and the
    // numbers copied into props before the sheet goes.
    ZQ_BODY_copy_faces(kernel::body_of(kface), 1, &kface, nullptr, 0, row.part, &sheet);
    double props[ZQ_MP_COUNT] = {};
    ZQ_BODY_set_density(sheet, 1.0);
    ZQ_BODY_ask_mass_props(sheet, props);
    ZQ_ENTITY_delete(sheet);
    Vec3 y{}, z{};
    sect_frame(n, y, z);
    const Vec3 c{props[ZQ_MP_CENTROID], props[ZQ_MP_CENTROID + 1], props[ZQ_MP_CENTROID + 2]};
    const double* t = props + ZQ_MP_INERTIA;  // 3 x 3, row by row
    // Evaluates a'Tb, the tensor's component for two directions, which turns it from model axes to
    // the section's y and z without building a rotation matrix.
    auto form = [t](const Vec3& a, const Vec3& b) {
        double s = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) s += a[static_cast<std::size_t>(i)] * t[i * 3 + j] * b[static_cast<std::size_t>(j)];
        return s;
    };
    Results r{};
    r[0] = props[ZQ_MP_AREA];
    const Vec3 rel = sect_sub(c, reference);
    r[1] = sect_dot(rel, y);
    r[2] = sect_dot(rel, z);
    // A flat sheet has no extent along n, so the moment about y is just the integral of z squared.
    // The off-diagonal terms of an inertia tensor carry a minus sign, hence the negation for slot
    // 9.
    r[3] = form(y, y);   // the integral of z^2
    r[4] = form(z, z);   // of y^2
    r[9] = -form(y, z);  // of y z
    const double polar = r[3] + r[4];
    // The approximation A^4 / (4 pi^2 Ip) needs only area and polar moment, so it suits a face of
    // any outline. It is exact for a full circle; for a rectangle of 20 by 10 it gives about 4863
    // where the closed form gives 4578.
    r[10] = polar > 0 ? std::pow(r[0], 4) / (4 * std::numbers::pi * std::numbers::pi * polar) : 0;
    sect_principal(r);
    if (!(r[0] > 0)) call.fail(SF_SECT_ERR_BAD_GEOMETRY, "face %u has no area", face);
    sect_store_results(row, r, c);
}

// The curves and edges of a midline: g1 itself, or a group's members.
std::vector<tag_t> sect_midline_pieces(const Call& call, tag_t g1) {
    // Groups are opened one level only: a group inside the group is neither curve nor edge and is
    // refused below. Each piece is checked before sampling, so the error names the one at fault.
    const objects::Object* o = objects::find(g1);
    if (!o || !o->alive) call.fail(SF_SECT_ERR_BAD_GEOMETRY, "the midline %u is no live object", g1);
    auto is_curve = [](tag_t t) {
        const objects::Object* p = objects::find(t);
        if (!p || !p->alive) return false;
        if (ES_solid_is_a_edge(t)) return true;
        return p->type == HOST_TYPE_LINE || p->type == HOST_TYPE_ARC || p->type == HOST_TYPE_CONIC ||
               p->type == HOST_TYPE_SPLINE;
    };
    std::vector<tag_t> pieces;
    if (o->type == HOST_TYPE_GROUP) {
        const int n = ES_count_group_members(g1);
        pieces.resize(static_cast<std::size_t>(std::max(n, 0)));
        const int code = RM__record_type_codes[RM_RECORD_GROUP_MEMBERS], mode = 1;
        // The buffer was sized from the count just above, and the call is skipped for an empty
        // group, which the next check then reports.
        if (n > 0) rm404_(&g1, &code, &mode, &n, pieces.data());
    } else {
        pieces.push_back(g1);
    }
    if (pieces.empty()) call.fail(SF_SECT_ERR_BAD_GEOMETRY, "the midline group %u is empty", g1);
    for (tag_t p : pieces)
        if (!is_curve(p)) call.fail(SF_SECT_ERR_BAD_GEOMETRY, "%u of the midline is no curve or edge", p);
    return pieces;
}

// The pieces' points joined into one chain (each piece turned as needed).
std::vector<Vec3> sect_chain(const Call& call, const std::vector<tag_t>& pieces) {
    // The floor keeps the tolerance above 0. The same value goes to the sampling of the curves and
    // decides when two ends meet.
    const double tol = std::max(MODL_ask_distance_tol(), 1e-9);
    std::vector<std::vector<Vec3>> polylines;
    for (tag_t p : pieces) {
        int count = 0;
        double* points = nullptr;
        MODL_ask_curve_points(p, tol, 5.0, 0, &count, &points);
        std::vector<Vec3> line;
        for (int i = 0; i < count; ++i) line.push_back({points[3 * i], points[3 * i + 1], points[3 * i + 2]});
        // The points are copied by now, and freeing them before the length check means the failure
        // below does not leak them.
        SM_free(points);
        if (line.size() < 2) call.fail(SF_SECT_ERR_BAD_GEOMETRY, "the midline piece %u has no length", p);
        polylines.push_back(std::move(line));
    }
    auto near = [tol](const Vec3& a, const Vec3& b) { return std::sqrt(sect_dot(sect_sub(a, b), sect_sub(a, b))) <= tol; };
    std::vector<Vec3> chain = polylines.front();
    std::vector<bool> used(polylines.size(), false);
    used[0] = true;
    // Each pass joins one more piece at either end of the chain and starts the search over, so the
    // pieces may come in any order and direction. With 0-1, 2-3 and 2-1 the first pass skips 2-3,
    // turns 2-1 and appends it; the second then finds 2-3.
    for (std::size_t joined = 1; joined < polylines.size(); ++joined) {
        bool found = false;
        for (std::size_t i = 0; i < polylines.size() && !found; ++i) {
            if (used[i]) continue;
            std::vector<Vec3> line = polylines[i];
            // A piece meeting the chain tail to tail or head to head runs the wrong way and is
            // turned, so only the two joins below remain. A piece that closes a loop fits too and
            // is appended at the back.
            if (near(chain.back(), line.back()) || near(chain.front(), line.front())) std::reverse(line.begin(), line.end());
            if (near(chain.back(), line.front())) {
                // The shared point is already in the chain and is left out here, as in the
                // insertion at the front.
                chain.insert(chain.end(), line.begin() + 1, line.end());
            } else if (near(chain.front(), line.back())) {
                chain.insert(chain.begin(), line.begin(), line.end() - 1);
            } else {
                continue;
            }
            used[i] = found = true;
        }
        // A full pass without a join means a gap or a branch: a third piece starting in the middle
        // of the chain touches neither end.
        if (!found) call.fail(SF_SECT_ERR_BAD_GEOMETRY, "the midline's pieces do not form one chain");
    }
    return chain;
}

void sect_analyse_thin(const Call& call, SectRow& row) {
    const std::vector<Vec3> chain = sect_chain(call, sect_midline_pieces(call, row.g1));
    const objects::Object* e = objects::find(row.g2);
    if (!e || !e->alive || e->cls != OM_CLASS_EXPRESSION)
        call.fail(SF_SECT_ERR_BAD_GEOMETRY, "the thickness %u is no expression", row.g2);
    // The thickness is read once, now. A later change of the expression reaches the section only
    // when it is analysed again, through an update with a record.
    double t = 0;
    if (EXP_ask_value_of_exp(row.g2, &t) != 0 || !(t > 0) || !std::isfinite(t))
        call.fail(SF_SECT_ERR_BAD_GEOMETRY, "the thickness expression's value is not above 0");
    // The midline's plane: the normal of the largest triangle on its first
    // point; a straight midline lies in the plane holding the model's Z
    // axis (or X when it runs along Z).
    const double tol = std::max(MODL_ask_distance_tol(), 1e-9);
    Vec3 n{0, 0, 0};
    double best = 0;
    // Compares each pair of points with the first one, so the work grows with the square of their
    // number. Taking the largest triangle gives a well-determined normal even when the midline
    // begins with a long straight run.
    for (std::size_t i = 1; i < chain.size(); ++i)
        for (std::size_t j = i + 1; j < chain.size(); ++j) {
            const Vec3 c = sect_cross(sect_sub(chain[i], chain[0]), sect_sub(chain[j], chain[0]));
            const double size = std::sqrt(sect_dot(c, c));
            if (size > best) best = size, n = c;
        }
    // The cross product's length is twice the triangle's area, so the limit is a squared length. A
    // midline along X gets n = X x Z = -Y, and sect_frame then gives y = X and z = Z.
    if (!(best > tol * tol)) {
        const Vec3 along = sect_unit(sect_sub(chain.back(), chain.front()));
        const Vec3 axis = std::abs(along[2]) > 0.9 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
        n = sect_cross(along, axis);
    }
    n = sect_unit(n);
    // n has unit length here, so each product is a distance from the plane and can be compared
    // with tol directly.
    for (const Vec3& p : chain)
        if (std::abs(sect_dot(sect_sub(p, chain[0]), n)) > tol)
            call.fail(SF_SECT_ERR_BAD_GEOMETRY, "the midline does not lie in a plane");
    Vec3 y{}, z{};
    sect_frame(n, y, z);
    // Straight strips of width t along the chain: their area and first and
    // second moments in (y, z) from the model origin.
    double area = 0, sy = 0, sz = 0, syy = 0, szz = 0, syz = 0, length = 0;
    Vec3 moment3{0, 0, 0};
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const Vec3& p = chain[i - 1];
        const Vec3& q = chain[i];
        const double l = std::sqrt(sect_dot(sect_sub(q, p), sect_sub(q, p)));
        const double py = sect_dot(p, y), pz = sect_dot(p, z), qy = sect_dot(q, y), qz = sect_dot(q, z);
        length += l;
        // The strip's area is taken as lying on its midline, so the sums are exact integrals along
        // each straight piece. For one from y = 0 to y = 6 with t 1, syy is 6 * 36 / 3 = 72.
        area += l * t;
        sy += l * t * (py + qy) / 2;
        sz += l * t * (pz + qz) / 2;
        syy += l * t * (py * py + py * qy + qy * qy) / 3;
        szz += l * t * (pz * pz + pz * qz + qz * qz) / 3;
        // The integral of the product of two linear functions along the strip. For a piece on
        // which y equals z it reduces to the syy term, which is a quick check of the weights.
        syz += l * t * (2 * py * pz + py * qz + qy * pz + 2 * qy * qz) / 6;
        // The centroid is also summed in model coordinates, because the (y, z) pair has lost the
        // position along n and sect_store_results needs all three.
        for (int k = 0; k < 3; ++k) moment3[static_cast<std::size_t>(k)] += l * t * (p[k] + q[k]) / 2;
    }
    Results r{};
    r[0] = area;
    r[1] = sy / area;
    r[2] = sz / area;
    // Moves the moments from the origin to the centroid. The letters cross over: Iyy is the
    // integral of z squared and so comes from szz. For the strip above slot 1 is 3 and slot 4 is
    // 72 - 6 * 9 = 18, which is 6^3 / 12.
    r[3] = szz - area * r[2] * r[2];
    r[4] = syy - area * r[1] * r[1];
    r[9] = syz - area * r[1] * r[2];
    // The constant of an unrolled thin strip, so only the total length and the thickness count:
    // length 6 with t 1 gives 2.
    r[10] = length * t * t * t / 3;
    sect_principal(r);
    sect_store_results(row, r, {moment3[0] / area, moment3[1] / area, moment3[2] / area});
}

// ---- properties by identifier and dimension objects ----

void sect_put(tag_t object, int identifier, double value) {
    Property p;
    p.name = "";
    p.identifier = identifier;
    p.value_type = 2;
    p.value = value;
    put_property(object, std::move(p));
}
void sect_drop(tag_t object, int identifier) {
    // Returning early keeps the part from being marked as changed, and properties() from gaining
    // an empty entry, when there is nothing to remove.
    if (!find_property(object, "", identifier)) return;
    std::vector<Property>& ps = properties()[object];
    std::erase_if(ps, [identifier](const Property& p) { return p.identifier == identifier && p.name.empty(); });
    parts::note_change(object);
}

// Writes the section's shape type and dimension properties and makes its
// dimension objects anew.
void sect_publish(tag_t section, SectRow& row) {
    // Brings properties and dimension objects into line with the row. A slot that had a value and
    // still has one keeps its dimension object, so its tag survives an update. New tags are
    // written into the row passed in, which the caller must store afterwards.
    sect_put(section, SF_SECT_PROP_SHAPE, row.type);
    for (int i = 0; i < 12; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        // Slots the type does not read (a rectangle's d2 of 0) have no
        // dimension property.
        const std::vector<int>& read = row.type <= 7 ? sect_shape(row.type).slots : std::vector<int>{6, 7, 8, 9, 10, 11};
        // A tube's inner radius of 0 is read and is not undefined, so it does get a property and a
        // dimension object.
        const bool has = !sect_undefined(row.dims[s]) && std::find(read.begin(), read.end(), i) != read.end();
        if (has) sect_put(section, sect_identifier(i), row.dims[s]);
        else sect_drop(section, sect_identifier(i));
        if (has && row.dimensions[s] == 0) {
            const tag_t d = objects::create({sect_dimension_class(), SF_TYPE_SECTION, SF_SECT_SUBTYPE_DIMENSION, row.part, ""});
            sect_dimension_rows()[d] = SectDimension{section, i};
            row.dimensions[s] = d;
        } else if (!has && row.dimensions[s] != 0) {
            const tag_t d = row.dimensions[s];
            row.dimensions[s] = 0;
            // Link and row go before the object, so when destroy calls sect_deaths it finds no
            // dimension left to detach.
            sect_dimension_rows().erase(d);
            objects::destroy(d);
        }
    }
}

// Checks (and for types 8 and 9 analyses) what a section is to become.
void sect_settle(const Call& call, SectRow& row, bool analyse) {
    // Works on the caller's own row, not on the stored one, and runs before anything is created or
    // published, so a refused section leaves the model as it was.
    if (row.type < 0 || row.type > 9) call.fail(SF_SECT_ERR_BAD_TYPE, "section type %d", row.type);
    for (std::size_t i = 0; i < 12; ++i) {
        // Properties 8 to 11 must be exactly 0; even the undefined value is refused there.
        const bool reserved = i >= 8;
        if (!std::isfinite(row.props[i]) || (reserved && row.props[i] != 0))
            call.fail(SF_SECT_ERR_BAD_PROPERTY, "property %zu is %g", i, row.props[i]);
        if (reserved || sect_none(row.props[i])) continue;  // 0 or undefined: none given
        const double p = row.props[i];
        // Property 0 may not be negative, and 1 and 2 must lie above 0 and up to 1, so 0.85 passes
        // and 1.2 does not. The others need only be finite.
        if ((i == 0 && p < 0) || ((i == 1 || i == 2) && !(p > 0 && p <= 1)))
            call.fail(SF_SECT_ERR_BAD_PROPERTY, "property %zu is %g", i, p);
    }
    if (row.type <= 7) {
        // Turning an analysed section into one of these types therefore takes a record whose g1
        // and g2 are 0.
        if (row.g1 != 0 || row.g2 != 0) call.fail(SF_SECT_ERR_BAD_GEOMETRY, "a section of type %d takes no geometry", row.type);
        if (const char* p = sect_dims_problem(row.type, row.dims)) call.fail(SF_SECT_ERR_BAD_DIMENSION, "%s", p);
        row.results = sect_closed_form(row.type, row.dims);
        return;
    }
    // An update without a record ends here and keeps the results found earlier, even if the
    // geometry has changed since.
    if (!analyse) return;
    if (row.type == SF_SECT_SOLID) sect_analyse_solid(call, row);
    else sect_analyse_thin(call, row);
}

// The recipe a mesh or recipe names (0 for neither).
tag_t sect_recipe_of(tag_t object) {
    const objects::Object* o = objects::find(object);
    if (!o || !o->alive) return 0;
    if (o->cls == sf_class("SFEM_mesh_recipe_c")) return object;
    // A mesh stands for its recipe throughout, so sections, offsets and end masses set through
    // either are read back through the other.
    if (o->cls == sf_class("SFEM_mesh_c")) return SFOM_locate_mesh_recipe(object, 4);
    return 0;
}

// Geometry that can carry a section, offsets or end masses: points,
// lines, arcs, conics, splines, edges; and recipes (meshes name theirs).
bool sect_geometry_carrier(tag_t t) {
    const objects::Object* o = objects::find(t);
    if (!o || !o->alive) return false;
    if (ES_solid_is_a_edge(t)) return true;
    // Of the line objects only subtype 0 counts.
    return o->type == HOST_TYPE_POINT || (o->type == HOST_TYPE_LINE && o->subtype == 0) || o->type == HOST_TYPE_ARC ||
           o->type == HOST_TYPE_CONIC || o->type == HOST_TYPE_SPLINE;
}
tag_t sect_carrier(const Call& call, tag_t object) {
    // The recipe is tried first, so offsets given to a mesh land on its recipe and not on the mesh
    // object.
    if (const tag_t r = sect_recipe_of(object)) return r;
    if (sect_geometry_carrier(object)) return object;
    call.fail(SF_SECT_ERR_NOT_CARRIER, "%u cannot carry offsets or end masses", object);
}

double sect_read(tag_t object, int identifier) {
    const Property* p = find_property(object, "", identifier);
    // A property never set reads as the undefined value, so callers need no separate flag.
    return p ? p->value : kSectUndefined;
}

// A section that dies takes its dimension objects with it and leaves the
// recipes carrying it; a dimension that dies leaves its section; a recipe
// that dies takes its placements.
const int sect_deaths = objects::add_destroy_listener([](tag_t t) {
    if (sect_placements().find(t)) sect_placements().erase(t);
    if (sect_dimension_rows().find(t)) {
        // Copied because the next line erases the entry it was read from.
        const SectDimension d = *sect_dimension_rows().find(t);
        sect_dimension_rows().erase(t);
        if (SectRow* row = sect_rows().edit(d.section)) row->dimensions[static_cast<std::size_t>(d.slot)] = 0;
    }
    if (!sect_rows().find(t)) return;
    // Its dimensions go with it.
    const std::array<tag_t, 12> dimensions = sect_rows().find(t)->dimensions;
    for (tag_t d : dimensions)
        if (d != 0 && objects::is_alive(d)) objects::destroy(d);
    for (tag_t r : objects::objects_of_type(HOST_TYPE_MESH_RECIPE)) {
        const std::vector<SectPlacement>* ps = sect_placements().find(r);
        if (!ps) continue;
        const bool holds = std::any_of(ps->begin(), ps->end(), [t](const SectPlacement& p) { return p.section == t; });
        // Only recipes that hold the section are opened for editing; the others are just read.
        if (holds) std::erase_if(*sect_placements().edit(r), [t](const SectPlacement& p) { return p.section == t; });
    }
});

// ---- the section ----

void write_sect_rows(pf::Writer& out, const pf::SaveContext& ctx) {
    bool any = false;
    // Nothing at all is written when the part has neither sections nor placements. Dimensions need
    // no test, as they exist only with their section.
    for (std::size_t i = 0; !any && i < ctx.objects.size(); ++i)
        any = sect_rows().find(ctx.objects[i]) || sect_placements().find(ctx.objects[i]);
    if (!any) return;
    // Geometry that is not being written becomes 0, which the reader takes as none.
    auto number = [&](tag_t t) { return t != 0 && ctx.written(t) ? ctx.index(t) : 0u; };
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        if (sect_is_section(t)) {
            const SectRow& s = *sect_rows().find(t);
            row.u8(1);
            row.str(s.name);
            row.i32(s.type);
            for (double d : s.dims) row.f64(d);
            for (double p : s.props) row.f64(p);
            row.u32(number(s.g1));
            row.u32(number(s.g2));
            for (double r : s.results) row.f64(r);
        } else if (const SectDimension* d = sect_dimension_rows().find(t); d && ctx.written(d->section)) {
            row.u8(2);
            row.u32(ctx.index(d->section));
            row.i32(sect_identifier(d->slot));
        } else if (const std::vector<SectPlacement>* ps = sect_placements().find(t)) {
            // The count precedes the pairs, so the pairs that can be written are gathered first.
            // If one of three placements names an unwritten object, the row says 2 and holds two
            // pairs.
            std::vector<std::pair<std::uint32_t, std::uint32_t>> kept;
            for (const SectPlacement& p : *ps)
                if (ctx.written(p.section) && ctx.written(p.geometry)) kept.emplace_back(ctx.index(p.section), ctx.index(p.geometry));
            row.u8(3);
            row.u32(static_cast<std::uint32_t>(kept.size()));
            for (const auto& [s, g] : kept) {
                row.u32(s);
                row.u32(g);
            }
        }
    });
}

// Rows are gathered in local lists and enter the tables only after all checks, so a throw leaves
// the tables untouched. It also lets a dimension or placement row come before the row of its
// section.
void read_sect_rows(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, SectRow>> sections;
    std::vector<std::pair<tag_t, SectDimension>> dimensions;
    std::vector<std::pair<tag_t, std::vector<SectPlacement>>> placements;
    pf::read_rows(in, ctx, {"beam sections", 8 + 1 + 4, false}, [&](tag_t t, pf::Reader& row) {
        const std::uint8_t kind = row.u8();
        const objects::Object* o = objects::find(t);
        if (kind == 1) {
            if (!o || o->cls != sect_class()) throw pf::FormatError("a beam section row of another object");
            SectRow s;
            s.part = ctx.part;
            s.name = row.str();
            s.type = row.i32();
            for (double& d : s.dims) d = row.f64();
            for (double& p : s.props) p = row.f64();
            const std::uint32_t g1 = row.u32(), g2 = row.u32();
            for (double& r : s.results) r = row.f64();
            s.g1 = g1 ? ctx.tag_of(g1) : 0;
            s.g2 = g2 ? ctx.tag_of(g2) : 0;
            if (!sect_name_valid(s.name)) throw pf::FormatError("a beam section name that creation refuses");
            for (const auto& e : sections)
                if (e.second.name == s.name) throw pf::FormatError("two beam sections of a name");
            if (s.type < 0 || s.type > 9) throw pf::FormatError("a beam section of an unknown type");
            // The range check above must come first, because sect_shape indexes its table by type.
            // Types 8 and 9 skip this test, as their slots hold results.
            if (s.type <= 7 && sect_dims_problem(s.type, s.dims)) throw pf::FormatError("beam section slots that creation refuses");
            for (double v : s.results)
                if (!std::isfinite(v)) throw pf::FormatError("a beam section result not finite");
            sections.emplace_back(t, std::move(s));
        } else if (kind == 2) {
            if (!o || o->cls != sect_dimension_class()) throw pf::FormatError("a section dimension row of another object");
            const tag_t section = ctx.tag_of(row.u32());
            const int slot = sect_slot_of(row.i32());
            if (slot < 0) throw pf::FormatError("a section dimension of an unknown identifier");
            dimensions.emplace_back(t, SectDimension{section, slot});
        } else if (kind == 3) {
            if (!o || o->cls != sf_class("SFEM_mesh_recipe_c")) throw pf::FormatError("a recipe's sections row of another object");
            const std::uint32_t n = row.u32();
            // A pair takes 8 bytes, so with 20 bytes left at most 2 are accepted. Checking before
            // the loop stops a corrupt count early.
            if (n > row.left() / 8) throw pf::FormatError("more placements than the row holds");
            std::vector<SectPlacement> ps;
            for (std::uint32_t i = 0; i < n; ++i) {
                const tag_t s = ctx.tag_of(row.u32());
                const tag_t g = ctx.tag_of(row.u32());
                ps.push_back({s, g});
            }
            placements.emplace_back(t, std::move(ps));
        } else {
            throw pf::FormatError("a beam section row of an unknown kind");
        }
    });
    // Searches only the sections just read. The pointers it returns stay valid because the list no
    // longer grows.
    auto section_row = [&](tag_t s) -> SectRow* {
        for (auto& e : sections)
            if (e.first == s) return &e.second;
        return nullptr;
    };
    for (const auto& [t, d] : dimensions) {
        SectRow* s = section_row(d.section);
        // Refuses three cases: a section not in the file, a slot without a value, and a second
        // dimension for a slot that already has one.
        if (!s || sect_undefined(s->dims[static_cast<std::size_t>(d.slot)]) || s->dimensions[static_cast<std::size_t>(d.slot)] != 0)
            throw pf::FormatError("a section dimension of no section value of the file");
        s->dimensions[static_cast<std::size_t>(d.slot)] = t;
    }
    for (const auto& [recipe, ps] : placements)
        for (const SectPlacement& p : ps)
            if (!section_row(p.section)) throw pf::FormatError("a placement of no beam section of the file");
    for (auto& [t, s] : sections) sect_rows()[t] = std::move(s);
    for (auto& [t, d] : dimensions) sect_dimension_rows()[t] = d;
    for (auto& [t, ps] : placements) sect_placements()[t] = std::move(ps);
}

const char* sect_rows_problem(tag_t part) {
    for (tag_t t : objects::objects_of_type(SF_TYPE_SECTION)) {
        const objects::Object* o = objects::find(t);
        if (!o || o->part != part) continue;
        // Whatever is not of the section class is looked up as a dimension, so another class under
        // this type would be reported as lacking its row.
        const bool row = o->cls == sect_class() ? sect_rows().find(t) != nullptr : sect_dimension_rows().find(t) != nullptr;
        if (!row) return "a beam section or section dimension without its row";
    }
    return nullptr;
}
const bool sect_rule_registered = (part_rules::register_rule(sect_rows_problem), true);
const bool sect_section_registered = (pf::register_section({{'S', 'F', 'S', 'C'}, write_sect_rows, read_sect_rows}), true);

// A null pointer gives twelve zeros, which count as not given. Otherwise the array must hold
// twelve values.
Slots sect_load(const double* p) {
    Slots s{};
    if (p) std::copy(p, p + 12, s.begin());
    return s;
}

unsigned int* sect_handed_out(const std::vector<tag_t>& tags) {
    // No tags gives a null pointer, so a count of 0 goes with null. Otherwise the array is
    // allocated with SM_alloc and nothing here keeps hold of it.
    if (tags.empty()) return nullptr;
    auto* out = static_cast<unsigned int*>(SM_alloc(tags.size() * sizeof(unsigned int)));
    std::copy(tags.begin(), tags.end(), out);
    return out;
}

}  // namespace
}  // namespace host::analysis

namespace ha = host::analysis;

extern "C" int SFSEC_create_section(int type, const char* name, const SFSEC_section_record_t* record,
                                    const double props[SF_SECT_PROPERTY_SLOTS], unsigned int* section) {
    auto call = HOST_ENTRY_TEXT(name, type, section);
    call.need(section, "the section output");
    call.need(record, "the section record");
    *section = 0;
    const ha::tag_t part = host::parts::work_part();
    if (part == 0 || ha::master_of(part) == 0) call.fail(SF_ERR_NO_MASTER, "the work part holds no analysis master");
    // The type is passed twice and must agree, because the record's slots only make sense for one
    // type.
    if (type != record->type) call.fail(SF_SECT_ERR_BAD_TYPE, "type %d with a record of type %d", type, record->type);
    if (!name || !ha::sect_name_valid(name))
        call.fail(SF_SECT_ERR_BAD_NAME, "a section name of 1 to %zu characters is needed", ha::kSectNameChars);
    if (ha::sect_named(part, name) != 0) call.fail(SF_SECT_ERR_BAD_NAME, "the section \"%s\" exists", name);
    ha::SectRow row;
    row.part = part;
    row.name = name;
    row.type = type;
    row.dims = ha::sect_load(record->dims);
    row.props = props ? ha::sect_load(props) : ha::Slots{};
    row.g1 = record->g1;
    row.g2 = record->g2;
    // Checks and analysis finish before the object is created, so a refused section leaves no
    // object behind. The object then has to exist before sect_publish can hang properties and
    // dimensions on it, and the row is stored last because sect_publish fills in the dimension
    // tags.
    ha::sect_settle(call, row, true);
    const ha::tag_t made = host::objects::create({ha::sect_class(), SF_TYPE_SECTION, 0, part, ""});
    ha::sect_publish(made, row);
    ha::sect_rows()[made] = std::move(row);
    *section = made;
    return 0;
}

extern "C" int SFSEC_update_section(unsigned int section, const int* type, const char* name,
                                    const SFSEC_section_record_t* record, const double props[SF_SECT_PROPERTY_SLOTS]) {
    auto call = HOST_ENTRY_TEXT(name, section);
    // A copy, not a reference: the stored row stays unchanged until every check has passed.
    ha::SectRow row = ha::sect_need(call, section);
    if (name) {
        if (!ha::sect_name_valid(name))
            call.fail(SF_SECT_ERR_BAD_NAME, "a section name of 1 to %zu characters is needed", ha::kSectNameChars);
        const ha::tag_t other = ha::sect_named(row.part, name);
        // Giving a section the name it already has is allowed.
        if (other != 0 && other != section) call.fail(SF_SECT_ERR_BAD_NAME, "the section \"%s\" exists", name);
        row.name = name;
    }
    if (record) {
        if (type && *type != record->type) call.fail(SF_SECT_ERR_BAD_TYPE, "type %d with a record of type %d", *type, record->type);
        row.type = record->type;
        // A record replaces all twelve slots and both geometry tags; it is not merged with the old
        // values.
        row.dims = ha::sect_load(record->dims);
        row.g1 = record->g1;
        row.g2 = record->g2;
    } else if (type) {
        // The old slots are checked against the new type. Going from 1 to 5 works, as both read
        // d5, but from 0 to 1 fails because d0 and d1 still hold values.
        row.type = *type;
    }
    if (props) row.props = ha::sect_load(props);
    if (!record && row.type >= SF_SECT_THIN && row.type != ha::sect_rows().find(section)->type)
        call.fail(SF_SECT_ERR_BAD_GEOMETRY, "a section made analysed needs its record");
    // Analysed sections are analysed again when their record changes.
    ha::sect_settle(call, row, record != nullptr);
    // Must run before the row is moved into the table, as it may add or clear dimension tags in
    // it.
    ha::sect_publish(section, row);
    *ha::sect_rows().edit(section) = std::move(row);
    host::parts::note_change(section);
    return 0;
}

extern "C" void SFSEC_ask_section(unsigned int section, int* type, char name[SF_SECT_NAME_BUFSIZE],
                                  SFSEC_section_record_t* record, double props[SF_SECT_PROPERTY_SLOTS]) {
    auto call = HOST_ENTRY(section);
    const ha::SectRow& row = ha::sect_need(call, section);
    if (type) *type = row.type;
    if (name) std::snprintf(name, SF_SECT_NAME_BUFSIZE, "%s", row.name.c_str());
    if (record) {
        // Clears the whole structure first, so no field is left holding what the caller's memory
        // contained.
        std::memset(record, 0, sizeof *record);
        record->type = row.type;
        std::copy(row.dims.begin(), row.dims.end(), record->dims);
        record->g1 = row.g1;
        record->g2 = row.g2;
    }
    if (props) std::copy(row.props.begin(), row.props.end(), props);
}

extern "C" int SFSEC_compute_properties(unsigned int section, double result[SF_SECT_RESULT_COUNT]) {
    auto call = HOST_ENTRY(section, result);
    call.need(result, "the result buffer");
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    const ha::SectRow& row = ha::sect_need(call, section);
    // Closed forms are worked out now; analysed sections keep what their
    // analysis found (their geometry may have changed or gone since).
    const ha::Results r = row.type <= 7 ? ha::sect_closed_form(row.type, row.dims) : row.results;
    std::copy(r.begin(), r.end(), result);
    return 1;
}

extern "C" int SFSEC_get_section_props(unsigned int section, double result[SF_SECT_RESULT_COUNT]) {
    auto call = HOST_ENTRY(section, result);
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    // Tested beforehand so that a bad tag is answered with 1, where SFSEC_compute_properties would
    // fail the call. The return values are reversed as well: 0 is success here and 1 is success
    // there.
    if (!result || !ha::sect_is_section(section)) return 1;
    return SFSEC_compute_properties(section, result) ? 0 : 1;
}

extern "C" void SFOM_locate_named_section(const char* name, unsigned int* section) {
    auto call = HOST_ENTRY_TEXT(name, section);
    call.need(section, "the section output");
    *section = 0;
    const ha::tag_t part = host::parts::work_part();
    // A missing name or work part is answered with 0, not with an error.
    if (!name || part == 0 || !host::objects::part_info(part)) return;
    *section = ha::sect_named(part, name);
}

extern "C" unsigned int SFSEC_locate_section(unsigned int object) {
    auto call = HOST_ENTRY(object);
    // Answers two questions. A section gives itself back if some recipe carries it and 0
    // otherwise; a mesh or recipe gives the section of its first live placement.
    if (ha::sect_is_section(object)) {
        for (ha::tag_t r : host::objects::objects_of_type(HOST_TYPE_MESH_RECIPE)) {
            const std::vector<ha::SectPlacement>* ps = ha::sect_placements().find(r);
            if (ps && std::any_of(ps->begin(), ps->end(), [object](const ha::SectPlacement& p) { return p.section == object; }))
                return object;
        }
        return 0;
    }
    const ha::tag_t recipe = ha::sect_recipe_of(object);
    if (recipe == 0) return 0;
    const std::vector<ha::SectPlacement>* ps = ha::sect_placements().find(recipe);
    // The conditional yields a temporary copy of the list, so a recipe without an entry is walked
    // as an empty one.
    for (const ha::SectPlacement& p : ps ? *ps : std::vector<ha::SectPlacement>{})
        if (ha::sect_is_section(p.section)) return p.section;
    return 0;
}

namespace host::analysis {
namespace {
void sect_place(const Call& call, tag_t mesh_or_recipe, tag_t section, tag_t geometry, bool whole) {
    const tag_t recipe = sect_recipe_of(mesh_or_recipe);
    if (recipe == 0) call.fail(SF_SECT_ERR_NOT_CARRIER, "%u is no mesh or mesh recipe", mesh_or_recipe);
    const SectRow& s = sect_need(call, section);
    if (s.part != objects::find(recipe)->part) call.fail(SF_SECT_ERR_NOT_SECTION, "%u is no section of the recipe's part", section);
    if (!whole && !sect_geometry_carrier(geometry))
        call.fail(SF_SECT_ERR_NOT_CARRIER, "%u is no geometry that carries a section", geometry);
    // Reached only after all checks, since the brackets make an entry for a recipe that had none.
    std::vector<SectPlacement>& ps = sect_placements()[recipe];
    if (whole) {
        // Linking S1 and then placing S2 on edge 40 leaves both, because the whole-recipe entry
        // names the recipe as its geometry. Placing S3 on 40 replaces S2 only, while linking S4
        // clears everything else.
        ps.assign(1, SectPlacement{section, recipe});
    } else {
        std::erase_if(ps, [geometry](const SectPlacement& p) { return p.geometry == geometry; });
        ps.push_back({section, geometry});
    }
    parts::note_change(recipe);
}
}  // namespace
}  // namespace host::analysis

extern "C" void SFOM_link_section(unsigned int mesh_or_recipe, unsigned int section) {
    auto call = HOST_ENTRY(mesh_or_recipe, section);
    ha::sect_place(call, mesh_or_recipe, section, 0, true);
}

extern "C" void SFOM_place_section(unsigned int mesh_or_recipe, unsigned int section, unsigned int geometry) {
    auto call = HOST_ENTRY(mesh_or_recipe, section, geometry);
    ha::sect_place(call, mesh_or_recipe, section, geometry, false);
}

// Takes the section first, the other way round from SFOM_link_section. It removes every placement
// of the section on the recipe, whole or by geometry.
extern "C" void SFOM_unlink_section(unsigned int section, unsigned int mesh_or_recipe) {
    auto call = HOST_ENTRY(section, mesh_or_recipe);
    ha::sect_need(call, section);
    const ha::tag_t recipe = ha::sect_recipe_of(mesh_or_recipe);
    if (recipe == 0) call.fail(SF_SECT_ERR_NOT_CARRIER, "%u is no mesh or mesh recipe", mesh_or_recipe);
    const std::vector<ha::SectPlacement>* ps = ha::sect_placements().find(recipe);
    // A section the recipe does not carry is no error, and the part is not marked as changed.
    if (!ps || std::none_of(ps->begin(), ps->end(), [section](const ha::SectPlacement& p) { return p.section == section; }))
        return;
    std::erase_if(*ha::sect_placements().edit(recipe), [section](const ha::SectPlacement& p) { return p.section == section; });
    host::parts::note_change(recipe);
}

extern "C" void SFOM_locate_sections(unsigned int object, int* count, unsigned int** sections,
                                     unsigned int** geometries) {
    auto call = HOST_ENTRY(object, count, sections, geometries);
    call.need(count, "the count output");
    *count = 0;
    if (sections) *sections = nullptr;
    if (geometries) *geometries = nullptr;
    const ha::tag_t recipe = ha::sect_recipe_of(object);
    if (recipe == 0) {
        const host::objects::Object* o = host::objects::find(object);
        if (o && o->alive && o->cls == ha::sf_class("SFEM_mesh_c")) return;  // a mesh without a recipe
        call.fail(SF_SECT_ERR_NOT_CARRIER, "%u is no mesh or mesh recipe", object);
    }
    std::vector<ha::tag_t> s, g;
    if (const std::vector<ha::SectPlacement>* ps = ha::sect_placements().find(recipe))
        for (const ha::SectPlacement& p : *ps)
            if (ha::sect_is_section(p.section)) {
                // The two arrays run in parallel. An entry whose geometry is the recipe itself
                // means the whole recipe.
                s.push_back(p.section);
                g.push_back(p.geometry);
            }
    *count = static_cast<int>(s.size());
    if (sections) *sections = ha::sect_handed_out(s);
    if (geometries) *geometries = ha::sect_handed_out(g);
}

extern "C" int SFSEC_get_yz_offsets(unsigned int object, double* y, double* z) {
    auto call = HOST_ENTRY(object, y, z);
    const ha::tag_t carrier = ha::sect_carrier(call, object);
    const ha::Property* py = ha::find_property(carrier, "", SF_SECT_PROP_Y_OFFSET);
    const ha::Property* pz = ha::find_property(carrier, "", SF_SECT_PROP_Z_OFFSET);
    if (y) *y = py ? py->value : ha::kSectUndefined;
    if (z) *z = pz ? pz->value : ha::kSectUndefined;
    // Returns how many of the two offsets are set, from 0 to 2; the one not set reads as the
    // undefined value.
    return (py ? 1 : 0) + (pz ? 1 : 0);
}

extern "C" int SFSEC_apply_offsets(unsigned int first, unsigned int second, const double* y, const double* z) {
    auto call = HOST_ENTRY(first, second, y, z);
    if ((y && !std::isfinite(*y)) || (z && !std::isfinite(*z)))
        call.fail(SF_SECT_ERR_BAD_PROPERTY, "an offset that is not finite");
    // Both carriers are checked before either changes.
    std::vector<ha::tag_t> carriers;
    for (ha::tag_t t : {first, second})
        if (t != 0) carriers.push_back(ha::sect_carrier(call, t));
    for (ha::tag_t c : carriers) {
        if (y) ha::sect_put(c, SF_SECT_PROP_Y_OFFSET, *y);
        if (z) ha::sect_put(c, SF_SECT_PROP_Z_OFFSET, *z);
    }
    return 0;
}

extern "C" int SFSEC_apply_beam_end_mass(unsigned int object, const double* start, const double* end, int reserved) {
    auto call = HOST_ENTRY(object, start, end, reserved);
    if (reserved != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "reserved argument %d", reserved);
    const ha::tag_t recipe = ha::sect_recipe_of(object);
    if (recipe == 0) call.fail(SF_SECT_ERR_NOT_CARRIER, "%u is no mesh or mesh recipe", object);
    // A mass below 0 or not finite is answered (1) and sets nothing.
    for (const double* m : {start, end})
        if (m && !(std::isfinite(*m) && (*m >= 0 || ha::sect_undefined(*m)))) return 1;
    if (start) ha::sect_put(recipe, SF_SECT_PROP_END_MASS_A, *start);
    if (end) ha::sect_put(recipe, SF_SECT_PROP_END_MASS_B, *end);
    return 0;
}

extern "C" void SFSEC_get_nsm_property(unsigned int object, double* start, double* end) {
    auto call = HOST_ENTRY(object, start, end);
    const ha::tag_t recipe = ha::sect_recipe_of(object);
    if (recipe == 0) call.fail(SF_SECT_ERR_NOT_CARRIER, "%u is no mesh or mesh recipe", object);
    if (start) *start = ha::sect_read(recipe, SF_SECT_PROP_END_MASS_A);
    if (end) *end = ha::sect_read(recipe, SF_SECT_PROP_END_MASS_B);
}

extern "C" unsigned int SFSEC_locate_dimension(unsigned int section, int identifier) {
    auto call = HOST_ENTRY(section, identifier);
    const ha::SectRow& row = ha::sect_need(call, section);
    const int slot = ha::sect_slot_of(identifier);
    // Gives 0 both for an unknown identifier and for a slot that has no value in this section.
    return slot < 0 ? 0 : row.dimensions[static_cast<std::size_t>(slot)];
}

extern "C" void SFSEC_ask_dimension(unsigned int dimension, int* identifier, double* value, unsigned int* section) {
    auto call = HOST_ENTRY(dimension);
    const host::objects::Object* o = host::objects::find(dimension);
    const ha::SectDimension* d = ha::sect_dimension_rows().find(dimension);
    if (!o || !o->alive || o->cls != ha::sect_dimension_class() || !d || !ha::sect_is_section(d->section))
        call.fail(SF_SECT_ERR_NOT_DIMENSION, "%u is no section dimension", dimension);
    if (identifier) *identifier = ha::sect_identifier(d->slot);
    // Read from the section's row on each call, so the dimension object holds no value of its own
    // that could go stale.
    if (value) *value = ha::sect_rows().find(d->section)->dims[static_cast<std::size_t>(d->slot)];
    if (section) *section = d->section;
}

// ---- nodes along geometry ----

extern "C" void SFOM_traverse_nodes(unsigned int mesh, int (*callback)(unsigned int node, void* context), void* context) {
    auto call = HOST_ENTRY(mesh);
    call.need(callback, "the callback");
    ha::tag_t m = mesh;
    const host::objects::Object* o = host::objects::find(mesh);
    if (o && o->alive && o->cls == ha::sf_class("SFEM_mesh_recipe_c")) m = ha::mesh_of_recipe(mesh);
    else if (!o || !o->alive || o->cls != ha::sf_class("SFEM_mesh_c")) call.fail(SF_MESH_ERR_NOT_MESH, "%u is no mesh", mesh);
    const std::vector<ha::tag_t> nodes = ha::mesh_nodes(m);  // a copy: the callback may ask anything
    for (ha::tag_t n : nodes)
        if (callback(n, context) != 0) break;
}

extern "C" void SFOM_locate_nodes_on_edge(unsigned int geometry, int kind, int* count, unsigned int** nodes) {
    auto call = HOST_ENTRY(geometry, kind, count, nodes);
    call.need(count, "the count output");
    call.need(nodes, "the nodes output");
    *count = 0;
    *nodes = nullptr;
    // Kind 0 leaves out the nodes placed on vertices, kind 1 keeps them.
    if (kind != 0 && kind != 1) call.fail(SF_MESH_ERR_BAD_KIND, "kind %d", kind);
    const host::objects::Object& g = call.live(geometry);
    const bool edge = ES_solid_is_a_edge(geometry) != 0;
    if (!edge && g.type != HOST_TYPE_LINE && g.type != HOST_TYPE_ARC && g.type != HOST_TYPE_CONIC &&
        g.type != HOST_TYPE_SPLINE)
        call.fail(SF_SECT_ERR_NOT_CARRIER, "%u is no edge or curve", geometry);
    std::vector<std::pair<double, ha::tag_t>> found;
    for (ha::tag_t n : host::objects::objects_of_type(SF_TYPE_NODE)) {
        const ha::NodeData* d = ha::node_data(n);
        // Membership comes from the geometry recorded with the node, not from its position: a node
        // that merely lies close to the curve is not found.
        if (!d || std::find(d->geometry.begin(), d->geometry.end(), geometry) == d->geometry.end()) continue;
        // A node lies on an edge's end when it was placed on a vertex.
        if (kind == 0 && d->at_vertex) continue;
        double parameter = 0;
        if (edge) {
            double distance = 0;
            // The parameter serves only to put the nodes in order along the geometry; it is not
            // handed out.
            ZQ_EDGE_ask_closest_parameter(host::kernel::entity_of(geometry), d->point.data(), &parameter, &distance);
        } else {
            const int extend = 0;
            double foot[3] = {};
            int feet = 0;
            em0150_(&geometry, d->point.data(), &extend, &parameter, foot, &feet);
        }
        found.emplace_back(parameter, n);
    }
    // Nodes with equal parameters keep the order in which the object list gave them.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ha::tag_t> ordered;
    for (const auto& f : found) ordered.push_back(f.second);
    *count = static_cast<int>(ordered.size());
    *nodes = ha::sect_handed_out(ordered);
}
