// The drafting text array's records: completion by the line-end routines,
// word counts, and the combined records of a tolerance symbol's frame.
#include "host/apps/annotation/drafting_text.h"

#include <cstring>

#include "host/apps/annotation/annotations.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/store/entities/entity_types.h"

namespace {

// The subtype of a tolerance symbol among drafting objects (type 25).
constexpr int kToleranceSymbol = 4;

constexpr int text_words(int length) { return length / 4 + 1; }

// A record's length that a mark may still be added to.
int open_length(const host::Call& call, const int* length) {
    const int n = *length;
    if (n < 0 || n > DRF_TEXT_LENGTH_MAX - 1) call.fail(HOST_ERR_BAD_ARGUMENT, "record length %d", n);
    return n;
}

// Writes the mark after the record's n characters, counts it and zeroes the
// rest of the record's last word.
void complete(int* length, int* text, int n, char mark) {
    auto* bytes = reinterpret_cast<unsigned char*>(text);
    bytes[n] = static_cast<unsigned char>(mark);
    const int end = text_words(n + 1) * 4;
    std::memset(bytes + n + 1, 0, static_cast<std::size_t>(end - (n + 1)));
    *length = n + 1;
}

void complete_line(const host::Call& call, int* length, int* text, char mark) {
    call.need(length, "the length word");
    call.need(text, "the record's text");
    complete(length, text, open_length(call, length), mark);
}

}  // namespace

extern "C" {

void k262a_(int* length, int* text) {
    auto call = HOST_ENTRY(length, text);
    complete_line(call, length, text, DRF_TEXT_LINE_END);
}

void k262b_(int* length, int* text) {
    auto call = HOST_ENTRY(length, text);
    complete_line(call, length, text, DRF_TEXT_END);
}

void k262c_(const int* text, int* length) {
    auto call = HOST_ENTRY(text, length);
    call.need(text, "the record's text");
    call.need(length, "the length output");
    *length = static_cast<int>(strnlen(reinterpret_cast<const char*>(text), DRF_TEXT_LENGTH_MAX + 1));
    if (*length > DRF_TEXT_LENGTH_MAX) {
        *length = 0;
        call.fail(HOST_ERR_BAD_ARGUMENT, "a record text of more than %d characters", DRF_TEXT_LENGTH_MAX);
    }
}

void tc029_(const int* length, int* words) {
    auto call = HOST_ENTRY(length, words);
    call.need(length, "the length word");
    call.need(words, "the word count output");
    if (*length < 0 || *length > DRF_TEXT_LENGTH_MAX) call.fail(HOST_ERR_BAD_ARGUMENT, "record length %d", *length);
    *words = text_words(*length);
}

void uz556b_(const int* scratch, const int* n, int* next, int* array) {
    auto call = HOST_ENTRY(scratch, n, next, array);
    call.need(n, "the line count");
    call.need(next, "the next word");
    if (*n < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d lines", *n);
    if (*next < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "next word %d", *next);
    if (*n == 0) return;
    call.need(scratch, "the packed lines");
    call.need(array, "the text array");
    if (dtxcom_.type != HOST_TYPE_NOTE || dtxcom_.subtype != kToleranceSymbol ||
        dtxcom_.setting != DRF_TEXT_FRAME_SETTING)
        call.fail(HOST_ERR_BAD_ARGUMENT, "the text common is set for type %d subtype %d setting %d, not a frame",
                  dtxcom_.type, dtxcom_.subtype, dtxcom_.setting);
    // Every length first, so that a bad record writes nothing.
    const int* in = scratch;
    for (int i = 0; i < *n; ++i) {
        const int len = open_length(call, in);
        in += 1 + text_words(len);
    }
    in = scratch;
    int* out = array + (*next - 1);
    for (int i = 0; i < *n; ++i) {
        const int len = *in;
        std::memcpy(out + 1, in + 1, static_cast<std::size_t>(len));
        complete(out, out + 1, len, i + 1 < *n ? DRF_TEXT_FRAME_LINE_END : DRF_TEXT_END);
        in += 1 + text_words(len);
        out += 1 + text_words(len + 1);
    }
    *next = static_cast<int>(out - array) + 1;
}

}  // extern "C"
