// The solver decks of an analysis model (sf_deck.h): the deck model of a
// part, and the writers and readers of the two deck formats.
//
// ANSYS command deck (free format, comma-separated, one command a line):
//   /TITLE,<job>
//   /COM,LANGUAGE,<language name>
//   /PREP7
//   ET,<type>,<TET4|TET10|TRI3|TRI6|QUAD4|QUAD8>   one type per element kind used
//   MP,EX|PRXY|DENS|KXX,<material>,<value>         the non-zero values of each material
//   R,<shell>,<thickness>,<material>               one real-constant set per shell property
//   N,<id>,<x>,<y>,<z>                             one line per node
//   TYPE,<type> / MAT,<material> / REAL,<shell>    attributes, written when they change
//   E,<n1>,...,<n8>                                one line per element, up to 8 nodes,
//   EMORE,<n9>,<n10>                               the rest of a 10-node tetrahedron
//   FINISH
//   /SOLU
//   ANTYPE,<STATIC|HEAT|MODAL|BUCKLE|OTHER>
//   then for each case, in the run's order:
//   /COM,CASE,<id>,<name>                          marks the case whose loads follow
//   D,<node>,<UX|UY|UZ|ROTX|ROTY|ROTZ|TEMP>,<value>
//   F,<node>,<FX|FY|FZ>,<value>    F,<node>,HEAT,<value>
//   BF,<node>,TEMP,<value>                         a temperature load
//   SOLVE                                          one solve per case
//   DDELE,ALL,ALL / FDELE,ALL,ALL / BFDELE,ALL,ALL clear the case's loads
//   FINISH
// Elements are numbered in the order of their E lines from 1 (the deck
// model's element ids are written in that order and read back so), and
// numbers are written with 17 significant digits, so they read back
// exactly. Lines starting with "!" and blank lines are skipped.
//
// NASTRAN bulk data in fixed fields:
//   case control: SOL <101 statics | 153 heat | 103 modes | 105 buckling |
//   400 other>, CEND, TITLE = <job>, and one SUBCASE <id> per case with
//   LABEL = <name>, SPC = <id>, LOAD = <id>, TEMPERATURE(LOAD) = <id> (every
//   set of a case carries the case's id); "$ LANGUAGE: <name>" keeps the
//   language.
//   BEGIN BULK, then cards of 8-character fields (the name in field 1,
//   eight data fields, and continuation lines with a blank first field):
//   CTETRA, CTRIA3, CTRIA6, CQUAD4, CQUAD8, PSOLID, SPC1 (fixings at 0) in
//   small fields; every card carrying a real number in large fields of 16
//   characters (GRID*, MAT1*, MAT4*, PSHELL*, SPC*, FORCE*, TEMP*, SLOAD*),
//   the name followed by "*" and a continuation line starting with "*".
//   A real is written in the shortest form of at most 17 significant digits
//   that fits its field (exponents as "E-5"), so a 16-character field keeps
//   at least 11 significant digits and most model values exactly.
//   Properties: PSHELL ids are the shell ids; each material of solid
//   elements gets a PSOLID numbered after the highest shell id. A heat
//   load is an SLOAD; a temperature constraint an SPC of component 1 in a
//   heat deck; in other decks the temperature constraints are written as
//   TEMP cards of the case (a structural solver takes an enforced
//   temperature as a temperature load). ENDDATA ends the deck.
// The readers take what the writers write (and comments, blank lines),
// refuse anything else with SF_DECK_ERR_BAD_LINE naming the line, and a
// reference to an undefined node, material or property with
// SF_DECK_ERR_BAD_REFERENCE.
#include "host/apps/analysis/sf_deck.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "host/apps/analysis/sf.h"
#include "host/apps/analysis/sf_lang.h"
#include "host/apps/analysis/sf_lbc.h"
#include "host/apps/analysis/sf_load.h"
#include "host/apps/analysis/sf_material.h"
#include "host/apps/analysis/sf_mesh.h"
#include "host/apps/analysis/sf_mesh_internal.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"

namespace host::analysis {
namespace {

// Formats the message into a fixed buffer, cutting it at 511 characters, and hands it on as an
// argument of "%s", so percent signs in quoted deck text are not read as conversions. The separate
// declaration carries the format attribute, which lets the compiler check callers' arguments
// against their format.
[[noreturn]] void dk_fail(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void dk_fail(int code, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ERROR_raise("sf_deck", __LINE__, code, "%s", text);
}

// This table, the node counts and the card names below are indexed by DeckElementKind cast to int,
// and the ANSYS reader casts the index back. Their entries must stay in the order of the
// enumerators, solids first.
const char* const kDkKindNames[] = {"TET4", "TET10", "TRI3", "TRI6", "QUAD4", "QUAD8"};
const int kDkKindNodes[] = {4, 10, 3, 6, 4, 8};
// CTETRA stands twice because the card name does not tell 4 nodes from 10; the reader decides by
// counting the node fields.
const char* const kDkNastranCards[] = {"CTETRA", "CTETRA", "CTRIA3", "CTRIA6", "CQUAD4", "CQUAD8"};
// The index is both the bit in DeckConstraint::fixed and the slot in its value array: UY is bit 1
// (mask 2), TEMP bit 6 (mask 64).
const char* const kDkComponents[] = {"UX", "UY", "UZ", "ROTX", "ROTY", "ROTZ", "TEMP"};
// Indexed by DeckAnalysis, as is the table of SOL numbers below; the two must keep one order,
// since both readers turn the index found back into the enumerator.
const char* const kDkAnalysisAnsys[] = {"STATIC", "HEAT", "MODAL", "BUCKLE", "OTHER"};
const int kDkAnalysisSol[] = {101, 153, 103, 105, 400};

int dk_kind_index(DeckElementKind k) { return static_cast<int>(k); }
// Rests on the two solid kinds being 0 and 1; a new solid kind placed after them would be taken
// for a shell.
bool dk_is_shell(DeckElementKind k) { return dk_kind_index(k) >= 2; }

// 17 significant digits are enough for a double to read back as the same double, which the
// free-format deck has room for.
std::string dk_num17(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// The shortest text of at most 17 significant digits that reads back as v
// (or the closest that fits), within `width` characters, with a decimal
// point or an exponent so that it reads as a real.
std::string dk_real_field(double v, size_t width) {
    std::string best;
    // Tries rising precision and stops at the first text that reads back as v. 0.1 is done at one
    // digit; 1/3 in 8 characters never matches, so the last text that fitted, "0.333333" of six
    // digits, is kept.
    for (int p = 1; p <= 17; ++p) {
        char b[40];
        std::snprintf(b, sizeof b, "%.*G", p, v);
        std::string s = b;
        const size_t e = s.find('E');
        if (e != std::string::npos) {
            // Drops the plus sign and leading zeros of the exponent to win columns: "1E-05"
            // becomes "1E-5" and "1E+20" becomes "1E20".
            std::string mant = s.substr(0, e), ex = s.substr(e + 1);
            char sign = '+';
            if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) sign = ex[0], ex.erase(0, 1);
            while (ex.size() > 1 && ex[0] == '0') ex.erase(0, 1);
            s = mant + "E" + (sign == '-' ? "-" : "") + ex;
        } else if (s.find('.') == std::string::npos) {
            // Without the point, 12 would stand in the field as an integer; it becomes "12.".
            s += ".";
        }
        if (s.size() <= width) {
            // A later text that fits replaces an earlier one, so what remains is the one with the
            // most digits.
            best = s;
            if (std::strtod(s.c_str(), nullptr) == v) return s;
        }
    }
    if (best.empty()) dk_fail(SF_DECK_ERR_WRITE, "The value %g does not fit a deck field", v);
    return best;
}

// Fills up with blanks but cuts nothing: a text longer than the width would push the following
// fields out of their columns, so callers must pass one that fits.
std::string dk_pad(const std::string& s, size_t width) {
    std::string r = s;
    if (r.size() < width) r.append(width - r.size(), ' ');
    return r;
}

// One bulk card: small fields (8) or large ones (16), continuation lines
// with a blank (small) or "*" (large) first field.
struct DkCard {
    // The name is held without the "*", which put() adds for large cards. The field methods return
    // the card, so a card is built and written in one chained expression.
    std::string name;
    bool large = false;
    std::vector<std::string> fields;
    explicit DkCard(std::string card, bool large_fields = false) : name(std::move(card)), large(large_fields) {}
    DkCard& i(long long v) {
        fields.push_back(std::to_string(v));
        return *this;
    }
    DkCard& r(double v) {
        // The width is chosen when the field is added, not when the card is written, which is why
        // `large` is settled in the constructor.
        fields.push_back(dk_real_field(v, large ? 16 : 8));
        return *this;
    }
    DkCard& s(const std::string& v) {
        fields.push_back(v);
        return *this;
    }
    // Holds the place of an unused field, so that those after it keep their positions.
    DkCard& blank() { return s(""); }
    // Appends the finished card to `out`. Trailing blanks are cut from each line; the reader takes
    // the missing columns as empty fields.
    void put(std::string& out) const {
        // Either form fills 72 columns: 8 for the name and then 8 fields of 8 or 4 fields of 16.
        const size_t w = large ? 16 : 8, per = large ? 4 : 8;
        std::string line = dk_pad(large ? name + "*" : name, 8);
        size_t n = 0;
        for (const std::string& f : fields) {
            // The line is broken when a further field arrives, not when the line is full, so a
            // card of exactly 8 small fields gets no empty continuation. A 10-node CTETRA has 12
            // fields: 8 on its first line, 4 on the second.
            if (n == per) {
                while (!line.empty() && line.back() == ' ') line.pop_back();
                out += line + "\n";
                line = large ? dk_pad("*", 8) : std::string(8, ' ');
                n = 0;
            }
            line += dk_pad(f, w);
            ++n;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
};

// A line break inside a job, language or case name would start a new deck line that the reader
// refuses or misreads, so it becomes a blank.
std::string dk_one_line(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c == '\n' || c == '\r') c = ' ';
    return r;
}

// Builds the deck in the order the reader relies on: ET lines come before the TYPE lines that use
// them, and each case marker before its loads. Elements carry no number of their own, so their
// order in the model is what gives them their ids on reading.
std::string dk_write_ansys(const DeckModel& m) {
    std::string o;
    o += "/TITLE," + dk_one_line(m.job) + "\n";
    o += "/COM,LANGUAGE," + dk_one_line(m.language) + "\n";
    o += "/PREP7\n";
    // Type number given to each kind, 0 while the kind has not been met. Numbers follow first use:
    // a model starting with QUAD4 and going on to TRI3 gets QUAD4 as type 1 and TRI3 as type 2.
    int types[6] = {0, 0, 0, 0, 0, 0};
    int next_type = 0;
    for (const DeckElement& e : m.elements) {
        const int k = dk_kind_index(e.kind);
        if (types[k] == 0) {
            types[k] = ++next_type;
            o += "ET," + std::to_string(types[k]) + "," + kDkKindNames[k] + "\n";
        }
    }
    for (const DeckMaterial& mat : m.materials) {
        const std::pair<const char*, double> props[] = {
            {"EX", mat.young}, {"PRXY", mat.poisson}, {"DENS", mat.density}, {"KXX", mat.conductivity}};
        bool any = false;
        for (const auto& [name, v] : props) {
            if (v == 0) continue;
            o += std::string("MP,") + name + "," + std::to_string(mat.id) + "," + dk_num17(v) + "\n";
            any = true;
        }
        // A material of no values is still defined.
        if (!any) o += "MP,EX," + std::to_string(mat.id) + ",0\n";
    }
    for (const DeckShell& sh : m.shells)
        o += "R," + std::to_string(sh.id) + "," + dk_num17(sh.thickness) + "," + std::to_string(sh.material) + "\n";
    for (const DeckNode& n : m.nodes)
        o += "N," + std::to_string(n.id) + "," + dk_num17(n.x[0]) + "," + dk_num17(n.x[1]) + "," + dk_num17(n.x[2]) +
             "\n";
    // The attributes in force; -1 is no id, so the first element writes all three lines. Solids of
    // property 0 give REAL,0, which the reader accepts.
    int type = -1, mat = -1, real = -1;
    for (const DeckElement& e : m.elements) {
        const int t = types[dk_kind_index(e.kind)];
        // The assignment inside the argument records the new attribute in the same step that
        // writes it; the two lines below work alike.
        if (t != type) o += "TYPE," + std::to_string(type = t) + "\n";
        if (e.material != mat) o += "MAT," + std::to_string(mat = e.material) + "\n";
        if (e.property != real) o += "REAL," + std::to_string(real = e.property) + "\n";
        o += "E";
        for (size_t i = 0; i < e.nodes.size() && i < 8; ++i) o += "," + std::to_string(e.nodes[i]);
        o += "\n";
        // Of the kinds in the table only TET10 has more than 8 nodes: 8 go on the E line and 2
        // here. The reader wants EMORE right after its E line.
        if (e.nodes.size() > 8) {
            o += "EMORE";
            for (size_t i = 8; i < e.nodes.size(); ++i) o += "," + std::to_string(e.nodes[i]);
            o += "\n";
        }
    }
    o += "FINISH\n/SOLU\n";
    o += std::string("ANTYPE,") + kDkAnalysisAnsys[static_cast<int>(m.analysis)] + "\n";
    // The loads are held in flat lists tagged with a case id, so each case goes through the whole
    // lists and picks its own. A load whose case id is not among m.cases is not written.
    for (const DeckCase& c : m.cases) {
        o += "/COM,CASE," + std::to_string(c.id) + "," + dk_one_line(c.name) + "\n";
        for (const DeckConstraint& d : m.constraints) {
            if (d.case_id != c.id) continue;
            for (int i = 0; i < 7; ++i)
                if (d.fixed & (1u << i))
                    o += "D," + std::to_string(d.node) + "," + kDkComponents[i] + "," + dk_num17(d.value[i]) + "\n";
        }
        for (const DeckForce& f : m.forces) {
            if (f.case_id != c.id) continue;
            const char* const axes[] = {"FX", "FY", "FZ"};
            // The non-zero components (FX alone for a force of none), on
            // consecutive lines, which the reader joins into one force.
            const bool none = f.force[0] == 0 && f.force[1] == 0 && f.force[2] == 0;
            for (int i = 0; i < 3; ++i)
                if (f.force[i] != 0 || (none && i == 0))
                    o += "F," + std::to_string(f.node) + "," + axes[i] + "," + dk_num17(f.force[i]) + "\n";
        }
        for (const DeckNodalValue& h : m.heat_loads)
            if (h.case_id == c.id) o += "F," + std::to_string(h.node) + ",HEAT," + dk_num17(h.value) + "\n";
        for (const DeckNodalValue& t : m.temperatures)
            if (t.case_id == c.id) o += "BF," + std::to_string(t.node) + ",TEMP," + dk_num17(t.value) + "\n";
        // The clearing commands keep one case's loads from carrying over into the next solve.
        o += "SOLVE\nDDELE,ALL,ALL\nFDELE,ALL,ALL\nBFDELE,ALL,ALL\n";
    }
    o += "FINISH\n";
    return o;
}

// Writes case control and then the bulk cards. Properties must come before the elements: the
// reader looks a property up while it reads the element card, whereas nodes and materials are
// checked at the end.
std::string dk_write_nastran(const DeckModel& m) {
    std::string o;
    o += "$ LANGUAGE: " + dk_one_line(m.language) + "\n";
    o += "SOL " + std::to_string(kDkAnalysisSol[static_cast<int>(m.analysis)]) + "\n";
    o += "CEND\n";
    o += "TITLE = " + dk_one_line(m.job) + "\n";
    for (const DeckCase& c : m.cases) {
        const std::string id = std::to_string(c.id);
        o += "SUBCASE " + id + "\n";
        o += "  LABEL = " + dk_one_line(c.name) + "\n";
        // One number serves as case id and as the id of its three sets, so the case_id of a load
        // can be written straight into the set field of its card. The reader refuses a set id that
        // differs.
        o += "  SPC = " + id + "\n  LOAD = " + id + "\n  TEMPERATURE(LOAD) = " + id + "\n";
    }
    o += "BEGIN BULK\n";
    // The blank second field is the coordinate system, which the reader requires to be empty. With
    // four large fields a line, z falls on the continuation.
    for (const DeckNode& n : m.nodes) DkCard{"GRID", true}.i(n.id).blank().r(n.x[0]).r(n.x[1]).r(n.x[2]).put(o);
    for (const DeckMaterial& mat : m.materials) {
        // The blank third field is the shear modulus; it keeps Poisson's ratio and density in the
        // fourth and fifth fields, where the reader looks for them.
        DkCard{"MAT1", true}.i(mat.id).r(mat.young).blank().r(mat.poisson).r(mat.density).put(o);
        if (mat.conductivity != 0) DkCard{"MAT4", true}.i(mat.id).r(mat.conductivity).put(o);
    }
    // Shells and solids share one range of property ids, so the shells' ids are collected here to
    // be kept clear of below.
    std::set<int> shell_ids;
    for (const DeckShell& sh : m.shells) {
        DkCard{"PSHELL", true}.i(sh.id).i(sh.material).r(sh.thickness).put(o);
        shell_ids.insert(sh.id);
    }
    // Each material of solids gets a PSOLID of the lowest id no shell has.
    std::map<int, int> solid_pid;
    // The counter only grows, so no two materials get the same id. With shells 1 and 3, the first
    // solid material gets 2 and the second 4.
    int next_pid = 1;
    for (const DeckElement& e : m.elements) {
        if (dk_is_shell(e.kind) || solid_pid.count(e.material)) continue;
        while (shell_ids.count(next_pid)) ++next_pid;
        solid_pid[e.material] = next_pid++;
        DkCard{"PSOLID"}.i(solid_pid[e.material]).i(e.material).put(o);
    }
    for (const DeckElement& e : m.elements) {
        DkCard card{kDkNastranCards[dk_kind_index(e.kind)]};
        // The second field names a property, not a material: a shell's own id, or the PSOLID made
        // above for the solid's material. The reader goes back from the property to the material.
        card.i(e.id).i(dk_is_shell(e.kind) ? e.property : solid_pid[e.material]);
        for (int n : e.nodes) card.i(n);
        card.put(o);
    }
    const bool heat = m.analysis == DeckAnalysis::heat;
    for (const DeckConstraint& d : m.constraints) {
        // Components grouped by value: fixings at 0 by SPC1, others by SPC.
        std::map<double, std::string> groups;
        for (int i = 0; i < 7; ++i) {
            if (!(d.fixed & (1u << i))) continue;
            // Outside a heat deck the temperature leaves as a TEMP card, which the reader puts
            // among the temperature loads: read back, it is no longer a constraint. In a heat deck
            // temperature is the one component written; displacements and rotations are left out.
            if (i == 6) {
                if (heat) groups[d.value[6]] += "1";
                else DkCard{"TEMP", true}.i(d.case_id).i(d.node).r(d.value[6]).put(o);
            } else if (!heat) {
                groups[d.value[i]] += static_cast<char>('1' + i);
            }
        }
        for (const auto& [v, comps] : groups) {
            // SPC1 holds no real number and so goes in small fields; SPC carries the value and
            // needs large ones for its digits.
            if (v == 0) DkCard{"SPC1"}.i(d.case_id).s(comps).i(d.node).put(o);
            else DkCard{"SPC", true}.i(d.case_id).i(d.node).s(comps).r(v).put(o);
        }
    }
    // The fields after the node are coordinate system 0 and scale 1, so the vector stands as it
    // is; the reader multiplies it by the scale.
    for (const DeckForce& f : m.forces)
        DkCard{"FORCE", true}.i(f.case_id).i(f.node).i(0).r(1.0).r(f.force[0]).r(f.force[1]).r(f.force[2]).put(o);
    for (const DeckNodalValue& h : m.heat_loads) DkCard{"SLOAD", true}.i(h.case_id).i(h.node).r(h.value).put(o);
    for (const DeckNodalValue& t : m.temperatures) DkCard{"TEMP", true}.i(t.case_id).i(t.node).r(t.value).put(o);
    o += "ENDDATA\n";
    return o;
}

// ---- reading ----

struct DkLines {
    // Views into the caller's text, not copies: the text must outlive this object. The index of a
    // line is its number less one, which dk_bad_line puts right in messages.
    std::vector<std::string_view> lines;
    // Splits at line feeds and drops a carriage return before them, so decks with either line
    // ending read alike. A final line feed does not produce an extra empty line.
    explicit DkLines(std::string_view text) {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view l = text.substr(start, end - start);
            if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
            lines.push_back(l);
            start = end + 1;
        }
    }
};

// Answers a copy, independent of the text viewed. The characters go through unsigned char because
// isspace is undefined for negative values, which bytes above 127 may be.
std::string dk_trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

std::string dk_upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Takes the zero-based line index and reports it counted from 1. The reason is cut at 200
// characters, since it may quote a whole deck line, and printed by length because a view need not
// end in a null.
[[noreturn]] void dk_bad_line(size_t line, std::string_view why) {
    dk_fail(SF_DECK_ERR_BAD_LINE, "Deck line %zu: %.*s", line + 1, static_cast<int>(std::min<size_t>(why.size(), 200)),
            why.data());
}

// Takes the whole text or nothing: "12x", an overflowing number and one outside lo..hi are
// refused, and *out is written only on success. The empty text needs its own test, as strtoll
// would stop at once on the final null and answer 0.
bool dk_parse_int(const std::string& s, long long lo, long long hi, long long* out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// A real in either deck: a C number, or the fixed-field form with the
// exponent's sign and no "E" ("1.5-3").
bool dk_parse_real(const std::string& text, double* out) {
    std::string s = dk_upper(text);
    if (s.empty()) return false;
    // Starts at 1 to pass over the number's own sign. In "1.5-3" the minus follows a digit, so an
    // E goes in and "1.5E-3" is read; in "1.5E-3" or "1.5D-3" it follows the exponent letter and
    // nothing is inserted.
    for (size_t i = 1; i < s.size(); ++i) {
        if ((s[i] == '+' || s[i] == '-') && s[i - 1] != 'E' && s[i - 1] != 'D') {
            s.insert(i, "E");
            break;
        }
    }
    // A Fortran-style exponent with D means nothing to strtod, so it is turned into E.
    for (char& c : s)
        if (c == 'D') c = 'E';
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // Besides leftover characters this refuses overflow and the words for infinity and
    // not-a-number, which strtod would otherwise accept.
    if (errno == ERANGE || *end != '\0' || !std::isfinite(v)) return false;
    if (s.find_first_of("0123456789") == std::string::npos) return false;
    *out = v;
    return true;
}

// The largest integer of eight digits, so an id that passes fits a small field and an int.
constexpr long long kDkMaxId = 99999999;

struct DkBuilder {
    // The model being read, with indexes from deck ids to positions in its vectors. Positions are
    // kept rather than pointers because the vectors move their contents as they grow.
    DeckModel m;
    std::map<int, size_t> node_at, material_at, shell_at, case_at;
    std::map<std::pair<int, int>, size_t> constraint_at;
    // Finds the material or creates it, so several MP lines, or MAT1 and MAT4 in either order,
    // fill one record. The size passed to emplace is the position the new record is about to take.
    // The reference holds until another material is added.
    DeckMaterial& material(int id) {
        auto [it, added] = material_at.emplace(id, m.materials.size());
        if (added) m.materials.push_back(DeckMaterial{id});
        return m.materials[it->second];
    }
    // One record per case and node, so constraints on different components, given on separate
    // lines or cards, gather in one mask.
    DeckConstraint& constraint(int case_id, int node) {
        auto [it, added] = constraint_at.emplace(std::make_pair(case_id, node), m.constraints.size());
        if (added) m.constraints.push_back(DeckConstraint{case_id, node});
        return m.constraints[it->second];
    }
    // The references between the parts, checked once everything is read.
    void check() const {
        for (const DeckElement& e : m.elements) {
            // For ANSYS decks this is where the node count is tested, since an E line takes 1 to 8
            // nodes whatever its type: a TET10 without its EMORE ends here with 8 nodes instead of
            // 10.
            if (e.nodes.size() != static_cast<size_t>(kDkKindNodes[dk_kind_index(e.kind)]))
                dk_fail(SF_DECK_ERR_BAD_REFERENCE, "Element %d has %zu nodes", e.id, e.nodes.size());
            for (int n : e.nodes)
                if (!node_at.count(n)) dk_fail(SF_DECK_ERR_BAD_REFERENCE, "Element %d uses node %d", e.id, n);
            // An ANSYS element written before a MAT line has material 0, which no definition can
            // have, so it is refused here too.
            if (!material_at.count(e.material))
                dk_fail(SF_DECK_ERR_BAD_REFERENCE, "Element %d uses material %d", e.id, e.material);
            // Property 0 stands for none and is not looked up.
            if (e.property != 0 && !shell_at.count(e.property))
                dk_fail(SF_DECK_ERR_BAD_REFERENCE, "Element %d uses property %d", e.id, e.property);
        }
        for (const DeckShell& s : m.shells)
            if (!material_at.count(s.material))
                dk_fail(SF_DECK_ERR_BAD_REFERENCE, "Shell property %d uses material %d", s.id, s.material);
        // Looks up node and case together for the four lists of loads. The case test matters for
        // bulk cards, whose set id may name a number that has no SUBCASE.
        auto check_node = [&](int case_id, int node) {
            if (!node_at.count(node)) dk_fail(SF_DECK_ERR_BAD_REFERENCE, "A load of case %d is on node %d", case_id, node);
            if (!case_at.count(case_id)) dk_fail(SF_DECK_ERR_BAD_REFERENCE, "Load set %d is no case", case_id);
        };
        for (const auto& d : m.constraints) check_node(d.case_id, d.node);
        for (const auto& f : m.forces) check_node(f.case_id, f.node);
        for (const auto& h : m.heat_loads) check_node(h.case_id, h.node);
        for (const auto& t : m.temperatures) check_node(t.case_id, t.node);
    }
};

// Keeps empty fields, so positions hold: "R,1,,2" gives four fields with the third empty. There is
// at least one field even for an empty line, so f[0] exists.
std::vector<std::string> dk_split_commas(std::string_view line) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t c = line.find(',', start);
        out.push_back(dk_trim(line.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start)));
        if (c == std::string_view::npos) break;
        start = c + 1;
    }
    return out;
}

// Goes through the deck once as a state machine: the section flags decide which commands are
// taken, and the attributes, the case and an open element or force carry over from line to line.
// References are left to check() at the end, apart from element types, which must be defined
// before use.
DeckModel dk_read_ansys(std::string_view text) {
    DkLines lines(text);
    DkBuilder b;
    std::map<int, DeckElementKind> types;
    // Attributes and case in force, 0 until a line sets them; an element needs a TYPE before it
    // and a load needs a case.
    int type = 0, mat = 0, real = 0, case_id = 0;
    bool prep = false, solu = false, finished = false;
    // Points into the element vector and so is good only until the next element is added; it is
    // cleared at each command but EMORE.
    DeckElement* last = nullptr;
    bool force_open = false;
    int force_axis = -1;
    for (size_t ln = 0; ln < lines.lines.size(); ++ln) {
        const std::string line = dk_trim(lines.lines[ln]);
        if (line.empty() || line[0] == '!') continue;
        std::vector<std::string> f = dk_split_commas(line);
        const std::string cmd = dk_upper(f[0]);
        auto need = [&](size_t lo, size_t hi) {
            if (f.size() < lo || f.size() > hi) dk_bad_line(ln, "wrong number of fields: " + line);
        };
        auto int_at = [&](size_t i, long long lo, long long hi) {
            long long v = 0;
            if (!dk_parse_int(f[i], lo, hi, &v)) dk_bad_line(ln, "not an integer in range: " + f[i]);
            return static_cast<int>(v);
        };
        auto real_at = [&](size_t i) {
            double v = 0;
            if (!dk_parse_real(f[i], &v)) dk_bad_line(ln, "not a number: " + f[i]);
            return v;
        };
        // `finished` is set by the FINISH that closes /SOLU; the one closing /PREP7 leaves it
        // alone. Blank and comment lines were passed over above and may still follow.
        if (finished) dk_bad_line(ln, "text after the last FINISH");
        if (cmd != "EMORE") last = nullptr;
        // A force's lines are consecutive: any other line closes it.
        const bool force_was_open = std::exchange(force_open, false);
        if (cmd == "/TITLE") {
            // Cut from the line rather than taken from the split fields, so commas in the job name
            // survive: "/TITLE,bracket,left" gives "bracket,left".
            b.m.job = line.substr(line.find(',') == std::string::npos ? line.size() : line.find(',') + 1);
        } else if (cmd == "/COM") {
            if (f.size() >= 2 && dk_upper(f[1]) == "LANGUAGE") {
                const size_t at = line.find(',', line.find(',') + 1);
                b.m.language = at == std::string::npos ? "" : line.substr(at + 1);
            } else if (f.size() >= 3 && dk_upper(f[1]) == "CASE") {
                if (!solu) dk_bad_line(ln, "a case outside /SOLU");
                case_id = int_at(2, 1, kDkMaxId);
                if (b.case_at.count(case_id)) dk_bad_line(ln, "a case given twice");
                // Finds the third comma and takes what follows as the name, commas included:
                // "/COM,CASE,2,Load,top" is case 2 named "Load,top". The test for three fields
                // ensures that the first two commas exist.
                const size_t c1 = line.find(',');
                const size_t c2 = line.find(',', c1 + 1);
                const size_t c3 = line.find(',', c2 + 1);
                b.case_at[case_id] = b.m.cases.size();
                b.m.cases.push_back(DeckCase{case_id, c3 == std::string::npos ? "" : line.substr(c3 + 1)});
            }
        } else if (cmd == "/PREP7") {
            prep = true;
            solu = false;
        } else if (cmd == "FINISH") {
            if (solu) finished = true;
            prep = solu = false;
        } else if (cmd == "/SOLU") {
            solu = true;
            prep = false;
        } else if (prep && cmd == "ET") {
            need(3, 3);
            const int id = int_at(1, 1, kDkMaxId);
            const std::string k = dk_upper(f[2]);
            int idx = -1;
            for (int i = 0; i < 6; ++i)
                if (k == kDkKindNames[i]) idx = i;
            if (idx < 0) dk_bad_line(ln, "an element type the deck does not know: " + f[2]);
            types[id] = static_cast<DeckElementKind>(idx);
        } else if (prep && cmd == "MP") {
            need(4, 4);
            DeckMaterial& m = b.material(int_at(2, 1, kDkMaxId));
            const std::string p = dk_upper(f[1]);
            const double v = real_at(3);
            if (p == "EX") m.young = v;
            else if (p == "PRXY") m.poisson = v;
            else if (p == "DENS") m.density = v;
            else if (p == "KXX") m.conductivity = v;
            else dk_bad_line(ln, "a material property the deck does not know: " + f[1]);
        } else if (prep && cmd == "R") {
            need(4, 4);
            const int id = int_at(1, 1, kDkMaxId);
            if (b.shell_at.count(id)) dk_bad_line(ln, "a real-constant set given twice");
            b.shell_at[id] = b.m.shells.size();
            // The line gives the thickness before the material, the record the material before the
            // thickness, hence field 3 ahead of field 2.
            b.m.shells.push_back(DeckShell{id, int_at(3, 1, kDkMaxId), real_at(2)});
        } else if (prep && cmd == "N") {
            need(5, 5);
            DeckNode n{int_at(1, 1, kDkMaxId), {real_at(2), real_at(3), real_at(4)}};
            if (b.node_at.count(n.id)) dk_bad_line(ln, "a node given twice");
            b.node_at[n.id] = b.m.nodes.size();
            b.m.nodes.push_back(n);
        } else if (prep && (cmd == "TYPE" || cmd == "MAT" || cmd == "REAL")) {
            need(2, 2);
            if (cmd == "TYPE") {
                type = int_at(1, 1, kDkMaxId);
                // The type must be known now because the element takes its kind from it at once; a
                // material or real-constant set may be defined later in the section.
                if (!types.count(type)) dk_bad_line(ln, "an element type not defined");
            } else if (cmd == "MAT") {
                mat = int_at(1, 1, kDkMaxId);
            } else {
                real = int_at(1, 0, kDkMaxId);
            }
        } else if (prep && cmd == "E") {
            need(2, 9);
            if (type == 0) dk_bad_line(ln, "an element before its TYPE");
            DeckElement e;
            // Ids come from the order of the E lines, counted from 1, as the deck holds none.
            e.id = static_cast<int>(b.m.elements.size()) + 1;
            e.kind = types[type];
            e.material = mat;
            // REAL stays in force across elements, so a solid following shells would inherit their
            // set; it gets 0 instead.
            e.property = dk_is_shell(e.kind) ? real : 0;
            for (size_t i = 1; i < f.size(); ++i) e.nodes.push_back(int_at(i, 1, kDkMaxId));
            b.m.elements.push_back(std::move(e));
            last = &b.m.elements.back();
        } else if (prep && cmd == "EMORE") {
            need(2, 9);
            // An EMORE is taken once, straight after an E line of 8 nodes; `last` is cleared
            // below, so a second one is refused.
            if (!last || last->nodes.size() != 8) dk_bad_line(ln, "EMORE without an element of 8 nodes before it");
            for (size_t i = 1; i < f.size(); ++i) last->nodes.push_back(int_at(i, 1, kDkMaxId));
            last = nullptr;
        } else if (solu && cmd == "ANTYPE") {
            need(2, 2);
            const std::string a = dk_upper(f[1]);
            int idx = -1;
            for (int i = 0; i < 5; ++i)
                if (a == kDkAnalysisAnsys[i]) idx = i;
            if (idx < 0) dk_bad_line(ln, "an analysis type the deck does not know: " + f[1]);
            b.m.analysis = static_cast<DeckAnalysis>(idx);
        } else if (solu && (cmd == "D" || cmd == "F" || cmd == "BF")) {
            need(4, 4);
            if (case_id == 0) dk_bad_line(ln, "a load before its case");
            const int node = int_at(1, 1, kDkMaxId);
            const std::string lab = dk_upper(f[2]);
            const double v = real_at(3);
            if (cmd == "D") {
                int comp = -1;
                for (int i = 0; i < 7; ++i)
                    if (lab == kDkComponents[i]) comp = i;
                if (comp < 0) dk_bad_line(ln, "a degree of freedom the deck does not know: " + f[2]);
                // Lines for one node and case add their bits to one record; a component given
                // again takes the later value.
                DeckConstraint& d = b.constraint(case_id, node);
                d.fixed |= 1u << comp;
                d.value[comp] = v;
            } else if (cmd == "F" && lab == "HEAT") {
                b.m.heat_loads.push_back(DeckNodalValue{case_id, node, v});
            } else if (cmd == "F" && (lab == "FX" || lab == "FY" || lab == "FZ")) {
                // The components of one node's force come on consecutive
                // lines in the order X, Y, Z.
                const int axis = lab[1] - 'X';
                // Decides whether the line continues the last force or starts another. FX then FZ
                // on node 5 make one force; a further FX on node 5 starts a second, as its axis 0
                // does not come after 2. Two separate forces on one node thus stay apart. The open
                // flag is tested first, which ensures that forces.back() exists.
                if (!force_was_open || b.m.forces.back().case_id != case_id || b.m.forces.back().node != node ||
                    axis <= force_axis)
                    b.m.forces.push_back(DeckForce{case_id, node});
                b.m.forces.back().force[axis] = v;
                force_open = true;
                force_axis = axis;
            } else if (cmd == "BF" && lab == "TEMP") {
                b.m.temperatures.push_back(DeckNodalValue{case_id, node, v});
            } else {
                dk_bad_line(ln, "a load the deck does not know: " + line);
            }
        } else if (solu && (cmd == "SOLVE" || cmd == "DDELE" || cmd == "FDELE" || cmd == "BFDELE")) {
            // The case ends; its loads are cleared for the next.
        } else {
            dk_bad_line(ln, "a command the deck does not take here: " + line);
        }
    }
    b.check();
    // The model is a member of a local, not a local itself, so without the move it would be
    // copied.
    return std::move(b.m);
}

// One card of the bulk data: its name (without "*"), its data fields,
// and the line it starts on.
struct DkBulkCard {
    // The fields run on across continuation lines, padded with empty ones to the full count of
    // each line, so an index means the same field whether or not a line was cut short.
    std::string name;
    std::vector<std::string> fields;
    size_t line = 0;
};

// Works in three steps: case control up to BEGIN BULK, then splitting the bulk lines into cards,
// then reading the cards in deck order. The line index runs on from the first step into the
// second, and the analysis found in the first decides how constraints are read in the third.
DeckModel dk_read_nastran(std::string_view text) {
    DkLines lines(text);
    DkBuilder b;
    size_t ln = 0;
    bool cend = false;
    int subcase = 0;
    // Case control.
    for (; ln < lines.lines.size(); ++ln) {
        const std::string raw(lines.lines[ln]);
        const std::string line = dk_trim(raw);
        // Must come before the test for comments, as the language stands in a "$" line; the prefix
        // is 12 characters long.
        if (line.rfind("$ LANGUAGE: ", 0) == 0) {
            b.m.language = line.substr(12);
            continue;
        }
        if (line.empty() || line[0] == '$') continue;
        const std::string up = dk_upper(line);
        if (up == "BEGIN BULK") {
            if (!cend) dk_bad_line(ln, "BEGIN BULK before CEND");
            // The break skips the loop's own increment, so this steps past BEGIN BULK.
            ++ln;
            break;
        }
        if (!cend) {
            if (up.rfind("SOL ", 0) == 0) {
                long long sol = 0;
                if (!dk_parse_int(dk_trim(up.substr(4)), 0, 9999, &sol)) dk_bad_line(ln, "a bad SOL");
                int idx = -1;
                for (int i = 0; i < 5; ++i)
                    if (sol == kDkAnalysisSol[i]) idx = i;
                if (idx < 0) dk_bad_line(ln, "a solution sequence the deck does not know");
                b.m.analysis = static_cast<DeckAnalysis>(idx);
            } else if (up == "CEND") {
                cend = true;
            } else {
                dk_bad_line(ln, "an executive statement the deck does not take: " + line);
            }
            continue;
        }
        const size_t eq = line.find('=');
        const std::string key = dk_upper(dk_trim(line.substr(0, eq == std::string::npos ? line.size() : eq)));
        const std::string value = eq == std::string::npos ? "" : dk_trim(line.substr(eq + 1));
        if (key.rfind("SUBCASE", 0) == 0 && eq == std::string::npos) {
            long long id = 0;
            if (!dk_parse_int(dk_trim(line.substr(7)), 1, kDkMaxId, &id)) dk_bad_line(ln, "a bad SUBCASE id");
            subcase = static_cast<int>(id);
            if (b.case_at.count(subcase)) dk_bad_line(ln, "a subcase given twice");
            b.case_at[subcase] = b.m.cases.size();
            b.m.cases.push_back(DeckCase{subcase, ""});
        } else if (eq != std::string::npos && key == "TITLE") {
            b.m.job = value;
        } else if (eq != std::string::npos && key == "LABEL") {
            if (subcase == 0) dk_bad_line(ln, "a LABEL outside a subcase");
            // The name as written: everything after "= ".
            const size_t at = raw.find('=');
            std::string name = raw.substr(at + 1);
            if (!name.empty() && name[0] == ' ') name.erase(0, 1);
            b.m.cases.back().name = name;
        } else if (eq != std::string::npos && (key == "SPC" || key == "LOAD" || key == "TEMPERATURE(LOAD)")) {
            long long id = 0;
            // The model has no table from sets to cases; a card's set id is used directly as its
            // case id, so a case pointing to another's set cannot be represented and is refused.
            if (subcase == 0 || !dk_parse_int(value, 1, kDkMaxId, &id) || id != subcase)
                dk_bad_line(ln, "a set that is not its subcase's: " + line);
        } else {
            dk_bad_line(ln, "a case control line the deck does not take: " + line);
        }
    }
    if (!cend) dk_fail(SF_DECK_ERR_BAD_LINE, "Deck line %zu: no CEND and BEGIN BULK", lines.lines.size());
    // Bulk data: cards split into fields.
    std::vector<DkBulkCard> cards;
    bool ended = false;
    for (; ln < lines.lines.size(); ++ln) {
        const std::string_view raw = lines.lines[ln];
        if (dk_trim(raw).empty() || raw[0] == '$') continue;
        if (ended) dk_bad_line(ln, "text after ENDDATA");
        // Tabs and commas are the marks of free-field cards, which the column arithmetic below
        // would cut in the wrong places.
        if (raw.find('\t') != std::string_view::npos || raw.find(',') != std::string_view::npos)
            dk_bad_line(ln, "not a line of fixed fields");
        if (raw.size() > 80) dk_bad_line(ln, "a line longer than 80 characters");
        const std::string first = dk_trim(raw.substr(0, std::min<size_t>(8, raw.size())));
        // A continuation adds to the card before it. Only a lone "*" marks it as large; a blank or
        // "+" start means small fields, whatever form the card's first line had.
        const bool continuation = first.empty() || first == "*" || first[0] == '+';
        bool large = false;
        if (continuation) {
            if (cards.empty()) dk_bad_line(ln, "a continuation without a card");
            large = first == "*";
        } else {
            if (dk_upper(first) == "ENDDATA") {
                ended = true;
                continue;
            }
            std::string name = dk_upper(first);
            if (!name.empty() && name.back() == '*') large = true, name.pop_back();
            cards.push_back(DkBulkCard{name, {}, ln});
        }
        const size_t w = large ? 16 : 8, per = large ? 4 : 8;
        // Adds the full number of fields even for a short line, so the first field of a large
        // continuation is index 4, that of a small one index 8. Large field 2 starts at offset 8 +
        // 2*16 = 40. Columns past 72 are not read.
        for (size_t i = 0; i < per; ++i) {
            const size_t at = 8 + i * w;
            cards.back().fields.push_back(at < raw.size() ? dk_trim(raw.substr(at, w)) : "");
        }
    }
    if (!ended) dk_fail(SF_DECK_ERR_BAD_LINE, "Deck line %zu: no ENDDATA", lines.lines.size());
    std::map<int, std::pair<int, int>> properties;  // pid -> (material, shell id or 0)
    std::set<int> element_ids;
    for (const DkBulkCard& c : cards) {
        std::vector<std::string> f = c.fields;
        while (!f.empty() && f.back().empty()) f.pop_back();
        // Counts up to the last field that is not blank, since the empty tail has just been cut
        // off.
        auto need = [&](size_t lo, size_t hi) {
            if (f.size() < lo || f.size() > hi) dk_bad_line(c.line, "wrong number of fields on " + c.name);
        };
        auto int_at = [&](size_t i, long long lo, long long hi) {
            long long v = 0;
            if (i >= f.size() || !dk_parse_int(f[i], lo, hi, &v)) dk_bad_line(c.line, "not an integer in range on " + c.name);
            return static_cast<int>(v);
        };
        auto real_at = [&](size_t i) {
            double v = 0;
            // A blank between filled fields counts as 0; a field beyond the last filled one is
            // refused below.
            if (i < f.size() && f[i].empty()) return 0.0;
            if (i >= f.size() || !dk_parse_real(f[i], &v)) dk_bad_line(c.line, "not a number on " + c.name);
            return v;
        };
        if (c.name == "GRID") {
            need(5, 5);
            if (!f[1].empty()) dk_bad_line(c.line, "a GRID in a coordinate system");
            DeckNode n{int_at(0, 1, kDkMaxId), {real_at(2), real_at(3), real_at(4)}};
            if (b.node_at.count(n.id)) dk_bad_line(c.line, "a node given twice");
            b.node_at[n.id] = b.m.nodes.size();
            b.m.nodes.push_back(n);
        } else if (c.name == "MAT1") {
            need(2, 5);
            // Field index 2, the shear modulus, is passed over. A MAT4 may already have created
            // the record, so its conductivity is left as it is.
            DeckMaterial& m = b.material(int_at(0, 1, kDkMaxId));
            m.young = real_at(1);
            m.poisson = f.size() > 3 ? real_at(3) : 0;
            m.density = f.size() > 4 ? real_at(4) : 0;
        } else if (c.name == "MAT4") {
            need(2, 2);
            b.material(int_at(0, 1, kDkMaxId)).conductivity = real_at(1);
        } else if (c.name == "PSHELL") {
            need(3, 3);
            const int id = int_at(0, 1, kDkMaxId);
            if (properties.count(id)) dk_bad_line(c.line, "a property given twice");
            const int mat = int_at(1, 1, kDkMaxId);
            properties[id] = {mat, id};
            b.shell_at[id] = b.m.shells.size();
            b.m.shells.push_back(DeckShell{id, mat, real_at(2)});
        } else if (c.name == "PSOLID") {
            need(2, 2);
            const int id = int_at(0, 1, kDkMaxId);
            if (properties.count(id)) dk_bad_line(c.line, "a property given twice");
            // The 0 marks a solid's property; a PSHELL stores its own id there, which is at least
            // 1. Elements take it over as their property and are matched against it by kind.
            properties[id] = {int_at(1, 1, kDkMaxId), 0};
        } else if (c.name == "CTETRA" || c.name == "CTRIA3" || c.name == "CTRIA6" || c.name == "CQUAD4" ||
                   c.name == "CQUAD8") {
            DeckElement e;
            e.id = int_at(0, 1, kDkMaxId);
            const size_t n = f.size() >= 2 ? f.size() - 2 : 0;
            // The card name serves both tetrahedra, so the node count picks the kind; a count of
            // neither 4 nor 10 becomes tet4 and is refused by the comparison below.
            if (c.name == "CTETRA") e.kind = n == 10 ? DeckElementKind::tet10 : DeckElementKind::tet4;
            else if (c.name == "CTRIA3") e.kind = DeckElementKind::tri3;
            else if (c.name == "CTRIA6") e.kind = DeckElementKind::tri6;
            else if (c.name == "CQUAD4") e.kind = DeckElementKind::quad4;
            else e.kind = DeckElementKind::quad8;
            const size_t want = static_cast<size_t>(kDkKindNodes[dk_kind_index(e.kind)]);
            if (n != want) dk_bad_line(c.line, "wrong number of nodes on " + c.name);
            const int pid = int_at(1, 1, kDkMaxId);
            auto p = properties.find(pid);
            if (p == properties.end()) dk_fail(SF_DECK_ERR_BAD_REFERENCE, "Deck line %zu: property %d is not defined", c.line + 1, pid);
            if ((p->second.second != 0) != dk_is_shell(e.kind))
                dk_bad_line(c.line, "an element of the wrong kind for its property");
            e.material = p->second.first;
            e.property = p->second.second;
            for (size_t i = 0; i < n; ++i) e.nodes.push_back(int_at(2 + i, 1, kDkMaxId));
            // Element ids are read from the cards here, unlike in the ANSYS deck, so duplicates
            // are possible and must be refused.
            if (!element_ids.insert(e.id).second) dk_bad_line(c.line, "an element given twice");
            b.m.elements.push_back(std::move(e));
        } else if (c.name == "SPC1" || c.name == "SPC") {
            const bool one = c.name == "SPC1";
            need(3, one ? 3 : 4);
            const int sid = int_at(0, 1, kDkMaxId);
            const int node = int_at(one ? 2 : 1, 1, kDkMaxId);
            // The two cards order their fields differently: SPC1 has set, components, node; SPC
            // has set, node, components, value.
            const std::string& comps = f[one ? 1 : 2];
            const double v = one ? 0.0 : real_at(3);
            if (comps.empty()) dk_bad_line(c.line, "no components on " + c.name);
            DeckConstraint& d = b.constraint(sid, node);
            for (char ch : comps) {
                if (ch < '1' || ch > '6') dk_bad_line(c.line, "a bad component on " + c.name);
                // In a structural deck "123" sets slots 0, 1 and 2. In a heat deck "1" means the
                // temperature, slot 6, and other digits are refused, the reverse of what the
                // writer does.
                const int comp = b.m.analysis == DeckAnalysis::heat ? (ch == '1' ? 6 : -1) : ch - '1';
                if (comp < 0) dk_bad_line(c.line, "a component a heat deck does not have");
                d.fixed |= 1u << comp;
                d.value[comp] = v;
            }
        } else if (c.name == "FORCE") {
            need(7, 7);
            if (int_at(2, 0, 0) != 0) dk_bad_line(c.line, "a FORCE in a coordinate system");
            const double scale = real_at(3);
            // Scale 2 with the vector (1, 0, 3) gives (2, 0, 6). Two finite numbers can overflow
            // when multiplied, hence the test of the products.
            const std::array<double, 3> force{scale * real_at(4), scale * real_at(5), scale * real_at(6)};
            for (double v : force)
                if (!std::isfinite(v)) dk_bad_line(c.line, "a FORCE beyond the numbers");
            b.m.forces.push_back(DeckForce{int_at(0, 1, kDkMaxId), int_at(1, 1, kDkMaxId), force});
        } else if (c.name == "SLOAD" || c.name == "TEMP") {
            need(3, 3);
            DeckNodalValue v{int_at(0, 1, kDkMaxId), int_at(1, 1, kDkMaxId), real_at(2)};
            (c.name == "SLOAD" ? b.m.heat_loads : b.m.temperatures).push_back(v);
        } else {
            dk_bad_line(c.line, "a card the deck does not take: " + c.name);
        }
    }
    b.check();
    return std::move(b.m);
}

// Counts not listed fall through to the four-node kind of their dimension. Anything that is not of
// dimension 3 is taken for a shell, so the caller turns away dimensions below 2 first.
DeckElementKind dk_kind_of(int dimension, size_t nodes) {
    if (dimension == 3) return nodes == 10 ? DeckElementKind::tet10 : DeckElementKind::tet4;
    if (nodes == 3) return DeckElementKind::tri3;
    if (nodes == 6) return DeckElementKind::tri6;
    if (nodes == 8) return DeckElementKind::quad8;
    return DeckElementKind::quad4;
}

}  // namespace

// Any format other than ansys is written as NASTRAN bulk data; read_deck divides the formats the
// same way, so the two must be called with the same one.
std::string write_deck(const DeckModel& model, DeckFormat format) {
    return format == DeckFormat::ansys ? dk_write_ansys(model) : dk_write_nastran(model);
}

DeckModel read_deck(const std::string& text, DeckFormat format) {
    return format == DeckFormat::ansys ? dk_read_ansys(text) : dk_read_nastran(text);
}

// Numbers the part's meshes into deck ids counted from 1, then resolves the loads and constraints
// of the given cases onto those nodes. The meshes come first because the second half finds its
// nodes through the ids given out in the first.
DeckModel gather_deck_model(unsigned int part, const std::vector<unsigned int>& cases, DeckAnalysis analysis) {
    DeckModel m;
    m.analysis = analysis;
    int count = 0;
    unsigned int* meshes = nullptr;
    SFOM_locate_all_meshes(part, &count, &meshes);
    // The list is copied and released at once, so the refusals further down have nothing of it to
    // free.
    std::vector<tag_t> mesh_list(meshes, meshes + count);
    SM_free(meshes);
    std::map<tag_t, int> node_ids;
    std::map<tag_t, int> material_ids;
    for (tag_t mesh : mesh_list) {
        const std::vector<tag_t>& elements = mesh_elements(mesh);
        // An empty mesh is passed over before its material is asked for, so it may lack one
        // without the model being refused.
        if (elements.empty()) continue;
        const unsigned int material = PHYS_MAT_ask_material(mesh);
        if (material == 0) dk_fail(SF_DECK_ERR_NO_MATERIAL, "Mesh %u has no material", mesh);
        // Meshes of one material share one record; its id is its position plus 1, worked out
        // before the record is added.
        auto [mit, added] = material_ids.emplace(material, static_cast<int>(m.materials.size()) + 1);
        if (added) {
            SFMAT_matl_prop_t props{};
            PHYS_MAT_ask_material_props(material, nullptr, nullptr, nullptr, nullptr, &props, nullptr);
            if (props.stress_strain) SFMAT_free_matl_prop(&props);
            DeckMaterial dm;
            dm.id = mit->second;
            dm.young = props.youngs_modulus[0];
            dm.poisson = props.poissons_ratio[0];
            // For steel, 7.85e-6 kg/mm^3 becomes 7.85e-9 t/mm^3.
            dm.density = props.mass_density * 1e-3;  // kg/mm^3 in t/mm^3
            dm.conductivity = props.thermal_conductivity[0];
            m.materials.push_back(dm);
        }
        for (tag_t node : mesh_nodes(mesh)) {
            const NodeData* nd = node_data(node);
            if (!nd) continue;
            const int id = static_cast<int>(m.nodes.size()) + 1;
            node_ids[node] = id;
            m.nodes.push_back(DeckNode{id, nd->point});
        }
        // Shell property of this mesh, made at its first element of dimension 2 and shared by the
        // later ones; a mesh of solids makes none. The thickness stays 0 when the mesh has no such
        // recipe or the recipe no thickness.
        int shell = 0;
        for (tag_t element : elements) {
            const ElementData* ed = element_data(element);
            if (!ed) continue;
            // Points, beams, welds and links have no card here: such a
            // model is refused rather than written with wrong elements.
            if (ed->dimension < 2)
                dk_fail(SF_DECK_ERR_ELEMENT_KIND, "Mesh %u holds elements of dimension %d", mesh, ed->dimension);
            DeckElement e;
            e.id = static_cast<int>(m.elements.size()) + 1;
            e.kind = dk_kind_of(ed->dimension, ed->nodes.size());
            e.material = mit->second;
            if (ed->dimension == 2) {
                if (shell == 0) {
                    double thickness = 0;
                    const tag_t recipe = SFOM_locate_mesh_recipe(mesh, 4);
                    if (const Property* t = recipe ? find_property(recipe, SF_THICKNESS_NAME, 0) : nullptr)
                        thickness = t->value;
                    shell = static_cast<int>(m.shells.size()) + 1;
                    m.shells.push_back(DeckShell{shell, mit->second, thickness});
                }
                e.property = shell;
            }
            // The mesh's nodes were numbered above; a node without an id makes at() throw rather
            // than yield a wrong number.
            for (tag_t n : ed->nodes) e.nodes.push_back(node_ids.at(n));
            m.elements.push_back(std::move(e));
        }
    }
    int case_id = 0;
    for (unsigned int lbc_case : cases) {
        char name[133] = {0};
        SFOM_ask_lbc_name(lbc_case, name);
        // Cases are numbered from 1 in the order given, and that number tags each load and
        // constraint below.
        m.cases.push_back(DeckCase{++case_id, name});
        // Starts afresh for each case, so a node held in two cases gets a record in each, while
        // several constraints on it within one case are merged.
        std::map<int, size_t> constraint_at;
        for (tag_t member : lbc_members(lbc_case)) {
            const LoadData* ld = load_data(member);
            if (!ld) continue;
            if (ld->is_bc) {
                for (const NodalConstraint& c : resolve_bc(member)) {
                    auto it = node_ids.find(c.node);
                    // A constraint on a node outside the meshes gathered has nothing to act on in
                    // the deck and is left out; loads are treated the same way below.
                    if (it == node_ids.end()) continue;
                    auto [at, added] = constraint_at.emplace(it->second, m.constraints.size());
                    if (added) m.constraints.push_back(DeckConstraint{case_id, it->second});
                    DeckConstraint& d = m.constraints[at->second];
                    // Just the components this constraint fixes are copied, so those set by an
                    // earlier one survive. UX (mask 1) and then UY (mask 2) give mask 3; when both
                    // fix one component, the later value stands.
                    for (int i = 0; i < 7; ++i)
                        if (c.fixed & (1u << i)) d.value[i] = c.values[i];
                    d.fixed |= c.fixed;
                }
                continue;
            }
            // The load type picks the list the values go to; types named in neither line are taken
            // as force vectors.
            const bool temperature = ld->type == 5;
            const bool heat = ld->type == 8 || ld->type == 9 || ld->type == 12;
            // Loads meeting at one node are not summed: each gives its own record. Forces of zero
            // are dropped, while zero temperatures and heat loads are kept.
            for (const NodalValue& v : resolve_load(member)) {
                auto it = node_ids.find(v.node);
                if (it == node_ids.end()) continue;
                if (temperature) m.temperatures.push_back(DeckNodalValue{case_id, it->second, v.value});
                else if (heat) m.heat_loads.push_back(DeckNodalValue{case_id, it->second, v.value});
                else if (v.force[0] != 0 || v.force[1] != 0 || v.force[2] != 0)
                    m.forces.push_back(DeckForce{case_id, it->second, v.force});
            }
        }
    }
    return m;
}

}  // namespace host::analysis
