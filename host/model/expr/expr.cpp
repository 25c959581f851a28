// The expression service: rows of expressions, formulas read and evaluated
// by muparser, dependencies, renames, files of assignments.
#include "host/model/expr/expr.h"
#include "host/model/expr/language.h"
#include "host/model/expr/rows.h"

#include <muParser.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>
#include <unordered_map>

#include "host/store/parts/parts.h"
#include "host/base/services/host_messages.h"
#include "host/base/hook.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/handout.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace host::expr {
namespace {
// Keeps named formulas and their values as rows tied to model objects, and brings the values up to
// date when something they depend on changes. A formula is screened and parsed for the names it
// uses, the names are resolved to expressions of the same part, and the parser then evaluates it
// with their stored values. An edit stores the formula, computes it and recomputes its dependents
// in dependency order, inside a snapshot that is put back on failure. Measured expressions take
// their value from kernel geometry instead. The exported routines wrap these steps in argument
// checks and copy results out.
double dsin(double x);
double dcos(double x);
double dtan(double x);
double dasin(double x);
double dacos(double x);
double datan(double x);
double datan2(double y, double x);
}  // namespace

// Gives a parser the functions and constants of the formula language. Lengths come out in the
// part's unit and angles in degrees; the trigonometric functions given here replace the parser's
// own, which work in radians.
void define_language(mu::Parser& p, int units) {
    p.DefineFun("sin", dsin);
    p.DefineFun("cos", dcos);
    p.DefineFun("tan", dtan);
    p.DefineFun("asin", dasin);
    p.DefineFun("acos", dacos);
    p.DefineFun("atan", datan);
    p.DefineFun("atan2", datan2);
    // Everything of length hangs on this factor. In an inch part mm is 1/25.4, which makes inch 1
    // and ft 12; in a millimetre part inch is 25.4 and ft 304.8.
    const double mm = units == PART_UNITS_INCH ? 1 / 25.4 : 1;
    p.DefineConst("pi", std::numbers::pi);
    p.DefineConst("mm", mm);
    p.DefineConst("cm", 10 * mm);
    p.DefineConst("m", 1000 * mm);
    p.DefineConst("inch", 25.4 * mm);
    p.DefineConst("ft", 304.8 * mm);
    // Degrees are the base unit of angle, so deg is 1 and rad is about 57.3: the formula
    // sin(pi/2*rad) hands 90 to dsin and gives 1.
    p.DefineConst("deg", 1);
    p.DefineConst("rad", 180 / std::numbers::pi);
}

namespace {

constexpr int kExpressionType = 65536;

// Reads go through find and changes of an existing row through edit; a pointer from find is for
// reading.
TagTable<Expression> rows("expressions");

// The next number of a system expression's name, per part.
struct SystemNumbers {
    // A part met for the first time starts at 0, the value the map gives a new entry.
    std::map<tag_t, int> next;
};
SystemNumbers& system_numbers() { return model_state<SystemNumbers>("system expression numbers"); }
const bool registered = (system_numbers(), true);

// ---- the formula language ---------------------------------------------------

constexpr double kDeg = std::numbers::pi / 180;
double dsin(double x) { return std::sin(x * kDeg); }
double dcos(double x) { return std::cos(x * kDeg); }
double dtan(double x) { return std::tan(x * kDeg); }
double dasin(double x) { return std::asin(x) / kDeg; }
double dacos(double x) { return std::acos(x) / kDeg; }
double datan(double x) { return std::atan(x) / kDeg; }
double datan2(double y, double x) { return std::atan2(y, x) / kDeg; }

// One parser per unit of length; the values of the names a formula uses
// are put into slots that the parser's variable factory hands out.
struct Engine {
    mu::Parser parser;
    std::unordered_map<std::string, double> slots;  // nodes never move
    std::set<std::string> reserved;
};

// The parser calls this for a name it does not know yet and keeps the address for later
// evaluations. The slot is created with the value 0, and a map node stays in place when further
// names are added.
double* slot_of(const char* name, void* data) {
    return &(*static_cast<std::unordered_map<std::string, double>*>(data))[name];
}

// Builds the parser for a unit on first use and keeps it for the process, so parts of the same
// unit share its slots. Any unit other than inch gets the millimetre parser.
Engine& engine(int units) {
    static std::unique_ptr<Engine> engines[2];
    std::unique_ptr<Engine>& e = engines[units == PART_UNITS_INCH ? 1 : 0];
    if (!e) {
        e = std::make_unique<Engine>();
        mu::Parser& p = e->parser;
        define_language(p, units);
        p.SetVarFactory(slot_of, &e->slots);
        // Collected after the language is defined, so the reserved names take in the parser's
        // built-in functions and constants as well as those of define_language.
        for (const auto& [name, f] : p.GetFunDef()) e->reserved.insert(name);
        for (const auto& [name, v] : p.GetConst()) e->reserved.insert(name);
    }
    return *e;
}

// A part without a state counts as a millimetre part.
int units_of(tag_t part) {
    const parts::PartState* s = parts::state(part);
    return s ? s->units : PART_UNITS_MM;
}

// The formula's used names, or a code.
int read_formula(int units, const std::string& formula, std::vector<std::string>& names) {
    names.clear();
    if (formula.size() > EXP_MAX_FORMULA_CHARS) return EXP_ERR_TOO_LONG;
    if (formula.find_first_not_of(" \t") == std::string::npos) return EXP_ERR_SYNTAX;
    // No assignments and one result only: '=' alone and ',' outside brackets.
    int depth = 0;
    for (std::size_t i = 0; i < formula.size(); ++i) {
        const char c = formula[i];
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return EXP_ERR_SYNTAX;
        if (c == '(') ++depth;
        if (c == ')') --depth;
        // At depth 0 a comma would separate several results, so "1,2" is refused, while in
        // "atan2(1,2)" the depth is 1 and the comma separates arguments.
        if (c == ',' && depth <= 0) return EXP_ERR_SYNTAX;
        if (c == '"') return EXP_ERR_SYNTAX;
        if (c == '=') {
            const char before = i > 0 ? formula[i - 1] : 0, after = i + 1 < formula.size() ? formula[i + 1] : 0;
            // For "a==1" the first '=' sees the second and both are skipped. In "a<=1" the
            // character before decides that it is a comparison; in "a=1" neither test holds and
            // the formula is refused.
            if (after == '=') {
                ++i;
                continue;
            }
            if (before != '<' && before != '>' && before != '!') return EXP_ERR_SYNTAX;
        }
    }
    Engine& e = engine(units);
    try {
        e.parser.SetExpr(formula);
        // Listing the variables makes the parser read the whole formula, so this is also where
        // faulty syntax throws.
        for (const auto& [name, ptr] : e.parser.GetUsedVar()) names.push_back(name);
    } catch (const mu::Parser::exception_type&) {
        return EXP_ERR_SYNTAX;
    }
    return 0;
}

int evaluate(int units, const std::string& formula, const std::vector<std::pair<std::string, double>>& values,
             double& out) {
    Engine& e = engine(units);
    // The slots still hold values from earlier evaluations, perhaps for another part. The caller
    // must therefore pass a value for every name the formula uses, or a stale one goes into the
    // result.
    for (const auto& [name, v] : values) e.slots[name] = v;
    try {
        e.parser.SetExpr(formula);
        out = e.parser.Eval();
        if (e.parser.GetNumResults() != 1) return EXP_ERR_SYNTAX;
    } catch (const mu::Parser::exception_type&) {
        return EXP_ERR_SYNTAX;
    }
    // An infinite or NaN result is refused, but it is already in out by then; callers in this file
    // evaluate into a local and store it after seeing 0.
    return std::isfinite(out) ? 0 : EXP_ERR_NOT_FINITE;
}

// An underscore counts as a letter, also at the start. The cast is needed because isalpha and
// isalnum are undefined for negative char values.
bool is_identifier_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Returns the first rule broken, in the order length, characters, reserved word. A name of 30
// characters passes and one of 31 is too long; "mm" is well formed but reserved. Duplicates are
// for the caller to look up.
int check_name(int units, const std::string& name) {
    if (name.size() > EXP_MAX_NAME_CHARS) return EXP_ERR_TOO_LONG;
    if (name.empty() || !is_identifier_start(name[0])) return EXP_ERR_BAD_NAME;
    for (char c : name)
        if (!is_identifier_char(c)) return EXP_ERR_BAD_NAME;
    if (engine(units).reserved.count(name)) return EXP_ERR_RESERVED_NAME;
    return 0;
}

// ---- rows -------------------------------------------------------------------

bool is_expression(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->cls == OM_CLASS_EXPRESSION;
}

// The raising counterpart of find, for routines that do not answer a code for a wrong tag. The
// failure does not return, so the reference is always to a real row.
const Expression& require(const Call& call, tag_t exp) {
    const Expression* e = is_expression(exp) ? rows.find(exp) : nullptr;
    if (!e) call.fail(EXP_ERR_NOT_FOUND, "tag %u is no expression", exp);
    return *e;
}

tag_t require_part(const Call& call, tag_t part) {
    const objects::Object* o = objects::find(part);
    if (!o || o->cls != OM_CLASS_PART) call.fail(FEAT_ERR_NOT_A_PART, "tag %u is no part", part);
    return part;
}

tag_t part_of(tag_t exp) { return objects::require(exp).part; }

// Resolves names to expressions of the part; a name of `self` is a cycle.
int resolve(tag_t part, const std::vector<std::string>& names, tag_t self, const std::string& self_name,
            std::vector<tag_t>& uses) {
    uses.clear();
    for (const std::string& n : names) {
        // An expression being created has no tag yet, so its name must be compared: creating "a"
        // as "a+1" is then reported as a cycle and not as an unknown name. With an empty self_name
        // the test is off.
        if (!self_name.empty() && n == self_name) return EXP_ERR_CYCLE;
        const tag_t t = lookup(part, n);
        if (t == 0) return EXP_ERR_UNKNOWN_NAME;
        if (t == self) return EXP_ERR_CYCLE;
        uses.push_back(t);
    }
    return 0;
}

// True when `target` can be reached from `from` along the uses.
bool reaches(const std::vector<tag_t>& from, tag_t target) {
    std::vector<tag_t> stack(from);
    std::set<tag_t> seen;
    while (!stack.empty()) {
        const tag_t t = stack.back();
        stack.pop_back();
        if (t == target) return true;
        if (!seen.insert(t).second) continue;
        if (const Expression* e = rows.find(t)) stack.insert(stack.end(), e->uses.begin(), e->uses.end());
    }
    return false;
}

int compute(tag_t exp, double& out) {
    const Expression& e = *rows.find(exp);
    // A measured expression has no formula to work out, so its stored value is passed on
    // unchanged.
    if (e.measure) {
        out = e.value;
        return 0;
    }
    std::vector<std::pair<std::string, double>> values;
    values.reserve(e.uses.size());
    // Takes the used values as they are stored and does not recompute them. They must be current
    // already, which is why propagate goes through the dependents in order.
    for (tag_t u : e.uses) {
        const Expression* x = rows.find(u);
        values.emplace_back(x->name, x->value);
    }
    return evaluate(units_of(part_of(exp)), e.formula, values, out);
}

// The expressions that depend on `roots` (not the roots), in an order in
// which each comes after everything it uses.
std::vector<tag_t> dependents(tag_t part, const std::vector<tag_t>& roots) {
    std::unordered_map<tag_t, std::vector<tag_t>> users;
    for (tag_t t : of_part(part))
        for (tag_t u : rows.find(t)->uses) users[u].push_back(t);
    std::set<tag_t> reached;
    std::vector<tag_t> stack(roots);
    while (!stack.empty()) {
        const tag_t t = stack.back();
        stack.pop_back();
        for (tag_t u : users[t])
            if (reached.insert(u).second) stack.push_back(u);
    }
    std::unordered_map<tag_t, int> waiting;
    for (tag_t t : reached)
        for (tag_t u : rows.find(t)->uses)
            if (reached.count(u)) ++waiting[t];
    std::vector<tag_t> order, ready;
    for (tag_t t : reached)
        if (waiting[t] == 0) ready.push_back(t);
    while (!ready.empty()) {
        const tag_t t = ready.back();
        ready.pop_back();
        order.push_back(t);
        for (tag_t u : users[t])
            if (reached.count(u) && --waiting[u] == 0) ready.push_back(u);
    }
    return order;
}

// Evaluates the roots' dependents again; a code when one fails.
int propagate(tag_t part, const std::vector<tag_t>& roots) {
    for (tag_t t : dependents(part, roots)) {
        double v = 0;
        if (int code = compute(t, v)) return code;
        // Rows whose value came out the same are not opened for editing. Values written before a
        // later failure stay written, so change_formula and set_measured call this inside
        // all_or_nothing.
        if (rows.find(t)->value != v) rows.edit(t)->value = v;
    }
    return 0;
}

// Runs a change of the expressions; on a code everything goes back.
template <class F>
int all_or_nothing(F&& change) {
    const ModelSnapshot before = snapshot_model();
    int code = 0;
    try {
        code = change();
    } catch (...) {
        restore_model(before);
        throw;
    }
    if (code != 0) restore_model(before);
    return code;
}

// Checks and evaluates everything before the object is created, so a refusal leaves no object or
// row behind.
int make(tag_t part, std::string name, const std::string& formula, bool system, bool constant, tag_t* out) {
    const int units = units_of(part);
    if (system) {
        int& n = system_numbers().next[part];
        // Numbers whose name is taken are passed over: if a user has named an expression p1, the
        // names given are p0 and then p2. A number is spent even when the formula is refused
        // below.
        do name = "p" + std::to_string(n++);
        while (lookup(part, name) != 0);
    } else {
        if (int code = check_name(units, name)) return code;
        if (lookup(part, name) != 0) return EXP_ERR_DUPLICATE;
    }
    std::vector<std::string> names;
    if (int code = read_formula(units, formula, names)) return code;
    std::vector<tag_t> uses;
    if (int code = resolve(part, names, 0, name, uses)) return code;
    // A new expression is used by none: it closes no cycle.
    std::vector<std::pair<std::string, double>> values;
    for (tag_t u : uses) values.emplace_back(rows.find(u)->name, rows.find(u)->value);
    double v = 0;
    if (int code = evaluate(units, formula, values, v)) return code;
    // The name is still needed here and in resolve above, so it is moved into the row only after
    // this.
    const tag_t t = objects::create({OM_CLASS_EXPRESSION, kExpressionType, 0, part, name});
    Expression& e = rows[t];
    e.name = std::move(name);
    e.formula = formula;
    e.value = v;
    e.system = system;
    e.constant = constant;
    e.uses = std::move(uses);
    if (out) *out = t;
    return 0;
}

// Refuses before touching the row whatever can be told from the formula alone, then stores,
// computes and propagates as one change.
int change_formula(tag_t exp, const std::string& formula) {
    const Expression& e = *rows.find(exp);
    if (e.measure) return EXP_ERR_NOT_EDITABLE;
    const tag_t part = part_of(exp);
    std::vector<std::string> names;
    if (int code = read_formula(units_of(part), formula, names)) return code;
    std::vector<tag_t> uses;
    if (int code = resolve(part, names, exp, e.name, uses)) return code;
    // If a is "b+1" and b is to become "a*2", the new uses of b are {a}, and a leads back to b, so
    // the edit is refused. Dependents relies on this: members of a cycle would wait for each other
    // and drop out of its order.
    if (reaches(uses, exp)) return EXP_ERR_CYCLE;
    return all_or_nothing([&] {
        // The formula and its uses go into the row first because compute reads them from there.
        Expression& w = *rows.edit(exp);
        w.formula = formula;
        w.uses = uses;
        double v = 0;
        if (int code = compute(exp, v)) return code;
        rows.edit(exp)->value = v;
        return propagate(part, {exp});
    });
}

// In use means named by a formula of the same part or reported by the registered users query. With
// no query registered, formulas alone are looked at.
bool used(tag_t exp) {
    const tag_t part = part_of(exp);
    for (tag_t t : of_part(part)) {
        const Expression* e = rows.find(t);
        if (std::find(e->uses.begin(), e->uses.end(), exp) != e->uses.end()) return true;
    }
    return !users_of({exp}).empty();
}

int remove(tag_t exp) {
    if (used(exp)) return EXP_ERR_IN_USE;
    objects::destroy(exp);
    return 0;
}

// The carriage return is among the blanks, so lines of a file with CRLF endings lose it here.
std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Splits an assignment; has_name false when there is no name part.
void dissect(const std::string& text, bool& has_name, std::string& name, std::string& formula) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') continue;
        const char before = i > 0 ? text[i - 1] : 0, after = i + 1 < text.size() ? text[i + 1] : 0;
        if (after == '=') {
            ++i;
            continue;
        }
        if (before == '<' || before == '>' || before == '!') continue;
        has_name = true;
        name = trim(text.substr(0, i));
        formula = trim(text.substr(i + 1));
        return;
    }
    has_name = false;
    name.clear();
    formula = trim(text);
}

// Callers make sure of the number of objects: a length reads one entity, a distance or an angle
// reads two, and the count is not checked again here.
double measure(const Call& call, int kind, const std::vector<tag_t>& objs) {
    std::vector<int> k;
    for (tag_t o : objs) {
        const int e = kernel::entity_of(o);
        if (e == 0) call.fail(EXP_ERR_NO_MEASURE, "object %u is no face or edge of a body", o);
        k.push_back(e);
    }
    const auto direction = [&](int entity, double d[3]) {
        int cls = 0, type = 0;
        double p[3], r = 0, r2 = 0;
        ZQ_ENTITY_ask_class(entity, &cls);
        if (cls == ZQ_CLASS_FACE) {
            int sense = 1;
            ZQ_FACE_ask_data(entity, &type, p, d, &r, &r2, &sense);
            if (type != ZQ_SURF_PLANE) call.fail(EXP_ERR_NO_MEASURE, "face %d is not planar", entity);
            // The sense flips the direction where it is -1, so the angle follows the side of the
            // face: directions 60 degrees apart become 120 when one of them is flipped.
            for (int i = 0; i < 3; ++i) d[i] *= sense;
        } else {
            ZQ_EDGE_ask_curve_data(entity, &type, p, d, &r);
            if (type != ZQ_CURVE_LINE) call.fail(EXP_ERR_NO_MEASURE, "edge %d is not straight", entity);
        }
    };
    switch (kind) {
        case EXP_MEASURE_DISTANCE: {
            double d = 0, a[3], b[3];
            ZQ_ENTITY_ask_min_distance(k[0], k[1], &d, a, b);
            return d;
        }
        case EXP_MEASURE_LENGTH: {
            double l = 0;
            ZQ_EDGE_ask_length(k[0], &l);
            return l;
        }
        default: {
            double a[3], b[3];
            direction(k[0], a);
            direction(k[1], b);
            const double na = std::hypot(a[0], a[1], a[2]), nb = std::hypot(b[0], b[1], b[2]);
            // Dividing by both lengths means the directions need not be unit vectors. Rounding can
            // push the quotient just past 1 for parallel directions, where acos would give NaN,
            // hence the clamp.
            const double c = std::clamp((a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (na * nb), -1.0, 1.0);
            return std::acos(c) / kDeg;
        }
    }
}

// Fifteen significant digits keep the text short: 0.1 prints as "0.1" without rounding noise. The
// text can differ from the number in the last bits, so measured rows store the number beside it.
std::string format_value(double v) {
    char text[EXP_VALUE_CHARS];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// An empty list gives null and allocates nothing. Otherwise the array and each string in it are
// separate allocations.
char** string_array(const std::vector<std::string>& v) {
    if (v.empty()) return nullptr;
    auto** out = static_cast<char**>(SM_alloc(v.size() * sizeof(char*)));
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = SM_string_copy(v[i].c_str());
    return out;
}

void tag_array(const std::vector<tag_t>& v, int* count, tag_t** out) {
    *count = static_cast<int>(v.size());
    *out = nullptr;
    if (v.empty()) return;
    *out = static_cast<tag_t*>(SM_alloc(v.size() * sizeof(tag_t)));
    std::copy(v.begin(), v.end(), *out);
}

}  // namespace

// The object's class is tested before the row is looked up, so a tag that is dead or of another
// class gives null.
const Expression* find(tag_t exp) { return is_expression(exp) ? rows.find(exp) : nullptr; }

// A tag that is no expression also gives 0, so a caller that must tell the two apart uses find.
double value(tag_t exp) {
    const Expression* e = find(exp);
    return e ? e->value : 0;
}

std::string assignment(tag_t exp) {
    const Expression* e = find(exp);
    return e ? e->name + "=" + e->formula : std::string();
}

// Objects without a row are left out, which lets callers in this file dereference rows.find of
// each tag returned without a test.
std::vector<tag_t> of_part(tag_t part) {
    std::vector<tag_t> out;
    for (tag_t t =
             objects::next_of_part(part, 0, [](const objects::Object& o) { return o.cls == OM_CLASS_EXPRESSION; });
         t != 0;
         t = objects::next_of_part(part, t, [](const objects::Object& o) { return o.cls == OM_CLASS_EXPRESSION; }))
        if (rows.find(t)) out.push_back(t);
    return out;
}

// The search goes by object name and the match is confirmed on the row's name, so both must be
// changed together, as EXP_rename_exp does. Returns 0 for an empty or unknown name.
tag_t lookup(tag_t part, const std::string& name) {
    if (name.empty()) return 0;
    const auto exact = [&](const objects::Object& o) {
        const Expression* e = o.cls == OM_CLASS_EXPRESSION ? rows.find(o.tag) : nullptr;
        return e && e->name == name;
    };
    return objects::next_named(part, name, 0, exact);
}

int create_system(tag_t part, const std::string& formula, tag_t* exp, bool constant) {
    return make(part, {}, formula, true, constant, exp);
}

int create(tag_t part, const std::string& name, const std::string& formula, tag_t* exp) {
    return make(part, name, formula, false, false, exp);
}

int edit(tag_t exp, const std::string& formula) {
    // Has to come first, since change_formula dereferences the row without a test.
    if (!find(exp)) return EXP_ERR_NOT_FOUND;
    return change_formula(exp, formula);
}

// Updates all the measured rows before propagating once from those that changed. An expression
// using two measured values is then recomputed with both new, not with a mix of new and old.
void remeasure(tag_t part) {
    const Call call("EXP_remeasure", nullptr);
    std::vector<tag_t> changed;
    for (tag_t t : of_part(part)) {
        const Expression* e = rows.find(t);
        if (!e->measure) continue;
        const double v = measure(call, e->measure, e->measured);
        if (v == e->value) continue;
        Expression& w = *rows.edit(t);
        w.value = v;
        // The formula of a measured expression is its value as text, so assignments shown to the
        // user follow the model.
        w.formula = format_value(v);
        changed.push_back(t);
    }
    if (changed.empty()) return;
    if (int code = propagate(part, changed)) call.fail(code, "an expression using a measured value fails");
}

int set_measured(tag_t exp, const std::vector<tag_t>& objects) {
    const Call call("EXP_set_measured", nullptr);
    const Expression* e = find(exp);
    if (!e || !e->measure) return EXP_ERR_NOT_FOUND;
    // The objects are replaced one for one. The stored kind is kept, so the count must stay what
    // that kind needs.
    if (objects.size() != e->measured.size()) return HOST_ERR_BAD_ARGUMENT;
    for (tag_t o : objects)
        if (kernel::entity_of(o) == 0) return EXP_ERR_NO_MEASURE;
    const int kind = e->measure;
    const tag_t part = objects::require(exp).part;
    return all_or_nothing([&] {
        // The measure runs under a frame of its own: an error of the kernel
        // (or a refusal of the objects) becomes "cannot be measured" here
        // and leaves the caller's frame armed.
        double v = 0;
        if (caught([&] { v = measure(call, kind, objects); }) != 0) return static_cast<int>(EXP_ERR_NO_MEASURE);
        Expression& w = *rows.edit(exp);
        w.measured = objects;
        w.value = v;
        w.formula = format_value(v);
        return propagate(part, {exp});
    });
}

// Copies the formula word by word and replaces whole identifiers. Renaming a to w turns "a+ab*a1"
// into "w+ab*a1".
std::string rename_in(const std::string& formula, const std::string& from, const std::string& to) {
    std::string out;
    std::size_t i = 0;
    while (i < formula.size()) {
        // A letter after a digit or a point belongs to a number: renaming e in "2e3+e" leaves
        // "2e3" alone and changes the last e. Such characters are copied singly.
        if (is_identifier_start(formula[i]) &&
            (i == 0 || !(is_identifier_char(formula[i - 1]) || formula[i - 1] == '.'))) {
            std::size_t j = i;
            while (j < formula.size() && is_identifier_char(formula[j])) ++j;
            const std::string word = formula.substr(i, j - i);
            out += word == from ? to : word;
            i = j;
        } else {
            out += formula[i++];
        }
    }
    return out;
}

namespace detail {

int check_name(tag_t part, const std::string& name) { return expr::check_name(units_of(part), name); }

int read(tag_t part, const std::string& formula, std::vector<std::string>& names) {
    return read_formula(units_of(part), formula, names);
}

int value_of(tag_t part, const std::string& formula, const std::vector<std::pair<std::string, double>>& values,
             double& out) {
    return evaluate(units_of(part), formula, values, out);
}

// Puts a row in place as given, without checking the formula, the uses or the value.
void store(tag_t exp, Expression row) { rows[exp] = std::move(row); }

// Sets the counter one past the highest name of the form p and digits, whoever gave it. With p0,
// p4 and width the next number is 5; with no such name it is 0.
void renumber_system(tag_t part) {
    int next = 0;
    for (tag_t t : of_part(part)) {
        const std::string& n = rows.find(t)->name;
        // A size below 10 leaves at most 8 digits, which std::stoi and the added 1 hold in an int.
        if (n.size() > 1 && n.size() < 10 && n[0] == 'p' && n.find_first_not_of("0123456789", 1) == std::string::npos)
            next = std::max(next, std::stoi(n.substr(1)) + 1);
    }
    system_numbers().next[part] = next;
}

}  // namespace detail

namespace {
// Constant-initialised, so a query registered while other files are being initialised is not
// overwritten afterwards.
UsersQuery g_users = nullptr;
}  // namespace

void set_users_query(UsersQuery query) { g_users = query; }

std::vector<tag_t> users_of(const std::vector<tag_t>& exps) {
    return g_users != nullptr ? g_users(exps) : std::vector<tag_t>{};
}

}  // namespace host::expr

namespace he = host::expr;

// The texts of the expression service's codes.
HOST_CODE_TEXTS(HOST_EXPR_CODES);

namespace {

int create_named(const host::Call& call, unsigned int part, const char* assignment, unsigned int* exp,
                 bool system_when_unnamed) {
    call.need(assignment, "the assignment");
    if (exp) *exp = 0;
    he::require_part(call, part);
    // Room for the longest name, the longest formula and the '=' between them: 1055 characters.
    // Blanks count here although they are trimmed later.
    if (std::strlen(assignment) > EXP_MAX_FORMULA_CHARS + EXP_MAX_NAME_CHARS + 1) return EXP_ERR_TOO_LONG;
    bool has_name = false;
    std::string name, formula;
    he::dissect(assignment, has_name, name, formula);
    if (!has_name) return system_when_unnamed ? he::create_system(part, formula, exp) : EXP_ERR_NO_NAME;
    return he::create(part, name, formula, exp);
}

}  // namespace

extern "C" {

// Answers a code for a refused assignment and leaves 0 in the output; text without a name part is
// refused. A null assignment or a tag that is no part raises instead.
int EXP_create_exp(unsigned int part, const char* assignment, unsigned int* exp) {
    auto call = HOST_ENTRY_TEXT(assignment, part, exp);
    int status;
    if (call.status(status)) return status;
    return create_named(call, part, assignment, exp, false);
}

int EXP_create_exp_tag(unsigned int part, const char* assignment, unsigned int* exp) {
    auto call = HOST_ENTRY_TEXT(assignment, part, exp);
    int status;
    if (call.status(status)) return status;
    return create_named(call, part, assignment, exp, false);
}

// The whole text is the formula and is not split: "a=5" is a syntax error here, not an expression
// named a.
int EXP_create_system_exp(unsigned int part, const char* formula, unsigned int* exp) {
    auto call = HOST_ENTRY_TEXT(formula, part, exp);
    int status;
    if (call.status(status)) return status;
    call.need(formula, "the formula");
    if (exp) *exp = 0;
    he::require_part(call, part);
    return he::create_system(part, formula, exp);
}

int EXP_create_system_exp_tag(unsigned int part, const char* formula, unsigned int* exp) {
    auto call = HOST_ENTRY_TEXT(formula, part, exp);
    int status;
    if (call.status(status)) return status;
    call.need(formula, "the formula");
    if (exp) *exp = 0;
    he::require_part(call, part);
    return he::create_system(part, formula, exp);
}

int EXP_create_geometric_exp(unsigned int part, const char* name, int measure, int count, const unsigned int* objects,
                             unsigned int* exp) {
    auto call = HOST_ENTRY_TEXT(name, part, measure, count, objects);
    call.need(exp, "the expression output");
    *exp = 0;
    he::require_part(call, part);
    // A length is taken of one object, a distance or an angle between two. The range of the kind
    // is tested next, so an unknown kind is refused whatever number this gives.
    const int needed = measure == EXP_MEASURE_LENGTH ? 1 : 2;
    if (measure < EXP_MEASURE_DISTANCE || measure > EXP_MEASURE_ANGLE || count != needed)
        call.fail(HOST_ERR_BAD_ARGUMENT, "measure %d of %d objects", measure, count);
    call.need(objects, "the objects");
    std::vector<unsigned int> measured(objects, objects + count);
    for (unsigned int o : measured)
        if (host::kernel::entity_of(o) == 0) return EXP_ERR_NO_MEASURE;
    return he::all_or_nothing([&] {
        // Under a frame of its own, as in set_measured.
        double v = 0;
        if (host::caught([&] { v = he::measure(call, measure, measured); }) != 0)
            return static_cast<int>(EXP_ERR_NO_MEASURE);
        const std::string value = he::format_value(v);
        // Created as a plain number first, so it uses no other expression; filling in the kind
        // below makes it a measured one. A null name asks for a system name.
        int code = name ? he::create(part, name, value, exp) : he::create_system(part, value, exp);
        if (code != 0) return code;
        he::Expression& w = *he::rows.edit(*exp);
        w.measure = measure;
        w.measured = measured;
        // Replaces the value read back from the 15-digit text with the exact measurement, so a
        // later remeasure of an unchanged model sees no difference.
        w.value = v;
        return 0;
    });
}

int EXP_delete_exp(unsigned int exp) {
    auto call = HOST_ENTRY(exp);
    int status;
    if (call.status(status)) return status;
    if (!he::find(exp)) return EXP_ERR_NOT_FOUND;
    return he::remove(exp);
}

// Refuses the same cases as EXP_delete_exp, but raises them, having no code to answer with.
void EXP_delete_exp_tag(unsigned int exp) {
    auto call = HOST_ENTRY(exp);
    he::require(call, exp);
    if (int code = he::remove(exp)) call.fail(code, "expression %u is in use", exp);
}

int EXP_edit_exp(unsigned int part, unsigned int exp, const char* formula) {
    auto call = HOST_ENTRY_TEXT(formula, part, exp);
    int status;
    if (call.status(status)) return status;
    call.need(formula, "the formula");
    if (!he::find(exp)) return EXP_ERR_NOT_FOUND;
    // Part 0 means any part; another value must be the part that owns the expression.
    if (part != 0 && he::part_of(exp) != part) return EXP_ERR_NOT_FOUND;
    return he::change_formula(exp, he::trim(formula));
}

int EXP_rename_exp(unsigned int exp, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, exp);
    int status;
    if (call.status(status)) return status;
    call.need(name, "the new name");
    const he::Expression* e = he::find(exp);
    if (!e) return EXP_ERR_NOT_FOUND;
    const unsigned int part = he::part_of(exp);
    const std::string old = e->name, now = name;
    // Must come before the lookup, which would find the expression itself and report a duplicate.
    if (now == old) return 0;
    if (int code = he::check_name(he::units_of(part), now)) return code;
    if (he::lookup(part, now) != 0) return EXP_ERR_DUPLICATE;
    // Uses are held as tags and stay valid, but the formulas hold names as text and would no
    // longer parse to a known expression. No value changes, so nothing is evaluated again.
    for (unsigned int t : he::of_part(part)) {
        const he::Expression* x = he::rows.find(t);
        if (std::find(x->uses.begin(), x->uses.end(), exp) == x->uses.end()) continue;
        he::Expression& w = *he::rows.edit(t);
        w.formula = he::rename_in(w.formula, old, now);
    }
    // The row and the object both carry the name, and lookup needs them to agree.
    he::rows.edit(exp)->name = now;
    host::objects::set_name(exp, now);
    return 0;
}

// Answers 0 when the part has no expression of that name.
unsigned int EXP_ask_exp_of_var(unsigned int part, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, part);
    call.need(name, "the name");
    return he::lookup(part, name);
}

unsigned int EXP_ask_exp_tag_of_var(unsigned int part, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, part);
    call.need(name, "the name");
    return he::lookup(part, name);
}

int EXP_ask_value_of_exp(unsigned int exp, double* value) {
    auto call = HOST_ENTRY(exp, value);
    call.need(value, "the value output");
    *value = he::require(call, exp).value;
    return 0;
}

int EXP_ask_value_of_exp_tag(unsigned int exp, double* value) {
    auto call = HOST_ENTRY(exp, value);
    call.need(value, "the value output");
    *value = he::require(call, exp).value;
    return 0;
}

// The caller gets a copy in the form name=formula, not the row's own text.
int EXP_ask_assignment_of_exp(unsigned int exp, char** assignment) {
    auto call = HOST_ENTRY(exp, assignment);
    call.need(assignment, "the assignment output");
    he::require(call, exp);
    *assignment = SM_string_copy(he::assignment(exp).c_str());
    return 0;
}

int EXP_ask_assignment_of_exp_tag(unsigned int exp, char** assignment) {
    auto call = HOST_ENTRY(exp, assignment);
    call.need(assignment, "the assignment output");
    he::require(call, exp);
    *assignment = SM_string_copy(he::assignment(exp).c_str());
    return 0;
}

int EXP_ask_exp_str_of_exp(unsigned int exp, char** formula) {
    auto call = HOST_ENTRY(exp, formula);
    call.need(formula, "the formula output");
    *formula = SM_string_copy(he::require(call, exp).formula.c_str());
    return 0;
}

// Evaluates a formula in the part without creating anything. No expression owns it, so resolve
// gets no tag and no name and its cycle tests cannot strike. The output stays 0 when a code is
// answered.
int EXP_ask_value_of_exp_str(unsigned int part, const char* formula, double* value) {
    auto call = HOST_ENTRY_TEXT(formula, part, value);
    call.need(formula, "the formula");
    call.need(value, "the value output");
    *value = 0;
    he::require_part(call, part);
    std::vector<std::string> names;
    if (int code = he::read_formula(he::units_of(part), formula, names)) return code;
    std::vector<unsigned int> uses;
    if (int code = he::resolve(part, names, 0, {}, uses)) return code;
    std::vector<std::pair<std::string, double>> values;
    for (unsigned int u : uses) values.emplace_back(he::rows.find(u)->name, he::rows.find(u)->value);
    double v = 0;
    if (int code = he::evaluate(he::units_of(part), formula, values, v)) return code;
    *value = v;
    return 0;
}

// The names are not looked up in the part, so unknown ones are listed as well. A formula of
// numbers alone gives a count of 0 and a null array.
int EXP_ask_vars_of_exp_str(unsigned int part, const char* formula, int* count, char*** names) {
    auto call = HOST_ENTRY_TEXT(formula, part, count, names);
    call.need(formula, "the formula");
    call.need(count, "the count output");
    call.need(names, "the names output");
    *count = 0;
    *names = nullptr;
    std::vector<std::string> found;
    if (int code = he::read_formula(he::units_of(part), formula, found)) return code;
    *count = static_cast<int>(found.size());
    *names = he::string_array(found);
    return 0;
}

int EXP_is_valid_syntax(const char* formula) {
    auto call = HOST_ENTRY_TEXT(formula);
    call.need(formula, "the formula");
    std::vector<std::string> names;
    // Either unit would do, since both parsers define the same names. Unknown names do not matter:
    // "foo+1" is valid whether or not foo exists.
    return he::read_formula(PART_UNITS_MM, formula, names) == 0;
}

void EXP_format_value(double value, char text[EXP_VALUE_CHARS]) {
    auto call = HOST_ENTRY(value, text);
    call.need(text, "the text output");
    std::snprintf(text, EXP_VALUE_CHARS, "%.15g", value);
}

void EXP_dissect_assignment(const char* assignment, char** name, char** formula) {
    auto call = HOST_ENTRY_TEXT(assignment, name, formula);
    call.need(assignment, "the assignment");
    call.need(name, "the name output");
    call.need(formula, "the formula output");
    bool has_name = false;
    std::string n, f;
    he::dissect(assignment, has_name, n, f);
    // Both texts are made before either output is written, so a failure part way leaves the
    // caller's pointers untouched. "5*b" gives a null name, and "a=" a null formula.
    host::memory::Handout out;
    char* const name_part = has_name ? out.text(n) : nullptr;
    char* const formula_part = f.empty() ? nullptr : out.text(f);
    out.done();
    *name = name_part;
    *formula = formula_part;
}

int EXP_is_a_system_exp(unsigned int exp) {
    auto call = HOST_ENTRY(exp);
    return he::require(call, exp).system ? 1 : 0;
}

int EXP_is_const_exp(unsigned int exp) {
    auto call = HOST_ENTRY(exp);
    return he::require(call, exp).constant ? 1 : 0;
}

int EXP_is_geom_exp(unsigned int exp) {
    auto call = HOST_ENTRY(exp);
    return he::require(call, exp).measure != 0 ? 1 : 0;
}

void EXP_ask_exps(unsigned int part, int* count, unsigned int** exps) {
    auto call = HOST_ENTRY(part, count, exps);
    call.need(count, "the count output");
    call.need(exps, "the expressions output");
    he::require_part(call, part);
    he::tag_array(he::of_part(part), count, exps);
}

// Lists the direct users. Features reached through system expressions are the business of
// features_driven_by.
int EXP_ask_features_of_exp(unsigned int exp, int* count, unsigned int** features) {
    auto call = HOST_ENTRY(exp, count, features);
    call.need(count, "the count output");
    call.need(features, "the features output");
    he::require(call, exp);
    he::tag_array(he::users_of({exp}), count, features);
    return 0;
}

// A class that covers both expressions and features gets both, the expressions first; a class that
// covers neither gets an empty list.
void EXP_ask_refs_of_exp(unsigned int exp, int cls, int* count, unsigned int** refs) {
    auto call = HOST_ENTRY(exp, cls, count, refs);
    call.need(count, "the count output");
    call.need(refs, "the references output");
    he::require(call, exp);
    std::vector<unsigned int> out;
    if (host::objects::is_subclass(OM_CLASS_EXPRESSION, cls))
        for (unsigned int t : he::of_part(he::part_of(exp))) {
            const he::Expression* x = he::rows.find(t);
            if (std::find(x->uses.begin(), x->uses.end(), exp) != x->uses.end()) out.push_back(t);
        }
    if (host::objects::is_subclass(OM_CLASS_FEATURE, cls))
        for (unsigned int f : he::users_of({exp})) out.push_back(f);
    he::tag_array(out, count, refs);
}

int EXP_import_expressions(unsigned int part, int mode, const char* file, int* made, int* changed, int* lines) {
    auto call = HOST_ENTRY_TEXT(file, part, mode, made, changed);
    int status;
    if (call.status(status)) return status;
    call.need(file, "the file name");
    call.need(made, "the made output");
    call.need(changed, "the changed output");
    call.need(lines, "the lines output");
    *made = *changed = *lines = 0;
    he::require_part(call, part);
    if (mode < EXP_IMPORT_REPLACE || mode > EXP_IMPORT_DELETE)
        call.fail(HOST_ERR_BAD_ARGUMENT, "import mode %d is none of 0 to 2", mode);
    std::ifstream in(file);
    if (!in) return -1;
    std::vector<std::pair<std::string, std::string>> assignments;
    std::string line;
    // The file is read to its end before the model is touched, so a line that is no assignment
    // stops the import with nothing changed.
    while (std::getline(in, line)) {
        const std::string text = he::trim(line);
        if (text.empty() || text.rfind("//", 0) == 0) continue;
        bool has_name = false;
        std::string name, formula;
        he::dissect(text, has_name, name, formula);
        if (!has_name) return EXP_ERR_BAD_FILE_LINE;
        assignments.emplace_back(name, formula);
    }
    // Reaching the end also stops getline, but only a real read error sets the bad bit.
    if (in.bad()) return -1;
    int n_made = 0, n_changed = 0;
    const int code = he::all_or_nothing([&] {
        if (mode == EXP_IMPORT_DELETE) {
            // Deletes in the file's order and refuses an expression still in use, so users must
            // stand before what they use; one refusal brings everything back. Names the part does
            // not have are passed over.
            for (const auto& [name, formula] : assignments)
                if (unsigned int t = he::lookup(part, name)) {
                    if (int c = he::remove(t)) return c;
                    ++n_changed;
                }
            return 0;
        }
        // Every new name first, so that the formulas may name each other in
        // any order; then the formulas, in the file's order.
        std::vector<std::pair<unsigned int, std::string>> todo;
        // For a new file "b=a*2", "a=3" both start at 0; b then gets its formula and the value 0,
        // and setting a to 3 propagates 6 to b. If a name stands twice, the last formula wins on
        // replacing, while in keep mode the second line is skipped.
        for (const auto& [name, formula] : assignments) {
            unsigned int t = he::lookup(part, name);
            if (t != 0 && mode == EXP_IMPORT_KEEP) continue;
            if (t == 0) {
                if (int c = he::create(part, name, "0", &t)) return c;
                ++n_made;
            } else {
                ++n_changed;
            }
            todo.emplace_back(t, formula);
        }
        for (const auto& [t, formula] : todo)
            if (int c = he::change_formula(t, formula)) return c;
        return 0;
    });
    if (code != 0) return code;
    *made = n_made;
    *changed = n_changed;
    *lines = static_cast<int>(assignments.size());
    return 0;
}

int EXP_export_expressions(unsigned int part, int kind, const char* file, int overwrite) {
    auto call = HOST_ENTRY_TEXT(file, part, kind, overwrite);
    int status;
    if (call.status(status)) return status;
    call.need(file, "the file name");
    he::require_part(call, part);
    // An existing file that can be opened is left alone and answered with 1, unless overwriting is
    // asked for.
    if (!overwrite && std::ifstream(file)) return 1;
    std::ostringstream out;
    const char* filename = PART_ask_filename_of_part(part);
    // The heading starts with "//", which the import skips.
    out << "// expressions of " << (filename ? filename : "") << "\n";
    SM_free(const_cast<char*>(filename));
    for (unsigned int t : he::of_part(part)) {
        const he::Expression* e = he::rows.find(t);
        // System expressions are written for kind 1 alone. Measured ones are left out for every
        // kind; read back from text, they would be ordinary constants cut off from the model.
        if ((e->system && kind != 1) || e->measure) continue;
        out << e->name << '=' << e->formula << '\n';
    }
    // Opened after the whole text has been put together, so an existing file is not emptied until
    // there is something to write.
    std::ofstream f(file, std::ios::trunc);
    // The flush brings out write errors still held back by the buffer, such as a full disk, so
    // that they are answered with -1.
    if (!f || !(f << out.str()) || !f.flush()) return -1;
    return 0;
}

}  // extern "C"
