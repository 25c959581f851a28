// The post's definition file: its reader, the number formatter and the
// symbol table text.
#include "host/apps/machining/mom_post_def.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/apps/machining/cam_session.h"

namespace host::cam::mom {

// Turns a post definition text into formats, addresses, blocks and a sequence, and turns numeric
// values into output lines by those rules. Reading cuts the text into lines, each line into words,
// and checks each statement against the definition gathered so far, so names must be defined
// before they are used. Writing runs the other way: a block picks its addresses, each address its
// format, and the formatted number follows the address's leader. The block writer carries the
// modal texts and the sequence number from one line to the next, so the order of its calls shapes
// the output. The definition can also be written out again as statements.
bool split_post_line(std::string_view line, std::vector<LineWord>& words, std::string& why) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7f) {
            why = "a control character";
            return false;
        }
        // A comment may follow a word with no blank between, since the word loops stop at # too.
        // Inside a quoted text # is an ordinary character, because that loop does not test for it.
        if (c == '#') break;
        LineWord w;
        if (c == '"') {
            // The flag outlives the quotes, so the statement reader can refuse a quoted text where
            // it wants a bare name, and an empty quoted text still counts as a word.
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char q = line[i++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (static_cast<unsigned char>(q) < 0x20 && q != '\t') {
                    why = "a control character";
                    return false;
                }
                if (q != '\\') {
                    w.text += q;
                    continue;
                }
                // A backslash as the last character leaves the loop with closed still false, so
                // the line is refused as an unclosed text and line[i] is not read past the end.
                if (i >= line.size()) break;
                switch (line[i++]) {
                    case 'n': w.text += '\n'; break;
                    case 'r': w.text += '\r'; break;
                    case 't': w.text += '\t'; break;
                    case '\\': w.text += '\\'; break;
                    case '"': w.text += '"'; break;
                    default: why = "an unknown escape"; return false;
                }
            }
            if (!closed) {
                why = "a quoted text is not closed";
                return false;
            }
            // The closing quote must be followed by a blank, a comment or the line's end; "ab"cd
            // is refused and not read as two words.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
                why = "a quoted text runs into a word";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') {
                const unsigned char d = static_cast<unsigned char>(line[i]);
                if (d < 0x20 || d == 0x7f) {
                    why = "a control character";
                    return false;
                }
                if (d == '"') {
                    why = "a quote inside a word";
                    return false;
                }
                w.text += line[i++];
            }
        }
        words.push_back(std::move(w));
    }
    return true;
}

// Reads a whole decimal number that must fill the text: "12x" and "" fail. The out value is
// changed only on success.
bool parse_post_int(std::string_view text, long& out) {
    if (text.empty() || text.size() > 12) return false;
    // std::from_chars takes a minus sign but no plus, so a leading plus is stepped over here; a
    // lone "+" is then refused.
    std::size_t start = (text[0] == '+') ? 1 : 0;
    if (start == text.size()) return false;
    long v = 0;
    const auto r = std::from_chars(text.data() + start, text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    // The value is held in a long but must fit an int, which gives the same range on platforms
    // where long is wider.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = v;
    return true;
}

bool parse_post_double(std::string_view text, double& out) {
    if (text.empty() || text.size() > 64) return false;
    std::size_t start = (text[0] == '+') ? 1 : 0;
    if (start == text.size()) return false;
    double v = 0;
    const auto r = std::from_chars(text.data() + start, text.data() + text.size(), v);
    // std::from_chars also accepts the spellings inf and nan, so the finite test is what keeps
    // them out of the address limits.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// The test is on plain ASCII ranges and so does not depend on the locale. It also keeps ? out of
// names, which lets a block use a trailing ? as its optional mark.
bool post_name_valid(std::string_view name) {
    if (name.empty() || name.size() > kMaxPostName) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The lines are views into the caller's text, which must outlive them. Empty lines are kept, so an
// index plus one is the line number; a newline at the very end adds no further line.
bool post_text_lines(std::string_view text, std::vector<std::string_view>& lines) {
    lines.clear();
    if (text.size() > kMaxPostText || text.find('\0') != std::string_view::npos) return false;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return true;
}

// A linear search that answers null for an unknown name, which the reader uses both to refuse
// duplicates and to refuse names not yet defined. The pointer leads into the definition's own
// list, so it must not be kept beyond the definition or across a change of that list.
const Format* PostDefinition::format(std::string_view name) const {
    for (const Format& f : formats)
        if (f.name == name) return &f;
    return nullptr;
}

const Address* PostDefinition::address(std::string_view name) const {
    for (const Address& a : addresses)
        if (a.name == name) return &a;
    return nullptr;
}

const Block* PostDefinition::block(std::string_view name) const {
    for (const Block& b : blocks)
        if (b.name == name) return &b;
    return nullptr;
}

namespace {

// Reads "I.D" of a format.
bool post_def_digits(std::string_view text, Format& f) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= text.size()) return false;
    for (std::size_t k = 0; k < text.size(); ++k)
        if (k != dot && (text[k] < '0' || text[k] > '9')) return false;
    // One or two digits stand before the point and exactly one after it: 4.3 gives 4 and 3, while
    // 4.10 is refused here and 16.0 by the range test below. The checks so far leave plain short
    // digit runs, so the conversions need no error test.
    if (dot > 2 || text.size() - dot - 1 > 1) return false;
    int integer = 0, decimal = 0;
    std::from_chars(text.data(), text.data() + dot, integer);
    std::from_chars(text.data() + dot + 1, text.data() + text.size(), decimal);
    if (integer < 1 || integer > kMaxIntegerDigits || decimal > kMaxDecimalDigits) return false;
    f.integer_digits = integer;
    f.decimal_digits = decimal;
    return true;
}

// One statement of the definition; "" when it is read, else why not.
std::string post_def_statement(const std::vector<LineWord>& w, PostDefinition& def, bool& had_eol, bool& had_sep) {
    const std::string& key = w[0].text;
    if (w[0].quoted) return "a statement begins with a quoted text";
    if (key == "END_OF_LINE" || key == "WORD_SEPARATOR") {
        const bool eol = key == "END_OF_LINE";
        bool& had = eol ? had_eol : had_sep;
        if (had) return key + " is given twice";
        if (w.size() != 2 || !w[1].quoted) return key + " takes one quoted text";
        // The length is counted after the escapes are resolved, so "\r\n" counts as 2. An empty
        // word separator is allowed and makes the words run together; an empty line end is not.
        if (w[1].text.size() > 4 || (eol && w[1].text.empty())) return key + " is too long or empty";
        had = true;
        (eol ? def.end_of_line : def.word_separator) = w[1].text;
        return "";
    }
    if (key == "FORMAT") {
        if (w.size() < 3) return "FORMAT takes a name and its digits";
        Format f;
        f.name = w[1].text;
        if (w[1].quoted || !post_name_valid(f.name)) return "the format's name is not valid";
        if (def.format(f.name)) return "the format " + f.name + " is defined already";
        if (def.formats.size() >= kMaxFormats) return "too many formats";
        if (w[2].quoted || !post_def_digits(w[2].text, f)) return "the digits are not I.D with I 1 to 15, D 0 to 9";
        for (std::size_t k = 3; k < w.size(); ++k) {
            const std::string& flag = w[k].text;
            bool* target = flag == "PLUS"       ? &f.plus
                           : flag == "LEADING"  ? &f.leading
                           : flag == "TRAILING" ? &f.trailing
                           : flag == "POINT"    ? &f.point
                           : flag == "NOPOINT"  ? &f.no_point
                                                : nullptr;
            if (w[k].quoted || !target) return "the format flag " + flag + " is not known";
            // The flag itself records that it was seen, so no separate set is needed to catch a
            // repeated one.
            if (*target) return "the format flag " + flag + " is given twice";
            *target = true;
        }
        if (f.point && f.no_point) return "POINT and NOPOINT exclude each other";
        def.formats.push_back(std::move(f));
        return "";
    }
    if (key == "ADDRESS") {
        if (w.size() < 2 || w[1].quoted || !post_name_valid(w[1].text)) return "the address's name is not valid";
        Address a;
        a.name = w[1].text;
        if (def.address(a.name)) return "the address " + a.name + " is defined already";
        if (def.addresses.size() >= kMaxAddresses) return "too many addresses";
        bool had_leader = false, had_format = false;
        for (std::size_t k = 2; k < w.size(); ++k) {
            const std::string& clause = w[k].text;
            if (w[k].quoted) return "a quoted text where a clause is expected";
            if (clause == "MODAL") {
                if (a.modal) return "MODAL is given twice";
                a.modal = true;
                continue;
            }
            if (k + 1 >= w.size()) return clause + " takes a value";
            // Steps past the value, so the loop's own increment lands on the next clause. MODAL
            // has no value and continues before this point.
            const LineWord& value = w[++k];
            if (clause == "FORMAT") {
                if (had_format) return "FORMAT is given twice";
                if (!def.format(value.text)) return "the format " + value.text + " is not defined above";
                a.format = value.text;
                had_format = true;
            } else if (clause == "LEADER") {
                if (had_leader) return "LEADER is given twice";
                if (!value.quoted || value.text.size() > kMaxLeader)
                    return "LEADER takes a quoted text of up to 8 characters";
                a.leader = value.text;
                had_leader = true;
            } else if (clause == "MIN" || clause == "MAX") {
                const bool is_min = clause == "MIN";
                bool& has = is_min ? a.has_min : a.has_max;
                if (has) return clause + " is given twice";
                if (value.quoted || !parse_post_double(value.text, is_min ? a.min : a.max))
                    return clause + " takes a finite number";
                has = true;
            } else {
                return "the address clause " + clause + " is not known";
            }
        }
        if (!had_format) return "the address has no FORMAT";
        // Checked after the loop because MIN and MAX may come in either order. Equal limits are
        // allowed and admit a single value.
        if (a.has_min && a.has_max && a.min > a.max) return "MIN is above MAX";
        // Without a LEADER clause the name serves, cut to 8 characters: G_motion_x gives G_motion.
        // A separate flag is needed because LEADER "" is a valid choice that means no leader at
        // all.
        if (!had_leader) a.leader = a.name.size() <= kMaxLeader ? a.name : a.name.substr(0, kMaxLeader);
        def.addresses.push_back(std::move(a));
        return "";
    }
    if (key == "BLOCK") {
        if (w.size() < 2 || w[1].quoted || !post_name_valid(w[1].text)) return "the block's name is not valid";
        Block b;
        b.name = w[1].text;
        if (def.block(b.name)) return "the block " + b.name + " is defined already";
        if (def.blocks.size() >= kMaxBlocks) return "too many blocks";
        // The size is tested against 3 first, so that the unsigned subtraction cannot wrap.
        if (w.size() < 3 || w.size() - 2 > kMaxBlockWords) return "a block holds 1 to 64 addresses";
        for (std::size_t k = 2; k < w.size(); ++k) {
            BlockWord bw;
            bw.address = w[k].text;
            // X? names the address X and marks it optional. The mark is removed before the
            // lookups, so X and X? in one block count as the same address twice; a lone ? leaves
            // an empty name, which is not found.
            if (!w[k].quoted && !bw.address.empty() && bw.address.back() == '?') {
                bw.optional = true;
                bw.address.pop_back();
            }
            if (w[k].quoted || !def.address(bw.address)) return "the address " + bw.address + " is not defined above";
            for (const BlockWord& other : b.words)
                if (other.address == bw.address) return "the address " + bw.address + " is in the block twice";
            b.words.push_back(std::move(bw));
        }
        def.blocks.push_back(std::move(b));
        return "";
    }
    if (key == "SEQUENCE") {
        if (def.sequence.defined) return "SEQUENCE is given twice";
        if (w.size() != 6) return "SEQUENCE takes an address, start, step, max and ON or OFF";
        Sequence s;
        s.address = w[1].text;
        if (w[1].quoted || !def.address(s.address)) return "the address " + s.address + " is not defined above";
        if (w[2].quoted || w[3].quoted || w[4].quoted || !parse_post_int(w[2].text, s.start) ||
            !parse_post_int(w[3].text, s.step) || !parse_post_int(w[4].text, s.max))
            return "start, step and max are whole numbers";
        // With start no greater than max and a step of at least 1, the writer can go back to start
        // after the last number and stay within the range.
        if (s.start < 0 || s.start > s.max || s.step < 1) return "the sequence needs 0 <= start <= max and step >= 1";
        if (w[5].text != "ON" && w[5].text != "OFF") return "SEQUENCE ends with ON or OFF";
        s.on = w[5].text == "ON";
        s.defined = true;
        def.sequence = std::move(s);
        return "";
    }
    return "the statement " + key + " is not known";
}

// Quotes a text for the symbol table, escaping what the reader resolves.
std::string post_def_quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// The shortest text of a double that reads back as it, in fixed notation.
std::string post_def_number_text(double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

int read_post_definition(std::string_view text, PostDefinition& out, std::string* why) {
    // Clears the result first and fills a local definition, so after an error the caller holds an
    // empty definition and not the statements that came before the bad line.
    out = PostDefinition{};
    std::vector<std::string_view> lines;
    if (!post_text_lines(text, lines)) {
        if (why) *why = "the text is too long or holds a NUL byte";
        return POST_ERR_BAD_DEFINITION;
    }
    PostDefinition def;
    bool had_eol = false, had_sep = false;
    std::vector<LineWord> words;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string reason;
        // A line that does not split leaves its reason set and skips the statement reader; both
        // kinds of failure then meet at the message below. Reading stops at the first bad line.
        if (split_post_line(lines[n], words, reason)) {
            if (words.empty()) continue;
            reason = post_def_statement(words, def, had_eol, had_sep);
            if (reason.empty()) continue;
        }
        if (why) *why = "line " + std::to_string(n + 1) + ": " + reason;
        return POST_ERR_BAD_DEFINITION;
    }
    out = std::move(def);
    return 0;
}

// Works on the decimal text of the value: split at the point, round, check the width, then apply
// the sign and the flags. On failure the output is left empty.
int format_number(const Format& f, double value, std::string& out) {
    out.clear();
    // A format made in code rather than read is held to the reader's limits.
    if (!std::isfinite(value) || f.integer_digits < 1 || f.integer_digits > kMaxIntegerDigits || f.decimal_digits < 0 ||
        f.decimal_digits > kMaxDecimalDigits)
        return POST_ERR_NUMBER_TOO_LARGE;
    const bool negative = std::signbit(value);
    // In fixed notation the largest double has 309 digits before the point, so 400 characters hold
    // it.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    if (r.ec != std::errc()) return POST_ERR_NUMBER_TOO_LARGE;
    const std::string_view shortest(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t dot = shortest.find('.');
    std::string integer(shortest.substr(0, dot));
    std::string decimals = dot == std::string_view::npos ? std::string() : std::string(shortest.substr(dot + 1));
    // Round to D decimals, half away from zero, on the decimal digits.
    const auto D = static_cast<std::size_t>(f.decimal_digits);
    // Rounding the shortest decimal text follows the number as a person would write it. 1.005 to 2
    // decimals has the digit 5 next and gives 1.01, although the stored binary value lies slightly
    // below 1.005 and would round to 1.00.
    if (decimals.size() > D) {
        const bool up = decimals[D] >= '5';
        decimals.resize(D);
        if (up) {
            // The digits are joined so that a carry can cross the point. 9.996 to 2 decimals
            // becomes 999, the nines turn to 000 and a 1 goes in front; 1000 is then split again
            // into 10 and 00.
            std::string digits = integer + decimals;
            std::size_t k = digits.size();
            while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
            if (k == 0) digits.insert(digits.begin(), '1');
            else ++digits[k - 1];
            integer = digits.substr(0, digits.size() - D);
            decimals = digits.substr(digits.size() - D);
        }
    }
    decimals.resize(D, '0');
    // The integer part loses its leading zeros, so 0.5 uses no integer digits.
    const std::size_t first = integer.find_first_not_of('0');
    integer = first == std::string::npos ? std::string() : integer.substr(first);
    // The width is checked after rounding because a carry can add a digit: 999.96 in a 3.1 format
    // becomes 1000.0 and is refused.
    if (integer.size() > static_cast<std::size_t>(f.integer_digits)) return POST_ERR_NUMBER_TOO_LARGE;
    // Zero is judged on the rounded digits, so -0.004 to 2 decimals is written without a minus
    // sign, and PLUS adds no sign to a zero either.
    const bool zero = integer.empty() && decimals.find_first_not_of('0') == std::string::npos;
    std::string text;
    if (negative && !zero) text = "-";
    else if (f.plus && !zero) text = "+";
    // The width check above guarantees that the subtraction does not go below zero.
    if (f.leading) integer.insert(0, static_cast<std::size_t>(f.integer_digits) - integer.size(), '0');
    // Without a point the number of decimals fixes the scale, so trailing zeros stay whatever
    // TRAILING says: 12.5 in a 4.3 format gives 12500, or 0012500 with LEADING. A zero without
    // LEADING shrinks to a single 0.
    if (f.no_point) {
        std::string digits = integer + decimals;
        if (!f.leading) {
            const std::size_t nz = digits.find_first_not_of('0');
            digits = nz == std::string::npos ? "0" : digits.substr(nz);
        }
        out = text + (digits.empty() ? "0" : digits);
        return 0;
    }
    if (integer.empty()) integer = "0";
    // Unless TRAILING is set, 12.500 shortens to 12.5 and 12.000 loses all its decimals; POINT
    // then decides between 12. and 12.
    if (!f.trailing) {
        const std::size_t last = decimals.find_last_not_of('0');
        decimals.resize(last == std::string::npos ? 0 : last + 1);
    }
    text += integer;
    if (!decimals.empty() || f.point) text += '.';
    out = text + decimals;
    return 0;
}

int format_word(const PostDefinition& def, const Address& address, double value, std::string& out) {
    out.clear();
    const Format* f = def.format(address.format);
    if (!f) return POST_ERR_NO_SYMBOL;
    // NaN needs its own test, since every comparison with it is false and it would pass both
    // limits. The limits apply to the value before rounding.
    if (std::isnan(value) || (address.has_min && value < address.min) || (address.has_max && value > address.max))
        return POST_ERR_OUT_OF_RANGE;
    std::string number;
    if (const int code = format_number(*f, value, number); code != 0) return code;
    out = address.leader + number;
    return 0;
}

BlockWriter::BlockWriter(const PostDefinition& def) : def_(def), sequence_(def.sequence.start) {}

// Checks and formats everything before changing any state, so a failed call leaves the modal texts
// and the sequence number as they were and the output empty.
int BlockWriter::write(std::string_view name, const std::map<std::string, double, std::less<>>& values,
                       std::string& out) {
    out.clear();
    const Block* block = def_.block(name);
    if (!block) return POST_ERR_NO_SYMBOL;
    // A value for an address outside the block is an error rather than being ignored, and it is
    // found before any word is formatted.
    for (const auto& [address, value] : values) {
        bool held = false;
        for (const BlockWord& w : block->words) held = held || w.address == address;
        if (!held) return POST_ERR_NOT_IN_BLOCK;
    }
    std::vector<std::pair<const Address*, std::string>> written;
    // Words come out in the block's order, not in the map's order by name. A missing value drops
    // an optional word and fails the call for a required one.
    for (const BlockWord& w : block->words) {
        const auto v = values.find(w.address);
        if (v == values.end()) {
            if (!w.optional) return POST_ERR_MISSING_WORD;
            continue;
        }
        const Address* a = def_.address(w.address);
        std::string text;
        if (const int code = a ? format_word(def_, *a, v->second, text) : POST_ERR_NO_SYMBOL; code != 0) return code;
        if (a->modal) {
            const auto last = last_.find(a->name);
            // Modal words are compared as text, so two values that round to the same digits count
            // as unchanged. The last texts are kept by address name and so hold across different
            // blocks.
            if (last != last_.end() && last->second == text) continue;
        }
        written.emplace_back(a, std::move(text));
    }
    // When every word is dropped the call succeeds with an empty output and uses up no sequence
    // number.
    if (written.empty()) return 0;
    std::string line;
    const Sequence& seq = def_.sequence;
    if (seq.defined && seq.on) {
        const Address* a = def_.address(seq.address);
        if (const int code = a ? format_word(def_, *a, static_cast<double>(sequence_), line) : POST_ERR_NO_SYMBOL;
            code != 0)
            return code;
    }
    for (const auto& [a, text] : written) {
        if (!line.empty()) line += def_.word_separator;
        line += text;
    }
    // Remembered only now, when no later step can answer an error; storing them earlier would
    // suppress a word that was never put out.
    for (const auto& [a, text] : written)
        if (a->modal) last_[a->name] = text;
    // Comparing with max minus step avoids overflow in the sum. With start 10, step 10 and max 30
    // the numbers run 10, 20, 30 and then 10 again, as 30 is above 20.
    if (seq.defined && seq.on) sequence_ = sequence_ > seq.max - seq.step ? seq.start : sequence_ + seq.step;
    out = line + def_.end_of_line;
    return 0;
}

// Formats come before addresses, addresses before blocks, and the sequence last, because the
// reader accepts only names defined above.
std::string symbol_table_text(const PostDefinition& def) {
    std::string out;
    out += "END_OF_LINE " + post_def_quoted(def.end_of_line) + "\n";
    out += "WORD_SEPARATOR " + post_def_quoted(def.word_separator) + "\n";
    for (const Format& f : def.formats) {
        out += "FORMAT " + f.name + " " + std::to_string(f.integer_digits) + "." + std::to_string(f.decimal_digits);
        if (f.plus) out += " PLUS";
        if (f.leading) out += " LEADING";
        if (f.trailing) out += " TRAILING";
        if (f.point) out += " POINT";
        if (f.no_point) out += " NOPOINT";
        out += "\n";
    }
    for (const Address& a : def.addresses) {
        // The leader is written even when it was taken from the name, so the text shows the leader
        // in effect.
        out += "ADDRESS " + a.name + " FORMAT " + a.format + " LEADER " + post_def_quoted(a.leader);
        if (a.modal) out += " MODAL";
        if (a.has_min) out += " MIN " + post_def_number_text(a.min);
        if (a.has_max) out += " MAX " + post_def_number_text(a.max);
        out += "\n";
    }
    for (const Block& b : def.blocks) {
        out += "BLOCK " + b.name;
        for (const BlockWord& w : b.words) out += " " + w.address + (w.optional ? "?" : "");
        out += "\n";
    }
    // A sequence that is defined but off is still written, with OFF; one that was not given leaves
    // no statement.
    if (def.sequence.defined) {
        const Sequence& s = def.sequence;
        out += "SEQUENCE " + s.address + " " + std::to_string(s.start) + " " + std::to_string(s.step) + " " +
               std::to_string(s.max) + (s.on ? " ON" : " OFF") + "\n";
    }
    return out;
}

std::string sample_post_definition_file() { return template_directory() + "/" + kSamplePostDefinition; }

}  // namespace host::cam::mom
