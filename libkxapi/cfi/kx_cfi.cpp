// The old numbered file interface: channels, transfers, positions, closing
// and operations on files.
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "kx_cfi.h"
#include "libkxapi/cfi/kx_cfi_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

namespace {

using kx::cfi::kChunk;

// Item of fm1440_ asked by uc4544 for kinds 1 to 6.
constexpr int kChannelItems[6] = {2, 1, 5, 7, 8, 9};
// Item 6 is the gap in kChannelItems, so no kind of uc4544 reaches it; uc4547 is the way to ask
// for it.
constexpr int kItemKind = 6;  // uc4547's kind 1

// Opens a file through the host: the channel, or the host's failure.
template <class Open>
int open_file(Open&& open) {
    // One int carries both results: the channel when the host returns 0, else the mapped host
    // code. Whatever the host left in channel after a failure is dropped.
    return kx::uc_negated_frame([&] {
        int channel = 0;
        const int code = open(&channel);
        return code == 0 ? channel : kx::uc_status(code);
    });
}

// A block transfer: count elements of `size` bytes in host calls of at
// most kChunk elements; the first negative status ends it.
template <class Buffer, class Routine>
int transfer(Routine routine, int channel, int count, Buffer* buffer, std::size_t size) {
    using Byte = std::conditional_t<std::is_const_v<Buffer>, const unsigned char, unsigned char>;
    // Buffer is void or const void, which allows no pointer arithmetic, so the position is kept as
    // a byte pointer with the constness of the caller's buffer.
    Byte* at = static_cast<Byte*>(buffer);
    // With 70000 elements the host is called for 32768, 32768 and 4464. A zero or negative count
    // makes no host call and returns 0.
    while (count > 0) {
        int n = count < kChunk ? count : kChunk;
        int status = 0;
        routine(&channel, &n, at, &status);
        // Pieces already moved stay moved, and the caller gets the status alone, not how far the
        // transfer came. Positive statuses do not stop the loop and are not passed on.
        if (status < 0) return status;
        // The host counts in elements but the position moves in bytes: a full piece of 8-byte
        // elements advances it by 262144.
        at += static_cast<std::size_t>(n) * size;
        count -= n;
    }
    return 0;
}

template <class Buffer, class Routine>
int framed_transfer(Routine routine, int channel, int count, Buffer* buffer, std::size_t size) {
    // Differs from bare_transfer just in the wrapper, kx::frame here and kx::guarded there; the
    // entries with a writable buffer come this way, those with a const buffer the other.
    return kx::frame([&] { return transfer(routine, channel, count, buffer, size); });
}

template <class Buffer, class Routine>
int bare_transfer(Routine routine, int channel, int count, Buffer* buffer, std::size_t size) {
    return kx::guarded([&] { return transfer(routine, channel, count, buffer, size); });
}

// A skip: the magnitude in host calls of at most kChunk elements, each with
// the sign of the request.
int skip(void (*routine)(int*, int*, int*), int channel, int count) {
    return kx::guarded([&] {
        // The work is done in long long because the magnitude of the smallest int, 2147483648,
        // does not fit an int.
        const long long sign = count < 0 ? -1 : 1;
        long long left = count < 0 ? -static_cast<long long>(count) : count;
        while (left > 0) {
            // A count of -40000 becomes host calls of -32768 and -7232. The piece stays within
            // kChunk, so the cast back to int below loses nothing.
            const long long piece = left < kChunk ? left : kChunk;
            int n = static_cast<int>(sign * piece);
            int status = 0;
            routine(&channel, &n, &status);
            // A failure ends the skip where it is; the pieces already skipped are not taken back.
            if (status < 0) return status;
            left -= piece;
        }
        return 0;
    });
}

// A channel routine of the form (channel by address, status).
int on_channel(void (*routine)(int*, int*), int channel) {
    return kx::guarded([&] {
        // Starts at 0, so a routine that leaves the status alone counts as success.
        int status = 0;
        routine(&channel, &status);
        return status;
    });
}

}  // namespace

extern "C" {

// This entry, uc4504 and uc4506 are the same call with a fixed fourth argument of 1, 2 and 3;
// uc4507 opens record files and lets the caller choose the type.
KXAPI int uc4500(const char* fspec, int a2, int a3) {
    return open_file([&](int* ch) { return CFI_open_file(fspec, a2, a3, 1, ch); });
}
KXAPI int uc4504(const char* fspec, int a2, int a3) {
    return open_file([&](int* ch) { return CFI_open_file(fspec, a2, a3, 2, ch); });
}
KXAPI int uc4506(const char* fspec, int a2, int a3) {
    return open_file([&](int* ch) { return CFI_open_file(fspec, a2, a3, 3, ch); });
}
KXAPI int uc4507(const char* fspec, int mode, int record_length, int type) {
    return open_file([&](int* ch) { return CFI_open_record_file(fspec, mode, record_length, type, ch); });
}

// The last argument is the element width in bytes and must match what the host routine moves per
// element. It is used just to find the start of the next piece, so a wrong width would show only
// in transfers above kChunk elements.
KXAPI int uc4510(int channel, int n, void* buffer) { return framed_transfer(fm1100_, channel, n, buffer, 1); }
KXAPI int uc4511(int channel, int n, void* buffer) { return framed_transfer(fm1101_, channel, n, buffer, 4); }
KXAPI int uc4512(int channel, int n, void* buffer) { return framed_transfer(fm1102_, channel, n, buffer, 8); }
KXAPI int uc4513(int channel, int n, void* buffer) { return framed_transfer(fm1103_, channel, n, buffer, 1); }
KXAPI int uc4520(int channel, int n, const void* buffer) { return bare_transfer(fm1200_, channel, n, buffer, 1); }
// Moves any count in pieces, like its siblings.
KXAPI int uc4521(int channel, int n, const void* buffer) { return bare_transfer(fm1201_, channel, n, buffer, 4); }
KXAPI int uc4522(int channel, int n, const void* buffer) { return bare_transfer(fm1202_, channel, n, buffer, 8); }
KXAPI int uc4523(int channel, int n, const void* buffer) { return bare_transfer(fm1203_, channel, n, buffer, 1); }

// The four skips accept a negative n, which reaches the host with its sign; 0 makes no host call.
KXAPI int uc4530(int channel, int n) { return skip(fm1300_, channel, n); }
KXAPI int uc4531(int channel, int n) { return skip(fm1301_, channel, n); }
KXAPI int uc4532(int channel, int n) { return skip(fm1302_, channel, n); }
KXAPI int uc4533(int channel, int n) { return skip(fm1303_, channel, n); }

KXAPI int uc4514(int channel, char* line) {
    return kx::guarded([&] {
        char* text = nullptr;
        const int code = CFI_read_line(channel, &text);
        if (code != 0) {
            // The string is released on the failure path too, since the host may have set it
            // before it returned the code.
            kx::free_and_clear(text);
            return kx::uc_file_code(code);
        }
        kx::uc_copy_out(line, text, KX_CFI_LINE_BUFSIZE);
        // Measured on the host's string, so it must come before the release below. An empty line
        // gives 0.
        const int length = static_cast<int>(std::strlen(text));
        kx::free_and_clear(text);
        return length;
    });
}

KXAPI int uc4524(int channel, const char* text) {
    if (!text) return kx::param(2);  // no line to write
    return kx::guarded([&] { return kx::uc_file_code(CFI_write_line(channel, text)); });
}

KXAPI int uc4516(int channel, int record, int* length, void* buffer) {
    // The record's length is read and written: the host raises on null.
    if (!length) return kx::param(3);
    // Channel and record are passed as addresses of this call's own copies, while length is the
    // caller's variable, so the host's change to it is seen outside.
    return kx::guarded([&] {
        int status = 0;
        fm1120_(&channel, &record, length, buffer, &status);
        return status;
    });
}

KXAPI int uc4517(int channel, int* record, int record_length) {
    return kx::guarded([&] {
        // Without a record the host gets 0, and the caller learns the resulting value from the
        // return alone.
        int value = record ? *record : 0;
        int status = 0;
        fm1130_(&channel, &value, record_length, &status);
        // Written back before the status is looked at, so the caller's record follows the host's
        // value on failure as well.
        if (record) *record = value;
        return status < 0 ? status : value;
    });
}

KXAPI int uc4525(int channel) { return on_channel(fm1211_, channel); }

KXAPI int uc4526(int a1, int a2, int a3, int a4) {
    return kx::guarded([&] {
        int status = 0;
        // The first three arguments go by address and a4 by value; the host routine's signature
        // demands this mix.
        fm1221_(&a1, &a2, &a3, a4, &status);
        return status;
    });
}

KXAPI int uc4527(int a1, int a2, int a3) {
    return kx::guarded([&] {
        int status = 0;
        fm1230_(&a1, &a2, a3, &status);
        return status;
    });
}

KXAPI int uc4534(int channel) {
    return kx::guarded([&] {
        int value = 0, status = 0;
        fm1310a_(&channel, &value, &status);
        // A negative status takes the place of the value; any other status is dropped in favour of
        // it.
        return status < 0 ? status : value;
    });
}

KXAPI int uc4535(int channel, int position) {
    return kx::guarded([&] {
        int status = 0;
        fm1311a_(&channel, &position, &status);
        return status;
    });
}

KXAPI int uc4536(int channel) { return on_channel(fm1320_, channel); }

KXAPI int uc4540(int channel, int close_mode) {
    // The one entry here that gives the frame kx::no_check.
    return kx::frame(kx::no_check, [&] {
        int status = 0;
        fm1400_(&channel, &close_mode, &status);
        return status;
    });
}

KXAPI int uc4544(int channel, int kind, int* result) {
    return kx::guarded([&] {
        // The range test protects the index into kChannelItems and comes before the null test, so
        // a bad kind with a null result reports KX_CFI_BAD_KIND.
        if (kind < 1 || kind > 6) {
            if (result) *result = 0;
            return KX_CFI_BAD_KIND;
        }
        if (!result) return kx::param(3);
        // Kinds count from 1: kind 1 asks for item 2, kind 3 for item 5.
        int item = kChannelItems[kind - 1];
        int status = 0;
        fm1440_(&channel, &item, result, &status);
        return status;
    });
}

KXAPI int uc4547(int channel, int kind, int* result) {
    // Cleared outside the frame, so the caller finds 0 there even if the work below never runs.
    if (result) *result = 0;
    return kx::frame([&] {
        if (kind != 1) return KX_CFI_BAD_KIND;
        if (!result) return kx::param(3);
        int item = kItemKind;
        int status = 0;
        fm1440_(&channel, &item, result, &status);
        return status;
    });
}

KXAPI int uc4560(const char* name, int access) {
    return kx::frame([&] {
        CMSG_t text;
        if (int code = CMSG_convert_c_to_cmsg(name, &text, CMSG_MAX_CHARS)) return kx::uc_file_code(code);
        int status = 0;
        fm1500_(&text, &access, &status);
        return status;
    });
}

KXAPI int uc4561(const char* fspec, int mode) {
    return kx::frame(
        [&] {
            // The number beside each condition is the position of the argument reported when it
            // fails: a null fspec is parameter 1, a negative mode parameter 2. The deletion is a
            // separate step of the frame.
            return kx::check({{fspec, 1}, {mode >= 0, 2}});
        },
        [&] { return kx::uc_file_code(CFI_delete_file(fspec, mode)); });
}

KXAPI int uc4562(const char* from, const char* to, int replace) {
    // The host's code is returned as it is, without the uc_file_code mapping that uc4561 applies.
    return kx::frame([&] { return CFI_rename_file(from, to, replace); });
}

KXAPI int uc4563(const char* directory) {
    return kx::frame([&] { return CFI_create_directory(directory); });
}

KXAPI int uc4565(int kind, char* directory) {
    // Declared outside the frame because its failure step must still reach the string when a host
    // error ends the work.
    kx::cfi::HostStrings held;
    return kx::cfi::strings_frame(kx::standard, held, [&] {
        if (!directory) return kx::param(2);
        // Emptied before the query, so a failure leaves an empty string rather than old contents.
        kx::uc_empty(directory);
        const int code = CFI_get_default_directory(kind, &held.s[0]);
        if (code == 0) kx::uc_copy_out(directory, held.s[0], KX_CFI_FSPEC_BUFSIZE);
        return code;
    });
}

KXAPI int uc4566(const char* directory, int must_exist) {
    return kx::frame([&] { return CFI_set_default_directory(directory, must_exist); });
}

KXAPI int uc4567(const char* source, const char* target, int replace, int a4, int type) {
    kx::cfi::HostStrings held;
    return kx::cfi::strings_frame(kx::standard, held, [&] {
        // The extension is added to the target alone; source goes to the copy as given. A failure
        // here returns the unmapped code, before anything is copied.
        const int code = CFI_add_extension(target, type, &held.s[0]);
        if (code != 0) return code;
        int second = 0;
        const int status = kx::uc_file_code(CFI_copy_file(source, held.s[0], replace, a4, type, &second));
        // The copy reports through two channels. A nonzero second wins over the mapped return
        // code, even when that code is 0.
        return second != 0 ? second : status;
    });
}

}  // extern "C"
