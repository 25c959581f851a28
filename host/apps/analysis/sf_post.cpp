// Result files and the post-processing service (sf_post.h).
#include "host/apps/analysis/sf_post.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"

namespace host::analysis {

// Writes analysis results as line-based text, reads them back with strict checks, and answers
// questions about them through opened models. A file is parsed whole into cases and result sets,
// which a model then holds in memory. Callers start the service, open a file under a model number,
// get a handle for that number, and choose a state (case, iteration, type, component, system,
// scale). Value queries find the state's set and compute each row on demand, so stored values stay
// as read. Models, handles and the started flag live in one shared service state.
int result_stored_components(int kind) {
    return kind == SF_RES_SCALAR ? 1 : kind == SF_RES_VECTOR ? 3 : kind == SF_RES_TENSOR ? 6 : 0;
}
// Counts what a caller sees: the stored components plus one derived at the end, the magnitude of a
// vector (3 + 1) or the von Mises value of a tensor (6 + 1). post_row appends it; the file does
// not hold it.
int result_components(int kind) {
    return kind == SF_RES_SCALAR ? 1 : kind == SF_RES_VECTOR ? 4 : kind == SF_RES_TENSOR ? 7 : 0;
}
// Ties each quantity to one location and one kind. The parser and the type names both check
// against it, so a new quantity has to be added here first. For an unknown quantity the outputs
// are left untouched.
bool result_quantity_shape(int quantity, int& location, int& kind) {
    switch (quantity) {
        case SF_RES_DISPLACEMENT: location = SF_RES_AT_NODES, kind = SF_RES_VECTOR; return true;
        case SF_RES_STRESS: location = SF_RES_AT_ELEMENTS, kind = SF_RES_TENSOR; return true;
        case SF_RES_TEMPERATURE: location = SF_RES_AT_NODES, kind = SF_RES_SCALAR; return true;
        case SF_RES_HEAT_FLUX: location = SF_RES_AT_ELEMENTS, kind = SF_RES_VECTOR; return true;
        default: return false;
    }
}

namespace {

// 17 significant digits bring a finite double back exactly when it is read. The longest such text
// has 24 characters, so the buffer has room to spare.
void post_put_real(std::string& out, double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    out += buf;
}

// A reader of the text line by line, raising SF_POST_ERR_CORRUPT with the
// line number.
class ResultReader {
public:
    // Only a reference is kept, and the views handed out point into the same text, so the text
    // must outlive the reader and every view taken from it.
    explicit ResultReader(const std::string& text) : text_(text) {}
    [[noreturn]] void bad(const char* what) const {
        ERROR_raise("sf_post", __LINE__, SF_POST_ERR_CORRUPT, "result file line %ld: %s", line_no_, what);
    }
    // The next line split into its first word and the rest.
    std::string_view next() {
        if (pos_ >= text_.size()) {
            ++line_no_;
            bad("the file ends early");
        }
        std::size_t end = text_.find('\n', pos_);
        // The last line may lack its newline. The position then ends one past the text's size,
        // which is why at_end compares with >= and remaining_lines clamps it.
        if (end == std::string::npos) end = text_.size();
        std::string_view line(text_.data() + pos_, end - pos_);
        pos_ = end + 1;
        ++line_no_;
        // The whole line becomes the unread part; field, rest and done work on that until the next
        // call replaces it, whether or not it was used up.
        fields_ = line;
        return line;
    }
    bool at_end() const { return pos_ >= text_.size(); }
    // The next field of the current line.
    std::string_view field() {
        // Fields are parted by exactly one space. Two spaces in a row, or a leading one, make an
        // empty field and are refused below.
        if (fields_.empty()) bad("a field is missing");
        const std::size_t sp = fields_.find(' ');
        std::string_view f = fields_.substr(0, sp);
        fields_ = sp == std::string_view::npos ? std::string_view{} : fields_.substr(sp + 1);
        if (f.empty()) bad("an empty field");
        return f;
    }
    // Takes what is left of the line, spaces included, so names may hold several words: "case 3 10
    // Lift off" leaves "Lift off" after three fields. Nothing left gives an empty name and no
    // error.
    std::string_view rest() {
        std::string_view r = fields_;
        fields_ = {};
        return r;
    }
    // Called after the last field of a record, so that extra fields are refused and not silently
    // dropped.
    void done() {
        if (!fields_.empty()) bad("text after the record");
    }
    void word(const char* w) {
        if (field() != w) bad("an unexpected record");
    }
    // Both bounds are inclusive. Callers that narrow the result to int depend on them, as the
    // upper bounds they pass fit an int.
    long integer(long lo, long hi) {
        const std::string_view f = field();
        long v = 0;
        auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
        // The conversion stops at the first character that does not fit, so the end pointer must
        // have reached the field's end: "12x" would otherwise read as 12.
        if (ec != std::errc() || p != f.data() + f.size() || v < lo || v > hi) bad("an integer out of range");
        return v;
    }
    double real() {
        const std::string_view f = field();
        double v = 0;
        auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
        // The conversion also accepts the spellings of infinity and NaN, so finiteness is tested
        // apart.
        if (ec != std::errc() || p != f.data() + f.size() || !std::isfinite(v)) bad("a number that does not read");
        return v;
    }
    // An upper bound for the lines still to be read, at most one too high when the text ends in a
    // newline. The parser holds announced counts against it before it loops or reserves memory.
    // Each call scans the rest of the text.
    std::size_t remaining_lines() const {
        return static_cast<std::size_t>(std::count(text_.begin() + static_cast<long>(std::min(pos_, text_.size())),
                                                   text_.end(), '\n')) + 1;
    }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
    long line_no_ = 0;
    // The part of the current line not read yet, as a view into text_.
    std::string_view fields_;
};

}  // namespace

// Writes the records in the order parse_result_text expects and neither sorts nor checks them. To
// read back, the data needs ascending case ids, ascending ids within a set, finite values and
// names without a newline.
std::string result_text(const ResultData& data) {
    std::string out = "KXSFRES 1\njob " + data.job + "\nanalysis " + data.analysis + "\ncases " +
                      std::to_string(data.cases.size()) + "\n";
    for (const ResultCase& c : data.cases)
        out += "case " + std::to_string(c.id) + " " + std::to_string(c.iterations) + " " + c.name + "\n";
    out += "results " + std::to_string(data.sets.size()) + "\n";
    for (const ResultSet& s : data.sets) {
        const int m = result_stored_components(s.kind);
        out += "set " + std::to_string(s.case_id) + " " + std::to_string(s.iter) + " " + std::to_string(s.quantity) +
               " " + std::to_string(s.location) + " " + std::to_string(s.kind) + " " + std::to_string(s.ids.size()) +
               "\n";
        for (std::size_t i = 0; i < s.ids.size(); ++i) {
            out += std::to_string(s.ids[i]);
            for (int c = 0; c < m; ++c) {
                out += ' ';
                // Values lie flat, row after row: for a tensor with 6 components, component 1 of
                // row 2 is at 2 * 6 + 1 = 13.
                post_put_real(out, s.values[i * static_cast<std::size_t>(m) + static_cast<std::size_t>(c)]);
            }
            out += '\n';
        }
    }
    out += "end\n";
    return out;
}

// Reads the records strictly in sequence, and the first mismatch raises, so a caller gets a
// complete result or none. Queries later rely on what is checked here: unique cases, one set per
// case, iteration and quantity, ascending ids and full rows.
ResultData parse_result_text(const std::string& text) {
    ResultReader r(text);
    ResultData d;
    r.next();
    r.word("KXSFRES");
    if (r.integer(1, 1) != 1) r.bad("an unknown version");
    r.done();
    r.next();
    r.word("job");
    d.job = std::string(r.rest());
    r.next();
    r.word("analysis");
    d.analysis = std::string(r.field());
    if (d.analysis != "statics" && d.analysis != "heat") r.bad("an unknown analysis");
    r.done();
    r.next();
    r.word("cases");
    const long n_cases = r.integer(0, 100000);
    r.done();
    // Each case takes a line of its own, so a count above the remaining lines cannot be met and is
    // refused before the loop.
    if (static_cast<std::size_t>(n_cases) > r.remaining_lines()) r.bad("more cases than lines");
    for (long i = 0; i < n_cases; ++i) {
        r.next();
        r.word("case");
        ResultCase c;
        c.id = static_cast<int>(r.integer(1, 2147483647));
        c.iterations = static_cast<int>(r.integer(1, 1000000));
        c.name = std::string(r.rest());
        if (c.name.size() > SF_POST_NAME_BUFSIZE - 1) r.bad("a case name longer than 132 characters");
        // Strictly ascending ids also rule out duplicates, so a lookup by id has one answer.
        if (!d.cases.empty() && c.id <= d.cases.back().id) r.bad("case ids not ascending");
        d.cases.push_back(std::move(c));
    }
    r.next();
    r.word("results");
    const long n_sets = r.integer(0, 100000000);
    r.done();
    if (static_cast<std::size_t>(n_sets) > r.remaining_lines()) r.bad("more result sets than lines");
    for (long i = 0; i < n_sets; ++i) {
        r.next();
        r.word("set");
        ResultSet s;
        s.case_id = static_cast<int>(r.integer(1, 2147483647));
        s.iter = static_cast<int>(r.integer(1, 1000000));
        s.quantity = static_cast<int>(r.integer(1, 4));
        s.location = static_cast<int>(r.integer(0, 1));
        s.kind = static_cast<int>(r.integer(0, 2));
        const long count = r.integer(0, 2147483647);
        r.done();
        auto c = std::find_if(d.cases.begin(), d.cases.end(), [&](const ResultCase& x) { return x.id == s.case_id; });
        // Sets refer back to cases, which is why the cases come first in the file. An iteration
        // may lack sets, but a set may not go beyond its case's iterations.
        if (c == d.cases.end() || s.iter > c->iterations) r.bad("a set of a case or iteration the file does not list");
        int loc = 0, kind = 0;
        result_quantity_shape(s.quantity, loc, kind);
        if (loc != s.location || kind != s.kind) r.bad("a result type whose location or kind is not its quantity's");
        // Compares with each set read so far, so the cost grows with the square of the number of
        // sets. Location and kind need no comparison, as they follow from the quantity.
        for (const ResultSet& o : d.sets)
            if (o.case_id == s.case_id && o.iter == s.iter && o.quantity == s.quantity) r.bad("a result set twice");
        // Must come before the reserves: otherwise a short file announcing 2147483647 rows would
        // ask for memory for all of them.
        if (static_cast<std::size_t>(count) > r.remaining_lines()) r.bad("more values than lines");
        const int m = result_stored_components(s.kind);
        s.ids.reserve(static_cast<std::size_t>(count));
        s.values.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(m));
        for (long k = 0; k < count; ++k) {
            r.next();
            const int id = static_cast<int>(r.integer(1, 2147483647));
            // SFPPR_ask_id_result searches the ids by bisection and needs this order.
            if (!s.ids.empty() && id <= s.ids.back()) r.bad("ids not ascending");
            s.ids.push_back(id);
            for (int j = 0; j < m; ++j) s.values.push_back(r.real());
            r.done();
        }
        d.sets.push_back(std::move(s));
    }
    r.next();
    r.word("end");
    r.done();
    // One newline after "end" is accepted, because the position is then at the text's end;
    // anything further raises.
    if (!r.at_end()) r.bad("text after the end");
    return d;
}

// The text is built before the file is opened, so running out of memory while building it does not
// touch the file.
void write_result_file(const ResultData& data, const std::string& path) {
    const std::string text = result_text(data);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) ERROR_raise("sf_post", __LINE__, SF_SOLVE_ERR_WRITE, "cannot create %s: %s", path.c_str(), std::strerror(errno));
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing writes out what is still buffered, so a full disk may show only here. The file is
    // closed even when the write came up short.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        // A partly written file is removed so that it is not taken for a result.
        std::remove(path.c_str());
        ERROR_raise("sf_post", __LINE__, SF_SOLVE_ERR_WRITE, "cannot write %s", path.c_str());
    }
}

ResultData read_result_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) ERROR_raise("sf_post", __LINE__, SF_POST_ERR_READ, "cannot open %s", path.c_str());
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) ERROR_raise("sf_post", __LINE__, SF_POST_ERR_READ, "cannot read %s", path.c_str());
    return parse_result_text(ss.str());
}

// ---- The service ----
namespace {

// Three perpendicular unit axes given in absolute coordinates; the defaults are the absolute
// system itself. Results are only turned by the axes. The origin is stored and answered but does
// not enter post_row.
struct CoordSys {
    std::array<double, 3> origin{}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
};
// What the value queries answer for. It means nothing until set is true. csys holds a system's
// number, not its axes, so redefining that system changes the answers at once; 0 is the absolute
// system.
struct PostState {
    bool set = false;
    int case_id = 0, iter = 0, component = 0, csys = 0;
    SFPPR_result_type_t type{};
    double scale = 1;
};
// One numbered slot. SFPPM_initialize_model makes it with a title only, and SFPPM_open_model puts
// in its place a slot with file and data.
struct ResultModel {
    int number = 0;
    std::string title;
    std::string file;  // empty: reserved, no result model yet
    ResultData data;
    std::map<int, CoordSys> systems;  // 1 to 9
    PostState state;
};
// Two names lead to a model: the number its caller chose or was given, and the handle the SFPPR_
// queries take. A number has at most one handle at a time.
struct PostService {
    bool started = false;
    std::map<int, ResultModel> models;  // by model number
    // Terminating the module does not set this back, so a handle from before does not match a
    // model opened soon after.
    unsigned int next_handle = 1;
    std::map<unsigned int, int> handles;  // result model -> number
};
PostService& post_service() { return host::service_state<PostService>("sf_post"); }
const bool post_registered = (post_service(), true);  // reset from the start

// Answers the number's existing handle or makes one. That is why a handle outlives the replacement
// of its model's file and then leads to the new data.
unsigned int post_handle_of(int number) {
    PostService& s = post_service();
    for (const auto& [h, n] : s.handles)
        if (n == number) return h;
    const unsigned int h = s.next_handle++;
    s.handles[h] = number;
    return h;
}

// The open model of a handle, or null.
ResultModel* post_model(unsigned int handle) {
    PostService& s = post_service();
    if (!s.started) return nullptr;
    auto h = s.handles.find(handle);
    if (h == s.handles.end()) return nullptr;
    auto m = s.models.find(h->second);
    if (m == s.models.end() || m->second.file.empty()) return nullptr;
    return &m->second;
}

// Called when post_model found nothing. It looks at the started flag alone, as the remaining
// causes share one code.
int post_status(unsigned int) {
    return post_service().started ? SF_POST_ERR_NO_MODEL : SF_POST_ERR_NOT_STARTED;
}

const ResultCase* post_case(const ResultModel& m, int case_id) {
    for (const ResultCase& c : m.data.cases)
        if (c.id == case_id) return &c;
    return nullptr;
}

// All three parts of the type must match, so a right quantity with a wrong location or kind finds
// nothing.
const ResultSet* post_set(const ResultModel& m, int case_id, int iter, const SFPPR_result_type_t& t) {
    for (const ResultSet& s : m.data.sets)
        if (s.case_id == case_id && s.iter == iter && s.quantity == t.quantity && s.location == t.location &&
            s.kind == t.kind)
            return &s;
    return nullptr;
}

// Copies a list into SM_alloc memory, of which the service keeps no record, so it is the caller's
// to free. An empty list gives null with a count of 0. The copy goes into raw memory, so T has to
// be a plain type.
template <class T>
T* post_hand_out(const std::vector<T>& v) {
    if (v.empty()) return nullptr;
    T* out = static_cast<T*>(SM_alloc(v.size() * sizeof(T)));
    std::copy(v.begin(), v.end(), out);
    return out;
}

// The values of row i of a set in the model's state: turned into the
// state's system, scaled, the derived component appended.
std::vector<double> post_row(const ResultModel& m, const ResultSet& s, std::size_t i) {
    // Only the stored components are cut out: row 2 of a tensor set is values 12 to 17.
    const int ms = result_stored_components(s.kind);
    std::vector<double> v(s.values.begin() + static_cast<long>(i * static_cast<std::size_t>(ms)),
                          s.values.begin() + static_cast<long>((i + 1) * static_cast<std::size_t>(ms)));
    CoordSys cs;
    // The lookup cannot miss: a state is accepted only with a known system, systems are not
    // removed one by one, and replacing a model resets its state along with them.
    if (m.state.csys != 0) cs = m.systems.at(m.state.csys);
    // The axes are the rows, so each new component is the dot product of an axis and the vector.
    // With x = (0, 1, 0) and y = (-1, 0, 0), the vector (1, 0, 0) becomes (0, -1, 0).
    const std::array<std::array<double, 3>, 3> R{cs.x, cs.y, cs.z};
    if (s.kind == SF_RES_VECTOR) {
        std::vector<double> w(3, 0.0);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) w[static_cast<std::size_t>(a)] += R[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] * v[static_cast<std::size_t>(b)];
        v = w;
        v.push_back(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    } else if (s.kind == SF_RES_TENSOR) {
        // Voigt XX YY ZZ XY YZ ZX to a matrix, R S R^T, and back.
        const double S[3][3] = {{v[0], v[3], v[5]}, {v[3], v[1], v[4]}, {v[5], v[4], v[2]}};
        double T[3][3] = {};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                for (int c = 0; c < 3; ++c)
                    for (int d = 0; d < 3; ++d) T[a][b] += R[static_cast<std::size_t>(a)][static_cast<std::size_t>(c)] * S[c][d] * R[static_cast<std::size_t>(b)][static_cast<std::size_t>(d)];
        // Taken back in the stored order, which is also the order of the names in
        // SFPPR_ask_result_comp_trn.
        v = {T[0][0], T[1][1], T[2][2], T[0][1], T[1][2], T[2][0]};
        // Von Mises from the six components. A pull of 100 along X alone gives sqrt(0.5 * (100² +
        // 100²)) = 100; a shear of 10 in XY alone gives sqrt(3 * 100), about 17.3.
        const double vm = std::sqrt(0.5 * ((v[0] - v[1]) * (v[0] - v[1]) + (v[1] - v[2]) * (v[1] - v[2]) +
                                           (v[2] - v[0]) * (v[2] - v[0])) +
                                    3 * (v[3] * v[3] + v[4] * v[4] + v[5] * v[5]));
        v.push_back(vm);
    }
    // Scaling comes last and covers the derived component too: (3, 4, 0) with magnitude 5 and
    // scale 2 gives 6, 8, 0 and 10.
    for (double& x : v) x *= m.state.scale;
    return v;
}

const ResultSet* post_state_set(const ResultModel& m) {
    if (!m.state.set) return nullptr;
    return post_set(m, m.state.case_id, m.state.iter, m.state.type);
}

// Cuts a name that is too long and ends it with a null character, so size must be the true size of
// the caller's buffer.
void post_copy_name(char* out, std::size_t size, const std::string& name) {
    std::snprintf(out, size, "%s", name.c_str());
}

}  // namespace
}  // namespace host::analysis

namespace ha = host::analysis;

// Sets the flag only, so a second call while started leaves open models alone.
extern "C" int SFPPM_init_module(void) {
    auto call = HOST_ENTRY();
    int st = 0;
    if (call.status(st)) return st;
    ha::post_service().started = true;
    return 0;
}

// Drops models and handles together, so no handle is left pointing to a number without a model. A
// later start begins with none open.
extern "C" void SFPPG_term_module(void) {
    auto call = HOST_ENTRY();
    ha::PostService& s = ha::post_service();
    s.models.clear();
    s.handles.clear();
    s.started = false;
}

// Lists reserved numbers as well as opened ones, ascending because the map is ordered. The number
// list may be left out by passing null.
extern "C" int SFPPM__ask_all_model_nums(int* count, int** numbers) {
    auto call = HOST_ENTRY(count, numbers);
    call.need(count, "the count output");
    *count = 0;
    if (numbers) *numbers = nullptr;
    ha::PostService& s = ha::post_service();
    if (!s.started) return SF_POST_ERR_NOT_STARTED;
    std::vector<int> nums;
    for (const auto& [n, m] : s.models) nums.push_back(n);
    *count = static_cast<int>(nums.size());
    if (numbers) *numbers = ha::post_hand_out(nums);
    return 0;
}

// Reserves a number and a title without a file. Such a slot has no handle, and
// SFPPM_ask_result_num answers SF_POST_ERR_NO_MODEL for it until a file is opened.
extern "C" int SFPPM_initialize_model(const char* title, int* model_number) {
    auto call = HOST_ENTRY_TEXT(title, model_number);
    call.need(model_number, "the model number output");
    *model_number = 0;
    ha::PostService& s = ha::post_service();
    if (!s.started) return SF_POST_ERR_NOT_STARTED;
    if (title && std::strlen(title) > SF_POST_NAME_BUFSIZE - 1) return SF_POST_ERR_BAD_OPTION;
    // One above the highest number in use; gaps are not filled. With models 1 and 5 the next is 6.
    const int n = s.models.empty() ? 1 : s.models.rbegin()->first + 1;
    if (n <= 0) return SF_POST_ERR_BAD_NUMBER;
    ha::ResultModel m;
    m.number = n;
    m.title = title ? title : "";
    s.models[n] = std::move(m);
    *model_number = n;
    return 0;
}

// Opens a file under a reserved, a new or, with replace 1, an already open number. Bad arguments
// come back as codes, while a file that cannot be read or parsed raises from read_result_file.
extern "C" int SFPPM_open_model(int model_number, const char* result_file, int replace, int* n_cases) {
    auto call = HOST_ENTRY_TEXT(result_file, model_number, replace, n_cases);
    call.need(result_file, "the result file name");
    if (n_cases) *n_cases = 0;
    ha::PostService& s = ha::post_service();
    if (!s.started) return SF_POST_ERR_NOT_STARTED;
    if (replace != 0 && replace != 1) return SF_POST_ERR_BAD_OPTION;
    if (model_number <= 0) return SF_POST_ERR_BAD_NUMBER;
    if (std::strlen(result_file) == 0 || std::strlen(result_file) > SF_POST_FILE_BUFSIZE - 1) return SF_POST_ERR_READ;
    auto old = s.models.find(model_number);
    // A slot that is only reserved has an empty file name and may be filled without replace.
    if (old != s.models.end() && !old->second.file.empty() && replace == 0) return SF_POST_ERR_BAD_NUMBER;
    // Read first: a file that does not read leaves the number as it was.
    ha::ResultData data = ha::read_result_file(result_file);
    ha::ResultModel m;
    m.number = model_number;
    // Only the title is carried over. The state and the coordinate systems start afresh, since an
    // old state may name a case the new file lacks.
    if (old != s.models.end()) m.title = old->second.title;
    m.file = result_file;
    m.data = std::move(data);
    const int cases = static_cast<int>(m.data.cases.size());
    s.models[model_number] = std::move(m);
    // Gives a new model its handle at once; a replaced one keeps the handle it had.
    ha::post_handle_of(model_number);
    if (n_cases) *n_cases = cases;
    return 0;
}

// Works on reserved numbers too, not only on opened ones.
extern "C" int SFPPM_close_model(int model_number) {
    auto call = HOST_ENTRY(model_number);
    ha::PostService& s = ha::post_service();
    if (!s.started) return SF_POST_ERR_NOT_STARTED;
    if (s.models.erase(model_number) == 0) return SF_POST_ERR_NO_MODEL;
    // The handle goes with the model, so opening the same number again gives a new handle, unlike
    // a replacement. erase returns the next position, which keeps the loop valid.
    for (auto it = s.handles.begin(); it != s.handles.end();)
        it = it->second == model_number ? s.handles.erase(it) : std::next(it);
    return 0;
}

extern "C" int SFPPM_ask_result_num(int model_number, unsigned int* model) {
    auto call = HOST_ENTRY(model_number, model);
    call.need(model, "the result model output");
    *model = 0;
    ha::PostService& s = ha::post_service();
    if (!s.started) return SF_POST_ERR_NOT_STARTED;
    auto m = s.models.find(model_number);
    if (m == s.models.end() || m->second.file.empty()) return SF_POST_ERR_NO_MODEL;
    *model = ha::post_handle_of(model_number);
    return 0;
}

// Declares m in the calling function and returns from that function when there is no open model.
// It expands to two statements, so it must not stand as the body of an unbraced if. Most callers
// clear their outputs first, so that these are set even on that early return.
#define POST_MODEL_OR_STATUS(handle)                                 \
    ::host::analysis::ResultModel* m = ::host::analysis::post_model(handle); \
    if (!m) return ::host::analysis::post_status(handle)

extern "C" int SFPPR_ask_result_cases(unsigned int model, int* count, int** cases) {
    auto call = HOST_ENTRY(model, count, cases);
    call.need(count, "the count output");
    *count = 0;
    if (cases) *cases = nullptr;
    POST_MODEL_OR_STATUS(model);
    std::vector<int> ids;
    for (const ha::ResultCase& c : m->data.cases) ids.push_back(c.id);
    *count = static_cast<int>(ids.size());
    if (cases) *cases = ha::post_hand_out(ids);
    return 0;
}

// Iterations are not stored one by one. They run from 1 to the case's count, whether or not a set
// exists for each.
extern "C" int SFPPR_ask_result_iters(unsigned int model, int case_id, int* count, int** iters) {
    auto call = HOST_ENTRY(model, case_id, count, iters);
    call.need(count, "the count output");
    *count = 0;
    if (iters) *iters = nullptr;
    POST_MODEL_OR_STATUS(model);
    const ha::ResultCase* c = ha::post_case(*m, case_id);
    if (!c) return SF_POST_ERR_BAD_CASE;
    std::vector<int> it;
    for (int i = 1; i <= c->iterations; ++i) it.push_back(i);
    *count = c->iterations;
    if (iters) *iters = ha::post_hand_out(it);
    return 0;
}

extern "C" int SFPPR_ask_result_types(unsigned int model, int case_id, int iter, int* count,
                                      SFPPR_result_type_t** types) {
    auto call = HOST_ENTRY(model, case_id, iter, count);
    call.need(count, "the count output");
    *count = 0;
    if (types) *types = nullptr;
    POST_MODEL_OR_STATUS(model);
    const ha::ResultCase* c = ha::post_case(*m, case_id);
    if (!c || iter < 1 || iter > c->iterations) return SF_POST_ERR_BAD_CASE;
    std::vector<SFPPR_result_type_t> out;
    // Lists types in file order. An iteration without sets answers 0 with a count of 0, not an
    // error.
    for (const ha::ResultSet& s : m->data.sets)
        if (s.case_id == case_id && s.iter == iter) out.push_back({s.quantity, s.location, s.kind});
    *count = static_cast<int>(out.size());
    if (types) *types = ha::post_hand_out(out);
    return 0;
}

// The numbers run from 0 and include the derived component, so a vector gives 0 to 3. A type
// without a set in that iteration is refused.
extern "C" int SFPPR_ask_result_comps(unsigned int model, int case_id, int iter, SFPPR_result_type_t type,
                                      int* count, int** comps) {
    auto call = HOST_ENTRY(model, case_id, iter, count);
    call.need(count, "the count output");
    *count = 0;
    if (comps) *comps = nullptr;
    POST_MODEL_OR_STATUS(model);
    const ha::ResultCase* c = ha::post_case(*m, case_id);
    if (!c || iter < 1 || iter > c->iterations) return SF_POST_ERR_BAD_CASE;
    if (!ha::post_set(*m, case_id, iter, type)) return SF_POST_ERR_BAD_TYPE;
    std::vector<int> out;
    for (int i = 0; i < ha::result_components(type.kind); ++i) out.push_back(i);
    *count = static_cast<int>(out.size());
    if (comps) *comps = ha::post_hand_out(out);
    return 0;
}

// All outputs are needed, and they are written only once a state is found, so a failure leaves
// them as they were.
extern "C" int SFPPR_ask_result_state(unsigned int model, int* case_id, int* iter, int* component, int* csys,
                                      SFPPR_result_type_t* type, double* scale, int* n_ids, int* n_comps) {
    auto call = HOST_ENTRY(model, case_id, iter, component);
    call.need(case_id, "the case output");
    call.need(iter, "the iteration output");
    call.need(component, "the component output");
    call.need(csys, "the system output");
    call.need(type, "the type output");
    call.need(scale, "the scale output");
    call.need(n_ids, "the id count output");
    call.need(n_comps, "the component count output");
    POST_MODEL_OR_STATUS(model);
    const ha::ResultSet* s = ha::post_state_set(*m);
    if (!s) return SF_POST_ERR_NO_STATE;
    *case_id = m->state.case_id;
    *iter = m->state.iter;
    *component = m->state.component;
    *csys = m->state.csys;
    *type = m->state.type;
    *scale = m->state.scale;
    *n_ids = static_cast<int>(s->ids.size());
    *n_comps = ha::result_components(s->kind);
    return 0;
}

// Chooses what the value queries answer. Every check comes before the assignment, so a refused
// call keeps the earlier state.
extern "C" int SFPPR_set_result_state(unsigned int model, int case_id, int iter, int component, int csys,
                                      SFPPR_result_type_t type, double scale, int* n_ids, int* n_comps) {
    auto call = HOST_ENTRY(model, case_id, iter, component);
    POST_MODEL_OR_STATUS(model);
    const ha::ResultCase* c = ha::post_case(*m, case_id);
    if (!c || iter < 1 || iter > c->iterations) return SF_POST_ERR_BAD_CASE;
    const ha::ResultSet* s = ha::post_set(*m, case_id, iter, type);
    if (!s) return SF_POST_ERR_BAD_TYPE;
    if (component < 0 || component >= ha::result_components(type.kind)) return SF_POST_ERR_BAD_COMPONENT;
    // Systems 1 and up must have been defined by SFPPR_set_coord_sys_values first; 0 needs no
    // definition.
    if (csys != 0 && !m->systems.count(csys)) return SF_POST_ERR_BAD_CSYS;
    // A scale of 0 would turn every value into 0, so it is refused along with infinity and NaN.
    if (!std::isfinite(scale) || scale == 0) return SF_POST_ERR_BAD_OPTION;
    m->state = {true, case_id, iter, component, csys, type, scale};
    if (n_ids) *n_ids = static_cast<int>(s->ids.size());
    if (n_comps) *n_comps = ha::result_components(type.kind);
    return 0;
}

namespace host::analysis {
namespace {
// The extremes of the state's component and their ids (outputs checked by
// the caller).
int post_extremes(unsigned int handle, double* min_value, double* max_value, int* n_values, int* min_id,
                  int* max_id) {
    POST_MODEL_OR_STATUS(handle);
    const ResultSet* s = post_state_set(*m);
    if (!s) return SF_POST_ERR_NO_STATE;
    if (s->ids.empty()) return SF_POST_ERR_NO_ID;
    double lo = 0, hi = 0;
    int lo_id = 0, hi_id = 0;
    for (std::size_t i = 0; i < s->ids.size(); ++i) {
        const double v = post_row(*m, *s, i)[static_cast<std::size_t>(m->state.component)];
        // The first row seeds both extremes, as starting from 0 would be wrong when all values lie
        // on one side of it. The strict comparisons keep the first id on a tie, which is the
        // lowest because ids ascend.
        if (i == 0 || v < lo) lo = v, lo_id = s->ids[i];
        if (i == 0 || v > hi) hi = v, hi_id = s->ids[i];
    }
    *min_value = lo;
    *max_value = hi;
    if (n_values) *n_values = static_cast<int>(s->ids.size());
    if (min_id) *min_id = lo_id;
    if (max_id) *max_id = hi_id;
    return 0;
}
}  // namespace
}  // namespace host::analysis

extern "C" int SFPPR_ask_extreme_id_results(unsigned int model, double* min_value, double* max_value, int* n_values,
                                            int reserved_a, int reserved_b, int* min_id, int* max_id) {
    auto call = HOST_ENTRY(model, min_value, max_value, n_values);
    call.need(min_value, "the least value output");
    call.need(max_value, "the greatest value output");
    // The reserved arguments are tested before the model, so a nonzero one is reported even for an
    // unknown handle.
    if (reserved_a != 0 || reserved_b != 0) return SF_POST_ERR_BAD_OPTION;
    return ha::post_extremes(model, min_value, max_value, n_values, min_id, max_id);
}

extern "C" int SFPPR_ask_extreme_results(unsigned int model, double* min_value, double* max_value, int* n_values) {
    auto call = HOST_ENTRY(model, min_value, max_value, n_values);
    call.need(min_value, "the least value output");
    call.need(max_value, "the greatest value output");
    return ha::post_extremes(model, min_value, max_value, n_values, nullptr, nullptr);
}

// Answers the whole row, not just the state's component, so values needs room for up to 7 doubles:
// 1 for a scalar, 4 for a vector, 7 for a tensor.
extern "C" int SFPPR_ask_id_result(unsigned int model, int id, double values[], int* n_values) {
    auto call = HOST_ENTRY(model, id, values, n_values);
    call.need(values, "the values output");
    call.need(n_values, "the value count output");
    *n_values = 0;
    POST_MODEL_OR_STATUS(model);
    const ha::ResultSet* s = ha::post_state_set(*m);
    if (!s) return SF_POST_ERR_NO_STATE;
    auto it = std::lower_bound(s->ids.begin(), s->ids.end(), id);
    // The search stops at the first id not below the wanted one, so equality must still be tested:
    // 7 among 5 and 9 stops at 9.
    if (it == s->ids.end() || *it != id) return SF_POST_ERR_NO_ID;
    const std::vector<double> row = ha::post_row(*m, *s, static_cast<std::size_t>(it - s->ids.begin()));
    std::copy(row.begin(), row.end(), values);
    *n_values = static_cast<int>(row.size());
    return 0;
}

// A model without a state, or one whose set has no rows, is a valid question and gives 0 with
// status 0; only a missing model is an error.
extern "C" int SFPPR_is_result_valid(unsigned int model, int* valid) {
    auto call = HOST_ENTRY(model, valid);
    call.need(valid, "the answer output");
    *valid = 0;
    POST_MODEL_OR_STATUS(model);
    const ha::ResultSet* s = ha::post_state_set(*m);
    *valid = s && !s->ids.empty() ? 1 : 0;
    return 0;
}

extern "C" int SFPPR_ask_result_file_name(unsigned int model, char name[]) {
    auto call = HOST_ENTRY(model, name);
    call.need(name, "the name buffer");
    name[0] = '\0';
    POST_MODEL_OR_STATUS(model);
    // The buffer must hold SF_POST_FILE_BUFSIZE characters. SFPPM_open_model refused longer names,
    // so nothing is cut here.
    ha::post_copy_name(name, SF_POST_FILE_BUFSIZE, m->file);
    return 0;
}

// Speaks of the state's system. Before a state is set the number is 0, so the answer is 1.
extern "C" int SFPPR_is_coord_sys_absolute_rec(unsigned int model, int* absolute) {
    auto call = HOST_ENTRY(model, absolute);
    call.need(absolute, "the answer output");
    POST_MODEL_OR_STATUS(model);
    *absolute = m->state.csys == 0 ? 1 : 0;
    return 0;
}

// System 0 needs no entry in the map: the default CoordSys already is the absolute system. Z is
// not answered, as it is the cross product of the two axes.
extern "C" int SFPPR_ask_coord_sys_values(unsigned int model, int csys, double origin[3], double x_axis[3],
                                          double y_axis[3]) {
    auto call = HOST_ENTRY(model, csys, origin, x_axis);
    call.need(origin, "the origin output");
    call.need(x_axis, "the X axis output");
    call.need(y_axis, "the Y axis output");
    POST_MODEL_OR_STATUS(model);
    ha::CoordSys cs;
    if (csys != 0) {
        auto it = m->systems.find(csys);
        if (it == m->systems.end()) return SF_POST_ERR_BAD_CSYS;
        cs = it->second;
    }
    for (int i = 0; i < 3; ++i) origin[i] = cs.origin[static_cast<std::size_t>(i)], x_axis[i] = cs.x[static_cast<std::size_t>(i)], y_axis[i] = cs.y[static_cast<std::size_t>(i)];
    return 0;
}

// Builds perpendicular unit axes from an X direction and any vector in the XY plane. With X (2, 0,
// 0) and vector (3, 4, 0): x is (1, 0, 0), the part along it is 3, the remainder (0, 4, 0) gives y
// (0, 1, 0), and z is (0, 0, 1).
extern "C" int SFPPR_set_coord_sys_values(unsigned int model, int csys, const double origin[3], const double x_axis[3],
                                          const double xy_vector[3]) {
    auto call = HOST_ENTRY(model, csys, origin, x_axis);
    call.need(origin, "the origin");
    call.need(x_axis, "the X axis");
    call.need(xy_vector, "the XY-plane vector");
    POST_MODEL_OR_STATUS(model);
    if (csys < 1 || csys > SF_POST_MAX_CSYS) return SF_POST_ERR_BAD_CSYS;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(origin[i]) || !std::isfinite(x_axis[i]) || !std::isfinite(xy_vector[i]))
            return SF_POST_ERR_BAD_CSYS;
    ha::CoordSys cs;
    const double xl = std::hypot(x_axis[0], x_axis[1], x_axis[2]);
    const double vl = std::hypot(xy_vector[0], xy_vector[1], xy_vector[2]);
    if (!(xl > 0) || !(vl > 0)) return SF_POST_ERR_BAD_CSYS;
    for (std::size_t i = 0; i < 3; ++i) cs.origin[i] = origin[i], cs.x[i] = x_axis[i] / xl;
    const double dot = cs.x[0] * xy_vector[0] + cs.x[1] * xy_vector[1] + cs.x[2] * xy_vector[2];
    std::array<double, 3> y{};
    // Takes away the part along X; what remains is perpendicular to it and on the given vector's
    // side.
    for (std::size_t i = 0; i < 3; ++i) y[i] = xy_vector[i] - dot * cs.x[i];
    const double yl = std::hypot(y[0], y[1], y[2]);
    // Measured against the vector's own length, so the test does not depend on the units it is
    // given in.
    if (!(yl > 1e-9 * vl)) return SF_POST_ERR_BAD_CSYS;  // parallel to X
    for (std::size_t i = 0; i < 3; ++i) cs.y[i] = y[i] / yl;
    // X cross Y makes the system right-handed, and of unit length without a further division.
    cs.z = {cs.x[1] * cs.y[2] - cs.x[2] * cs.y[1], cs.x[2] * cs.y[0] - cs.x[0] * cs.y[2],
            cs.x[0] * cs.y[1] - cs.x[1] * cs.y[0]};
    // Redefining a number replaces its axes, and a state that uses it answers in the new ones from
    // the next query on.
    m->systems[csys] = cs;
    return 0;
}

extern "C" int SFPPR_ask_coord_syss(unsigned int model, int* count, int** numbers) {
    auto call = HOST_ENTRY(model, count, numbers);
    call.need(count, "the count output");
    *count = 0;
    if (numbers) *numbers = nullptr;
    POST_MODEL_OR_STATUS(model);
    // The absolute system is listed first though it is not in the map, so an open model has a
    // count of at least 1.
    std::vector<int> out{0};
    for (const auto& [n, cs] : m->systems) out.push_back(n);
    *count = static_cast<int>(out.size());
    if (numbers) *numbers = ha::post_hand_out(out);
    return 0;
}

extern "C" int SFPPR_ask_result_case_trn(unsigned int model, int case_id, char name[], int* n_iters) {
    auto call = HOST_ENTRY(model, case_id, name, n_iters);
    call.need(name, "the name buffer");
    name[0] = '\0';
    POST_MODEL_OR_STATUS(model);
    const ha::ResultCase* c = ha::post_case(*m, case_id);
    if (!c) return SF_POST_ERR_BAD_CASE;
    ha::post_copy_name(name, SF_POST_NAME_BUFSIZE, c->name);
    if (n_iters) *n_iters = c->iterations;
    return 0;
}

extern "C" int SFPPR_ask_result_iter_trn(unsigned int model, int case_id, int iter, char name[]) {
    auto call = HOST_ENTRY(model, case_id, iter, name);
    call.need(name, "the name buffer");
    name[0] = '\0';
    POST_MODEL_OR_STATUS(model);
    const ha::ResultCase* c = ha::post_case(*m, case_id);
    if (!c || iter < 1 || iter > c->iterations) return SF_POST_ERR_BAD_CASE;
    // The name is made from the analysis and the number, such as "Static Step 2", since the file
    // holds no names for iterations.
    std::snprintf(name, SF_POST_NAME_BUFSIZE, "%s %d", m->data.analysis == "heat" ? "Steady State" : "Static Step",
                  iter);
    return 0;
}

// Needs neither a model nor a started service. The shape check also keeps unknown quantities away
// from the name table.
extern "C" int SFPPR_ask_result_type_trn(SFPPR_result_type_t type, char name[]) {
    auto call = HOST_ENTRY(type.quantity, type.location, type.kind, name);
    call.need(name, "the name buffer");
    name[0] = '\0';
    int loc = 0, kind = 0;
    if (!ha::result_quantity_shape(type.quantity, loc, kind) || loc != type.location || kind != type.kind)
        return SF_POST_ERR_BAD_TYPE;
    // Indexed by the quantity itself, hence the empty entry at 0; the order must follow the
    // quantity numbers.
    static const char* const names[] = {"", "Displacement - Nodal", "Stress - Element", "Temperature - Nodal",
                                        "Heat Flux - Element"};
    ha::post_copy_name(name, SF_POST_NAME_BUFSIZE, names[type.quantity]);
    return 0;
}

extern "C" int SFPPR_ask_result_comp_trn(int kind, int component, char name[]) {
    auto call = HOST_ENTRY(kind, component, name);
    call.need(name, "the name buffer");
    name[0] = '\0';
    // The lists must keep the order post_row produces and the lengths result_components answers,
    // because the range check below relies on that count.
    static const char* const scalar[] = {"Scalar"};
    static const char* const vector[] = {"X", "Y", "Z", "Magnitude"};
    static const char* const tensor[] = {"XX", "YY", "ZZ", "XY", "YZ", "ZX", "Von Mises"};
    const char* const* list = kind == SF_RES_SCALAR ? scalar : kind == SF_RES_VECTOR ? vector : kind == SF_RES_TENSOR ? tensor : nullptr;
    if (!list) return SF_POST_ERR_BAD_TYPE;
    if (component < 0 || component >= ha::result_components(kind)) return SF_POST_ERR_BAD_COMPONENT;
    ha::post_copy_name(name, SF_POST_NAME_BUFSIZE, list[component]);
    return 0;
}
