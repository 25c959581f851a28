// Surface regions (host/apps/machining/surf_reg.h): the face sets of seed,
// faces, explicit and steep regions, worked out from their parameters when
// they are made or edited and at each model update.
#include "host/apps/machining/surf_reg.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/checks.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/measure.h"
#include "host/model/expr/codes.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/codes.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/own_names.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;
namespace ho = host::objects;

// Indexed by region type. Slot 0 stays empty because type_of answers 0 for an object that is no
// region. A new type needs its kind here and a higher end to the loops that run from SR_TYPE_SEED
// to SR_TYPE_STEEP.
constexpr const char* kKinds[5] = {"", "SURF_REG_SEED", "SURF_REG_FACES", "SURF_REG_EXPLICIT", "SURF_REG_STEEP"};
// Longest name MANUFACT_is_name_valid takes, counted after the blanks at both ends are cut: 30
// characters pass, 31 do not.
constexpr int kNameChars = 30;
// The surface type set_of counts as planar when it sorts faces for a faces region.
constexpr int kPlane = 4001;

// The parameters of one region (the fields its type reads) and its set.
struct Region {
    int type = 0;
    tag_t body = 0;              // seed, faces: the body; steep: the object
    // Filled through faces_given, so without duplicates and in the order given; the first one
    // stands for the region's part when there is no body.
    std::vector<tag_t> inputs;   // seed: the seeds; explicit: the faces
    int value = 0;               // faces: the value; steep: the angle
    unsigned char flag = 0;      // steep: the flag
    // Kept as text, not as a number: seed_angle evaluates it again each time the set is worked
    // out, so a changed expression changes the set at the next model update.
    std::string angle;           // seed: the angle's text
    std::string name;            // the feature's own name (empty: none)
    // Result of the last set_of that succeeded. Faces in it may have died since, so
    // SURF_REG_ask_faces filters them when it answers.
    std::vector<tag_t> faces;    // the set
};
// The table is made at the first call and never deleted, so it stays usable whatever the order in
// which static objects are destroyed at exit.
host::TagTable<Region>& regions() {
    static auto* const t = new host::TagTable<Region>("surface regions");
    return *t;
}
// Calls regions() during static initialisation, so the table exists from load on and not just from
// the first region.
const bool registered = (regions(), true);

// Three things must hold: the object is alive, its feature record has one of the four kinds, and
// the table has an entry for it. A nonzero answer therefore means regions().find(object) is not
// null, which update, follow_regions and write_regions rely on when they dereference it unchecked.
int type_of(tag_t object) {
    if (!ho::is_alive(object)) return 0;
    const hf::Record* r = hf::find(object);
    if (!r) return 0;
    for (int t = SR_TYPE_SEED; t <= SR_TYPE_STEEP; ++t)
        if (r->kind == kKinds[t]) return regions().find(object) ? t : 0;
    return 0;
}

// A region is kept with its faces: it is not copied.
const bool not_copied = [] {
    for (int t = SR_TYPE_SEED; t <= SR_TYPE_STEEP; ++t) hf::register_data_beside(kKinds[t], nullptr);
    return true;
}();

// ---- faces and normals ----

bool is_body(tag_t object) { return ho::is_alive(object) && ES_solid_is_a_body(object); }
// The alive test comes first, so the solid query is not asked about a dead object.
bool is_face(tag_t object) { return ho::is_alive(object) && ES_solid_is_a_face(object); }

// The answer stays 0 when the lookup sets no object. Both callers, faces_of_body and grown, leave
// such entities out.
tag_t object_of(int entity) {
    unsigned int object = 0;
    pxlook_(&entity, &object);
    return object;
}

// A kernel error gives an empty list and not a failure, so in grown a face or edge that cannot be
// queried just ends the growth there.
std::vector<int> connected(int entity, int cls) {
    int* found = nullptr;
    int n = 0;
    if (KI_idcoen_sm(entity, cls, &found, &n) != 0) return {};
    std::vector<int> out(found, found + n);
    SM_free(found);
    return out;
}

// The order is the kernel's, less the faces that have no object. It carries through to the sets,
// and follow_regions compares sets element by element.
std::vector<tag_t> faces_of_body(tag_t body) {
    int n = 0;
    int* found = nullptr;
    ZQ_BODY_ask_faces(host::kernel::entity_of(body), &n, &found);
    // The kernel's array goes back before the objects are looked up.
    const std::vector<int> entities(found, found + n);
    SM_free(found);
    std::vector<tag_t> out;
    for (int e : entities)
        if (tag_t f = object_of(e)) out.push_back(f);
    return out;
}

// The unit normal of a face at the middle of its parameter box.
std::vector<double> normal_of(tag_t face) {
    // One point speaks for the whole face, so a strongly curved face is judged by its middle
    // alone. A box of 0, 2, 1, 5 is evaluated at (1, 3).
    const int f = host::kernel::entity_of(face);
    double box[4], out[18], n[3];
    ZQ_FACE_ask_uv_box(f, box);
    ZQ_SURF_eval(f, (box[0] + box[1]) / 2, (box[2] + box[3]) / 2, 0, out, n);
    return {n[0], n[1], n[2]};
}

// Both vectors must be of unit length. The clamp is needed because rounding can bring the product
// of two equal normals slightly above 1, where acos gives NaN. Answers run from 0 for the same
// direction over 90 to 180 for opposite ones.
double degrees_between(const std::vector<double>& a, const std::vector<double>& b) {
    const double c = std::clamp(a[0] * b[0] + a[1] * b[1] + a[2] * b[2], -1.0, 1.0);
    return std::acos(c) * 180 / M_PI;
}

int surface_type(tag_t face) {
    int type = 0, sense = 0;
    double point[3], direction[3], r1 = 0, r2 = 0;
    // Only the type is wanted; the other outputs are there because the call fills them.
    ZQ_FACE_ask_data(host::kernel::entity_of(face), &type, point, direction, &r1, &r2, &sense);
    return type;
}

// ---- the sets ----

double seed_angle(const Call& call, tag_t part, const std::string& text) {
    // The text is evaluated in the given part, so it may be an expression and not just a number.
    double value = 0;
    if (int code = EXP_ask_value_of_exp_str(part, text.c_str(), &value)) call.fail(code, "the seed angle \"%s\"", text.c_str());
    // Written as a negated comparison so that NaN is refused too, along with zero, negative and
    // infinite values.
    if (!(value >= 1e-10) || !std::isfinite(value)) call.fail(FEAT_ERR_BAD_PARAMETERS, "a seed angle of %g", value);
    return value;
}

// Breadth-first growth from the seeds over smooth edges. Each entry carries the normal of the seed
// it grew from, and neighbours are measured against that one, not against the face before them, so
// small tilts cannot add up without end. With an angle of 30 and a chain of faces tilting 10
// degrees each, those at 10, 20 and 30 join and the one at 40 does not.
std::vector<tag_t> grown(const Call& call, tag_t part, const Region& g) {
    const double angle = seed_angle(call, part, g.angle);
    std::vector<tag_t> set;
    std::deque<std::pair<tag_t, std::vector<double>>> todo;  // face, normal of its seed
    // All seeds enter the set before any growth, so they belong to it untested and each keeps its
    // own normal as the measure, even where another seed's growth would have reached it.
    for (tag_t s : g.inputs) {
        if (std::find(set.begin(), set.end(), s) != set.end()) continue;
        set.push_back(s);
        todo.emplace_back(s, normal_of(s));
    }
    while (!todo.empty()) {
        // Taken as a copy on purpose: a reference to the front entry would dangle after pop_front.
        const auto [face, seed_normal] = todo.front();
        todo.pop_front();
        for (int edge : connected(host::kernel::entity_of(face), ZQ_CLASS_EDGE)) {
            int smooth = 0;
            // The kernel takes radians while the region's angle is in degrees. The flag starts at
            // 0, so an edge the call leaves unanswered counts as sharp and is not crossed.
            ZQ_EDGE_is_smooth(edge, angle * M_PI / 180, &smooth);
            if (!smooth) continue;
            for (int other : connected(edge, ZQ_CLASS_FACE)) {
                const tag_t o = object_of(other);
                // The edge's faces include the one being grown from, which is already in the set
                // and drops out here. This test is also what ends the loop, as no face is queued
                // twice.
                if (o == 0 || std::find(set.begin(), set.end(), o) != set.end()) continue;
                // The small allowance lets a face at exactly the angle join despite rounding. A
                // face refused here is not marked, so growth from another seed can still take it.
                if (degrees_between(normal_of(o), seed_normal) > angle + 1e-9) continue;
                set.push_back(o);
                todo.emplace_back(o, seed_normal);
            }
        }
    }
    return set;
}

// The one place where a set is worked out, used when a region is made or edited and at model
// updates. It raises on failure, so callers wrap it in hf::caught.
std::vector<tag_t> set_of(const Call& call, tag_t part, const Region& g) {
    switch (g.type) {
        case SR_TYPE_SEED:
            return grown(call, part, g);
        case SR_TYPE_FACES: {
            std::vector<tag_t> out;
            for (tag_t f : faces_of_body(g.body)) {
                const bool planar = surface_type(f) == kPlane;
                // Value 0 takes all faces, 1 the planar ones, 2 those that are not planar.
                if (g.value == 0 || (g.value == 1 && planar) || (g.value == 2 && !planar)) out.push_back(f);
            }
            return out;
        }
        case SR_TYPE_EXPLICIT:
            // The faces given are the set. One that has died stays listed here and is filtered
            // when the region is read.
            return g.inputs;
        case SR_TYPE_STEEP: {
            // A face given as the object stands for its whole body: the set is picked from all the
            // body's faces, not just from that one.
            const tag_t body = ES_solid_is_a_body(g.body) ? g.body : ES_solid_ask_body(g.body);
            const std::vector<double> z{0, 0, 1};
            std::vector<tag_t> out;
            for (tag_t f : faces_of_body(body)) {
                double a = degrees_between(normal_of(f), z);
                // Up and down count alike: a normal at 180 degrees to Z becomes 0 and one at 100
                // becomes 80, so the angle lies between 0 and 90.
                a = std::min(a, 180 - a);  // the angle of the normal's line
                // Flag 1 keeps the faces steeper than the value, flag 0 the rest, so the two flags
                // split the body without overlap. With a value of 45, a vertical wall (90) goes to
                // flag 1, while a floor (0) and a face at exactly 45 go to flag 0.
                if ((g.flag == 1) == (a > g.value + 1e-9)) out.push_back(f);
            }
            return out;
        }
        default:
            call.fail(FEAT_ERR_BAD_PARAMETERS, "no surface region of type %d", g.type);
    }
}

// ---- checks of the parameters ----

void need_body(const Call& call, tag_t body) {
    if (!is_body(body)) call.fail(FEAT_ERR_BAD_REFERENCE, "object %u is no body", body);
}

// A body of 0 accepts faces of any body, as explicit regions need. Duplicates are dropped and the
// first kept, so the result can be shorter than the count, but never empty.
std::vector<tag_t> faces_given(const Call& call, const unsigned int* faces, int count, tag_t body) {
    if (count < 1 || !faces) call.fail(FEAT_ERR_BAD_PARAMETERS, "a count of %d faces", count);
    std::vector<tag_t> out;
    for (int i = 0; i < count; ++i) {
        if (!is_face(faces[i]) || (body != 0 && ES_solid_ask_body(faces[i]) != body))
            call.fail(FEAT_ERR_BAD_REFERENCE, "object %u is no face of the region's body", faces[i]);
        if (std::find(out.begin(), out.end(), faces[i]) == out.end()) out.push_back(faces[i]);
    }
    return out;
}

void need_zero(const Call& call, int v, const char* what) {
    if (v != 0) call.fail(FEAT_ERR_BAD_PARAMETERS, "%s of %d (reserved: 0)", what, v);
}

// An explicit region has no body, so its first face decides the part in which the feature is made.
tag_t part_of(const Region& g) {
    const tag_t anchor = g.body != 0 ? g.body : g.inputs.at(0);
    return ho::require(anchor).part;
}

// Works out the set of the parameters: raises on failure.
Region checked(const Call& call, Region g) {
    g.faces = set_of(call, part_of(g), g);
    return g;
}

// The set is worked out and the name checked before the feature is created, so a refusal at either
// step leaves no feature behind. A null name means no own name; one that is not valid refuses the
// whole call.
int make(const Call& call, Region g, const char* name, unsigned int* feature) {
    call.need(feature, "the feature output");
    *feature = 0;
    if (int code = hf::caught([&] { g = checked(call, std::move(g)); })) return code;
    const tag_t part = part_of(g);
    std::string use;
    if (name) {
        char* valid = nullptr;
        if (!MANUFACT_is_name_valid(name, &valid)) return HOST_ERR_BAD_ARGUMENT;
        // The valid form is an SM_alloc'd string owned by this function: copied, then freed.
        use = valid;
        SM_free(valid);
    }
    const tag_t f = hf::create(part, kKinds[g.type]);
    hf::set_own_name(f, use);
    // The name is held twice, by the feature service and by the region. The region's copy is what
    // write_regions saves.
    g.name = use;
    regions()[f] = std::move(g);
    *feature = f;
    return 0;
}

// Replaces all parameters of an existing region. The new set is worked out before anything is
// stored, so a refusal leaves the old region as it was.
int update(const Call& call, tag_t feature, int type, Region g) {
    if (type_of(feature) != type) return FEAT_ERR_NOT_A_FEATURE;
    g.type = type;
    if (int code = hf::caught([&] { g = checked(call, std::move(g)); })) return code;
    // The makers of parameters leave the name empty, so it must be carried over before the entry
    // is overwritten in the next step.
    g.name = regions().find(feature)->name;
    regions()[feature] = std::move(g);
    return 0;
}

// Null when the feature is no region of exactly this type. The pointer leads into the table, so
// copy what is needed before the entry is replaced.
const Region* read(tag_t feature, int type) { return type_of(feature) == type ? regions().find(feature) : nullptr; }

// The caller frees the array with SM_free. An empty list gives NULL, so the count must be read
// with it.
unsigned int* copy_of(const std::vector<tag_t>& tags) {
    if (tags.empty()) return nullptr;
    auto* out = static_cast<unsigned int*>(SM_alloc(tags.size() * sizeof(unsigned int)));
    std::copy(tags.begin(), tags.end(), out);
    return out;
}

// At each model update the sets follow their bodies; a region whose
// parameters give no set now keeps the one it had.
void follow_regions() {
    // Works in two passes: new sets are gathered while the parts and features are walked, and the
    // table is written afterwards, so it does not change under the walk or under the reference g.
    const Call call("UPDATE_do_update", nullptr);
    std::vector<std::pair<tag_t, std::vector<tag_t>>> moved;
    for (tag_t part : host::parts::loaded_parts())
        for (tag_t feature : hf::features_of_part(part)) {
            if (!type_of(feature)) continue;
            const Region& g = *regions().find(feature);
            std::vector<tag_t> now;
            // Nonzero from hf::caught means the parameters gave no set, and the region is passed
            // over. An unchanged set is not written either; the comparison includes the order of
            // the faces.
            if (hf::caught([&] { now = set_of(call, part_of(g), g); }) == 0 && now != g.faces)
                moved.emplace_back(feature, std::move(now));
        }
    for (auto& [feature, faces] : moved) regions()[feature].faces = std::move(faces);
}
const bool followed = (hf::add_follower(follow_regions), true);

// ---- part files ----
// Section "SREG", a row per region: u8 type, i32 value, u8 flag, text
// angle, text name, objects body, objects inputs, objects set (an object not written
// with the part goes out as none and is left out when read).
namespace pf = host::part_file;
namespace fields = host::part_file::fields;

// Gives 0 for an object that is dead or not saved with this part, so no reference to it reaches
// the file.
tag_t written(const pf::SaveContext& ctx, tag_t t) { return t != 0 && ho::is_alive(t) && ctx.written(t) ? t : 0; }

void write_regions(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (type_of(f)) rows.push_back(f);
    // The order of the fields is the file format: read_regions takes them in the same order, so a
    // change here needs the same change there.
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t feature) {
        const Region& g = *regions().find(feature);
        row.u8(static_cast<std::uint8_t>(g.type));
        row.i32(g.value);
        row.u8(g.flag);
        row.str(g.angle);
        row.str(g.name);
        // Written as a list of one even when there is no body, as for explicit regions: the reader
        // insists on exactly one entry.
        fields::put_objects(row, ctx, {written(ctx, g.body)});
        std::vector<tag_t> inputs, faces;
        for (tag_t t : g.inputs) inputs.push_back(written(ctx, t));
        for (tag_t t : g.faces) faces.push_back(written(ctx, t));
        fields::put_objects(row, ctx, inputs);
        fields::put_objects(row, ctx, faces);
    });
}

// Keeps the order of what is left. The body is not passed through here, as its list must keep its
// one entry even when that is 0.
std::vector<tag_t> without_none(std::vector<tag_t> v) {
    v.erase(std::remove(v.begin(), v.end(), 0u), v.end());
    return v;
}

// Rows are first collected in made and entered in the table only after all were read, so a format
// error in a later row leaves the table without the earlier ones.
void read_regions(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Region>> made;
    pf::read_rows(in, ctx, {"surface regions", 1, false}, [&](tag_t feature, pf::Reader& row) {
        if (ho::require(feature).cls != OM_CLASS_FEATURE) throw pf::FormatError("a surface region row of no feature");
        Region g;
        g.type = row.u8();
        // The type indexes kKinds and picks the case in set_of, so it is checked before the region
        // is accepted.
        if (g.type < SR_TYPE_SEED || g.type > SR_TYPE_STEEP) throw pf::FormatError("a surface region of no type");
        g.value = row.i32();
        g.flag = row.u8();
        g.angle = row.str();
        g.name = row.str();
        const std::vector<tag_t> body = fields::get_objects(row, ctx, "a surface region's body");
        if (body.size() != 1) throw pf::FormatError("a surface region without its body");
        g.body = body[0];
        g.inputs = without_none(fields::get_objects(row, ctx, "a surface region's inputs"));
        g.faces = without_none(fields::get_objects(row, ctx, "a surface region's faces"));
        made.emplace_back(feature, std::move(g));
    });
    for (auto& [feature, g] : made) {
        // The name is handed to the feature service again from the row, so both copies agree after
        // loading.
        hf::set_own_name(feature, g.name);
        regions()[feature] = std::move(g);
    }
}

const bool section_registered = (pf::register_section({{'S', 'R', 'E', 'G'}, write_regions, read_regions}), true);

// Checks all but the angle's value: here it must only be a text that is not empty. Evaluating it
// needs the part, so seed_angle does that when the set is worked out.
Region seed_region(const Call& call, unsigned int body, const unsigned int* seeds, int count, int reserved_4,
                   const char* angle, int reserved_6) {
    need_body(call, body);
    need_zero(call, reserved_4, "a seed field 4");
    need_zero(call, reserved_6, "a seed field 6");
    if (!angle || !*angle) call.fail(FEAT_ERR_BAD_PARAMETERS, "no seed angle");
    Region g;
    g.type = SR_TYPE_SEED;
    g.body = body;
    g.inputs = faces_given(call, seeds, count, body);
    g.angle = angle;
    return g;
}

Region faces_region(const Call& call, unsigned int body, int value) {
    need_body(call, body);
    if (value < 0 || value > 2) call.fail(FEAT_ERR_BAD_PARAMETERS, "a faces value of %d", value);
    Region g;
    g.type = SR_TYPE_FACES;
    g.body = body;
    g.value = value;
    return g;
}

// The body stays 0, so the faces may come from different bodies, and part_of falls back to the
// first of them.
Region explicit_region(const Call& call, const unsigned int* faces, int count, int reserved_3) {
    need_zero(call, reserved_3, "an explicit field 3");
    Region g;
    g.type = SR_TYPE_EXPLICIT;
    g.inputs = faces_given(call, faces, count, 0);
    return g;
}

// Whole degrees from 1 to 89. set_of folds its angles into 0 to 90, so at 90 no face could be
// steeper. The object is kept as given, be it a body or a face.
Region steep_region(const Call& call, int angle, unsigned int object, unsigned char flag) {
    if (angle < 1 || angle > 89) call.fail(FEAT_ERR_BAD_PARAMETERS, "a steep angle of %d degrees", angle);
    if (flag > 1) call.fail(FEAT_ERR_BAD_PARAMETERS, "a steep flag of %d", flag);
    if (!is_body(object) && !is_face(object)) call.fail(FEAT_ERR_BAD_REFERENCE, "object %u is no body or face", object);
    Region g;
    g.type = SR_TYPE_STEEP;
    g.body = object;
    g.value = angle;
    g.flag = flag;
    return g;
}

// Runs a maker of parameters; a refusal becomes the answer.
template <class F>
int with(F&& f) {
    return hf::caught(std::forward<F>(f));
}

}  // namespace

extern "C" {

int SR_SEED_create_feature(unsigned int body, const unsigned int* seeds, int count, int reserved_4, const char* angle,
                           int reserved_6, const char* name, unsigned int* feature) {
    auto call = HOST_ENTRY(body, count, angle, feature);
    int status;
    if (call.status(status)) return status;
    Region g;
    if (int code = with([&] { g = seed_region(call, body, seeds, count, reserved_4, angle, reserved_6); })) return code;
    return make(call, std::move(g), name, feature);
}

// Null seeds keep the old ones and count is then ignored; a null angle keeps the old text. The
// body must be given each time, and kept seeds are checked against it like new ones, so moving to
// another body needs new seeds, and a kept seed that has died refuses the edit.
int SR_SEED_update_feature(unsigned int feature, unsigned int body, const unsigned int* seeds, int count,
                           int reserved_4, const char* angle, int reserved_6) {
    auto call = HOST_ENTRY(feature, body, count, angle);
    int status;
    if (call.status(status)) return status;
    const Region* old = read(feature, SR_TYPE_SEED);
    if (!old) return FEAT_ERR_NOT_A_FEATURE;
    // Seeds or angle not given keep those the region has.
    const Region keep = *old;
    Region g;
    if (int code = with([&] {
            g = seed_region(call, body, seeds ? seeds : keep.inputs.data(),
                            seeds ? count : static_cast<int>(keep.inputs.size()), reserved_4,
                            angle ? angle : keep.angle.c_str(), reserved_6);
        }))
        return code;
    return update(call, feature, SR_TYPE_SEED, std::move(g));
}

// The seeds and the angle text are allocated for the caller, who frees both with SM_free. The
// angle comes back as the text it was given as, not as its value.
int SR_SEED_read_parms(unsigned int feature, unsigned int* body, unsigned int** seeds, int* count, int* reserved_4,
                       char** angle, int* reserved_6) {
    auto call = HOST_ENTRY(feature, body, seeds, count);
    call.need(body, "the body output");
    call.need(seeds, "the seeds output");
    call.need(count, "the count output");
    call.need(reserved_4, "field 4");
    call.need(angle, "the angle output");
    call.need(reserved_6, "field 6");
    const Region* g = read(feature, SR_TYPE_SEED);
    if (!g) return FEAT_ERR_NOT_A_FEATURE;
    *body = g->body;
    *seeds = copy_of(g->inputs);
    *count = static_cast<int>(g->inputs.size());
    *reserved_4 = 0;
    *angle = SM_string_copy(g->angle.c_str());
    *reserved_6 = 0;
    return 0;
}

int SR_FACES_create_feature(unsigned int body, int value, const char* name, unsigned int* feature) {
    auto call = HOST_ENTRY(body, value, name, feature);
    int status;
    if (call.status(status)) return status;
    Region g;
    if (int code = with([&] { g = faces_region(call, body, value); })) return code;
    return make(call, std::move(g), name, feature);
}

int SR_FACES_update_feature(unsigned int feature, unsigned int body, int value) {
    auto call = HOST_ENTRY(feature, body, value);
    int status;
    if (call.status(status)) return status;
    // Asked before the parameters are checked, so a wrong feature is answered as such even when
    // the other arguments are bad too.
    if (!read(feature, SR_TYPE_FACES)) return FEAT_ERR_NOT_A_FEATURE;
    Region g;
    if (int code = with([&] { g = faces_region(call, body, value); })) return code;
    return update(call, feature, SR_TYPE_FACES, std::move(g));
}

int SR_FACES_read_parms(unsigned int feature, unsigned int* body, int* value) {
    auto call = HOST_ENTRY(feature, body, value);
    call.need(body, "the body output");
    call.need(value, "the value output");
    const Region* g = read(feature, SR_TYPE_FACES);
    if (!g) return FEAT_ERR_NOT_A_FEATURE;
    *body = g->body;
    *value = g->value;
    return 0;
}

int SR_EXPLICIT_create_feature(const unsigned int* faces, int count, int reserved_3, const char* name,
                               unsigned int* feature) {
    auto call = HOST_ENTRY(faces, count, reserved_3, feature);
    int status;
    if (call.status(status)) return status;
    Region g;
    if (int code = with([&] { g = explicit_region(call, faces, count, reserved_3); })) return code;
    return make(call, std::move(g), name, feature);
}

int SR_EXPLICIT_update_feature(unsigned int feature, const unsigned int* faces, int count, int reserved_3) {
    auto call = HOST_ENTRY(feature, faces, count, reserved_3);
    int status;
    if (call.status(status)) return status;
    if (!read(feature, SR_TYPE_EXPLICIT)) return FEAT_ERR_NOT_A_FEATURE;
    Region g;
    if (int code = with([&] { g = explicit_region(call, faces, count, reserved_3); })) return code;
    return update(call, feature, SR_TYPE_EXPLICIT, std::move(g));
}

// The count can be lower than the one given at creation, down to 0 with a NULL array, once faces
// have died.
int SR_EXPLICIT_read_parms(unsigned int feature, unsigned int** faces, int* count, int* reserved_3) {
    auto call = HOST_ENTRY(feature, faces, count, reserved_3);
    call.need(faces, "the faces output");
    call.need(count, "the count output");
    call.need(reserved_3, "field 3");
    const Region* g = read(feature, SR_TYPE_EXPLICIT);
    if (!g) return FEAT_ERR_NOT_A_FEATURE;
    // The faces given that are still there.
    std::vector<tag_t> live;
    for (tag_t f : g->inputs)
        if (is_face(f)) live.push_back(f);
    *faces = copy_of(live);
    *count = static_cast<int>(live.size());
    *reserved_3 = 0;
    return 0;
}

int SR_STEEP_create_feature(int angle, unsigned int object, unsigned char flag, const char* name,
                            unsigned int* feature) {
    auto call = HOST_ENTRY(angle, object, flag, feature);
    int status;
    if (call.status(status)) return status;
    Region g;
    if (int code = with([&] { g = steep_region(call, angle, object, flag); })) return code;
    return make(call, std::move(g), name, feature);
}

// The angle is no argument here: it is taken from the region as it stands and cannot be changed by
// this call.
int SR_STEEP_update_feature(unsigned int feature, unsigned int object, unsigned char flag) {
    auto call = HOST_ENTRY(feature, object, flag);
    int status;
    if (call.status(status)) return status;
    const Region* old = read(feature, SR_TYPE_STEEP);
    if (!old) return FEAT_ERR_NOT_A_FEATURE;
    const int angle = old->value;
    Region g;
    if (int code = with([&] { g = steep_region(call, angle, object, flag); })) return code;
    return update(call, feature, SR_TYPE_STEEP, std::move(g));
}

// The objects come as an allocated array of one, holding the body or face that was given and not
// the body set_of derives from it.
int SR_STEEP_read_parms(unsigned int feature, int* angle, unsigned int** objects, int* count, unsigned char* flag) {
    auto call = HOST_ENTRY(feature, angle, objects, count);
    call.need(angle, "the angle output");
    call.need(objects, "the objects output");
    call.need(count, "the count output");
    call.need(flag, "the flag output");
    const Region* g = read(feature, SR_TYPE_STEEP);
    if (!g) return FEAT_ERR_NOT_A_FEATURE;
    *angle = g->value;
    *objects = copy_of({g->body});
    *count = 1;
    *flag = g->flag;
    return 0;
}

int SURF_REG_is_frec_surf_reg(unsigned int object) {
    [[maybe_unused]] auto call = HOST_ENTRY(object);
    return type_of(object) != 0 ? 1 : 0;
}

// Answers 0 for any object that is no region, dead ones included, so it can be asked of an
// arbitrary object.
int SURF_REG_ask_type(unsigned int object) {
    [[maybe_unused]] auto call = HOST_ENTRY(object);
    return type_of(object);
}

// Gives the stored set without working it out again: it is as of the last creation, edit or model
// update, less the faces that have died since.
int SURF_REG_ask_faces(unsigned int feature, int* count, unsigned int** faces) {
    auto call = HOST_ENTRY(feature, count, faces);
    call.need(count, "the count output");
    call.need(faces, "the faces output");
    if (!type_of(feature)) return FEAT_ERR_NOT_A_FEATURE;
    std::vector<tag_t> live;
    for (tag_t f : regions().find(feature)->faces)
        if (is_face(f)) live.push_back(f);
    *faces = copy_of(live);
    *count = static_cast<int>(live.size());
    return 0;
}

// Answers 1 with a cleaned copy the caller frees, or 0 with the output null. The copy is trimmed
// and in upper case: " rough-1 " gives "ROUGH-1". "1A" is refused, as a name must begin with a
// letter, and so is "A B", as blanks inside are not cut.
int MANUFACT_is_name_valid(const char* name, char** name_to_use) {
    auto call = HOST_ENTRY(name, name_to_use);
    call.need(name_to_use, "the name output");
    *name_to_use = nullptr;
    if (!name) return 0;
    std::string s(name);
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.pop_back();
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), [&](char c) { return blank(static_cast<unsigned char>(c)); }));
    if (s.empty() || s.size() > kNameChars || !std::isalpha(static_cast<unsigned char>(s[0]))) return 0;
    for (char& c : s) {
        // The character functions are undefined for negative values, which a plain char can hold,
        // hence the cast.
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '_' && c != '-') return 0;
        c = static_cast<char>(std::toupper(u));
    }
    *name_to_use = SM_string_copy(s.c_str());
    return 1;
}

int MANUFACT_assign_name(unsigned int object, const char* name) {
    auto call = HOST_ENTRY(object, name);
    char* valid = nullptr;
    // The name is checked last, so nothing has been allocated when one of the earlier tests
    // refuses. A null name fails in that check too, so this call cannot clear a name.
    if (!ho::is_alive(object) || !hf::find(object) || !MANUFACT_is_name_valid(name, &valid))
        return HOST_ERR_BAD_ARGUMENT;
    const std::string use = valid;
    SM_free(valid);
    // A region keeps its name with its parameters; any other feature with
    // the feature service.
    if (type_of(object)) regions().edit(object)->name = use;
    hf::set_own_name(object, use);
    return 0;
}

}  // extern "C"
