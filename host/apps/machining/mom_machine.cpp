// The post's machine file: its reader and the queries by id.
#include "host/apps/machining/mom_machine.h"

#include <algorithm>

#include "host/apps/machining/cam_session.h"

namespace host::cam::mom {

namespace {

// Turns machine text into a Machine model and answers lookups by id on it. read_machine cuts the
// text into lines and words and hands each non-empty line to machine_statement, which appends one
// holding system, turret or pocket; machine_pocket_clauses reads the rest of a pocket. Refusals
// travel up as a reason text, where "" means success, and read_machine adds the line number.
// Holding systems and turrets are looked up in what was read so far, so the order of the lines
// matters.
bool machine_id(const LineWord& w, int& out) {
    long v = 0;
    if (w.quoted || !parse_post_int(w.text, v) || v < 0) return false;
    out = static_cast<int>(v);
    return true;
}

const HoldingSystem* machine_holding(const Machine& m, int id) {
    for (const HoldingSystem& h : m.holding_systems)
        if (h.id == id) return &h;
    return nullptr;
}

const Turret* machine_turret(const Machine& m, int id) {
    for (const Turret& t : m.turrets)
        if (t.id == id) return &t;
    return nullptr;
}

// Reads the clauses of a pocket from word k on; "" when read.
std::string machine_pocket_clauses(const std::vector<LineWord>& w, std::size_t k, const Machine& m, Pocket& p) {
    bool had_holding = false, had_preload = false, had_angles = false, had_xform = false;
    while (k < w.size()) {
        const std::string& clause = w[k++].text;
        if (w[k - 1].quoted) return "a quoted text where a clause is expected";
        // These two take no value, so the flag itself, false in a new Pocket, shows a repeat. The
        // other clauses need had_ flags; holding_system, for instance, already starts with the
        // turret's id.
        if (clause == "DRIVEN" || clause == "ROTATABLE") {
            bool& flag = clause == "DRIVEN" ? p.driven : p.rotatable;
            if (flag) return clause + " is given twice";
            flag = true;
        } else if (clause == "HOLDING") {
            if (had_holding) return "HOLDING is given twice";
            if (k >= w.size() || !machine_id(w[k], p.holding_system)) return "HOLDING takes an id";
            if (!machine_holding(m, p.holding_system))
                return "the holding system " + w[k].text + " is not defined above";
            ++k;
            had_holding = true;
        } else if (clause == "PRELOAD") {
            if (had_preload) return "PRELOAD is given twice";
            if (k >= w.size() || !w[k].quoted || w[k].text.empty() || w[k].text.size() > kMaxPreload)
                return "PRELOAD takes a quoted tool name of 1 to 63 characters";
            p.preload = w[k++].text;
            had_preload = true;
        } else if (clause == "ANGLES") {
            if (had_angles) return "ANGLES is given twice";
            for (double& a : p.angles) {
                if (k >= w.size() || w[k].quoted || !parse_post_double(w[k].text, a))
                    return "ANGLES takes three numbers";
                ++k;
            }
            had_angles = true;
        } else if (clause == "XFORM") {
            if (had_xform) return "XFORM is given twice";
            std::vector<double> values;
            double v = 0;
            // Stops at the first word that is no number, or after 16 of them. With 12 numbers and
            // then DRIVEN, k is left on DRIVEN for the outer loop; a 17th number is left there too
            // and refused as an unknown clause.
            while (k < w.size() && !w[k].quoted && parse_post_double(w[k].text, v) && values.size() < 16) {
                values.push_back(v);
                ++k;
            }
            if (values.size() != 12 && values.size() != 16) return "XFORM takes 12 or 16 numbers";
            const std::size_t columns = values.size() / 4;
            // 12 values give 3 columns, 16 give 4. With 12, row 3 takes values[9] to values[11] as
            // the origin, and column 3 keeps the 0, 0, 0, 1 of the Pocket's initial identity.
            for (std::size_t r = 0; r < 4; ++r)
                for (std::size_t c = 0; c < columns; ++c) p.transform[r][c] = values[r * columns + c];
            had_xform = true;
        } else {
            return "the pocket clause " + clause + " is not known";
        }
    }
    return "";
}

// Expects at least one word, which read_machine ensures by skipping empty lines. m changes only as
// the last step of a statement, so a refused line adds nothing.
std::string machine_statement(const std::vector<LineWord>& w, Machine& m) {
    const std::string& key = w[0].text;
    if (w[0].quoted) return "a statement begins with a quoted text";
    if (key == "HOLDING") {
        HoldingSystem h;
        if (w.size() != 3 || !machine_id(w[1], h.id)) return "HOLDING takes an id and GENERIC or SPECIFIC";
        if (machine_holding(m, h.id)) return "the holding system " + w[1].text + " is defined already";
        if (m.holding_systems.size() >= kMaxHoldingSystems) return "too many holding systems";
        if (w[2].quoted || (w[2].text != "GENERIC" && w[2].text != "SPECIFIC"))
            return "HOLDING takes an id and GENERIC or SPECIFIC";
        h.generic = w[2].text == "GENERIC";
        m.holding_systems.push_back(h);
        return "";
    }
    if (key == "TURRET") {
        Turret t;
        if (w.size() != 4 || !machine_id(w[1], t.id) || w[2].quoted || w[2].text != "HOLDING" ||
            !machine_id(w[3], t.holding_system))
            return "TURRET takes an id, HOLDING and an id";
        if (machine_turret(m, t.id)) return "the turret " + w[1].text + " is defined already";
        if (m.turrets.size() >= kMaxTurrets) return "too many turrets";
        if (!machine_holding(m, t.holding_system)) return "the holding system " + w[3].text + " is not defined above";
        m.turrets.push_back(std::move(t));
        return "";
    }
    if (key == "POCKET") {
        int turret_id = 0;
        Pocket p;
        if (w.size() < 3 || !machine_id(w[1], turret_id) || !machine_id(w[2], p.id))
            return "POCKET takes a turret id and its own id";
        auto t = std::find_if(m.turrets.begin(), m.turrets.end(), [&](const Turret& x) { return x.id == turret_id; });
        if (t == m.turrets.end()) return "the turret " + w[1].text + " is not defined above";
        for (const Pocket& other : t->pockets)
            if (other.id == p.id) return "the pocket " + w[2].text + " is in its turret already";
        if (t->pockets.size() >= kMaxPockets) return "too many pockets in the turret";
        // Set before the clauses are read, so a HOLDING clause can replace it and a pocket without
        // one keeps the turret's.
        p.holding_system = t->holding_system;
        if (std::string why = machine_pocket_clauses(w, 3, m, p); !why.empty()) return why;
        t->pockets.push_back(std::move(p));
        return "";
    }
    return "the statement " + key + " is not known";
}

}  // namespace

// Builds into a local m and moves it to out only after the last line, so a refusal leaves the
// empty machine set at the start. why may be null, and is left alone on success.
int read_machine(std::string_view text, Machine& out, std::string* why) {
    out = Machine{};
    std::vector<std::string_view> lines;
    if (!post_text_lines(text, lines)) {
        if (why) *why = "the text is too long or holds a NUL byte";
        return POST_ERR_BAD_MACHINE;
    }
    Machine m;
    std::vector<LineWord> words;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string reason;
        if (split_post_line(lines[n], words, reason)) {
            if (words.empty()) continue;
            reason = machine_statement(words, m);
            if (reason.empty()) continue;
        }
        if (why) *why = "line " + std::to_string(n + 1) + ": " + reason;
        return POST_ERR_BAD_MACHINE;
    }
    out = std::move(m);
    return 0;
}

std::vector<int> turret_ids(const Machine& m) {
    std::vector<int> ids;
    for (const Turret& t : m.turrets) ids.push_back(t.id);
    return ids;
}

bool turret_valid(const Machine& m, int turret) { return machine_turret(m, turret) != nullptr; }

bool pocket_valid(const Machine& m, int turret, int pocket) {
    const Pocket* p = nullptr;
    return find_pocket(m, turret, pocket, p) == 0;
}

int turret_holding_system(const Machine& m, int turret, int& holding_system) {
    const Turret* t = machine_turret(m, turret);
    if (!t) return POST_ERR_NO_TURRET;
    holding_system = t->holding_system;
    return 0;
}

// ids is cleared only once the turret is known. A turret without pockets gives 0 and an empty
// list, not an error.
int turret_pocket_ids(const Machine& m, int turret, std::vector<int>& ids) {
    const Turret* t = machine_turret(m, turret);
    if (!t) return POST_ERR_NO_TURRET;
    ids.clear();
    for (const Pocket& p : t->pockets) ids.push_back(p.id);
    return 0;
}

// The turret is looked up first, so with both ids unknown the answer is POST_ERR_NO_TURRET. Pocket
// ids can repeat between turrets, hence the search in one turret only. out points into m and holds
// only while that turret's pocket list stays unchanged.
int find_pocket(const Machine& m, int turret, int pocket, const Pocket*& out) {
    const Turret* t = machine_turret(m, turret);
    if (!t) return POST_ERR_NO_TURRET;
    for (const Pocket& p : t->pockets)
        if (p.id == pocket) {
            out = &p;
            return 0;
        }
    return POST_ERR_NO_POCKET;
}

int holding_system_generic(const Machine& m, int holding_system, bool& generic) {
    const HoldingSystem* h = machine_holding(m, holding_system);
    if (!h) return POST_ERR_NO_HOLDING_SYSTEM;
    generic = h->generic;
    return 0;
}

// Only joins the path; whether the file exists shows when it is read.
std::string sample_machine_file() { return template_directory() + "/" + kSampleMachineFile; }

}  // namespace host::cam::mom
