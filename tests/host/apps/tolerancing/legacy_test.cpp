// Legacy tolerance symbols read by the upgrade: which texts are datum
// symbols, and the refusals of an upgrade step that change nothing.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "host/apps/annotation/text_annotations.h"
#include "host/apps/tolerancing/tolerance_legacy.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/tolerancing/holed_block.h"

namespace {

// Builds legacy tolerance symbols from marked-up text lines and feeds them to the upgrade calls.
// symbol() makes the annotation and record() wraps its tag in an upgrade record, which a test then
// spoils in one respect. The first test settles which texts count as datum symbols; the second
// depends on that distinction, because a record's datum flag has to agree with its symbol.
class LegacyUpgrade : public HoledBlockTest {
protected:
    // A tolerance symbol of the lines standing free (no leader).
    static unsigned int symbol(std::initializer_list<const char*> lines) {
        ANN_GDT_creation_data_t data;
        ANN_GDT_init_creation_defaults(&data);
        data.leader.present = 0;
        data.n_texts = static_cast<int>(lines.size());
        // The array is taken from SM_alloc, not from the stack, because ANN_GDT_free_data is left
        // to release it once the symbol exists.
        data.texts = static_cast<TEXT_p_t*>(SM_alloc(lines.size() * sizeof(TEXT_p_t)));
        int i = 0;
        for (const char* l : lines) data.texts[i++] = TEXT_create_string(l);
        data.origin[0] = 40, data.origin[1] = 30;
        unsigned int t = 0;
        ANN_GDT_create(&data, &t);
        ANN_GDT_free_data(&data);
        return t;
    }
    // Everything not set here stays zero, the dimension slot and the datum flag included. The
    // record as returned therefore suits a frame symbol; a datum symbol still needs its flag.
    static TOL_FEAT_upgrade_record_t record(unsigned int symbol) {
        TOL_FEAT_upgrade_record_t r{};
        r.values[0] = 0.04, r.values[1] = -0.01;
        r.options[0] = 3, r.options[1] = 2;
        r.symbol = symbol;
        return r;
    }
};

TEST_F(LegacyUpgrade, DatumSymbolsAreOneLineOfOneOrTwoLetters) {
    struct Case {
        std::initializer_list<const char*> lines;
        int datum;
    };
    // A datum symbol has one line with a single field of one or two capital letters. AB passes,
    // while ABC is too long, a is lower case, A and B in two fields are one field too many, and
    // two lines fail even though each alone would pass.
    const Case cases[] = {
        {{"<&70><+>A<+><&90>"}, 1},
        {{"<&70><+>AB<+><&90>"}, 1},
        {{"<&70><+>ABC<+><&90>"}, 0},
        {{"<&70><+>a<+><&90>"}, 0},
        {{"<&70><+>A<+>B<+><&90>"}, 0},
        {{"<&70><+>A<+><&90>", "<&70><+>B<+><&90>"}, 0},
        {{"<&70><+>FLATNESS<+>0.1<+><&90>"}, 0},
    };
    for (const Case& c : cases) {
        const unsigned int t = symbol(c.lines);
        EXPECT_EQ(TOL_FEAT_upgrade_is_gdt_datum(t), c.datum) << *c.lines.begin();
    }
    // A live object that is no symbol is answered with 0; only a dead tag raises an error.
    EXPECT_EQ(TOL_FEAT_upgrade_is_gdt_datum(hole_), 0);
    EXPECT_EQ(raised([] { TOL_FEAT_upgrade_is_gdt_datum(0); }), HOST_ERR_DEAD_TAG);
}

// Each refusal comes before anything is made: the feature pointer keeps its
// value and the part gains no object.
TEST_F(LegacyUpgrade, RefusedStepsChangeNothing) {
    const unsigned int datum = symbol({"<&70><+>A<+><&90>"});
    const unsigned int frame = symbol({"<&70><+>FLATNESS<+>0.1<+><&90>"});
    const unsigned int other_part = host::parts::create("other.prt");
    const int reserved = 5;
    struct Case {
        const char* what;
        TOL_FEAT_upgrade_record_t record;
        int option;
        const void* r3;
        unsigned int feature;
        int code;
    };
    // These start from a record for the frame, the datum, the hole's face or no symbol at all, and
    // the lines below add the one wrong entry where the symbol alone is not wrong enough.
    TOL_FEAT_upgrade_record_t both = record(frame), neither = record(0), flag = record(datum), mismatch = record(frame),
                              hole_slot = record(hole_), dim_slot = record(0);
    both.dimension = frame;
    flag.datum = 2;
    mismatch.datum = 1;
    dim_slot.dimension = frame;
    const Case cases[] = {
        {"both slots", both, 0, nullptr, 0, HOST_ERR_BAD_ARGUMENT},
        {"no slot", neither, 0, nullptr, 0, HOST_ERR_BAD_ARGUMENT},
        {"datum flag 2", flag, 0, nullptr, 0, HOST_ERR_BAD_ARGUMENT},
        {"datum flag of a frame", mismatch, 0, nullptr, 0, HOST_ERR_BAD_ARGUMENT},
        {"datum symbol without its flag", record(datum), 0, nullptr, 0, HOST_ERR_BAD_ARGUMENT},
        {"a face as symbol", hole_slot, 0, nullptr, 0, HOST_ERR_WRONG_CLASS},
        {"a symbol as dimension", dim_slot, 0, nullptr, 0, HOST_ERR_WRONG_CLASS},
        {"reserved argument", record(frame), 0, &reserved, 0, HOST_ERR_BAD_ARGUMENT},
        {"host option 3", record(frame), 3, nullptr, 0, HOST_ERR_BAD_ARGUMENT},
        {"feature of another part", record(frame), 0, nullptr, other_part, HOST_ERR_WRONG_CLASS},
        {"no faces for a new feature", record(frame), 0, nullptr, 0, TOL_ERR_BAD_FACES_FOR_EDIT},
    };
    // Taken after both symbols are made, so they are part of the expected count and any growth
    // comes from a refused step.
    const std::size_t live = host::objects::objects_of_part(part_).size();
    for (const Case& c : cases) {
        // The feature goes in and out through one pointer, so each case works on its own copy and
        // can compare it with the value passed in.
        unsigned int feature = c.feature;
        EXPECT_EQ(raised([&] { TOL_FEAT_upgrade_create(&c.record, c.option, nullptr, nullptr, c.r3, nullptr, &feature); }),
                  c.code)
            << c.what;
        EXPECT_EQ(feature, c.feature) << c.what;
        EXPECT_EQ(host::objects::objects_of_part(part_).size(), live) << c.what;
    }
    EXPECT_EQ(raised([&] { TOL_FEAT_upgrade_create(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr); }),
              HOST_ERR_NULL_ARGUMENT);
}

}  // namespace
