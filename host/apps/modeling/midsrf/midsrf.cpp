// Midsurfaces and face pairs (host/apps/modeling/midsrf/midsrf.h).
#include "host/apps/modeling/midsrf/midsrf.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/rays.h"
#include "host/kernel/ops/midsurface.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"
#include "host/store/entities/ll_lists.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/row_fields.h"

namespace {

using host::Call;
using tag_t = unsigned int;
namespace hf = host::feature;
namespace ho = host::objects;
namespace hk = host::kernel;

// ---- state ----
struct Midsurface {
    tag_t body = 0;              // the solid body (object)
    std::vector<tag_t> pairs;    // face-pair features, in the order they joined
    bool trimmed = false;
};
struct FacePair {
    tag_t midsurface = 0;        // 0 until it joins one
    int how = FACEPAIR_DEFINED;
    tag_t face_1 = 0, face_2 = 0;              // as given (objects, 0 for none)
    std::vector<tag_t> list_1, list_2;         // as given (objects)
    tag_t main_2 = 0;                          // the second side's main face
    tag_t sheet = 0;                           // a selected sheet body, 0 for none
};
host::TagTable<Midsurface>& midsurfaces() {
    static auto* const t = new host::TagTable<Midsurface>("midsurfaces");
    return *t;
}
host::TagTable<FacePair>& pairs() {
    static auto* const t = new host::TagTable<FacePair>("face pairs");
    return *t;
}
const bool registered = (midsurfaces(), pairs(), true);

const Midsurface* midsurface_of(tag_t record) {
    const hf::Record* r = record ? hf::find(record) : nullptr;
    return r && r->kind == MIDSRF_KIND ? midsurfaces().find(record) : nullptr;
}
const FacePair* pair_of(tag_t record) {
    const hf::Record* r = record ? hf::find(record) : nullptr;
    return r && r->kind == FACEPAIR_KIND ? pairs().find(record) : nullptr;
}
const Midsurface& need_midsurface(const Call& call, tag_t record) {
    const Midsurface* m = midsurface_of(record);
    if (!m) call.fail(MIDSRF_ERR_NOT_MIDSURFACE, "%u is no midsurface", record);
    return *m;
}

// The first side's faces: its main face, then the list's others.
std::vector<tag_t> side(tag_t face, const std::vector<tag_t>& list) {
    std::vector<tag_t> out;
    if (face) out.push_back(face);
    for (tag_t f : list)
        if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    return out;
}
std::vector<tag_t> side_1(const FacePair& p) { return side(p.face_1, p.list_1); }
std::vector<tag_t> side_2(const FacePair& p) { return side(p.main_2, side(p.face_2, p.list_2)); }

bool is_face(int entity) {
    if (entity == 0 || !hk::object_of(entity)) return false;
    int cls = 0;
    ZQ_ENTITY_ask_class(entity, &cls);
    return cls == ZQ_CLASS_FACE;
}

int body_entity_of(int entity) {
    int body = 0;
    ZQ_ENTITY_ask_body(entity, &body);
    return body;
}

// The kernel faces of the objects that are still faces.
std::vector<int> entities_of(const std::vector<tag_t>& faces) {
    std::vector<int> out;
    for (tag_t f : faces)
        if (const int e = f && ho::is_alive(f) ? hk::entity_of(f) : 0; is_face(e)) out.push_back(e);
    return out;
}

tag_t object_of(int entity) {
    unsigned int object = 0;
    if (entity) pxlook_(&entity, &object);
    return object;
}

// The pair's midsurface made from its faces (or its sheet) as they are.
int make_sheet(const Call& call, const FacePair& p) {
    int sheet = 0;
    if (p.sheet) {
        const int body = ho::is_alive(p.sheet) ? hk::entity_of(p.sheet) : 0;
        if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the face pair's sheet is gone");
        const std::vector<int> faces = hk::faces_of(body);
        ZQ_FACES_make_sheet(static_cast<int>(faces.size()), faces.data(), &sheet);
        return sheet;
    }
    const std::vector<int> one = entities_of(side_1(p));
    std::vector<int> two = entities_of({p.main_2});
    if (one.empty() || two.empty()) call.fail(FEAT_ERR_BAD_REFERENCE, "a face of the face pair is gone");
    // The second side: its faces, and the body's faces that lie across the
    // wall from the first side as its main face does (the same thickness
    // behind it: its own surface cut into pieces by other features).
    double gap = 0;
    ZQ_FACES_opposite(one[0], two[0], &gap);
    std::vector<int> others = entities_of(side_2(p));
    for (int f : hk::faces_of(body_entity_of(two[0]))) others.push_back(f);
    for (int f : others) {
        double g = 0;
        if (std::find(two.begin(), two.end(), f) == two.end() && ZQ_FACES_opposite(one[0], f, &g) &&
            std::fabs(g - gap) <= 1e-7 * std::max(1.0, gap))
            two.push_back(f);
    }
    ZQ_FACES_make_midsurface(static_cast<int>(one.size()), one.data(), static_cast<int>(two.size()), two.data(),
                             &sheet);
    return sheet;
}

tag_t sheet_of(tag_t pair) {
    const hf::Record* r = hf::find(pair);
    return r && !r->results.empty() && ho::is_alive(r->results[0]) ? r->results[0] : 0;
}

// `made` takes the place of the pair's sheet: the same object where the
// shape is the same, else a new one.
void replace_sheet(tag_t pair, int made) {
    const tag_t old = sheet_of(pair);
    if (old == 0) {
        hf::set_results(pair, {object_of(made)});
        return;
    }
    const int old_entity = hk::entity_of(old);
    if (const int code = hf::caught([&] { ZQ_BODY_adopt(made, old_entity); }); code != 0) {
        ERROR_acknowledge_handled(code);
        ZQ_ENTITY_delete(old_entity);
        hf::set_results(pair, {object_of(made)});
    }
}

// The thickest wall of the midsurface's pairs.
double reach_of(const Call&, const Midsurface& m) {
    double reach = 0;
    for (tag_t pair : m.pairs) {
        const FacePair* p = pair_of(pair);
        if (!p) continue;
        const std::vector<int> one = entities_of(side_1(*p)), two = entities_of({p->main_2});
        double gap = 0;
        if (!one.empty() && !two.empty() && ZQ_FACES_opposite(one[0], two[0], &gap)) reach = std::max(reach, gap);
    }
    return reach;
}

// The midsurface's sheets grown to meet each other.
void meet(const Call& call, const Midsurface& m) {
    std::vector<tag_t> with;
    std::vector<int> sheets;
    for (tag_t pair : m.pairs)
        if (const tag_t s = sheet_of(pair)) {
            with.push_back(pair);
            sheets.push_back(hk::entity_of(s));
        }
    if (sheets.size() < 2) return;
    std::vector<int> made(sheets.size(), 0);
    const int body = m.body && ho::is_alive(m.body) ? hk::entity_of(m.body) : 0;
    ZQ_SHEETS_meet(static_cast<int>(sheets.size()), sheets.data(), reach_of(call, m), body, made.data());
    for (std::size_t i = 0; i < with.size(); ++i) replace_sheet(with[i], made[i]);
}

// ---- the update: the sheets follow their faces ----
void follow_midsurfaces() {
    const Call call("UPDATE_do_update", nullptr);
    for (tag_t part : host::parts::loaded_parts())
        for (tag_t feature : hf::features_of_part(part)) {
            const Midsurface* m = midsurface_of(feature);
            if (!m || hf::is_inactive(feature)) continue;
            for (tag_t pair : m->pairs) {
                const FacePair* p = pair_of(pair);
                if (!p || hf::is_inactive(pair)) continue;
                replace_sheet(pair, make_sheet(call, *p));
            }
            if (m->trimmed) meet(call, *midsurface_of(feature));
        }
}
const bool followed = (hf::add_follower(follow_midsurfaces), true);

// Both kinds are made by this service alone from what it keeps beside the
// record: a copy could not carry it.
const bool kinds_registered = [] {
    for (const char* name : {MIDSRF_KIND, FACEPAIR_KIND}) {
        hf::register_kind(hf::Kind{name, {}, 0, 0, 0, false, nullptr, nullptr});
        hf::register_data_beside(name, nullptr);
    }
    return true;
}();

// ---- part files ----
// Section "MIDS": per midsurface: its body, its pairs (objects) and u8 1
// when trimmed. Section "FPAR": per face pair: its midsurface, u8 how, its
// two faces, its two lists, the second main face and the sheet (objects).
namespace pf = host::part_file;
namespace fields = host::part_file::fields;

template <class Find>
std::vector<tag_t> rows_of(const pf::SaveContext& ctx, Find find) {
    std::vector<tag_t> out;
    for (tag_t f : hf::features_of_part(ctx.part))
        if (find(f) && ctx.written(f)) out.push_back(f);
    return out;
}
tag_t written(const pf::SaveContext& ctx, tag_t object) { return object && ctx.written(object) ? object : 0; }
std::vector<tag_t> written(const pf::SaveContext& ctx, const std::vector<tag_t>& objects) {
    std::vector<tag_t> out;
    for (tag_t o : objects)
        if (ctx.written(o)) out.push_back(o);
    return out;
}

void write_midsurfaces(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_rows(out, ctx, rows_of(ctx, midsurface_of), [&](pf::Writer& row, tag_t f) {
        const Midsurface& m = *midsurface_of(f);
        fields::put_object(row, ctx, written(ctx, m.body));
        fields::put_objects(row, ctx, written(ctx, m.pairs));
        row.u8(m.trimmed ? 1 : 0);
    });
}

void read_midsurfaces(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Midsurface>> read;
    pf::read_rows(in, ctx, {"midsurfaces", 4 + 4 + 1, false}, [&](tag_t f, pf::Reader& row) {
        if (ho::require(f).cls != OM_CLASS_FEATURE) throw pf::FormatError("a midsurface row of no feature");
        Midsurface m;
        m.body = fields::get_object(row, ctx, "a midsurface");
        m.pairs = fields::get_objects(row, ctx, "a midsurface");
        const std::uint8_t trimmed = row.u8();
        if (trimmed > 1) throw pf::FormatError("a midsurface's trim flag");
        m.trimmed = trimmed == 1;
        read.emplace_back(f, std::move(m));
    });
    for (auto& [f, m] : read) midsurfaces()[f] = std::move(m);
}

void write_pairs(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_rows(out, ctx, rows_of(ctx, pair_of), [&](pf::Writer& row, tag_t f) {
        const FacePair& p = *pair_of(f);
        fields::put_object(row, ctx, written(ctx, p.midsurface));
        row.u8(static_cast<std::uint8_t>(p.how));
        fields::put_object(row, ctx, written(ctx, p.face_1));
        fields::put_object(row, ctx, written(ctx, p.face_2));
        fields::put_objects(row, ctx, written(ctx, p.list_1));
        fields::put_objects(row, ctx, written(ctx, p.list_2));
        fields::put_object(row, ctx, written(ctx, p.main_2));
        fields::put_object(row, ctx, written(ctx, p.sheet));
    });
}

void read_pairs(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, FacePair>> read;
    pf::read_rows(in, ctx, {"face pairs", 4 + 1 + 4 * 6, false}, [&](tag_t f, pf::Reader& row) {
        if (ho::require(f).cls != OM_CLASS_FEATURE) throw pf::FormatError("a face pair row of no feature");
        FacePair p;
        p.midsurface = fields::get_object(row, ctx, "a face pair");
        p.how = row.u8();
        if (p.how != FACEPAIR_DEFINED && p.how != FACEPAIR_SELECTED) throw pf::FormatError("a face pair's kind");
        p.face_1 = fields::get_object(row, ctx, "a face pair");
        p.face_2 = fields::get_object(row, ctx, "a face pair");
        p.list_1 = fields::get_objects(row, ctx, "a face pair");
        p.list_2 = fields::get_objects(row, ctx, "a face pair");
        p.main_2 = fields::get_object(row, ctx, "a face pair");
        p.sheet = fields::get_object(row, ctx, "a face pair");
        read.emplace_back(f, std::move(p));
    });
    for (auto& [f, p] : read) pairs()[f] = std::move(p);
}

const bool sections_registered = (pf::register_section({{'M', 'I', 'D', 'S'}, write_midsurfaces, read_midsurfaces}),
                                  pf::register_section({{'F', 'P', 'A', 'R'}, write_pairs, read_pairs}), true);

// ---- making pairs ----
std::vector<tag_t> objects_of_list(const Call& call, int list) {
    std::vector<tag_t> out;
    if (list == 0) return out;
    for (unsigned int e : host::lists::require_linked(call, list, LL_LIST_TAGS)) out.push_back(object_of(static_cast<int>(e)));
    return out;
}

// The status of a pair's faces (0 when they make one): all faces of one
// body, every face of the first side facing the second main face.
int check_sides(const FacePair& p) {
    const std::vector<tag_t> one = side_1(p), two = side_2(p);
    if (one.empty() || two.empty()) return MIDSRF_ERR_BAD_ARGUMENT;
    int body = 0;
    for (const auto* s : {&one, &two})
        for (tag_t f : *s) {
            const int e = f ? hk::entity_of(f) : 0;
            if (!is_face(e)) return MIDSRF_ERR_FACE_NOT_OF_BODY;
            const int b = body_entity_of(e);
            if (body == 0) body = b;
            else if (b != body) return MIDSRF_ERR_FACE_NOT_OF_BODY;
        }
    const int main_2 = hk::entity_of(p.main_2);
    for (tag_t f : one) {
        double gap = 0;
        if (!ZQ_FACES_opposite(hk::entity_of(f), main_2, &gap)) return MIDSRF_ERR_NOT_OPPOSITE;
    }
    return 0;
}

// The pair's feature with its midsurface sheet (in the faces' part).
tag_t make_pair(const Call& call, FacePair p) {
    const std::vector<tag_t> one = side_1(p);
    const tag_t anchor = !one.empty() ? one[0] : p.main_2;
    const tag_t part = ho::find(anchor ? anchor : p.sheet)->part;
    const int sheet = make_sheet(call, p);
    const tag_t f = hf::create(part, FACEPAIR_KIND, {}, {object_of(sheet)});
    pairs()[f] = std::move(p);
    return f;
}

}  // namespace

extern "C" {

void MIDSRF_create_frec(int body, unsigned int* midsurface, int* status) {
    auto call = HOST_ENTRY(body, midsurface, status);
    call.need(midsurface, "the midsurface output");
    call.need(status, "the status output");
    *midsurface = 0;
    *status = 0;
    const tag_t object = body ? hk::object_of(body) : 0;
    int type = 0;
    if (object && body_entity_of(body) == body) ZQ_BODY_ask_type(body, &type);
    if (type != ZQ_BODY_SOLID) {
        *status = MIDSRF_ERR_NOT_SOLID;
        return;
    }
    const tag_t f = hf::create(ho::find(object)->part, MIDSRF_KIND);
    midsurfaces()[f].body = object;
    *midsurface = f;
}

void MIDSRF_add_facepair_frec(unsigned int midsurface, unsigned int pair, int* status) {
    auto call = HOST_ENTRY(midsurface, pair, status);
    call.need(status, "the status output");
    *status = 0;
    const Midsurface* m = midsurface_of(midsurface);
    const FacePair* p = pair_of(pair);
    if (!m) {
        *status = MIDSRF_ERR_NOT_MIDSURFACE;
        return;
    }
    if (!p || p->midsurface != 0) {
        *status = MIDSRF_ERR_NOT_FACE_PAIR;
        return;
    }
    const int body = hk::entity_of(m->body);
    std::vector<tag_t> faces = side_1(*p);
    for (tag_t f : side_2(*p)) faces.push_back(f);
    for (tag_t f : faces)
        if (body_entity_of(hk::entity_of(f)) != body) {
            *status = MIDSRF_ERR_FACE_NOT_OF_BODY;
            return;
        }
    for (tag_t other : m->pairs)
        if (const FacePair* o = pair_of(other)) {
            std::vector<tag_t> held = side_1(*o);
            for (tag_t f : side_2(*o)) held.push_back(f);
            for (tag_t f : faces)
                if (std::find(held.begin(), held.end(), f) != held.end()) {
                    *status = MIDSRF_ERR_FACE_IN_PAIR;
                    return;
                }
        }
    pairs().edit(pair)->midsurface = midsurface;
    midsurfaces().edit(midsurface)->pairs.push_back(pair);
    hf::detail::edit(pair)->parents.push_back(midsurface);
    if (m->trimmed) meet(call, *midsurface_of(midsurface));
}

void MIDSRF_ask_data(unsigned int midsurface, int list) {
    auto call = HOST_ENTRY(midsurface, list);
    const Midsurface& m = need_midsurface(call, midsurface);
    host::lists::require_linked(call, list, LL_LIST_RECORDS);
    for (tag_t pair : m.pairs) LL_PTR_add_after(list, 0, pair);
}

int MIDSRF_auto(unsigned int midsurface) {
    auto call = HOST_ENTRY(midsurface);
    const Midsurface& m = need_midsurface(call, midsurface);
    const int body = m.body && ho::is_alive(m.body) ? hk::entity_of(m.body) : 0;
    if (body == 0) call.fail(FEAT_ERR_BAD_REFERENCE, "the midsurface's body is gone");
    std::vector<int> held;
    for (tag_t pair : m.pairs)
        if (const FacePair* p = pair_of(pair)) {
            for (int e : entities_of(side_1(*p))) held.push_back(e);
            for (int e : entities_of(side_2(*p))) held.push_back(e);
        }
    const std::vector<int> faces = hk::faces_of(body);
    std::vector<std::tuple<double, int, int>> walls;
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (std::size_t j = i + 1; j < faces.size(); ++j) {
            double gap = 0;
            if (ZQ_FACES_thin_wall(faces[i], faces[j], &gap)) walls.emplace_back(gap, faces[i], faces[j]);
        }
    std::stable_sort(walls.begin(), walls.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    int added = 0;
    for (const auto& w : walls) {
        const int a = std::get<1>(w), b = std::get<2>(w);
        if (std::find(held.begin(), held.end(), a) != held.end() ||
            std::find(held.begin(), held.end(), b) != held.end())
            continue;
        FacePair p;
        p.face_1 = object_of(a);
        p.face_2 = p.main_2 = object_of(b);
        p.list_1 = {p.face_1};
        p.list_2 = {p.face_2};
        const tag_t made = make_pair(call, std::move(p));
        int status = 0;
        MIDSRF_add_facepair_frec(midsurface, made, &status);
        if (status != 0) call.fail(status, "a face pair found cannot join the midsurface");
        held.push_back(a);
        held.push_back(b);
        ++added;
    }
    return added;
}

void MIDSRF_midsrf_trim(unsigned int midsurface) {
    auto call = HOST_ENTRY(midsurface);
    need_midsurface(call, midsurface);
    midsurfaces().edit(midsurface)->trimmed = true;
    meet(call, *midsurface_of(midsurface));
}

int MIDSRF_check_face(unsigned int midsurface, unsigned int face) {
    [[maybe_unused]] auto call = HOST_ENTRY(midsurface, face);
    const Midsurface* m = midsurface_of(midsurface);
    const int e = face && ho::is_alive(face) ? hk::entity_of(face) : 0;
    if (!m || !is_face(e) || !ho::is_alive(m->body)) return MIDSRF_ERR_FACE_NOT_OF_BODY;
    return body_entity_of(e) == hk::entity_of(m->body) ? 0 : MIDSRF_ERR_FACE_NOT_OF_BODY;
}

int MIDSRF_is_a(unsigned int record) {
    [[maybe_unused]] auto call = HOST_ENTRY(record);
    return midsurface_of(record) ? 1 : 0;
}

int MIDSRF_midsurface_is_a(unsigned int body) {
    [[maybe_unused]] auto call = HOST_ENTRY(body);
    if (body == 0 || !ho::is_alive(body)) return 0;
    const tag_t part = ho::find(body)->part;
    for (tag_t f : hf::features_of_part(part))
        if (pair_of(f) && sheet_of(f) == body) return 1;
    return 0;
}

void MIDSRF_UNDO_init(void) { [[maybe_unused]] auto call = HOST_ENTRY(); }

void FACEPAIR_DEF_create_frec(int list_1, int list_2, int face_1, int face_2, int reserved_1, int reserved_2,
                              int reserved_3, unsigned int* pair, int* status, int reserved_4) {
    auto call = HOST_ENTRY(list_1, list_2, face_1, face_2);
    call.need(pair, "the face pair output");
    call.need(status, "the status output");
    *pair = 0;
    *status = 0;
    FacePair p;
    p.list_1 = objects_of_list(call, list_1);
    p.list_2 = objects_of_list(call, list_2);
    p.face_1 = object_of(face_1);
    p.face_2 = object_of(face_2);
    p.main_2 = p.face_2 ? p.face_2 : (p.list_2.empty() ? 0 : p.list_2[0]);
    if (reserved_1 || reserved_2 || reserved_3 || reserved_4 || side_1(p).empty() || p.main_2 == 0) {
        *status = MIDSRF_ERR_BAD_ARGUMENT;
        return;
    }
    if ((*status = check_sides(p)) != 0) return;
    *pair = make_pair(call, std::move(p));
}

void FACEPAIR_SEL_create_frec(int list_1, int list_2, int face, int sheet, unsigned int* pair, int* status) {
    auto call = HOST_ENTRY(list_1, list_2, face, sheet);
    call.need(pair, "the face pair output");
    call.need(status, "the status output");
    *pair = 0;
    *status = 0;
    FacePair p;
    p.how = FACEPAIR_SELECTED;
    p.list_1 = objects_of_list(call, list_1);
    p.list_2 = objects_of_list(call, list_2);
    const tag_t sheet_object = object_of(sheet);
    if ((face == 0) == (sheet == 0) || (sheet_object && MIDSRF_midsurface_is_a(sheet_object))) {
        *status = MIDSRF_ERR_BAD_ARGUMENT;
        return;
    }
    if (sheet) {
        int type = 0;
        if (body_entity_of(sheet) == sheet) ZQ_BODY_ask_type(sheet, &type);
        if (type != ZQ_BODY_SHEET) {
            *status = MIDSRF_ERR_BAD_ARGUMENT;
            return;
        }
        p.sheet = sheet_object;
    } else {
        p.face_1 = object_of(face);
    }
    const std::vector<tag_t> one = side_1(p);
    if (one.empty() || p.list_2.empty()) {
        *status = MIDSRF_ERR_BAD_ARGUMENT;
        return;
    }
    // The second main face: the first of the second list facing the first side.
    for (tag_t f : p.list_2) {
        double gap = 0;
        const int a = hk::entity_of(one[0]), b = f ? hk::entity_of(f) : 0;
        if (is_face(a) && is_face(b) && ZQ_FACES_opposite(a, b, &gap)) {
            p.main_2 = f;
            break;
        }
    }
    if (p.main_2 == 0) {
        *status = MIDSRF_ERR_NOT_OPPOSITE;
        return;
    }
    if ((*status = check_sides(p)) != 0) return;
    *pair = make_pair(call, std::move(p));
}

void FACEPAIR_ask_facepair_data(unsigned int pair, int* how, int* face_1, int* face_2, int* list_1, int* list_2,
                                int* sheet) {
    auto call = HOST_ENTRY(pair, how, face_1, face_2);
    call.need(face_1, "the first face output");
    call.need(face_2, "the second face output");
    call.need(list_1, "the first list output");
    call.need(list_2, "the second list output");
    call.need(sheet, "the sheet output");
    const FacePair* p = pair_of(pair);
    if (!p) call.fail(MIDSRF_ERR_NOT_FACE_PAIR, "%u is no face pair", pair);
    const auto entity = [](tag_t o) { return o && ho::is_alive(o) ? hk::entity_of(o) : 0; };
    const int a = LL_TAG_create();
    int b = 0;
    try {
        b = LL_TAG_create();
        for (int e : entities_of(p->list_1)) LL_TAG_add_after(a, 0, static_cast<unsigned int>(e));
        for (int e : entities_of(p->list_2)) LL_TAG_add_after(b, 0, static_cast<unsigned int>(e));
    } catch (...) {
        LL_TAG_delete(a);
        if (b) LL_TAG_delete(b);
        throw;
    }
    if (how) *how = p->how;
    *face_1 = entity(p->face_1);
    *face_2 = entity(p->how == FACEPAIR_SELECTED ? p->main_2 : p->face_2);
    *list_1 = a;
    *list_2 = b;
    *sheet = entity(p->sheet);
}

unsigned int FACEPAIR_ask_midsurface(unsigned int pair) {
    [[maybe_unused]] auto call = HOST_ENTRY(pair);
    return pair_of(pair) ? sheet_of(pair) : 0;
}

int FACEPAIR_is_a(unsigned int record) {
    [[maybe_unused]] auto call = HOST_ENTRY(record);
    return pair_of(record) ? 1 : 0;
}

}  // extern "C"
