// Directory channels, the file header record, owners and the system query.
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <string>

#include "host/platform/cfi/cfi.h"
#include "host/platform/cfi/cfi_state.h"
#include "host/base/hook.h"
#include "host/base/services/memory.h"

namespace {

using host::cfi::Channel;
using host::cfi::Header;
using host::cfi::st;

constexpr int kSecondsPerDay = 86400;
// Fields that live in the header table, not in the file system. fm1920_ reports this mask for item
// 14.
constexpr int kHeaderFields = CFI_HEADER_OWNER | CFI_HEADER_INT | CFI_HEADER_TEXT1 | CFI_HEADER_TEXT2;

// Copies at most capacity bytes and adds no terminator, since the length travels beside the text.
// A 140-character text into a field of 132 is cut to 132, and the length says 132.
void put_text(int* length, char* chars, int capacity, const std::string& text) {
    const int n = static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity)));
    std::memcpy(chars, text.data(), static_cast<std::size_t>(n));
    *length = n;
}

// Reads a counted text back. The caller's length is clamped first, so -4 gives an empty string and
// 200 in a field of 132 reads 132 bytes, never past the field.
std::string get_text(int length, const char* chars, int capacity) {
    return std::string(chars, static_cast<std::size_t>(std::clamp(length, 0, capacity)));
}

// The owner's name of a path, or empty when it has none.
std::string owner_of(const std::string& path) {
    // An owner set through store_fields wins over the file's account. An empty stored owner counts
    // as none and falls through to the account lookup.
    if (auto it = st().headers.find(path); it != st().headers.end() && !it->second.owner.empty())
        return it->second.owner;
    struct stat s {};
    if (st().owner_unknown || ::stat(path.c_str(), &s) != 0) return {};
    // getpwuid may hand back static storage that a later call overwrites, so the name is copied
    // into a string before returning.
    const passwd* pw = ::getpwuid(s.st_uid);
    return pw && pw->pw_name ? pw->pw_name : std::string{};
}

// Fills the record's values from the file (not h_nam, not the header fields).
int fill_values(const std::string& path, CFI_header_record_t* r) {
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0) return CFI_ERR_NOT_FOUND;
    // The record's size is an int: a file of 3,000,000,000 bytes is reported as 2147483647 rather
    // than wrapping to a negative number.
    r->size = s.st_size > 0x7fffffff ? 0x7fffffff : static_cast<int>(s.st_size);
    r->host_flags = S_ISDIR(s.st_mode) ? 1 : 0;
    const long long t = static_cast<long long>(s.st_mtime);
    // Days since the Unix epoch and the seconds within that day, in UTC. A time of 90061 gives day
    // 1 and second 3661.
    r->mod_day = static_cast<int>(t / kSecondsPerDay);
    r->mod_second = static_cast<int>(t % kSecondsPerDay);
    r->times[0] = static_cast<double>(s.st_atime);
    r->times[1] = static_cast<double>(s.st_mtime);
    r->times[2] = static_cast<double>(s.st_ctime);
    r->owner_word = static_cast<int>(s.st_uid);
    return 0;
}

// Fills just the fields the mask asks for; the others keep what the caller had in them. A path
// with no table entry yields default values, not an error.
void fill_fields(const std::string& path, int mask, CFI_header_record_t* r) {
    const auto it = st().headers.find(path);
    const Header h = it == st().headers.end() ? Header{} : it->second;
    if (mask & CFI_HEADER_OWNER) {
        const std::string o = owner_of(path);
        put_text(&r->owner.length, r->owner.text, 15, o);
        // put_text has cut the length to at most 15, so the terminator lands at index 15 or lower.
        // The two text fields below get no terminator and must be read by their length.
        r->owner.text[r->owner.length] = '\0';
    }
    if (mask & CFI_HEADER_INT) r->header_int = h.header_int;
    if (mask & CFI_HEADER_TEXT1) put_text(&r->text1.length, r->text1.text, 132, h.text1);
    if (mask & CFI_HEADER_TEXT2) put_text(&r->text2.length, r->text2.text, 132, h.text2);
}

// Header fields are kept in the state's table under the full path; the file on disk is not
// touched. Fields outside the mask keep their stored value, and the entry is created on first use.
// Readers must build the path the same way, through full_path, or they will miss the entry.
void store_fields(const std::string& path, int mask, const CFI_header_record_t* r) {
    Header& h = st().headers[path];
    if (mask & CFI_HEADER_OWNER) h.owner = get_text(r->owner.length, r->owner.text, 15);
    if (mask & CFI_HEADER_INT) h.header_int = r->header_int;
    if (mask & CFI_HEADER_TEXT1) h.text1 = get_text(r->text1.length, r->text1.text, 132);
    if (mask & CFI_HEADER_TEXT2) h.text2 = get_text(r->text2.length, r->text2.text, 132);
}

std::string entry_path(const Channel& c, const CFI_header_record_t* r) {
    return c.path + "/" + (r && r->h_nam ? r->h_nam : "");
}

// Takes a snapshot: every matching name is read and sorted now, and later reads just step through
// the list. Files made after the open are not seen, and files removed since then still turn up by
// name. The channel is registered last, so a failed open leaves no channel behind.
int open_directory(const std::string& path, const std::string& pattern, int type, int* channel) {
    DIR* d = ::opendir(path.c_str());
    // A path that does not exist is told apart from one that exists but cannot be opened as a
    // directory.
    if (!d) return host::cfi::file_type_of(path) == 0 ? CFI_ERR_NO_DIRECTORY : CFI_ERR_DENIED;
    Channel c;
    c.directory = true;
    c.path = path;
    c.pattern = pattern;
    c.type_filter = type;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // The pattern is matched against the bare name. With flags 0 a leading dot is not special,
        // so "*" also matches ".x".
        if (!pattern.empty() && ::fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
        // Type 0 means no filter. The type check needs the joined path, and it comes after the
        // cheaper pattern test so that fewer files are looked up.
        if (type != 0 && host::cfi::file_type_of(path + "/" + name) != type) continue;
        c.entries.push_back(name);
    }
    ::closedir(d);
    // readdir gives names in no defined order; sorting makes the sequence repeatable.
    std::sort(c.entries.begin(), c.entries.end());
    const int n = host::cfi::new_channel_number();
    st().channels.emplace(n, std::move(c));
    *channel = n;
    return 0;
}

}  // namespace

extern "C" {

// A null pattern is turned into an empty one, which open_directory takes as "every name".
int CFI_open_directory(const char* spec, const char* pattern, int type, int* channel) {
    auto call = HOST_ENTRY_TEXT(spec, pattern, type, channel);
    call.need(channel, "the channel output");
    int status;
    if (call.status(status)) return status;
    if (int c = host::cfi::check_spec(spec)) return c;
    return open_directory(host::cfi::full_path(spec), pattern ? pattern : "", type, channel);
}

// Steps one entry through the snapshot made by open_directory and describes it in the record. The
// record is reused from call to call, so its h_nam must be null or a string from the same
// allocator.
int CFI_read_next_directory_entry(int channel, CFI_part_header_reader_t reader, CFI_header_record_t* record) {
    auto call = HOST_ENTRY(channel, reader, record);
    call.need(record, "the header record");
    int status;
    if (call.status(status)) return status;
    Channel* c = host::cfi::channel(channel);
    if (!c) return CFI_ERR_NOT_OPEN;
    if (!c->directory) return CFI_ERR_WRONG_CHANNEL;
    if (c->next >= c->entries.size()) return CFI_ERR_END_OF_FILE;
    // The index moves before anything can fail. An entry that has vanished or cannot be read is
    // reported once, and the next call goes on with the one after it.
    const std::string name = c->entries[c->next++];
    // The record owns its name, so the name from the previous call is released before the new one
    // replaces it.
    SM_free(record->h_nam);
    record->h_nam = host::cfi::host_string(name);
    const std::string path = c->path + "/" + name;
    if (fill_values(path, record) != 0) return CFI_ERR_NO_HEADER;  // gone since the open
    // The reader is called for type 2 entries alone and is not asked for the owner field. Whatever
    // nonzero value it returns becomes the one code CFI_ERR_NO_HEADER.
    if (host::cfi::file_type_of(path) == 2 && reader)
        return reader(path.c_str(), CFI_HEADER_INT | CFI_HEADER_TEXT1 | CFI_HEADER_TEXT2, record) == 0
                   ? 0
                   : CFI_ERR_NO_HEADER;
    return 0;
}

// Opens the directory that the record names, below the channel's own directory. The new channel
// takes over the pattern and type filter, while the parent channel keeps its place. The status
// carries two things: the new channel number, or 1020000 minus the error code, so a code of
// 1020005 would come back as -5.
void fm1061(int channel, CFI_header_record_t* record, int* status) {
    auto call = HOST_ENTRY(channel, record);
    call.need(record, "the header record");
    call.need(status, "the status");
    if (call.status(*status)) return;
    Channel* c = host::cfi::channel(channel);
    if (!c || !c->directory) {
        *status = -(CFI_ERR_NOT_OPEN - 1020000);
        return;
    }
    // Without a name entry_path would give the parent directory with a trailing slash, and the
    // parent would be opened again.
    if (!record->h_nam) {
        *status = -(CFI_ERR_NO_DIRECTORY - 1020000);
        return;
    }
    const std::string path = entry_path(*c, record);
    if (host::cfi::file_type_of(path) != 1) {
        *status = -(CFI_ERR_NO_DIRECTORY - 1020000);
        return;
    }
    int opened = 0;
    const int code = open_directory(path, c->pattern, c->type_filter, &opened);
    *status = code != 0 ? 1020000 - code : opened;
}

void fm1161(int channel, const CFI_header_record_t* record, CMSG_t* spec, int* status) {
    auto call = HOST_ENTRY(channel, record, spec);
    call.need(record, "the header record");
    call.need(spec, "the file specification output");
    call.need(status, "the status");
    // Cleared before the first possible return, so that every error leaves an empty specification
    // and not old text.
    spec->length = 0;
    if (call.status(*status)) return;
    Channel* c = host::cfi::channel(channel);
    if (!c || !c->directory) {
        *status = -(CFI_ERR_NOT_OPEN - 1020000);
        return;
    }
    // A record without a name asks for the channel's directory itself; otherwise the result is the
    // entry's path.
    const std::string path = call.text_out(0, (record->h_nam ? entry_path(*c, record) : c->path).c_str());
    const int code = CMSG_convert_c_to_cmsg(path.c_str(), spec, CMSG_MAX_CHARS);
    *status = code != 0 ? 1020000 - code : 0;
}

int CFI_get_file_header(const char* spec, int type, int mask, CFI_header_record_t* record) {
    auto call = HOST_ENTRY_TEXT(spec, type, mask, record);
    call.need(record, "the header record");
    int status;
    if (call.status(status)) return status;
    if (int c = host::cfi::check_spec(spec)) return c;
    const std::string path = host::cfi::full_path(spec);
    // Runs before h_nam is released: when the file is missing, the record still holds its old
    // name.
    if (int c = fill_values(path, record)) return c;
    SM_free(record->h_nam);
    record->h_nam = host::cfi::host_string(std::filesystem::path(path).filename().string());
    fill_fields(path, mask, record);
    return 0;
}

int CFI_set_file_header(const char* spec, int type, int mask, const CFI_header_record_t* record) {
    auto call = HOST_ENTRY_TEXT(spec, type, mask, record);
    call.need(record, "the header record");
    int status;
    if (call.status(status)) return status;
    if (int c = host::cfi::check_spec(spec)) return c;
    const std::string path = host::cfi::full_path(spec);
    // The table would accept any path, so existence is checked here to keep entries from being
    // made for files that are not there.
    if (host::cfi::file_type_of(path) == 0) return CFI_ERR_NOT_FOUND;
    store_fields(path, mask, record);
    return 0;
}

int PFEDIT_get_part_file_header(const char* spec, int mask, CFI_header_record_t* record) {
    auto call = HOST_ENTRY_TEXT(spec, mask, record);
    call.need(record, "the header record");
    int status;
    if (call.status(status)) return status;
    if (int c = host::cfi::check_spec(spec)) return c;
    const std::string path = host::cfi::full_path(spec);
    const int type = host::cfi::file_type_of(path);
    if (type == 0) return CFI_ERR_NOT_FOUND;
    if (type != 2) return CFI_ERR_NOT_PART_FILE;
    if (int c = fill_values(path, record)) return c;
    // Unlike CFI_get_file_header, a name already in the record is kept; one is allocated only
    // where there is none.
    if (!record->h_nam) record->h_nam = host::cfi::host_string(std::filesystem::path(path).filename().string());
    fill_fields(path, mask, record);
    return 0;
}

int PFEDIT_set_part_file_header(const char* spec, int mask, const CFI_header_record_t* record) {
    auto call = HOST_ENTRY_TEXT(spec, mask, record);
    call.need(record, "the header record");
    int status;
    if (call.status(status)) return status;
    if (int c = host::cfi::check_spec(spec)) return c;
    const std::string path = host::cfi::full_path(spec);
    const int type = host::cfi::file_type_of(path);
    if (type == 0) return CFI_ERR_NOT_FOUND;
    if (type == 1) return CFI_ERR_NOT_PART_FILE;
    store_fields(path, mask, record);
    return 0;
}

// Returns a newly allocated name, or null both for a bad specification and for a file without a
// known owner. A scripted output is returned before the specification is even checked.
char* CFI_ask_owner_name(const char* spec) {
    auto call = HOST_ENTRY_TEXT(spec);
    if (call.outputs() > 0) return host::cfi::host_string(call.text_out(0, ""));
    if (host::cfi::check_spec(spec) != 0) return nullptr;
    const std::string owner = owner_of(host::cfi::full_path(spec));
    return owner.empty() ? nullptr : host::cfi::host_string(owner);
}

// The item decides what value must point to: a counted text for 12, an int for 14 and 21. An
// unknown item sets an error and leaves value untouched.
void fm1920_(int* item, void* value, int* status) {
    auto call = HOST_ENTRY(item ? *item : 0, value);
    call.need(item, "the item");
    call.need(value, "the value output");
    call.need(status, "the status");
    *status = 0;
    switch (*item) {
        case 12: {
            // The buffer starts zeroed and gethostname is given one byte less, so a host name that
            // is cut short still ends in a zero.
            char node[256] = {};
            ::gethostname(node, sizeof node - 1);
            *status = CMSG_convert_c_to_cmsg(node, value, CMSG_MAX_CHARS) == 0 ? 0 : -(CFI_ERR_TOO_LONG - 1020000);
            break;
        }
        case 14: *static_cast<int*>(value) = static_cast<int>(call.int_out(0, kHeaderFields)); break;
        case 21: *static_cast<int*>(value) = CFI_MAX_SPEC; break;
        default: *status = -(CFI_ERR_BAD_SPEC - 1020000);
    }
    // A scripted status is applied last. It replaces the status worked out above, but the value
    // has already been written.
    int scripted;
    if (call.status(scripted)) *status = scripted;
}

}  // extern "C"
