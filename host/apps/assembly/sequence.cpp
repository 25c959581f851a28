// Assembly sequences (host/apps/assembly/sequence.h).
#include "host/apps/assembly/sequence.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/assembly_state.h"
#include "host/apps/assembly/explosion.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/display/layout.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"

// Keeps assembly sequences: ordered lists of steps, in which a step names a component by its path
// of instance entity ids. Objects of two classes carry the identity while two tag-keyed tables
// hold the data, so a tag is checked against both. A step links back to its sequence, and that
// link, the list and the running totals have to change together. Entry points that change the step
// list, the marks or the cursor call show(), which works out afresh what the sequence's view
// erases. Two part-file sections save the tables, and a check after loading restores the back
// links.
HOST_CODE_TEXTS(HOST_SEQ_CODES);

namespace host::assembly {
namespace {

using tag_t = unsigned int;
namespace objects = host::objects;
namespace pf = host::part_file;
namespace d = host::assembly::detail;

const OM_class_t kSequenceClass = objects::register_class(SEQ_SEQUENCE_CLASS_NAME, OM_CLASS_OBJECT);
const OM_class_t kStepClass = objects::register_class(SEQ_STEP_CLASS_NAME, OM_CLASS_OBJECT);
// The comma expression exists to run both registrations while statics are initialised. It has to
// stay below the two class constants, because statics of one source file are initialised in the
// order they are declared.
const bool kinds_known = (part_rules::register_known_kind(kSequenceClass, 0, 0, 0, "SEQS"),
                          part_rules::register_known_kind(kStepClass, 0, 0, 0, "SEQP"), true);

constexpr int kSequenceViewType = 7;
// The one handle that require_root accepts. It is a fixed number and is never looked up as an
// object.
constexpr unsigned int kRoot = 1;

struct Sequence {
    std::string name;
    std::string description;
    // Playback order. A step's position here is its index, and its number is derived from that
    // position.
    std::vector<tag_t> steps;
    // Spacing of the step numbers: with 10 the steps are numbered 10, 20, 30. Kept at 1 or more by
    // the setter and the file reader.
    int increment = 10;
    // Running total over the steps, like cost below. It is adjusted by differences when a step
    // changes and is not summed again on request.
    double time = 0.0;
    double cost = 0.0;
    // A mark covers the occurrence and everything beneath it, because marks are compared as path
    // prefixes when the view and the unprocessed list are worked out.
    std::vector<OccPath> preassembled;
    // Takes occurrences out of the unprocessed list. show() does not consult these marks, so they
    // do not change what the view displays.
    std::vector<OccPath> ignored;
    // Index of the last step shown, or -1 when playback stands before the first step. It must stay
    // below the number of steps.
    int cursor = -1;
    // Tag of the sequence's own view, 0 for none. The view can disappear separately, so users here
    // test that it is alive before working on it.
    tag_t view = 0;
};
host::TagTable<Sequence> sequences("assembly sequences");

struct Step {
    // Either 0 or 1; both SEQ_create_step and the file reader refuse larger values.
    unsigned char type = 0;
    double time = 0.0;
    double cost = 0.0;
    int data[5] = {0, 0, 0, 0, 0};
    // Back link to the holding sequence. It is not saved with the step, so it is 0 after reading
    // until the check that follows the sections fills it in.
    tag_t sequence = 0;
    // Instance entity ids from below the root down to the component. A path is kept instead of an
    // occurrence tag, so the occurrence is looked up again in the current tree when asked for.
    OccPath path;
};
host::TagTable<Step> steps("assembly sequence steps");

struct Root {
    // Tag of the active sequence, 0 for none. SEQ_root_ask_active checks that it still exists
    // before handing it out.
    tag_t active = 0;
};
// Separate from root_write so that callers can compare first and take the writable reference just
// when the value has to change.
const Root& root_read() { return host::model_value<Root>("assembly sequence module").read(); }
Root& root_write() { return host::model_state<Root>("assembly sequence module"); }
const bool root_made = (root_read(), true);

bool is_sequence_object(const objects::Object& o) { return OM_is_subclass(o.cls, kSequenceClass) != 0; }
bool is_step_object(const objects::Object& o) { return OM_is_subclass(o.cls, kStepClass) != 0; }

// Demands both the right class and a table row, since either can be absent without the other. The
// final dereference relies on call.fail not returning. The result refers to the table's row and is
// no copy.
const Sequence& require_sequence(const host::Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    const Sequence* s = sequences.find(t);
    if (!is_sequence_object(o) || !s) call.fail(SEQ_ERR_NOT_A_SEQUENCE, "tag %u is no assembly sequence", t);
    return *s;
}

const Step& require_step(const host::Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    const Step* s = steps.find(t);
    if (!is_step_object(o) || !s) call.fail(SEQ_ERR_NOT_A_STEP, "tag %u is no assembly sequence step", t);
    return *s;
}

// Totals are kept by adding differences, so one infinite value would spoil them for good: taking
// infinity away from infinity gives NaN, not the earlier total.
void require_finite(const host::Call& call, double v, const char* what) {
    if (!std::isfinite(v)) call.fail(HOST_ERR_BAD_ARGUMENT, "the %s is not finite", what);
}

// An entry point accepts exactly one flag value, passed as want: SEQ_create_step wants 1, the
// other callers want 0.
void require_flag(const host::Call& call, int flag, int want) {
    if (flag != want) call.fail(HOST_ERR_BAD_ARGUMENT, "flag %d", flag);
}

// Length is counted in bytes by strlen and must be from 1 to SEQ_MAX_NAME_CHARS, the same limits
// the file reader applies.
void require_name(const host::Call& call, const char* name) {
    call.need(name, "the name");
    const std::size_t n = std::strlen(name);
    if (n == 0 || n > SEQ_MAX_NAME_CHARS) call.fail(HOST_ERR_BAD_ARGUMENT, "a sequence name of %zu characters", n);
}

// Walks the part's sequence objects, starting from 0 and going on from the last tag found. Objects
// without a table row are left out, so callers may dereference sequences.find on the results
// without a test.
std::vector<tag_t> sequences_of(tag_t part) {
    std::vector<tag_t> out;
    for (tag_t t = objects::next_of_part(part, 0, is_sequence_object); t != 0;
         t = objects::next_of_part(part, t, is_sequence_object))
        if (sequences.find(t)) out.push_back(t);
    return out;
}

// Compares names exactly, including case. The tag in except is passed over; 0 passes over none.
bool name_used(tag_t part, const std::string& name, tag_t except) {
    for (tag_t t : sequences_of(part))
        if (t != except && sequences.find(t)->name == name) return true;
    return false;
}

// Whether the part occurrence belongs to the tree of the sequence's part:
// answers its path through `path`.
bool path_in_part(const host::Call& call, tag_t sequence, tag_t occ, OccPath& path) {
    path = path_of_occurrence(call, occ);  // the class error for no part occurrence of the tree
    // An empty path stands for the root itself, which no step or mark may name. The displayed tree
    // must also be that of the sequence's part, because entity ids mean nothing in another part's
    // tree. On false, path may still have been filled.
    return !path.empty() && d::session().root_part == objects::require(sequence).part;
}

// A path counts as its own prefix. {4, 7} starts with {4} and with {4, 7}, but not with {7}. The
// size test comes first so that std::equal cannot run past the end of path.
bool starts_with(const OccPath& path, const OccPath& prefix) {
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

bool under_any(const OccPath& path, const std::vector<OccPath>& marks) {
    return std::any_of(marks.begin(), marks.end(), [&](const OccPath& m) { return starts_with(path, m); });
}

// Every part occurrence of the displayed tree but the root, with its path.
std::vector<std::pair<tag_t, OccPath>> tree_paths() {
    std::vector<std::pair<tag_t, OccPath>> out;
    std::vector<std::pair<tag_t, OccPath>> todo;
    const tag_t root = root_occurrence();
    if (root != 0) todo.emplace_back(root, OccPath{});
    while (!todo.empty()) {
        // The front entry is moved out before the erase below destroys it.
        auto [occ, path] = std::move(todo.front());
        todo.erase(todo.begin());
        for (tag_t c : d::children_of(occ)) {
            const d::Node* n = d::nodes().find(c);
            // A child without a node is skipped together with whatever lies beneath it.
            if (!n) continue;
            OccPath p = path;
            // The path of a child is its parent's path plus the child's own instance id: instance
            // 9 below instance 5 gives {5, 9}.
            p.push_back(objects::require(n->instance).eid);
            // Has to copy p, since the next line moves it into the queue.
            out.emplace_back(c, p);
            todo.emplace_back(c, std::move(p));
        }
    }
    return out;
}

// The sequence view shows the steps up to the cursor and the preassembled
// occurrences; the rest of the tree is erased there.
void show(tag_t sequence) {
    const Sequence& s = *sequences.find(sequence);
    if (!objects::is_alive(s.view)) return;
    // The tree is brought up to date before root_part is compared and the occurrences are walked.
    d::refresh_tree();
    // While another part's tree is displayed the paths cannot be matched, so the view's erased set
    // stays as it was.
    if (d::session().root_part != objects::require(sequence).part) return;
    std::vector<OccPath> shown = s.preassembled;
    // With cursor 1 and three steps this adds the paths of steps 0 and 1. With cursor -1 it adds
    // nothing and just the preassembled occurrences remain.
    for (int i = 0; i <= s.cursor && i < static_cast<int>(s.steps.size()); ++i)
        if (const Step* st = steps.find(s.steps[static_cast<std::size_t>(i)])) shown.push_back(st->path);
    std::vector<OccPath> erased;
    // An occurrence stays visible if it or an ancestor is in shown. With shown holding {4}, both
    // {4} and {4, 7} stay while {5} is erased.
    for (const auto& [occ, path] : tree_paths())
        if (!under_any(path, shown)) erased.push_back(path);
    set_erased_paths(s.view, erased);
}

// Brings the cursor back into range after steps are removed and never raises it. With cursor 2 and
// two steps left it becomes 1; with no steps left it becomes -1.
void clamp_cursor(tag_t sequence) {
    const Sequence& s = *sequences.find(sequence);
    const int last = static_cast<int>(s.steps.size()) - 1;
    if (s.cursor > last) sequences[sequence].cursor = last;
}

// Writes the row just when the cursor changes, but redraws in either case, so repeating a playback
// call refreshes the view.
void set_cursor(tag_t sequence, int cursor) {
    if (sequences.find(sequence)->cursor != cursor) sequences[sequence].cursor = cursor;
    show(sequence);
}

// Totals as the sums of the steps' values.
void add_to_totals(tag_t sequence, double time, double cost) {
    // Takes differences, not new values: a step going from 2 to 5 passes 3, and a deleted step
    // passes its values negated. New steps start at zero and need no call.
    Sequence& s = sequences[sequence];
    s.time += time;
    s.cost += cost;
}

// An empty list becomes a null pointer, with the count telling the caller so. Otherwise the block
// comes from SM_alloc and passes to the caller; nothing here keeps it.
unsigned int* sm_copy(const std::vector<tag_t>& v) {
    if (v.empty()) return nullptr;
    auto* out = static_cast<unsigned int*>(SM_alloc(v.size() * sizeof(unsigned int)));
    std::copy(v.begin(), v.end(), out);
    return out;
}

tag_t require_root(const host::Call& call, tag_t root) {
    if (root != kRoot) call.fail(HOST_ERR_BAD_ARGUMENT, "%u is no sequence module root", root);
    return root;
}

// ---- Part-file sections ----
//   "SEQS": a row per sequence: str name, str description, i32 increment,
//     f64 time, f64 cost, u32 the view's number, i32 cursor, u8 active,
//     u32 count and paths preassembled, the same ignored, u32 count and
//     the steps' numbers in order.
//   "SEQP": a row per step: u8 type, f64 time, f64 cost, 5 i32 data, path.
// A path: u32 count, u32 entity ids. The reader refuses names out of
// 1..132 characters or used twice, increments below 1, values that are not
// finite, cursors outside the steps, steps that no sequence holds or that
// two hold, and views that are no views.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

void write_path(pf::Writer& row, const OccPath& p) {
    row.u32(static_cast<std::uint32_t>(p.size()));
    for (std::uint32_t e : p) row.u32(e);
}
// Checks a count against the bytes left in the row before anything is allocated for it. With 20
// bytes left and entries of 4 bytes, 5 passes and 6 is refused. Dividing instead of multiplying
// avoids overflow on a huge count.
std::uint32_t count_in(pf::Reader& row, std::size_t bytes) {
    const std::uint32_t n = row.u32();
    if (n > row.left() / bytes) throw pf::FormatError("a sequence count beyond its row");
    return n;
}
OccPath read_path(pf::Reader& row) {
    OccPath p(count_in(row, 4));
    for (std::uint32_t& e : p) e = row.u32();
    // An empty path would mean the root, which path_in_part also refuses for new steps and marks.
    if (p.empty()) throw pf::FormatError("a sequence names the root of the tree");
    return p;
}
void write_paths(pf::Writer& row, const std::vector<OccPath>& ps) {
    row.u32(static_cast<std::uint32_t>(ps.size()));
    for (const OccPath& p : ps) write_path(row, p);
}
std::vector<OccPath> read_paths(pf::Reader& row) {
    // 4 bytes is the least a path can take, namely its own count, so this bounds the number of
    // paths before read_path checks them one by one.
    std::vector<OccPath> out(count_in(row, 4));
    for (OccPath& p : out) p = read_path(row);
    return out;
}

void write_sequences(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    // Takes the objects being saved that have a table row and are still alive.
    for (tag_t t : ctx.objects)
        if (sequences.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Sequence& s = *sequences.find(t);
        row.str(s.name);
        row.str(s.description);
        row.i32(s.increment);
        row.f64(s.time);
        row.f64(s.cost);
        // A view that is gone or is not part of this save is written as kNone, which the reader
        // turns into a sequence without a view.
        row.u32(objects::is_alive(s.view) && ctx.written(s.view) ? ctx.index(s.view) : kNone);
        // Steps that are not being written have no number in the file, so they are dropped from
        // the list first.
        std::vector<tag_t> kept;
        for (tag_t st : s.steps)
            if (objects::is_alive(st) && ctx.written(st)) kept.push_back(st);
        // The cursor is fitted to the steps that are written, as the reader refuses one beyond
        // them. With cursor 2 and two steps kept, 1 is written; with none kept, -1.
        row.i32(std::min(s.cursor, static_cast<int>(kept.size()) - 1));
        row.u8(root_read().active == t ? 1 : 0);
        write_paths(row, s.preassembled);
        write_paths(row, s.ignored);
        row.u32(static_cast<std::uint32_t>(kept.size()));
        for (tag_t st : kept) row.u32(ctx.index(st));
    });
}

// Leaves out the step's back link, because the sequence rows already list their steps and the link
// can be rebuilt from them.
void write_steps(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (steps.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Step& s = *steps.find(t);
        row.u8(s.type);
        row.f64(s.time);
        row.f64(s.cost);
        for (int v : s.data) row.i32(v);
        write_path(row, s.path);
    });
}

void read_sequences(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows collect here and enter the table after read_rows returns, so a FormatError that ends
    // the reading leaves the table untouched by this section.
    std::vector<std::pair<tag_t, Sequence>> read;
    tag_t active = 0;
    // From the third term on the sizes follow the fields: 4 for the increment, 16 for time and
    // cost, 4 for the view, 4 for the cursor, 1 for the active flag and 12 for the counts of three
    // empty lists.
    pf::read_rows(in, ctx, {"assembly sequences", 8 + 8 + 4 + 16 + 4 + 4 + 1 + 12, false}, [&](tag_t t, pf::Reader& row) {
        if (!is_sequence_object(objects::require(t))) throw pf::FormatError("a sequence row of another object");
        Sequence s;
        s.name = row.str();
        if (s.name.empty() || s.name.size() > SEQ_MAX_NAME_CHARS) throw pf::FormatError("bad sequence name");
        // Compares with the rows read so far in this section, so the same name in another part is
        // no conflict.
        for (const auto& r : read)
            if (r.second.name == s.name) throw pf::FormatError("a sequence name used twice");
        s.description = row.str();
        s.increment = row.i32();
        s.time = row.f64();
        s.cost = row.f64();
        if (s.increment < 1 || !std::isfinite(s.time) || !std::isfinite(s.cost))
            throw pf::FormatError("bad sequence values");
        const std::uint32_t v = row.u32();
        if (v != kNone) {
            // 0 is refused without a lookup, since the writer marks an absent view with kNone and
            // not with 0.
            const objects::Object* o = v == 0 ? nullptr : objects::find(ctx.tag_of(v));
            if (!o || o->type != HOST_TYPE_VIEW) throw pf::FormatError("a sequence view that is no view");
            s.view = o->tag;
        }
        s.cursor = row.i32();
        const std::uint8_t a = row.u8();
        if (a > 1) throw pf::FormatError("bad active flag");
        // Kept aside until the rows are in the table. Should several rows carry the flag, the last
        // one wins.
        if (a == 1) active = t;
        s.preassembled = read_paths(row);
        s.ignored = read_paths(row);
        const std::uint32_t n = count_in(row, 4);
        for (std::uint32_t i = 0; i < n; ++i) {
            const objects::Object* o = objects::find(ctx.tag_of(row.u32()));
            if (!o || !is_step_object(*o)) throw pf::FormatError("a sequence holds no step");
            s.steps.push_back(o->tag);
        }
        // The cursor precedes the steps in the row, so it can be checked only now. -1 is valid
        // even for a sequence without steps.
        if (s.cursor < -1 || s.cursor >= static_cast<int>(n)) throw pf::FormatError("a cursor outside the steps");
        read.emplace_back(t, std::move(s));
    });
    for (auto& [t, s] : read) sequences[t] = std::move(s);
    // A part without an active sequence leaves the present choice alone.
    if (active != 0) root_write().active = active;
    // Runs after the sections because it needs the rows of both tables. It returns a text when the
    // sequences and steps do not fit together, and null when they do.
    ctx.after_sections([part = ctx.part]() -> const char* {
        std::vector<tag_t> held;
        for (tag_t sq : sequences_of(part))
            for (tag_t st : sequences.find(sq)->steps) {
                // A step in two lists, or twice in one, would have no single owner or position, so
                // held gathers the steps of the part's sequences and a repeat is refused.
                if (!steps.find(st) || std::find(held.begin(), held.end(), st) != held.end())
                    return "a sequence step without its row or held twice";
                held.push_back(st);
                // Restores the back link that the step rows do not carry.
                if (steps.find(st)->sequence != sq) steps[st].sequence = sq;
            }
        // Needs its own walk, because sequences_of silently leaves out the very objects this looks
        // for.
        for (tag_t t = objects::next_of_part(part, 0, is_sequence_object); t != 0;
             t = objects::next_of_part(part, t, is_sequence_object))
            if (!sequences.find(t)) return "an assembly sequence without its row";
        // The opposite direction of the first check: a step object of the part that was not met in
        // a list has no owner.
        for (tag_t t = objects::next_of_part(part, 0, is_step_object); t != 0;
             t = objects::next_of_part(part, t, is_step_object))
            if (std::find(held.begin(), held.end(), t) == held.end()) return "a step that no sequence holds";
        return nullptr;
    });
}

void read_steps(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Step>> read;
    // The last four terms follow the fields: 1 for the type, 16 for time and cost, 20 for five
    // data values and 8 for the shortest path, a count and one id.
    pf::read_rows(in, ctx, {"assembly sequence steps", 8 + 1 + 16 + 20 + 8, false}, [&](tag_t t, pf::Reader& row) {
        if (!is_step_object(objects::require(t))) throw pf::FormatError("a step row of another object");
        Step s;
        s.type = row.u8();
        s.time = row.f64();
        s.cost = row.f64();
        if (s.type > 1 || !std::isfinite(s.time) || !std::isfinite(s.cost)) throw pf::FormatError("bad step values");
        for (int& v : s.data) v = row.i32();
        s.path = read_path(row);
        read.emplace_back(t, std::move(s));
    });
    // The sequence link is still 0 here.
    for (auto& [t, s] : read) steps[t] = std::move(s);
}

const bool sections_registered =
    (pf::register_section({{'S', 'E', 'Q', 'S'}, write_sequences, read_sequences}),
     pf::register_section({{'S', 'E', 'Q', 'P'}, write_steps, read_steps}), true);

}  // namespace
}  // namespace host::assembly

namespace hs = host::assembly;
using host::assembly::OccPath;
using sq_tag = unsigned int;

extern "C" {

unsigned int SEQ_create_sequence(unsigned int part, const char* name, int flag, int* status) {
    auto call = HOST_ENTRY_TEXT(name, part, flag);
    int scripted;
    // A scripted status ends the call before the arguments are checked, so the status pointer has
    // to be tested for null here.
    if (call.status(scripted)) {
        if (status) *status = scripted;
        return 0;
    }
    call.need(status, "the status");
    if (call.live(part).cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part", part);
    hs::require_name(call, name);
    hs::require_flag(call, flag, 0);
    // A name already taken in this part is an ordinary answer through status with tag 0, not a
    // failed call.
    if (hs::name_used(part, name, 0)) {
        *status = SEQ_ERR_NAME_IN_USE;
        return 0;
    }
    const sq_tag t = host::objects::create({.cls = hs::kSequenceClass, .type = 0, .subtype = 0, .part = part, .name = {}});
    hs::Sequence s;
    s.name = name;
    s.view = host::layout::make_model_view(part, hs::kSequenceViewType);
    // The row must be in the table before show(), which dereferences it without a test.
    hs::sequences[t] = std::move(s);
    // With no steps and no marks yet, this erases all occurrences below the root in the new view,
    // provided the part's tree is the one displayed.
    hs::show(t);
    *status = 0;
    return t;
}

void OCC_ask_sequences(unsigned int part, int* count, unsigned int** sequences) {
    auto call = HOST_ENTRY(part, count, sequences);
    call.need(count, "the count");
    call.need(sequences, "the array");
    if (call.live(part).cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part", part);
    const std::vector<sq_tag> all = hs::sequences_of(part);
    *count = static_cast<int>(all.size());
    *sequences = hs::sm_copy(all);
}

int SEQ_is_sequence_name_unique(unsigned int part, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, part);
    if (int scripted; call.status(scripted)) return scripted;
    call.live(part);
    call.need(name, "the name");
    // No tag is excepted, so a sequence's own present name also counts as taken.
    return hs::name_used(part, name, 0) ? 0 : 1;
}

void SEQ_delete_sequence(unsigned int sequence) {
    auto call = HOST_ENTRY(sequence);
    // A copy, so that the step list and the view tag stay readable while the objects are destroyed
    // below.
    const hs::Sequence s = hs::require_sequence(call, sequence);
    for (sq_tag st : s.steps)
        if (host::objects::is_alive(st)) host::objects::destroy(st);
    if (host::objects::is_alive(s.view)) host::entity::destroy_with_dependents(s.view);
    // Clears the active choice before the object goes, so the root does not keep the tag of a
    // deleted sequence.
    if (hs::root_read().active == sequence) hs::root_write().active = 0;
    host::objects::destroy(sequence);
}

const char* SEQ_sequence_ask_name(unsigned int sequence) {
    auto call = HOST_ENTRY(sequence);
    // The pointer leads into the stored string, not to a copy, so a caller must not use it after
    // the name changes or the sequence is deleted.
    return hs::require_sequence(call, sequence).name.c_str();
}

const char* SEQ_sequence_ask_description(unsigned int sequence) {
    auto call = HOST_ENTRY(sequence);
    return hs::require_sequence(call, sequence).description.c_str();
}

void SEQ_sequence_set_name(unsigned int sequence, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, sequence);
    hs::require_sequence(call, sequence);
    hs::require_name(call, name);
    hs::sequences[sequence].name = name;
}

void SEQ_sequence_set_description(unsigned int sequence, const char* text) {
    auto call = HOST_ENTRY_TEXT(text, sequence);
    hs::require_sequence(call, sequence);
    // Unlike a name, a description may be empty and has no length limit.
    call.need(text, "the description");
    hs::sequences[sequence].description = text;
}

int SEQ_sequence_ask_increment(unsigned int sequence) {
    auto call = HOST_ENTRY(sequence);
    return hs::require_sequence(call, sequence).increment;
}

void SEQ_sequence_set_increment(unsigned int sequence, int increment) {
    auto call = HOST_ENTRY(sequence, increment);
    hs::require_sequence(call, sequence);
    // An increment of 0 or less would give steps equal or falling numbers. Existing steps need no
    // update, since their numbers are computed on request.
    if (increment < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "step increment %d", increment);
    hs::sequences[sequence].increment = increment;
}

double SEQ_sequence_ask_time(unsigned int sequence) {
    auto call = HOST_ENTRY(sequence);
    return hs::require_sequence(call, sequence).time;
}

double SEQ_sequence_ask_cost(unsigned int sequence) {
    auto call = HOST_ENTRY(sequence);
    return hs::require_sequence(call, sequence).cost;
}

void SEQ_sequence_ask_steps(unsigned int sequence, int* count, unsigned int** steps) {
    auto call = HOST_ENTRY(sequence, count, steps);
    call.need(count, "the count");
    call.need(steps, "the array");
    const hs::Sequence& s = hs::require_sequence(call, sequence);
    *count = static_cast<int>(s.steps.size());
    *steps = hs::sm_copy(s.steps);
}

unsigned int SEQ_sequence_ask_step_at(unsigned int sequence, int index) {
    auto call = HOST_ENTRY(sequence, index);
    const hs::Sequence& s = hs::require_sequence(call, sequence);
    // The index counts from 0, unlike the step number, which starts at one increment.
    if (index < 0 || index >= static_cast<int>(s.steps.size()))
        call.fail(HOST_ERR_BAD_ARGUMENT, "no step at index %d", index);
    return s.steps[static_cast<std::size_t>(index)];
}

void SEQ_sequence_ask_unprocessed(unsigned int sequence, int* count, unsigned int** part_occurrences) {
    auto call = HOST_ENTRY(sequence, count, part_occurrences);
    call.need(count, "the count");
    call.need(part_occurrences, "the array");
    const hs::Sequence& s = hs::require_sequence(call, sequence);
    std::vector<sq_tag> out;
    host::assembly::detail::refresh_tree();
    // With another part's tree displayed the answer is a count of 0 and a null array.
    if (host::assembly::detail::session().root_part == host::objects::require(sequence).part) {
        std::vector<OccPath> held;
        for (sq_tag st : s.steps)
            if (const hs::Step* x = hs::steps.find(st)) held.push_back(x->path);
        // Steps match by exact path and marks by prefix. A step on {4} leaves {4, 7} in the
        // answer, while a mark on {4} takes both out.
        for (const auto& [occ, path] : hs::tree_paths())
            if (std::find(held.begin(), held.end(), path) == held.end() && !hs::under_any(path, s.preassembled) &&
                !hs::under_any(path, s.ignored))
                out.push_back(occ);
    }
    *count = static_cast<int>(out.size());
    *part_occurrences = hs::sm_copy(out);
}

int SEQ_sequence_mark(unsigned int sequence, unsigned int part_occurrence, int ignored, int on) {
    auto call = HOST_ENTRY(sequence, part_occurrence, ignored, on);
    if (int scripted; call.status(scripted)) return scripted;
    hs::require_sequence(call, sequence);
    OccPath path;
    if (!hs::path_in_part(call, sequence, part_occurrence, path)) return SEQ_ERR_OTHER_PART;
    // Looks at the marks through the read-only row first, so a request that changes nothing
    // returns without a write or a redraw.
    const std::vector<OccPath>& now =
        ignored ? hs::sequences.find(sequence)->ignored : hs::sequences.find(sequence)->preassembled;
    // Exact match: an occurrence beneath a marked one does not count as marked itself and can get
    // its own mark.
    const bool has = std::find(now.begin(), now.end(), path) != now.end();
    if (has == (on != 0)) return 0;
    hs::Sequence& s = hs::sequences[sequence];
    std::vector<OccPath>& marks = ignored ? s.ignored : s.preassembled;
    if (on)
        marks.push_back(path);
    else
        std::erase(marks, path);
    hs::show(sequence);
    return 0;
}

int SEQ_sequence_is_marked(unsigned int sequence, unsigned int part_occurrence, int ignored) {
    auto call = HOST_ENTRY(sequence, part_occurrence, ignored);
    if (int scripted; call.status(scripted)) return scripted;
    const hs::Sequence& s = hs::require_sequence(call, sequence);
    OccPath path;
    // The root, or an occurrence while another part's tree is displayed, is answered as unmarked
    // and not as an error, unlike in SEQ_sequence_mark.
    if (!hs::path_in_part(call, sequence, part_occurrence, path)) return 0;
    const std::vector<OccPath>& marks = ignored ? s.ignored : s.preassembled;
    return std::find(marks.begin(), marks.end(), path) != marks.end() ? 1 : 0;
}

unsigned int SEQ_sequence_ask_view(unsigned int sequence) {
    auto call = HOST_ENTRY(sequence);
    return hs::require_sequence(call, sequence).view;
}

int SEQ_is_a_sequence_view(unsigned int view) {
    auto call = HOST_ENTRY(view);
    if (int scripted; call.status(scripted)) return scripted;
    const host::objects::Object& o = call.live(view);
    if (o.type != HOST_TYPE_VIEW) return 0;
    // A view carries no link to its sequence, so the sequences of the view's own part are searched
    // for it.
    for (sq_tag s : hs::sequences_of(o.part))
        if (hs::sequences.find(s)->view == view) return 1;
    return 0;
}

unsigned int SEQ_create_step(unsigned int sequence, unsigned int part_occurrence, unsigned char type,
                             const int data[5], unsigned int after, int flag, int* status) {
    auto call = HOST_ENTRY(sequence, part_occurrence, type, after);
    int scripted;
    if (call.status(scripted)) {
        if (status) *status = scripted;
        return 0;
    }
    call.need(status, "the status");
    call.need(data, "the step data");
    hs::require_sequence(call, sequence);
    if (type > 1) call.fail(HOST_ERR_BAD_ARGUMENT, "step type %d", type);
    hs::require_flag(call, flag, 1);
    // Without a step to follow, the new one goes to the end.
    std::size_t at = hs::sequences.find(sequence)->steps.size();
    if (after != 0) {
        const hs::Step& a = hs::require_step(call, after);
        if (a.sequence != sequence) call.fail(HOST_ERR_BAD_ARGUMENT, "step %u is of another sequence", after);
        const auto& list = hs::sequences.find(sequence)->steps;
        // Gives the place just behind after: in {A, B, C} with after = A it is 0 + 1, so the list
        // becomes {A, new, B, C}. It relies on a step being in the list of the sequence its link
        // names, which the test above has compared.
        at = static_cast<std::size_t>(std::find(list.begin(), list.end(), after) - list.begin()) + 1;
    }
    OccPath path;
    // Checked before the object is created, so a refusal leaves no step behind.
    if (!hs::path_in_part(call, sequence, part_occurrence, path)) {
        *status = SEQ_ERR_OTHER_PART;
        return 0;
    }
    const sq_tag t = host::objects::create(
        {.cls = hs::kStepClass, .type = 0, .subtype = 0, .part = host::objects::require(sequence).part, .name = {}});
    // Time and cost start at zero, which is why the sequence's totals need no change here.
    hs::Step st;
    st.type = type;
    std::copy(data, data + 5, st.data);
    st.sequence = sequence;
    st.path = std::move(path);
    hs::steps[t] = std::move(st);
    auto& list = hs::sequences[sequence].steps;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), t);
    hs::show(sequence);
    *status = 0;
    return t;
}

void SEQ_set_step_time(unsigned int step, double time) {
    auto call = HOST_ENTRY(step, time);
    const hs::Step& s = hs::require_step(call, step);
    hs::require_finite(call, time, "time");
    // Must come before the step is written, while s.time still holds the old value. Going from 4
    // to 6 adds 2 to the total; in the other order the difference would be 0.
    hs::add_to_totals(s.sequence, time - s.time, 0.0);
    hs::steps[step].time = time;
}

void SEQ_set_step_cost(unsigned int step, double cost) {
    auto call = HOST_ENTRY(step, cost);
    const hs::Step& s = hs::require_step(call, step);
    hs::require_finite(call, cost, "cost");
    // Same order as for the time: the total takes the difference while the old cost is still in
    // place.
    hs::add_to_totals(s.sequence, 0.0, cost - s.cost);
    hs::steps[step].cost = cost;
}

void SEQ_move_step(unsigned int step, unsigned int to) {
    auto call = HOST_ENTRY(step, to);
    const sq_tag seq = hs::require_step(call, step).sequence;
    if (hs::require_step(call, to).sequence != seq) call.fail(HOST_ERR_BAD_ARGUMENT, "steps of two sequences");
    hs::require_sequence(call, seq);
    // Works on a copy, so that the result can be compared with the stored list.
    std::vector<sq_tag> list = hs::sequences.find(seq)->steps;
    // Taken before the step is removed, so the step ends at the index that to had. In {A, B, C,
    // D}, moving A to C gives {B, C, A, D}, behind C, and moving D to B gives {A, D, B, C}, ahead
    // of B.
    const auto to_at = std::find(list.begin(), list.end(), to) - list.begin();
    std::erase(list, step);
    list.insert(list.begin() + to_at, step);
    // Moving a step onto itself rebuilds the same list, and then nothing is written or redrawn.
    if (list == hs::sequences.find(seq)->steps) return;
    hs::sequences[seq].steps = std::move(list);
    hs::show(seq);
}

void SEQ_delete_step(unsigned int sequence, unsigned int step) {
    auto call = HOST_ENTRY(sequence, step);
    hs::require_sequence(call, sequence);
    const hs::Step& s = hs::require_step(call, step);
    if (s.sequence != sequence) call.fail(HOST_ERR_BAD_ARGUMENT, "step %u is of another sequence", step);
    // Uses the step's values while it still exists, so it has to precede the destroy.
    hs::add_to_totals(sequence, -s.time, -s.cost);
    std::erase(hs::sequences[sequence].steps, step);
    host::objects::destroy(step);
    // The list is shorter now, so the cursor is brought into range before the view is worked out
    // from it.
    hs::clamp_cursor(sequence);
    hs::show(sequence);
}

unsigned char SEQ_step_ask_type(unsigned int step) {
    auto call = HOST_ENTRY(step);
    if (int scripted; call.status(scripted)) return static_cast<unsigned char>(scripted);
    return hs::require_step(call, step).type;
}

double SEQ_step_ask_time(unsigned int step) {
    auto call = HOST_ENTRY(step);
    return hs::require_step(call, step).time;
}

double SEQ_step_ask_cost(unsigned int step) {
    auto call = HOST_ENTRY(step);
    return hs::require_step(call, step).cost;
}

int SEQ_step_ask_number(unsigned int step) {
    auto call = HOST_ENTRY(step);
    const hs::Step& s = hs::require_step(call, step);
    const hs::Sequence& q = hs::require_sequence(call, s.sequence);
    const auto at = std::find(q.steps.begin(), q.steps.end(), step) - q.steps.begin();
    // Computed from the present position: the third step with increment 10 is number 30. Moving,
    // adding or deleting steps therefore renumbers those behind.
    return q.increment * static_cast<int>(at + 1);
}

unsigned int SEQ_step_ask_sequence(unsigned int step) {
    auto call = HOST_ENTRY(step);
    const sq_tag s = hs::require_step(call, step).sequence;
    // Answers 0 rather than a dead tag when the sequence is gone.
    return host::objects::is_alive(s) ? s : 0;
}

void SEQ_step_ask_data(unsigned int step, int data[5]) {
    auto call = HOST_ENTRY(step, data);
    call.need(data, "the data");
    const hs::Step& s = hs::require_step(call, step);
    std::copy(s.data, s.data + 5, data);
}

unsigned int SEQ_step_ask_part_occ(unsigned int step, unsigned int explosion) {
    auto call = HOST_ENTRY(step, explosion);
    const hs::Step& s = hs::require_step(call, step);
    host::assembly::detail::refresh_tree();
    // The stored path can be resolved only in the tree of the step's own part, so with another
    // tree displayed the answer is 0.
    if (host::assembly::detail::session().root_part != host::objects::require(step).part) return 0;
    const sq_tag occ = host::assembly::occurrence_of_path(s.path);
    // Without an explosion the plain occurrence is the answer; a path that leads nowhere gives 0
    // in either case.
    if (occ == 0 || explosion == 0) return occ;
    return OCC_ask_shadow_part_occ(explosion, occ);
}

void SEQ_ask_steps_of_component(unsigned int sequence, unsigned int part_occurrence, int n_types,
                                const unsigned char* types, int* count, unsigned int** steps) {
    auto call = HOST_ENTRY(sequence, part_occurrence, n_types, types);
    call.need(count, "the count");
    call.need(steps, "the array");
    // A null types array is accepted with a count of 0. The type search then has an empty range,
    // no step matches and the answer is empty.
    if (n_types < 0 || (n_types > 0 && !types)) call.fail(HOST_ERR_BAD_ARGUMENT, "%d step types", n_types);
    const hs::Sequence& q = hs::require_sequence(call, sequence);
    OccPath path;
    std::vector<sq_tag> out;
    if (hs::path_in_part(call, sequence, part_occurrence, path))
        for (sq_tag st : q.steps) {
            const hs::Step* s = hs::steps.find(st);
            // Finds steps on exactly this occurrence, not on its parents or children, and keeps
            // them in playback order.
            if (s && s->path == path && std::find(types, types + n_types, s->type) != types + n_types)
                out.push_back(st);
        }
    *count = static_cast<int>(out.size());
    *steps = hs::sm_copy(out);
}

void SEQ_playback_stepforward(unsigned int sequence) {
    auto call = HOST_ENTRY(sequence);
    const hs::Sequence& s = hs::require_sequence(call, sequence);
    // Stops at the last step: with three steps and cursor 2, min(3, 2) stays 2. Without steps it
    // is min(0, -1), so the cursor stays -1.
    hs::set_cursor(sequence, std::min(s.cursor + 1, static_cast<int>(s.steps.size()) - 1));
}

void SEQ_playback_stepreverse(unsigned int sequence) {
    auto call = HOST_ENTRY(sequence);
    const hs::Sequence& s = hs::require_sequence(call, sequence);
    // Stops at -1, where no step is shown.
    hs::set_cursor(sequence, std::max(s.cursor - 1, -1));
}

void SEQ_playback_play(unsigned int sequence, int flag) {
    auto call = HOST_ENTRY(sequence, flag);
    const hs::Sequence& s = hs::require_sequence(call, sequence);
    hs::require_flag(call, flag, 0);
    // Jumps straight to the last step with a single redraw; without steps the cursor becomes -1.
    hs::set_cursor(sequence, static_cast<int>(s.steps.size()) - 1);
}

void SEQ_playback_reverseplay(unsigned int sequence, int flag) {
    auto call = HOST_ENTRY(sequence, flag);
    hs::require_sequence(call, sequence);
    hs::require_flag(call, flag, 0);
    hs::set_cursor(sequence, -1);
}

int SEQ_sequence_ask_current_index(unsigned int sequence) {
    auto call = HOST_ENTRY(sequence);
    if (int scripted; call.status(scripted)) return scripted;
    return hs::require_sequence(call, sequence).cursor;
}

void SEQ_sequence_set_current_step(unsigned int sequence, unsigned int step) {
    auto call = HOST_ENTRY(sequence, step);
    const hs::Sequence& s = hs::require_sequence(call, sequence);
    hs::require_step(call, step);
    const auto at = std::find(s.steps.begin(), s.steps.end(), step) - s.steps.begin();
    // Membership is tested through the list, since the index found there becomes the cursor.
    if (at == static_cast<std::ptrdiff_t>(s.steps.size()))
        call.fail(HOST_ERR_BAD_ARGUMENT, "step %u is of another sequence", step);
    hs::set_cursor(sequence, static_cast<int>(at));
}

unsigned int SEQ__ask_module_root(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    return hs::kRoot;
}

void SEQ_root_activate(unsigned int root, unsigned int sequence, int flag) {
    auto call = HOST_ENTRY(root, sequence, flag);
    hs::require_root(call, root);
    hs::require_sequence(call, sequence);
    hs::require_flag(call, flag, 0);
    if (hs::root_read().active != sequence) hs::root_write().active = sequence;
}

unsigned int SEQ_root_ask_active(unsigned int root, int flag) {
    auto call = HOST_ENTRY(root, flag);
    hs::require_root(call, root);
    hs::require_flag(call, flag, 0);
    const sq_tag a = hs::root_read().active;
    // Answers 0 for a choice whose object is dead or has no row, so the caller does not get a
    // stale tag.
    return a != 0 && host::objects::is_alive(a) && hs::sequences.find(a) ? a : 0;
}

}  // extern "C"
