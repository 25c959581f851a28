// The structure update (host/apps/assembly/structure.h).
#include "host/apps/assembly/structure.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/file_listeners.h"
#include "host/store/parts/parts.h"

namespace host::assembly {
namespace {

using tag_t = unsigned int;

// A file as it was: present, its size and a hash of its bytes.
struct Stamp {
    bool present = false;
    std::size_t size = 0;
    std::size_t hash = 0;
    // Two stamps of absent files compare equal, and an absent file differs from each present one.
    // The update therefore tests present by itself before it trusts a difference.
    bool operator==(const Stamp&) const = default;
};

// Reads the whole file in binary mode, so size and hash cover the bytes as stored. A file that
// cannot be opened gives the default stamp with present false; an empty file gives present true
// and size 0, so the two stay apart.
Stamp stamp_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {true, bytes.size(), std::hash<std::string_view>{}(bytes)};
}

// The stamps of the files the session read or wrote, by part (session
// state: a file on disk is not taken back by an undo).
std::unordered_map<tag_t, Stamp>& stamps() {
    // Allocated once and never freed, so the map can still be used by code that runs while static
    // objects are being destroyed.
    static auto* const m = new std::unordered_map<tag_t, Stamp>;
    return *m;
}

// The comma expression makes the registration run during static initialization. After a reset no
// part has a stamp, and the update passes over a part until a file event records one again.
const bool stamps_reset = (host::register_service_reset("part file stamps", [] { stamps().clear(); }), true);
// Each file event overwrites the part's stamp, so the comparison is with the latest read or write
// the session heard of.
const bool listening =
    (host::part_file::add_file_listener([](tag_t part, const std::string& path) { stamps()[part] = stamp_of(path); }),
     true);

struct Collect {
    tag_t root;
    int scope;
    std::vector<tag_t> parts;
};

// Works in two passes: the tree walk only collects the distinct parts, and the loop after it
// reopens them. Reopening inside the walk would change the tree while it is being visited.
void update(const host::Call& call, tag_t occ, int scope, OCC_update_results_t* results) {
    call.live(occ);
    if (!OCC_is_part_occurrence(occ)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part occurrence", occ);
    Collect c{occ, scope, {}};
    OCC_apply_to_part_occ_tree(
        occ,
        [](unsigned int po, void* data) {
            auto* c = static_cast<Collect*>(data);
            if (po == c->root) return 1;
            if (c->scope == 1) {
                // Children only: an occurrence whose parent is the root.
                int count = 0;
                unsigned int* children = nullptr;
                OCC_ask_children(c->root, &count, &children);
                // With no children the array stays null and the count 0; the search then covers an
                // empty range and answers no child.
                const bool child = std::find(children, children + count, po) != children + count;
                SM_free(children);
                if (!child) return 1;
            }
            const tag_t part = OCC_ask_prototype_of_occ(po);
            // A part used by many occurrences is kept once, in the order first met, so one changed
            // file leads to one reopen from this loop.
            if (part != 0 && std::find(c->parts.begin(), c->parts.end(), part) == c->parts.end())
                c->parts.push_back(part);
            return 1;
        },
        &c);
    std::vector<tag_t> failed;
    std::vector<int> codes;
    int reloaded = 0;
    for (tag_t part : c.parts) {
        if (!host::parts::is_loaded(part)) continue;
        const host::parts::PartState* s = host::parts::state(part);
        const auto known = stamps().find(part);
        const host::objects::PartInfo* info = host::objects::part_info(part);
        // Without a recorded stamp there is nothing to compare with, so such a part is left alone,
        // as is one with unsaved changes.
        if (!s || s->modified || known == stamps().end() || !info) continue;
        const Stamp now = stamp_of(info->file);
        // The presence test must come with the comparison: for a known stamp of 100 bytes and a
        // file now gone, the stamps differ, yet there is nothing to read.
        if (!now.present || now == known->second) continue;
        PART_reopen_result_t r{};
        base_Part_Reopen(part, 0, 0, &r);
        // Each entry of the reopen counts by itself. A failure is listed under the part that was
        // asked for, with the code of the entry; the two vectors grow together and stay parallel.
        for (int k = 0; k < r.count; ++k)
            if (r.entries[k]->failed) {
                failed.push_back(part);
                codes.push_back(r.entries[k]->code);
            } else {
                ++reloaded;
            }
        PART_free_reopen_result(&r);
    }
    if (!results) return;
    // The counts are added to the record, not set, so one record can gather several updates.
    results->reloaded += reloaded;
    if (!failed.empty()) {
        results->failed = 1;
        // The arrays are replaced by longer ones. With 2 failures already listed and 1 new, n is
        // 3, the old entries keep places 0 and 1, and the new one goes to place 2. A fresh record
        // has n_failed 0 and copies nothing.
        const int n = results->n_failed + static_cast<int>(failed.size());
        auto* parts = static_cast<unsigned int*>(SM_alloc(n * sizeof(unsigned int)));
        auto* cs = static_cast<int*>(SM_alloc(n * sizeof(int)));
        std::copy(results->failed_parts, results->failed_parts + results->n_failed, parts);
        std::copy(results->codes, results->codes + results->n_failed, cs);
        std::copy(failed.begin(), failed.end(), parts + results->n_failed);
        std::copy(codes.begin(), codes.end(), cs + results->n_failed);
        SM_free(results->failed_parts);
        SM_free(results->codes);
        results->failed_parts = parts;
        results->codes = cs;
        results->n_failed = n;
    }
}

}  // namespace
}  // namespace host::assembly

static_assert(offsetof(OCC_update_results_t, failed) == 4, "the failed flag is the results' byte at offset 4");

extern "C" {

int OCC_use_new_update_structure(void) { return 1; }

OCC_update_options_t* OCC_update_init_options(void) {
    auto* o = static_cast<OCC_update_options_t*>(SM_alloc(sizeof(OCC_update_options_t)));
    *o = OCC_update_options_t{0};
    return o;
}

// The record starts zeroed: the update can append to null arrays with a count of 0, and the free
// routine can be called on a record that no update touched.
OCC_update_results_t* OCC_update_init_results(void) {
    auto* r = static_cast<OCC_update_results_t*>(SM_alloc(sizeof(OCC_update_results_t)));
    *r = OCC_update_results_t{};
    return r;
}

void OCC_update_free_options(OCC_update_options_t* options) { SM_free(options); }

void OCC_update_free_results(OCC_update_results_t* results) {
    if (!results) return;
    SM_free(results->failed_parts);
    SM_free(results->codes);
    SM_free(results);
}

void OCC_update_structure(unsigned int part_occurrence, const OCC_update_options_t* options,
                          OCC_update_results_t* results) {
    auto call = HOST_ENTRY(part_occurrence, options, results);
    call.need(options, "the options");
    call.need(results, "the results");
    if (options->scope != 0 && options->scope != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "scope %d", options->scope);
    host::assembly::update(call, part_occurrence, options->scope, results);
}

// Runs the same update over the whole tree below the occurrence. With a null record, parts that
// could not be read again are not reported.
void OCC_load_out_of_date_structure(unsigned int part_occurrence, int option) {
    auto call = HOST_ENTRY(part_occurrence, option);
    if (option != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "option %d", option);
    host::assembly::update(call, part_occurrence, 0, nullptr);
}

}  // extern "C"
