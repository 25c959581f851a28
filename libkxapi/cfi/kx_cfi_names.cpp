// The old numbered file interface: file names, system queries, the clock,
// program arguments and the directory request.
#include <cctype>
#include <cstring>

#include "host/numeric/acom.h"
#include "host/platform/support/support.h"
#include "kx_cfi.h"
#include "libkxapi/cfi/kx_cfi_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

namespace {

// The last valid index of uc4580; with 0 included, 129 indexes are accepted.
constexpr int kLastSystemCode = 128;
// This and the next two are item numbers for query, which hands them to fm1920_.
constexpr int kItemNode = 12;
constexpr int kItemHeaderFields = 14;
constexpr int kItemLongestSpec = 21;
// The double begins at this word of acom_, and request copies its bytes out from there.
constexpr int kFieldSelectionWord = 76;  // acom_ word of the default field selection (a double)
// Passed as the limit when request converts its texts, and also sizes its path buffer, so the two
// must change together.
constexpr int kRequestChars = 259;       // a directory or text of a directory request
constexpr int kDateChars = 31;           // a date text of a directory request
constexpr int kFlags = 13;
constexpr int kSelections = 12;

// Shared by the whole process and raised before use, so the first call after a start or reset asks
// for argument 1.
int g_argument = 0;  // the last argument number asked by uc4621

// A name service: the host's answer through a string, copied out (the
// output empty on failure).
template <class Ask>
int name_service(char* out, bool mapped, Ask&& ask) {
    // The ask callback puts the host's string into the first slot. The copy to the caller has to
    // happen inside the work, because strings_frame frees the slot as soon as the work returns.
    kx::cfi::HostStrings held;
    return kx::cfi::strings_frame(kx::standard, held, [&] {
        kx::uc_empty(out);
        const int code = ask(&held.s[0]);
        if (code == 0) kx::uc_copy_out(out, held.s[0], KX_CFI_FSPEC_BUFSIZE);
        return mapped ? kx::uc_file_code(code) : code;
    });
}

int query(int item, void* value) {
    // Preset to 0, so an item that leaves the status alone counts as answered.
    int status = 0;
    fm1920_(&item, value, &status);
    return status;
}

// Minimum abbreviation of a switch name: its characters before the first
// lower-case letter.
int min_abbreviation(const char* name) {
    // "OUTput" gives 3, "ALL" gives 3 and "output" gives 0. The cast to unsigned char is needed
    // because std::islower is undefined for negative char values. The name must not be null;
    // uc4620 checks that first.
    int n = 0;
    while (name[n] && !std::islower(static_cast<unsigned char>(name[n]))) ++n;
    return n;
}

// The bit number goes to the host by address, hence the by-value parameter. Numbers run past one
// word: the type set uses bits up to 110, so words must point to an array large enough.
void set_flag(int* words, int bit) { mbtst_(words, &bit); }

// Type bits of the directory request: those of selection values 1 to 12,
// and those that come with them.
constexpr int kTypeOfSelection[kSelections] = {1, 3, 4, 5, 7, 8, 9, 10, 19, 20, 21, 100};

int fill_type_set(const int* selections) {
    // Bit i stands for selection value i, so selections[0] lands in bit 1 and bit 0 stays unused.
    // Entries other than exactly 1 count as not chosen.
    int mask = 0;
    for (int i = 0; i < kSelections; ++i)
        if (selections && selections[i] == 1) mask |= 1 << (i + 1);
    // A null array or one without a 1 is refused here, before the set of an earlier request is
    // cleared.
    if (mask == 0) return KX_CFI_BAD_REQUEST;
    // The set is this request's own: what an earlier request chose goes.
    std::memset(fmgcom_.types, 0, sizeof fmgcom_.types);
    int* set = fmgcom_.types;
    for (int i = 1; i <= kSelections; ++i)
        if (mask & (1 << i)) set_flag(set, kTypeOfSelection[i - 1]);
    // Selection 1 brings type 2 along with type 1. It is tested on the mask, while the groups
    // below are tested on the set itself.
    if (mask & (1 << 1)) set_flag(set, 2);
    auto with = [&](int bit, std::initializer_list<int> also) {
        // Looks at bits already set, so the loop over the selections must have run first.
        if (mbtts_(set, &bit))
            for (int b : also) set_flag(set, b);
    };
    // With selections[3] equal to 1, selection 4 sets bit 5, and this line adds 6, 15 and 16. No
    // group adds the leading bit of another, so the order of the three calls does not matter.
    with(5, {6, 15, 16});
    with(10, {11, 12, 13, 14});
    with(100, {101, 102, 103, 104, 109, 110});
    // Lies in the flags word, not in the type set; request zeroes that word earlier, so this must
    // stay after it.
    set_flag(&fmgcom_.flags, 14);
    return 0;
}

int request(const char* directory, int kind, int value, const int* flags, int* selections, const char* text) {
    CMSG_t dir;
    // Both texts are converted before fmgcom_ is touched, so a text that fails conversion leaves
    // the previous request's record as it was.
    if (int code = CMSG_convert_c_to_cmsg(directory, &dir, kRequestChars)) return kx::uc_file_code(code);
    CMSG_t words;
    // A null text is treated as an empty one.
    if (int code = CMSG_convert_c_to_cmsg(text ? text : "", &words, kRequestChars)) return kx::uc_file_code(code);
    // l1110a_ takes just the directory and a status; the other parts of the request are placed in
    // this global record beforehand.
    FMG_request_t& r = fmgcom_;
    // 1. Flags and field selection.
    r.flags = 0;
    double selection = 0;
    // Copied bytewise, which avoids reading the common block's words through a double pointer. The
    // cast below drops any fraction.
    std::memcpy(&selection, &acom_[kFieldSelectionWord], sizeof selection);
    r.fields = static_cast<int>(selection);
    // Flag i becomes bit i, counted from 1: flags[0] and flags[2] set to 1 give 2 + 8 = 10. If
    // none is set, the default selection read above stays.
    int chosen = 0;
    for (int i = 1; i <= kFlags; ++i)
        if (flags && flags[i - 1] == 1) chosen += 1 << i;
    if (chosen != 0) r.fields = chosen;
    // 2, 3.
    r.value = value >= 1 && value <= 5 ? value : 1;
    // Emptied for each request, so that text from an earlier one cannot linger; the switch fills
    // at most one of the three.
    r.name.length = r.extra1.length = r.extra2.length = 0;
    // 4.
    char path[kRequestChars + 1];
    // The validation call needs a terminated string, so the counted text is copied and closed with
    // a null character.
    std::memcpy(path, dir.text, static_cast<std::size_t>(dir.length));
    path[dir.length] = '\0';
    if (int code = CFI_validate_directory_specification(path, 0)) return kx::uc_file_code(code);
    // 5.
    auto put = [&](CMSG_t& field) {
        // The length is set along with the text because the field carries its own count; movch_
        // takes the number of characters by address.
        field.length = words.length;
        movch_(words.text, field.text, &words.length);
    };
    // Each kind uses text and selections in its own way and marks itself with bits in r.flags.
    // Kind 1 adds nothing, and numbers outside 1 to 8 are refused.
    switch (kind) {
        case 1: break;
        case 2:
            put(r.name);
            set_flag(&r.flags, 11);
            break;
        case 3:
        case 4: {
            // Must precede the copy: 31 characters and the terminator just fill date, and 32 are
            // refused.
            if (words.length > kDateChars) return KX_CFI_TOO_LONG;
            char date[kDateChars + 1];
            std::memcpy(date, words.text, static_cast<std::size_t>(words.length));
            date[words.length] = '\0';
            // The text holds a date without a time, so the start of the day is supplied. A zero
            // result means that the conversion failed.
            if (!CLOCK_string_to_jq_comp(date, "00:00", r.date)) return KX_CFI_BAD_REQUEST;
            set_flag(&r.flags, 4);
            // Kinds 3 and 4 differ in this bit alone.
            if (kind == 3) set_flag(&r.flags, 15);
            int mode = selections ? selections[0] : 1;
            // A mode outside 1 to 3 is replaced by 1 in the caller's array too: selections[0] of 5
            // comes back as 1. Without an array the mode is 1 and nothing is written.
            if (mode < 1 || mode > 3) {
                mode = 1;
                if (selections) selections[0] = 1;
            }
            r.date_mode = mode;
            break;
        }
        case 5:
            put(r.extra1);
            set_flag(&r.flags, 0);
            break;
        case 6:
            put(r.extra2);
            set_flag(&r.flags, 1);
            break;
        case 7:
            // The one kind that reads the whole selections array, so the caller must supply all 12
            // entries; the date kinds and kind 8 read the first.
            if (int code = fill_type_set(selections)) return code;
            break;
        case 8:
            r.selection = selections ? selections[0] : 0;
            set_flag(&r.flags, 2);
            break;
        default: return KX_CFI_BAD_REQUEST;
    }
    // 6.
    int status = 0;
    // Reached after every check has passed; its status is the result of the whole request.
    l1110a_(&dir, &status);
    return status;
}

}  // namespace

extern "C" void kx_cfi_reset_arguments_for_tests(void) { g_argument = 0; }

extern "C" {

KXAPI int uc4570(const char* fspec, int must_exist) {
    return kx::frame([&] { return kx::uc_file_code(CFI_validate_file_specification(fspec, must_exist)); });
}
KXAPI int uc4571(const char* directory, int must_exist) {
    return kx::frame(kx::no_check,
                     [&] { return kx::uc_file_code(CFI_validate_directory_specification(directory, must_exist)); });
}
KXAPI int uc4572(const char* wildcard, int a2) {
    return kx::frame(kx::no_check, [&] { return kx::uc_file_code(CFI_validate_wildcard_specification(wildcard, a2)); });
}

KXAPI int uc4573(const char* name, int mode, char* fspec) {
    return kx::frame([&] {
        CMSG_t in;
        // Comes before fspec is emptied, so a name that cannot be converted leaves the caller's
        // buffer unchanged.
        if (int code = CMSG_convert_c_to_cmsg(name, &in, CMSG_MAX_CHARS)) return kx::uc_file_code(code);
        kx::uc_empty(fspec);
        CMSG_t out;
        int status = 0;
        fm1820_(&in, &mode, &out, &status);
        if (status < 0) return status;
        if (!fspec) return kx::param(3);
        const int code = CMSG_convert_cmsg_to_c(&out, CMSG_MAX_CHARS, fspec, KX_CFI_FSPEC_BUFSIZE);
        // On success the host's status is returned rather than a plain 0, so a positive status
        // reaches the caller.
        return code != 0 ? kx::uc_file_code(code) : status;
    });
}

KXAPI int uc4574(const char* fspec, int without_extension, char* name) {
    return name_service(name, false, [&](char** a) { return CFI_get_simple_name(fspec, without_extension, a); });
}
KXAPI int uc4575(const char* directory, int type, const char* name, char* fspec) {
    // The host takes the name before the type, the reverse of this entry's own parameters.
    return name_service(fspec, false, [&](char** a) { return CFI_merge_filespec(directory, name, type, a); });
}
KXAPI int uc4576(const char* fspec, int a2, char* directory, char* name) {
    kx::cfi::HostStrings held;
    return kx::cfi::strings_frame(kx::standard, held, [&] {
        kx::uc_empty(directory);
        kx::uc_empty(name);
        // The one call here that fills both slots from a file specification. The outputs are
        // copied together on code 0; on another code both stay empty.
        const int code = CFI_split_filespec(fspec, a2, &held.s[0], &held.s[1]);
        if (code == 0) {
            kx::uc_copy_out(directory, held.s[0], KX_CFI_FSPEC_BUFSIZE);
            kx::uc_copy_out(name, held.s[1], KX_CFI_FSPEC_BUFSIZE);
        }
        return code;
    });
}
KXAPI int uc4577(char* name) {
    // A null name is answered before name_service: with no session open the caller gets
    // kNotInitialized, otherwise the error for parameter 1.
    if (!name) return kx::guarded([] { return kx::session_open() ? kx::param(1) : kx::kNotInitialized; });
    return name_service(name, false, [&](char** a) { return CFI_create_unique_filename(a); });
}
KXAPI int uc4578(const char* fspec, int a2, char* result) {
    return name_service(result, false, [&](char** a) { return CFI_remove_extension(fspec, a2, a); });
}
KXAPI int uc4579(const char* fspec, int a2, char* result) {
    return name_service(result, false, [&](char** a) { return CFI_form_global_filespec(fspec, a2, a); });
}

KXAPI int uc4580(int index, char* code) {
    return kx::guarded([&] {
        if (!code) return kx::param(2);
        code[0] = '\0';
        // code is already empty at this point, so a bad index leaves an empty string.
        if (index < 0 || index > kLastSystemCode) return KX_CFI_BAD_INDEX;
        char answer[8];
        fm1870_(&index, answer);
        // Four characters of the answer are taken and terminated here, so the caller's buffer
        // needs at least five bytes.
        std::memcpy(code, answer, 4);
        code[4] = '\0';
        // The comparison includes the two blanks that pad the code to four characters. A 1 marks
        // this code, 0 any other.
        return std::strcmp(code, "JQ  ") == 0 ? 1 : 0;
    });
}

KXAPI int uc4581(int index) {
    return kx::guarded([&] {
        int result = 0;
        fm1871_(&index, &result);
        return result;
    });
}

KXAPI int uc4595(int kind, char* text) {
    return kx::frame([&] {
        kx::uc_empty(text);
        if (kind != 1) return KX_CFI_BAD_KIND;
        CMSG_t node;
        // Gives the message a defined, empty content in case the query writes nothing.
        node.length = 0;
        const int status = query(kItemNode, &node);
        if (status < 0) return status;
        if (!text) return kx::param(2);
        const int code = CMSG_convert_cmsg_to_c(&node, CMSG_MAX_CHARS, text, KX_CFI_FSPEC_BUFSIZE);
        return code != 0 ? kx::uc_file_code(code) : status;
    });
}

KXAPI int uc4596(int kind, int* value) {
    return kx::guarded([&] {
        if (!value) return kx::param(2);
        *value = 0;
        // The answer goes through value and the return is the query's status. An unknown kind
        // leaves the 0 stored above.
        if (kind == 2) return query(kItemHeaderFields, value);
        if (kind == 3) return query(kItemLongestSpec, value);
        return KX_CFI_BAD_KIND;
    });
}

KXAPI int uc4901(char* text) {
    return kx::frame(
        [&] {
            return kx::check({{text, 1}});
        },
        [&] {
            CFI_version_t version{};
            nat004_(&version);
            // The count comes from the host and is forced into 0 to 136 to fit chars with its
            // terminator: 200 becomes 136, and -1 becomes 0.
            const int n = version.length < 0 ? 0 : version.length > 136 ? 136 : version.length;
            char chars[137];
            std::memcpy(chars, version.text, static_cast<std::size_t>(n));
            chars[n] = '\0';
            kx::uc_copy_out(text, chars, KX_CFI_VERSION_BUFSIZE);
            return 0;
        });
}

KXAPI int uc4623(const char* fspec, char* text) {
    return kx::guarded([&] {
        char* release = nullptr;
        const int code = PART_get_file_release_string(fspec, &release);
        if (code == 0) kx::uc_copy_out(text, release, KX_CFI_TEXT_BUFSIZE);
        // Runs on both outcomes, and after the copy that still needs the string.
        kx::free_and_clear(release);
        return code;
    });
}

KXAPI int uc4582(const int jq_time[2], char* date, char* time) {
    kx::cfi::HostStrings held;
    return kx::cfi::strings_frame(kx::Opts{.check_init = false, .acknowledge = kx::every_code}, held, [&] {
        // The arguments are checked inside the work, so a refusal leaves through the same frame,
        // with the same options, as a normal result.
        if (int st = kx::check({{jq_time, 1}, {date, 2}, {time, 3}})) return st;
        CLOCK_jq_comp_to_string(jq_time[0], jq_time[1], &held.s[0], &held.s[1]);
        kx::uc_copy_out(date, held.s[0], KX_CFI_DATE_BUFSIZE);
        kx::uc_copy_out(time, held.s[1], KX_CFI_DATE_BUFSIZE);
        return 0;
    });
}

KXAPI int uc4583(const char* date, const char* time, int jq_time[2]) {
    // The host answers true for success, and this turns it into 0; a text that cannot be converted
    // gives 1.
    return kx::frame(kx::acknowledging, [&] { return CLOCK_string_to_jq_comp(date, time, jq_time) ? 0 : 1; });
}

KXAPI int uc4624(int a1, int argc, char** argv) {
    (void)a1;
    // The host reads argc strings from argv.
    if (int st = kx::check({{argc >= 0, 2}, {argc == 0 || argv != nullptr, 3}})) return st;
    return kx::guarded([&] {
        // The basics come first, then the argument module that uc4620 and uc4621 read from; the
        // last step depends on the environment and applies to user programs alone.
        SYS_init_basics();
        ARG_init_module(argc, argv);
        if (RTENV_ask_env() == RTENV_KIND_USER_PROGRAM) JQMGR_initialise_if_required();
        return 0;
    });
}

KXAPI int uc4620(const char* name, char* value) {
    return kx::guarded([&] {
        if (int st = kx::check({{name, 1}, {value, 2}})) return st;
        // The starting value 2 matches neither case below, so a host that leaves answer alone
        // yields 0.
        int answer = 2;
        const char* given = ARG_get_switch(name, min_abbreviation(name), &answer);
        // An answer of 0 means the switch has a value: it is copied out and 3 is returned. An
        // answer of 1 returns 1 and leaves value untouched.
        if (answer == 0) {
            kx::uc_copy_out(value, given, KX_CFI_FSPEC_BUFSIZE);
            return 3;
        }
        return answer == 1 ? 1 : 0;
    });
}

KXAPI int uc4621(char* argument) {
    // A refused call does not advance the counter.
    if (!argument) return kx::param(1);
    return kx::guarded([&] {
        // The counter moves on even when there is no such argument, so calls past the end go on to
        // higher numbers until the reset.
        const char* given = ARG_get_argument(++g_argument);
        if (!given) {
            kx::uc_empty(argument);
            return 0;
        }
        kx::uc_copy_out(argument, given, KX_CFI_FSPEC_BUFSIZE);
        return 1;
    });
}

KXAPI int uc4650(const char* directory, int kind, int value, int flags[13], int selections[12], const char* text) {
    return kx::uc_negated_frame([&] { return request(directory, kind, value, flags, selections, text); });
}

}  // extern "C"
