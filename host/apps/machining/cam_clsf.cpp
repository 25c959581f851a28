// Cutter-location source files (cam_clsf.h): the reader of the text, the
// table of log records, the import into operations and the log.
//
// The reader keeps a small state per path: the feed and spindle speed in
// force, the tool axis of the last motion, whether a RAPID or a CIRCLE
// waits for its GOTO, and where the tool is (the end of the last motion),
// which an arc starts from.
//
// The import reads and checks everything it needs (session, setup, group,
// template, the whole file) before it changes the model; the operations
// and their paths are then made under a snapshot of the model, which a
// raise restores. The log's text is rendered into a block of the record's
// pool before the import answers, so that writing the log needs nothing
// but the record.
#include "host/apps/machining/cam_clsf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_motion.h"
#include "host/apps/machining/cam_params.h"
#include "host/apps/machining/cam_path.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/parts/parts.h"

namespace host::cam::clsf {
namespace {

using Vec3 = std::array<double, 3>;

// ---- Words and numbers ------------------------------------------------------------

std::string_view clsf_trim(std::string_view s) {
    // Strips blanks and tabs only; a carriage return is taken off in read_text. The result is a
    // view into the caller's text and lives no longer than it.
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// Changes the ASCII letters alone, whatever the locale; other bytes pass through as they are.
std::string clsf_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// A word of a statement: blanks between its parts become one blank ("TOOL
// PATH"), in capitals.
std::string clsf_word(std::string_view s) {
    std::string out;
    bool blank = false;
    for (char c : clsf_trim(s)) {
        if (c == ' ' || c == '\t') {
            blank = true;
            continue;
        }
        // A run of blanks is written only when another character follows it, so "tool \t path"
        // becomes "TOOL PATH".
        if (blank) out += ' ';
        blank = false;
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

bool clsf_digit(char c) { return c >= '0' && c <= '9'; }

// A number of the text's grammar, finite and within CLSF_MAX_VALUE.
bool clsf_number(std::string_view s, double& v) {
    // The scan checks the form by hand before from_chars sees the text, which keeps out words such
    // as "inf" and "nan" that from_chars would take. v is set only on success.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && clsf_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && clsf_digit(s[i])) ++i, ++digits;
    }
    // Digits before and after the point count together: "5." and ".5" pass, while "." and "-" are
    // refused. From here on s is known not to be empty, which s[0] below needs.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < s.size() && clsf_digit(s[i])) ++i, ++exp;
        if (exp == 0) return false;
    }
    if (i != s.size()) return false;
    // from_chars takes no leading '+'.
    std::string_view body = s[0] == '+' ? s.substr(1) : s;
    double value = 0;
    const auto r = std::from_chars(body.data(), body.data() + body.size(), value);
    // Covers both ends of the range: 1e999 is too large for a double and 1e-999 too small, and
    // both are refused, not rounded.
    if (r.ec == std::errc::result_out_of_range) return false;
    if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return false;
    if (!std::isfinite(value) || std::fabs(value) > CLSF_MAX_VALUE) return false;
    v = value;
    return true;
}

// Takes 1 to 30 characters, without blanks. The upper limit also bounds the tool name that
// put_tool_name copies into an event block.
bool clsf_name(std::string_view s) {
    if (s.empty() || s.size() > 30) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || clsf_digit(c) || c == '_' || c == '-')) return false;
    return true;
}

// Keeps a refusal's reason short and on one line: a text of 45 characters is shown as its first 40
// and "...", with control characters as '?'.
std::string clsf_shown(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 40)) out += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;
    if (s.size() > 40) out += "...";
    return out;
}

// A name as the log shows it, whole and on one line: a control character
// becomes \xNN and a backslash \\, so that no name can add or fake a line.
std::string clsf_logged(std::string_view s) {
    std::string out;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) {
            // Room for a backslash, the x, two hex digits and the closing null: a line feed is
            // written as \x0A.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
            out += escaped;
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

double clsf_dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A unit vector of (i, j, k); false for one too short to be a direction.
bool clsf_unit(Vec3& v) {
    // The length has to be known good before the division. A vector that is refused is left as it
    // was.
    const double n = std::sqrt(clsf_dot(v, v));
    if (!std::isfinite(n) || n < 1e-12) return false;
    for (double& x : v) x /= n;
    return true;
}

// ---- The reader -------------------------------------------------------------------

struct Refused {
    std::string reason;
};

// Reads one line at a time into a Reading. A statement that breaks a rule throws Refused, which
// line() catches and records, so one bad line never stops the file. Apart from a header, which
// first ends the open path, a statement changes the reader's state only after its checks have
// passed. Feed lines in order, then call finish() once.
class Reader {
public:
    explicit Reader(Reading& out) : out_(out) {}

    void line(int number, std::string_view text) {
        ++out_.lines;
        if (text.size() > CLSF_MAX_LINE) return refuse(number, "the line is longer than 1024 characters");
        // Two dollar signs start a remark: of "GOTO/1,2,3 $$ first cut" only the part before them
        // is read. A line holding nothing else is counted in lines but is no statement.
        if (const std::size_t c = text.find("$$"); c != std::string_view::npos) text = text.substr(0, c);
        text = clsf_trim(text);
        if (text.empty()) return;
        try {
            statement(number, text);
        } catch (const Refused& r) {
            refuse(number, r.reason);
        }
    }

    void finish() {
        close_path();
        std::stable_sort(out_.refusals.begin(), out_.refusals.end(),
                         [](const Refusal& a, const Refusal& b) { return a.line < b.line; });
    }

private:
    [[noreturn]] static void no(std::string reason) { throw Refused{std::move(reason)}; }

    void refuse(int line, std::string reason) {
        // Counts every refusal but keeps only the first CLSF_MAX_REFUSALS; the import's log states
        // the difference.
        ++out_.refused;
        if (out_.refusals.size() < CLSF_MAX_REFUSALS) out_.refusals.push_back({line, std::move(reason)});
    }

    // Yields at least one part, and an empty one wherever nothing stands between commas: "1,,2"
    // gives three parts, and number() then refuses the second. The parts are views into the line.
    static std::vector<std::string_view> split(std::string_view args) {
        std::vector<std::string_view> parts;
        while (true) {
            const std::size_t c = args.find(',');
            parts.push_back(clsf_trim(args.substr(0, c)));
            if (c == std::string_view::npos) break;
            args = args.substr(c + 1);
        }
        return parts;
    }

    // The caller must have checked the number of arguments, since i is not tested here. The
    // message counts from 1.
    static double number(const std::vector<std::string_view>& a, std::size_t i) {
        double v = 0;
        if (!clsf_number(a[i], v))
            no("bad number '" + clsf_shown(a[i]) + "' (argument " + std::to_string(i + 1) + ")");
        return v;
    }

    // The path a statement belongs to.
    Path& open(const std::string& word) {
        if (!in_path_) no(word + " outside a tool path");
        return out_.paths.back();
    }

    void add(Item item) {
        // The limit holds for the whole file, as statements_ is not reset by a new path. It is
        // tested before the item is stored, and callers change their own state after this call, so
        // a refused item leaves no trace.
        if (statements_ >= CLSF_MAX_STATEMENTS) no("more than 1000000 motions and commands in the file");
        ++statements_;
        out_.paths.back().items.push_back(std::move(item));
    }

    // Ends the open path (the end of the text or a new header without an
    // END-OF-PATH before it): the path stays, its header is refused; a
    // CIRCLE waiting for its GOTO is refused.
    void close_path() {
        drop_circle();
        if (!in_path_) return;
        in_path_ = false;
        refuse(out_.paths.back().line, "the path " + out_.paths.back().name + " has no END-OF-PATH");
    }

    void drop_circle() {
        if (circle_line_ != 0) refuse(circle_line_, "CIRCLE without a GOTO to its end");
        circle_line_ = 0;
    }

    void statement(int line, std::string_view text) {
        const std::size_t slash = text.find('/');
        // Only the first slash separates the word from its arguments; without one, the whole line
        // is the word.
        const std::string word = clsf_word(text.substr(0, slash));
        const bool has_args = slash != std::string_view::npos;
        const std::vector<std::string_view> a = has_args ? split(text.substr(slash + 1)) : std::vector<std::string_view>{};
        // Tests a range only. A statement with gaps in its range needs a further test, as GOTO
        // does to refuse 4 or 5 numbers.
        const auto count = [&](std::size_t low, std::size_t high, const char* what) {
            if (!has_args || a.size() < low || a.size() > high) no(word + " takes " + what);
        };
        if (word == "TOOL PATH") return header(line, a, has_args);
        if (word == "END-OF-PATH") {
            if (has_args) no("END-OF-PATH takes no arguments");
            open(word);
            drop_circle();
            out_.paths.back().ended = true;
            in_path_ = false;
            return;
        }
        if (word == "RAPID") {
            if (has_args) no("RAPID takes no arguments");
            open(word);
            if (circle_line_ != 0) no("RAPID while a CIRCLE waits for its GOTO");
            rapid_ = true;
            return;
        }
        if (word == "GOTO") {
            count(3, 6, "3 or 6 numbers");
            if (a.size() != 3 && a.size() != 6) no("GOTO takes 3 or 6 numbers");
            open(word);
            return go(line, a);
        }
        if (word == "FEDRAT") {
            count(1, 2, "a feed rate, with MMPM or MMPR before it");
            open(word);
            std::string unit = "MMPM";
            // With a single argument the unit stays MMPM, which always passes the test below, so
            // a[0] is shown there only when it really is a unit.
            if (a.size() == 2) unit = clsf_upper(a[0]);
            if (unit != "MMPM" && unit != "MMPR") no("feed unit '" + clsf_shown(a[0]) + "' is not MMPM or MMPR");
            const double f = number(a, a.size() - 1);
            if (f <= 0) no("a feed rate must be above 0");
            if (unit == "MMPR") {
                if (rpm_ <= 0) no("FEDRAT/MMPR without a spindle speed before it");
                if (f * rpm_ > CLSF_MAX_VALUE) no("the feed rate is too large");
                // The product is formed once, with the speed in force now: after SPINDL/RPM,3000 a
                // FEDRAT/MMPR,0.1 sets 300. A later SPINDL does not change that feed.
                feed_ = f * rpm_;
            } else {
                feed_ = f;
            }
            return;
        }
        if (word == "CIRCLE") {
            count(7, 7, "7 numbers");
            open(word);
            if (circle_line_ != 0) no("a second CIRCLE while one waits for its GOTO");
            if (rapid_) no("CIRCLE after RAPID");
            // last_ is not cleared by a new header, so without this test an arc could start from
            // the end point of the path before.
            if (!started_) no("CIRCLE before the first motion of the path");
            Vec3 centre{number(a, 0), number(a, 1), number(a, 2)};
            Vec3 axis{number(a, 3), number(a, 4), number(a, 5)};
            const double r = number(a, 6);
            // Scales the axis to length 1, which on_circle needs for its projection.
            if (!clsf_unit(axis)) no("the circle's axis is no direction");
            if (r <= 0) no("the circle's radius must be above 0");
            if (!on_circle(last_, centre, axis, r)) no("the tool is not on the circle");
            // Nothing is added to the path yet: the circle waits here, and the next GOTO that ends
            // on it becomes the arc.
            circle_centre_ = centre;
            circle_axis_ = axis;
            circle_radius_ = r;
            circle_line_ = line;
            return;
        }
        if (word == "TLDATA") {
            count(2, 6, "MILL and 1 to 5 numbers");
            open(word);
            if (clsf_upper(a[0]) != "MILL") no("tool type '" + clsf_shown(a[0]) + "' is not MILL");
            Item item;
            item.kind = ItemKind::ToolData;
            item.line = line;
            // count() allows at most six arguments, so the index stays within 0 to 4. Numbers left
            // out keep the initial values of Item and pass through the same checks below.
            for (std::size_t i = 1; i < a.size(); ++i) item.tool[i - 1] = number(a, i);
            const auto& t = item.tool;
            if (t[0] <= 0) no("the tool's diameter must be above 0");
            if (t[1] < 0 || t[1] > t[0] / 2) no("the corner radius must be 0 to half the diameter");
            if (t[2] < 0) no("the flute length must not be below 0");
            if (t[3] < 0 || t[3] >= 90) no("the taper angle must be 0 to below 90");
            if (t[4] < 0 || t[4] >= 180) no("the tip angle must be 0 to below 180");
            return add(item);
        }
        if (word == "SPINDL") {
            count(1, 3, "RPM, a speed and a direction, or OFF");
            open(word);
            Item item;
            item.line = line;
            const std::string first = clsf_upper(a[0]);
            if (first == "OFF") {
                if (a.size() != 1) no("SPINDL/OFF takes nothing more");
                item.kind = ItemKind::SpindleOff;
                add(item);
                // Makes a following FEDRAT/MMPR refused until a new speed is given. The feed
                // already in force stays.
                rpm_ = 0;
                return;
            }
            if (first != "RPM") no("spindle mode '" + clsf_shown(a[0]) + "' is not RPM or OFF");
            if (a.size() < 2) no("SPINDL/RPM takes a speed");
            item.kind = ItemKind::Spindle;
            item.rpm = number(a, 1);
            if (item.rpm <= 0 || item.rpm > 1e6) no("the spindle speed must be above 0 and at most 1000000");
            // Without a direction the item keeps the one that Item starts with.
            if (a.size() == 3) {
                const std::string dir = clsf_upper(a[2]);
                if (dir == "CLW") item.direction = 0;
                else if (dir == "CCLW") item.direction = 1;
                else no("spindle direction '" + clsf_shown(a[2]) + "' is not CLW or CCLW");
            }
            add(item);
            // Set after add(), so a command refused by the statement limit does not change the
            // speed that FEDRAT/MMPR works with.
            rpm_ = item.rpm;
            return;
        }
        if (word == "COOLNT") {
            count(1, 1, "ON, FLOOD, MIST, THRU, TAP or OFF");
            open(word);
            Item item;
            item.line = line;
            item.kind = ItemKind::Coolant;
            const std::string mode = clsf_upper(a[0]);
            // ON and FLOOD mean the same here and give code 0. OFF is no mode but an item kind of
            // its own.
            if (mode == "ON" || mode == "FLOOD") item.coolant = 0;
            else if (mode == "MIST") item.coolant = 1;
            else if (mode == "THRU") item.coolant = 2;
            else if (mode == "TAP") item.coolant = 3;
            else if (mode == "OFF") item.kind = ItemKind::CoolantOff;
            else no("coolant mode '" + clsf_shown(a[0]) + "' is not ON, FLOOD, MIST, THRU, TAP or OFF");
            return add(item);
        }
        no("unknown statement '" + clsf_shown(word) + "'");
    }

    // A header ends the open path even when it is refused itself: the
    // lines after it never join the path before.
    void header(int line, const std::vector<std::string_view>& a, bool has_args) {
        // Comes before the checks on purpose: after a refused header no path is open, so the lines
        // beneath it are refused as outside a tool path until the next good header.
        close_path();
        if (!has_args || (a.size() != 1 && a.size() != 3)) no("TOOL PATH takes a name, and TOOL and a tool name");
        if (!clsf_name(a[0])) no("bad operation name '" + clsf_shown(a[0]) + "'");
        std::string tool;
        if (a.size() == 3) {
            if (clsf_upper(a[1]) != "TOOL") no("TOOL PATH takes TOOL before the tool name");
            if (!clsf_name(a[2])) no("bad tool name '" + clsf_shown(a[2]) + "'");
            tool = std::string(a[2]);
        }
        if (out_.paths.size() >= CLSF_MAX_PATHS) no("more than 1000 paths in the file");
        Path p;
        p.name = std::string(a[0]);
        p.tool = tool;
        p.line = line;
        out_.paths.push_back(std::move(p));
        // A path starts with a clean state. Feed 0 stands for none given yet, which output_path
        // replaces by the operation's own cutting feed, and the tool axis starts along +Z.
        in_path_ = true;
        rapid_ = false;
        started_ = false;
        feed_ = 0;
        rpm_ = 0;
        axis_ = {0, 0, 1};
    }

    // Splits the vector from the centre into its part along the axis, the distance from the
    // circle's plane, and the rest in the plane, which must equal the radius. For centre (0,0,0),
    // axis (0,0,1), r 5 and point (3,4,0) these are 0 and 5. The axis must be a unit vector.
    static bool on_circle(const Vec3& p, const Vec3& centre, const Vec3& axis, double r) {
        const Vec3 d{p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
        const double along = clsf_dot(d, axis);
        // Rounding can make the difference slightly negative for a point close to the axis; the
        // maximum keeps the root from giving NaN.
        const double radial = std::sqrt(std::max(0.0, clsf_dot(d, d) - along * along));
        // The tolerance grows with the radius: at r = 1000 it is CLSF_ARC_TOLERANCE plus 0.0001.
        const double tol = CLSF_ARC_TOLERANCE + 1e-7 * r;
        return std::fabs(along) <= tol && std::fabs(radial - r) <= tol;
    }

    void go(int line, const std::vector<std::string_view>& a) {
        Item item;
        item.kind = ItemKind::Move;
        item.line = line;
        item.point = {number(a, 0), number(a, 1), number(a, 2)};
        // A GOTO with three numbers inherits the axis of the motion before it; one with six sets
        // the axis for those that follow.
        item.axis = axis_;
        if (a.size() == 6) {
            item.axis = {number(a, 3), number(a, 4), number(a, 5)};
            if (!clsf_unit(item.axis)) no("the tool axis is no direction");
        }
        item.rapid = rapid_;
        // Rapid moves carry feed 0, but feed_ itself is kept, so the next cutting GOTO goes on
        // with it.
        item.feed = rapid_ ? 0 : feed_;
        if (circle_line_ != 0) {
            // A GOTO off the circle is refused and the CIRCLE waits on for
            // the next GOTO.
            if (!on_circle(item.point, circle_centre_, circle_axis_, circle_radius_))
                no("the point is not on the circle of line " + std::to_string(circle_line_));
            item.arc = true;
            item.centre = circle_centre_;
            item.arc_axis = circle_axis_;
            item.radius = circle_radius_;
        }
        // The last step that can refuse. The state below changes only after it, so a refused GOTO
        // leaves the tool position, a pending RAPID and a waiting CIRCLE as they were.
        add(item);
        circle_line_ = 0;  // taken by this GOTO
        rapid_ = false;
        started_ = true;
        last_ = item.point;
        axis_ = item.axis;
    }

    Reading& out_;
    bool in_path_ = false, rapid_ = false, started_ = false;
    double feed_ = 0, rpm_ = 0;
    Vec3 axis_{0, 0, 1}, last_{};
    int circle_line_ = 0;
    Vec3 circle_centre_{}, circle_axis_{};
    double circle_radius_ = 0;
    long statements_ = 0;
};

}  // namespace

int read_text(std::string_view text, Reading& out) {
    // Cleared first, so that a text refused as a whole leaves an empty Reading and not the results
    // of an earlier call.
    out = Reading{};
    if (text.size() > static_cast<std::size_t>(CLSF_MAX_FILE) || text.find('\0') != std::string_view::npos)
        return CLSF_ERR_NOT_TEXT;
    Reader reader(out);
    int number = 0;
    // A final line end starts no further line: "a\nb\n" counts two lines, while the empty line
    // within "a\n\nb" is counted and makes three.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Counts up before the call, so the first line is 1 and 0 stays free for the reader's mark
        // of no waiting CIRCLE.
        reader.line(++number, line);
    }
    reader.finish();
    return 0;
}

// ---- The table of log records ---------------------------------------------------------

namespace {

struct LogEntry {
    void* record = nullptr;
    void* pool = nullptr;
    std::string file;      // the import's file, for the log's name
    char* text = nullptr;  // the log's text: a block of the pool
    std::size_t size = 0;
};

// Maps the key in a record's first word to its entry. Keys start at 1 and skip 0 when they wrap,
// so a zeroed record is not taken for a bound one.
struct LogTable {
    std::uint32_t next = 1;
    std::map<std::uint32_t, LogEntry> entries;
};
LogTable& log_table() { return host::service_state<LogTable>("clsf logs"); }
const bool log_table_registered = (log_table(), true);

// A record is an array of 32-bit words: 0 holds the table key, 1 is set once an import is held, 2
// to 11 hold the import's counts and tags, and 12 is set once the log is written.
std::uint32_t* log_words(void* log) { return static_cast<std::uint32_t*>(log); }

LogEntry& log_entry(const Call& call, void* log) {
    call.need(log, "the log record");
    // The key alone is not enough: the entry must also name this very address, so a byte copy of a
    // bound record is refused.
    const auto it = log_table().entries.find(log_words(log)[0]);
    if (it == log_table().entries.end() || it->second.record != log)
        call.fail(CLSF_ERR_BAD_LOG, "%p is no bound log record", log);
    return it->second;
}

// ---- The import ----------------------------------------------------------------------

constexpr const char* kImportType = "mill_planar";
constexpr const char* kImportSubtype = "PLANAR_MILL";
constexpr int kToolChangeKind = 205, kSpindleOnKind = 211, kSpindleOffKind = 212, kCoolantOnKind = 213,
              kCoolantOffKind = 214;
constexpr int kIndexDiameter = 100, kIndexCornerRadius = 101, kIndexFluteLength = 102;

// Copies bytes, so neither the offset nor the block needs the value's alignment. The caller must
// keep at + size within the block.
void put_at(unsigned char* block, std::size_t at, const void* value, std::size_t size) {
    std::memcpy(block + at, value, size);
}

// Outputs one event of `kind` to the target, its block filled by `fill`
// after MCE_init_event; the blocks go back when the output fails.
template <class Fill>
void clsf_output(void* target, int kind, Fill&& fill) {
    void* block = nullptr;
    CEVENT_t event = CEVENT_create_event();
    try {
        block = CMEM_private_alloc_persistent(1, static_cast<std::size_t>(CEVENT_kind_size(kind)), __LINE__, "cam_clsf");
        CEVENT_set_event(event, kind, block);
        // Has to run before fill, which then overwrites single fields of the initialized block.
        MCE_init_event(event);
        fill(static_cast<unsigned char*>(CEVENT_ask_data(event, kind)));
        MF_output_event(event, target);
    } catch (...) {
        CMEM_private_delete_object(block, __LINE__, "cam_clsf");
        CMEM_private_delete_object(event, __LINE__, "cam_clsf");
        // Passed on after the release, so that CLSF_import sees the failure and restores the
        // model.
        throw;
    }
}

// Sets the flag only together with a name; an empty name leaves the block as MCE_init_event made
// it. The copy includes the closing null, at most 31 bytes for a name that clsf_name accepted.
void put_tool_name(unsigned char* b, const std::string& tool) {
    if (tool.empty()) return;
    const int flag = 1;
    put_at(b, 76, &flag, sizeof flag);
    put_at(b, 80, tool.c_str(), tool.size() + 1);
}

// An arc is counted under motions as well, so arcs is never larger than motions.
struct PathCounts {
    int motions = 0, arcs = 0, commands = 0;
};

// The events of one path into the operation's path.
PathCounts output_path(const Call& call, tag_t operation, const Path& path) {
    MF_output_context_t context{};
    void* oper = TAG_ask_pointer_of_tag(operation);
    OPR_ask_output_context(oper, &context);
    const double default_feed = oper_real(call, operation, "feed_cut", 250);
    PathCounts n;
    const bool has_tool_data =
        std::any_of(path.items.begin(), path.items.end(), [](const Item& i) { return i.kind == ItemKind::ToolData; });
    // A tool named in the header has to reach the path even without TLDATA, so a tool change with
    // the name alone goes out first. When there is TLDATA, the name travels with that event and
    // none is added here.
    if (!path.tool.empty() && !has_tool_data) {
        clsf_output(context.target, kToolChangeKind, [&](unsigned char* b) { put_tool_name(b, path.tool); });
        ++n.commands;
    }
    for (const Item& item : path.items) {
        switch (item.kind) {
        case ItemKind::Move:
            clsf_output(context.target, CEVENT_KIND_MOTION, [&](unsigned char* b) {
                // A cutting move read before any FEDRAT has feed 0 and takes the operation's value
                // here.
                const double feed = item.rapid ? 0 : (item.feed > 0 ? item.feed : default_feed);
                const int type = item.rapid ? CAM_MOTION_RAPID : CAM_MOTION_CUT;
                // Each vector takes 24 bytes, so the fields follow one another: point at 56, axis
                // at 80, and for an arc its centre at 104, its axis at 128 and its radius at 152.
                put_at(b, 56, item.point.data(), sizeof(Vec3));
                put_at(b, 80, item.axis.data(), sizeof(Vec3));
                // An arc is never a rapid move: the reader refuses CIRCLE after RAPID and RAPID
                // while a CIRCLE waits.
                if (item.arc) {
                    put_at(b, 104, item.centre.data(), sizeof(Vec3));
                    put_at(b, 128, item.arc_axis.data(), sizeof(Vec3));
                    put_at(b, 152, &item.radius, sizeof item.radius);
                }
                put_at(b, 168, &feed, sizeof feed);
                put_at(b, 176, &type, sizeof type);
                b[201] = 1;
            });
            ++n.motions;
            if (item.arc) ++n.arcs;
            break;
        case ItemKind::ToolData:
            // The tool's sizes also go into the operation's parameters. With several TLDATA in a
            // path, the last one decides what the operation keeps, while each has its own event.
            PARAM_set_double_value(oper, kIndexDiameter, item.tool[0]);
            PARAM_set_double_value(oper, kIndexCornerRadius, item.tool[1]);
            // A flute length of 0 keeps the value that the operation already has.
            if (item.tool[2] > 0) PARAM_set_double_value(oper, kIndexFluteLength, item.tool[2]);
            clsf_output(context.target, kToolChangeKind, [&](unsigned char* b) {
                put_at(b, 0, item.tool.data(), sizeof(double) * 5);
                put_tool_name(b, path.tool);
            });
            ++n.commands;
            break;
        case ItemKind::Spindle:
            clsf_output(context.target, kSpindleOnKind, [&](unsigned char* b) {
                const int mode = 0;
                put_at(b, 0, &item.rpm, sizeof item.rpm);
                put_at(b, 16, &mode, sizeof mode);
                put_at(b, 20, &item.direction, sizeof item.direction);
            });
            ++n.commands;
            break;
        case ItemKind::SpindleOff:
            clsf_output(context.target, kSpindleOffKind, [](unsigned char*) {});
            ++n.commands;
            break;
        case ItemKind::Coolant:
            clsf_output(context.target, kCoolantOnKind,
                        [&](unsigned char* b) { put_at(b, 0, &item.coolant, sizeof item.coolant); });
            ++n.commands;
            break;
        case ItemKind::CoolantOff:
            clsf_output(context.target, kCoolantOffKind, [](unsigned char*) {});
            ++n.commands;
            break;
        }
    }
    return n;
}

// The program group an import places its operations in.
void* import_group(const Call& call, const char* group) {
    const tag_t setup = SETUP_ask_current_setup();
    if (setup == 0) call.fail(CLSF_ERR_NO_SETUP, "the work part has no setup");
    void* root = SETUP_ask_root(TAG_ask_pointer_of_tag(setup), CAM_VIEW_PROGRAM);
    if (!root) call.fail(CLSF_ERR_NO_GROUP, "the setup has no program root");
    if (!group || !*group) return root;
    const objects::Object* r = objects::find(OM_ask_object_tag(root));
    if (r && clsf_upper(r->name) == clsf_upper(group)) return root;
    void* found = NCGRP_ask_object_of_name(root, group);
    if (!found || !objects::is_subclass(OM_ask_object_class(found), classes().nctask))
        call.fail(CLSF_ERR_NO_GROUP, "no program group %s", group);
    return found;
}

std::string read_file(const Call& call, const char* file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) call.fail(CLSF_ERR_NO_FILE, "%s is no file", file);
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) call.fail(CLSF_ERR_NO_FILE, "%s cannot be read", file);
    // Tested before reading, so that an oversized file is not loaded. read_text applies the limit
    // again to the bytes really read.
    if (size > static_cast<std::uintmax_t>(CLSF_MAX_FILE))
        call.fail(CLSF_ERR_NOT_TEXT, "%s is larger than %ld bytes", file, static_cast<long>(CLSF_MAX_FILE));
    // Opened as binary so that the bytes arrive as they are on disk; read_text takes off the
    // carriage returns itself.
    std::ifstream in(file, std::ios::binary);
    if (!in) call.fail(CLSF_ERR_NO_FILE, "%s cannot be read", file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) call.fail(CLSF_ERR_NO_FILE, "%s cannot be read", file);
    return text;
}

// Looks in the work part and counts tagged manufacturing objects alone; an object of another kind
// with the same name does not matter.
bool name_taken(const std::string& name) {
    return objects::next_named(parts::work_part(), name, 0,
                               [](const objects::Object& o) { return is_tagged_class(o.cls); }) != 0;
}

std::string object_name(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o ? o->name : std::string();
}

}  // namespace
}  // namespace host::cam::clsf

namespace hcl = host::cam::clsf;
namespace hcm = host::cam;

extern "C" {

// Writes nothing but the key into the record. CLSF_import refuses a record whose word 1 is not 0,
// so the caller must hand over a cleared one.
void CLSF_log_bind(void* log, void* pool) {
    auto call = HOST_ENTRY(log, pool);
    call.need(log, "the log record");
    call.need(pool, "the pool");
    hcl::LogTable& t = hcl::log_table();
    const std::uint32_t key = t.next++;
    if (t.next == 0) t.next = 1;
    t.entries[key] = hcl::LogEntry{log, pool, {}, nullptr, 0};
    hcl::log_words(log)[0] = key;
}

// Accepts null and a record that is not bound. It reads the record's first word, so call it while
// that memory still exists. The log's text is not freed here, as it belongs to the pool.
void CLSF_log_release(void* log) {
    HOST_ENTRY(log);
    if (!log) return;
    auto& entries = hcl::log_table().entries;
    const auto it = entries.find(hcl::log_words(log)[0]);
    if (it != entries.end() && it->second.record == log) entries.erase(it);
}

void CLSF_import(const char* file, const char* group, void* log) {
    auto call = HOST_ENTRY_TEXT(file, group, log);
    call.need(file, "the file name");
    hcl::LogEntry& entry = hcl::log_entry(call, log);
    std::uint32_t* words = hcl::log_words(log);
    // A record takes one import: word 1 is set at the end of a successful one and is not cleared
    // here.
    if (words[1] != 0) call.fail(CLSF_ERR_BAD_LOG, "the log record holds an import already");
    if (!CAM_session_ask_current()) call.fail(CAM_ERR_NO_SESSION, "the work part has no manufacturing session");
    void* group_object = hcl::import_group(call, group);
    void* opt = CAM_session_ask_opt(CAM_session_ask_current());
    const unsigned int tmpl_tag = opt ? OPT_ask_template(opt, hcl::kImportType, hcl::kImportSubtype, hcm::classes().opr) : 0;
    if (tmpl_tag == 0) call.fail(CLSF_ERR_NO_TEMPLATE, "no template %s %s of OPR_c", hcl::kImportType, hcl::kImportSubtype);
    void* tmpl = TAG_ask_pointer_of_tag(tmpl_tag);
    const std::string text = hcl::read_file(call, file);
    hcl::Reading reading;
    if (const int code = hcl::read_text(text, reading); code != 0) call.fail(code, "%s is no CLSF text", file);

    // Taken after the file has been read and checked, so the failures above need no restore.
    const host::ModelSnapshot before = host::snapshot_model();
    std::string failure;
    std::uint32_t counts[CLSF_LOG_WORDS] = {};
    char* block = nullptr;
    std::size_t block_size = 0;
    // Turns a raise into a code and a message, so that the model can be restored and the block
    // released before the failure is raised again.
    const int code = host::caught(
        [&] {
            std::ostringstream out;
            out << "CLSF import of " << hcl::clsf_logged(file) << "\n";
            out << "program group " << hcl::clsf_logged(hcl::object_name(OM_ask_object_tag(group_object))) << "\n";
            hcl::PathCounts total;
            hcm::tag_t first = 0;
            // The class used for default names: what the template makes, or OPR_c when it names
            // none.
            const OM_class_t made_class = hcm::find_row(tmpl_tag) && hcm::find_row(tmpl_tag)->makes
                                              ? hcm::find_row(tmpl_tag)->makes
                                              : hcm::classes().opr;
            for (const hcl::Path& path : reading.paths) {
                std::string name = path.name;
                // Operations made earlier in this loop count too: of two paths both named A, the
                // second gets a default name. The log line below shows the path's name beside the
                // operation's.
                if (hcl::name_taken(name)) {
                    char buffer[CAM_DEFAULT_NAME_SIZE] = "";
                    CAM_ask_default_name(made_class, hcl::kImportSubtype, buffer);
                    name = buffer;
                }
                // The order matters: the object must exist before its template is set,
                // init_from_template finds the template through that setting, and output_path
                // overwrites template values with the tool's sizes, so it comes after them.
                void* oper = PARAM_create_object(tmpl, name.c_str());
                CAM_object_set_type_names(oper, hcl::kImportType, hcl::kImportSubtype);
                CAM_object_set_template(oper, tmpl);
                CAM_object_init_from_template(oper);
                if (PARAM_place(oper, group_object, 2, nullptr) != 1)
                    call.fail(CLSF_ERR_NO_GROUP, "the program group takes no operation");
                const hcm::tag_t t = OM_ask_object_tag(oper);
                if (first == 0) first = t;
                const hcl::PathCounts n = hcl::output_path(call, t, path);
                // Follows output_path, because it clears the edited and output states and the
                // operation should end the import as freshly generated.
                hcm::note_operation_generated(t);
                total.motions += n.motions;
                total.arcs += n.arcs;
                total.commands += n.commands;
                out << "path " << path.name << " at line " << path.line << ": operation " << name << ", "
                    << n.motions << " motions, " << n.commands << " commands\n";
            }
            out << "paths read " << reading.paths.size() << "\n";
            out << "motions read " << total.motions << "\n";
            out << "lines read " << reading.lines << "\n";
            out << "lines refused " << reading.refused << "\n";
            for (const hcl::Refusal& r : reading.refusals) out << "line " << r.line << ": " << r.reason << "\n";
            if (reading.refused > static_cast<long>(reading.refusals.size()))
                out << (reading.refused - static_cast<long>(reading.refusals.size())) << " more refused lines not listed\n";
            const std::string log_text = out.str();
            block_size = log_text.size();
            // One byte more than the size holds the closing null; word 11 and entry.size leave it
            // out.
            block = static_cast<char*>(CMEM_private_pool_alloc(entry.pool, block_size + 1, __LINE__, "cam_clsf"));
            std::memcpy(block, log_text.c_str(), block_size + 1);
            // Collected in a local array, so that an import that fails leaves the caller's record
            // unchanged.
            counts[2] = static_cast<std::uint32_t>(reading.paths.size());
            counts[3] = static_cast<std::uint32_t>(total.motions);
            counts[4] = static_cast<std::uint32_t>(total.arcs);
            counts[5] = static_cast<std::uint32_t>(total.commands);
            counts[6] = static_cast<std::uint32_t>(reading.lines);
            counts[7] = static_cast<std::uint32_t>(reading.refused);
            counts[8] = static_cast<std::uint32_t>(reading.refusals.size());
            counts[9] = OM_ask_object_tag(group_object);
            counts[10] = first;
            counts[11] = static_cast<std::uint32_t>(block_size);
        },
        &failure);
    if (code != 0) {
        host::restore_model(before);
        // The block is the pool's: it goes with it, or now.
        if (block) (void)host::caught([&] { CMEM_private_delete_object(block, __LINE__, "cam_clsf"); });
        const std::string own = std::string(call.name()) + ": ";
        // Strips this routine's name from the front, so that raising the message again does not
        // show it twice. A message that starts with another routine's name keeps it.
        if (failure.compare(0, own.size(), own) == 0) failure.erase(0, own.size());
        call.fail(code, "%s", failure.c_str());
    }
    // Reached only on success. From here the entry refers to a block in the pool, so the pool must
    // outlive the last call that writes the log.
    entry.file = file;
    entry.text = block;
    entry.size = block_size;
    // The counts go in first and word 1 last, which marks the record as holding an import.
    for (int w = 2; w <= 11; ++w) words[w] = counts[w];
    words[1] = 1;
}

void CLSF_import_output_log(void* log) {
    auto call = HOST_ENTRY(log);
    hcl::LogEntry& entry = hcl::log_entry(call, log);
    std::uint32_t* words = hcl::log_words(log);
    if (words[1] != 1 || !entry.text) call.fail(CLSF_ERR_BAD_LOG, "the log record holds no import");
    // The ending is added to the whole file name: part.cls gives part.cls.log.
    const std::string name = entry.file + ".log";
    // Written beside the log and renamed into place once whole: a write
    // that fails leaves the earlier log as it was, and no partial file.
    const std::string temp = name + ".partial";
    bool opened = false, written = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        // Kept apart from written, so that a failure removes the partial file only when this call
        // managed to open it.
        opened = static_cast<bool>(out);
        if (out) out.write(entry.text, static_cast<std::streamsize>(entry.size));
        // Closed by hand because the last bytes may be written only now; a failure then shows in
        // the stream's state, which the destructor would swallow.
        if (out) out.close();
        written = opened && static_cast<bool>(out);
    }
    if (!written || std::rename(temp.c_str(), name.c_str()) != 0) {
        if (opened) std::remove(temp.c_str());
        call.fail(CLSF_ERR_NO_LOG, "%s cannot be written", hcl::clsf_logged(name).c_str());
    }
    // Set only after the rename has succeeded. The text stays in the entry, so the log can be
    // written again.
    words[12] = 1;
}

}  // extern "C"
