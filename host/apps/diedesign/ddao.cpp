// Design-data objects (ddao.h): the class DDAO_c, its values, the draw
// analysis and the part-file section "DDAO".
#include "host/apps/diedesign/ddao.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/measure/draw_data.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace {

using tag_t = unsigned int;
namespace ho = host::objects;
namespace hk = host::kernel;
namespace pf = host::part_file;

// Keeps the values of each design-data object in a table keyed by its tag, and works out draw
// angles, areas and heights for the faces the object lists. An entry call first checks the tag
// through row_of; setters then test the new value and write through edit_row last, so a refused
// value leaves the row as it was. The analysis expands the list into faces, asks the kernel for
// each face's data along direction 1, and sums it into a result the caller releases with
// DDAO_free_result. The same rules guard creation and loading from a part file, where rows enter
// the table only after the whole section has been read.
constexpr double kPi = 3.14159265358979323846;
constexpr double kUnitTolerance = 1e-9;

// An object's values: the record without its list, and the list.
struct Row {
    // Its own list fields stay null and 0 once a caller's record is stored, so no pointer into the
    // caller's memory outlives the call; the vector below holds the list.
    DDAO_record_t head{};
    std::vector<tag_t> objects;
};

// Readers take a row with find(), writers with edit(); a tag without a row gives null from find(),
// which is how the part-wide scans tell these objects from others.
host::TagTable<Row>& rows() {
    static auto* t = new host::TagTable<Row>("design-data objects");  // lives as long as the process
    return *t;
}

// The function's static registers the class and its creator once, on the first call, whichever
// static initialiser or entry reaches it first.
OM_class_t ddao_class() {
    static const OM_class_t c = [] {
        const OM_class_t k = ho::register_class(DDAO_CLASS_NAME, OM_CLASS_OBJECT);
        ho::set_class_creator(k, DDAO_create_object);
        return k;
    }();
    return c;
}
// Makes the table and the class at load time, so both exist before a part is read or an object is
// asked for by class.
const bool registered = (rows(), ddao_class(), true);

// ---- rules ----------------------------------------------------------------------------

bool known_kind(int kind) { return kind >= DDAO_KIND_NONE && kind <= DDAO_KIND_MIXED; }
// A range test, so it holds only while the mode constants are consecutive; a new one must lie
// between NONE and BOTH to be accepted.
bool known_mode(int mode) { return mode >= DDAO_MODE_NONE && mode <= DDAO_MODE_BOTH; }

double length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
bool finite3(const double v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
// Zero (unset) or of unit length; `needed`: unit length only.
bool direction_ok(const double v[3], bool needed) {
    // Must come first: a NaN would otherwise reach the length comparison. Finite components whose
    // squares overflow give an infinite length, which the last test refuses.
    if (!finite3(v)) return false;
    const double n = length(v);
    // Only an exact zero counts as unset. (0, 0, 0) passes when not needed, while (0, 0, 0.5) is
    // refused either way, and a length of 1.0000000005 passes as unit.
    if (n == 0) return !needed;
    return std::fabs(n - 1) <= kUnitTolerance;
}
// The vertical angle in degrees, both ends included.
bool value_ok(double value) { return std::isfinite(value) && value >= 0 && value <= 90; }
bool pair_ok(const double p[2]) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

// The object must be alive and lie in the given part, so a list cannot reach into another part.
bool analysable(tag_t t, tag_t part) {
    const ho::Object* o = ho::find(t);
    return o && o->alive && o->part == part && o->type == HOST_TYPE_SOLID &&
           (o->subtype == HOST_SUBTYPE_FACE || o->subtype == HOST_SUBTYPE_BODY);
}
// An empty list passes, so an object may list nothing.
bool objects_ok(const std::vector<tag_t>& list, tag_t part) {
    return std::all_of(list.begin(), list.end(), [part](tag_t t) { return analysable(t, part); });
}

// The subject is free for `self` in the part: 0, or positive and held by
// no other design-data object of the part.
bool subject_free(int subject, tag_t part, tag_t self) {
    // 0 means no subject, and any number of objects may have it at once.
    if (subject == 0) return true;
    if (subject < 0) return false;
    // Scans the part's objects on each call. `self` is skipped so that an object can take again
    // the number it already holds; creation passes 0 because its object does not exist yet.
    for (tag_t t : ho::objects_of_part(part)) {
        if (t == self) continue;
        const Row* r = rows().find(t);
        if (r && r->head.subject == subject) return false;
    }
    return true;
}

// The record is one the object can take (its list aside).
bool record_ok(const DDAO_record_t& h) {
    // Leaves out the subject as well as the list: whether a subject is free depends on the other
    // objects, so callers test it themselves. Direction 1 must be set because the analysis runs
    // along it; the other three may be zero.
    return value_ok(h.value) && std::isfinite(h.host_value) && pair_ok(h.first_pair) && pair_ok(h.second_pair) &&
           direction_ok(h.direction_1, true) && direction_ok(h.direction_2, false) &&
           direction_ok(h.direction_3, false) && direction_ok(h.direction_4, false) && known_kind(h.kind) &&
           known_mode(h.mode);
}

// The dereference relies on every live object of the class having a row. Creation and loading both
// put one in, and deletion removes the row together with the object.
const Row& row_of(const host::Call& call, tag_t ddao) {
    call.live_of_class(ddao, ddao_class(), "a design-data object");
    return *rows().find(ddao);
}

// Checks the tag before asking for write access. The reference is to the stored row itself, so
// callers finish their tests before they take it.
Row& edit_row(const host::Call& call, tag_t ddao) {
    row_of(call, ddao);
    return *rows().edit(ddao);
}

// The callers have no return after this call: they rely on call.fail leaving the function, and
// would store the refused value if it came back.
void refuse(const host::Call& call, tag_t ddao, const char* what) {
    call.fail(HOST_ERR_BAD_ARGUMENT, "design-data object %u cannot take %s", ddao, what);
}

// ---- the draw analysis -------------------------------------------------------------------

double degrees(double cosine) { return std::asin(std::clamp(std::fabs(cosine), 0.0, 1.0)) * 180 / kPi; }

struct FaceData {
    tag_t face;
    ZQ_face_draw_t data;
};

// The faces of the listed objects, each once, in order; dead ones left out.
std::vector<int> faces_of_list(const std::vector<tag_t>& list) {
    std::vector<int> out;
    // Keeps the first occurrence, so a body listed together with one of its own faces does not
    // count that face's area twice. The search is linear in the faces gathered so far.
    const auto add = [&](int f) {
        if (f != 0 && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    };
    for (tag_t t : list) {
        const ho::Object* o = ho::find(t);
        if (!o || !o->alive) continue;
        const int e = hk::entity_of(t);
        if (e == 0) continue;
        // A body stands for all its faces; anything else in the list is taken as a face, which the
        // checks on entry to the list ensure.
        if (o->subtype == HOST_SUBTYPE_BODY)
            for (int f : hk::faces_of(e)) add(f);
        else
            add(e);
    }
    return out;
}

// A face's class along the direction, `vertical` the angle in degrees.
int face_class(const ZQ_face_draw_t& d, double vertical) {
    // The product of the cosines must be positive so that both ends point the same way: a range
    // from -1 to 1 has 90 degrees at both ends but is no flat face. This test comes before the
    // undercut one, so a flat face turned fully against the direction is flat, not undercut.
    const bool flat = std::fabs(90 - degrees(d.least_cos)) <= 1e-9 && std::fabs(90 - degrees(d.greatest_cos)) <= 1e-9 &&
                      d.least_cos * d.greatest_cos > 0;
    if (flat) return DDAO_FACE_FLAT;
    // Some normal against the direction at a draft of `vertical` or more.
    if (d.least_cos < 0 && degrees(d.least_cos) >= vertical) return DDAO_FACE_UNDERCUT;
    // With `vertical` 3: cosines -0.1 to 0.5 are an undercut (5.7 degrees against the direction),
    // -0.02 to 0.02 vertical (1.1 degrees at most), and -0.02 to 0.5 drafted, since the part
    // turned against it stays below 3 degrees. With `vertical` 0 no face is vertical, as no draft
    // is below 0.
    if (std::max(degrees(d.least_cos), degrees(d.greatest_cos)) < vertical) return DDAO_FACE_VERTICAL;
    return DDAO_FACE_DRAFTED;
}

// Least and greatest draft over a face whose normals' cosines run from
// lo to hi: the draft falls to 0 where the cosine passes 0.
std::pair<double, double> draft_range(double lo, double hi) {
    // Cosines 0.5 to 0.866 give 30 to 60 degrees, and so do -0.866 to -0.5, where the lower cosine
    // has the larger angle; hence the min and max. From -0.5 to 0.1736 the range passes 0 and
    // gives 0 to 30, not 10 to 30.
    const double a = degrees(lo), b = degrees(hi);
    const double least = lo < 0 && hi > 0 ? 0.0 : std::min(a, b);
    return {least, std::max(a, b)};
}

// Blocks handed out in a result: taken back when a later step raises.
struct HandOut {
    // Still owned here until keep() is called; the destructor takes back whatever is left.
    std::vector<void*> blocks;
    void* alloc(std::size_t size) {
        void* b = SM_alloc(size);
        blocks.push_back(b);
        return b;
    }
    // Call it once nothing more can raise: from then on the blocks belong to the result.
    void keep() { blocks.clear(); }
    ~HandOut() {
        for (void* b : blocks) host::memory::take_back(b);
    }
};

void fill_result(const Row& r, DDAO_result_t& out) {
    // Points into the row, which must therefore stay in place until the last face has been
    // measured.
    const double* d = r.head.direction_1;
    std::vector<std::pair<tag_t, ZQ_face_draw_t>> faces;
    // All the kernel's work is done before anything is allocated or the result is touched, so a
    // failure here leaves the caller's result unchanged.
    for (int f : faces_of_list(r.objects)) {
        ZQ_face_draw_t data{};
        ZQ_FACE_ask_draw_data(f, d, &data);
        faces.emplace_back(hk::object_of(f), data);
    }
    // Clears the result without freeing what it held. With no faces it stays so: null pointers, no
    // entries and zero values.
    out = DDAO_result_t{};
    if (faces.empty()) return;
    HandOut hand;
    auto* entries = static_cast<DDAO_entry_t*>(hand.alloc(sizeof(DDAO_entry_t) * faces.size()));
    auto* point = static_cast<double*>(hand.alloc(3 * sizeof(double)));
    // 90 is the largest draft there can be, so the first face always replaces or equals it. The
    // heights have no such bound and are seeded by the first face in the loop.
    double total_area = 0, least_draft = 90, low = 0, high = 0;
    int undercuts = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const ZQ_face_draw_t& f = faces[i].second;
        DDAO_entry_t& e = entries[i];
        e = DDAO_entry_t{};
        e.word = faces[i].first;
        e.kind = face_class(f, r.head.value);
        const auto [least, greatest] = draft_range(f.least_cos, f.greatest_cos);
        // Layout of the values: 0 area, 1 least draft, 2 greatest draft, 3 to 5 the centroid, 6
        // the face's own height along the direction.
        e.values[0] = f.area;
        e.values[1] = least;
        e.values[2] = greatest;
        std::copy(f.centroid, f.centroid + 3, e.values + 3);
        e.values[6] = f.high - f.low;
        std::copy(f.low_point, f.low_point + 3, e.extra);
        // The whole area of the face counts, even when only some of its normals turn against the
        // direction.
        e.undercut_area = e.kind == DDAO_FACE_UNDERCUT ? f.area : 0.0;
        if (e.kind == DDAO_FACE_UNDERCUT) ++undercuts;
        total_area += f.area;
        least_draft = std::min(least_draft, least);
        // The strict comparison keeps the first of several equally low faces, so the point handed
        // out follows the order of the list.
        if (i == 0 || f.low < low) {
            low = f.low;
            std::copy(f.low_point, f.low_point + 3, point);
        }
        if (i == 0 || f.high > high) high = f.high;
    }
    hand.keep();
    out.first_point = point;
    out.entry_count = static_cast<int>(faces.size());
    out.entries = entries;
    out.result_word = undercuts;
    out.values[0] = total_area;
    out.values[1] = least_draft;
    // The height over all faces together, not the sum of theirs: faces from 0 to 10 and from 5 to
    // 20 give 20.
    out.values[2] = high - low;
}

// ---- part files: section "DDAO" ---------------------------------------------------------
//
// One row per design-data object (part_file::write_rows):
//   f64 value, i32 host word, i32 option, f64 x2 first pair, f64 x2
//   second pair, f64 host value, u8 flag, i32 subject, u8 host flag 1,
//   u8 host flag 2, f64 x3 each of the four directions, i32 mode, i32 kind,
//   u32 count + object number per listed object
// Listed objects not written with the part are left out. The reader
// refuses values the object cannot take, listed objects that are no faces
// or bodies, and a subject two objects of the part hold.

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> objects;
    // Takes only objects that have a row here and are still alive.
    for (tag_t t : ctx.objects)
        if (rows().find(t) && ho::is_alive(t)) objects.push_back(t);
    pf::write_rows(out, ctx, objects, [&](pf::Writer& row, tag_t t) {
        const Row& r = *rows().find(t);
        const DDAO_record_t& h = r.head;
        // The order and width of these fields are the file format: read_section must take them in
        // the same sequence, and a change to one needs the same change to the other.
        row.f64(h.value);
        row.i32(h.host_word);
        row.i32(h.option);
        for (double v : h.first_pair) row.f64(v);
        for (double v : h.second_pair) row.f64(v);
        row.f64(h.host_value);
        row.u8(h.flag);
        row.i32(h.subject);
        row.u8(h.host_flag_1);
        row.u8(h.host_flag_2);
        for (const double* v : {h.direction_1, h.direction_2, h.direction_3, h.direction_4})
            for (int k = 0; k < 3; ++k) row.f64(v[k]);
        row.i32(h.mode);
        row.i32(h.kind);
        // Gathered first because the count goes ahead of the numbers and must not include the
        // objects left out.
        std::vector<std::uint32_t> numbers;
        for (tag_t o : r.objects)
            if (ho::is_alive(o) && ctx.written(o)) numbers.push_back(ctx.index(o));
        row.u32(static_cast<std::uint32_t>(numbers.size()));
        for (std::uint32_t n : numbers) row.u32(n);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows wait here until every one has been read, so a format error part way through leaves the
    // table without half a section.
    std::vector<std::pair<tag_t, Row>> read;
    pf::read_rows(in, ctx, {"design-data row", 8 * 7 + 4 * 5 + 3 + 12 * 8 + 4, false}, [&](tag_t t, pf::Reader& row) {
        const ho::Object& o = ho::require(t);
        // Must match the class, type and subtype DDAO_create_object gives its objects.
        if (o.cls != ddao_class() || o.type != 0 || o.subtype != 0)
            throw pf::FormatError("a design-data row of an object of another kind");
        Row r;
        DDAO_record_t& h = r.head;
        h.value = row.f64();
        h.host_word = row.i32();
        h.option = row.i32();
        for (double& v : h.first_pair) v = row.f64();
        for (double& v : h.second_pair) v = row.f64();
        h.host_value = row.f64();
        h.flag = row.u8();
        h.subject = row.i32();
        h.host_flag_1 = row.u8();
        h.host_flag_2 = row.u8();
        for (double* v : {h.direction_1, h.direction_2, h.direction_3, h.direction_4})
            for (int k = 0; k < 3; ++k) v[k] = row.f64();
        h.mode = row.i32();
        h.kind = row.i32();
        const std::uint32_t n = row.u32();
        // Each number takes 4 bytes, so a larger count cannot be true; testing it first stops a
        // damaged file from driving a long loop. With 40 bytes left, at most 10 are accepted.
        if (n > row.left() / 4) throw pf::FormatError("a design-data count beyond its row");
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t k = row.u32();
            // Number 0 stands for the part itself, which cannot be listed.
            if (k == 0) throw pf::FormatError("a design-data object lists the part");
            const tag_t obj = ctx.tag_of(k);
            const ho::Object* lo = ho::find(obj);
            if (!lo || lo->type != HOST_TYPE_SOLID ||
                (lo->subtype != HOST_SUBTYPE_FACE && lo->subtype != HOST_SUBTYPE_BODY))
                throw pf::FormatError("a design-data object lists an object that is no face or body");
            r.objects.push_back(obj);
        }
        // record_ok does not look at the subject, so its sign is tested here and its uniqueness
        // against the rows already read just below.
        if (!record_ok(h) || h.subject < 0) throw pf::FormatError("design-data values the object cannot take");
        for (const auto& [other, kept] : read)
            if (h.subject != 0 && kept.head.subject == h.subject)
                throw pf::FormatError("two design-data objects of one subject");
        read.emplace_back(t, std::move(r));
    });
    for (auto& [t, r] : read) rows()[t] = std::move(r);
}

// The known kind is registered with the same type 0 and subtype 0 that creation uses and the
// reader demands.
const bool section_registered = [] {
    host::part_rules::register_known_kind(ddao_class(), 0, 0, 0, "DDAO");
    pf::register_section({{'D', 'D', 'A', 'O'}, write_section, read_section});
    return true;
}();

}  // namespace

extern "C" {

OM_class_t DDAO_ask_class(void) {
    HOST_ENTRY();
    return ddao_class();
}

// Also the class's creator. A record it cannot take answers null, while a missing record is an
// error through call.need.
void* DDAO_create_object(const void* record) {
    auto call = HOST_ENTRY(record);
    call.need(record, "the record");
    const DDAO_record_t& p = *static_cast<const DDAO_record_t*>(record);
    const tag_t part = CONTEXT_ask_work_part();
    // The count and pointer are tested before the list is copied below.
    if (part == 0 || !record_ok(p) || p.object_count < 0 || (p.object_count > 0 && !p.objects)) return nullptr;
    Row r;
    r.head = p;
    if (p.object_count > 0) r.objects.assign(p.objects, p.objects + p.object_count);
    r.head.objects = nullptr;
    r.head.object_count = 0;
    if (!objects_ok(r.objects, part) || !subject_free(p.subject, part, 0)) return nullptr;
    // The flags are worked out from the directions, whatever the record says. The first is always
    // 1 here, as record_ok demands direction 1.
    r.head.host_flag_1 = length(p.direction_1) > 0 ? 1 : 0;
    r.head.host_flag_2 = length(p.direction_2) > 0 ? 1 : 0;
    const tag_t t = ho::create({.cls = ddao_class(), .type = 0, .subtype = 0, .part = part, .name = {}});
    // The row goes in before the pointer is asked for, so the object is complete when anything
    // looks at it.
    rows()[t] = std::move(r);
    try {
        return TAG_ask_pointer_of_tag(t);
    } catch (...) {
        // No object is made when its pointer cannot be given.
        rows().erase(t);
        ho::destroy(t);
        throw;
    }
}

void DDAO_delete_object(unsigned int ddao) {
    auto call = HOST_ENTRY(ddao);
    row_of(call, ddao);
    // The row goes first, while the tag still names a live object.
    rows().erase(ddao);
    ho::destroy(ddao);
}

double DDAO_ask_value(unsigned int ddao) {
    auto call = HOST_ENTRY(ddao);
    return row_of(call, ddao).head.value;
}
void DDAO_set_value(unsigned int ddao, double value) {
    auto call = HOST_ENTRY(ddao, value);
    // Checks the tag before the value, so a dead object is reported as such rather than as a bad
    // angle.
    row_of(call, ddao);
    if (!value_ok(value)) refuse(call, ddao, "a vertical angle outside 0 to 90 degrees");
    edit_row(call, ddao).head.value = value;
}
int DDAO_ask_host_word(unsigned int ddao) {
    auto call = HOST_ENTRY(ddao);
    return row_of(call, ddao).head.host_word;
}
void DDAO_set_host_word(unsigned int ddao, int word) {
    auto call = HOST_ENTRY(ddao, word);
    edit_row(call, ddao).head.host_word = word;
}
int DDAO_ask_option(unsigned int ddao) {
    auto call = HOST_ENTRY(ddao);
    return row_of(call, ddao).head.option;
}
void DDAO_set_option(unsigned int ddao, int option) {
    auto call = HOST_ENTRY(ddao, option);
    edit_row(call, ddao).head.option = option;
}
void DDAO_ask_pair(unsigned int ddao, int which, double pair[2]) {
    auto call = HOST_ENTRY(ddao, which, pair);
    call.need(pair, "the pair");
    const Row& r = row_of(call, ddao);
    // Tested before the choice below, which would take any number but 1 as the second pair.
    if (which != 1 && which != 2) refuse(call, ddao, "a pair other than 1 or 2");
    const double* from = which == 1 ? r.head.first_pair : r.head.second_pair;
    pair[0] = from[0];
    pair[1] = from[1];
}
void DDAO_set_pair(unsigned int ddao, int which, const double pair[2]) {
    auto call = HOST_ENTRY(ddao, which, pair);
    call.need(pair, "the pair");
    row_of(call, ddao);
    if ((which != 1 && which != 2) || !pair_ok(pair)) refuse(call, ddao, "the pair");
    Row& r = edit_row(call, ddao);
    double* to = which == 1 ? r.head.first_pair : r.head.second_pair;
    to[0] = pair[0];
    to[1] = pair[1];
}
double DDAO_ask_host_value(unsigned int ddao) {
    auto call = HOST_ENTRY(ddao);
    return row_of(call, ddao).head.host_value;
}
void DDAO_set_host_value(unsigned int ddao, double value) {
    auto call = HOST_ENTRY(ddao, value);
    row_of(call, ddao);
    if (!std::isfinite(value)) refuse(call, ddao, "a value that is not finite");
    edit_row(call, ddao).head.host_value = value;
}
unsigned char DDAO_ask_flag(unsigned int ddao) {
    auto call = HOST_ENTRY(ddao);
    return row_of(call, ddao).head.flag;
}
void DDAO_set_flag(unsigned int ddao, unsigned char flag) {
    auto call = HOST_ENTRY(ddao, flag);
    edit_row(call, ddao).head.flag = flag;
}
int DDAO_ask_subject(unsigned int ddao) {
    auto call = HOST_ENTRY(ddao);
    return row_of(call, ddao).head.subject;
}
// Answers 0 when the number is negative or held by another object of the part, and 1 when taken;
// only a bad tag raises. Subject 0 gives the number up.
int DDAO_take_subject(unsigned int ddao, int subject) {
    auto call = HOST_ENTRY(ddao, subject);
    row_of(call, ddao);
    if (!subject_free(subject, ho::require(ddao).part, ddao)) return 0;
    edit_row(call, ddao).head.subject = subject;
    return 1;
}
// Follows from whether direction 1 or 2 is set, so it changes through DDAO_set_direction and has
// no setter of its own here.
unsigned char DDAO_ask_host_flag(unsigned int ddao, int which) {
    auto call = HOST_ENTRY(ddao, which);
    const Row& r = row_of(call, ddao);
    if (which != 1 && which != 2) refuse(call, ddao, "a host flag other than 1 or 2");
    return which == 1 ? r.head.host_flag_1 : r.head.host_flag_2;
}
void DDAO_ask_direction(unsigned int ddao, int which, double direction[3]) {
    auto call = HOST_ENTRY(ddao, which, direction);
    call.need(direction, "the direction");
    const Row& r = row_of(call, ddao);
    if (which != 1 && which != 2) refuse(call, ddao, "a direction other than 1 or 2");
    const double* from = which == 1 ? r.head.direction_1 : r.head.direction_2;
    std::copy(from, from + 3, direction);
}
void DDAO_set_direction(unsigned int ddao, int which, const double direction[3]) {
    auto call = HOST_ENTRY(ddao, which, direction);
    call.need(direction, "the direction");
    row_of(call, ddao);
    // Direction 1 can be changed but not unset; direction 2 may be set to zero, which also clears
    // its flag below.
    if ((which != 1 && which != 2) || !direction_ok(direction, which == 1))
        refuse(call, ddao, "a direction that is not of unit length");
    Row& r = edit_row(call, ddao);
    double* to = which == 1 ? r.head.direction_1 : r.head.direction_2;
    std::copy(direction, direction + 3, to);
    (which == 1 ? r.head.host_flag_1 : r.head.host_flag_2) = length(direction) > 0 ? 1 : 0;
}
int DDAO_ask_mode(unsigned int ddao) {
    auto call = HOST_ENTRY(ddao);
    return row_of(call, ddao).head.mode;
}
void DDAO_set_mode(unsigned int ddao, int mode) {
    auto call = HOST_ENTRY(ddao, mode);
    row_of(call, ddao);
    if (!known_mode(mode)) refuse(call, ddao, "an unknown mode");
    edit_row(call, ddao).head.mode = mode;
}
int DDAO_ask_kind(unsigned int ddao) {
    auto call = HOST_ENTRY(ddao);
    return row_of(call, ddao).head.kind;
}
int DDAO_ask_object_count(unsigned int ddao) {
    auto call = HOST_ENTRY(ddao);
    return static_cast<int>(row_of(call, ddao).objects.size());
}
unsigned int DDAO_ask_object(unsigned int ddao, int index) {
    auto call = HOST_ENTRY(ddao, index);
    const Row& r = row_of(call, ddao);
    // An index outside the list answers 0. The tag is given as stored, without testing whether its
    // object is still alive.
    return index >= 0 && static_cast<std::size_t>(index) < r.objects.size() ? r.objects[index] : 0;
}
void DDAO_set_objects(unsigned int ddao, int count, const unsigned int* objects, int kind) {
    auto call = HOST_ENTRY(ddao, count, objects, kind);
    row_of(call, ddao);
    if (count < 0 || (count > 0 && !objects)) refuse(call, ddao, "the list");
    // Copied before anything is changed, which also makes it harmless to pass memory that the
    // row's own list occupies. A null pointer with count 0 gives an empty list.
    std::vector<tag_t> list(objects, objects + count);
    if (!known_kind(kind) || !objects_ok(list, ho::require(ddao).part))
        refuse(call, ddao, "objects that are no faces or bodies of its part, or an unknown kind");
    // The list and its kind are replaced together, after both have passed.
    Row& r = edit_row(call, ddao);
    r.objects = std::move(list);
    r.head.kind = kind;
}
// A trial that changes nothing: unsuitable values answer 0 instead of raising, but a bad tag or a
// missing record still raises.
int DDAO_can_take(unsigned int ddao, const DDAO_record_t* record) {
    auto call = HOST_ENTRY(ddao, record);
    call.need(record, "the record");
    row_of(call, ddao);
    const DDAO_record_t& h = *record;
    if (h.object_count < 0 || (h.object_count > 0 && !h.objects)) return 0;
    const std::vector<tag_t> list(h.objects, h.objects + h.object_count);
    return value_ok(h.value) && std::isfinite(h.host_value) && pair_ok(h.first_pair) && pair_ok(h.second_pair) &&
                   direction_ok(h.direction_1, true) && direction_ok(h.direction_2, false) && known_kind(h.kind) &&
                   known_mode(h.mode) && objects_ok(list, ho::require(ddao).part)
               ? 1
               : 0;
}
void DDAO_ask_result(unsigned int ddao, DDAO_result_t* result) {
    auto call = HOST_ENTRY(ddao, result);
    call.need(result, "the result");
    // A copy, so the analysis does not depend on the table row staying in place while the kernel
    // is called.
    const Row r = row_of(call, ddao);
    fill_result(r, *result);
}
void DDAO_free_result(DDAO_result_t* result) {
    HOST_ENTRY(result);
    if (!result) return;
    SM_free(result->first_point);
    SM_free(result->second_point);
    SM_free(result->entries);
    // The pointers are cleared so that the caller's structure, which is not freed itself, keeps
    // none to released memory. The summary values stay readable.
    result->first_point = nullptr;
    result->second_point = nullptr;
    result->entries = nullptr;
    result->entry_count = 0;
}

}  // extern "C"
