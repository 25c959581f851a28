// Mechanism entities (host/apps/motion/mech.h).
#include "host/apps/motion/mech.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_cycle.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

HOST_CODE_TEXTS(HOST_MECH_CODES);

namespace host::motion {
namespace {

using tag_t = unsigned int;
namespace objects = host::objects;
namespace pf = host::part_file;

// The row of a mechanism entity. Mechanisms use the settings, gravity and
// defaults; joints the joint fields; links their objects (refs); the
// others their kind, mode, refs and values.
struct MechRow {
    std::string name;  // as given (the object's own name only when short enough to be kept)
    tag_t mechanism = 0;
    int word = 0;  // the mechanism word
    int kind = 0;
    int mode = 0;
    std::vector<tag_t> refs;   // joint: links, points; link: objects; others: joint or links
    std::vector<tag_t> smart;  // joint's smart objects
    tag_t curve = 0;           // joint's motion curve
    double value = 0;          // es8536_
    // valued entities (90, 99)
    int value_kind = 0;
    double number = 0;
    std::string text;
    double further = 0;
    int further_word = 0;
    // joints
    std::array<std::string, MECH_ITEMS> items{};
    std::array<int, MECH_ITEMS> item_kinds{};
    int default_word = 0;
    int serial = 0;
    int words[2] = {0, 0};
    double position[6] = {0, 0, 0, 0, 0, 0};
    double size = 0, screw = 0, ratio = 0;
    // mechanisms
    int settings[11] = {};
    double scale = 0, icon_scale = 0;
    double gravity[3] = {0, 0, 0};
    int extra[2] = {0, 0};
    int flag = 0, count = 0;
    int defaults[MECH_DEFAULT_WORDS] = {};
    double doubles[MECH_DEFAULT_DOUBLES] = {};
    int angle_mode = 0;
    int updates = 0;
    bool attached = false;  // es8565_ has put it into its mechanism
};

host::TagTable<MechRow>& rows() {
    static auto* const t = new host::TagTable<MechRow>("mechanism entities");
    return *t;
}
const bool mech_table_made = (rows(), true);

bool is_mech_type(int type) {
    return (type >= HOST_TYPE_MECHANISM && type <= HOST_TYPE_MECH_COUPLER) ||
           (type >= HOST_TYPE_MECH_LINK_ITEM && type <= HOST_TYPE_MECH_DRIVER);
}

int type_of(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && objects::is_alive(t) ? o->type : 0;
}

const objects::Object& need_type(const host::Call& call, tag_t t, int type) {
    const objects::Object& o = call.live(t);
    if (o.type != type) call.fail(MECH_ERR_WRONG_TYPE, "object %u is of type %d, not %d", t, o.type, type);
    return o;
}

const objects::Object& need_mech(const host::Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    if (!is_mech_type(o.type)) call.fail(MECH_ERR_WRONG_TYPE, "object %u of type %d is no mechanism entity", t, o.type);
    return o;
}

const MechRow& row_of(tag_t t) {
    static const MechRow none;
    const MechRow* r = rows().find(t);
    return r ? *r : none;
}

tag_t make(const host::Call& call, int type, int subtype, tag_t mechanism, const char* name) {
    if (host::parts::work_part() == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no work part");
    if (name && std::strlen(name) > MECH_MAX_NAME_CHARS)
        call.fail(MECH_ERR_NAME_TOO_LONG, "the name has more than %d characters", MECH_MAX_NAME_CHARS);
    if (type != HOST_TYPE_MECHANISM && mechanism == 0) call.fail(MECH_ERR_NO_MECHANISM, "no mechanism is current");
    if (type != HOST_TYPE_MECHANISM) need_type(call, mechanism, HOST_TYPE_MECHANISM);
    objects::NewObject req;
    req.type = type;
    req.subtype = subtype;
    if (name && host::part_rules::valid_name(name)) req.name = name;
    const tag_t t = host::entity::create(req);
    MechRow& r = rows()[t];
    r.name = name ? name : "";
    r.mechanism = type == HOST_TYPE_MECHANISM ? t : mechanism;
    r.word = type == HOST_TYPE_MECHANISM ? 0 : row_of(mechanism).word;
    return t;
}

// The entities of the type that es8565_ put into the mechanism, in
// creation order (the mechanism's part is the work part).
std::vector<tag_t> attached_of(tag_t mechanism, int type) {
    std::vector<tag_t> out;
    const tag_t part = host::parts::work_part();
    if (part == 0) return out;
    unsigned int e = 0;
    for (ES_cycle_entities_by_type(part, type, &e); e != 0; ES_cycle_entities_by_type(part, type, &e)) {
        const MechRow& r = row_of(e);
        if (r.mechanism == mechanism && r.attached) out.push_back(e);
    }
    return out;
}

void need_color(const host::Call& call, int color) {
    if (color < 1 || color > 15) call.fail(MECH_ERR_BAD_VALUE, "colour %d is not 1 to 15", color);
}

double norm(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void joint_axis(const MechRow& r, double origin[3], double axis[3]) {
    double d[3];
    for (int k = 0; k < 3; ++k) origin[k] = r.position[k], d[k] = r.position[3 + k] - r.position[k];
    const double n = norm(d);
    if (n < 1e-10) {
        axis[0] = 0, axis[1] = 0, axis[2] = 1;
        return;
    }
    for (int k = 0; k < 3; ++k) axis[k] = d[k] / n;
}

// ---- The part file -------------------------------------------------------------
//
// Section "MECH": a row per mechanism entity. One table of fields, read and
// written in the same order: what the writer puts the reader takes.
struct Field {
    void (*write)(pf::Writer&, const MechRow&, const pf::SaveContext&);
    void (*read)(pf::Reader&, MechRow&, const pf::LoadContext&);
};

// A reference is written as its object's number plus one; 0 stands for
// none (and for an object the file does not hold).
std::uint32_t number_of(const pf::SaveContext& ctx, tag_t t) {
    return t == 0 || !ctx.written(t) ? 0 : ctx.index(t) + 1;
}
tag_t tag_of(const pf::LoadContext& ctx, std::uint32_t n) { return n == 0 ? 0 : ctx.tag_of(n - 1); }

void write_tags(pf::Writer& w, const std::vector<tag_t>& v, const pf::SaveContext& ctx) {
    w.u32(static_cast<std::uint32_t>(v.size()));
    for (tag_t t : v) w.u32(number_of(ctx, t));
}
std::vector<tag_t> read_tags(pf::Reader& r, const pf::LoadContext& ctx) {
    const std::uint32_t n = r.u32();
    if (n > 1u << 20) throw pf::FormatError("a mechanism entity with too many references");
    std::vector<tag_t> v;
    for (std::uint32_t i = 0; i < n; ++i) v.push_back(tag_of(ctx, r.u32()));
    return v;
}
double finite(pf::Reader& r) {
    const double x = r.f64();
    if (!std::isfinite(x)) throw pf::FormatError("a mechanism value that is not finite");
    return x;
}

template <std::size_t N>
void write_ints(pf::Writer& w, const int (&v)[N]) {
    for (int x : v) w.i32(x);
}
template <std::size_t N>
void read_ints(pf::Reader& r, int (&v)[N]) {
    for (int& x : v) x = r.i32();
}
template <std::size_t N>
void write_reals(pf::Writer& w, const double (&v)[N]) {
    for (double x : v) w.f64(x);
}
template <std::size_t N>
void read_reals(pf::Reader& r, double (&v)[N]) {
    for (double& x : v) x = finite(r);
}

const Field kMechFields[] = {
    {[](pf::Writer& w, const MechRow& m, const pf::SaveContext&) { w.str(m.name); },
     [](pf::Reader& r, MechRow& m, const pf::LoadContext&) {
         m.name = r.str();
         if (m.name.size() > MECH_MAX_NAME_CHARS) throw pf::FormatError("a mechanism name too long");
     }},
    {[](pf::Writer& w, const MechRow& m, const pf::SaveContext& c) { w.u32(number_of(c, m.mechanism)); },
     [](pf::Reader& r, MechRow& m, const pf::LoadContext& c) { m.mechanism = tag_of(c, r.u32()); }},
    {[](pf::Writer& w, const MechRow& m, const pf::SaveContext&) {
         w.i32(m.word), w.i32(m.kind), w.i32(m.mode), w.u8(m.attached ? 1 : 0);
     },
     [](pf::Reader& r, MechRow& m, const pf::LoadContext&) {
         m.word = r.i32(), m.kind = r.i32(), m.mode = r.i32();
         const std::uint8_t attached = r.u8();
         if (attached > 1) throw pf::FormatError("a mechanism entity attached neither way");
         m.attached = attached == 1;
     }},
    {[](pf::Writer& w, const MechRow& m, const pf::SaveContext& c) {
         write_tags(w, m.refs, c), write_tags(w, m.smart, c), w.u32(number_of(c, m.curve));
     },
     [](pf::Reader& r, MechRow& m, const pf::LoadContext& c) {
         m.refs = read_tags(r, c), m.smart = read_tags(r, c), m.curve = tag_of(c, r.u32());
     }},
    {[](pf::Writer& w, const MechRow& m, const pf::SaveContext&) {
         w.f64(m.value), w.i32(m.value_kind), w.f64(m.number), w.str(m.text), w.f64(m.further), w.i32(m.further_word);
     },
     [](pf::Reader& r, MechRow& m, const pf::LoadContext&) {
         m.value = finite(r), m.value_kind = r.i32(), m.number = finite(r), m.text = r.str();
         m.further = finite(r), m.further_word = r.i32();
         if (m.value_kind < 0 || m.value_kind > 3 || m.text.size() > MECH_MAX_TEXT_CHARS)
             throw pf::FormatError("a mechanism value of a bad kind");
     }},
    {[](pf::Writer& w, const MechRow& m, const pf::SaveContext&) {
         for (int i = 0; i < MECH_ITEMS; ++i) w.str(m.items[i]), w.i32(m.item_kinds[i]);
     },
     [](pf::Reader& r, MechRow& m, const pf::LoadContext&) {
         for (int i = 0; i < MECH_ITEMS; ++i) {
             m.items[i] = r.str(), m.item_kinds[i] = r.i32();
             if (m.items[i].size() > MECH_MAX_TEXT_CHARS || m.item_kinds[i] < 0 || m.item_kinds[i] > 2)
                 throw pf::FormatError("a joint item of a bad kind");
         }
     }},
    {[](pf::Writer& w, const MechRow& m, const pf::SaveContext&) {
         w.i32(m.default_word), w.i32(m.serial), write_ints(w, m.words), write_reals(w, m.position);
         w.f64(m.size), w.f64(m.screw), w.f64(m.ratio);
     },
     [](pf::Reader& r, MechRow& m, const pf::LoadContext&) {
         m.default_word = r.i32(), m.serial = r.i32(), read_ints(r, m.words), read_reals(r, m.position);
         m.size = finite(r), m.screw = finite(r), m.ratio = finite(r);
     }},
    {[](pf::Writer& w, const MechRow& m, const pf::SaveContext&) {
         write_ints(w, m.settings), w.f64(m.scale), w.f64(m.icon_scale), write_reals(w, m.gravity);
         write_ints(w, m.extra), w.i32(m.flag), w.i32(m.count), write_ints(w, m.defaults);
         write_reals(w, m.doubles), w.i32(m.angle_mode), w.i32(m.updates);
     },
     [](pf::Reader& r, MechRow& m, const pf::LoadContext&) {
         read_ints(r, m.settings), m.scale = finite(r), m.icon_scale = finite(r), read_reals(r, m.gravity);
         read_ints(r, m.extra), m.flag = r.i32(), m.count = r.i32(), read_ints(r, m.defaults);
         read_reals(r, m.doubles), m.angle_mode = r.i32(), m.updates = r.i32();
     }},
};

void write_mech_section(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const MechRow* m = rows().find(t);
        if (!m || !is_mech_type(type_of(t))) return;
        row.u8(1);
        for (const Field& f : kMechFields) f.write(row, *m, ctx);
    });
}

void read_mech_section(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, MechRow>> read;
    pf::read_rows(in, ctx, {"mechanism entity", 8 + 1, false}, [&](tag_t t, pf::Reader& row) {
        if (row.u8() != 1) throw pf::FormatError("a mechanism row of an unknown form");
        if (!is_mech_type(objects::require(t).type)) throw pf::FormatError("a mechanism row of no mechanism entity");
        MechRow m;
        for (const Field& f : kMechFields) f.read(row, m, ctx);
        read.emplace_back(t, std::move(m));
    });
    for (auto& [t, m] : read) rows()[t] = std::move(m);
}

const bool mech_section_registered =
    (pf::register_section({{'M', 'E', 'C', 'H'}, write_mech_section, read_mech_section}), true);

// The kinds of mechanism entity a part file keeps (type, subtypes).
const bool mech_kinds_registered = [] {
    namespace pr = host::part_rules;
    pr::register_known_kind(OM_CLASS_RM_ENTITY, HOST_TYPE_MECHANISM, 0, 0, "MECH");
    pr::register_known_kind(OM_CLASS_RM_ENTITY, HOST_TYPE_MECH_JOINT, 3, 23, "MECH");
    pr::register_known_kind(OM_CLASS_RM_ENTITY, HOST_TYPE_MECH_LINK, 0, 0, "MECH");
    pr::register_known_kind(OM_CLASS_RM_ENTITY, HOST_TYPE_MECH_MARKER, 1, 5, "MECH");
    pr::register_known_kind(OM_CLASS_RM_ENTITY, HOST_TYPE_MECH_COUPLER, 1, 1, "MECH");
    pr::register_known_kind(OM_CLASS_RM_ENTITY, HOST_TYPE_MECH_LINK_ITEM, 0, 2, "MECH");
    pr::register_known_kind(OM_CLASS_RM_ENTITY, HOST_TYPE_MECH_CONNECTOR, 6, 8, "MECH");
    pr::register_known_kind(OM_CLASS_RM_ENTITY, HOST_TYPE_MECH_DRIVER, 2, 2, "MECH");
    return true;
}();

}  // namespace
}  // namespace host::motion

using namespace host::motion;

extern "C" {

void es0064_(const unsigned int* part, const int* type, unsigned int* entity) {
    auto call = HOST_ENTRY(part, type, entity);
    call.need(part, "the part"), call.need(type, "the type"), call.need(entity, "the entity");
    unsigned int e = *entity;
    ES_cycle_entities_by_type(*part, *type, &e);
    *entity = e;
}

void es0034_(const unsigned int* entity) {
    auto call = HOST_ENTRY(entity);
    call.need(entity, "the entity");
    need_mech(call, *entity);
    host::entity::attrs(*entity).state = 3;
}

void es8565_(const unsigned int* entity) {
    auto call = HOST_ENTRY(entity);
    call.need(entity, "the entity");
    need_mech(call, *entity);
    const MechRow& r = row_of(*entity);
    if (r.mechanism != *entity && !r.attached) rows()[*entity].attached = true;
}

unsigned int es8516_(const unsigned int* entity) {
    auto call = HOST_ENTRY(entity);
    call.need(entity, "the entity");
    need_mech(call, *entity);
    return row_of(*entity).mechanism;
}

void es8561_(const unsigned int* entity, const int* word) {
    auto call = HOST_ENTRY(entity, word);
    call.need(entity, "the entity"), call.need(word, "the word");
    need_mech(call, *entity);
    rows()[*entity].word = *word;
}

int es8562_(const unsigned int* entity) {
    auto call = HOST_ENTRY(entity);
    call.need(entity, "the entity");
    need_mech(call, *entity);
    return row_of(*entity).word;
}

void ES_write_color(unsigned int entity, int color) {
    auto call = HOST_ENTRY(entity, color);
    call.live(entity);
    need_color(call, color);
    host::entity::attrs(entity).color = color;
}

void es8536_(const unsigned int* entity, const double* value) {
    auto call = HOST_ENTRY(entity, value);
    call.need(entity, "the entity"), call.need(value, "the value");
    need_mech(call, *entity);
    if (!std::isfinite(*value)) call.fail(MECH_ERR_BAD_VALUE, "the value is not finite");
    rows()[*entity].value = *value;
}

double es8518_(const unsigned int* entity) {
    auto call = HOST_ENTRY(entity);
    call.need(entity, "the entity");
    need_mech(call, *entity);
    return row_of(*entity).value;
}

void MECH_ask_name(unsigned int entity, char name[MECH_MAX_NAME_CHARS + 1]) {
    auto call = HOST_ENTRY(entity, name);
    call.need(name, "the name");
    need_mech(call, entity);
    std::snprintf(name, MECH_MAX_NAME_CHARS + 1, "%s", row_of(entity).name.c_str());
}

int v1100_(const int* code, void* scratch) {
    auto call = HOST_ENTRY(code, scratch);
    call.need(code, "the code");
    if (*code != 3) return 0;
    const tag_t part = host::parts::work_part();
    if (part == 0) return 0;
    int n = 0;
    unsigned int e = 0;
    for (ES_cycle_entities_by_type(part, HOST_TYPE_MECH_JOINT, &e); e != 0;
         ES_cycle_entities_by_type(part, HOST_TYPE_MECH_JOINT, &e))
        n = std::max(n, row_of(e).serial);
    return n + 1;
}

// ---- Mechanisms ----

void es8570_(const char* name, const int settings[11], double scale, unsigned int* mechanism) {
    auto call = HOST_ENTRY(name, settings, scale, mechanism);
    call.need(name, "the name"), call.need(settings, "the settings"), call.need(mechanism, "the mechanism");
    if (!std::isfinite(scale) || scale <= 0) call.fail(MECH_ERR_BAD_VALUE, "the scale is not above 0");
    const tag_t m = make(call, HOST_TYPE_MECHANISM, 0, 0, name);
    MechRow& r = rows()[m];
    std::copy(settings, settings + 11, r.settings);
    r.scale = scale;
    *mechanism = m;
}

void es8534_(const unsigned int* mechanism, const double gravity[3]) {
    auto call = HOST_ENTRY(mechanism, gravity);
    call.need(mechanism, "the mechanism"), call.need(gravity, "the gravity");
    need_type(call, *mechanism, HOST_TYPE_MECHANISM);
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(gravity[k])) call.fail(MECH_ERR_BAD_VALUE, "gravity %d is not finite", k + 1);
    std::copy(gravity, gravity + 3, rows()[*mechanism].gravity);
}

void MECH_ask_gravity(unsigned int mechanism, double gravity[3]) {
    auto call = HOST_ENTRY(mechanism, gravity);
    call.need(gravity, "the gravity");
    need_type(call, mechanism, HOST_TYPE_MECHANISM);
    std::copy(row_of(mechanism).gravity, row_of(mechanism).gravity + 3, gravity);
}

void es8552_(const unsigned int* mechanism, const int* first, const int* second) {
    auto call = HOST_ENTRY(mechanism, first, second);
    call.need(mechanism, "the mechanism"), call.need(first, "the first"), call.need(second, "the second");
    need_type(call, *mechanism, HOST_TYPE_MECHANISM);
    MechRow& r = rows()[*mechanism];
    r.extra[0] = *first, r.extra[1] = *second;
}

void es8535_(const unsigned int* mechanism, const int* flag, const int* count, const int* default_word,
             const int words[8], const double doubles[18]) {
    auto call = HOST_ENTRY(mechanism, flag, count, default_word);
    call.need(mechanism, "the mechanism"), call.need(flag, "the flag"), call.need(count, "the count");
    call.need(default_word, "the default word"), call.need(words, "the words"), call.need(doubles, "the doubles");
    need_type(call, *mechanism, HOST_TYPE_MECHANISM);
    if (*flag != 0 && *flag != 1) call.fail(MECH_ERR_BAD_VALUE, "flag %d is not 0 or 1", *flag);
    if (*count < 0) call.fail(MECH_ERR_BAD_VALUE, "count %d is negative", *count);
    if (*default_word != 0 && *default_word != 1) call.fail(MECH_ERR_BAD_VALUE, "default word %d", *default_word);
    for (int i = 0; i < 7; ++i) need_color(call, words[i]);
    for (int i = 0; i < MECH_DEFAULT_DOUBLES; ++i)
        if (!std::isfinite(doubles[i]) || (i < 9 && doubles[i] < 0))
            call.fail(MECH_ERR_BAD_VALUE, "double %d is %g", i, doubles[i]);
    MechRow& r = rows()[*mechanism];
    r.flag = *flag, r.count = *count, r.default_word = *default_word;
    std::copy(words, words + MECH_DEFAULT_WORDS, r.defaults);
    std::copy(doubles, doubles + MECH_DEFAULT_DOUBLES, r.doubles);
}

void es8525_(const unsigned int* mechanism, int* flag, int* count, int* default_word, int words[8],
             double doubles[18]) {
    auto call = HOST_ENTRY(mechanism, flag, count, default_word);
    call.need(mechanism, "the mechanism"), call.need(flag, "the flag"), call.need(count, "the count");
    call.need(default_word, "the default word"), call.need(words, "the words"), call.need(doubles, "the doubles");
    need_type(call, *mechanism, HOST_TYPE_MECHANISM);
    const MechRow& r = row_of(*mechanism);
    *flag = r.flag, *count = r.count, *default_word = r.default_word;
    std::copy(r.defaults, r.defaults + MECH_DEFAULT_WORDS, words);
    std::copy(r.doubles, r.doubles + MECH_DEFAULT_DOUBLES, doubles);
}

int es8513_(const unsigned int* mechanism) {
    auto call = HOST_ENTRY(mechanism);
    call.need(mechanism, "the mechanism");
    need_type(call, *mechanism, HOST_TYPE_MECHANISM);
    return static_cast<int>(attached_of(*mechanism, HOST_TYPE_MECH_LINK).size());
}

void MECH_set_icon_scale(unsigned int mechanism, double scale) {
    auto call = HOST_ENTRY(mechanism, scale);
    need_type(call, mechanism, HOST_TYPE_MECHANISM);
    if (!std::isfinite(scale) || scale <= 0) call.fail(MECH_ERR_BAD_VALUE, "the icon scale is not above 0");
    rows()[mechanism].icon_scale = scale;
}

void MECH_update_objects(unsigned int mechanism) {
    auto call = HOST_ENTRY(mechanism);
    need_type(call, mechanism, HOST_TYPE_MECHANISM);
    ++rows()[mechanism].updates;
}

void MECH_set_angle_mode(unsigned int mechanism, int mode) {
    auto call = HOST_ENTRY(mechanism, mode);
    need_type(call, mechanism, HOST_TYPE_MECHANISM);
    if (mode != 0 && mode != 1) call.fail(MECH_ERR_BAD_VALUE, "angle mode %d is not 0 or 1", mode);
    rows()[mechanism].angle_mode = mode;
}

void MECH_ask_settings(unsigned int mechanism, int settings[11], double* scale, int* angle_mode) {
    auto call = HOST_ENTRY(mechanism, settings, scale, angle_mode);
    call.need(settings, "the settings"), call.need(scale, "the scale"), call.need(angle_mode, "the angle mode");
    need_type(call, mechanism, HOST_TYPE_MECHANISM);
    const MechRow& r = row_of(mechanism);
    std::copy(r.settings, r.settings + 11, settings);
    *scale = r.icon_scale, *angle_mode = r.angle_mode;
}

// ---- Joints ----

void es8670_(const MECH_joint_record_t* record, unsigned int* joint) {
    auto call = HOST_ENTRY(record, joint);
    call.need(record, "the joint record"), call.need(joint, "the joint");
    const int s = record->subtype;
    if (record->type != HOST_TYPE_MECH_JOINT || !((s >= 3 && s <= 17) || s == 19 || (s >= 21 && s <= 23)))
        call.fail(MECH_ERR_BAD_VALUE, "joint of type %d subtype %d", record->type, s);
    need_color(call, record->color);
    for (double x : record->position[0])
        if (!std::isfinite(x)) call.fail(MECH_ERR_BAD_VALUE, "the position is not finite");
    if (!std::isfinite(record->ratio) || !std::isfinite(record->size) || !std::isfinite(record->value))
        call.fail(MECH_ERR_BAD_VALUE, "a joint value is not finite");
    char name[MECH_MAX_NAME_CHARS + 1];
    std::memcpy(name, record->name, sizeof name);
    name[MECH_MAX_NAME_CHARS] = '\0';
    const tag_t t = make(call, HOST_TYPE_MECH_JOINT, s, record->mechanism, name);
    MechRow& r = rows()[t];
    r.mode = record->mode;
    r.default_word = record->default_word;
    r.words[0] = record->words[0], r.words[1] = record->words[1];
    r.serial = record->serial[0];
    for (int k = 0; k < 3; ++k) r.position[k] = record->position[0][k], r.position[3 + k] = record->position[1][k];
    r.size = record->size, r.screw = record->value, r.ratio = record->ratio;
    r.refs.assign(4, 0);
    host::entity::attrs(t).color = record->color;
    *joint = t;
}

void es8671_(const unsigned int* joint, const unsigned int links[2], const int* serial, const double position[6]) {
    auto call = HOST_ENTRY(joint, links, serial, position);
    call.need(joint, "the joint"), call.need(links, "the links"), call.need(serial, "the serial");
    call.need(position, "the position");
    need_type(call, *joint, HOST_TYPE_MECH_JOINT);
    for (int i = 0; i < 2; ++i)
        if (links[i] != 0) need_type(call, links[i], HOST_TYPE_MECH_LINK);
    for (int k = 0; k < 6; ++k)
        if (!std::isfinite(position[k])) call.fail(MECH_ERR_BAD_VALUE, "the position is not finite");
    MechRow& r = rows()[*joint];
    r.refs.resize(4, 0);
    r.refs[0] = links[0], r.refs[1] = links[1];
    r.serial = *serial;
    std::copy(position, position + 6, r.position);
}

void es8602_(const unsigned int joints[2], MECH_joint_record_t* record) {
    auto call = HOST_ENTRY(joints, record);
    call.need(joints, "the joints"), call.need(record, "the record");
    for (int i = 0; i < 2; ++i) {
        const objects::Object& o = need_type(call, joints[i], HOST_TYPE_MECH_JOINT);
        joint_axis(row_of(joints[i]), record->origin[i], record->axis[i]);
        record->subtypes[i] = o.subtype;
    }
}

unsigned int es8608_(const unsigned int* joint, const int* item) {
    auto call = HOST_ENTRY(joint, item);
    call.need(joint, "the joint"), call.need(item, "the item");
    need_type(call, *joint, HOST_TYPE_MECH_JOINT);
    const MechRow& r = row_of(*joint);
    const auto ref = [&](std::size_t i) { return i < r.refs.size() ? r.refs[i] : 0u; };
    switch (*item) {
        case 1: return r.mechanism;
        case 2: return ref(0);
        case 3: return ref(1);
        case 4: return ref(2);
        case 5: return ref(3);
        case 6: return static_cast<unsigned int>(r.smart.size());
        case 7: return r.curve;
        case 8: {
            unsigned int n = 0;
            for (tag_t t : attached_of(r.mechanism, HOST_TYPE_MECH_JOINT)) {
                const int subtype = objects::find(t)->subtype;
                if (subtype != 17 && subtype != 19) continue;
                const MechRow& g = row_of(t);
                n += std::count(g.smart.begin(), g.smart.end(), *joint) > 0 ? 1 : 0;
            }
            return n;
        }
        default: call.fail(MECH_ERR_BAD_VALUE, "joint item %d is not 1 to 8", *item);
    }
}

void es8635_(const unsigned int* joint, const unsigned int* point1, const unsigned int* point2) {
    auto call = HOST_ENTRY(joint, point1, point2);
    call.need(joint, "the joint"), call.need(point1, "the first point"), call.need(point2, "the second point");
    need_type(call, *joint, HOST_TYPE_MECH_JOINT);
    need_type(call, *point1, HOST_TYPE_POINT), need_type(call, *point2, HOST_TYPE_POINT);
    MechRow& r = rows()[*joint];
    r.refs.resize(4, 0);
    r.refs[2] = *point1, r.refs[3] = *point2;
}

void es8641_(const unsigned int* joint, const int* item, const char* text, const int* extra) {
    auto call = HOST_ENTRY(joint, item, text, extra);
    call.need(joint, "the joint"), call.need(item, "the item"), call.need(extra, "the extra word");
    need_type(call, *joint, HOST_TYPE_MECH_JOINT);
    if (*item < 1 || *item > MECH_ITEMS) call.fail(MECH_ERR_BAD_VALUE, "item %d is not 1 to %d", *item, MECH_ITEMS);
    const std::string t = text ? std::string(text).substr(0, MECH_MAX_TEXT_CHARS) : std::string();
    MechRow& r = rows()[*joint];
    r.items[*item - 1] = t;
    r.item_kinds[*item - 1] = text ? (*item == 2 ? 2 : 1) : 0;
}

int es8611_(const unsigned int* joint, const int* item, char text[MECH_MAX_TEXT_CHARS + 1]) {
    auto call = HOST_ENTRY(joint, item, text);
    call.need(joint, "the joint"), call.need(item, "the item"), call.need(text, "the text");
    need_type(call, *joint, HOST_TYPE_MECH_JOINT);
    if (*item < 1 || *item > MECH_ITEMS) call.fail(MECH_ERR_BAD_VALUE, "item %d is not 1 to %d", *item, MECH_ITEMS);
    const MechRow& r = row_of(*joint);
    const std::string& t = r.items[*item - 1];
    std::memcpy(text, t.c_str(), t.size() + 1);
    return r.item_kinds[*item - 1];
}

void MECH_ask_joint(unsigned int joint, MECH_joint_record_t* record) {
    auto call = HOST_ENTRY(joint, record);
    call.need(record, "the record");
    const objects::Object& o = need_type(call, joint, HOST_TYPE_MECH_JOINT);
    const MechRow& r = row_of(joint);
    *record = MECH_joint_record_t{};
    record->type = o.type, record->subtype = o.subtype, record->mechanism = r.mechanism;
    record->links[0] = r.refs.size() > 0 ? r.refs[0] : 0;
    record->links[1] = r.refs.size() > 1 ? r.refs[1] : 0;
    record->color = host::entity::attrs(joint).color;
    record->default_word = r.default_word, record->mode = r.mode;
    record->words[0] = r.words[0], record->words[1] = r.words[1];
    record->serial[0] = record->serial[1] = r.serial;
    for (int k = 0; k < 3; ++k) record->position[0][k] = r.position[k], record->position[1][k] = r.position[3 + k];
    record->size = r.size, record->value = r.screw, record->ratio = r.ratio;
    joint_axis(r, record->origin[0], record->axis[0]);
    std::snprintf(record->name, sizeof record->name, "%s", r.name.c_str());
}

void KMC_set_smart_objects(unsigned int joint, int count, const unsigned int* objects_in) {
    auto call = HOST_ENTRY(joint, count, objects_in);
    need_type(call, joint, HOST_TYPE_MECH_JOINT);
    if (count < 0) call.fail(MECH_ERR_BAD_VALUE, "count %d is negative", count);
    if (count > 0) call.need(objects_in, "the objects");
    for (int i = 0; i < count; ++i) call.live(objects_in[i]);
    rows()[joint].smart.assign(objects_in, objects_in + count);
}

void KMC_joint_set_motion_curve(unsigned int joint, unsigned int curve) {
    auto call = HOST_ENTRY(joint, curve);
    need_type(call, joint, HOST_TYPE_MECH_JOINT);
    if (curve != 0) call.live(curve);
    rows()[joint].curve = curve;
}

// ---- Links ----

void es8770_(const char* name, unsigned int mechanism, unsigned int* link) {
    auto call = HOST_ENTRY(name, mechanism, link);
    call.need(link, "the link");
    *link = make(call, HOST_TYPE_MECH_LINK, 0, mechanism, name);
}

void es8772_(const unsigned int* link, const unsigned int* object) {
    auto call = HOST_ENTRY(link, object);
    call.need(link, "the link"), call.need(object, "the object");
    need_type(call, *link, HOST_TYPE_MECH_LINK);
    call.live(*object);
    MechRow& r = rows()[*link];
    if (std::find(r.refs.begin(), r.refs.end(), *object) == r.refs.end()) r.refs.push_back(*object);
}

unsigned int es8708_(const unsigned int* object) {
    auto call = HOST_ENTRY(object);
    call.need(object, "the object");
    call.live(*object);
    const tag_t part = host::parts::work_part();
    if (part == 0) return 0;
    unsigned int e = 0;
    for (ES_cycle_entities_by_type(part, HOST_TYPE_MECH_LINK, &e); e != 0;
         ES_cycle_entities_by_type(part, HOST_TYPE_MECH_LINK, &e)) {
        const MechRow& r = row_of(e);
        if (std::find(r.refs.begin(), r.refs.end(), *object) != r.refs.end()) return e;
    }
    return 0;
}

unsigned int es8714_(const unsigned int* link, const int* item) {
    auto call = HOST_ENTRY(link, item);
    call.need(link, "the link"), call.need(item, "the item");
    need_type(call, *link, HOST_TYPE_MECH_LINK);
    const MechRow& r = row_of(*link);
    switch (*item) {
        case 1: return r.mechanism;
        case 2: return static_cast<unsigned int>(r.refs.size());
        case 3: return static_cast<unsigned int>(es8765_(link));
        case 4: return static_cast<unsigned int>(es8766_(link));
        case 5: return static_cast<unsigned int>(r.mode);
        case 6: return static_cast<unsigned int>(es8794_(link));
        default: call.fail(MECH_ERR_BAD_VALUE, "link item %d is not 1 to 6", *item);
    }
}

void MECH_ask_link_objects(unsigned int link, int* count, const unsigned int** objects_out) {
    auto call = HOST_ENTRY(link, count, objects_out);
    call.need(count, "the count"), call.need(objects_out, "the objects");
    need_type(call, link, HOST_TYPE_MECH_LINK);
    const MechRow& r = row_of(link);
    *count = static_cast<int>(r.refs.size());
    *objects_out = r.refs.empty() ? nullptr : r.refs.data();
}

}  // extern "C"

namespace host::motion {
namespace {
std::vector<unsigned int> link_objects_of_kind(unsigned int link, bool bodies) {
    std::vector<unsigned int> out;
    for (tag_t t : row_of(link).refs)
        if ((type_of(t) == HOST_TYPE_SOLID) == bodies) out.push_back(t);
    return out;
}
unsigned int nth_link_object(const host::Call& call, const unsigned int* link, const int* index, bool bodies) {
    call.need(link, "the link"), call.need(index, "the index");
    need_type(call, *link, HOST_TYPE_MECH_LINK);
    const std::vector<unsigned int> of = link_objects_of_kind(*link, bodies);
    if (*index < 1 || *index > static_cast<int>(of.size()))
        call.fail(MECH_ERR_BAD_VALUE, "index %d is not 1 to %zu", *index, of.size());
    return of[static_cast<std::size_t>(*index - 1)];
}
}  // namespace
}  // namespace host::motion

extern "C" {

int es8765_(const unsigned int* link) {
    auto call = HOST_ENTRY(link);
    call.need(link, "the link");
    need_type(call, *link, HOST_TYPE_MECH_LINK);
    return static_cast<int>(link_objects_of_kind(*link, true).size());
}
int es8766_(const unsigned int* link) {
    auto call = HOST_ENTRY(link);
    call.need(link, "the link");
    need_type(call, *link, HOST_TYPE_MECH_LINK);
    return static_cast<int>(link_objects_of_kind(*link, false).size());
}
unsigned int es8760_(const unsigned int* link, const int* index) {
    auto call = HOST_ENTRY(link, index);
    return nth_link_object(call, link, index, true);
}
unsigned int es8761_(const unsigned int* link, const int* index) {
    auto call = HOST_ENTRY(link, index);
    return nth_link_object(call, link, index, false);
}

// ---- Other entities ----

}  // extern "C"

namespace host::motion {
namespace {
tag_t make_on(const host::Call& call, int type, unsigned int mechanism, int kind, int mode,
              std::vector<tag_t> refs) {
    const tag_t t = make(call, type, kind, mechanism, nullptr);
    MechRow& r = rows()[t];
    r.kind = kind, r.mode = mode, r.refs = std::move(refs);
    return t;
}
void need_mode_of_kind(const host::Call& call, int kind, int mode) {
    if (mode != MECH_mode_of_kind(kind)) call.fail(MECH_ERR_BAD_VALUE, "mode %d does not suit kind %d", mode, kind);
}
void need_refs(const host::Call& call, int mode, const unsigned int refs[2]) {
    if (mode == 1) need_type(call, refs[0], HOST_TYPE_MECH_JOINT);
    else if (mode == 2) need_type(call, refs[0], HOST_TYPE_MECH_LINK), need_type(call, refs[1], HOST_TYPE_MECH_LINK);
    else call.fail(MECH_ERR_BAD_VALUE, "mode %d is not 1 or 2", mode);
}
}  // namespace
}  // namespace host::motion

extern "C" {

int MECH_mode_of_kind(int kind) {
    switch (kind) {
        case 1: case 2: case 6: return 1;
        case 3: case 4: case 5: case 7: case 8: return 2;
        default: return 0;
    }
}

void es8870_(unsigned int mechanism, int kind, int mode, const unsigned int refs[2], unsigned int* entity) {
    auto call = HOST_ENTRY(mechanism, kind, mode, refs);
    call.need(refs, "the references"), call.need(entity, "the entity");
    if (kind < 1 || kind > 5) call.fail(MECH_ERR_BAD_VALUE, "kind %d is not 1 to 5", kind);
    need_refs(call, mode, refs);
    need_mode_of_kind(call, kind, mode);
    *entity = make_on(call, HOST_TYPE_MECH_MARKER, mechanism, kind, mode,
                      mode == 1 ? std::vector<tag_t>{refs[0]} : std::vector<tag_t>{refs[0], refs[1]});
}

void es9875_(unsigned int mechanism, int kind, int mode, const unsigned int refs[2], unsigned int* entity) {
    auto call = HOST_ENTRY(mechanism, kind, mode, refs);
    call.need(refs, "the references"), call.need(entity, "the entity");
    if (kind < 6 || kind > 8) call.fail(MECH_ERR_BAD_VALUE, "kind %d is not 6 to 8", kind);
    need_refs(call, mode, refs);
    need_mode_of_kind(call, kind, mode);
    *entity = make_on(call, HOST_TYPE_MECH_CONNECTOR, mechanism, kind, mode,
                      mode == 1 ? std::vector<tag_t>{refs[0]} : std::vector<tag_t>{refs[0], refs[1]});
}

void es9775_(unsigned int mechanism, int kind, unsigned int link, unsigned int* entity) {
    auto call = HOST_ENTRY(mechanism, kind, link, entity);
    call.need(entity, "the entity");
    if (kind < 0 || kind > 2) call.fail(MECH_ERR_BAD_VALUE, "kind %d is not 0 to 2", kind);
    need_type(call, link, HOST_TYPE_MECH_LINK);
    *entity = make_on(call, HOST_TYPE_MECH_LINK_ITEM, mechanism, kind, 0, {link});
}

void es9070_(unsigned int mechanism, int kind, unsigned int link1, unsigned int link2, unsigned int* entity) {
    auto call = HOST_ENTRY(mechanism, kind, link1, link2);
    call.need(entity, "the entity");
    need_type(call, link1, HOST_TYPE_MECH_LINK), need_type(call, link2, HOST_TYPE_MECH_LINK);
    if (kind != 1) call.fail(MECH_ERR_BAD_VALUE, "kind %d is not 1", kind);
    *entity = make_on(call, HOST_TYPE_MECH_COUPLER, mechanism, kind, 0, {link1, link2});
}

void es9975_(unsigned int mechanism, int kind, unsigned int joint, unsigned int* entity) {
    auto call = HOST_ENTRY(mechanism, kind, joint, entity);
    call.need(entity, "the entity");
    need_type(call, joint, HOST_TYPE_MECH_JOINT);
    if (kind != 2) call.fail(MECH_ERR_BAD_VALUE, "kind %d is not 2", kind);
    *entity = make_on(call, HOST_TYPE_MECH_DRIVER, mechanism, kind, 0, {joint});
}

}  // extern "C"

namespace host::motion {
namespace {
MechRow& valued(const host::Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    if (o.type != HOST_TYPE_MECH_COUPLER && o.type != HOST_TYPE_MECH_DRIVER)
        call.fail(MECH_ERR_WRONG_TYPE, "object %u of type %d has no values", t, o.type);
    return rows()[t];
}
void need_finite(const host::Call& call, double v) {
    if (!std::isfinite(v)) call.fail(MECH_ERR_BAD_VALUE, "the value is not finite");
}
unsigned int mechanism_of_type(const host::Call& call, const unsigned int* entity, int type) {
    call.need(entity, "the entity");
    need_type(call, *entity, type);
    return row_of(*entity).mechanism;
}
}  // namespace
}  // namespace host::motion

extern "C" {

void es9031_(const unsigned int* entity, const char* text) {
    auto call = HOST_ENTRY(entity, text);
    call.need(entity, "the entity"), call.need(text, "the text");
    MechRow& r = valued(call, *entity);
    r.text = std::string(text).substr(0, MECH_MAX_TEXT_CHARS);
    r.value_kind = 2;
}

void es9032_(const unsigned int* entity, const double* value) {
    auto call = HOST_ENTRY(entity, value);
    call.need(entity, "the entity"), call.need(value, "the value");
    need_finite(call, *value);
    MechRow& r = valued(call, *entity);
    r.number = *value, r.value_kind = 1;
}

void es9033_(const unsigned int* entity, const double* value) {
    auto call = HOST_ENTRY(entity, value);
    call.need(entity, "the entity"), call.need(value, "the value");
    need_finite(call, *value);
    MechRow& r = valued(call, *entity);
    r.further = *value, r.value_kind = 3;
}

void es9034_(const unsigned int* entity, const int* word) {
    auto call = HOST_ENTRY(entity, word);
    call.need(entity, "the entity"), call.need(word, "the word");
    valued(call, *entity).further_word = *word;
}

int es9003_(const unsigned int* entity, double* value, char* text, double* further) {
    auto call = HOST_ENTRY(entity, value, text, further);
    call.need(entity, "the entity"), call.need(value, "the value"), call.need(text, "the text");
    call.need(further, "the further value");
    const objects::Object& o = call.live(*entity);
    if (o.type != HOST_TYPE_MECH_COUPLER && o.type != HOST_TYPE_MECH_DRIVER)
        call.fail(MECH_ERR_WRONG_TYPE, "object %u of type %d has no values", *entity, o.type);
    const MechRow& r = row_of(*entity);
    *value = r.number, *further = r.further;
    std::memcpy(text, r.text.c_str(), r.text.size() + 1);
    return r.value_kind;
}

int es9004_(const unsigned int* entity) {
    auto call = HOST_ENTRY(entity);
    call.need(entity, "the entity");
    const objects::Object& o = call.live(*entity);
    if (o.type != HOST_TYPE_MECH_COUPLER && o.type != HOST_TYPE_MECH_DRIVER)
        call.fail(MECH_ERR_WRONG_TYPE, "object %u of type %d has no values", *entity, o.type);
    return row_of(*entity).further_word;
}

unsigned int es8803_(const unsigned int* entity) {
    auto call = HOST_ENTRY(entity);
    return mechanism_of_type(call, entity, HOST_TYPE_MECH_MARKER);
}
unsigned int es9001_(const unsigned int* entity) {
    auto call = HOST_ENTRY(entity);
    return mechanism_of_type(call, entity, HOST_TYPE_MECH_COUPLER);
}
unsigned int es9720_(const unsigned int* entity) {
    auto call = HOST_ENTRY(entity);
    return mechanism_of_type(call, entity, HOST_TYPE_MECH_LINK_ITEM);
}
unsigned int es9813_(const unsigned int* entity) {
    auto call = HOST_ENTRY(entity);
    return mechanism_of_type(call, entity, HOST_TYPE_MECH_CONNECTOR);
}
unsigned int es9902_(const unsigned int* entity) {
    auto call = HOST_ENTRY(entity);
    return mechanism_of_type(call, entity, HOST_TYPE_MECH_DRIVER);
}

void MECH_ask_kind(unsigned int entity, int* kind, int* mode) {
    auto call = HOST_ENTRY(entity, kind, mode);
    call.need(kind, "the kind"), call.need(mode, "the mode");
    const objects::Object& o = call.live(entity);
    if (o.type != HOST_TYPE_MECH_MARKER && o.type != HOST_TYPE_MECH_LINK_ITEM && o.type != HOST_TYPE_MECH_CONNECTOR)
        call.fail(MECH_ERR_WRONG_TYPE, "object %u of type %d has no kind", entity, o.type);
    *kind = row_of(entity).kind, *mode = row_of(entity).mode;
}

// ---- Geometry ----

double MECH_point_line_distance(const double point[3], const double origin[3], const double direction[3]) {
    auto call = HOST_ENTRY(point, origin, direction);
    call.need(point, "the point"), call.need(origin, "the origin"), call.need(direction, "the direction");
    double d[3], u[3];
    for (int k = 0; k < 3; ++k) d[k] = point[k] - origin[k];
    const double n = norm(direction);
    if (n < 1e-10) return norm(d);
    for (int k = 0; k < 3; ++k) u[k] = direction[k] / n;
    const double along = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
    double perp[3];
    for (int k = 0; k < 3; ++k) perp[k] = d[k] - along * u[k];
    return norm(perp);
}

int MECH_line_nearest_point(const double origin1[3], const double direction1[3], const double origin2[3],
                            const double direction2[3], double nearest[3]) {
    auto call = HOST_ENTRY(origin1, direction1, origin2, direction2);
    call.need(origin1, "the first origin"), call.need(direction1, "the first direction");
    call.need(origin2, "the second origin"), call.need(direction2, "the second direction");
    call.need(nearest, "the nearest point");
    const double n1 = norm(direction1), n2 = norm(direction2);
    if (n1 < 1e-10 || n2 < 1e-10) return 0;
    double u[3], v[3], w[3];
    for (int k = 0; k < 3; ++k) u[k] = direction1[k] / n1, v[k] = direction2[k] / n2, w[k] = origin1[k] - origin2[k];
    const double b = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    const double den = 1 - b * b;  // the sine of the angle, squared
    if (den < 1e-20) return 0;
    const double d = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
    const double e = v[0] * w[0] + v[1] * w[1] + v[2] * w[2];
    const double s = (b * e - d) / den;
    for (int k = 0; k < 3; ++k) nearest[k] = origin1[k] + s * u[k];
    return 1;
}

}  // extern "C"

// ---- Further data of joints, links and the other entities ----
//
// Links keep their mass in the row's number, their mass point in its
// curve and their fixed word in its mode; entities of types 88 and 98 their
// six values in its position, type 97 its value in its number.

namespace host::motion {
namespace {
// The checked row, read-only: an edit takes rows()[t] once every check passed.
const MechRow& joint_row(const host::Call& call, const unsigned int* joint) {
    call.need(joint, "the joint");
    need_type(call, *joint, HOST_TYPE_MECH_JOINT);
    return row_of(*joint);
}
const MechRow& link_row(const host::Call& call, const unsigned int* link) {
    call.need(link, "the link");
    need_type(call, *link, HOST_TYPE_MECH_LINK);
    return row_of(*link);
}
const MechRow& typed_row(const host::Call& call, const unsigned int* entity, int type) {
    call.need(entity, "the entity");
    need_type(call, *entity, type);
    return row_of(*entity);
}
void set_six(const host::Call& call, const unsigned int* entity, int type, const double values[6]) {
    typed_row(call, entity, type);
    call.need(values, "the values");
    for (int k = 0; k < 6; ++k) need_finite(call, values[k]);
    std::copy(values, values + 6, rows()[*entity].position);
}
void read_six(const host::Call& call, const MechRow& r, double values[6]) {
    call.need(values, "the values");
    std::copy(r.position, r.position + 6, values);
}
void set_refs(const host::Call& call, const unsigned int* entity, int type, const unsigned int refs[2]) {
    const int mode = typed_row(call, entity, type).mode;
    call.need(refs, "the references");
    need_refs(call, mode, refs);
    if (mode == 1) rows()[*entity].refs = {refs[0]};
    else rows()[*entity].refs = {refs[0], refs[1]};
}
// The entities of the type in the part that name the link among their references.
int naming(tag_t link, int type, std::size_t first, std::size_t last) {
    const tag_t part = host::parts::work_part();
    int n = 0;
    unsigned int e = 0;
    if (part == 0) return 0;
    for (ES_cycle_entities_by_type(part, type, &e); e != 0; ES_cycle_entities_by_type(part, type, &e)) {
        const MechRow& r = row_of(e);
        for (std::size_t i = first; i <= last && i < r.refs.size(); ++i)
            if (r.refs[i] == link) {
                ++n;
                break;
            }
    }
    return n;
}
}  // namespace
}  // namespace host::motion

extern "C" {

void es8604_(const unsigned int* joint, double data[9]) {
    auto call = HOST_ENTRY(joint, data);
    const MechRow& r = joint_row(call, joint);
    call.need(data, "the data");
    std::copy(r.position, r.position + 6, data);
    data[6] = r.size, data[7] = r.screw, data[8] = r.ratio;
}

void es8634_(const unsigned int* joint, const int words[2]) {
    auto call = HOST_ENTRY(joint, words);
    joint_row(call, joint);
    call.need(words, "the words");
    for (int i = 0; i < 2; ++i)
        if (words[i] < 0) call.fail(MECH_ERR_BAD_VALUE, "word %d is %d, below 0", i + 1, words[i]);
    MechRow& r = rows()[*joint];
    r.words[0] = words[0], r.words[1] = words[1];
}

void MECH_ask_joint_words(unsigned int joint, int words[2]) {
    auto call = HOST_ENTRY(joint, words);
    const MechRow& r = joint_row(call, &joint);
    call.need(words, "the words");
    words[0] = r.words[0], words[1] = r.words[1];
}

double es8606_(const unsigned int* joint) {
    auto call = HOST_ENTRY(joint);
    return joint_row(call, joint).ratio;
}

int es8691_(const unsigned int* joint) {
    auto call = HOST_ENTRY(joint);
    return joint_row(call, joint).mode;
}

double es8731_(const unsigned int* link) {
    auto call = HOST_ENTRY(link);
    return link_row(call, link).number;
}

void es8733_(const unsigned int* link, const double* mass) {
    auto call = HOST_ENTRY(link, mass);
    link_row(call, link);
    call.need(mass, "the mass");
    if (!std::isfinite(*mass) || *mass < 0) call.fail(MECH_ERR_BAD_VALUE, "the mass %g is below 0", *mass);
    rows()[*link].number = *mass;
}

void es8734_(const unsigned int* link, const unsigned int* point) {
    auto call = HOST_ENTRY(link, point);
    link_row(call, link);
    call.need(point, "the point");
    if (*point != 0) need_type(call, *point, HOST_TYPE_POINT);
    rows()[*link].curve = *point;
}

unsigned int es8704_(const unsigned int* link) {
    auto call = HOST_ENTRY(link);
    const tag_t p = link_row(call, link).curve;
    return type_of(p) == HOST_TYPE_POINT ? p : 0;
}

void es8622_(const unsigned int* link, const int* fixed) {
    auto call = HOST_ENTRY(link, fixed);
    link_row(call, link);
    call.need(fixed, "the fixed word");
    if (*fixed != 0 && *fixed != 1) call.fail(MECH_ERR_BAD_VALUE, "the fixed word %d is not 0 or 1", *fixed);
    rows()[*link].mode = *fixed;
}

int es8706_(const unsigned int* link) {
    auto call = HOST_ENTRY(link);
    return link_row(call, link).mode;
}

int es8794_(const unsigned int* link) {
    auto call = HOST_ENTRY(link);
    link_row(call, link);
    return naming(*link, HOST_TYPE_MECH_JOINT, 0, 1);
}

int es8795_(const unsigned int* link) {
    auto call = HOST_ENTRY(link);
    link_row(call, link);
    int n = 0;
    for (int type : {HOST_TYPE_MECH_MARKER, HOST_TYPE_MECH_COUPLER, HOST_TYPE_MECH_LINK_ITEM, HOST_TYPE_MECH_CONNECTOR})
        n += naming(*link, type, 0, 1);
    return n;
}

void es8801_(const unsigned int* entity, const double values[6]) {
    auto call = HOST_ENTRY(entity, values);
    set_six(call, entity, HOST_TYPE_MECH_MARKER, values);
}

void es8802_(const unsigned int* entity, double values[6]) {
    auto call = HOST_ENTRY(entity, values);
    read_six(call, typed_row(call, entity, HOST_TYPE_MECH_MARKER), values);
}

void es9821_(const unsigned int* entity, const double values[6]) {
    auto call = HOST_ENTRY(entity, values);
    set_six(call, entity, HOST_TYPE_MECH_CONNECTOR, values);
}

void es9812_(const unsigned int* entity, double values[6]) {
    auto call = HOST_ENTRY(entity, values);
    read_six(call, typed_row(call, entity, HOST_TYPE_MECH_CONNECTOR), values);
}

void es8831_(const unsigned int* entity, const unsigned int refs[2]) {
    auto call = HOST_ENTRY(entity, refs);
    set_refs(call, entity, HOST_TYPE_MECH_MARKER, refs);
}

void es9841_(const unsigned int* entity, const unsigned int refs[2]) {
    auto call = HOST_ENTRY(entity, refs);
    set_refs(call, entity, HOST_TYPE_MECH_CONNECTOR, refs);
}

void es9811_(const unsigned int* entity, int* kind, int* mode, unsigned int refs[2]) {
    auto call = HOST_ENTRY(entity, kind, mode, refs);
    const MechRow& r = typed_row(call, entity, HOST_TYPE_MECH_CONNECTOR);
    call.need(kind, "the kind"), call.need(mode, "the mode"), call.need(refs, "the references");
    *kind = r.kind, *mode = r.mode;
    refs[0] = !r.refs.empty() ? r.refs[0] : 0;
    refs[1] = r.refs.size() > 1 ? r.refs[1] : 0;
}

double es9724_(const unsigned int* entity) {
    auto call = HOST_ENTRY(entity);
    return typed_row(call, entity, HOST_TYPE_MECH_LINK_ITEM).number;
}

void es9744_(const unsigned int* entity, const double* value) {
    auto call = HOST_ENTRY(entity, value);
    typed_row(call, entity, HOST_TYPE_MECH_LINK_ITEM);
    call.need(value, "the value");
    need_finite(call, *value);
    rows()[*entity].number = *value;
}

int es9914_(const unsigned int* entity) {
    auto call = HOST_ENTRY(entity);
    return typed_row(call, entity, HOST_TYPE_MECH_DRIVER).further_word;
}

unsigned int MECH_ask_driver_joint(unsigned int entity) {
    auto call = HOST_ENTRY(entity);
    const MechRow& r = typed_row(call, &entity, HOST_TYPE_MECH_DRIVER);
    return r.refs.empty() ? 0 : r.refs[0];
}

void MECH_ask_smart_objects(unsigned int joint, int* count, const unsigned int** objects_out) {
    auto call = HOST_ENTRY(joint, count, objects_out);
    call.need(count, "the count"), call.need(objects_out, "the objects");
    const MechRow& r = joint_row(call, &joint);
    *count = static_cast<int>(r.smart.size());
    *objects_out = r.smart.empty() ? nullptr : r.smart.data();
}

}  // extern "C"
