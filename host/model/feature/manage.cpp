// Moving features and removing the parameters of bodies and curves (see
// manage.h).
#include "host/model/feature/manage.h"

#include <algorithm>
#include <map>
#include <set>

#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/records.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/parts.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"

namespace hf = host::feature;

namespace {

// True when every feature of the part comes after its parents.
bool parents_first(unsigned int part) {
    // Maps a feature to its position in the time order, so that a parent's position is found
    // without searching the list again.
    std::map<unsigned int, std::size_t> place;
    const std::vector<unsigned int> order = hf::features_of_part(part);
    for (std::size_t i = 0; i < order.size(); ++i) place[order[i]] = i;
    for (std::size_t i = 0; i < order.size(); ++i)
        for (unsigned int p : hf::find(order[i])->parents) {
            // A parent that is not in the part's list has no position and is passed over. With the
            // order A, B and B a parent of A, B's position 1 is greater than A's 0, and the answer
            // is false.
            const auto it = place.find(p);
            if (it != place.end() && it->second > i) return false;
        }
    return true;
}

// The record goes, and with it its own expressions; what it made stays.
void drop_record(unsigned int feature) {
    // A copy, because the list of expressions is needed after the feature is destroyed.
    const hf::Record kept = *hf::find(feature);
    host::objects::destroy(feature);
    // An expression may be gone already, hence the look before deleting.
    for (unsigned int e : kept.exps)
        if (host::expr::find(e)) EXP_delete_exp(e);
}

// Other features no longer name the dropped ones as parents.
void forget_parents(unsigned int part, const std::set<unsigned int>& dropped) {
    for (unsigned int f : hf::features_of_part(part)) {
        const hf::Record& r = *hf::find(f);
        // Records that name none of the dropped features are left alone; edit is called just for
        // those that change.
        if (std::none_of(r.parents.begin(), r.parents.end(), [&](unsigned int p) { return dropped.count(p); }))
            continue;
        std::vector<unsigned int>& parents = hf::detail::edit(f)->parents;
        std::erase_if(parents, [&](unsigned int p) { return dropped.count(p) != 0; });
    }
}

}  // namespace

extern "C" {

// Works in three stages: find every feature named, move them one by one, then check the order and
// update. What is refused in the first stage returns with nothing changed; what is refused later
// goes through refuse, which puts the snapshot back.
void ui_move_feature(int list, unsigned int reference, int after, int* status) {
    auto call = HOST_ENTRY(list, reference, after, status);
    call.need(status, "the status output");
    *status = 0;
    if (call.status(*status)) return;
    const std::vector<unsigned int> ids = host::lists::objects(list);
    if (host::lists::kind(list) != KI_LIST_FEATURES) call.fail(HOST_ERR_BAD_ARGUMENT, "list %d is no feature list", list);
    const unsigned int part = host::parts::work_part();
    std::vector<unsigned int> moved;
    for (unsigned int eid : ids) {
        // The ids are looked up in the work part. A feature listed twice keeps its first place in
        // the list.
        const unsigned int t = host::objects::tag_of_eid(eid, part);
        if (t == 0 || !hf::find(t)) {
            *status = FEAT_ERR_NOT_A_FEATURE;
            return;
        }
        if (std::find(moved.begin(), moved.end(), t) == moved.end()) moved.push_back(t);
    }
    if (!hf::find(reference)) {
        *status = FEAT_ERR_NOT_A_FEATURE;
        return;
    }
    // Taken after the checks above, which change nothing and so need no restoring.
    const host::ModelSnapshot before = host::snapshot_model();
    const auto refuse = [&](int code) {
        host::restore_model(before);
        *status = code;
    };
    // The first feature goes before or after the reference, and the following ones behind the one
    // just moved, which keeps the list's order. Moving A and B before R gives A, B, R; moving them
    // after R gives R, A, B.
    unsigned int anchor = reference;
    bool behind = after != 0;
    for (unsigned int f : moved) {
        if (f == anchor) continue;  // the reference among the moved: it stays where it is
        if (int code = FREC_reorder(f, anchor, behind ? 1 : 0)) return refuse(code);
        anchor = f;
        behind = true;
    }
    // Tested once the whole list is moved, on the final order of the part of each moved feature.
    for (unsigned int f : moved)
        if (!parents_first(host::objects::require(f).part)) return refuse(FEAT_ERR_BAD_REORDER);
    // caught turns a raised failure into a code, so the model can be put back before the caller
    // hears of it.
    if (int code = hf::caught([] { hf::update(); })) return refuse(code);
}

int CM__flatten_recipe_of_bodies(int n, const int bodies[]) {
    auto call = HOST_ENTRY(n, bodies);
    int status;
    if (call.status(status)) return status;
    if (n < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a negative count");
    if (n > 0) call.need(bodies, "the bodies");
    std::vector<unsigned int> objects;
    // All bodies are resolved before the snapshot, so a bad tag anywhere in the list returns with
    // nothing changed.
    for (int i = 0; i < n; ++i) {
        const unsigned int o = host::kernel::object_of(bodies[i]);
        if (o == 0 || !ES_solid_is_a_body(o)) return FEAT_ERR_BAD_REFERENCE;
        objects.push_back(o);
    }
    const host::ModelSnapshot before = host::snapshot_model();
    const int code = hf::caught([&] {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const unsigned int body = objects[i], part = host::objects::require(body).part;
            // Bodies read from a file are made through the kernel first, so
            // that the shape kept is the one the features give.
            hf::attach(part);
            // The features to go are gathered first and dropped later, as dropping them in the
            // loop would change the lists being walked.
            std::set<unsigned int> dropped;
            for (unsigned int f : hf::features_of_part(part)) {
                const hf::Record& r = *hf::find(f);
                if (r.body == body) dropped.insert(f);
            }
            // Records kept off the time order (the instances of a set) go
            // with the feature they build on.
            const std::vector<unsigned int> listed = hf::features_of_part(part);
            // Goes over all objects of the part, since the records looked for here are missing
            // from features_of_part.
            for (unsigned int o : host::objects::objects_of_part(part)) {
                const hf::Record* r = hf::find(o);
                if (r && std::find(listed.begin(), listed.end(), o) == listed.end() &&
                    std::any_of(r->parents.begin(), r->parents.end(), [&](unsigned int p) { return dropped.count(p); }))
                    dropped.insert(o);
            }
            // The kernel body is flattened while the records are still there; they are dropped
            // after it.
            ZQ_BODY_flatten(bodies[i]);
            for (unsigned int f : dropped) drop_record(f);
            forget_parents(part, dropped);
            // The new record is made after the old ones are gone, so it is neither dropped nor
            // searched for parents. It ties the body to step 0.
            const unsigned int root = hf::create(part, "BODY");
            hf::Record& r = *hf::detail::edit(root);
            r.body = body;
            r.step = 0;
        }
    });
    // Puts back the bodies done earlier in the list as well: either all are flattened or none.
    if (code != 0) host::restore_model(before);
    return code;
}

int ECP_remove_parms(int n, const unsigned int features[]) {
    auto call = HOST_ENTRY(n, features);
    int status;
    if (call.status(status)) return status;
    if (n < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "a negative count");
    if (n > 0) call.need(features, "the features");
    // The whole list is checked before anything is dropped.
    for (int i = 0; i < n; ++i)
        if (!hf::find(features[i])) return FEAT_ERR_NOT_A_FEATURE;
    // Grouped by part so that the parents are cleaned once per part. The set also folds a feature
    // named twice into one.
    std::map<unsigned int, std::set<unsigned int>> by_part;
    for (int i = 0; i < n; ++i) by_part[host::objects::require(features[i]).part].insert(features[i]);
    for (const auto& [part, dropped] : by_part) {
        // drop_record reads the record without a test of its own, so a feature gone meanwhile is
        // skipped here.
        for (unsigned int f : dropped)
            if (hf::find(f)) drop_record(f);
        forget_parents(part, dropped);
    }
    return 0;
}

}  // extern "C"
