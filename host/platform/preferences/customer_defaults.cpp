// Customer defaults by module and name, read once from the customer-defaults
// file.
#include "host/platform/preferences/customer_defaults.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"

namespace {

// Keeps a table of text values keyed by module number and name, loads it from a text file and
// answers look-ups as text, double or int. The table sits in service state together with a flag,
// and read_file() uses the flag so that look-ups and sets share one load. Loading finds the path,
// reads the whole text and parses it line by line; one bad line empties the result.
// customer_default() stands apart: until the table is loaded it parses the file into a temporary
// map and leaves the shared state untouched.
struct Defaults {
    host::preferences::DefaultMap values;
    bool read = false;  // the file is read at the first look-up only
};
Defaults& st() { return host::service_state<Defaults>("customer_defaults"); }
// Calls st() from a static initialiser, so the state is asked for at load and not first at a
// look-up.
const bool registered = (st(), true);

// The result is a view into the caller's buffer, so that buffer must outlive it. The casts matter:
// std::isspace is undefined for a negative char.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// One line "<module> <name> = <value>"; false when it breaks the format.
bool parse_line(std::string_view line, host::preferences::DefaultMap& out) {
    // The first '=' splits the line and later ones belong to the value: "3 path = a=b" gives the
    // name "path" and the value "a=b".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view key = trimmed(line.substr(0, eq));
    std::size_t digits = 0;
    while (digits < key.size() && std::isdigit(static_cast<unsigned char>(key[digits]))) ++digits;
    // Nine digits at most, since 999999999 fits an int and std::stoi then cannot throw. The test
    // for a key of digits alone must come before key[digits] is read.
    if (digits == 0 || digits > 9 || digits == key.size() ||
        !std::isspace(static_cast<unsigned char>(key[digits])))
        return false;
    // Never empty: key ends in a non-blank and has a blank right after the digits, so something
    // follows that blank.
    const std::string_view name = trimmed(key.substr(digits));
    for (char c : name)
        if (std::isspace(static_cast<unsigned char>(c))) return false;
    const int module = std::stoi(std::string(key.substr(0, digits)));
    out[{module, std::string(name)}] = std::string(trimmed(line.substr(eq + 1)));
    return true;
}

// Kept outside Defaults, so replacing the defaults leaves the listeners in place. A local static
// is built on first use, so static initialisers elsewhere can already add to it.
std::vector<host::preferences::CustomerDefaultListener>& listeners() {
    static std::vector<host::preferences::CustomerDefaultListener> fns;
    return fns;
}

// The defaults of the file (none when it is missing, unreadable or
// malformed); `noted` says on the log why a file gave none.
host::preferences::DefaultMap file_defaults(bool noted) {
    const std::string file = host::preferences::customer_defaults_file();
    if (file.empty()) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};  // no file: no defaults
    std::ostringstream text;
    // An empty file inserts nothing and sets failbit on text, but text.str() is then just empty
    // and parses to no defaults.
    text << in.rdbuf();
    if (in.bad()) {
        if (noted) ERROR_lprintf("customer defaults: %s cannot be read; no defaults are used", file.c_str());
        return {};
    }
    host::preferences::ParsedDefaults parsed = host::preferences::parse_customer_defaults(text.str());
    if (parsed.bad_line != 0) {
        if (noted)
            ERROR_lprintf("customer defaults: %s line %d is not \"<module> <name> = <value>\"; no defaults are used",
                          file.c_str(), parsed.bad_line);
        return {};
    }
    // The move is needed: a member of a local is not moved implicitly on return, so the map would
    // be copied.
    return std::move(parsed.values);
}

void read_file() {
    Defaults& d = st();
    if (d.read) return;
    // Set whatever the load gives, so a missing or refused file is not tried and logged again at
    // each look-up.
    d.read = true;
    d.values = file_defaults(true);
}

}  // namespace

namespace host::preferences {

ParsedDefaults parse_customer_defaults(const std::string& text) {
    ParsedDefaults out;
    std::istringstream lines(text);
    std::string line;
    // Counts skipped lines too, so bad_line is the line's real place in the file.
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string_view content = trimmed(line);
        if (content.empty() || content.front() == '#') continue;
        if (!parse_line(content, out.values)) {
            out.values.clear();
            out.bad_line = number;
            break;
        }
    }
    return out;
}

std::string customer_defaults_file() {
    // A variable that is set but empty is passed over like one that is not set.
    if (const char* named = std::getenv("KX_CUSTOMER_DEFAULTS"); named && *named) return named;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/kx/customer_defaults";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/kx/customer_defaults";
    return "";
}

void set_customer_default(int module, const std::string& name, const std::string& value) {
    // Load first: a first look-up after this set would otherwise replace the whole map with the
    // file's and lose the new value.
    read_file();
    st().values[{module, name}] = value;
    // Runs after the store, so a listener that looks the default up gets the new value.
    for (CustomerDefaultListener fn : listeners()) fn(module, name);
}

std::optional<std::string> customer_default(int module, const std::string& name) {
    const Defaults& d = st();
    if (d.read) {
        auto it = d.values.find({module, name});
        return it == d.values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    const DefaultMap values = file_defaults(false);
    auto it = values.find({module, name});
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
}

void add_customer_default_listener(CustomerDefaultListener fn) {
    st();  // the defaults' reset comes before the listener's own
    for (CustomerDefaultListener f : listeners())
        if (f == fn) return;
    listeners().push_back(fn);
}

}  // namespace host::preferences

extern "C" int cdUIgetDefault(const char* name, int type, int module, void* value) {
    auto call = HOST_ENTRY_TEXT(name, type, module, value);
    call.need(value, "the value output");
    // Done before the other checks, so each later 0 answer to a text request leaves null behind.
    if (type == CD_TYPE_TEXT) *static_cast<const char**>(value) = nullptr;
    if (!name || (type != CD_TYPE_TEXT && type != CD_TYPE_REAL && type != CD_TYPE_INTEGER)) return 0;
    // Comes after the argument checks, so a null name or unknown type does not trigger the load.
    read_file();
    auto it = st().values.find({module, name});
    if (it == st().values.end()) return 0;
    // A reference into the map, not a copy: the text answer points at this string, and map entries
    // stay put when others are added.
    const std::string& text = it->second;
    if (type == CD_TYPE_TEXT) {
        *static_cast<const char**>(value) = text.c_str();
        return 1;
    }
    // A number is the whole value: "2.5x" or an empty value is none.
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod and strtol set errno on a range error but do not clear it on success.
    errno = 0;
    if (type == CD_TYPE_REAL) {
        const double d = std::strtod(begin, &end);
        // "2.5x" stops at the x, and "1e999" sets errno. "inf" and "nan" parse cleanly and are
        // refused by isfinite.
        if (end == begin || *end != '\0' || errno != 0 || !std::isfinite(d)) return 0;
        *static_cast<double*>(value) = d;
        return 1;
    }
    const long l = std::strtol(begin, &end, 10);
    // Where long is wider than int, 3000000000 parses without an error and only the INT_MAX test
    // refuses it.
    if (end == begin || *end != '\0' || errno != 0 || l < INT_MIN || l > INT_MAX) return 0;
    *static_cast<int*>(value) = static_cast<int>(l);
    return 1;
}
