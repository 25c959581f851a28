// The post's definition and machine files: number formats as a table of
// values and texts, the readers' refusals as tables (with the line), the
// shipped sample files, the symbol table text and the machine queries.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/apps/machining/mom_machine.h"
#include "host/apps/machining/mom_post_def.h"

namespace post_def_test {

namespace mom = host::cam::mom;

// Binary mode keeps the line ends as they are stored. A file that cannot be opened gives an empty
// string, so a wrong path shows only in the expectations that follow.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A format read from its definition line, so the table tries the reader's
// notation too.
mom::Format format_of(const std::string& notation) {
    // The definition is local, so the format goes back to the caller as a copy.
    mom::PostDefinition def;
    std::string why;
    // ASSERT needs a void function, so a failure here is recorded and the next line falls back to
    // a default format.
    EXPECT_EQ(mom::read_post_definition("FORMAT F " + notation, def, &why), 0) << why;
    return def.formats.empty() ? mom::Format{} : def.formats[0];
}

// One row: the notation that follows "FORMAT F ", the value to write and the text expected of it.
struct FormatCase {
    const char* notation;
    double value;
    const char* text;  // null: refused as too large
};

TEST(PostFormat, FormatsValuesAsTheTableSays) {
    const double inf = std::numeric_limits<double>::infinity();
    // Zeros at the end are dropped unless TRAILING keeps them, and LEADING pads the digits, not
    // the sign. With NOPOINT the value is written in units of the last decimal: 1.5 at 4.3 is 1.5
    // * 1000 = 1500, and LEADING fills that to 4 + 3 = 7 digits, 0001500.
    const FormatCase cases[] = {
        {"5.3", 12.3456, "12.346"},
        {"5.3", -12.5, "-12.5"},
        {"5.3", 0.0, "0"},
        {"5.3", -0.0004, "0"},     // rounds to zero: no sign
        {"5.3", 2.0005, "2.001"},  // half away from zero on the written digits
        {"5.2", 2.675, "2.68"},    // not the binary 2.67499...
        {"5.2", -2.675, "-2.68"},
        {"5.3", 0.9996, "1"},               // the carry reaches the integer part
        {"5.0", 0.49999999999999994, "0"},  // just below a half stays down
        {"5.0", 2.5, "3"},
        {"5.3 TRAILING", 7.25, "7.250"},
        {"5.3 LEADING TRAILING", 7.25, "00007.250"},
        {"5.3 LEADING", -7.25, "-00007.25"},
        {"5.3 PLUS", 7.25, "+7.25"},
        {"5.3 PLUS", 0.0, "0"},
        {"5.3 POINT", 40.0, "40."},
        {"5.3", 40.0, "40"},
        {"4.3 NOPOINT", 1.5, "1500"},
        {"4.3 NOPOINT", 0.005, "5"},
        {"4.3 NOPOINT", -0.0126, "-13"},
        {"4.3 NOPOINT", 0.0, "0"},
        {"4.3 NOPOINT LEADING", 1.5, "0001500"},
        {"2.0 LEADING", 3.0, "03"},
        {"2.0 LEADING", -2.5, "-03"},
        {"3.1", 999.94, "999.9"},
        {"3.1", 999.96, nullptr},  // rounds to 1000.0: four integer digits
        {"5.3", 99999.9996, nullptr},
        {"15.9", 1e300, nullptr},
        {"15.9", 123456789012345.0, "123456789012345"},
        {"5.3", inf, nullptr},
        {"5.3", std::nan(""), nullptr},
    };
    for (const FormatCase& c : cases) {
        // The filler proves that the text is replaced in both outcomes: by the number when it
        // fits, by nothing when it is refused.
        std::string text = "left";
        const int code = mom::format_number(format_of(c.notation), c.value, text);
        // This also keeps a null pointer out of the comparison with a std::string, which would be
        // undefined.
        if (c.text) {
            EXPECT_EQ(code, 0) << c.notation << " " << c.value;
            EXPECT_EQ(text, c.text) << c.notation << " " << c.value;
        } else {
            EXPECT_EQ(code, POST_ERR_NUMBER_TOO_LARGE) << c.notation << " " << c.value;
            EXPECT_EQ(text, "") << c.notation;
        }
    }
    // A format made in code is held to the reader's limits.
    mom::Format wide;
    // The value 1.5 would fit easily, so the refusal has to come from the format itself.
    wide.decimal_digits = -1;
    std::string text = "left";
    EXPECT_EQ(mom::format_number(wide, 1.5, text), POST_ERR_NUMBER_TOO_LARGE);
    EXPECT_EQ(text, "");
    // Nine decimals are allowed again, which leaves the 16 integer digits as the one limit broken.
    wide.decimal_digits = 9;
    wide.integer_digits = 16;
    EXPECT_EQ(mom::format_number(wide, 1.5, text), POST_ERR_NUMBER_TOO_LARGE);
}

// Both readers' refusal tables use this row. The line number is matched exactly through the "line
// N: " prefix, the reason only as a substring, so the rest of the message may be reworded.
struct RefusalCase {
    const char* text;
    int line;            // 0: the whole text
    const char* reason;  // a part of the reason
};

TEST(PostDefinitionReader, RefusesWithTheLineAndWhy) {
    const RefusalCase cases[] = {
        {"FORMAT A 5.3\n# note\nFORMAT A 4.2", 3, "defined already"},
        {"\n\nADDRESS X FORMAT Nope", 3, "not defined above"},
        {"FORMAT A 16.3", 1, "I 1 to 15"},
        {"FORMAT A 5.10", 1, "D 0 to 9"},
        {"FORMAT A 0.3", 1, "I 1 to 15"},
        {"FORMAT A 5.3 POINT NOPOINT", 1, "exclude"},
        {"FORMAT A 5.3 PLUS PLUS", 1, "twice"},
        {"FORMAT A 5.3 ROUND", 1, "not known"},
        {"FORMAT bad-name 5.3", 1, "name"},
        {"FORMAT A_name_of_thirty_two_characters_ 5.3", 1, "name"},
        {"END_OF_LINE \"\\q\"", 1, "unknown escape"},
        {"END_OF_LINE \"\\n", 1, "not closed"},
        {"END_OF_LINE \"\"", 1, "empty"},
        {"END_OF_LINE \"\\r\\n\"\nEND_OF_LINE \"\\n\"", 2, "twice"},
        {"WORD_SEPARATOR \"12345\"", 1, "too long"},
        {"WORD_SEPARATOR \" \"x", 1, "runs into"},
        {"FORMAT A 5.3\nADDRESS X FORMAT A MIN 5 MAX 4.5", 2, "MIN is above MAX"},
        {"FORMAT A 5.3\nADDRESS X FORMAT A MIN nan", 2, "finite"},
        {"FORMAT A 5.3\nADDRESS X MODAL", 2, "no FORMAT"},
        {"FORMAT A 5.3\nADDRESS X FORMAT A LEADER \"TOOLONGER\"", 2, "8 characters"},
        {"FORMAT A 5.3\nADDRESS X FORMAT A LEADER", 2, "takes a value"},
        {"FORMAT A 5.3\nADDRESS X FORMAT A\nBLOCK b X Y", 3, "Y is not defined"},
        {"FORMAT A 5.3\nADDRESS X FORMAT A\nBLOCK b X X?", 3, "twice"},
        {"BLOCK b", 1, "1 to 64"},
        {"FORMAT A 5.3\nADDRESS N FORMAT A\nSEQUENCE N 10 0 100 ON", 3, "step >= 1"},
        {"FORMAT A 5.3\nADDRESS N FORMAT A\nSEQUENCE N 200 10 100 ON", 3, "start <= max"},
        {"FORMAT A 5.3\nADDRESS N FORMAT A\nSEQUENCE N 1 1 3000000000 ON", 3, "whole numbers"},
        {"FORMAT A 5.3\nADDRESS N FORMAT A\nSEQUENCE N 1 1 9 YES", 3, "ON or OFF"},
        {"SEQUENCE N 10 10 100 ON", 1, "not defined above"},
        {"MOTION X", 1, "not known"},
        {"FORMAT A\x01 5.3", 1, "control character"},
    };
    for (const RefusalCase& c : cases) {
        mom::PostDefinition def;
        // Makes the definition differ from a default one before the call. Without it the last
        // check of the loop would also pass for a reader that never touched its result.
        def.word_separator = "kept?";
        std::string why;
        EXPECT_EQ(mom::read_post_definition(c.text, def, &why), POST_ERR_BAD_DEFINITION) << c.text;
        EXPECT_EQ(why.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << c.text << " -> " << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << " -> " << why;
        EXPECT_EQ(def, mom::PostDefinition{}) << c.text;  // left as a default definition
    }
    // A NUL byte or a text over the limit is refused whole.
    std::string why;
    mom::PostDefinition def;
    // "FORMAT A 5.3" has 12 characters, so the length 13 takes in the NUL. Built without a length,
    // the string would stop before it.
    EXPECT_EQ(mom::read_post_definition(std::string("FORMAT A 5.3\0", 13), def, &why), POST_ERR_BAD_DEFINITION);
    EXPECT_NE(why.find("NUL"), std::string::npos);
    // A text of nothing but newlines defines nothing, so its length is the one thing that can be
    // refused: exactly kMaxPostText characters pass and one more does not.
    const std::string longest(mom::kMaxPostText, '\n');
    EXPECT_EQ(mom::read_post_definition(longest, def), 0);
    EXPECT_EQ(mom::read_post_definition(longest + "\n", def), POST_ERR_BAD_DEFINITION);
}

TEST(PostDefinitionReader, LimitsOfNamesAndBlocks) {
    // A 31-character name and a block of 64 words are taken; 65 are not.
    std::string text = "FORMAT A_name_of_thirty_one_characters 5.3\n";
    std::string block = "BLOCK b";
    // Defines W0 to W64 but puts only W0 to W63 in the block. W64 is kept as a valid 65th word, so
    // adding it later breaks the block's limit and no other rule.
    for (int i = 0; i < 65; ++i) {
        text += "ADDRESS W" + std::to_string(i) + " FORMAT A_name_of_thirty_one_characters\n";
        if (i < 64) block += " W" + std::to_string(i);
    }
    mom::PostDefinition def;
    std::string why;
    ASSERT_EQ(mom::read_post_definition(text + block, def, &why), 0) << why;
    EXPECT_EQ(def.block("b")->words.size(), 64u);
    // An address without a LEADER clause takes its own name as the leader.
    EXPECT_EQ(def.address("W9")->leader, "W9");
    EXPECT_EQ(mom::read_post_definition(text + block + " W64", def, &why), POST_ERR_BAD_DEFINITION);
    EXPECT_EQ(why.rfind("line 67: ", 0), 0u) << why;
}

TEST(PostDefinitionReader, ReadsTheSamplePost) {
    mom::PostDefinition def;
    std::string why;
    ASSERT_EQ(mom::read_post_definition(read_file(mom::sample_post_definition_file()), def, &why), 0) << why;
    EXPECT_EQ(def.end_of_line, "\n");
    EXPECT_EQ(def.word_separator, " ");
    const mom::Block* linear = def.block("linear_move");
    ASSERT_NE(linear, nullptr);
    // The size is asserted, not just expected, because words 0 and 4 are read below.
    ASSERT_EQ(linear->words.size(), 5u);
    EXPECT_EQ(linear->words[0].address, "G_motion");
    EXPECT_FALSE(linear->words[0].optional);
    EXPECT_EQ(linear->words[4].address, "F");
    EXPECT_TRUE(linear->words[4].optional);
    EXPECT_TRUE(def.sequence.defined && def.sequence.on);
    EXPECT_EQ(def.sequence.address, "N");
    EXPECT_EQ(def.sequence.start, 10);
    EXPECT_EQ(def.sequence.step, 10);
    EXPECT_EQ(def.address("G_motion")->leader, "G");
    EXPECT_TRUE(def.address("X")->modal);
    EXPECT_FALSE(def.address("I")->modal);
    ASSERT_NE(def.format("Feed"), nullptr);
    EXPECT_EQ(def.format("Feed")->decimal_digits, 1);
    EXPECT_EQ(def.block("no_such_block"), nullptr);

    // One row for format_word: the address, the value, the whole word with its leader, and the
    // code. A refused word leaves an empty text.
    struct WordCase {
        const char* address;
        double value;
        const char* text;
        int code;
    };
    // The range is tested on the value as given, before rounding: F takes 20000 and refuses
    // 20000.001, though one decimal would write both as F20000. It is also tested before the
    // format, so NaN is out of range here while format_number calls it too large. X 123456 passes
    // the range and fails on its digits.
    const WordCase words[] = {
        {"X", -12.3456, "X-12.346", 0},
        {"G_motion", 1, "G01", 0},
        {"F", 250.04, "F250", 0},
        {"F", 20000, "F20000", 0},
        {"F", 20000.001, "", POST_ERR_OUT_OF_RANGE},
        {"S", 24000.5, "", POST_ERR_OUT_OF_RANGE},
        {"T", 0, "", POST_ERR_OUT_OF_RANGE},
        {"T", 7, "T07", 0},
        {"X", 123456.0, "", POST_ERR_NUMBER_TOO_LARGE},
        {"X", std::nan(""), "", POST_ERR_OUT_OF_RANGE},
    };
    for (const WordCase& w : words) {
        std::string text = "left";
        EXPECT_EQ(mom::format_word(def, *def.address(w.address), w.value, text), w.code) << w.address;
        EXPECT_EQ(text, w.text) << w.address;
    }
    // A copy, so the definition stays whole. An address holds its format by name and the name is
    // looked up when a word is written, so one that no format has is found only then.
    mom::Address orphan = *def.address("X");
    orphan.format = "Gone";
    std::string text;
    EXPECT_EQ(mom::format_word(def, orphan, 1.5, text), POST_ERR_NO_SYMBOL);
}

TEST(PostDefinitionReader, SymbolTableReadsBackAsTheSameDefinition) {
    // The text brings together what is easy to lose on the way out and back: an empty separator,
    // escaped characters, every format flag, an optional word, limits such as -0.1 and 1e300, and
    // a sequence that is defined but off.
    const char* text =
        "END_OF_LINE \"\\r\\n\"\nWORD_SEPARATOR \"\"\n"
        "FORMAT C 4.4 PLUS LEADING TRAILING NOPOINT\nFORMAT D 2.0 POINT\n"
        "ADDRESS X FORMAT C LEADER \"#\\\"x\" MODAL MIN -0.1 MAX 1e300\n"
        "ADDRESS Q FORMAT D\nBLOCK b Q? X\nSEQUENCE Q 0 7 70 OFF\n";
    mom::PostDefinition def, again;
    std::string why;
    ASSERT_EQ(mom::read_post_definition(text, def, &why), 0) << why;
    // The escaped quote is stored as a bare quote, so the leader is three characters long and the
    // table has to escape it again.
    EXPECT_EQ(def.address("X")->leader, "#\"x");
    const std::string table = mom::symbol_table_text(def);
    // Q was read without a LEADER; the table writes the default out in full.
    EXPECT_NE(table.find("ADDRESS Q FORMAT D LEADER \"Q\"\n"), std::string::npos) << table;
    ASSERT_EQ(mom::read_post_definition(table, again, &why), 0) << why << "\n" << table;
    // Comparing the definitions rather than the texts lets the table choose its own layout, as
    // long as no value changes.
    EXPECT_EQ(again, def);
    // A default definition still writes its line end and word separator, and nothing else.
    EXPECT_EQ(mom::symbol_table_text(mom::PostDefinition{}), "END_OF_LINE \"\\n\"\nWORD_SEPARATOR \" \"\n");
}

TEST(PostBlockWriter, WritesTheSamplePostsBlocks) {
    mom::PostDefinition def;
    std::string why;
    ASSERT_EQ(mom::read_post_definition(read_file(mom::sample_post_definition_file()), def, &why), 0) << why;
    // One writer serves all the steps. It carries the last modal texts and the next number from
    // row to row, so the rows depend on their order.
    mom::BlockWriter out(def);
    struct Step {
        const char* block;
        // std::less<> lets the map be searched with other string types without building a
        // std::string key.
        std::map<std::string, double, std::less<>> values;
        int code;
        const char* line;
    };
    const Step steps[] = {
        {"rapid_move", {{"G_motion", 0}, {"X", 12.5}, {"Y", -3.25}, {"Z", 5}}, 0, "N10 G00 X12.5 Y-3.25 Z5\n"},
        {"linear_move",
         {{"G_motion", 1}, {"X", 12.5}, {"Y", -3.25}, {"Z", -1.2}, {"F", 250}},
         0,
         "N20 G01 Z-1.2 F250\n"},
        {"linear_move", {{"G_motion", 1}, {"X", 40.0004}, {"F", 250}}, 0, "N30 X40\n"},
        {"linear_move", {{"G_motion", 1}, {"X", 39.9996}}, 0, ""},  // nothing changed: no line, no number
        {"circular_move",
         {{"G_motion", 2}, {"X", 50}, {"Y", 6.75}, {"I", 5}, {"J", 10.0005}, {"F", 250}},
         0,
         "N40 G02 X50 Y6.75 I5 J10.001\n"},
        // Refusals leave the modal texts and the number as they were.
        {"linear_move", {{"X", 99}}, POST_ERR_MISSING_WORD, ""},
        {"linear_move", {{"G_motion", 1}, {"T", 3}}, POST_ERR_NOT_IN_BLOCK, ""},
        {"linear_move", {{"G_motion", 1}, {"X", 99}, {"F", 30000}}, POST_ERR_OUT_OF_RANGE, ""},
        {"dwell", {}, POST_ERR_NO_SYMBOL, ""},
        {"linear_move", {{"G_motion", 1}, {"X", 50}, {"Y", 7}}, 0, "N50 G01 Y7\n"},
        {"tool_change", {{"T", 7}, {"M", 6}}, 0, "N60 T07 M06\n"},
    };
    for (const Step& s : steps) {
        std::string line = "left";
        // The line's filler text shows that refused and unchanged blocks both empty it; the code
        // tells the two apart.
        EXPECT_EQ(out.write(s.block, s.values, line), s.code) << s.block << " " << s.line;
        EXPECT_EQ(line, s.line) << s.block;
    }
    // Six lines were written, N10 to N60, so the next is 70; the refused and empty blocks took
    // none.
    EXPECT_EQ(out.next_sequence(), 70);
    // The call below repeats values that are all in force, so without this it would write nothing.
    // Forgetting the modal texts brings every given word back but does not restart the numbers.
    out.forget_modal();
    std::string line;
    ASSERT_EQ(out.write("linear_move", {{"G_motion", 1}, {"X", 50}, {"Y", 7}, {"F", 250}}, line), 0);
    EXPECT_EQ(line, "N70 G01 X50 Y7 F250\n");
}

TEST(PostBlockWriter, SequenceStartsAgainPastItsMaxAndCanBeOff) {
    // With an empty separator the words stand directly against each other, as in N5P1.
    const std::string words =
        "END_OF_LINE \"\\r\\n\"\nWORD_SEPARATOR \"\"\nFORMAT W 3.0\n"
        "ADDRESS N FORMAT W\nADDRESS P FORMAT W\nBLOCK b P\n";
    mom::PostDefinition def;
    std::string why;
    ASSERT_EQ(mom::read_post_definition(words + "SEQUENCE N 5 7 19 ON\n", def, &why), 0) << why;
    mom::BlockWriter on(def);
    std::string all, line;
    // The numbers go 5, 12, 19; the next would be 26, past the max of 19, so the fourth block
    // starts again at 5. The max itself is still used.
    for (int p = 1; p <= 4; ++p) {
        ASSERT_EQ(on.write("b", {{"P", p}}, line), 0);
        all += line;
    }
    EXPECT_EQ(all, "N5P1\r\nN12P2\r\nN19P3\r\nN5P4\r\n");
    // The same names are read into the same definition without "defined already", so each reading
    // starts afresh and does not add to the last one.
    ASSERT_EQ(mom::read_post_definition(words + "SEQUENCE N 5 7 19 OFF\n", def, &why), 0) << why;
    mom::BlockWriter off(def);
    ASSERT_EQ(off.write("b", {{"P", 3}}, line), 0);
    EXPECT_EQ(line, "P3\r\n");
    // Blocks written with the sequence off do not move it from its start.
    EXPECT_EQ(off.next_sequence(), 5);
    // A sequence number its address cannot write refuses the block.
    ASSERT_EQ(mom::read_post_definition("FORMAT W 3.0\nADDRESS N FORMAT W MAX 10\nADDRESS P FORMAT W\nBLOCK b P\n"
                                        "SEQUENCE N 10 5 100 ON\n",
                                        def, &why),
              0)
        << why;
    // The sequence may run to 100 but its address stops at 10. N10 is written, the next number 15
    // is out of N's range, and the whole block is refused, though P 2 alone would be fine.
    mom::BlockWriter bounded(def);
    ASSERT_EQ(bounded.write("b", {{"P", 1}}, line), 0);
    EXPECT_EQ(line, "N10 P1\n");
    EXPECT_EQ(bounded.write("b", {{"P", 2}}, line), POST_ERR_OUT_OF_RANGE);
    EXPECT_EQ(line, "");
    // The refused number is not used up, so the writer stays at 15.
    EXPECT_EQ(bounded.next_sequence(), 15);
}

TEST(MachineReader, ReadsPocketsWithTheirClauses) {
    // The clauses come in a different order in each pocket, and XFORM is given once with 12
    // numbers and once with 16. Pocket id 4 is used in both turrets, so an id is unique only
    // within its turret.
    const char* text =
        "HOLDING 3 GENERIC\nHOLDING 8 SPECIFIC\n"
        "TURRET 2 HOLDING 3\nTURRET 5 HOLDING 8\n"
        "POCKET 2 11 ANGLES 12.5 -30 7.25 DRIVEN\n"
        "POCKET 2 4 HOLDING 8 PRELOAD \"DRILL 6.8\" ROTATABLE XFORM 0 1 0 -1 0 0 0 0 1 10 20 30\n"
        "POCKET 5 4 XFORM 1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1\n";
    mom::Machine m;
    std::string why;
    ASSERT_EQ(mom::read_machine(text, m, &why), 0) << why;
    EXPECT_EQ(mom::turret_ids(m), (std::vector<int>{2, 5}));
    std::vector<int> ids;
    ASSERT_EQ(mom::turret_pocket_ids(m, 2, ids), 0);
    // Pockets keep the order of the text and are not sorted by id.
    EXPECT_EQ(ids, (std::vector<int>{11, 4}));

    const mom::Pocket* p = nullptr;
    ASSERT_EQ(mom::find_pocket(m, 2, 11, p), 0);
    EXPECT_EQ(p->holding_system, 3);  // the turret's
    EXPECT_EQ(p->angles, (std::array<double, 3>{12.5, -30, 7.25}));
    // A pocket without XFORM has the identity, even when it has ANGLES: the angles are stored
    // beside the transform and not worked into it.
    EXPECT_EQ(p->transform, mom::kIdentity4);
    EXPECT_TRUE(p->driven);
    EXPECT_FALSE(p->rotatable);
    EXPECT_EQ(p->preload, "");

    ASSERT_EQ(mom::find_pocket(m, 2, 4, p), 0);
    // The pocket's own HOLDING wins over the 3 of its turret.
    EXPECT_EQ(p->holding_system, 8);
    EXPECT_EQ(p->preload, "DRILL 6.8");
    EXPECT_TRUE(p->rotatable);
    EXPECT_FALSE(p->driven);
    // Of the 12 numbers the first nine fill three rows, each closed with a 0, and the last three
    // become the fourth row, closed with a 1. The translation 10 20 30 is therefore in row 3, not
    // in a column.
    const mom::Matrix4 turned{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}};
    EXPECT_EQ(p->transform, turned);

    ASSERT_EQ(mom::find_pocket(m, 5, 4, p), 0);  // the same id in another turret
    // Sixteen numbers are taken row by row as they stand, so the last four are the translation
    // row.
    EXPECT_EQ(p->transform[3], (std::array<double, 4>{4, 5, 6, 1}));
    EXPECT_EQ(p->holding_system, 8);

    bool generic = false;
    ASSERT_EQ(mom::holding_system_generic(m, 3, generic), 0);
    EXPECT_TRUE(generic);
    ASSERT_EQ(mom::holding_system_generic(m, 8, generic), 0);
    EXPECT_FALSE(generic);
}

TEST(MachineReader, QueriesRefuseUnknownIdsAndLeaveTheirResults) {
    mom::Machine m;
    std::string why;
    ASSERT_EQ(mom::read_machine(read_file(mom::sample_machine_file()), m, &why), 0) << why;
    EXPECT_EQ(mom::turret_ids(m), (std::vector<int>{1}));
    // The filler id shows that the list is replaced and not added to: 12 ids come back, not 13.
    std::vector<int> ids{99};
    ASSERT_EQ(mom::turret_pocket_ids(m, 1, ids), 0);
    EXPECT_EQ(ids.size(), 12u);
    EXPECT_EQ(ids.back(), 12);
    EXPECT_TRUE(mom::turret_valid(m, 1));
    EXPECT_FALSE(mom::turret_valid(m, 2));
    EXPECT_TRUE(mom::pocket_valid(m, 1, 12));
    EXPECT_FALSE(mom::pocket_valid(m, 1, 13));
    // Pocket 1 exists, but in turret 1; a pocket is valid only together with its turret.
    EXPECT_FALSE(mom::pocket_valid(m, 2, 1));

    const mom::Pocket* p = nullptr;
    ASSERT_EQ(mom::find_pocket(m, 1, 1, p), 0);
    EXPECT_EQ(p->preload, "END_MILL_D12");
    bool generic = false;
    ASSERT_EQ(mom::holding_system_generic(m, p->holding_system, generic), 0);
    EXPECT_TRUE(generic);
    ASSERT_EQ(mom::find_pocket(m, 1, 12, p), 0);
    ASSERT_EQ(mom::holding_system_generic(m, p->holding_system, generic), 0);
    EXPECT_FALSE(generic);

    // Unknown ids: the code, the result as it was.
    const mom::Pocket* kept = p;
    EXPECT_EQ(mom::find_pocket(m, 7, 1, p), POST_ERR_NO_TURRET);
    EXPECT_EQ(mom::find_pocket(m, 1, 13, p), POST_ERR_NO_POCKET);
    EXPECT_EQ(mom::find_pocket(m, 1, -1, p), POST_ERR_NO_POCKET);
    EXPECT_EQ(p, kept);
    ids = {42};
    EXPECT_EQ(mom::turret_pocket_ids(m, 7, ids), POST_ERR_NO_TURRET);
    EXPECT_EQ(ids, (std::vector<int>{42}));
    int holding = 42;
    EXPECT_EQ(mom::turret_holding_system(m, 7, holding), POST_ERR_NO_TURRET);
    EXPECT_EQ(holding, 42);
    ASSERT_EQ(mom::turret_holding_system(m, 1, holding), 0);
    EXPECT_EQ(holding, 1);
    // The last query left this false, so it is set to true to show a refusal that would clear it.
    generic = true;
    EXPECT_EQ(mom::holding_system_generic(m, 9, generic), POST_ERR_NO_HOLDING_SYSTEM);
    EXPECT_TRUE(generic);
}

TEST(MachineReader, RefusesWithTheLineAndWhy) {
    const std::string base = "HOLDING 1 GENERIC\nTURRET 1 HOLDING 1\n";
    // 2147483648 is one past the largest 32-bit int, and a bad id gets the same message as a bad
    // kind. XFORM takes exactly 12 or 16 numbers: 11 and 13 are refused for their count, while
    // with 17 the first 16 are taken and the last is read as an unknown clause.
    const RefusalCase cases[] = {
        {"HOLDING 1 GENERIC\nHOLDING 1 SPECIFIC", 2, "defined already"},
        {"HOLDING 1 LOOSE", 1, "GENERIC or SPECIFIC"},
        {"HOLDING -1 GENERIC", 1, "GENERIC or SPECIFIC"},
        {"HOLDING 2147483648 GENERIC", 1, "GENERIC or SPECIFIC"},
        {"TURRET 1 HOLDING 4", 1, "not defined above"},
        {"TURRET 1 4", 1, "HOLDING and an id"},
        {"HOLDING 1 GENERIC\nTURRET 1 HOLDING 1\nTURRET 1 HOLDING 1", 3, "defined already"},
        {"POCKET 1 1", 1, "turret 1 is not defined above"},
        {"HOLDING 1 GENERIC\nTURRET 1 HOLDING 1\nPOCKET 1 1\nPOCKET 1 1", 4, "already"},
        {"HOLDING 1 GENERIC\nTURRET 1 HOLDING 1\nPOCKET 1 1 HOLDING 2", 3, "not defined above"},
        {"HOLDING 1 GENERIC\nTURRET 1 HOLDING 1\nPOCKET 1 1 ANGLES 1 2", 3, "three numbers"},
        {"HOLDING 1 GENERIC\nTURRET 1 HOLDING 1\nPOCKET 1 1 ANGLES 1 2 inf", 3, "three numbers"},
        {"HOLDING 1 GENERIC\nTURRET 1 HOLDING 1\nPOCKET 1 1 XFORM 1 2 3 4 5 6 7 8 9 10 11", 3, "12 or 16"},
        {"HOLDING 1 GENERIC\nTURRET 1 HOLDING 1\nPOCKET 1 1 XFORM 1 2 3 4 5 6 7 8 9 10 11 12 13", 3, "12 or 16"},
        {"HOLDING 1 GENERIC\nTURRET 1 HOLDING 1\nPOCKET 1 1 XFORM 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", 3,
         "not known"},
        {"HOLDING 1 GENERIC\nTURRET 1 HOLDING 1\nPOCKET 1 1 DRIVEN DRIVEN", 3, "twice"},
        {"HOLDING 1 GENERIC\nTURRET 1 HOLDING 1\nPOCKET 1 1 PRELOAD TOOL", 3, "quoted tool name"},
        {"HOLDING 1 GENERIC\nTURRET 1 HOLDING 1\nPOCKET 1 1 PRELOAD \"\"", 3, "quoted tool name"},
        {"HOLDING 1 GENERIC\nTURRET 1 HOLDING 1\nPOCKET 1 1 SPINDLE", 3, "not known"},
        {"# a machine\nSPINDLE 1", 2, "not known"},
    };
    for (const RefusalCase& c : cases) {
        mom::Machine m;
        std::string why;
        EXPECT_EQ(mom::read_machine(c.text, m, &why), POST_ERR_BAD_MACHINE) << c.text;
        EXPECT_EQ(why.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << c.text << " -> " << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << " -> " << why;
        // Many rows have valid lines before the bad one, such as a turret already read, and none
        // of that may stay in the machine.
        EXPECT_EQ(m, mom::Machine{}) << c.text;
    }
    // At the limits: 16 turrets and 512 pockets are taken, one more is not.
    std::string text = "HOLDING 0 GENERIC\n";
    for (int t = 0; t < 16; ++t) text += "TURRET " + std::to_string(t) + " HOLDING 0\n";
    for (int p = 0; p < 512; ++p)
        text += "POCKET 15 " + std::to_string(p) + " PRELOAD \"" + std::string(63, 'T') + "\"\n";
    mom::Machine m;
    std::string why;
    ASSERT_EQ(mom::read_machine(text, m, &why), 0) << why;
    EXPECT_EQ(m.turrets.back().pockets.size(), 512u);
    // The base text is not changed, so each addition breaks one limit alone and the full message
    // can be compared.
    EXPECT_EQ(mom::read_machine(text + "TURRET 16 HOLDING 0\n", m, &why), POST_ERR_BAD_MACHINE);
    EXPECT_EQ(why, "line 530: too many turrets");
    EXPECT_EQ(mom::read_machine(text + "POCKET 15 512\n", m, &why), POST_ERR_BAD_MACHINE);
    EXPECT_EQ(why, "line 530: too many pockets in the turret");
    EXPECT_EQ(
        mom::read_machine("HOLDING 0 GENERIC\nTURRET 0 HOLDING 0\nPOCKET 0 0 PRELOAD \"" + std::string(64, 'T') + "\"",
                          m, &why),
        POST_ERR_BAD_MACHINE);
}

}  // namespace post_def_test
