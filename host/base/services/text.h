/* The host's text service: text objects, the locale's code set, translation
 * files, and the drafting service's conversion of texts into one drafting
 * string.
 *
 * A text object holds characters in the host's own encoding (UTF-8). C
 * strings come in two ways:
 *   TEXT_create_string  the bytes are the host's own characters (they must
 *                       be valid UTF-8, else HOST_ERR_BAD_ARGUMENT);
 *   TEXT_init_string    the bytes are in the locale's code set and are
 *                       converted (bytes that are not valid in the code set
 *                       become U+FFFD).
 * and go out the same two ways: TEXT_strcpy copies the host's characters,
 * TEXT_to_locale_sized converts to the locale's code set (characters the
 * code set cannot hold become '?').
 *
 * Lengths and sizes count bytes. A cut (TEXT_truncate, TEXT_to_locale_sized
 * with a maximum) never splits a character. Text objects and locale strings
 * are host blocks (SM_alloc); free them with TEXT_free and TEXT_free_locale.
 * A null text, or a pointer that is not a text object, raises
 * HOST_ERR_NULL_ARGUMENT or HOST_ERR_BAD_BLOCK.
 *
 * Translation files: lines "source<TAB>translation"; empty lines and lines
 * starting with '#' are skipped. NLM_load_translation_file answers 0,
 * NLM_ERR_OPEN when the file cannot be read or NLM_ERR_FORMAT for a line
 * without a tab (nothing of that file is then kept).
 */
#ifndef HOST_SERVICES_TEXT_H
#define HOST_SERVICES_TEXT_H

#include "host/base/services/codes.h"

/* Code sets of the locale. */
#define TEXT_CODESET_UTF8   1
#define TEXT_CODESET_LATIN1 2 /* ISO 8859-1 */

#define HOST_TEXT_CODES(X)                                                                                \
    X(NLM_ERR_OPEN, 670201, "The translation file cannot be read")                                        \
    X(NLM_ERR_FORMAT, 670202, "A line of the translation file has no tab between source and translation")
HOST_CODE_CONSTANTS(HOST_TEXT_CODES);

#ifdef __cplusplus
extern "C" {
#endif
#pragma GCC visibility push(default) /* exported: see host/base/export.h */

typedef struct TEXT_s* TEXT_p_t;

TEXT_p_t TEXT_create_string(const char* string);
TEXT_p_t TEXT_init_string(const char* string);
int TEXT_strlen(TEXT_p_t text);
/* 1 when every character of the text is ASCII, else 0. */
int TEXT_is_ascii(TEXT_p_t text);
/* Copies the text's characters and a NUL into buffer (TEXT_strlen + 1 bytes). */
char* TEXT_strcpy(char* buffer, TEXT_p_t text);
/* A new text of at most max_bytes bytes of the text (max_bytes >= 0). */
TEXT_p_t TEXT_truncate(TEXT_p_t text, int max_bytes);
/* A copy of the text (a new text object); null for null. */
TEXT_p_t TEXT_copy(TEXT_p_t text);
/* The text in the locale's code set, at most max_bytes bytes (-1: all). */
char* TEXT_to_locale_sized(TEXT_p_t text, int max_bytes);
/* The whole text in the locale's code set. */
char* TEXT_to_locale(TEXT_p_t text);
/* Below 0, 0 or above 0 as the characters of a sort before, as or after b's. */
int TEXT_strcmp(TEXT_p_t a, TEXT_p_t b);
void TEXT_free_locale(char* string);
void TEXT_free(TEXT_p_t text);
/* The locale's code set; also written into *scratch when it is not null. */
int TEXT_cs_get_codeset(int* scratch);

int NLM_load_translation_file(const char* file_name);

/* The drafting service's string record: the texts, one string each, in
 * the host's characters. The strings and the array are host blocks. */
typedef struct DRF_jqstring_s {
    int num_strings;
    char** strings;
} DRF_jqstring_t;
/* Fills the record from n texts; answers 0, HOST_ERR_NULL_ARGUMENT for a
 * null record (or null texts with n > 0), HOST_ERR_BAD_ARGUMENT for n < 0. */
int DRF_textpt_to_jqstring(TEXT_p_t* texts, DRF_jqstring_t* output, int n);

/* The text's characters in UTF-8, in a new host block (SM_free). */
char* TEXT_to_utf8(TEXT_p_t text);
/* Compares two texts with ASCII letters of either case taken as equal:
 * below 0, 0 or above 0, byte by byte otherwise. */
int TEXT_compare_i(TEXT_p_t a, TEXT_p_t b);

/* Reading a text one character at a time.
 *
 * The reader holds its own place in a cursor: the text and the byte offset
 * of the current character (0 for the first). A text object itself never
 * moves, so any number of readers may walk one text at once, and copying a
 * cursor keeps a place to come back to. Start a walk with
 *     TEXT_cursor_t cursor = {text, 0};
 * A character is one UTF-8 code point, however many bytes it takes.
 *
 * A cursor on a null text reads as an exhausted text (no character, steps
 * do nothing). A null cursor raises HOST_ERR_NULL_ARGUMENT, a text that is
 * not a text object HOST_ERR_BAD_BLOCK, and an offset outside the text or
 * inside a character HOST_ERR_BAD_ARGUMENT. */
typedef struct TEXT_cursor_s {
    TEXT_p_t text;
    int offset;
} TEXT_cursor_t;
/* The code point of the character at the cursor; 0 at the end of the text. */
int TEXT_to_rune(const TEXT_cursor_t* cursor);
/* Moves the cursor n characters on (n >= 0, else HOST_ERR_BAD_ARGUMENT),
 * stopping at the end of the text. */
void TEXT_skip_characters(TEXT_cursor_t* cursor, int n);
/* 1 when the cursor's text is null or has no character left, else 0. */
int TEXT_is_null_text(const TEXT_cursor_t* cursor);
/* A new text of the characters from `from` up to, not including, `to`
 * (TEXT_free). Both cursors must be on the same text, `to` not before
 * `from` (else HOST_ERR_BAD_ARGUMENT); an empty range, or two cursors on a
 * null text, gives an empty text. */
TEXT_p_t TEXT_extract_between(const TEXT_cursor_t* from, const TEXT_cursor_t* to);
#pragma GCC visibility pop
#ifdef __cplusplus
}

#include <string>
#include <string_view>

namespace host::text {
void set_codeset(int codeset);  // the locale's code set (UTF-8 after a reset)
int live_texts();               // text objects not freed yet
// The characters of a live text object (valid while it lives), without a
// journal record; false (out untouched) when `text` is no text object.
bool characters(TEXT_p_t text, std::string_view& out);
// The translation of a source text from the loaded files, or the source.
std::string translate(const std::string& source);
}  // namespace host::text
#endif

#endif
