// File names, system codes, program arguments, the clock and the directory
// request.
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <dirent.h>
#include <filesystem>
#include <string>

#include "host/platform/cfi/cfi.h"
#include "host/platform/cfi/cfi_state.h"
#include "host/base/hook.h"
#include "host/numeric/acom.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"

namespace fs = std::filesystem;

namespace {

using host::cfi::st;

// Takes file names apart and builds them, checks specifications, answers program arguments,
// converts dates and lists a directory by the filters in fmgcom_. Functions that return one string
// share answer, which handles the scripted case and makes the host block only on success. Dates
// travel as a day count from 1 January 1970 and a second of the day, and the listing uses that
// same form to filter and print file times. ARG_init_module must run before the switch and
// argument lookups can find anything, and fmgcom_ must be filled before l1110a_.
constexpr int kSecondsPerDay = 86400;
// fm1871_ takes indices 0 to 128 as known and answers -1 for others.
constexpr int kSystemCodes = 129;

// Answers a string through *out: 0, or the scripted status (with the
// scripted text, when there is one).
template <class F>
int answer(const host::Call& call, char** out, F&& make) {
    // Checked first because the next step clears *out, so a failure further down leaves a null
    // result.
    call.need(out, "the output");
    *out = nullptr;
    int status;
    if (call.status(status)) {
        if (call.outputs() > 0) *out = host::cfi::host_string(call.text_out(0, ""));
        return status;
    }
    // make fills the text and returns 0 or an error code. The host block is created only after a
    // 0, so a failed call leaves nothing for the caller to free.
    std::string text;
    if (int c = make(text)) return c;
    *out = host::cfi::host_string(text);
    return 0;
}

bool iequal_prefix(const std::string& given, const std::string& name, std::size_t min) {
    // With name "output" and min 2, "OU" and "output" match, but "o" is too short and "outputs"
    // too long. The upper bound also keeps name[i] within the name.
    if (given.size() < min || given.size() > name.size() || given.empty()) return false;
    // tolower is undefined for negative values other than EOF, hence the casts to unsigned char.
    for (std::size_t i = 0; i < given.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(given[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// In calendar order, since the position gives the month: entry m - 1 belongs to month m.
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days since 1 January 1970 of a civil date, and back.
long days_from_civil(long y, unsigned m, unsigned d) {
    // The year is counted from March, so that a leap day falls at its end; January and February
    // belong to the year before. 1 March 2000 gives era 5 with day 0 in it, so 5 * 146097 - 719468
    // = 11017.
    y -= m <= 2;
    // Integer division rounds toward zero, so negative years are shifted to round down: year -1
    // gives -400 / 400 = -1, which leaves yoe at 399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * m + 2) / 5 gives the days before a month counted from March as 0: April gives 155 / 5
    // = 31 and May 308 / 5 = 61.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 is the number of days from 1 March of year 0 to 1
    // January 1970.
    return era * 146097 + static_cast<long>(doe) - 719468;
}
void civil_from_days(long z, long& y, unsigned& m, unsigned& d) {
    // Undoes days_from_civil step by step: 11017 becomes 730485, which is era 5 and day 0, so 1
    // March 2000.
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters on the final day of an
    // era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Months 0 to 9 are March to December; 10 and 11 are January and February, which the next step
    // puts into the following calendar year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// 2000 is a leap year by the last rule, while 1900 is not.
bool is_leap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool parse_date(const char* text, long& days) {
    int d = 0, y = 0, used = 0;
    char mon[4] = {};
    // %n stores how far the scan got and is not counted in the result, so 3 means all fields were
    // read. The test of text[used] refuses anything after the year.
    if (std::sscanf(text, "%2d-%3[A-Za-z]-%4d%n", &d, mon, &y, &used) != 3 || text[used] != '\0') return false;
    int m = -1;
    for (int i = 0; i < 12; ++i)
        if (::strcasecmp(mon, kMonths[i]) == 0) m = i + 1;
    static const int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Adds 29 February in leap years only. The month is tested first, since it indexes the table.
    // days is written only for a valid date.
    if (m < 1 || y < 1 || d < 1 || d > kLength[m - 1] + (m == 2 && is_leap(y) ? 1 : 0)) return false;
    days = days_from_civil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
    return true;
}

bool parse_time(const char* text, int& seconds) {
    int h = 0, m = 0, s = 0, used = 0;
    // Tries hours, minutes and seconds first, then hours and minutes alone. The first attempt may
    // have left values behind, so used and s are cleared before the second.
    if (std::sscanf(text, "%2d:%2d:%2d%n", &h, &m, &s, &used) == 3 && text[used] == '\0') {
    } else if (used = 0, s = 0; std::sscanf(text, "%2d:%2d%n", &h, &m, &used) == 2 && text[used] == '\0') {
    } else {
        return false;
    }
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
    // "01:02:03" gives 3600 + 120 + 3 = 3723; "24:00" has already been refused.
    seconds = h * 3600 + m * 60 + s;
    return true;
}

std::string cmsg_text(const CMSG_t& c) {
    // The text is taken by its count, not up to a terminator. Counts outside 0 to CMSG_MAX_CHARS
    // are moved to the nearer end, so -1 gives an empty string.
    return std::string(c.text, static_cast<std::size_t>(std::clamp(c.length, 0, CMSG_MAX_CHARS)));
}

}  // namespace

extern "C" {

int CFI_validate_file_specification(const char* spec, int must_exist) {
    auto call = HOST_ENTRY_TEXT(spec, must_exist);
    int status;
    if (call.status(status)) return status;
    if (int c = host::cfi::check_spec(spec)) return c;
    const int type = host::cfi::file_type_of(host::cfi::full_path(spec));
    if (must_exist == 1 && type == 0) return CFI_ERR_NOT_FOUND;
    // An existing directory is not a file specification, whatever must_exist says; a missing file
    // passes unless must_exist is 1.
    return type == 1 ? CFI_ERR_BAD_SPEC : 0;
}

int CFI_validate_directory_specification(const char* spec, int must_exist) {
    auto call = HOST_ENTRY_TEXT(spec, must_exist);
    int status;
    if (call.status(status)) return status;
    if (int c = host::cfi::check_spec(spec)) return c;
    const int type = host::cfi::file_type_of(host::cfi::full_path(spec));
    // A missing directory is fine unless must_exist is 1, but an existing file under that name is
    // refused either way.
    if (type == 0) return must_exist == 1 ? CFI_ERR_NO_DIRECTORY : 0;
    return type == 1 ? 0 : CFI_ERR_NO_DIRECTORY;
}

int CFI_validate_wildcard_specification(const char* spec, int a2) {
    auto call = HOST_ENTRY_TEXT(spec, a2);
    int status;
    if (call.status(status)) return status;
    if (int c = host::cfi::check_spec(spec)) return c;
    // An unclosed bracket is no pattern.
    const char* open = std::strchr(spec, '[');
    // "part[1-3]*" passes and "part[1" is refused. Only the first bracket is looked at, and the
    // disk is not searched.
    return open && !std::strchr(open, ']') ? CFI_ERR_BAD_SPEC : 0;
}

void fm1820_(const CMSG_t* name, int* mode, CMSG_t* spec, int* status) {
    auto call = HOST_ENTRY(name, mode ? *mode : 0, spec);
    call.need(name, "the name");
    call.need(mode, "the mode");
    call.need(spec, "the file specification output");
    call.need(status, "the status");
    // Emptied before anything can fail, so an error leaves a spec of length 0.
    spec->length = 0;
    if (call.status(*status)) return;
    const std::string text = cmsg_text(*name);
    if (text.empty()) {
        *status = -(CFI_ERR_BAD_SPEC - 1020000);
        return;
    }
    std::string full = host::cfi::full_path(text);
    if (*mode == 1) {
        std::error_code ec;
        // Mode 1 also resolves symbolic links in the part of the path that exists and keeps the
        // rest as text. If that fails, the purely textual full path stands.
        const fs::path real = fs::weakly_canonical(full, ec);
        if (!ec) full = real.string();
    }
    // A path longer than CMSG_MAX_CHARS is refused rather than cut, and spec stays empty.
    const int code = CMSG_convert_c_to_cmsg(full.c_str(), spec, CMSG_MAX_CHARS);
    *status = code != 0 ? 1020000 - code : 0;
}

int CFI_get_simple_name(const char* spec, int without_extension, char** name) {
    auto call = HOST_ENTRY_TEXT(spec, without_extension, name);
    return answer(call, name, [&](std::string& out) {
        if (int c = host::cfi::check_spec(spec)) return c;
        const fs::path p(spec);
        out = (without_extension == 1 ? p.stem() : p.filename()).string();
        // A specification ending in a slash has no file name and is refused. "/a/b.prt" gives
        // "b.prt", or "b" without the extension.
        return out.empty() ? CFI_ERR_BAD_SPEC : 0;
    });
}

int CFI_merge_filespec(const char* directory, const char* name, int type, char** spec) {
    auto call = HOST_ENTRY_TEXT(name, directory, type, spec);
    return answer(call, spec, [&](std::string& out) {
        if (int c = host::cfi::check_spec(name)) return c;
        fs::path p(name);
        // An absolute name ignores the directory, and so does a null or empty one. "dir" and "x"
        // with type 2 give "dir/x.prt".
        if (directory && *directory && p.is_relative()) p = fs::path(directory) / p;
        out = p.string();
        if (type == 2 && !p.has_extension()) out += ".prt";
        // Both parts may fit alone and still be too long together, so the result is measured
        // again.
        return out.size() > CFI_MAX_SPEC ? CFI_ERR_BAD_SPEC : 0;
    });
}

int CFI_expand_filename(const char* name, int type, char** spec) {
    auto call = HOST_ENTRY_TEXT(name, type, spec);
    return answer(call, spec, [&](std::string& out) {
        if (int c = host::cfi::check_spec(name)) return c;
        std::error_code ec;
        // Relative names start from the process's working directory here, not from the stored
        // default directory that full_path uses, so the two can differ after
        // CFI_set_default_directory.
        fs::path p = fs::absolute(fs::path(name), ec);
        if (ec) return CFI_ERR_BAD_SPEC;
        out = p.lexically_normal().string();
        if (type == 2 && !p.has_extension()) out += ".prt";
        return out.size() > CFI_MAX_SPEC ? CFI_ERR_BAD_SPEC : 0;
    });
}

int CFI_split_filespec(const char* spec, int a2, char** directory, char** name) {
    auto call = HOST_ENTRY_TEXT(spec, a2, directory, name);
    call.need(directory, "the directory output");
    call.need(name, "the name output");
    *directory = *name = nullptr;
    int status;
    if (call.status(status)) return status;
    if (int c = host::cfi::check_spec(spec)) return c;
    const fs::path p(spec);
    // "/a/b.prt" splits into "/a" and "b.prt". A bare name gives an empty directory string, not
    // null, while a trailing slash leaves no name and is refused. Both outputs are blocks of their
    // own.
    if (p.filename().empty()) return CFI_ERR_BAD_SPEC;
    *directory = host::cfi::host_string(p.parent_path().string());
    *name = host::cfi::host_string(p.filename().string());
    return 0;
}

void fm1831_(const char* spec, int* selector, char* out, int* length, int* status) {
    auto call = HOST_ENTRY_TEXT(spec, selector, out, length);
    call.need(selector, "the selector");
    call.need(out, "the output");
    call.need(length, "the length output");
    call.need(status, "the status output");
    // The output is made an empty string first, so the early returns below leave it terminated.
    out[0] = '\0';
    *length = 0;
    if (call.status(*status)) return;
    *status = host::cfi::check_spec(spec);
    if (*status == 0 && (*selector < 1 || *selector > 4)) *status = CFI_ERR_BAD_SPEC;
    if (*status != 0) return;
    const fs::path p(spec);
    std::string part;
    switch (*selector) {
        case 1: part = p.parent_path().string(); break;
        case 2: part = p.stem().string(); break;
        // The dot is dropped. substr(1) throws on an empty string, so names without an extension
        // must be kept away from it.
        case 3: part = p.has_extension() ? p.extension().string().substr(1) : ""; break;
        default: part = p.filename().string(); break;
    }
    // Longer parts are cut to leave room for the terminator. The status stays 0, and *length tells
    // how many characters were stored.
    const size_t n = std::min<size_t>(part.size(), FM1831_SIZE - 1);
    std::memcpy(out, part.data(), n);
    out[n] = '\0';
    *length = static_cast<int>(n);
}

int CFI_create_unique_filename(char** name) {
    auto call = HOST_ENTRY(name);
    return answer(call, name, [&](std::string& out) {
        const std::string dir = host::cfi::default_directory();
        do {
            char buffer[64];
            // The process number keeps running programs apart and the counter keeps calls apart:
            // process 1234 starts with kx1234_1.tmp. The counter goes up on each try, so the loop
            // moves past names already in the default directory. The result is a bare name, and no
            // file is created.
            std::snprintf(buffer, sizeof buffer, "kx%ld_%d.tmp", static_cast<long>(::getpid()), ++st().unique);
            out = buffer;
        } while (host::cfi::file_type_of(dir + "/" + out) != 0);
        return 0;
    });
}

int CFI_remove_extension(const char* spec, int a2, char** result) {
    auto call = HOST_ENTRY_TEXT(spec, a2, result);
    return answer(call, result, [&](std::string& out) {
        if (int c = host::cfi::check_spec(spec)) return c;
        fs::path p(spec);
        // A name without an extension is an error, not returned as it is. Only the last extension
        // goes: "x.tar.gz" becomes "x.tar".
        if (!p.has_extension()) return CFI_ERR_BAD_SPEC;
        out = p.replace_extension().string();
        return 0;
    });
}

int CFI_form_global_filespec(const char* spec, int a2, char** result) {
    auto call = HOST_ENTRY_TEXT(spec, a2, result);
    return answer(call, result, [&](std::string& out) {
        if (int c = host::cfi::check_spec(spec)) return c;
        // Zero-filled and passed one byte short, so the host name is terminated even if it was
        // cut. The result reads host:/full/path.
        char node[256] = {};
        ::gethostname(node, sizeof node - 1);
        out = std::string(node) + ":" + host::cfi::full_path(spec);
        return 0;
    });
}

void fm1870_(int* index, char code[8]) {
    auto call = HOST_ENTRY(index ? *index : 0, code);
    call.need(index, "the index");
    call.need(code, "the code output");
    // Index 0 is the system's own product; the others are free.
    const char* text = *index == 0 ? "JQ      " : "        ";
    // The default text applies unless the script supplies another.
    const char* answer = call.text_out(0, text);
    const std::size_t n = std::min<std::size_t>(std::strlen(answer), 8);
    // The code is a fixed field of 8 characters with no terminator: shorter text is padded with
    // blanks and longer text cut.
    std::memset(code, ' ', 8);
    std::memcpy(code, answer, n);
}

// Answers 1 for index 0, 0 for the other known indices and -1 outside the range, unless the script
// gives a value.
void fm1871_(int* index, int* result) {
    auto call = HOST_ENTRY(index ? *index : 0, result);
    call.need(index, "the index");
    call.need(result, "the result");
    *result = static_cast<int>(call.int_out(0, *index >= 0 && *index < kSystemCodes ? (*index == 0 ? 1 : 0) : -1));
}

void nat004_(CFI_version_t* version) {
    auto call = HOST_ENTRY(version);
    call.need(version, "the version output");
    const std::string& v = st().version;
    // The text has no terminator and is cut to the field, so readers must go by the length.
    version->length = static_cast<int>(std::min<std::size_t>(v.size(), sizeof version->text));
    std::memcpy(version->text, v.data(), static_cast<std::size_t>(version->length));
}

int PART_get_file_release_string(const char* spec, char** release) {
    auto call = HOST_ENTRY_TEXT(spec, release);
    return answer(call, release, [&](std::string& out) {
        if (int c = host::cfi::check_spec(spec)) return c;
        const int type = host::cfi::file_type_of(host::cfi::full_path(spec));
        if (type == 0) return CFI_ERR_NOT_FOUND;
        // Only the type found from the path is checked; the file isn't opened, and each part file
        // gets the one version text set in the state.
        if (type != 2) return CFI_ERR_NOT_PART_FILE;
        out = st().version;
        return 0;
    });
}

void SYS_init_basics(void) { HOST_ENTRY(); }

void ARG_init_module(int argc, char** argv) {
    auto call = HOST_ENTRY(argc, argv);
    // A second call replaces the arguments instead of adding to them.
    st().arguments.clear();
    if (argc > 0) call.need(argv, "the argument vector");
    // Starts at 1 to leave out the program name. The strings are copied, so argv need not outlive
    // the call.
    for (int i = 1; i < argc; ++i)
        if (argv[i]) st().arguments.emplace_back(argv[i]);
}

const char* ARG_get_switch(const char* name, int min_abbrev, int* answer_code) {
    auto call = HOST_ENTRY_TEXT(name, min_abbrev, answer_code);
    call.need(name, "the switch name");
    call.need(answer_code, "the answer output");
    *answer_code = 2;
    // The answer code is 2 when the switch is absent, 1 when it is there without a value and 0
    // with one. The first match wins.
    for (const std::string& a : st().arguments) {
        if (a.size() < 2 || a[0] != '-') continue;
        const std::size_t end = a.find_first_of("=:");
        // For "-out=x" the separator is at 4, so the name is the 3 characters after the dash,
        // "out", and the value starts at 5.
        const std::string given = a.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        if (!iequal_prefix(given, name, static_cast<std::size_t>(std::max(min_abbrev, 1)))) continue;
        if (end == std::string::npos) {
            *answer_code = 1;
            return nullptr;
        }
        *answer_code = 0;
        // Points into the stored argument, so it is good only until the arguments are replaced or
        // the state is reset. "-out=" gives an empty value with code 0, not null.
        return a.c_str() + end + 1;
    }
    return nullptr;
}

const char* ARG_get_argument(int n) {
    HOST_ENTRY(n);
    // Counts from 1 over the arguments that don't start with a dash; an empty argument counts as
    // well. With n of 0 or less nothing matches and the result is null.
    int k = 0;
    for (const std::string& a : st().arguments)
        if (a.empty() || a[0] != '-')
            if (++k == n) return a.c_str();
    return nullptr;
}

void CLOCK_jq_comp_to_string(int day, int second, char** date, char** time) {
    auto call = HOST_ENTRY(day, second, date, time);
    call.need(date, "the date output");
    call.need(time, "the time output");
    *date = *time = nullptr;
    // A second must lie within its day, 0 to 86399. The day may be negative, for dates before
    // 1970.
    if (second < 0 || second >= kSecondsPerDay) call.fail(HOST_ERR_BAD_ARGUMENT, "second %d of a day", second);
    long y;
    unsigned m, d;
    civil_from_days(day, y, m, d);
    char dbuf[32], tbuf[32];
    // Day 11017 and second 3723 print as "01-Mar-2000" and "01:02:03", forms that
    // CLOCK_string_to_jq_comp reads back.
    std::snprintf(dbuf, sizeof dbuf, "%02u-%s-%04ld", d, kMonths[m - 1], y);
    std::snprintf(tbuf, sizeof tbuf, "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
    *date = host::cfi::host_string(dbuf);
    *time = host::cfi::host_string(tbuf);
}

int CLOCK_string_to_jq_comp(const char* date, const char* time, int words[2]) {
    auto call = HOST_ENTRY_TEXT(date, time, words);
    call.need(date, "the date");
    call.need(time, "the time");
    call.need(words, "the time output");
    long days = 0;
    int seconds = 0;
    // Returns 1 or 0 rather than an error code, and leaves words alone unless both texts are
    // valid.
    if (!parse_date(date, days) || !parse_time(time, seconds)) return 0;
    words[0] = static_cast<int>(days);
    words[1] = seconds;
    return 1;
}

FMG_request_t fmgcom_;

// Bits count from the lowest of the first word, so bit 37 is bit 5 of word 1. The unsigned cast
// keeps a set sign bit from spreading in the shift.
int mbtts_(const int* words, const int* bit) { return (static_cast<unsigned>(words[*bit / 32]) >> (*bit % 32)) & 1u; }

void mbtst_(int* words, const int* bit) {
    // Uses 1u because bit 31 does not fit a signed shift.
    words[*bit / 32] = static_cast<int>(static_cast<unsigned>(words[*bit / 32]) | (1u << (*bit % 32)));
}

void movch_(const char* from, char* to, const int* count) {
    // memmove allows the two ranges to overlap. No terminator is added.
    if (*count > 0) std::memmove(to, from, static_cast<std::size_t>(*count));
}

void l1110a_(const CMSG_t* directory, int* status) {
    auto call = HOST_ENTRY(directory, status);
    call.need(directory, "the directory");
    call.need(status, "the status");
    // Cleared before anything can fail, so an error doesn't leave the lines of an earlier request.
    st().request.clear();
    if (call.status(*status)) return;
    const FMG_request_t& r = fmgcom_;
    // mbtts_ takes the bit by address, so the lambda gives it a variable to point to.
    auto flag = [&](int bit) { return mbtts_(&r.flags, &bit) != 0; };
    const std::string dir = host::cfi::full_path(cmsg_text(*directory));
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        *status = -(CFI_ERR_NO_DIRECTORY - 1020000);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    ::closedir(d);
    // readdir returns names in no fixed order; sorting makes the listing repeatable.
    std::sort(names.begin(), names.end());
    const std::string pattern = cmsg_text(r.name), inside = cmsg_text(r.extra1), outside = cmsg_text(r.extra2);
    // Computed in 64 bits, as from day 24856 on the seconds no longer fit an int.
    const long long limit = static_cast<long long>(r.date[0]) * kSecondsPerDay + r.date[1];
    for (const std::string& n : names) {
        const std::string path = dir + "/" + n;
        struct stat s {};
        // An entry that can't be examined, such as a link to nothing, is left out without failing
        // the request.
        if (::stat(path.c_str(), &s) != 0) continue;
        // Each filter applies only when its flag is set, and a name must pass all those in force.
        // This one is a shell pattern over the whole name.
        if (flag(11) && ::fnmatch(pattern.c_str(), n.c_str(), 0) != 0) continue;
        if (flag(0) && n.find(inside) == std::string::npos) continue;
        // An empty text is found in every name, so without the empty test this filter would drop
        // the whole listing.
        if (flag(1) && !outside.empty() && n.find(outside) != std::string::npos) continue;
        // Flag 15 picks the side: set, it keeps files changed at or after the limit; clear, those
        // before it.
        if (flag(4) && (flag(15) ? s.st_mtime < limit : s.st_mtime >= limit)) continue;
        if (flag(14)) {
            const int type = host::cfi::file_type_of(path);
            // The file type is used as a bit number, so part files are kept when bit 2 of r.types
            // is set.
            if (!mbtts_(r.types, &type)) continue;
        }
        std::string line = n;
        // Bit value 2 adds the size and 4 the date and time, in that order: with both, a line
        // looks like "a.prt 120 01-Mar-2000 01:02:03".
        if (r.fields & 2) line += " " + std::to_string(static_cast<long long>(s.st_size));
        if (r.fields & 4) {
            char* date = nullptr;
            char* time = nullptr;
            const long long t = static_cast<long long>(s.st_mtime);
            // File times count seconds from 1970 in UTC, so quotient and remainder are the day and
            // second wanted, with no local time zone applied.
            CLOCK_jq_comp_to_string(static_cast<int>(t / kSecondsPerDay), static_cast<int>(t % kSecondsPerDay), &date,
                                    &time);
            line += std::string(" ") + date + " " + time;
            // Both strings are host blocks owned by this loop and already copied into the line.
            SM_free(date);
            SM_free(time);
        }
        st().request.push_back(line);
    }
    *status = 0;
}

}  // extern "C"
