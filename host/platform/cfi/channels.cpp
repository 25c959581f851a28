// Channels on real files: open, block and line transfers, positions, close,
// and the operations on whole files.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "host/platform/cfi/cfi.h"
#include "host/platform/cfi/cfi_state.h"
#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"

namespace fs = std::filesystem;

namespace host::cfi {

// Keeps open stdio streams in a table under integer channel numbers, and deletes, renames and
// copies whole files by path. A specification is checked, made absolute by full_path and opened by
// open_channel; later calls find the stream again by its number until fm1400_ closes it. The CFI_
// functions return an error code and give a scripted status back before touching the disk, while
// most routines with a status pointer do their work first and let the script replace the result.
// Channels, kept headers, default directory and numbering share the one State from st(), which
// reset closes and empties.
void State::reset() {
    for (auto& [n, c] : channels)
        if (c.file) std::fclose(c.file);
    *this = State{};
}

// The shared state is fetched by its name on each call, so code here holds no copy of it between
// calls.
State& st() { return service_state<State>("cfi"); }
namespace {
// Asks for the state during static initialisation rather than at the first file call.
const bool registered = (st(), true);
}

int open_channels() { return static_cast<int>(st().channels.size()); }
// Hands out a copy, so the list stays as it was when a later l1110a_ call clears and refills the
// stored one.
std::vector<std::string> request_lines() { return st().request; }
void set_owner_unknown(bool on) { st().owner_unknown = on; }
// The text set here is what nat004_ and PART_get_file_release_string answer with.
void set_version(const std::string& text) { st().version = text; }

std::string default_directory() {
    if (!st().default_directory.empty()) return st().default_directory;
    // With an error_code, current_path reports failure by an empty path instead of throwing, so
    // the result can then be empty.
    std::error_code ec;
    return fs::current_path(ec).string();
}

std::string full_path(const std::string& spec) {
    // With the default directory /work, "sub/../x.prt" becomes /work/x.prt, and an absolute
    // specification skips the default directory. Normalising is purely textual: symbolic links are
    // not followed and the file need not exist. The result is the key of the kept headers, so
    // lookups must go through this function to match.
    fs::path p(spec);
    if (p.is_relative()) p = fs::path(default_directory()) / p;
    return p.lexically_normal().string();
}

int check_spec(const char* spec) {
    // The null test has to come first, since the other two read the text. A length of exactly
    // CFI_MAX_SPEC still passes.
    if (!spec || !*spec || std::strlen(spec) > CFI_MAX_SPEC) return CFI_ERR_BAD_SPEC;
    return 0;
}

int new_channel_number() {
    // Automatic numbers only move forward until a reset, so a closed channel's number is not
    // handed out again here. If unit 1 was opened by number while next_channel is 1, the loop
    // steps to 2, answers 2 and stores 3.
    int n = st().next_channel;
    while (st().channels.count(n)) ++n;  // a unit opened by its number keeps it
    st().next_channel = n + 1;
    return n;
}

Channel* channel(int number) {
    // The pointer goes into a std::map node, so it stays good while other channels come and go,
    // and ends when this one is erased.
    auto it = st().channels.find(number);
    return it == st().channels.end() ? nullptr : &it->second;
}

// The caller owns the block and gives it back with SM_free, as l1110a_ does. The text passes as a
// C string, so it ends at the first zero byte.
char* host_string(const std::string& text) { return SM_string_copy(text.c_str()); }

int file_type_of(const std::string& path) {
    struct stat s {};
    // stat follows symbolic links, so a link to nothing counts as missing, and so does a path that
    // can't be reached.
    if (::stat(path.c_str(), &s) != 0) return 0;
    // The directory test comes before the extension, so a directory called x.prt is still 1.
    if (S_ISDIR(s.st_mode)) return 1;
    // The comparison is case-sensitive: x.PRT is 5. A file named just ".prt" has no extension for
    // std::filesystem and is 5 too.
    return fs::path(path).extension() == ".prt" ? 2 : 5;
}

int code_of_errno(int error) {
    // Errors without a case of their own end up as denied, so a failed call still yields an error
    // code. Removing a directory that isn't empty is one that goes this way.
    switch (error) {
        case ENOENT: return CFI_ERR_NOT_FOUND;
        case EEXIST: return CFI_ERR_EXISTS;
        case ENOTDIR: return CFI_ERR_NO_DIRECTORY;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return CFI_ERR_DENIED;
        case ENOSPC: return CFI_ERR_NO_SPACE;
        case ENAMETOOLONG: return CFI_ERR_BAD_SPEC;
        default: return CFI_ERR_DENIED;
    }
}

}  // namespace host::cfi

namespace {

using host::cfi::Channel;
using host::cfi::st;

// Routines with a status pointer report the short form of a code: 1020000 is taken off and the
// rest negated, so 1020000 + n becomes -n. That keeps 0 free for success and positive values for
// results such as the position from fm1130_.
constexpr int kNotOpen = -(CFI_ERR_NOT_OPEN - 1020000);
constexpr int kEnd = -(CFI_ERR_END_OF_FILE - 1020000);
constexpr int kNoSpace = -(CFI_ERR_NO_SPACE - 1020000);
constexpr int kWrong = -(CFI_ERR_WRONG_CHANNEL - 1020000);
constexpr int kBadArgument = -(CFI_ERR_BAD_SPEC - 1020000);
constexpr int kRecordEnd = -23;  // a record read past the end of the file

// Opens the file on channel `wanted` (above 0), or on the next free one.
int open_channel(const char* spec, int mode, int record_length, int type, int* channel, int wanted = 0) {
    // On every failure below, *channel keeps the value it had, so callers that need a defined
    // value set it beforehand.
    if (int c = host::cfi::check_spec(spec)) return c;
    // Only a number asked for can clash; automatic ones are picked free further down.
    if (wanted > 0 && host::cfi::channel(wanted)) return CFI_ERR_EXISTS;
    const std::string path = host::cfi::full_path(spec);
    // Mode 1 needs an existing file and only reads, 2 creates the file or empties it, and 3 reads
    // and writes a file that must exist. Any other mode is refused before the disk is touched.
    const char* how = mode == 1 ? "rb" : mode == 2 ? "wb" : mode == 3 ? "r+b" : nullptr;
    if (!how) return CFI_ERR_BAD_SPEC;
    // On Linux fopen can open a directory for reading and fail only at the first read, so
    // directories are turned away here.
    if (host::cfi::file_type_of(path) == 1) return CFI_ERR_DENIED;
    std::FILE* f = std::fopen(path.c_str(), how);
    // errno has to be read right after fopen, before another library call can change it.
    if (!f) return host::cfi::code_of_errno(errno);
    Channel c;
    c.file = f;
    c.mode = mode;
    c.record_length = record_length;
    c.type = type;
    c.path = path;
    // A number is drawn only once the file is open, so a failed open uses none up.
    const int n = wanted > 0 ? wanted : host::cfi::new_channel_number();
    // From here the table owns the stream: fm1400_ or State::reset closes it.
    st().channels.emplace(n, std::move(c));
    *channel = n;
    return 0;
}

// The open file channel of the number, or null with *status set.
Channel* file_channel(const int* number, int* status) {
    // Reads *number straight away, so the pointer must have been checked; need_file_channel does
    // that first.
    Channel* c = host::cfi::channel(*number);
    if (!c) {
        *status = kNotOpen;
        return nullptr;
    }
    // A directory channel has no stream, and callers use c->file without a test of their own, so
    // it must be stopped here.
    if (c->directory) {
        *status = kWrong;
        return nullptr;
    }
    *status = 0;
    // A non-null result comes with a status of 0, which callers rely on and change only on
    // failure.
    return c;
}

// Refuses null arguments in order (the channel, the others as named, the
// status) and answers the open file channel, or null with *status set.
Channel* need_file_channel(const host::Call& call, int* channel,
                           std::initializer_list<std::pair<const void*, const char*>> others, int* status) {
    // The order decides which null argument is reported when several are null. The status comes
    // last but is still checked before file_channel writes to it.
    call.need(channel, "the channel");
    for (const auto& [pointer, what] : others) call.need(pointer, what);
    call.need(status, "the status");
    return file_channel(channel, status);
}

// A status the test script holds for the call replaces the one computed.
void take_scripted_status(const host::Call& call, int* status) {
    // Called at the end, so the file work has already been done when the scripted value goes in.
    // The CFI_ functions differ: they ask for it first and return without doing the work.
    int scripted;
    if (call.status(scripted)) *status = scripted;
}

// The count is in elements of size bytes. With 10 bytes left, a request for three 4-byte elements
// reads two whole ones and sets kEnd; *count keeps the 3 that was asked for.
void read_block(const host::Call& call, int* channel, int* count, void* buffer, int* status, std::size_t size) {
    Channel* c = need_file_channel(call, channel, {{count, "the count"}}, status);
    // A count of zero or less succeeds without doing anything, and as the buffer is checked only
    // afterwards, it may be null then.
    if (!c || *count <= 0) return;
    call.need(buffer, "the buffer");
    const std::size_t want = static_cast<std::size_t>(*count);
    const std::size_t got = std::fread(buffer, size, want, c->file);
    if (got < want) *status = kEnd;
}

void write_block(const host::Call& call, int* channel, int* count, const void* buffer, int* status, std::size_t size) {
    Channel* c = need_file_channel(call, channel, {{count, "the count"}}, status);
    if (!c || *count <= 0) return;
    call.need(buffer, "the buffer");
    // Mode 1 streams were opened "rb", so the write is refused up front as denied instead of
    // failing in fwrite and being reported as lack of space.
    if (c->mode == 1) {
        *status = -(CFI_ERR_DENIED - 1020000);
        return;
    }
    const std::size_t want = static_cast<std::size_t>(*count);
    // stdio buffers the data, so a full disk may show up only at a later flush or at the close in
    // fm1400_, which report kNoSpace as well.
    if (std::fwrite(buffer, size, want, c->file) < want) *status = kNoSpace;
}

void skip(const host::Call& call, int* channel, int* count, int* status, long size) {
    Channel* c = need_file_channel(call, channel, {{count, "the count"}}, status);
    if (!c) return;
    // Moves relative to the current position: a count of 3 with size 4 goes 12 bytes on, and a
    // negative count goes back. fseek accepts a place past the end of the file, but one before its
    // start fails and gives kEnd.
    if (std::fseek(c->file, static_cast<long>(*count) * size, SEEK_CUR) != 0) *status = kEnd;
}

long file_size(Channel& c) {
    // Buffered writes are not yet in the file, so without the flush fstat would report too small a
    // size.
    std::fflush(c.file);
    struct stat s {};
    return ::fstat(fileno(c.file), &s) == 0 ? static_cast<long>(s.st_size) : 0;
}

// Sizes and positions are long but leave through int outputs, so those above 2147483647 are
// reported as that value. Negative values, such as the -1 of a failed ftell, pass unchanged.
int clamp_int(long v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }

}  // namespace

extern "C" {

// a2 is stored as the channel's type and a3 as its record length; fm1440_ reports them as items 9
// and 5.
int CFI_open_file(const char* spec, int a2, int a3, int mode, int* channel) {
    auto call = HOST_ENTRY_TEXT(spec, a2, a3, mode);
    call.need(channel, "the channel output");
    int status;
    // A scripted status ends the call with no file opened and *channel unset, even when that
    // status is 0.
    if (call.status(status)) return status;
    return open_channel(spec, mode, a3, a2, channel);
}

int CFI_open_record_file(const char* spec, int mode, int record_length, int type, int* channel) {
    auto call = HOST_ENTRY_TEXT(spec, mode, record_length, type);
    call.need(channel, "the channel output");
    int status;
    if (call.status(status)) return status;
    return open_channel(spec, mode, record_length, type, channel);
}

// The entry is recorded before the pointers are checked, hence the 0 in place of a null one. The
// size is the bytes per element, fixed for each generated function.
#define KX_READ(name, size)                                                         \
    void name(int* channel, int* count, void* buffer, int* status) {                \
        auto call = HOST_ENTRY(channel ? *channel : 0, count ? *count : 0, buffer); \
        read_block(call, channel, count, buffer, status, size);                     \
        take_scripted_status(call, status);                                         \
    }
// Same shape as the read, with a const buffer; write_block adds the refusal of read-only channels.
#define KX_WRITE(name, size)                                                        \
    void name(int* channel, int* count, const void* buffer, int* status) {          \
        auto call = HOST_ENTRY(channel ? *channel : 0, count ? *count : 0, buffer); \
        write_block(call, channel, count, buffer, status, size);                    \
        take_scripted_status(call, status);                                         \
    }
// Has no buffer, since only the position moves.
#define KX_SKIP(name, size)                                                 \
    void name(int* channel, int* count, int* status) {                      \
        auto call = HOST_ENTRY(channel ? *channel : 0, count ? *count : 0); \
        skip(call, channel, count, status, size);                           \
        take_scripted_status(call, status);                                 \
    }
// The second argument sets the unit of the count: a count of 10 moves 10 bytes with size 1, 40
// with size 4 and 80 with size 8.
KX_READ(fm1100_, 1)
KX_READ(fm1101_, 4)
KX_READ(fm1102_, 8)
KX_READ(fm1103_, 1)
KX_WRITE(fm1200_, 1)
KX_WRITE(fm1201_, 4)
KX_WRITE(fm1202_, 8)
KX_WRITE(fm1203_, 1)
KX_SKIP(fm1300_, 1)
KX_SKIP(fm1301_, 4)
KX_SKIP(fm1302_, 8)
KX_SKIP(fm1303_, 1)
#undef KX_READ
#undef KX_WRITE
#undef KX_SKIP

int CFI_read_line(int channel, char** line) {
    auto call = HOST_ENTRY(channel, line);
    call.need(line, "the line output");
    *line = nullptr;
    int status;
    if (call.status(status)) return status;
    Channel* c = host::cfi::channel(channel);
    if (!c) return CFI_ERR_NOT_OPEN;
    if (c->directory) return CFI_ERR_WRONG_CHANNEL;
    std::string text;
    // Must be an int: as a char, a byte of 0xFF could not be told from EOF.
    int ch;
    // Tells an empty line from the end of the file. A lone newline gives an empty string and 0,
    // while no character at all gives CFI_ERR_END_OF_FILE. A last line without a newline is still
    // returned.
    bool any = false;
    while ((ch = std::fgetc(c->file)) != EOF) {
        any = true;
        if (ch == '\n') break;
        text.push_back(static_cast<char>(ch));
    }
    if (!any) return CFI_ERR_END_OF_FILE;
    // Lines ending in CR LF lose the CR too, so "abc\r\n" gives "abc". Only one CR is dropped.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    *line = host::cfi::host_string(text);
    return 0;
}

int CFI_write_line(int channel, const char* text) {
    auto call = HOST_ENTRY_TEXT(text, channel);
    call.need(text, "the text");
    int status;
    if (call.status(status)) return status;
    Channel* c = host::cfi::channel(channel);
    if (!c) return CFI_ERR_NOT_OPEN;
    if (c->directory) return CFI_ERR_WRONG_CHANNEL;
    if (c->mode == 1) return CFI_ERR_DENIED;
    // The newline is added here, so text that brings its own is read back by CFI_read_line as more
    // than one line.
    if (std::fputs(text, c->file) < 0 || std::fputc('\n', c->file) == EOF) return CFI_ERR_NO_SPACE;
    return 0;
}

void fm1120_(int* channel, int* record, int* length, void* buffer, int* status) {
    auto call = HOST_ENTRY(channel ? *channel : 0, record ? *record : 0, length ? *length : 0, buffer);
    Channel* c = need_file_channel(call, channel, {{record, "the record number"}, {length, "the length"}}, status);
    if (c) {
        // One call reads at most one record, from its start; a refused argument leaves the file
        // position and *length alone.
        if (*record < 0 || *length < 0 || *length > CFI_RECORD_BYTES) {
            *status = kBadArgument;
        } else {
            call.need(buffer, "the buffer");
            // Records count from 0, so record 2 starts at twice CFI_RECORD_BYTES. The product is
            // formed as long to keep large record numbers from overflowing int.
            const long at = static_cast<long>(*record) * CFI_RECORD_BYTES;
            if (std::fseek(c->file, at, SEEK_SET) != 0) {
                *status = kRecordEnd;
            } else {
                const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(*length), c->file);
                // Only a read that yields nothing is an error. If 8 bytes are asked for and 5
                // remain, the status is 0 and *length becomes 5, so callers must look at the
                // length. Asking for 0 bytes succeeds anywhere.
                if (got == 0 && *length > 0) *status = std::ferror(c->file) ? kEnd : kRecordEnd;
                *length = static_cast<int>(got);
            }
        }
    }
    take_scripted_status(call, status);
}

// Moves to a record and tells where the file stands; a negative *value only asks. On success the
// status holds the position as well, so a positive status is no error here. With record_bytes 512,
// a value of 3 seeks to byte 1536 and answers 3, while asking at byte 1000 answers 1, rounded
// down.
void fm1130_(int* channel, int* value, int record_bytes, int* status) {
    auto call = HOST_ENTRY(channel ? *channel : 0, value ? *value : 0, record_bytes);
    Channel* c = need_file_channel(call, channel, {{value, "the value"}}, status);
    if (c) {
        // Sizes below 1 count in bytes, which also keeps the division below from dividing by zero.
        const long unit = record_bytes < 1 ? 1 : record_bytes;
        if (*value >= 0 && std::fseek(c->file, *value * unit, SEEK_SET) != 0) {
            *status = kEnd;
        } else {
            *value = clamp_int(std::ftell(c->file) / unit);
            *status = *value;
        }
    }
    take_scripted_status(call, status);
}

void fm1211_(int* channel, int* status) {
    auto call = HOST_ENTRY(channel ? *channel : 0);
    // fflush runs only when a channel was found, so kNotOpen or kWrong is not overwritten.
    if (Channel* c = need_file_channel(call, channel, {}, status); c && std::fflush(c->file) != 0) *status = kNoSpace;
    take_scripted_status(call, status);
}

void fm1221_(int* channel, int* length, int* unit, int a4, int* status) {
    auto call = HOST_ENTRY(channel ? *channel : 0, length ? *length : 0, unit ? *unit : 0, a4);
    Channel* c = need_file_channel(call, channel, {{length, "the length"}, {unit, "the unit"}}, status);
    if (c) {
        // The new size is length times unit, with units below 1 taken as 1: length 4 and unit 512
        // give 2048 bytes. A size beyond the present end makes ftruncate extend the file with zero
        // bytes.
        const long size = static_cast<long>(*length) * (*unit < 1 ? 1 : *unit);
        // Pending writes must reach the file before the cut; flushed later, they could make it
        // longer again.
        std::fflush(c->file);
        if (c->mode == 1 || size < 0 || ::ftruncate(fileno(c->file), size) != 0) *status = -(CFI_ERR_DENIED - 1020000);
    }
    take_scripted_status(call, status);
}

// Writes *count copies of one byte at the current position and stops at the first failure. fputc
// keeps the low eight bits of fill, so 256 writes a zero byte. A count of zero or less writes
// nothing.
void fm1230_(int* channel, int* count, int fill, int* status) {
    auto call = HOST_ENTRY(channel ? *channel : 0, count ? *count : 0, fill);
    Channel* c = need_file_channel(call, channel, {{count, "the count"}}, status);
    if (c && c->mode == 1) *status = -(CFI_ERR_DENIED - 1020000);
    else if (c)
        for (int i = 0; i < *count && *status == 0; ++i)
            if (std::fputc(fill, c->file) == EOF) *status = kNoSpace;
    take_scripted_status(call, status);
}

// Answers the byte position from the start of the file. A failed lookup also gives 0, so only the
// status tells that from the beginning of the file.
void fm1310a_(int* channel, int* position, int* status) {
    auto call = HOST_ENTRY(channel ? *channel : 0);
    Channel* c = need_file_channel(call, channel, {{position, "the position output"}}, status);
    *position = c ? clamp_int(std::ftell(c->file)) : 0;
    take_scripted_status(call, status);
}

// The counterpart of fm1310a_: an absolute byte position. Negative ones are refused here, while
// fseek accepts one past the end.
void fm1311a_(int* channel, int* position, int* status) {
    auto call = HOST_ENTRY(channel ? *channel : 0, position ? *position : 0);
    if (Channel* c = need_file_channel(call, channel, {{position, "the position"}}, status);
        c && (*position < 0 || std::fseek(c->file, *position, SEEK_SET) != 0))
        *status = kEnd;
    take_scripted_status(call, status);
}

void fm1320_(int* channel, int* status) {
    auto call = HOST_ENTRY(channel ? *channel : 0);
    // rewind also clears the stream's end and error marks, and it returns nothing, so the status
    // stays 0 once the channel is found.
    if (Channel* c = need_file_channel(call, channel, {}, status)) std::rewind(c->file);
    take_scripted_status(call, status);
}

// Looks the number up itself instead of using need_file_channel, because directory channels are
// closed here too.
void fm1400_(int* channel, int* mode, int* status) {
    auto call = HOST_ENTRY(channel ? *channel : 0, mode ? *mode : 0);
    call.need(channel, "the channel");
    call.need(mode, "the close mode");
    call.need(status, "the status");
    *status = 0;
    auto it = st().channels.find(*channel);
    if (it == st().channels.end()) {
        *status = kNotOpen;
    } else {
        Channel& c = it->second;
        // fclose writes out what is still buffered, so a full disk can first show here. The
        // channel is removed all the same, as the stream can't be used after a failed fclose.
        if (c.file && std::fclose(c.file) != 0) *status = kNoSpace;
        // Close mode 1 deletes the file, after the stream is closed. Directory channels are left
        // out, so closing a listing does not try to remove its directory.
        if (!c.directory && *mode == 1) ::unlink(c.path.c_str());
        // Erased last, because c and the path given to unlink live in this entry.
        st().channels.erase(it);
    }
    take_scripted_status(call, status);
}

void fm1440_(int* channel, int* item, int* value, int* status) {
    auto call = HOST_ENTRY(channel ? *channel : 0, item ? *item : 0);
    call.need(channel, "the channel");
    call.need(item, "the item");
    call.need(value, "the value output");
    call.need(status, "the status");
    *value = 0;
    *status = 0;
    // Item 6 tells a file channel (1) from a directory channel (2), so it is answered before
    // directories are refused; the remaining items need a stream.
    Channel* c = host::cfi::channel(*channel);
    if (!c) {
        *status = kNotOpen;
    } else if (*item == 6) {
        *value = c->directory ? 2 : 1;
    } else if (c->directory) {
        *status = kWrong;
    } else {
        switch (*item) {
            case 1: *value = c->mode; break;
            case 2: *value = clamp_int(file_size(*c)); break;
            case 5: *value = c->record_length; break;
            case 7: *value = clamp_int(std::ftell(c->file)); break;
            // Compares the position with the size because feof becomes true only after a read has
            // hit the end. A channel on an empty file is at its end at once.
            case 8: *value = std::ftell(c->file) >= file_size(*c) ? 1 : 0; break;
            // A type given at the open wins; 0 means none was given, and the path on disk decides.
            case 9: *value = c->type != 0 ? c->type : host::cfi::file_type_of(c->path); break;
            default: *status = kBadArgument;
        }
    }
    take_scripted_status(call, status);
}

void fm1500_(const CMSG_t* name, int* access, int* status) {
    auto call = HOST_ENTRY(name, access ? *access : 0);
    call.need(name, "the name");
    call.need(access, "the access");
    call.need(status, "the status");
    // Room for the longest counted text plus its terminator, so the conversion has no need to cut.
    char text[CMSG_MAX_CHARS + 1];
    CMSG_convert_cmsg_to_c(name, CMSG_MAX_CHARS, text, sizeof text);
    const std::string path = host::cfi::full_path(text);
    // 1 asks for reading, 2 for writing, and other values only whether the file exists.
    const int how = *access == 1 ? R_OK : *access == 2 ? W_OK : F_OK;
    // Existence is tested first so that a missing file is told from a forbidden one. For
    // CFI_QUERY_PLAIN a missing file is an answer, 1, not an error. The leading :: is needed
    // because the parameter hides the function.
    if (::access(path.c_str(), F_OK) != 0) *status = *access == CFI_QUERY_PLAIN ? 1 : -(CFI_ERR_NOT_FOUND - 1020000);
    else *status = ::access(path.c_str(), how) == 0 ? 0 : -(CFI_ERR_DENIED - 1020000);
    take_scripted_status(call, status);
}

int CFI_delete_file(const char* spec, int mode) {
    auto call = HOST_ENTRY_TEXT(spec, mode);
    int status;
    if (call.status(status)) return status;
    if (int c = host::cfi::check_spec(spec)) return c;
    const std::string path = host::cfi::full_path(spec);
    const int type = host::cfi::file_type_of(path);
    if (type == 0) return CFI_ERR_NOT_FOUND;
    // Directories go only with mode 1. POSIX remove takes just empty ones; a filled one comes back
    // as denied.
    if (type == 1 && mode != 1) return CFI_ERR_DENIED;
    if (std::remove(path.c_str()) != 0) return host::cfi::code_of_errno(errno);
    // The kept header goes with the file, or a new file under the same path would inherit it.
    st().headers.erase(path);
    return 0;
}

int CFI_rename_file(const char* from, const char* to, int replace) {
    auto call = HOST_ENTRY_TEXT(from, to, replace);
    int status;
    if (call.status(status)) return status;
    if (int c = host::cfi::check_spec(from)) return c;
    if (int c = host::cfi::check_spec(to)) return c;
    const std::string a = host::cfi::full_path(from), b = host::cfi::full_path(to);
    if (host::cfi::file_type_of(a) == 0) return CFI_ERR_NOT_FOUND;
    // POSIX rename replaces an existing target without asking, so the refusal has to happen here.
    if (replace != 1 && host::cfi::file_type_of(b) != 0) return CFI_ERR_EXISTS;
    if (std::rename(a.c_str(), b.c_str()) != 0) return host::cfi::code_of_errno(errno);
    // The kept header moves to the new path only after the rename worked, and takes the place of
    // any header the replaced file had.
    if (auto h = st().headers.extract(a)) {
        h.key() = b;
        st().headers.insert_or_assign(b, h.mapped());
    }
    return 0;
}

int CFI_create_directory(const char* spec) {
    auto call = HOST_ENTRY_TEXT(spec);
    int status;
    if (call.status(status)) return status;
    if (int c = host::cfi::check_spec(spec)) return c;
    const std::string path = host::cfi::full_path(spec);
    // Makes one level only: a missing parent gives CFI_ERR_NOT_FOUND and an existing path
    // CFI_ERR_EXISTS. The process's umask reduces the 0777.
    if (::mkdir(path.c_str(), 0777) != 0) return host::cfi::code_of_errno(errno);
    return 0;
}

int CFI_get_default_directory(int kind, char** directory) {
    auto call = HOST_ENTRY(kind, directory);
    call.need(directory, "the directory output");
    *directory = nullptr;
    int status;
    // A script can supply a directory text along with its status; without one the output stays
    // null.
    if (call.status(status)) {
        if (call.outputs() > 0) *directory = host::cfi::host_string(call.text_out(0, ""));
        return status;
    }
    *directory = host::cfi::host_string(host::cfi::default_directory());
    return 0;
}

int CFI_set_default_directory(const char* spec, int must_exist) {
    auto call = HOST_ENTRY_TEXT(spec, must_exist);
    int status;
    if (call.status(status)) return status;
    if (int c = host::cfi::check_spec(spec)) return c;
    // A relative specification builds on the present default: "sub" under /work makes /work/sub.
    const std::string path = host::cfi::full_path(spec);
    const int type = host::cfi::file_type_of(path);
    // With must_exist 1 only an existing directory will do. Otherwise a path that doesn't exist
    // yet is accepted too, but an existing file is not.
    if (type != 1 && (must_exist == 1 || type != 0)) return CFI_ERR_NO_DIRECTORY;
    // Only the stored text changes; the process's working directory stays, which matters to
    // CFI_expand_filename.
    st().default_directory = path;
    return 0;
}

int CFI_add_extension(const char* name, int type, char** spec) {
    auto call = HOST_ENTRY_TEXT(name, type, spec);
    call.need(spec, "the file specification output");
    *spec = nullptr;
    int status;
    if (call.status(status)) return status;
    if (int c = host::cfi::check_spec(name)) return c;
    std::string out = name;
    // Type 2 turns "a" into "a.prt" but leaves "a.b" as it is. The disk is not consulted.
    if (type == 2 && !fs::path(out).has_extension()) out += ".prt";
    // Checked again because the added extension can push a name that passed check_spec over the
    // limit.
    if (out.size() > CFI_MAX_SPEC) return CFI_ERR_BAD_SPEC;
    *spec = host::cfi::host_string(out);
    return 0;
}

int CFI_copy_file(const char* from, const char* to, int replace, int a4, int type, int* second) {
    auto call = HOST_ENTRY_TEXT(from, to, replace, a4, type);
    call.need(second, "the second code");
    *second = 0;
    int status;
    if (call.status(status)) {
        *second = static_cast<int>(call.int_out(0, 0));
        return status;
    }
    if (int c = host::cfi::check_spec(from)) return c;
    if (int c = host::cfi::check_spec(to)) return c;
    const std::string a = host::cfi::full_path(from), b = host::cfi::full_path(to);
    const int t = host::cfi::file_type_of(a);
    if (t == 0) return CFI_ERR_NOT_FOUND;
    if (t == 1) return CFI_ERR_DENIED;
    // The copy below overwrites whatever is there, so this is the only place an existing target is
    // protected.
    if (replace != 1 && host::cfi::file_type_of(b) != 0) return CFI_ERR_EXISTS;
    std::error_code ec;
    fs::copy_file(a, b, fs::copy_options::overwrite_existing, ec);
    // On POSIX the error_code carries an errno value, so the same table applies.
    if (ec) return host::cfi::code_of_errno(ec.value());
    // The copy gets the header as well. Adding b to a std::map leaves the iterator to a valid.
    if (auto it = st().headers.find(a); it != st().headers.end()) st().headers[b] = it->second;
    return 0;
}

int CFI_get_file_type(const char* spec, int* type) {
    auto call = HOST_ENTRY_TEXT(spec, type);
    call.need(type, "the type output");
    *type = 0;
    int status = 0;
    // A scripted type counts even when no status is scripted, and the disk is then not looked at.
    if (call.outputs() > 0 || call.status(status)) {
        *type = static_cast<int>(call.int_out(0, 0));
        // Asked again because the test above skips the status when there are outputs; without a
        // scripted one it stays 0.
        call.status(status);
        return status;
    }
    if (int c = host::cfi::check_spec(spec)) return c;
    *type = host::cfi::file_type_of(host::cfi::full_path(spec));
    // A missing file is reported both ways: type 0 and CFI_ERR_NOT_FOUND.
    return *type == 0 ? CFI_ERR_NOT_FOUND : 0;
}

int CMSG_convert_c_to_cmsg(const char* text, void* cmsg, int capacity) {
    auto call = HOST_ENTRY_TEXT(text, capacity);
    call.need(cmsg, "the counted text");
    int status;
    if (call.status(status)) return status;
    if (!text) return CFI_ERR_BAD_SPEC;
    const std::size_t n = std::strlen(text);
    // The negative test must precede the cast, which would turn -1 into a huge capacity. Text that
    // doesn't fit is refused whole and the output left untouched, which fm1820_ relies on.
    if (capacity < 0 || n > static_cast<std::size_t>(capacity)) return CFI_ERR_TOO_LONG;
    auto* length = static_cast<int*>(cmsg);
    *length = static_cast<int>(n);
    // The layout is an int count followed by the characters with no terminator: "abc" stores 3 and
    // three bytes. Capacity counts characters only, so the output needs sizeof(int) more bytes.
    std::memcpy(static_cast<char*>(cmsg) + sizeof(int), text, n);
    return 0;
}

int CMSG_convert_cmsg_to_c(const void* cmsg, int capacity, char* text, int size) {
    auto call = HOST_ENTRY(cmsg, capacity, size);
    call.need(cmsg, "the counted text");
    call.need(text, "the text");
    if (size < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a buffer of %d bytes", size);
    int status;
    if (call.status(status)) return status;
    int n = *static_cast<const int*>(cmsg);
    // The stored count is brought into 0 to capacity without an error, so a damaged count can't
    // make the copy run beyond the stated capacity.
    if (n < 0) n = 0;
    if (n > capacity) n = capacity;
    int code = 0;
    // One byte is kept for the terminator. A count of 10 into a size of 8 copies 7 characters and
    // returns CFI_ERR_TOO_LONG, with the cut text still usable.
    if (n > size - 1) {
        n = size - 1;
        code = CFI_ERR_TOO_LONG;
    }
    std::memcpy(text, static_cast<const char*>(cmsg) + sizeof(int), static_cast<std::size_t>(n));
    text[n] = '\0';
    return code;
}

void fm1020_(const CMSG_t* name, int* mode, int* access, int* channel) {
    auto call = HOST_ENTRY(name, mode ? *mode : 0, access ? *access : 0);
    call.need(name, "the name");
    call.need(mode, "the mode");
    call.need(access, "the access");
    call.need(channel, "the channel output");
    char text[CMSG_MAX_CHARS + 1];
    CMSG_convert_cmsg_to_c(name, CMSG_MAX_CHARS, text, sizeof text);
    // *channel carries either the new number or a negative short code, so the open goes through a
    // local that failure leaves alone.
    int opened = 0;
    const int code = open_channel(text, *mode, CFI_RECORD_BYTES, 0, &opened);
    *channel = code == 0 ? opened : -(code - 1020000);
    int scripted;
    if (call.status(scripted)) *channel = scripted;
}

void foldup_(char* text, const int* length) {
    auto call = HOST_ENTRY(text, length ? *length : 0);
    call.need(length, "the length");
    // The text may be null when there is nothing to fold.
    if (*length > 0) call.need(text, "the text");
    // Works in place on *length characters and needs no terminator. Only ASCII a to z change,
    // whatever the locale: 'b' is 98 - 97 + 65 = 66, 'B'.
    for (int i = 0; i < *length; ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

// The unit is both request and result: above 0 it asks for that channel number, otherwise the next
// free one is taken. It returns as the channel number, or as a negative short code.
void fm1010_(const char* name, int* mode, int* unit) {
    auto call = HOST_ENTRY_TEXT(name, mode ? *mode : 0, unit ? *unit : 0);
    call.need(name, "the name");
    call.need(mode, "the mode");
    call.need(unit, "the unit");
    // A scripted answer stands for the whole open: no channel is left behind.
    if (int scripted; call.status(scripted)) {
        *unit = scripted;
        return;
    }
    int opened = 0;
    // The unit in use is refused before the file is touched: mode 2 would
    // empty it.
    const int code = *unit > 0 ? open_channel(name, *mode, 0, 0, &opened, *unit)
                               : CFI_open_file(name, 0, 0, *mode, &opened);
    *unit = code == 0 ? opened : -(code - 1020000);
}

}  // extern "C"
