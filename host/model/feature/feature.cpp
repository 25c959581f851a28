// Feature records, their order, host object lists and the feature deletion.
#include "host/model/feature/feature.h"
#include "host/model/feature/own_names.h"

#include <algorithm>
#include <map>
#include <set>

#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/kind_check.h"
#include "host/model/feature/positioning.h"
#include "host/model/feature/controllers.h"
#include "host/model/feature/records.h"
#include "host/base/hook.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/handout.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace host::feature {
namespace detail {

// The table is allocated once and never freed, so no destructor takes it away while the program
// shuts down and other statics may still use it.
TagTable<Record>& records() {
    static TagTable<Record>* const table = new TagTable<Record>("features");
    return *table;
}
// Makes the table while the program loads, before a feature is asked for. order_made, parms_made
// and own_names_registered do the same for their state.
const bool records_made = (records(), true);

// The record for changing, or null for a dead tag. Code that has already passed require
// dereferences the result directly; the setters below test it.
Record* edit(tag_t feature) { return objects::is_alive(feature) ? records().edit(feature) : nullptr; }

// Queries read the order through this const view, and code that alters it goes through
// change_order.
const Order& order() { return model_value<Order>("feature order").read(); }
Order& change_order() { return model_state<Order>("feature order"); }
const bool order_made = (change_order(), true);

// The kernel's tag of the record's body, 0 when the record has no body. Callers test for 0 before
// they hand it to a kernel call.
int body_entity(const Record& r) { return r.body ? kernel::entity_of(r.body) : 0; }

// The current values in the order of r.exps. The same order matters to the comparison with
// Record::built, which tells whether a parameter changed since the body was made.
std::vector<double> values_of(const Record& r) {
    std::vector<double> v;
    v.reserve(r.exps.size());
    for (tag_t e : r.exps) v.push_back(expr::value(e));
    return v;
}

// Puts the feature's display name, such as BLEND(3), in front of the text, so the message says
// which feature failed.
void fail_naming(const Call& call, tag_t feature, int code, const std::string& text) {
    call.fail(code, "%s %s", display_name(feature).c_str(), text.c_str());
}

}  // namespace detail

namespace {

using namespace detail;


// A part's order drops features that died (deleted, or undone).
const std::vector<tag_t>& part_order(tag_t part) {
    static const std::vector<tag_t> none;
    const auto it = order().features.find(part);
    return it == order().features.end() ? none : it->second;
}


// For functions that have no Call to fail through: the caller passes its own name, which goes into
// the error and its text.
void require_live(const char* function, tag_t object) {
    if (!objects::is_alive(object))
        ERROR_raise(function, 0, HOST_ERR_DEAD_TAG, "%s: tag %u is not a live object", function, object);
}

// Tells two failures apart: a dead tag fails in call.live, while a live object without a feature
// record fails with FEAT_ERR_NOT_A_FEATURE.
const Record& require(const Call& call, tag_t feature) {
    call.live(feature);
    const Record* r = find(feature);
    if (!r) call.fail(FEAT_ERR_NOT_A_FEATURE, "tag %u is no feature", feature);
    return *r;
}

// Hands out a copy in memory from SM_alloc that the caller then owns. An empty list gives a count
// of 0 and a null pointer, with nothing to free. Both output pointers must have been checked
// before.
void tags_out(const std::vector<tag_t>& v, int* count, tag_t** out) {
    *count = static_cast<int>(v.size());
    *out = nullptr;
    if (v.empty()) return;
    *out = static_cast<tag_t*>(SM_alloc(v.size() * sizeof(tag_t)));
    std::copy(v.begin(), v.end(), *out);
}

// Deleting a feature leaves its tag in the stored order, and this filter is what hides it. The
// result is a copy, so a caller may delete or reorder features while it walks the list.
std::vector<tag_t> live_order(tag_t part) {
    std::vector<tag_t> out;
    for (tag_t f : part_order(part))
        if (find(f)) out.push_back(f);
    return out;
}

// The time stamp is counted on each call and not stored: the position, from 1, among the part's
// live features. With the order 20, 21, 22 and 21 dead, feature 22 has stamp 2. Stamps therefore
// shift when an earlier feature is deleted or moved, and 0 means the feature is not in the order.
int stamp_of(tag_t feature) {
    const objects::Object* o = objects::find(feature);
    if (!o) return 0;
    int n = 0;
    for (tag_t f : part_order(o->part)) {
        if (!find(f)) continue;
        ++n;
        if (f == feature) return n;
    }
    return 0;
}

// The feature that made the body (its first step); none for a body that a
// boolean consumed.
tag_t base_of(const Record& r) {
    const objects::Object* body = r.body ? objects::find(r.body) : nullptr;
    if (!body) return 0;
    for (tag_t f : live_order(body->part)) {
        const Record* x = find(f);
        if (x->body == r.body && x->step == 0) return f;
    }
    return 0;
}

// Direct children alone, those that list the feature among their parents, in time order. Features
// that merely share its body are not included; ui_delete_feature_ finds those through base_of.
std::vector<tag_t> children_of(tag_t feature) {
    std::vector<tag_t> out;
    const objects::Object* o = objects::find(feature);
    if (!o) return out;
    for (tag_t f : live_order(o->part)) {
        const Record* r = find(f);
        if (std::find(r->parents.begin(), r->parents.end(), feature) != r->parents.end()) out.push_back(f);
    }
    return out;
}

// Takes a deleted edit step out of its body: skipped, and the body made
// again without it.
// Parameter records handed out, by feature (service state: a view of the
// model, made anew on every request).
struct Parms {
    FREC_parms_t record{};
    std::vector<const char*> names;
    std::vector<tag_t> exps;
};
std::map<tag_t, Parms>& parms() { return service_state<std::map<tag_t, Parms>>("feature parameter records"); }
const bool parms_made = (parms(), true);

// The class of a kind's parameter objects, registered on first use under
// the class of all feature parameters.
OM_class_t parms_class(const std::string& kind) {
    const OM_class_t root = objects::register_class("FEATURE_parms_c", OM_CLASS_OBJECT);
    return objects::register_class(kind + "_parms_c", root);
}

// The face or edge object that carries a kernel tag now, 0 for none.
unsigned int resolve_ref(int entity, int (*is_kind)(unsigned int)) {
    const unsigned int object = kernel::object_of(entity);
    return object && is_kind(object) ? object : 0;
}

// Acts on edit steps alone. Step 0 makes the body, and FEAT_delete_one destroys the whole body for
// it; a negative step has no place on a body. A step the body was already built without needs no
// second skip. The step is skipped and not removed, so the step numbers in the other records are
// left alone.
void take_out_of_body(const Record& r) {
    if (r.detached) return;  // not made through the kernel yet: made again without it
    const int body = body_entity(r);
    if (body == 0 || r.step <= 0 || r.built_skipped) return;
    ZQ_BODY_skip_step(body, r.step, 1);
    ZQ_BODY_regenerate(body);
}

}  // namespace

// Parents and results are checked before the object is made, so a bad tag is met while there is
// nothing to take back. The new feature goes to the end of its part's order and so has the highest
// stamp.
tag_t create(tag_t part, const std::string& kind, std::vector<tag_t> parents, std::vector<tag_t> results) {
    for (tag_t p : parents)
        if (!find(p))
            ERROR_raise("host::feature::create", 0, HOST_ERR_DEAD_TAG, "host::feature::create: %u is not a feature", p);
    for (tag_t r : results) require_live("host::feature::create", r);
    const tag_t t = objects::create({OM_CLASS_FEATURE, HOST_TYPE_FEATURE, 0, part, kind});
    Record& r = records()[t];
    r.kind = kind;
    r.parents = std::move(parents);
    r.results = std::move(results);
    change_order().features[part].push_back(t);
    return t;
}

// The usual test for being a feature. It asks first whether the object is alive, so a record still
// in the table for a dead object is not seen.
const Record* find(tag_t feature) { return objects::is_alive(feature) ? records().find(feature) : nullptr; }

// The check waits until the sections are read, because the feature's record may come from a
// section read after the one that refers to it. The callback gives null when the kind fits and the
// rule's text when it does not. Only the pointer to that text is kept, so it must outlive the
// load, as a string literal does.
void expect_kind_when_read(part_file::LoadContext& ctx, unsigned int feature, std::vector<std::string> kinds,
                           const char* rule) {
    ctx.after_sections([feature, kinds = std::move(kinds), rule]() -> const char* {
        const Record* r = find(feature);
        return r && std::find(kinds.begin(), kinds.end(), r->kind) != kinds.end() ? nullptr : rule;
    });
}

// Replaces the whole list. The results belong to the feature: FEAT_delete_one destroys those still
// alive. A tag that is no feature is passed over without an error.
void set_results(tag_t feature, std::vector<tag_t> results) {
    for (tag_t r : results) require_live("host::feature::set_results", r);
    if (Record* r = edit(feature)) r->results = std::move(results);
}

// The flag is looked at by ui_delete_feature_. FEAT_delete_one does not test it, so a service can
// still delete its own feature that way.
void set_undeletable(tag_t feature, bool on) {
    if (Record* r = edit(feature)) r->undeletable = on;
}

void set_flags(tag_t feature, bool browseable, bool controlled, bool meta) {
    if (Record* r = edit(feature)) {
        r->browseable = browseable;
        r->controlled = controlled;
        r->meta = meta;
    }
}

// The own names of features (set_own_name), kept with the model.
host::TagTable<std::string>& own_names() {
    static auto* const t = new host::TagTable<std::string>("feature names");
    return *t;
}
const bool own_names_registered = (own_names(), true);

// An empty name takes the entry away, and the feature answers to its display name again.
void set_own_name(tag_t feature, const std::string& name) {
    if (name.empty()) own_names().erase(feature);
    else own_names()[feature] = name;
}

// Built from the kind and the current stamp, so the same feature may be BLEND(3) now and BLEND(2)
// after an earlier one is deleted. It is no lasting key. A tag that is no feature gives an empty
// string.
std::string display_name(tag_t feature) {
    const Record* r = find(feature);
    return r ? r->kind + "(" + std::to_string(stamp_of(feature)) + ")" : std::string();
}

std::vector<tag_t> features_of_part(tag_t part) { return live_order(part); }

namespace {
// The features of the expressions' part that use any of them, in time
// order: the expression service asks this (host::expr::users_of).
std::vector<tag_t> users_of(const std::vector<tag_t>& exps) {
    std::vector<tag_t> out;
    const objects::Object* o = exps.empty() ? nullptr : objects::find(exps[0]);
    if (!o) return out;
    const auto uses = [](tag_t f, const Record& r, tag_t exp) {
        return r.suppress_exp == exp || std::find(r.exps.begin(), r.exps.end(), exp) != r.exps.end() ||
               positioning_uses(f, exp);
    };
    for (tag_t f : live_order(o->part)) {
        const Record* r = find(f);
        if (std::any_of(exps.begin(), exps.end(), [&](tag_t exp) { return uses(f, *r, exp); })) out.push_back(f);
    }
    return out;
}
// Hands the query to the expression service at load time, so that service can ask about features
// without depending on this file.
const bool users_registered = (expr::set_users_query(users_of), true);
}  // namespace

std::vector<tag_t> features_using(tag_t exp) { return users_of({exp}); }

// True when the feature is left out of the model, for one of four reasons: its own flag, its
// suppression expression, its controller, or its place after the current feature. This is the
// wanted state; Record::built_skipped is the state the body was last built in.
bool is_inactive(tag_t feature) {
    const Record* r = find(feature);
    if (!r) return false;
    if (r->suppressed) return true;
    // Just the value 1 keeps the feature in; 0, 2 or 0.5 all take it out. An expression that no
    // longer exists has no effect.
    if (r->suppress_exp && expr::find(r->suppress_exp) && expr::value(r->suppress_exp) != 1) return true;
    // A controlled record is out while its controller is.
    if (const tag_t c = controller_of(feature); c != 0 && find(c) && is_inactive(c)) return true;
    const tag_t part = objects::require(feature).part;
    const auto cur = order().current.find(part);
    // With no current feature recorded, or one that has died, nothing is rolled back. Otherwise a
    // feature with a higher stamp is out: with stamp 3 current, 4 is out and 3 stays.
    if (cur == order().current.end() || !find(cur->second)) return false;
    return stamp_of(feature) > stamp_of(cur->second);
}

}  // namespace host::feature

namespace hf = host::feature;

extern "C" {

// Takes the tag of a live object and gives its eid. CM_ask_eid_of_object goes the other way, from
// an eid to a tag in the work part.
unsigned int CM_ask_object_of_eid(unsigned int object) {
    auto call = HOST_ENTRY(object);
    call.live(object);
    return host::objects::find(object)->eid;
}

// The value is stored as given, without a look at what it names. ui_delete_feature_ reads the
// entries of its list as eids, so a list meant for it has to be filled with eids and not tags.
void CM_ptcmtgli(int list, int position, int count, unsigned int object) {
    auto call = HOST_ENTRY(list, position, count, object);
    std::vector<unsigned int>& l = host::lists::require(call, list);
    if (position != 0 || count != 1)
        call.fail(HOST_ERR_BAD_ARGUMENT, "only appending one object is supported (position %d, count %d)", position,
                  count);
    l.push_back(object);
}

// Deletes this one feature with its results and, for a first step, its body. It does not look for
// features that depend on it; ui_delete_feature_ collects those and calls this for each, latest
// first.
int FEAT_delete_one(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    int status;
    if (call.status(status)) return status;
    const hf::Record* r = hf::find(feature);
    if (!r) call.fail(HOST_ERR_DEAD_TAG, "%u is not a live feature", feature);
    // A detached body has not been made through the kernel yet, so the part is attached before a
    // step can be taken out.
    if (r->detached) hf::attach(host::objects::require(feature).part);
    // A copy, taken after attach has had its chance to change the record. The lists in it are
    // still needed once the feature object is destroyed.
    const hf::Record kept = *hf::find(feature);
    hf::take_out_of_body(kept);
    for (unsigned int o : kept.results)
        if (host::objects::is_alive(o)) host::objects::destroy(o);
    if (kept.step == 0 && kept.body && host::objects::is_alive(kept.body)) host::objects::destroy(kept.body);
    // The feature has to be dead before its expressions are tried: users_of walks live features,
    // so a living one would still count as a user of its own parameters.
    host::objects::destroy(feature);
    // Its own expressions go with it, when nothing else uses them.
    for (unsigned int e : kept.exps)
        if (host::expr::find(e)) EXP_delete_exp(e);
    return 0;
}

// First turns the ids into features, then widens the set to all that depends on them, then
// deletes. An id that names no feature ends the call before anything is deleted.
void ui_delete_feature_(int* list, int* status) {
    auto call = HOST_ENTRY(list, status);
    if (!list || !status) call.fail(HOST_ERR_NULL_ARGUMENT, "an argument is null");
    const std::vector<unsigned int>& l = host::lists::require(call, *list);
    *status = 0;

    // The listed features, then every feature that builds on one of them
    // (a feature on a body builds on the feature that made the body) or
    // that one of them controls.
    std::set<unsigned int> doomed;
    for (unsigned int eid : l) {
        // Features are deleted in the work part: an id that another open
        // part shares names the work part's feature.
        const unsigned int t = host::objects::tag_of_eid(eid, host::parts::work_part());
        if (t == 0 || !hf::find(t)) {
            *status = FEAT_ERR_NOT_A_FEATURE;
            return;
        }
        doomed.insert(t);
        // A record another feature controls goes with its controller.
        if (const unsigned int c = hf::controller_of(t); c != 0 && hf::find(c)) doomed.insert(c);
    }
    std::vector<unsigned int> all;
    for (unsigned int part : host::parts::loaded_parts())
        for (unsigned int f : hf::live_order(part)) all.push_back(f);
    // Adds live features that stand in no loaded part's order, so that dependents among them are
    // found too.
    for (unsigned int f : host::objects::objects_of_type(HOST_TYPE_FEATURE))
        if (hf::find(f) && std::find(all.begin(), all.end(), f) == all.end()) all.push_back(f);
    // Passes repeat until one adds nothing, since a feature doomed late in a pass can doom one
    // already looked at. Deleting the feature that made a body dooms the later steps on that body
    // through base_of, even when they do not list it as a parent.
    for (bool grew = true; grew;) {
        grew = false;
        for (unsigned int t : all) {
            const hf::Record* r = doomed.count(t) ? nullptr : hf::find(t);
            if (!r) continue;
            const unsigned int base = hf::base_of(*r);
            const unsigned int controller = hf::controller_of(t);
            if (std::any_of(r->parents.begin(), r->parents.end(),
                            [&](unsigned int p) { return doomed.count(p) > 0; }) ||
                (base != 0 && base != t && doomed.count(base)) || (controller != 0 && doomed.count(controller))) {
                doomed.insert(t);
                grew = true;
            }
        }
    }
    // Later features first, so that each edit step leaves a body whose
    // later steps are gone already.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const unsigned int t = *it;
        if (!doomed.count(t)) continue;
        const hf::Record* r = hf::find(t);
        if (!r) continue;  // went with an earlier one
        if (r->undeletable) {
            *status = FEAT_ERR_UNDELETABLE;
            return;
        }
        if (int st = FEAT_delete_one(t); st != 0) {
            *status = st;
            return;
        }
    }
}

char* FREC_ask_feature_type(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return SM_string_copy(hf::require(call, feature).kind.c_str());
}

char* FREC_ask_name(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    hf::require(call, feature);
    // A feature given a name of its own (a manufacturing feature's) answers
    // it; any other its display name.
    if (const std::string* own = hf::own_names().find(feature); own && !own->empty())
        return SM_string_copy(own->c_str());
    return SM_string_copy(hf::display_name(feature).c_str());
}

int FREC_ask_time_stamp(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    hf::require(call, feature);
    return hf::stamp_of(feature);
}

// Answers -1, 0 or 1 in the manner of a sort comparison. Stamps count within one part, so features
// of different parts are compared by tag instead.
int FREC_sort_frecs(unsigned int a, unsigned int b) {
    auto call = HOST_ENTRY(a, b);
    hf::require(call, a);
    hf::require(call, b);
    const int sa = hf::stamp_of(a), sb = hf::stamp_of(b);
    if (host::objects::require(a).part != host::objects::require(b).part) return a > b ? 1 : (a < b ? -1 : 0);
    return sa > sb ? 1 : (sa < sb ? -1 : 0);
}

// The match is on the display name, such as BLEND(3), with the stamp it has now. A name set by
// set_own_name is not searched.
unsigned int FREC_ask_frec_from_name(unsigned int part, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, part);
    call.need(name, "the name");
    for (unsigned int f : hf::live_order(part))
        if (hf::display_name(f) == name) return f;
    return 0;
}

int FREC_ask_system_exps_of_frec(unsigned int feature, int* count, unsigned int** exps) {
    auto call = HOST_ENTRY(feature, count, exps);
    call.need(count, "the count output");
    call.need(exps, "the expressions output");
    hf::tags_out(hf::require(call, feature).exps, count, exps);
    return 0;
}

int FMI_invoke_ask_exps(unsigned int feature, unsigned int** objects, char*** descriptors, int* count) {
    auto call = HOST_ENTRY(feature, objects, descriptors, count);
    call.need(objects, "the objects output");
    call.need(descriptors, "the descriptors output");
    call.need(count, "the count output");
    const hf::Record& r = hf::require(call, feature);
    // The parameters first, then the positioning constraints and the kept
    // values (host/model/feature/positioning.h).
    std::vector<unsigned int> found = r.exps;
    const hf::Kind* k = hf::find_kind(r.kind);
    std::vector<std::string> texts;
    // An expression beyond the kind's named parameters is called p and its index from 0: with two
    // named parameters and three expressions, the third is p2.
    for (std::size_t i = 0; i < r.exps.size(); ++i)
        texts.push_back(k && i < k->parameters.size() ? k->parameters[i] : "p" + std::to_string(i));
    for (const auto& [t, d] : hf::positioning_objects(feature)) {
        found.push_back(t);
        texts.push_back(d);
    }
    // Both arrays are made before an output is written, so a failure on the way leaves the
    // caller's variables untouched.
    host::memory::Handout out;
    unsigned int* const tags = out.tags(found);
    char** const descriptor_texts = out.texts(texts);
    out.done();
    *count = static_cast<int>(found.size());
    *objects = tags;
    *descriptors = descriptor_texts;
    return 0;
}

const FREC_parms_t* FREC_ask_parms_of_frec(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    const hf::Record& r = hf::require(call, feature);
    const hf::Kind* k = hf::find_kind(r.kind);
    // Names and expressions are parallel arrays under one count, so a kind with free parameters,
    // or a record whose number of expressions differs from its kind's, gets null. The caller does
    // not own the result, which holds until the next request for the same feature.
    if (!k || k->any_parameters || r.exps.size() != k->parameters.size()) return nullptr;
    hf::Parms& p = hf::parms()[feature];
    p.names.clear();
    for (const std::string& n : k->parameters) p.names.push_back(n.c_str());
    p.exps = r.exps;
    p.record.cls = static_cast<unsigned short>(hf::parms_class(r.kind));
    p.record.count = static_cast<int>(p.exps.size());
    p.record.names = p.names.data();
    p.record.exps = p.exps.data();
    return &p.record;
}

unsigned int FREC_ask_parm_exp(unsigned int feature, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, feature);
    call.need(name, "the parameter name");
    const hf::Record& r = hf::require(call, feature);
    const hf::Kind* k = hf::find_kind(r.kind);
    if (!k) return 0;
    // The search stops at the shorter of the two lists, so a record with fewer expressions than
    // its kind has names is not read past its end. An unknown name gives 0.
    for (std::size_t i = 0; i < k->parameters.size() && i < r.exps.size(); ++i)
        if (k->parameters[i] == name) return r.exps[i];
    return 0;
}

unsigned int FREC_ask_body(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return hf::require(call, feature).body;
}

unsigned int FREC_ask_tool_of_frec(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return hf::require(call, feature).tool;
}

void FREC_ask_parents(unsigned int feature, int* count, unsigned int** parents) {
    auto call = HOST_ENTRY(feature, count, parents);
    call.need(count, "the count output");
    call.need(parents, "the parents output");
    hf::tags_out(hf::require(call, feature).parents, count, parents);
}

void FREC_ask_children(unsigned int feature, int* count, unsigned int** children) {
    auto call = HOST_ENTRY(feature, count, children);
    call.need(count, "the count output");
    call.need(children, "the children output");
    hf::require(call, feature);
    hf::tags_out(hf::children_of(feature), count, children);
}

void FREC_ask_features_of_part(unsigned int part, int* count, unsigned int** features) {
    auto call = HOST_ENTRY(part, count, features);
    call.need(count, "the count output");
    call.need(features, "the features output");
    hf::tags_out(hf::live_order(part), count, features);
}

// Lists the features on the body in time order, the one that made it as well as suppressed ones,
// since the record keeps its body either way.
void FREC_ask_body_features(unsigned int body, int* count, unsigned int** features) {
    auto call = HOST_ENTRY(body, count, features);
    call.need(count, "the count output");
    call.need(features, "the features output");
    const host::objects::Object& o = call.live(body);
    std::vector<unsigned int> out;
    for (unsigned int f : hf::live_order(o.part))
        if (hf::find(f)->body == body) out.push_back(f);
    hf::tags_out(out, count, features);
}

void FREC_ask_out_of_date_features_of_part(unsigned int part, int* count, unsigned int** features) {
    auto call = HOST_ENTRY(part, count, features);
    call.need(count, "the count output");
    call.need(features, "the features output");
    std::vector<unsigned int> out;
    for (unsigned int f : hf::live_order(part)) {
        const hf::Record& r = *hf::find(f);
        // A feature with a negative step has no step on a body that could be out of date.
        if (r.step < 0) continue;
        // Three things make a feature out of date: it was logged for update, a parameter value
        // differs from the one it was built with (built at 10, now 12), or it should be in the
        // model while its body was built without it, or the reverse.
        if (r.out_of_date || r.built != hf::values_of(r) || r.built_skipped != hf::is_inactive(f)) out.push_back(f);
    }
    hf::tags_out(out, count, features);
}

int FREC_is_browseable(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return hf::require(call, feature).browseable ? 1 : 0;
}

int FREC_is_a_controlled_frec(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return hf::require(call, feature).controlled ? 1 : 0;
}

int FREC_is_a_meta_frec(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return hf::require(call, feature).meta ? 1 : 0;
}

int FREC_is_suppressed(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    hf::require(call, feature);
    return hf::is_inactive(feature) ? 1 : 0;
}

// Changes the flag alone; the body stays as it is until the next update. Until then is_inactive
// and built_skipped can differ, and that is how the feature shows up as out of date.
int FREC_set_suppressed(unsigned int feature, int on) {
    auto call = HOST_ENTRY(feature, on);
    int status;
    if (call.status(status)) return status;
    const hf::Record& r = hf::require(call, feature);
    // The first step makes the body that the later steps work on, so it cannot be switched off.
    // Switching it on is allowed.
    if (on && r.step == 0) return FEAT_ERR_BASE_FEATURE;
    if (r.suppressed != (on != 0)) hf::edit(feature)->suppressed = on != 0;
    return 0;
}

// An exp of 0 takes the control away. The expression must be of the feature's own part, the one
// part where users_of looks for its users.
int FREC_set_suppression_exp(unsigned int feature, unsigned int exp) {
    auto call = HOST_ENTRY(feature, exp);
    int status;
    if (call.status(status)) return status;
    const hf::Record& r = hf::require(call, feature);
    if (exp != 0 &&
        (!host::expr::find(exp) || host::objects::require(exp).part != host::objects::require(feature).part))
        return EXP_ERR_NOT_FOUND;
    if (exp != 0 && r.step == 0) return FEAT_ERR_BASE_FEATURE;
    hf::edit(feature)->suppress_exp = exp;
    return 0;
}

// Moves the feature in the part's order and, if it has a body, moves its step there too, so that
// both tell the same sequence. The new order is stored last, so a refusal on the way leaves the
// old one in place.
int FREC_reorder(unsigned int feature, unsigned int reference, int after) {
    auto call = HOST_ENTRY(feature, reference, after);
    int status;
    if (call.status(status)) return status;
    const hf::Record& r = hf::require(call, feature);
    hf::require(call, reference);
    const unsigned int part = host::objects::require(feature).part;
    if (host::objects::require(reference).part != part || reference == feature) return FEAT_ERR_BAD_REORDER;
    std::vector<unsigned int> now = hf::live_order(part);
    now.erase(std::find(now.begin(), now.end(), feature));
    auto at = std::find(now.begin(), now.end(), reference);
    now.insert(after ? at + 1 : at, feature);
    // On its body the feature keeps behind the body's first step.
    if (r.body) {
        if (r.detached) {
            // Steps are moved in the kernel's body, so a detached part is attached before the step
            // numbers are read.
            if (int code = hf::caught([&] { hf::attach(part); })) return code;
        }
        if (r.step == 0) return FEAT_ERR_BASE_FEATURE;
        unsigned int prev = 0;  // the body's feature just before it in the new order
        for (unsigned int f : now) {
            if (f == feature) break;
            if (hf::find(f)->body == r.body) prev = f;
        }
        // With no feature of the body before it, the moved one would come ahead of the step that
        // makes the body.
        if (prev == 0) return FEAT_ERR_BASE_FEATURE;
        const int from = r.step, prev_step = hf::find(prev)->step;
        // The target is the step just behind prev, counted after the feature has left its old
        // place. Moving step 4 behind step 1 gives 2. Moving step 2 behind step 4 gives 4, because
        // prev itself slides down to 3.
        const int to = prev_step < from ? prev_step + 1 : prev_step;
        if (to != from) {
            const int body = hf::body_entity(r);
            if (body == 0) return FEAT_ERR_BAD_REFERENCE;
            ZQ_BODY_move_step(body, from, to);
            for (unsigned int f : now) {
                const hf::Record* x = hf::find(f);
                if (f == feature || x->body != r.body) continue;
                // The records follow the kernel's shift. For a move from 2 to 4, steps 3 and 4
                // become 2 and 3; for a move from 4 to 2, steps 2 and 3 become 3 and 4.
                if (from < to && x->step > from && x->step <= to) --hf::edit(f)->step;
                if (to < from && x->step >= to && x->step < from) ++hf::edit(f)->step;
            }
            hf::Record& w = *hf::edit(feature);
            w.step = to;
            w.out_of_date = true;
        }
    }
    hf::change_order().features[part] = std::move(now);
    return 0;
}

// Rolls the model back or forward to the feature and updates it. A feature of 0 means the end of
// the work part's order.
int FREC_make_current_feature(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    int status;
    if (call.status(status)) return status;
    unsigned int part = 0;
    if (feature != 0) {
        hf::require(call, feature);
        part = host::objects::require(feature).part;
    } else {
        part = host::parts::work_part();
    }
    // Taken before the current feature changes, so a failed update brings back the old current
    // feature together with the old model.
    const host::ModelSnapshot before = host::snapshot_model();
    auto& current = hf::change_order().current;
    const std::vector<unsigned int> all = hf::live_order(part);
    // The last feature is recorded as no entry at all. An entry would stay on that feature, and
    // one created after it would count as rolled back.
    if (feature == 0 || all.empty() || all.back() == feature) current.erase(part);
    else current[part] = feature;
    const int code = hf::caught([] { hf::update(); });
    if (code != 0) host::restore_model(before);
    return code;
}

// Without a live recorded feature the current one is the last of the part, and 0 when the part has
// none.
unsigned int FREC_ask_current_feature(unsigned int part) {
    HOST_ENTRY(part);
    const auto it = hf::order().current.find(part);
    if (it != hf::order().current.end() && hf::find(it->second)) return it->second;
    const std::vector<unsigned int> all = hf::live_order(part);
    return all.empty() ? 0 : all.back();
}

// A face reference is the kernel tag of the face as a number, and 0 stands for an object that is
// no face.
unsigned int FREF_ask_fref_of_face(unsigned int face) {
    auto call = HOST_ENTRY(face);
    // A test may script the answer (a face whose reference is gone).
    const unsigned int fref = ES_solid_is_a_face(face) ? static_cast<unsigned int>(host::kernel::entity_of(face)) : 0;
    return static_cast<unsigned int>(call.int_out(0, fref));
}

// Looked up anew on each call, so the answer is the face object that carries the kernel tag now,
// or 0 when there is none.
unsigned int FREF_ask_face_of_fref(unsigned int fref) {
    HOST_ENTRY(fref);
    return hf::resolve_ref(static_cast<int>(fref), ES_solid_is_a_face);
}

unsigned int EREF_ask_eref_of_edge(unsigned int edge) {
    HOST_ENTRY(edge);
    return ES_solid_is_a_edge(edge) ? static_cast<unsigned int>(host::kernel::entity_of(edge)) : 0;
}

unsigned int EREF_ask_edge_of_eref(unsigned int eref) {
    HOST_ENTRY(eref);
    return hf::resolve_ref(static_cast<int>(eref), ES_solid_is_a_edge);
}

// The answer is the object's tag, found by the same lookup as in FREF_ask_face_of_fref. The three
// functions after this one work alike for faces and edges.
unsigned int FREF_ask_jq_eid_of_fref(unsigned int fref) {
    HOST_ENTRY(fref);
    return hf::resolve_ref(static_cast<int>(fref), ES_solid_is_a_face);
}

unsigned int EREF_ask_jq_eid_of_eref(unsigned int eref) {
    HOST_ENTRY(eref);
    return hf::resolve_ref(static_cast<int>(eref), ES_solid_is_a_edge);
}

unsigned int ASSO_ask_jq_eid_of_fref(unsigned int fref) {
    HOST_ENTRY(fref);
    return hf::resolve_ref(static_cast<int>(fref), ES_solid_is_a_face);
}

unsigned int ASSO_ask_jq_eid_of_eref(unsigned int eref) {
    HOST_ENTRY(eref);
    return hf::resolve_ref(static_cast<int>(eref), ES_solid_is_a_edge);
}

// The reference is already the kernel tag, so it comes back unchanged, but just while a face
// object still carries it. A stale reference gives 0.
int ASSO_ask_zr_tag_of_fref(unsigned int fref) {
    HOST_ENTRY(fref);
    return hf::resolve_ref(static_cast<int>(fref), ES_solid_is_a_face) ? static_cast<int>(fref) : 0;
}

int ASSO_ask_zr_tag_of_eref(unsigned int eref) {
    HOST_ENTRY(eref);
    return hf::resolve_ref(static_cast<int>(eref), ES_solid_is_a_edge) ? static_cast<int>(eref) : 0;
}

// A body reference is the tag of the body object itself, unlike face and edge references, which
// are kernel tags.
unsigned int BREF_ask_bref_of_frec(unsigned int feature) {
    auto call = HOST_ENTRY(feature);
    return hf::require(call, feature).body;
}

unsigned int BREF_ask_jqeid_of_bref(unsigned int bref) {
    HOST_ENTRY(bref);
    return ES_solid_is_a_body(bref) ? bref : 0;
}

void BREF_ask_all_frecs_of_bref(unsigned int bref, int* count, unsigned int** features) {
    HOST_ENTRY(bref, count, features);
    FREC_ask_body_features(bref, count, features);
}

unsigned int CM_ask_eid_of_object(unsigned int eid) {
    HOST_ENTRY(eid);
    return host::objects::tag_of_eid(eid, host::parts::work_part());
}

// The references are copied as the record keeps them and are not checked for whether they still
// resolve. The caller owns the array, which is null for an empty list.
void FREC_ask_references(unsigned int feature, int* count, int** refs) {
    auto call = HOST_ENTRY(feature, count, refs);
    call.need(count, "the count output");
    call.need(refs, "the references output");
    const std::vector<int>& v = hf::require(call, feature).refs;
    *count = static_cast<int>(v.size());
    *refs = nullptr;
    if (v.empty()) return;
    *refs = static_cast<int*>(SM_alloc(v.size() * sizeof(int)));
    std::copy(v.begin(), v.end(), *refs);
}

// Searches the result lists of the features in the entity's part and gives the earliest that holds
// it. A body or face that is in no result list gives 0, even if a feature made it.
unsigned int MODL_ask_feature_of_rm_entity(unsigned int entity) {
    HOST_ENTRY(entity);
    const host::objects::Object* o = host::objects::find(entity);
    if (!o) return 0;
    for (host::feature::tag_t f : host::feature::features_of_part(o->part))
        for (host::feature::tag_t r : host::feature::find(f)->results)
            if (r == entity) return f;
    return 0;
}

// Marks the feature and leaves the work to the next update. A live object that is no feature is
// accepted and nothing happens, and a feature already marked is not edited again.
void UPDATE_log_object_to_update(unsigned int object) {
    auto call = HOST_ENTRY(object);
    call.live(object);
    const hf::Record* r = hf::find(object);
    if (r && !r->out_of_date) hf::edit(object)->out_of_date = true;
}

}  // extern "C"
