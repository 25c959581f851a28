/* A post-processor's definition file and its symbols: how the post writes
 * numbers (formats), words (addresses) and lines (block templates) of the
 * NC output, read from a text of the host's own format. Pure readers and
 * formatters: text in, a model out, or a refusal with a code and the line
 * in the reason; nothing here raises.
 *
 * Definition text: lines; '#' begins a comment to the end of the line
 * (outside a quoted text); blank lines are skipped; words are separated
 * by blanks. A quoted text is written in double quotes with the escapes
 * \n, \r, \t, \\ and \".
 *
 *     END_OF_LINE "<text>"           what ends a block (default "\n"),
 *                                    1 to 4 characters, at most once
 *     WORD_SEPARATOR "<text>"        what stands between the words of a
 *                                    block (default " "), 0 to 4
 *                                    characters, at most once
 *     FORMAT <name> <I>.<D> [flag ...]
 *                                    a number format: I integer digits
 *                                    (1 to 15), D decimal digits (0 to 9);
 *                                    flags, each at most once:
 *                                      PLUS      '+' before a value above 0
 *                                      LEADING   the integer part padded
 *                                                with zeros to I digits
 *                                      TRAILING  the decimals kept at D
 *                                                digits (else trailing
 *                                                zeros are dropped)
 *                                      POINT     the point written even
 *                                                when no decimal follows
 *                                      NOPOINT   no point: the D decimals
 *                                                are implied (always
 *                                                written), and leading
 *                                                zeros of the digit string
 *                                                are dropped unless LEADING
 *                                    (POINT and NOPOINT exclude each other)
 *     ADDRESS <name> FORMAT <format> [LEADER "<text>"] [MODAL]
 *             [MIN <number>] [MAX <number>]
 *                                    a word: its leader (default the
 *                                    name, at most 8 characters), its
 *                                    format (defined above), modal (the
 *                                    output leaves out a value the word
 *                                    had already), the range of its values
 *                                    (MIN <= MAX, finite)
 *     BLOCK <name> <address>[?] ...  a block template: 1 to 64 addresses
 *                                    defined above, in output order, each
 *                                    at most once; '?' marks an optional
 *                                    word (the block may be written
 *                                    without it)
 *     SEQUENCE <address> <start> <step> <max> ON|OFF
 *                                    sequence numbers: the address (defined
 *                                    above), 0 <= start <= max, 1 <= step,
 *                                    max < 2^31; at most once
 *
 * Names are 1 to 31 characters of letters, digits and '_', unique among
 * the formats, among the addresses and among the blocks. A text holds at
 * most 262,144 bytes, 256 formats, 512 addresses and 256 blocks.
 *
 * Formatting a number (format_number): the value's shortest decimal text
 * that reads back as the same double is rounded to D decimals, half away
 * from zero (2.675 at two decimals is 2.68: the digits one writes, not
 * the binary neighbour just below); a value that rounds to zero has no
 * sign; the integer part is written without leading zeros ("0" when it
 * is zero) unless LEADING; more than I integer digits, or a value that is
 * not finite, is refused with POST_ERR_NUMBER_TOO_LARGE.
 */
#ifndef HOST_APPS_MACHINING_MOM_POST_DEF_H
#define HOST_APPS_MACHINING_MOM_POST_DEF_H

#include "host/base/services/codes.h"

/* Codes of post definitions and machine files. */
#define HOST_MACHINING_POST_CODES(X)                                                       \
    X(POST_ERR_BAD_DEFINITION, 1340090, "The post's definition file does not parse")       \
    X(POST_ERR_BAD_MACHINE, 1340091, "The machine file does not parse")                    \
    X(POST_ERR_NO_TURRET, 1340092, "The machine has no turret of that id")                 \
    X(POST_ERR_NO_POCKET, 1340093, "The turret has no pocket of that id")                  \
    X(POST_ERR_NO_HOLDING_SYSTEM, 1340094, "The machine has no holding system of that id") \
    X(POST_ERR_NO_SYMBOL, 1340095, "The post has no symbol of that name")                  \
    X(POST_ERR_NUMBER_TOO_LARGE, 1340096, "The number does not fit the format")            \
    X(POST_ERR_OUT_OF_RANGE, 1340097, "The value is outside the address's range")          \
    X(POST_ERR_MISSING_WORD, 1340098, "The block's required word has no value")            \
    X(POST_ERR_NOT_IN_BLOCK, 1340099, "The block template has no word of that address")
HOST_CODE_CONSTANTS(HOST_MACHINING_POST_CODES);

#ifdef __cplusplus

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace host::cam::mom {

inline constexpr std::size_t kMaxPostText = 262144;
inline constexpr std::size_t kMaxPostName = 31;
inline constexpr std::size_t kMaxFormats = 256;
inline constexpr std::size_t kMaxAddresses = 512;
inline constexpr std::size_t kMaxBlocks = 256;
inline constexpr std::size_t kMaxBlockWords = 64;
inline constexpr std::size_t kMaxLeader = 8;
inline constexpr int kMaxIntegerDigits = 15;
inline constexpr int kMaxDecimalDigits = 9;
// The sample milling post's definition file, in the template directory.
inline constexpr const char* kSamplePostDefinition = "mill_3_axis.def";

struct Format {
    std::string name;
    int integer_digits = 5;
    int decimal_digits = 3;
    bool plus = false;
    bool leading = false;
    bool trailing = false;
    bool point = false;
    bool no_point = false;
    bool operator==(const Format&) const = default;
};

struct Address {
    std::string name;
    std::string leader;
    std::string format;  // a format's name
    bool modal = false;
    bool has_min = false, has_max = false;
    double min = 0, max = 0;
    bool operator==(const Address&) const = default;
};

struct BlockWord {
    std::string address;
    bool optional = false;
    bool operator==(const BlockWord&) const = default;
};

struct Block {
    std::string name;
    std::vector<BlockWord> words;
    bool operator==(const Block&) const = default;
};

struct Sequence {
    bool defined = false;
    std::string address;
    long start = 0, step = 1, max = 0;
    bool on = false;
    bool operator==(const Sequence&) const = default;
};

struct PostDefinition {
    std::string end_of_line = "\n";
    std::string word_separator = " ";
    std::vector<Format> formats;
    std::vector<Address> addresses;
    std::vector<Block> blocks;
    Sequence sequence;
    bool operator==(const PostDefinition&) const = default;

    // The symbol of a name, null when there is none.
    const Format* format(std::string_view name) const;
    const Address* address(std::string_view name) const;
    const Block* block(std::string_view name) const;
};

// Reads definition text: 0 and the definition, or POST_ERR_BAD_DEFINITION
// with the reason ("line N: ...") in *why; `out` is left as a default
// definition then.
int read_post_definition(std::string_view text, PostDefinition& out, std::string* why = nullptr);
// Formats a value by a format: 0 and the text, or
// POST_ERR_NUMBER_TOO_LARGE (`out` left empty), also for a format whose
// digits are outside the reader's limits.
int format_number(const Format& format, double value, std::string& out);
// A word of an address: its leader and the value by its format; 0, or
// POST_ERR_NO_SYMBOL (its format is not in the definition),
// POST_ERR_OUT_OF_RANGE, POST_ERR_NUMBER_TOO_LARGE (`out` left empty).
int format_word(const PostDefinition& def, const Address& address, double value, std::string& out);
// Writes blocks of a definition by their templates, keeping what a run
// keeps between blocks: the last text of each modal word and the next
// sequence number. A block's line is the sequence word (when the
// definition's sequence is on), then the template's words that have a
// value, in template order, joined by the word separator and ended by
// the end of line. A modal word whose text is the one it had last is left
// out; a block left with no word (the sequence word aside) is written as
// nothing and takes no sequence number. The sequence number rises by its
// step after each block written and starts again at its start once past
// its max. The definition must outlive the writer.
class BlockWriter {
public:
    explicit BlockWriter(const PostDefinition& def);
    // Writes a block: 0 and its line (maybe empty), or POST_ERR_NO_SYMBOL
    // (no block of the name), POST_ERR_NOT_IN_BLOCK (a value of an address
    // the template lacks), POST_ERR_MISSING_WORD (a required word without
    // a value), a code of format_word; on a refusal `out` is empty and the
    // modal texts and sequence number are as they were.
    int write(std::string_view block, const std::map<std::string, double, std::less<>>& values, std::string& out);
    // The next block writes its modal words whatever they were.
    void forget_modal() { last_.clear(); }
    long next_sequence() const { return sequence_; }

private:
    const PostDefinition& def_;
    std::map<std::string, std::string, std::less<>> last_;  // modal address -> its last text
    long sequence_ = 0;
};

// The symbol table as text: the definition written in its own syntax
// (END_OF_LINE, WORD_SEPARATOR, then the formats, addresses, blocks and
// the sequence in their order), which reads back as the same definition.
std::string symbol_table_text(const PostDefinition& def);
// The sample post's definition file's path.
std::string sample_post_definition_file();

// The reading shared by the post's files. A line's words: blanks separate
// them, '#' outside quotes ends the line, a quoted text is one word with
// its escapes resolved (quoted set). False with the reason when a quote
// is not closed, an escape is unknown, or the line holds a control
// character other than a tab.
struct LineWord {
    std::string text;
    bool quoted = false;
};
bool split_post_line(std::string_view line, std::vector<LineWord>& words, std::string& why);
// A whole decimal number of the text (32-bit) / a finite double; false
// for anything else.
bool parse_post_int(std::string_view text, long& out);
bool parse_post_double(std::string_view text, double& out);
// A name: 1 to 31 letters, digits and '_'.
bool post_name_valid(std::string_view name);
// The text as lines for a reader: false when it is too long or holds a
// NUL byte.
bool post_text_lines(std::string_view text, std::vector<std::string_view>& lines);

}  // namespace host::cam::mom

#endif
#endif
