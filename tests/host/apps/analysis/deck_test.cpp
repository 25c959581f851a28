// Solver decks in the host: a deck model written in either format reads
// back into the same model, the ANSYS deck's lines per node and element,
// the NASTRAN deck's fixed fields, and the lines the readers refuse.
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/apps/analysis/sf_deck.h"
#include "host/apps/analysis/sf_export.h"
#include "host/platform/cfi/cfi.h"
#include "host/base/services/error.h"
#include "host/control/control.h"

namespace sf_deck_test {

namespace ha = host::analysis;
using ha::DeckElementKind;
using ha::DeckFormat;

// A model with every part the writers know: tetrahedra of 4 and 10
// nodes, a triangle and a quadrilateral shell, two materials, two cases
// with fixings, an enforced displacement, forces and temperature loads.
// The values have many digits, so that a field that cuts them shows.
ha::DeckModel statics_model() {
    // Node 14 is the highest one an element uses, so the 14 nodes leave no reference open. Node 1
    // is (1/3, 11.8, -0.004125), the values the fixed-field test looks for.
    ha::DeckModel m;
    m.job = "bracket_run";
    m.language = "NASTRAN/Linear Statics Plus";
    m.analysis = ha::DeckAnalysis::statics;
    for (int i = 1; i <= 14; ++i)
        m.nodes.push_back(ha::DeckNode{i, {i / 3.0, 12.5 - 0.7 * i, -4.125e-3 * i * i}});
    // In order: id, Young's modulus, Poisson's ratio, density and conductivity. The second
    // material has zero conductivity, so a zero must survive the round trip too.
    m.materials = {ha::DeckMaterial{1, 210000.0, 0.29, 7.85e-9, 0.0432}, ha::DeckMaterial{2, 71000.0, 0.33, 2.7e-9, 0}};
    m.shells = {ha::DeckShell{1, 2, 1.75}};
    // One element of each kind. The solids use material 1 and no property; the shells use material
    // 2 and property 1, the entry in `shells`.
    m.elements = {
        ha::DeckElement{1, DeckElementKind::tet4, {1, 2, 3, 4}, 1, 0},
        ha::DeckElement{2, DeckElementKind::tet10, {1, 2, 3, 5, 6, 7, 8, 9, 10, 11}, 1, 0},
        ha::DeckElement{3, DeckElementKind::tri3, {12, 13, 14}, 2, 1},
        ha::DeckElement{4, DeckElementKind::quad4, {11, 12, 13, 14}, 2, 1},
    };
    // The first name holds a comma, which is also the field separator of the ANSYS lines, so a
    // reader that splits the name would show here.
    m.cases = {ha::DeckCase{1, "Bolt load, case A"}, ha::DeckCase{2, "thermal"}};
    // `fixed` is a bit mask whose bit k goes with value[k]. 0x3f sets bits 0 to 5, all held at
    // zero.
    ha::DeckConstraint fixed{1, 1, 0x3f, {}};
    // 0x5 is bits 0 and 2, so value[0] and value[2] below are the enforced displacements and
    // component 1 stays free.
    ha::DeckConstraint pushed{1, 2, 0x5, {}};
    pushed.value[0] = -0.0125;
    pushed.value[2] = 0.375;
    m.constraints = {fixed, pushed, ha::DeckConstraint{2, 1, 0x7, {}}};
    // -3/7 has no finite decimal form, so cutting its digits shows in the comparison.
    m.forces = {ha::DeckForce{1, 7, {12.5, -3.0 / 7.0, 0}}, ha::DeckForce{1, 9, {0, 0, -1234.5678}}};
    m.temperatures = {ha::DeckNodalValue{2, 5, 373.15}, ha::DeckNodalValue{2, 6, 293.15 + 1.0 / 3.0}};
    return m;
}

// A steady heat model: temperatures held on two nodes, heat put in on one.
ha::DeckModel heat_model() {
    ha::DeckModel m;
    m.job = "plate_heat";
    // The language is plain data to the writers: this model also goes through the NASTRAN format,
    // and the text must come back unchanged.
    m.language = "ANSYS/Steady State Heat Transfer";
    m.analysis = ha::DeckAnalysis::heat;
    for (int i = 1; i <= 5; ++i) m.nodes.push_back(ha::DeckNode{i, {25.0 * i, 0.1 * i, 1.0 / i}});
    m.materials = {ha::DeckMaterial{1, 200000.0, 0.3, 7.85e-9, 0.0519}};
    // The two tetrahedra share nodes 2, 3 and 4, and the held temperatures sit on the two nodes
    // that are not shared, 1 and 5.
    m.elements = {ha::DeckElement{1, DeckElementKind::tet4, {1, 2, 3, 4}, 1, 0},
                  ha::DeckElement{2, DeckElementKind::tet4, {2, 3, 4, 5}, 1, 0}};
    m.cases = {ha::DeckCase{1, "hot face"}};
    // Bit 6 marks the temperature, held at value[6]; the mechanical bits 0 to 5 stay clear in a
    // heat model.
    ha::DeckConstraint hot{1, 1, 1u << 6, {}};
    hot.value[6] = 100.0;
    ha::DeckConstraint cold{1, 5, 1u << 6, {}};
    cold.value[6] = -12.75;
    m.constraints = {hot, cold};
    m.heat_loads = {ha::DeckNodalValue{1, 3, 0.0421875}};
    return m;
}

// Equal within `rel` of each value (0: exactly).
void expect_same(const ha::DeckModel& a, const ha::DeckModel& b, double rel) {
    // The tolerance scales with the larger magnitude: at 1e-11, a modulus of 210000 may differ by
    // 2.1e-6. A zero has to come back as exactly zero, since the difference would otherwise be the
    // whole magnitude.
    auto near = [rel](double x, double y) { return x == y || std::abs(x - y) <= rel * std::max(std::abs(x), std::abs(y)); };
    EXPECT_EQ(a.job, b.job);
    EXPECT_EQ(a.language, b.language);
    EXPECT_EQ(a.analysis, b.analysis);
    // The size checks are fatal because the loops index both models. A fatal failure leaves only
    // this function; the calling test goes on.
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (size_t i = 0; i < a.nodes.size(); ++i) {
        EXPECT_EQ(a.nodes[i].id, b.nodes[i].id);
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(near(a.nodes[i].x[k], b.nodes[i].x[k])) << "node " << i << " " << k;
    }
    ASSERT_EQ(a.elements.size(), b.elements.size());
    for (size_t i = 0; i < a.elements.size(); ++i) {
        EXPECT_EQ(a.elements[i].id, b.elements[i].id);
        EXPECT_EQ(a.elements[i].kind, b.elements[i].kind);
        // Compares the order of the nodes as well as the set, since the order tells corners from
        // midside nodes.
        EXPECT_EQ(a.elements[i].nodes, b.elements[i].nodes);
        EXPECT_EQ(a.elements[i].material, b.elements[i].material);
        EXPECT_EQ(a.elements[i].property, b.elements[i].property);
    }
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (size_t i = 0; i < a.materials.size(); ++i) {
        EXPECT_EQ(a.materials[i].id, b.materials[i].id);
        EXPECT_TRUE(near(a.materials[i].young, b.materials[i].young));
        EXPECT_TRUE(near(a.materials[i].poisson, b.materials[i].poisson));
        EXPECT_TRUE(near(a.materials[i].density, b.materials[i].density));
        EXPECT_TRUE(near(a.materials[i].conductivity, b.materials[i].conductivity));
    }
    ASSERT_EQ(a.shells.size(), b.shells.size());
    for (size_t i = 0; i < a.shells.size(); ++i) {
        EXPECT_EQ(a.shells[i].id, b.shells[i].id);
        EXPECT_EQ(a.shells[i].material, b.shells[i].material);
        EXPECT_TRUE(near(a.shells[i].thickness, b.shells[i].thickness));
    }
    ASSERT_EQ(a.cases.size(), b.cases.size());
    for (size_t i = 0; i < a.cases.size(); ++i) {
        EXPECT_EQ(a.cases[i].id, b.cases[i].id);
        EXPECT_EQ(a.cases[i].name, b.cases[i].name);
    }
    ASSERT_EQ(a.constraints.size(), b.constraints.size());
    for (size_t i = 0; i < a.constraints.size(); ++i) {
        EXPECT_EQ(a.constraints[i].case_id, b.constraints[i].case_id);
        EXPECT_EQ(a.constraints[i].node, b.constraints[i].node);
        EXPECT_EQ(a.constraints[i].fixed, b.constraints[i].fixed);
        // All seven components are compared, the ones that are not fixed included, so a reader
        // must leave those at zero.
        for (int k = 0; k < 7; ++k) EXPECT_TRUE(near(a.constraints[i].value[k], b.constraints[i].value[k]));
    }
    ASSERT_EQ(a.forces.size(), b.forces.size());
    for (size_t i = 0; i < a.forces.size(); ++i) {
        EXPECT_EQ(a.forces[i].case_id, b.forces[i].case_id);
        EXPECT_EQ(a.forces[i].node, b.forces[i].node);
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(near(a.forces[i].force[k], b.forces[i].force[k]));
    }
    // Shared by the two lists of nodal values. It returns nothing, as a fatal assertion inside a
    // lambda requires.
    auto same_values = [&](const std::vector<ha::DeckNodalValue>& x, const std::vector<ha::DeckNodalValue>& y) {
        ASSERT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i) {
            EXPECT_EQ(x[i].case_id, y[i].case_id);
            EXPECT_EQ(x[i].node, y[i].node);
            EXPECT_TRUE(near(x[i].value, y[i].value));
        }
    };
    same_values(a.heat_loads, b.heat_loads);
    same_values(a.temperatures, b.temperatures);
}

// Splits at newlines and drops them, so the sizes and columns checked by the tests are those of
// the text alone.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Written and read back: ANSYS keeps 17 digits (exact); NASTRAN's large
// fields keep at least 11 (these values come back within 1e-11).
TEST(SfDeck, WriteThenReadGivesTheSameModel) {
    // Both models go through both formats, so each writer has to handle statics and heat.
    for (const ha::DeckModel& model : {statics_model(), heat_model()}) {
        SCOPED_TRACE(model.job);
        ha::DeckModel back;
        const std::string ansys = ha::write_deck(model, DeckFormat::ansys);
        // raised_code is empty when the callback raises nothing. Reading assigns `back` as a
        // whole, so the NASTRAN pass keeps nothing from the ANSYS one.
        ASSERT_FALSE(host::control::raised_code([&] { back = ha::read_deck(ansys, DeckFormat::ansys); }));
        expect_same(model, back, 0);
        const std::string nastran = ha::write_deck(model, DeckFormat::nastran);
        ASSERT_FALSE(host::control::raised_code([&] { back = ha::read_deck(nastran, DeckFormat::nastran); }));
        expect_same(model, back, 1e-11);
    }
}

TEST(SfDeck, AnsysDeckHasOneNLinePerNodeAndOneELinePerElement) {
    const ha::DeckModel model = statics_model();
    int n = 0, e = 0, emore = 0;
    for (const std::string& l : lines_of(ha::write_deck(model, DeckFormat::ansys))) {
        // rfind at position 0 tests for a prefix. The comma is part of it, so "E," counts neither
        // ET nor EMORE lines.
        n += l.rfind("N,", 0) == 0;
        e += l.rfind("E,", 0) == 0;
        emore += l.rfind("EMORE,", 0) == 0;
    }
    EXPECT_EQ(n, 14);
    EXPECT_EQ(e, 4);
    EXPECT_EQ(emore, 1);  // the two nodes of the 10-node tetrahedron past 8
}

// Fixed fields: no line past 80 columns; a GRID* holds its id and the
// first two coordinates in 16-column fields from column 9 and the third
// on its "*" continuation; a CTETRA of 10 nodes carries 6 on its first
// line in 8-column fields.
TEST(SfDeck, NastranDeckIsInFixedFields) {
    const ha::DeckModel model = statics_model();
    const std::vector<std::string> lines = lines_of(ha::write_deck(model, DeckFormat::nastran));
    bool grid = false, tet10 = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 80u) << lines[i];
        // Only the first GRID* is examined, expected to be node 1. Offset 8 is column 9 and holds
        // the id; x starts at offset 40 and y at 56. The field at offset 24 is not checked.
        if (!grid && lines[i].rfind("GRID*", 0) == 0) {
            grid = true;
            EXPECT_EQ(std::stoi(lines[i].substr(8, 16)), 1);
            EXPECT_NEAR(std::stod(lines[i].substr(40, 16)), 1 / 3.0, 1e-14);
            EXPECT_NEAR(std::stod(lines[i].substr(56, 16)), 11.8, 1e-14);
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(lines[i + 1].substr(0, 8), "*       ");
            EXPECT_NEAR(std::stod(lines[i + 1].substr(8, 16)), -4.125e-3, 1e-17);
        }
        // The id is parsed only after the name matches, since stoi throws on text that is no
        // number. Element 2 is the 10-node one.
        if (lines[i].rfind("CTETRA", 0) == 0 && std::stoi(lines[i].substr(8, 8)) == 2) {
            tet10 = true;
            // Name, id and property take 24 columns, so node k starts at offset 24 + 8 (k - 1) and
            // the sixth at 64. The element lists 1, 2, 3, 5, 6, 7, so it reads 7, and the seventh
            // node, 8, opens the continuation.
            EXPECT_EQ(std::stoi(lines[i].substr(64, 8)), 7);  // the sixth node
            ASSERT_LT(i + 1, lines.size());
            EXPECT_EQ(lines[i + 1].substr(0, 8), std::string(8, ' '));
            EXPECT_EQ(std::stoi(lines[i + 1].substr(8, 8)), 8);
        }
    }
    // Without these two flags, a deck lacking the cards would pass with nothing checked.
    EXPECT_TRUE(grid);
    EXPECT_TRUE(tet10);
}

// Values far from 1 keep their digits in a 16-column field.
TEST(SfDeck, NastranRealsKeepTheirDigitsAtTheLimits) {
    ha::DeckModel model = heat_model();
    // Written in full, the last value takes 19 characters, more than the 16 columns of a field, so
    // the writer has to round it.
    const double values[] = {6.02214076e23, -1.602176634e-19, 123456789.0123, -9.87654321098e-300};
    for (size_t i = 0; i < 4; ++i) model.nodes[i].x[0] = values[i];
    ha::DeckModel back;
    ASSERT_FALSE(host::control::raised_code(
        [&] { back = ha::read_deck(ha::write_deck(model, DeckFormat::nastran), DeckFormat::nastran); }));
    // The ratio makes the tolerance relative. An absolute one would accept zero in place of the
    // values near 1e-19 and 1e-300.
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(back.nodes[i].x[0] / values[i], 1.0, 1e-10) << values[i];
}

struct BadDeck {
    DeckFormat format;
    // Points into the strings built in the test, which therefore have to outlive the table.
    const char* text;
    int code;
    int line;  // the line the message names (0: none asked)
};

TEST(SfDeck, ReadersRefuseWhatTheyDoNotTakeNamingTheLine) {
    const char* const ansys_head = "/PREP7\nET,1,TET4\nMP,EX,1,200000\n";
    // The element names node 9 while only nodes 1 to 4 exist, which is a bad reference and not a
    // malformed line.
    const std::string a1 = std::string(ansys_head) + "N,1,0,0,0\nN,2,1,0,0\nN,3,0,1,0\nN,4,0,0,1\nTYPE,1\nMAT,1\nE,1,2,3,9\n";
    const std::string a2 = std::string(ansys_head) + "N,1,0,zero,0\n";
    const std::string a3 = std::string(ansys_head) + "KEYOPT,1,2,3\n";
    const std::string a4 = std::string(ansys_head) + "FINISH\n/SOLU\nD,1,UX,0\n";
    const std::string n_head = "SOL 101\nCEND\nBEGIN BULK\n";
    // The accepted deck that two others vary: n3 drops its ENDDATA and n6 spoils one number with a
    // trailing x.
    const std::string n1 = n_head + "GRID*   1                               1.5             2.5\n*       3.5\nENDDATA\n";
    const std::string n2 = n_head + "GRID,1,,1.,2.,3.\nENDDATA\n";
    const std::string n3 = n_head + "GRID*   1                               1.5             2.5\n*       3.5\n";
    const std::string n4 = n_head + "PSOLID  1       1\nCTETRA  1       1       1       2       3\nENDDATA\n";
    const std::string n5 = "SOL 101\nBEGIN BULK\nENDDATA\n";
    const std::string n6 = n_head + "GRID*   1                               1.5             2.5x\n*       3.5\nENDDATA\n";
    const BadDeck cases[] = {
        {DeckFormat::ansys, a1.c_str(), SF_DECK_ERR_BAD_REFERENCE, 0},
        {DeckFormat::ansys, a2.c_str(), SF_DECK_ERR_BAD_LINE, 4},
        {DeckFormat::ansys, a3.c_str(), SF_DECK_ERR_BAD_LINE, 4},
        {DeckFormat::ansys, a4.c_str(), SF_DECK_ERR_BAD_LINE, 6},
        {DeckFormat::ansys, "", 0, 0},
        {DeckFormat::nastran, n1.c_str(), 0, 0},
        {DeckFormat::nastran, n2.c_str(), SF_DECK_ERR_BAD_LINE, 4},
        {DeckFormat::nastran, n3.c_str(), SF_DECK_ERR_BAD_LINE, 0},
        {DeckFormat::nastran, n4.c_str(), SF_DECK_ERR_BAD_LINE, 5},
        {DeckFormat::nastran, n5.c_str(), SF_DECK_ERR_BAD_LINE, 2},
        {DeckFormat::nastran, n6.c_str(), SF_DECK_ERR_BAD_LINE, 4},
    };
    for (const BadDeck& c : cases) {
        SCOPED_TRACE(c.text);
        // No error counts as 0, so the accepted decks, the empty ANSYS text among them, run
        // through the same comparison as the refused ones.
        EXPECT_EQ(host::control::raised_code([&] { (void)ha::read_deck(c.text, c.format); }).value_or(0), c.code);
        if (c.line > 0) {
            char file[ERROR_LAST_FILE_SIZE], message[ERROR_LAST_MESSAGE_SIZE];
            int line = 0;
            ERROR_ask_last_error(file, &line, message);
            EXPECT_NE(std::strstr(message, ("line " + std::to_string(c.line) + ":").c_str()), nullptr) << message;
        }
    }
}

// The file-name service's components, each selector, and its refusals.
TEST(SfDeck, FileSpecComponentsBySelector) {
    struct Row {
        const char* spec;
        int selector;
        const char* part;
        int status;
    };
    // Selectors 1 to 4 give the directory, the name without extension, the extension and the full
    // file name. The extension starts at the last dot, so relative.name.dat yields relative.name.
    // Selectors 0 and 5 lie just outside the range.
    const Row rows[] = {
        {"/work/parts/bracket_v2.prt", 1, "/work/parts", 0},
        {"/work/parts/bracket_v2.prt", 2, "bracket_v2", 0},
        {"/work/parts/bracket_v2.prt", 3, "prt", 0},
        {"/work/parts/bracket_v2.prt", 4, "bracket_v2.prt", 0},
        {"relative.name.dat", 2, "relative.name", 0},
        {"noext", 3, "", 0},
        {"/work/parts/bracket_v2.prt", 0, "", CFI_ERR_BAD_SPEC},
        {"/work/parts/bracket_v2.prt", 5, "", CFI_ERR_BAD_SPEC},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.spec) + " " + std::to_string(r.selector));
        char out[FM1831_SIZE];
        // Filled with x so that the string comparison passes only if the call writes the
        // terminator itself, also for an empty part.
        std::memset(out, 'x', sizeof out);
        int selector = r.selector, length = -1, status = -1;
        // A bad selector is reported through `status`, with an empty part and length 0, and not by
        // raising an error.
        ASSERT_FALSE(host::control::raised_code([&] { fm1831_(r.spec, &selector, out, &length, &status); }));
        EXPECT_EQ(status, r.status);
        EXPECT_STREQ(out, r.part);
        EXPECT_EQ(length, static_cast<int>(std::strlen(r.part)));
    }
}

// The working directory read and set back; a directory that does not
// exist is refused and the directory stays.
TEST(SfDeck, WorkingDirectoryIsReadAndSet) {
    char before[SF_EXPORT_WORK_DIR_BYTES] = {0}, now[SF_EXPORT_WORK_DIR_BYTES] = {0};
    // Kept so that the end of the test can restore the directory for the tests that follow.
    ASSERT_FALSE(host::control::raised_code([&] { SFNAS_get_current_work_dir(before); }));
    EXPECT_EQ(host::control::raised_code([] { SFNAS_set_current_work_dir("/no/such/directory/here"); }).value_or(0),
              SF_EXPORT_ERR_WORK_DIR);
    ASSERT_FALSE(host::control::raised_code([] { SFNAS_set_current_work_dir("/"); }));
    ASSERT_FALSE(host::control::raised_code([&] { SFNAS_get_current_work_dir(now); }));
    EXPECT_STREQ(now, "/");
    ASSERT_FALSE(host::control::raised_code([&] { SFNAS_set_current_work_dir(before); }));
    ASSERT_FALSE(host::control::raised_code([&] { SFNAS_get_current_work_dir(now); }));
    EXPECT_STREQ(now, before);
}

}  // namespace sf_deck_test
