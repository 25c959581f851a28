// Face and tolerance indices, callout rules and strings and the process-wide
// tolerancing settings (tolerance_indices.h), and the part file's section
// "TOLN".
//
// The numbers live in maps of the model (rolled back by undo through the
// journal's step-back records): per part its next numbers, the objects by
// number, the faces by number, the features that took each face and its
// callout rules; and the number of each numbered object and face. Entries of
// objects that die stay (their numbers are never given again); the queries
// pass over dead objects.
//
// Section "TOLN" (written when the part numbered anything or set rules):
//   i32 next face index, i32 next tolerance index, u8 rules present and the
//   four rules (u8 each), then three lists, each a u32 count and rows:
//   faces (u32 object number, i32 geometry index), numbered objects (u32
//   object number, i32 tolerance index), users (u32 face number, u32
//   feature number). Dead objects and objects not written with the part are
//   left out. The reader refuses a number out of 1 to next - 1, a number or
//   object twice, an object of another class and rules other than 0 or 1.
#include "host/apps/tolerancing/tolerance_indices.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/apps/annotation/symbols.h"
#include "host/apps/tolerancing/tolerance_datums.h"
#include "host/apps/tolerancing/tolerance_keywords.h"
#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/release_all.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

namespace host::tolerancing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using host::Call;

constexpr TOL_FEAT_callout_rules_t kDefaultRules = TOL_FEAT_DEFAULT_CALLOUT_RULES;

// A part gets an entry only when something in it is numbered or its rules are set. Numbers start
// at 1, so 0 is free to mean "no number" in the lookups. Each number in face_of and object_of
// stays below its next counter, a range the reader of the section checks again.
struct PartNumbers {
    int next_face = 1;
    int next_tol = 1;
    std::unordered_map<int, tag_t> face_of;               // geometry index -> face
    std::unordered_map<int, tag_t> object_of;             // tolerance index -> object
    std::unordered_map<tag_t, std::vector<tag_t>> users;  // face -> features that took it
    // Empty while the part follows kDefaultRules; an empty value and a stored copy of the defaults
    // answer alike but save differently.
    std::optional<TOL_FEAT_callout_rules_t> rules;
};

// The two index maps are the reverse of the per-part maps: object to number here, number to object
// in PartNumbers. Whatever adds or removes an entry on one side must do so on the other, in the
// undo step too.
struct State {
    std::unordered_map<tag_t, PartNumbers> parts;
    std::unordered_map<tag_t, int> face_index;
    std::unordered_map<tag_t, int> tol_index;
};

State& state() {
    // Allocated once and never deleted, so the maps can still be reached while other static
    // objects are being destroyed at exit.
    static State* s = new State;
    return *s;
}

class Component final : public ModelComponent {
public:
    const char* name() const override { return "tolerancing indices"; }
    // Assigns a fresh State to the same object, so a reference from state() stays good, but
    // references to rows inside it do not.
    void reset() override { state() = State{}; }
};
// Runs during static initialization of this file; the constant exists only to carry the
// registration.
const bool component_registered = [] {
    static Component c;
    register_model_component(&c);
    return true;
}();

using journal::on_undo;

// The part's numbers to change (made when missing, taken away again by undo).
PartNumbers& numbers_to_edit(tag_t part) {
    State& s = state();
    // References to the values of an unordered_map survive a rehash, so the returned row stays
    // good while other parts are added.
    auto [it, made] = s.parts.try_emplace(part);
    // Registered before the caller's own undo step. The callers' steps index parts[part], which
    // would make an erased entry anew, so this one has to run after them: undo goes newest first.
    if (made) on_undo([part] { state().parts.erase(part); });
    return it->second;
}

// For queries: a part without numbers gives nullptr and no entry is made, so asking never causes a
// section to be written.
const PartNumbers* numbers_of(tag_t part) {
    const auto it = state().parts.find(part);
    return it == state().parts.end() ? nullptr : &it->second;
}

// Answers 0 for an object without a number, which cannot clash with a real one since they start at
// 1.
int number_of(const std::unordered_map<tag_t, int>& map, tag_t t) {
    const auto it = map.find(t);
    return it == map.end() ? 0 : it->second;
}

// A face keeps its first number, so a second call changes nothing and records no undo. With
// next_face at 5 the face becomes 5 and next_face 6; undo removes 5 from both maps and puts
// next_face back to 5.
void give_face_index(tag_t part, tag_t face) {
    if (state().face_index.count(face)) return;
    PartNumbers& p = numbers_to_edit(part);
    const int n = p.next_face++;
    p.face_of[n] = face;
    state().face_index[face] = n;
    on_undo([part, face, n] {
        State& s = state();
        s.face_index.erase(face);
        PartNumbers& q = s.parts[part];
        q.face_of.erase(n);
        // Putting the counter back is right only because steps run newest first: by now any higher
        // number has been undone already.
        q.next_face = n;
    });
}

// A feature answers its number only while it has a size, a depth or a dimension. Without these the
// number stays stored but answered_index gives 0, and it shows again if one of them comes back.
bool is_index_feature(const Feature& f) { return f.size || f.depth || f.dimension; }

bool is_symbol_attribute(tag_t t) { return objects::is_alive(t) && objects::require(t).cls == SMSP_ATT_ask_class(); }

// The number an object answers: an index object's, else 0.
int answered_index(tag_t t) {
    // The maps keep entries of dead objects, so the stored number is not the answer yet: the
    // object must be alive and still of a kind that shows an index.
    const int n = number_of(state().tol_index, t);
    if (n == 0 || !objects::is_alive(t)) return 0;
    if (const Feature* f = feature_row(t)) return is_index_feature(*f) ? n : 0;
    // The conditional binds last: a feature control frame or a symbol attribute answers n,
    // anything else 0.
    return fcf_row(t) || is_symbol_attribute(t) ? n : 0;
}

// The part of a model argument: a part (its tolerance model), 0 the work part.
tag_t model_part(const Call& call, tag_t model) {
    // Only 0 stands for the work part; any other tag must be a live part, so callers can use the
    // result as a key without further checks.
    if (model == 0) {
        const tag_t work = CONTEXT_ask_work_part();
        if (work == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%s", "there is no work part");
        return work;
    }
    if (call.live(model).cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a part", model);
    return model;
}

void need_face(const Call& call, tag_t face) {
    // The tag must be alive before the solid is asked about it, so a dead tag and a live object
    // that is no face fail differently.
    call.live(face);
    if (!ES_solid_is_a_face(face)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a face", face);
}

// The copy is host memory that passes to the caller; FCF_free_callout_data gives such strings back
// with SM_free.
char* transient_string(const std::string& s) { return SM_string_copy(s.c_str()); }

// The users lists record which features once took a face and are not pruned when a feature's faces
// change. This checks the feature's present faces, so a stale entry in users is passed over.
bool uses_face(tag_t feature, tag_t face) {
    const Feature* f = feature_row(feature);
    return f && objects::is_alive(face) && std::find(f->faces.begin(), f->faces.end(), face) != f->faces.end();
}

// ---- callout strings --------------------------------------------------------

TOL_FEAT_callout_rules_t rules_of(tag_t part) {
    // Does not distinguish a part with no entry from one whose rules were reset: both follow the
    // defaults.
    const PartNumbers* p = numbers_of(part);
    return p && p->rules ? *p->rules : kDefaultRules;
}

std::string number_text(double v, int places, bool sign) {
    char buf[64];
    // Places are held to 0 to 12, and snprintf cuts a text longer than the buffer instead of
    // running over it. For example 0.25 with 3 places gives "+0.250" with the sign and "0.250"
    // without.
    std::snprintf(buf, sizeof buf, sign ? "%+.*f" : "%.*f", std::clamp(places, 0, 12), v);
    return buf;
}

// A value in the part's units.
std::string value_text(tag_t part, const TOL_value_t& v, bool sign) {
    // A value holds an inch and a millimetre group, each with its own number of decimal places, so
    // the group is picked whole and nothing is converted here.
    const TOL_value_group_t& g = TOL_ask_part_units(part) == TOL_UNITS_INCH ? v.inch : v.mm;
    return number_text(g.value, g.decimal_places, sign);
}

// A release of host data run on every way out: by now() on the normal way,
// so that its failure raises there; by the destructor on an error's way,
// where a failure is passed over (the error on its way is the one told).
class Release {
public:
    // Build it right after the data it releases has been obtained, and declare it after the
    // variables it refers to, so that its destructor runs while they still exist.
    explicit Release(std::function<void()> f) : f_(std::move(f)) {}
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;
    ~Release() {
        if (!done_) try {
                f_();
            } catch (...) {
            }
    }
    void now() {
        // Set before the call: if the release raises, the destructor then runs with done_ set and
        // does not release the same data a second time.
        done_ = true;
        f_();
    }

private:
    std::function<void()> f_;
    bool done_ = false;
};

std::string utf8(TEXT_p_t text) {
    char* s = TEXT_to_utf8(text);
    Release r([s] { SM_free(s); });
    // The copy must be made before now() gives the host string back. A null string becomes an
    // empty one.
    std::string out = s ? s : "";
    r.now();
    return out;
}

std::string keyword_text(tag_t part, int keyword) {
    TEXT_p_t t = TOL_FEAT_ask_keyword_text(TOL_FEAT_ask_part_keyword_table(part), keyword);
    // Two guards nest here: this one holds the host text while utf8() holds and releases the
    // string converted from it.
    Release r([t] { TEXT_free(t); });
    std::string out = utf8(t);
    r.now();
    return out;
}

void add_keywords(std::string& out, tag_t part, const std::vector<int>& keywords) {
    // Each keyword brings its own leading space, so the list can be added to any text and an empty
    // list leaves it unchanged.
    for (int k : keywords) out += " " + keyword_text(part, k);
}

// Asks lines of appended text at a location (count, lines).
using AskLines = std::function<void(int, int*, TEXT_p_t**)>;

// The lines at the location joined by spaces.
std::string joined(const AskLines& ask, int location) {
    int count = 0;
    TEXT_p_t* lines = nullptr;
    // The array and the lines in it belong to this function once the call returns. If the call
    // itself raises, no guard exists yet and nothing is released here.
    ask(location, &count, &lines);
    Release r([count, lines] {
        host::ReleaseAll all;
        // The lines go first and the array last, since the line pointers are read out of the
        // array. The failure is raised only after all releases have been run.
        for (int i = 0; i < count; ++i) all.run([&] { TEXT_free(lines[i]); });
        all.run([&] { SM_free(lines); });
        all.raise();
    });
    std::string out;
    for (int i = 0; i < count; ++i) {
        // The space is added only once there is text before it, so the result never starts with a
        // separator.
        if (!out.empty()) out += " ";
        out += utf8(lines[i]);
    }
    r.now();
    return out;
}

// The appended text before (location 1) and after (2) around the text.
std::string with_appended(std::string text, const AskLines& ask) {
    // An empty side adds no space. With "2X" before and "TYP" after, "SIZE" becomes "2X SIZE TYP".
    const std::string b = joined(ask, 1), a = joined(ask, 2);
    if (!b.empty()) text = b + " " + text;
    if (!a.empty()) text += " " + a;
    return text;
}

// Codes other than these four give nullptr, which with_modifier takes as nothing to show.
const char* material_letter(int code) {
    switch (code) {
        case 16: return "M";
        case 17: return "L";
        case 18: return "S";
        case 22: return "P";
        default: return nullptr;
    }
}

std::string with_modifier(std::string text, int code, const TOL_FEAT_callout_rules_t& rules) {
    // With modifiers shown, "0.1" and code 16 give "0.1 (M)". With them hidden, or for a code
    // without a letter, the text comes back unchanged.
    if (rules.show_modifiers)
        if (const char* m = material_letter(code)) text += std::string(" (") + m + ")";
    return text;
}

std::string datum_label(tag_t datum) {
    char* label = TOL_FEAT_ask_datum_label(datum);
    Release r([label] { SM_free(label); });
    // A null label is read as an empty one, so the callers can join it to other text without a
    // test.
    std::string out = label ? label : "";
    r.now();
    return out;
}

// Indexed by the characteristic less FCF_MIN_CHARACTERISTIC, so the order must follow the
// characteristic codes. A new characteristic needs its name at the matching place, or the frames
// after it are labelled wrongly.
constexpr const char* kCharacteristics[] = {"STRAIGHTNESS",    "FLATNESS",        "CIRCULARITY",   "CYLINDRICITY",
                                            "LINE PROFILE",    "SURFACE PROFILE", "ANGULARITY",    "PERPENDICULARITY",
                                            "PARALLELISM",     "POSITION",        "CONCENTRICITY", "SYMMETRY",
                                            "CIRCULAR RUNOUT", "TOTAL RUNOUT"};

// The datum references a frame's datum reference frame keeps.
std::vector<const Reference*> references_of(tag_t drf) {
    // The result points into the stored rows and owns nothing: use it before any row is changed or
    // removed.
    std::vector<const Reference*> out;
    const Drf* d = drf_row(drf);
    if (!d) return out;
    int keep = 3;
    if (d->composite) {
        // A composite reference frame holds no references of its own for this purpose: it takes
        // the first few of its base, as many as kept_references allows for its count. Only one
        // step to the base is made.
        keep = kept_references(d->count);
        d = drf_row(d->base);
        if (!d) return out;
    }
    for (int i = 0; i < keep; ++i)
        if (d->references[i].datum != 0 && datum_row(d->references[i].datum)) out.push_back(&d->references[i]);
    return out;
}

std::string frame_string(tag_t part, const Fcf& row, const FCF_data_t& data, const FCF_frame_t& frame,
                         const TOL_FEAT_callout_rules_t& rules) {
    // The parts are joined by " | ". For example, a position frame with zone shape 6, value 0.1 at
    // one place and code 16, on datums A and B with code 16 on B, gives "POSITION | DIA 0.1 (M) |
    // A | B (M)". Keywords follow with a plain space, not a bar.
    std::string s = kCharacteristics[data.characteristic - FCF_MIN_CHARACTERISTIC];
    const FCF_zone_t& z = frame.zone;
    std::string zone = z.shape == 6 ? "DIA " : z.shape == 9 ? "SDIA " : "";
    zone += value_text(part, z.value, false);
    s += " | " + with_modifier(zone, z.material_modifier, rules);
    if (rules.show_datums)
        for (const Reference* r : references_of(frame.drf)) {
            std::string ref = datum_label(r->datum);
            // A reference can carry several modifiers; each adds its own bracketed letter, in the
            // stored order.
            for (int m : r->material_modifiers) ref = with_modifier(ref, m, rules);
            s += " | " + ref;
        }
    if (rules.show_keywords) add_keywords(s, part, row.keywords);
    return s;
}

std::vector<std::string> fcf_strings(tag_t fcf) {
    // The caller must have checked that the tag has a frame row: it is dereferenced here without a
    // test.
    const Fcf& row = *fcf_row(fcf);
    const tag_t part = objects::require(fcf).part;
    const TOL_FEAT_callout_rules_t rules = rules_of(part);
    FCF_data_t data{};
    FCF_ask_data(fcf, &data);
    // Holds the record by reference, so data must be declared before it. Both frames are read from
    // the record, and out has copies of all the text by the time now() releases it.
    Release release([&data] { FCF_free_data(&data); });
    std::vector<std::string> out{frame_string(part, row, data, data.first, rules)};
    // A frame with a second segment gives two strings. The keywords and the appended text belong
    // to the whole frame, so both strings carry them.
    if (data.second) out.push_back(frame_string(part, row, data, *data.second, rules));
    if (rules.show_appended_text)
        for (std::string& s : out)
            s = with_appended(s, [fcf](int at, int* n, TEXT_p_t** l) { FCF_ask_appended_text(fcf, at, n, l); });
    release.now();
    return out;
}

}  // namespace

// ---- the service's own calls --------------------------------------------------

void number_new_object(unsigned int object) {
    // Passes over 0, dead objects and objects that have a number, so calling it again for the same
    // object is harmless and keeps the first number.
    if (object == 0 || !objects::is_alive(object) || state().tol_index.count(object)) return;
    const tag_t part = objects::require(object).part;
    PartNumbers& p = numbers_to_edit(part);
    const int n = p.next_tol++;
    p.object_of[n] = object;
    state().tol_index[object] = n;
    // The same undo scheme as for faces: both maps lose the entry and the counter steps back, so
    // redoing the work gives the same number again.
    on_undo([part, object, n] {
        State& s = state();
        s.tol_index.erase(object);
        PartNumbers& q = s.parts[part];
        q.object_of.erase(n);
        q.next_tol = n;
    });
}

void note_feature_faces(unsigned int feature, const std::vector<unsigned int>& faces) {
    for (tag_t face : faces) {
        // A dead face is skipped without stopping the rest of the list.
        if (!objects::is_alive(face)) continue;
        // The face's own part numbers it.
        const tag_t part = objects::require(face).part;
        // The face gets its number even if the feature is a known user already. Every face with
        // users therefore has a geometry index, which the reader of the section demands.
        give_face_index(part, face);
        std::vector<tag_t>& users = numbers_to_edit(part).users[face];
        // A feature is listed once per face however often it is noted, and then no undo step is
        // recorded either.
        if (std::find(users.begin(), users.end(), feature) != users.end()) continue;
        users.push_back(feature);
        // Takes off the last user, which is this feature only when later additions have been
        // undone before. An emptied list may stay behind; it writes no rows.
        on_undo([part, face] {
            std::vector<tag_t>& u = state().parts[part].users[face];
            if (!u.empty()) u.pop_back();
        });
    }
}

namespace {

// ---- section "TOLN" -------------------------------------------------------------

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // A part without numbers or rules writes nothing at all.
    const PartNumbers* p = numbers_of(ctx.part);
    if (!p) return;
    // Gives 0 for an object that is dead or not saved with the part. The reader refuses 0, so
    // every list has to drop such rows before it writes its count.
    auto ref = [&](tag_t t) -> std::uint32_t { return objects::is_alive(t) && ctx.written(t) ? ctx.index(t) : 0; };
    // The counters are saved even when no rows remain: the numbers of dead objects are then not
    // given out again after the part is loaded.
    out.i32(p->next_face);
    out.i32(p->next_tol);
    out.u8(p->rules ? 1 : 0);
    if (p->rules)
        for (int v :
             {p->rules->show_modifiers, p->rules->show_datums, p->rules->show_keywords, p->rules->show_appended_text})
            out.u8(static_cast<std::uint8_t>(v));
    // Rows in number order, so that a part saves the same way every time.
    auto numbered = [&](const std::unordered_map<int, tag_t>& by_number) {
        // The rows are gathered first because the count comes ahead of them and is known only once
        // the objects left out are gone. Each row is two 4-byte values, the 8 bytes the reader
        // counts with.
        std::vector<std::pair<int, std::uint32_t>> rows;
        for (const auto& [n, t] : by_number)
            if (const std::uint32_t r = ref(t)) rows.emplace_back(n, r);
        std::sort(rows.begin(), rows.end());
        out.u32(static_cast<std::uint32_t>(rows.size()));
        for (const auto& [n, r] : rows) {
            out.u32(r);
            out.i32(n);
        }
    };
    numbered(p->face_of);
    numbered(p->object_of);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> users;
    for (const auto& [face, features] : p->users)
        for (tag_t f : features)
            if (ref(face) != 0 && feature_row(f) && ref(f) != 0) users.emplace_back(ref(face), ref(f));
    // Sorted by face and then feature number, as the order of the hash map and of noting must not
    // show in the file.
    std::sort(users.begin(), users.end());
    out.u32(static_cast<std::uint32_t>(users.size()));
    for (const auto& [face, feature] : users) {
        out.u32(face);
        out.u32(feature);
    }
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    auto bad = [](const char* what) { throw pf::FormatError(what); };
    // Everything is read into locals and checked first. The shared state changes only at the end,
    // so a section refused halfway leaves no numbers behind.
    PartNumbers p;
    p.next_face = in.i32();
    p.next_tol = in.i32();
    if (p.next_face < 1 || p.next_tol < 1) bad("a next index below 1");
    const std::uint8_t has_rules = in.u8();
    if (has_rules > 1) bad("a callout rules flag");
    if (has_rules) {
        TOL_FEAT_callout_rules_t r{};
        // The order of the four flags must match write_section.
        for (int* v : {&r.show_modifiers, &r.show_datums, &r.show_keywords, &r.show_appended_text}) {
            *v = in.u8();
            if (*v > 1) bad("a callout rule");
        }
        p.rules = r;
    }
    // The count is held against the bytes left before any row is read. Dividing avoids an overflow
    // that multiplying the count could bring: with 40 bytes left and rows of 8, a count of 5
    // passes and 6 is refused.
    auto count = [&](std::size_t each) {
        const std::uint32_t n = in.u32();
        if (n > in.left() / each) bad("an index count the section cannot hold");
        return n;
    };
    auto object = [&] {
        const std::uint32_t n = in.u32();
        // Object number 0 stands for the part itself, which can be neither a face, a numbered
        // object nor a user.
        if (n == 0) bad("the part as an indexed object");
        return ctx.tag_of(n);
    };
    std::unordered_map<tag_t, int> faces, numbered;
    std::vector<tag_t> face_tags;
    for (std::uint32_t i = 0, n = count(8); i < n; ++i) {
        const tag_t face = object();
        const int index = in.i32();
        if (index < 1 || index >= p.next_face) bad("a geometry index out of range");
        // Both directions are tested, an index used for two faces and a face with two indices,
        // since either would leave the two maps disagreeing.
        if (p.face_of.count(index) || faces.count(face)) bad("a geometry index twice");
        p.face_of[index] = face;
        faces[face] = index;
        face_tags.push_back(face);
    }
    const OM_class_t symbol_attribute = SMSP_ATT_ask_class();
    for (std::uint32_t i = 0, n = count(8); i < n; ++i) {
        const tag_t t = object();
        const int index = in.i32();
        const OM_class_t cls = objects::require(t).cls;
        // These are the three classes answered_index can answer for.
        if (cls != feature_class() && cls != fcf_class() && cls != symbol_attribute)
            bad("a tolerance index of an object of another class");
        // An index must lie below the next one, or number_new_object could later hand out the same
        // number again.
        if (index < 1 || index >= p.next_tol) bad("a tolerance index out of range");
        if (p.object_of.count(index) || numbered.count(t)) bad("a tolerance index twice");
        p.object_of[index] = t;
        numbered[t] = index;
    }
    for (std::uint32_t i = 0, n = count(8); i < n; ++i) {
        const tag_t face = object();
        const tag_t feature = object();
        // The face must stand in the first list, so that list has to be read before this one.
        if (objects::require(feature).cls != feature_class() || !faces.count(face)) bad("a face user");
        std::vector<tag_t>& users = p.users[face];
        if (std::find(users.begin(), users.end(), feature) != users.end()) bad("a face user twice");
        users.push_back(feature);
    }
    // Whether a tag is a face is asked only after the sections are read. The list of tags is
    // copied into the check because it runs after this function has returned. An occurrence passes
    // when its prototype is a face.
    ctx.after_sections([face_tags] {
        for (tag_t f : face_tags)
            if (!ES_solid_is_a_face(f) && !ES_solid_is_a_face(OCC_ask_prototype_of_occ(f)))
                return "a geometry index of an object that is no face";
        // Null means no complaint. The cast is needed because both returns of the lambda must
        // deduce the same type, and a bare nullptr would not.
        return static_cast<const char*>(nullptr);
    });
    State& s = state();
    for (const auto& [t, n] : faces) s.face_index[t] = n;
    for (const auto& [t, n] : numbered) s.tol_index[t] = n;
    // Replaces any entry the part had; p is moved from and must not be used below.
    s.parts[ctx.part] = std::move(p);
    const tag_t part = ctx.part;
    // Captures copies, as the locals and ctx are gone when undo runs. It erases just the loaded
    // tags, so the indices of other parts stay.
    on_undo([part, faces, numbered] {
        State& st = state();
        for (const auto& [t, n] : faces) st.face_index.erase(t);
        for (const auto& [t, n] : numbered) st.tol_index.erase(t);
        st.parts.erase(part);
    });
}

// The comma expression registers the section during static initialization and yields true for the
// constant.
const bool section_registered = (pf::register_section({{'T', 'O', 'L', 'N'}, write_section, read_section}), true);

// ---- process-wide settings ----------------------------------------------------

struct Settings {
    // These belong to the process and not to a part: they are neither saved nor undone, and only
    // the setters and the service reset change them.
    int index_display = 0;
    int show_feat_info = 0;
    int select_feat_edges = 0;
};
Settings& settings() {
    static Settings s;
    return s;
}
const bool settings_reset = (host::register_service_reset("tolerancing settings", [] { settings() = {}; }), true);

void check_setting(const Call& call, int value, int hi, const char* what) {
    // Both ends are allowed: with hi 3 the values 0, 1, 2 and 3 pass.
    if (value < 0 || value > hi) call.fail(HOST_ERR_BAD_ARGUMENT, "%s %d is not 0 to %d", what, value, hi);
}

}  // namespace
}  // namespace host::tolerancing

namespace ht = host::tolerancing;
namespace hobj = host::objects;

extern "C" {

int SMRT_MODEL_ask_geometry_index(unsigned int face) {
    HOST_ENTRY(face);
    const int n = ht::number_of(ht::state().face_index, face);
    // "No index" is -1 here, unlike the tolerance indices, where it is 0. A dead face answers -1
    // although its entry is kept.
    return n == 0 || !hobj::is_alive(face) ? -1 : n;
}

unsigned int TOL_FEAT_ask_face_from_index(unsigned int model, int index, int flag) {
    auto call = HOST_ENTRY(model, index, flag);
    if (flag != 0 && flag != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "flag %d is not 0 or 1", flag);
    const ht::PartNumbers* p = ht::numbers_of(ht::model_part(call, model));
    if (!p) return 0;
    const auto it = p->face_of.find(index);
    if (it == p->face_of.end()) return 0;
    // With flag 1 a dead face answers 0; with flag 0 its old tag is returned, so that caller must
    // be ready for a tag that is no longer alive.
    return flag == 1 && !hobj::is_alive(it->second) ? 0 : it->second;
}

// Lists the geometry index and then the tolerance indices in rising order. A face with index 3
// used by a feature numbered 5 that has a frame numbered 2 gives "G3 T2 T5"; a face with no
// numbers gives an empty string.
char* TOL_FEAT_ask_all_face_indices(unsigned int face) {
    auto call = HOST_ENTRY(face);
    ht::need_face(call, face);
    std::vector<int> numbers;
    if (const ht::PartNumbers* p = ht::numbers_of(hobj::require(face).part)) {
        if (const auto it = p->users.find(face); it != p->users.end())
            for (ht::tag_t feature : it->second) {
                // This test also guarantees that the feature has a row, which the loop over its
                // frames dereferences.
                if (!ht::uses_face(feature, face)) continue;
                if (const int n = ht::answered_index(feature)) numbers.push_back(n);
                // The frames are listed even when the feature itself answers no number.
                for (ht::tag_t fcf : ht::feature_row(feature)->fcfs)
                    if (const int n = ht::answered_index(fcf)) numbers.push_back(n);
            }
    }
    // A frame held by several features of the face is met more than once, so repeats are removed
    // after sorting.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::string out;
    if (const int g = ht::number_of(ht::state().face_index, face)) out = "G" + std::to_string(g);
    for (int n : numbers) out += (out.empty() ? "T" : " T") + std::to_string(n);
    return ht::transient_string(out);
}

// The default filter of TOL_FEAT_ask_features_of_faces: it accepts a feature that still has the
// face among its own.
int TOL_FEAT_standard_filter_feat_faces(unsigned int feature, unsigned int face) {
    HOST_ENTRY(feature, face);
    return ht::uses_face(feature, face) ? 1 : 0;
}

// Looks up the users of each live face, keeps those the filter accepts and returns each feature
// once, in tag order. The outputs are written last, so an error on the way, the filter's included,
// leaves them untouched.
void TOL_FEAT_ask_features_of_faces(unsigned int model, TOL_FEAT_face_filter_t filter, int count,
                                    const unsigned int* faces, int* num_features, unsigned int** features) {
    auto call = HOST_ENTRY(model, count, num_features, features);
    call.need(num_features, "the count output");
    call.need(features, "the features output");
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a count of %d", count);
    // The faces pointer may be null when the count is 0.
    if (count > 0) call.need(faces, "the faces");
    // Model 0 means features of any part here and not the work part, so model_part is asked only
    // for other values.
    const ht::tag_t only = model == 0 ? 0 : ht::model_part(call, model);
    if (!filter) filter = TOL_FEAT_standard_filter_feat_faces;
    std::vector<ht::tag_t> found;
    for (int i = 0; i < count; ++i) {
        const ht::tag_t face = faces[i];
        if (!hobj::is_alive(face)) continue;
        const ht::PartNumbers* p = ht::numbers_of(hobj::require(face).part);
        if (!p) continue;
        const auto it = p->users.find(face);
        if (it == p->users.end()) continue;
        for (ht::tag_t feature : it->second) {
            // The face's part holds the list, but a feature in it may belong to another part, so
            // the model is compared with the feature's own part.
            if (!ht::feature_row(feature) || (only != 0 && hobj::require(feature).part != only)) continue;
            if (filter(feature, face)) found.push_back(feature);
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    auto* block = ht::transient_array<unsigned int>(found.size());
    std::copy(found.begin(), found.end(), block);
    *num_features = static_cast<int>(found.size());
    *features = block;
}

void TOL_FEAT_ask_tol_index(unsigned int object, int* index) {
    auto call = HOST_ENTRY(object, index);
    call.live(object);
    // A live object without an index is no error: it gives 0.
    call.need(index, "the index output");
    *index = ht::answered_index(object);
}

unsigned int TOL_FEAT_ask_tol_from_index(unsigned int model, int index) {
    auto call = HOST_ENTRY(model, index);
    const ht::PartNumbers* p = ht::numbers_of(ht::model_part(call, model));
    if (!p) return 0;
    const auto it = p->object_of.find(index);
    // Asked back through answered_index, so a number whose object is dead, or is a feature that
    // shows no index at present, gives 0.
    return it != p->object_of.end() && ht::answered_index(it->second) == index ? it->second : 0;
}

char* TOL_FEAT_ask_tol_index_string(unsigned int object) {
    auto call = HOST_ENTRY(object);
    call.live(object);
    const int n = ht::answered_index(object);
    // An object without an index gives an empty string and not "T0".
    return ht::transient_string(n == 0 ? std::string() : "T" + std::to_string(n));
}

unsigned int TOL_FEAT_ask_tolerance_model(unsigned int part) {
    auto call = HOST_ENTRY(part);
    // A part is its own tolerance model, so the tag comes back unchanged. 0 is not taken as the
    // work part here.
    if (call.live(part).cls != OM_CLASS_PART) call.fail(HOST_ERR_BAD_ARGUMENT, "tag %u is not a part", part);
    return part;
}

void TOL_FEAT_ask_callout_rules(unsigned int model, TOL_FEAT_callout_rules_t* rules) {
    auto call = HOST_ENTRY(model, rules);
    const ht::tag_t part = ht::model_part(call, model);
    call.need(rules, "the rules output");
    *rules = ht::rules_of(part);
}

// Null rules return the part to the defaults by clearing its own set, so nothing is saved for
// them. Given rules are checked before the first change, and a refused call leaves the part as it
// was.
void TOL_FEAT_reset_callout_rules(unsigned int model, const TOL_FEAT_callout_rules_t* rules) {
    auto call = HOST_ENTRY(model, rules);
    const ht::tag_t part = ht::model_part(call, model);
    if (rules)
        for (int v : {rules->show_modifiers, rules->show_datums, rules->show_keywords, rules->show_appended_text})
            if (v != 0 && v != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a callout rule of %d", v);
    ht::PartNumbers& p = ht::numbers_to_edit(part);
    // Copied before the change and held by the undo step, so undo restores "no own rules" as well
    // as an earlier set.
    const std::optional<TOL_FEAT_callout_rules_t> old = p.rules;
    if (rules) p.rules = *rules;
    else p.rules.reset();
    ht::on_undo([part, old] { ht::state().parts[part].rules = old; });
    host::parts::note_change(part);
}

void FCF_ask_callout_data(unsigned int fcf, FCF_callout_data_t* data) {
    auto call = HOST_ENTRY(fcf, data);
    call.live(fcf);
    if (!ht::fcf_row(fcf)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a feature control frame", fcf);
    call.need(data, "the callout data");
    // All the text is made before any host block is allocated, so a failure while reading the
    // frame leaves nothing to give back.
    const std::vector<std::string> strings = ht::fcf_strings(fcf);
    FCF_callout_data_t out{};
    out.strings = ht::transient_array<char*>(strings.size());
    try {
        for (const std::string& s : strings) {
            out.strings[out.num_strings] = ht::transient_string(s);
            // Counted only after the string is stored, so the cleanup below frees exactly the
            // strings that were made.
            ++out.num_strings;
        }
    } catch (...) {
        FCF_free_callout_data(&out);
        throw;
    }
    *data = out;
}

void FCF_free_callout_data(FCF_callout_data_t* data) {
    HOST_ENTRY(data);
    if (!data) return;
    // The record is cleared before anything is released: should a release raise, the caller's
    // record no longer points at freed blocks.
    const FCF_callout_data_t held = *data;
    *data = FCF_callout_data_t{};
    host::ReleaseAll all;
    for (int i = 0; i < held.num_strings; ++i) all.run([&] { SM_free(held.strings[i]); });
    all.run([&] { SM_free(held.strings); });
    all.raise();
}

// Builds the check's name, then a fit designation if there is one, the upper and lower limits with
// their signs, the keywords and the appended text. A feature without the tolerance asked for gives
// the bare name, such as "DEPTH".
char* TOL_FEAT_ask_dimension_callout(unsigned int feature, int check_type) {
    auto call = HOST_ENTRY(feature, check_type);
    call.live(feature);
    const ht::Feature* f = ht::feature_row(feature);
    if (!f) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a tolerance feature", feature);
    const ht::tag_t part = hobj::require(feature).part;
    const char* name = nullptr;
    TOL_FEAT_size_tolerance_t data{};
    // One guard serves every case below; data starts zeroed, so it also covers a case that fills
    // nothing or fails.
    ht::Release release([&data] { TOL_FEAT_free_size_tolerance(&data); });
    bool has = false;
    std::string designation;
    switch (check_type) {
        case TOL_CHECK_SIZE: {
            name = "SIZE";
            has = TOL_FEAT_ask_size_tolerance(feature, &data) != 0;
            if (has && f->fit) {
                const ht::LimitsAndFits& fit = *f->fit;
                // A metric designation counts only in a millimetre part; otherwise the inch class
                // is used if there is one. A designation "H" with value 7 gives "H7", as in "SIZE
                // H7 +0.021 +0.000".
                if (fit.metric_designation && TOL_ask_part_units(part) == TOL_UNITS_MM)
                    designation = *fit.metric_designation + std::to_string(fit.metric_value);
                else if (fit.inch_class) designation = *fit.inch_class + std::to_string(fit.inch_value);
            }
            break;
        }
        case TOL_CHECK_DIRECTED_ALONG:
            name = "DIMENSION";
            if (f->dimension && f->dimension->tolerance) {
                TOL_FEAT_dimension_spec_t spec;
                TOL_FEAT_init_dimension_spec(&spec);
                ht::Release release_spec([&spec] { TOL_FEAT_free_dimension_spec(&spec); });
                if (TOL_FEAT_ask_dimension_spec(feature, &spec) && spec.tolerance) {
                    // Swapped and not copied: data takes over the blocks and the spec keeps the
                    // zeroed record, so each guard releases its own. After a plain copy both would
                    // free the same blocks.
                    std::swap(data, *spec.tolerance);
                    has = true;
                }
                release_spec.now();
            }
            break;
        case TOL_CHECK_WALL_THICKNESS:
            name = "WALL";
            has = TOL_FEAT_ask_wall_thickness(feature, &data) != 0;
            break;
        case TOL_CHECK_DEPTH:
            name = "DEPTH";
            has = TOL_FEAT_ask_depth_tolerance(feature, &data) != 0;
            break;
        default: call.fail(HOST_ERR_BAD_ARGUMENT, "check type %d has no dimension", check_type);
    }
    std::string s = name;
    if (has) {
        if (!designation.empty()) s += " " + designation;
        // The lower limit is held as the amount below the nominal size.
        TOL_value_t below = data.lower;
        // A lower limit of 0.013 becomes -0.013. Negating 0 directly would give -0.0, which prints
        // as "-0.000" with a sign, while 0.0 - 0.0 prints as "+0.000".
        below.inch.value = 0.0 - below.inch.value;  // no negative zero
        below.mm.value = 0.0 - below.mm.value;
        s += " " + ht::value_text(part, data.upper, true) + " " + ht::value_text(part, below, true);
        const TOL_FEAT_callout_rules_t rules = ht::rules_of(part);
        if (rules.show_keywords)
            for (int i = 0; i < data.num_keywords; ++i) s += " " + ht::keyword_text(part, data.keywords[i].keyword);
        if (rules.show_appended_text)
            s = ht::with_appended(s, [feature](int at, int* n, TEXT_p_t** l) {
                // When the feature has no text at the location, the outputs are set to an empty
                // list, which joined() turns into an empty string.
                if (!TOL_FEAT_ask_appended_text(feature, at, n, l)) *n = 0, *l = nullptr;
            });
    }
    release.now();
    return ht::transient_string(s);
}

char* TOL_FEAT_ask_datum_callout(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    call.live(feature);
    const ht::Feature* f = ht::feature_row(feature);
    if (!f) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a tolerance feature", feature);
    const ht::Datum* d = ht::datum_row(f->datum);
    // A feature that is no datum gives an empty string, not an error. Otherwise the label stands
    // in brackets with the keywords after it, such as "[A]".
    if (!d) return ht::transient_string("");
    const ht::tag_t part = hobj::require(feature).part;
    std::string s = "[" + ht::datum_label(f->datum) + "]";
    if (ht::rules_of(part).show_keywords) ht::add_keywords(s, part, d->keywords);
    return ht::transient_string(s);
}

void TOL_FEAT_set_index_display(int display) {
    auto call = HOST_ENTRY(display);
    // The value is checked before it is stored, so a refused call keeps the old setting.
    ht::check_setting(call, display, 3, "index display");
    ht::settings().index_display = display;
}

int TOL_FEAT_ask_index_display(void) {
    HOST_ENTRY();
    return ht::settings().index_display;
}

void TOL_FEAT_set_show_feat_info(int show) {
    auto call = HOST_ENTRY(show);
    ht::check_setting(call, show, 1, "show feature information");
    ht::settings().show_feat_info = show;
}

int TOL_FEAT_ask_show_feat_info(unsigned int part) {
    HOST_ENTRY(part);
    // The part is not used for the answer: the setting is one for the whole process.
    return ht::settings().show_feat_info;
}

void TOL_FEAT_set_select_feat_edges(int selection) {
    auto call = HOST_ENTRY(selection);
    ht::check_setting(call, selection, 2, "edge selection");
    ht::settings().select_feat_edges = selection;
}

int TOL_FEAT_ask_select_feat_edges(void) {
    HOST_ENTRY();
    return ht::settings().select_feat_edges;
}

}  // extern "C"
