// Orientation vectors of beams (sf_orient.h): the store, the routines and
// the part file's section "SFOV":
//
//   one row per orientation vector and per recipe carrying one
//   (part_file.h's rows; never the part), beginning with u8 kind:
//     1, a vector: i32 method, 9 f64 (the three groups), u32 face number
//        (0 for none: methods 0 and 2, or a face not written), 3 f64 the
//        face's normal when the vector was made;
//     2, a recipe: u32 the number of its vector.
//   Fields after these are passed over (a later version may append some).
//
// The file is corrupt for: a kind other than 1 or 2; a row of an object of
// another class than its kind; a method outside 0 to 2, a value that is not
// finite, or groups that make no vector (too little given); a recipe's
// vector that is no vector of the file. The part rule makes a vector object
// without its row corrupt.
#include "host/apps/analysis/sf_orient.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/face_point.h"
#include "host/kernel/measure/measure.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::analysis {
namespace {

namespace pf = host::part_file;
using Vec3 = std::array<double, 3>;

struct OrientRow {
    int method = 0;
    Vec3 first{}, second{}, third{};
    tag_t face = 0;   // method 1: the face object the point lies on
    Vec3 normal{};    // method 1: the face's normal at the point when made
};

TagTable<OrientRow>& orient_rows() {
    static auto* t = new TagTable<OrientRow>("orientation vectors");  // lives as long as the process
    return *t;
}
// The vector of a recipe, by the recipe's tag.
TagTable<tag_t>& orient_of_recipe() {
    static auto* t = new TagTable<tag_t>("orientation vectors of recipes");
    return *t;
}
const bool orient_tables_registered = (orient_rows(), orient_of_recipe(), true);

OM_class_t orient_class() { return sf_class("SFEM_orient_vector_c"); }

const bool orient_kind_known =
    (part_rules::register_known_kind(orient_class(), SF_TYPE_ORIENT_VECTOR, 0, 0, "SFOV"), true);

bool orient_is_vector(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->alive && o->cls == orient_class() && orient_rows().find(t) != nullptr;
}

const OrientRow& orient_need(const Call& call, tag_t t) {
    if (!orient_is_vector(t)) call.fail(SF_ORIENT_ERR_NOT_VECTOR, "%u is no orientation vector", t);
    return *orient_rows().find(t);
}

bool orient_finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
double orient_length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
Vec3 orient_load(const double* p) { return p ? Vec3{p[0], p[1], p[2]} : Vec3{0, 0, 0}; }

// A vector too short to have a direction (by the modelling distance
// tolerance, never below 1e-12).
bool orient_too_short(const Vec3& v) {
    return !(orient_length(v) > std::max(MODL_ask_distance_tol(), 1e-12));
}

// The direction the groups give by methods 0 and 2 (not unitised).
Vec3 orient_direction(int method, const Vec3& first, const Vec3& second) {
    if (method == SF_ORIENT_TWO_POINTS) return {second[0] - first[0], second[1] - first[1], second[2] - first[2]};
    return first;
}

// The face of a solid body of the part that `point` lies on (within the
// modelling distance tolerance): its object, and its normal there. 0 when
// none.
tag_t orient_face_at(tag_t part, const Vec3& point, Vec3& normal) {
    const double tolerance = MODL_ask_distance_tol();
    for (int body : kernel::bodies()) {
        const objects::Object* bo = objects::find(kernel::object_of(body));
        if (!bo || !bo->alive || bo->part != part) continue;
        int type = 0;
        ZQ_BODY_ask_type(body, &type);
        if (type != ZQ_BODY_SOLID) continue;
        for (int face : kernel::faces_of(body)) {
            double foot[3] = {}, n[3] = {};
            if (!kernel::face_point_and_normal(face, point.data(), foot, n)) continue;
            const Vec3 gap{foot[0] - point[0], foot[1] - point[1], foot[2] - point[2]};
            if (orient_length(gap) <= tolerance) {
                normal = {n[0], n[1], n[2]};
                return kernel::object_of(face);
            }
        }
    }
    return 0;
}

// The (not unitised) vector of a row at a point.
Vec3 orient_at(const OrientRow& row, const Vec3& point) {
    if (row.method != SF_ORIENT_FACE) return orient_direction(row.method, row.first, row.second);
    if (row.face != 0 && objects::is_alive(row.face)) {
        double foot[3] = {}, n[3] = {};
        if (kernel::face_point_and_normal(kernel::entity_of(row.face), point.data(), foot, n)) return {n[0], n[1], n[2]};
    }
    return row.normal;  // the face is gone: its normal when the vector was made
}

// The recipe a mesh or recipe names (0 for an object of neither).
tag_t orient_recipe_of(tag_t object) {
    const objects::Object* o = objects::find(object);
    if (!o || !o->alive) return 0;
    if (o->cls == sf_class("SFEM_mesh_recipe_c")) return object;
    if (o->cls == sf_class("SFEM_mesh_c")) return SFOM_locate_mesh_recipe(object, 4);
    return 0;
}

// A vector that dies leaves the recipes carrying it; a recipe that dies
// takes its entry.
const int orient_deaths = objects::add_destroy_listener([](tag_t t) {
    if (orient_of_recipe().find(t)) orient_of_recipe().erase(t);
    if (!orient_rows().find(t)) return;
    std::vector<tag_t> carrying;
    for (tag_t r : objects::objects_of_type(HOST_TYPE_MESH_RECIPE))
        if (const tag_t* v = orient_of_recipe().find(r); v && *v == t) carrying.push_back(r);
    for (tag_t r : carrying) orient_of_recipe().erase(r);
});

// ---- the section ----

void write_orient_rows(pf::Writer& out, const pf::SaveContext& ctx) {
    bool any = false;
    for (std::size_t i = 0; !any && i < ctx.objects.size(); ++i)
        any = orient_rows().find(ctx.objects[i]) || orient_of_recipe().find(ctx.objects[i]);
    if (!any) return;
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        if (orient_is_vector(t)) {
            const OrientRow& v = *orient_rows().find(t);
            row.u8(1);
            row.i32(v.method);
            for (const Vec3* g : {&v.first, &v.second, &v.third})
                for (double d : *g) row.f64(d);
            row.u32(v.face != 0 && ctx.written(v.face) ? ctx.index(v.face) : 0);
            for (double d : v.normal) row.f64(d);
        } else if (const tag_t* v = orient_of_recipe().find(t); v && *v != 0 && ctx.written(*v)) {
            row.u8(2);
            row.u32(ctx.index(*v));
        }
    });
}

void read_orient_rows(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, OrientRow>> vectors;
    std::vector<std::pair<tag_t, tag_t>> carried;
    pf::read_rows(in, ctx, {"orientation vectors", 8 + 1 + 4, false}, [&](tag_t t, pf::Reader& row) {
        const std::uint8_t kind = row.u8();
        const objects::Object* o = objects::find(t);
        if (kind == 1) {
            if (!o || o->cls != orient_class()) throw pf::FormatError("an orientation vector row of another object");
            OrientRow v;
            v.method = row.i32();
            for (Vec3* g : {&v.first, &v.second, &v.third})
                for (double& d : *g) d = row.f64();
            const std::uint32_t face = row.u32();
            for (double& d : v.normal) d = row.f64();
            if (v.method < SF_ORIENT_VECTOR || v.method > SF_ORIENT_TWO_POINTS)
                throw pf::FormatError("an orientation vector of an unknown method");
            if (!orient_finite(v.first) || !orient_finite(v.second) || !orient_finite(v.third) ||
                !orient_finite(v.normal))
                throw pf::FormatError("an orientation vector value not finite");
            const Vec3 d = v.method == SF_ORIENT_FACE ? v.normal : orient_direction(v.method, v.first, v.second);
            if (orient_too_short(d)) throw pf::FormatError("an orientation vector without a direction");
            if (face != 0) {
                v.face = ctx.tag_of(face);
                if (!ES_solid_is_a_face(v.face)) throw pf::FormatError("an orientation vector's face that is no face");
            }
            vectors.emplace_back(t, v);
        } else if (kind == 2) {
            if (!o || o->cls != sf_class("SFEM_mesh_recipe_c"))
                throw pf::FormatError("a recipe's orientation row of another object");
            carried.emplace_back(t, ctx.tag_of(row.u32()));
        } else {
            throw pf::FormatError("an orientation row of an unknown kind");
        }
    });
    for (const auto& entry : carried) {
        const tag_t v = entry.second;
        const bool known = std::any_of(vectors.begin(), vectors.end(), [v](const auto& e) { return e.first == v; });
        if (!known) throw pf::FormatError("a recipe's orientation that is no vector of the file");
    }
    for (auto& [t, v] : vectors) orient_rows()[t] = v;
    for (const auto& [recipe, v] : carried) orient_of_recipe()[recipe] = v;
}

const char* orient_rows_problem(tag_t part) {
    for (tag_t t : objects::objects_of_type(SF_TYPE_ORIENT_VECTOR)) {
        const objects::Object* o = objects::find(t);
        if (o && o->part == part && !orient_rows().find(t)) return "an orientation vector without its row";
    }
    return nullptr;
}
const bool orient_rule_registered = (part_rules::register_rule(orient_rows_problem), true);
const bool orient_section_registered =
    (pf::register_section({{'S', 'F', 'O', 'V'}, write_orient_rows, read_orient_rows}), true);

}  // namespace
}  // namespace host::analysis

namespace ha = host::analysis;

extern "C" int SFSEC_create_orientation_vector(int reserved, int method, const double first[3],
                                               const double second[3], const double third[3], unsigned int* vector) {
    auto call = HOST_ENTRY(reserved, method, vector);
    call.need(vector, "the vector output");
    *vector = 0;
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    if (reserved != 0 || method < SF_ORIENT_VECTOR || method > SF_ORIENT_TWO_POINTS) return 3;
    const ha::tag_t part = host::parts::work_part();
    if (part == 0 || !host::objects::part_info(part)) return 3;
    ha::OrientRow row;
    row.method = method;
    row.first = ha::orient_load(first);
    row.second = ha::orient_load(second);
    row.third = ha::orient_load(third);
    // Every group given must be finite; the groups the method reads must be
    // given.
    if (!first || (method == SF_ORIENT_TWO_POINTS && !second)) return 1;
    if (!ha::orient_finite(row.first) || !ha::orient_finite(row.second) || !ha::orient_finite(row.third)) return 1;
    if (method == SF_ORIENT_FACE) {
        row.face = ha::orient_face_at(part, row.first, row.normal);
        if (row.face == 0) return 2;
        if (ha::orient_too_short(row.normal)) return 1;
    } else if (ha::orient_too_short(ha::orient_direction(method, row.first, row.second))) {
        return 1;
    }
    const ha::tag_t made = host::objects::create({ha::orient_class(), SF_TYPE_ORIENT_VECTOR, 0, part, ""});
    ha::orient_rows()[made] = row;
    *vector = made;
    return 0;
}

extern "C" unsigned int SFOM_locate_vector(unsigned int recipe) {
    auto call = HOST_ENTRY(recipe);
    const ha::tag_t r = ha::orient_recipe_of(recipe);
    if (r == 0) {
        const host::objects::Object* o = host::objects::find(recipe);
        // A mesh without a recipe carries no vector; anything else is refused.
        if (o && o->alive && o->cls == ha::sf_class("SFEM_mesh_c")) return 0;
        call.fail(SF_ORIENT_ERR_NOT_RECIPE, "%u is no mesh or mesh recipe", recipe);
    }
    const ha::tag_t* v = ha::orient_of_recipe().find(r);
    return v && ha::orient_is_vector(*v) ? *v : 0;
}

extern "C" void SFOM_replace_vector(unsigned int mesh_or_recipe, unsigned int vector) {
    auto call = HOST_ENTRY(mesh_or_recipe, vector);
    const ha::tag_t r = ha::orient_recipe_of(mesh_or_recipe);
    if (r == 0) call.fail(SF_ORIENT_ERR_NOT_RECIPE, "%u is no mesh or mesh recipe", mesh_or_recipe);
    if (vector != 0) {
        ha::orient_need(call, vector);
        if (host::objects::find(vector)->part != host::objects::find(r)->part)
            call.fail(SF_ORIENT_ERR_NOT_VECTOR, "%u is no orientation vector of the recipe's part", vector);
        ha::orient_of_recipe()[r] = vector;
    } else if (ha::orient_of_recipe().find(r)) {
        ha::orient_of_recipe().erase(r);
    }
    host::parts::note_change(r);
}

extern "C" void SFOM_evaluate_vector(unsigned int vector, const double point[3], double out[3]) {
    auto call = HOST_ENTRY(vector, point, out);
    call.need(point, "the point");
    call.need(out, "the vector output");
    const ha::OrientRow& row = ha::orient_need(call, vector);
    const ha::Vec3 v = ha::orient_at(row, ha::orient_load(point));
    const double length = ha::orient_length(v);
    for (int i = 0; i < 3; ++i) out[i] = length > 0 ? v[static_cast<std::size_t>(i)] / length : 0.0;
}

extern "C" void SFOM_ask_orient_vector(unsigned int vector, int* method, double first[3], double second[3],
                                double third[3]) {
    auto call = HOST_ENTRY(vector);
    const ha::OrientRow& row = ha::orient_need(call, vector);
    if (method) *method = row.method;
    if (first) std::copy(row.first.begin(), row.first.end(), first);
    if (second) std::copy(row.second.begin(), row.second.end(), second);
    if (third) std::copy(row.third.begin(), row.third.end(), third);
}
