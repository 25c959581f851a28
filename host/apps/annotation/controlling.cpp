// Controlling objects of annotations (controlling.h): the links, their
// evaluation when set and at every model update, and the part file's
// section "ACTL".
#include "host/apps/annotation/controlling.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "host/apps/annotation/origins.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/smart/smart.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"

namespace host::annotation {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using tag_t = unsigned int;

// Ties annotations to the objects that decide whether they show, through one map from annotation
// tag to link. Setting a link takes the object's value, stores the row and then applies the value;
// a model update drops the rows of dead annotations and sends the others through evaluate(), which
// ends in the same apply(). That function keeps the blank state and the link's flag in step, so
// that a blank from elsewhere is never undone. The part section carries object and flag without
// evaluating anything.
struct Link {
    tag_t object = 0;
    bool hidden = false;  // the link blanked the annotation
};
struct Links {
    // One row per annotation, so a new link replaces the old one. The map's order is what gives
    // the queries their ascending tags.
    std::map<tag_t, Link> of;  // by annotation
};
const char* const kLinks = "annotation controlling objects";
const Links& links() { return host::model_value<Links>(kLinks).read(); }
// Callers ask for this only once they know there is something to change; plain lookups go through
// links().
Links& links_to_change() { return host::model_state<Links>(kLinks); }
// Calls links() once during static initialisation; the bool exists only to give that call a place
// to run.
const bool taking_part = (links(), true);

OM_class_t scalar_class() { return OM_ask_class_of_name("SCALAR_c"); }

bool is_expression(const objects::Object& o) { return objects::is_subclass(o.cls, OM_CLASS_EXPRESSION); }
bool is_scalar(const objects::Object& o) {
    // Class 0 means that the name is not known, and then no object counts as a scalar.
    const OM_class_t s = scalar_class();
    return s != 0 && objects::is_subclass(o.cls, s);
}

bool blanked(tag_t t) {
    const host::entity::Attrs* a = host::entity::find(t);
    return a && a->blanked;
}
void set_blanked(tag_t t, bool on) {
    // Leaving early keeps an update that alters nothing from noting the annotation as changed.
    if (blanked(t) == on) return;
    host::entity::attrs(t).blanked = on;
    host::parts::note_change(t);
}

// Whether the controlling object (live) lets the annotation show.
bool shows(tag_t object) {
    const objects::Object& o = objects::require(object);
    // The comparison is with exactly 0, so 0.001 and -1 both show the annotation. Objects that are
    // neither expression nor scalar have no value and lend their own blank state instead.
    if (is_expression(o)) return host::expr::value(object) != 0;
    if (is_scalar(o)) return SCALAR_ask_double(object) != 0;
    return !blanked(object);
}

void apply(tag_t t, const Link& link, bool show);

// Shows or blanks a live annotation by its link; a link whose object died
// goes (the annotation shown again when the link had blanked it).
void evaluate(tag_t t) {
    const auto found = links().of.find(t);
    if (found == links().of.end()) return;
    // A copy, because the row may be erased or rewritten below while the link is still in use.
    const Link link = found->second;
    if (!objects::is_alive(link.object)) {
        if (link.hidden) set_blanked(t, false);
        links_to_change().of.erase(t);
        return;
    }
    apply(t, link, shows(link.object));
}

// Shows or blanks the annotation as `show` says (the value of its link's
// object, taken before anything changed).
void apply(tag_t t, const Link& link, bool show) {
    // With the link's own blank in place, a value going from 0 to 5 shows the annotation and
    // clears the flag. Without the flag nothing happens here, which is how a blank the user made
    // survives a non-zero value.
    if (show && link.hidden) {
        set_blanked(t, false);
        // The row must already be in the map: operator[] would otherwise add one with object 0.
        links_to_change().of[t].hidden = false;
    } else if (!show && !blanked(t)) {
        // An annotation that is already blanked is left alone and its flag stays as it was, so the
        // link does not claim a blank it did not make.
        set_blanked(t, true);
        links_to_change().of[t].hidden = true;
    }
}

// At every model update: the links of annotations that died go, the others
// are evaluated.
void follow_model() {
    // The tags are gathered before anything is changed, since evaluate() may erase rows and that
    // would break a loop running over the map itself.
    std::vector<tag_t> all, gone;
    for (const auto& [t, link] : links().of) (objects::is_alive(t) ? all : gone).push_back(t);
    if (!gone.empty()) {
        Links& l = links_to_change();
        for (tag_t t : gone) l.of.erase(t);
    }
    for (tag_t t : all) evaluate(t);
}
// Registers the follower during static initialisation, so no other call has to switch the updates
// on.
const bool following = (host::feature::add_follower(follow_model), true);

const objects::Object& need_annotation(const Call& call, tag_t t) {
    // Liveness is tested first, so a dead tag is reported as dead and not as the wrong class.
    const objects::Object& o = call.live(t);
    if (!is_annotation(t)) call.fail(HOST_ERR_WRONG_CLASS, "%u is no annotation", t);
    return o;
}

tag_t controlling_now(tag_t t) {
    const auto found = links().of.find(t);
    // A row can outlive its object until the next model update; up to then it is answered as no
    // link.
    return found != links().of.end() && objects::is_alive(found->second.object) ? found->second.object : 0;
}

// ---- part files -------------------------------------------------------------------
//
// "ACTL": one row per annotation with a link to an object written with the
// part: the object (its number), u8 whether the link blanked the
// annotation.

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    // Only live annotations with a live, written controlling object pass, so each tag kept here
    // has a row for at() below to find.
    for (tag_t t : ctx.objects)
        if (const tag_t o = objects::is_alive(t) ? controlling_now(t) : 0; o != 0 && ctx.written(o))
            rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Link& link = links().of.at(t);
        row.u32(ctx.index(link.object));
        // The flag is saved so that after loading the link still knows the blank was its own and
        // can take it back.
        row.u8(link.hidden ? 1 : 0);
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected apart and stored only after the whole section has been read, so a bad row
    // throws before any link is changed.
    std::vector<std::pair<tag_t, Link>> read;
    // The row size matches the writer: four bytes for the object's number and one for the flag.
    pf::read_rows(in, ctx, {"controlling objects", 4 + 1, false}, [&](tag_t t, pf::Reader& row) {
        if (!is_annotation(t)) throw pf::FormatError("a controlling object of an object that is no annotation");
        Link link;
        const std::uint32_t i = row.u32();
        const std::uint8_t hidden = row.u8();
        // A link always names an object, so number 0 is refused, as is a flag other than the 0 or
        // 1 the writer puts out.
        if (i == 0 || hidden > 1) throw pf::FormatError("a bad controlling object");
        link.object = ctx.tag_of(i);
        link.hidden = hidden != 0;
        if (link.object == t) throw pf::FormatError("an annotation that controls itself");
        read.emplace_back(t, link);
    });
    if (read.empty()) return;
    Links& l = links_to_change();
    for (const auto& [t, link] : read) l.of[t] = link;
}

const bool section_registered = (pf::register_section({{'A', 'C', 'T', 'L'}, write_section, read_section}), true);

}  // namespace

bool is_controlling_value(unsigned int object) {
    // A tag that find() does not know gives false here instead of raising an error.
    const objects::Object* o = objects::find(object);
    return o && (is_expression(*o) || is_scalar(*o));
}

std::vector<unsigned int> controlled_annotations() {
    std::vector<unsigned int> out;
    for (const auto& [t, link] : links().of)
        if (objects::is_alive(t)) out.push_back(t);
    return out;
}

}  // namespace host::annotation

namespace han = host::annotation;

#pragma GCC visibility push(default)
extern "C" {

unsigned int ANNOT_ask_controlling_object(unsigned int annotation) {
    auto call = HOST_ENTRY(annotation);
    han::need_annotation(call, annotation);
    return static_cast<unsigned int>(call.int_out(0, han::controlling_now(annotation)));
}

void ANNOT_set_controlling_object(unsigned int annotation, unsigned int object) {
    auto call = HOST_ENTRY(annotation, object);
    han::need_annotation(call, annotation);
    if (object != 0) {
        call.live(object);
        if (object == annotation) call.fail(HOST_ERR_BAD_ARGUMENT, "annotation %u cannot control itself", annotation);
    }
    const auto found = han::links().of.find(annotation);
    // The flag passes from the old link to the new one. If the old object had blanked the
    // annotation and the new one lets it show, apply() needs the flag to take that blank back.
    const bool hidden = found != han::links().of.end() && found->second.hidden;
    if (object == 0) {
        // Clearing a link that does not exist changes nothing and notes no change.
        if (found == han::links().of.end()) return;
        if (hidden) han::set_blanked(annotation, false);
        han::links_to_change().of.erase(annotation);
        host::parts::note_change(annotation);
        return;
    }
    // The value first: a failure to take it changes nothing.
    const bool show = han::shows(object);
    const han::Link link{object, hidden};
    // The row is stored before apply() runs, because apply() writes its flag into it.
    han::links_to_change().of[annotation] = link;
    host::parts::note_change(annotation);
    han::apply(annotation, link, show);
}

void ANNOT_ask_conditional_objects(unsigned int object, int* count, unsigned int** objects) {
    auto call = HOST_ENTRY(object, count, objects);
    call.need(count, "the count output");
    call.need(objects, "the objects output");
    call.live(object);
    std::vector<unsigned int> found;
    // The object was checked as live above, so only the annotation's own liveness is left to test.
    for (const auto& [t, link] : han::links().of)
        if (link.object == object && host::objects::is_alive(t)) found.push_back(t);
    unsigned int* out = nullptr;
    if (!found.empty()) {
        out = static_cast<unsigned int*>(SM_alloc(found.size() * sizeof(unsigned int)));
        std::copy(found.begin(), found.end(), out);
    }
    *count = static_cast<int>(found.size());
    *objects = out;
}

}  // extern "C"
#pragma GCC visibility pop
