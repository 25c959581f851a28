// The expressions of a part import (host/kernel/io/kernel_io.h): the named
// expressions of the source part made in the work part, in an order in
// which every name a formula uses is there before it.
#include <string>
#include <vector>

#include "host/base/services/objects.h"
#include "host/kernel/io/kernel_io.h"
#include "host/model/expr/expr.h"

namespace {

namespace he = host::expr;

struct Imported {
    std::string name;
    std::string formula;
};

// A name of the form name_<n> that neither part uses yet.
std::string free_name(unsigned int work, const std::string& name, const std::vector<Imported>& source) {
    for (int n = 1;; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        bool taken = he::lookup(work, candidate) != 0;
        for (const Imported& i : source) taken = taken || i.name == candidate;
        if (!taken) return candidate;
    }
}

int import_expressions(unsigned int source, unsigned int work, int mode, std::vector<unsigned int>& made) {
    std::vector<Imported> items;
    for (unsigned int t : he::of_part(source)) {
        const he::Expression* e = he::find(t);
        if (!e || e->system) continue;
        if (e->measure != 0) {
            // A geometric expression measured the source's geometry: its
            // value comes over.
            char text[EXP_VALUE_CHARS];
            EXP_format_value(e->value, text);
            items.push_back({e->name, text});
        } else {
            items.push_back({e->name, e->formula});
        }
    }
    if (mode == PX_IMPORT_RENAME) {
        // New names are free in both parts, so no renaming meets another.
        std::vector<std::pair<std::string, std::string>> renamed;
        for (Imported& i : items)
            if (he::lookup(work, i.name) != 0) renamed.emplace_back(i.name, free_name(work, i.name, items));
        for (Imported& i : items)
            for (const auto& [from, to] : renamed) {
                if (i.name == from) i.name = to;
                i.formula = he::rename_in(i.formula, from, to);
            }
    }
    // Passes until every expression is made: one whose formula names an
    // expression not made yet waits for the next pass.
    std::vector<Imported> pending = std::move(items);
    while (!pending.empty()) {
        std::vector<Imported> later;
        int last = 0;
        for (const Imported& i : pending) {
            const unsigned int existing = he::lookup(work, i.name);
            int st = 0;
            if (existing != 0 && mode == PX_IMPORT_KEEP_EXISTING) continue;
            if (existing != 0) {
                st = EXP_edit_exp(work, existing, i.formula.c_str());
            } else {
                unsigned int exp = 0;
                st = EXP_create_exp(work, (i.name + "=" + i.formula).c_str(), &exp);
                if (st == 0) made.push_back(exp);
            }
            if (st == EXP_ERR_UNKNOWN_NAME) {
                later.push_back(i);
                last = st;
            } else if (st != 0) {
                return st;
            }
        }
        if (later.size() == pending.size()) return last;
        pending = std::move(later);
    }
    return 0;
}

const bool registered = (host::kernel_io::register_expression_import(import_expressions), true);

}  // namespace
