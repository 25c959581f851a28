// The parts' state and the creation settings under undo marks: looking at
// them, and changes that find nothing to do, record no before-image (each
// would copy the state of every part, after every mark); a real change
// records one and is rolled back exactly.
#include <functional>
#include <string>
#include <vector>

#include "host/base/model.h"
#include "host/base/services/objects.h"
#include "host/model/feature/undo.h"
#include "host/store/entities/defaults.h"
#include "part_test_util.h"

namespace {

int save(unsigned int part) {
    int components = 0, mode = 2, result = -1;
    base_save_part(&part, &components, &mode, &result);
    return result;
}

class PartStateJournal : public PartDirTest {
protected:
    // Seven parts, the first two listing a component; all saved but the last.
    void SetUp() override {
        PartDirTest::SetUp();
        for (int i = 0; i < 7; ++i) parts_.push_back(host::parts::create(path("p" + std::to_string(i) + ".prt")));
        host::parts::add_component(parts_[0], "p2.prt");
        host::parts::add_component(parts_[1], "p3.prt");
        for (int i = 0; i < 6; ++i) ASSERT_EQ(save(parts_[i]), 0);
        ASSERT_EQ(PART_ask_modified(parts_[6]), 1);
        ASSERT_EQ(PART_ask_modified(parts_[0]), 0);
    }
    std::vector<unsigned> parts_;
};

TEST_F(PartStateJournal, LooksAndChangesWithNothingToDoRecordNothingAfterAMark) {
    const unsigned modified = parts_[6], saved = parts_[0];
    const std::vector<std::pair<const char*, std::function<void()>>> looks = {
        {"modified flag", [&] { EXPECT_EQ(PART_ask_modified(saved), 0); }},
        {"units", [&] { EXPECT_EQ(PART_ask_units(saved), PART_UNITS_MM); }},
        {"displayed and work part", [&] { EXPECT_EQ(host::parts::display_part(), host::parts::work_part()); }},
        {"loaded parts", [&] { EXPECT_EQ(host::parts::loaded_parts().size(), 7u); }},
        {"part count", [&] { EXPECT_EQ(PART_ask_num_parts(), 7); }},
        {"context", [&] { EXPECT_EQ(CONTEXT_ask_work_part(), host::parts::work_part()); }},
        {"loaded by name", [&] { EXPECT_EQ(PART_is_part_loaded(path("p4.prt").c_str()), 1); }},
        {"marked again", [&] { host::parts::mark_modified(modified); }},
        {"component listed again", [&] { host::parts::add_component(saved, "p2.prt"); }},
        {"component not listed", [&] { host::parts::remove_component(saved, "p5.prt"); }},
        {"settings of a new line", [&] { (void)host::defaults::for_new_object(saved, 3, 0); }},
        {"object in a modified part",
         [&] { (void)host::objects::create({OM_CLASS_RM_ENTITY, 3, 0, modified, ""}); }},
    };
    int st = 0;
    for (const auto& [what, look] : looks) {
        const unsigned mark = UNDO_JQ_set_mark(UNDO_INVISIBLE, nullptr, &st);
        ASSERT_EQ(st, 0);
        const std::size_t before = host::journal::records();
        look();
        // An object made records its own creation, and nothing of the parts.
        const std::size_t own = std::string(what) == "object in a modified part" ? 1 : 0;
        EXPECT_LE(host::journal::records(), before + own) << what;
        ASSERT_EQ(UNDO_JQ_delete_mark(mark, nullptr), 0);
    }
    EXPECT_EQ(PART_ask_modified(saved), 0);
}

// The refusing side: a change records the parts' state once per mark, and
// the undo takes it back exactly.
TEST_F(PartStateJournal, RealChangesAreRecordedOnceAndRolledBack) {
    const unsigned saved = parts_[0], other = parts_[1];
    int st = 0;
    const unsigned mark = UNDO_JQ_set_mark(UNDO_VISIBLE, "edit", &st);
    ASSERT_EQ(st, 0);
    const std::size_t before = host::journal::records();
    host::parts::mark_modified(saved);
    EXPECT_EQ(host::journal::records(), before + 1);
    host::parts::remove_component(saved, "p2.prt");
    host::parts::add_component(other, "p4.prt");
    EXPECT_EQ(host::journal::records(), before + 1);  // the same state, recorded once for the mark
    EXPECT_EQ(PART_ask_modified(saved), 1);
    EXPECT_EQ(PART_ask_modified(other), 1);
    EXPECT_EQ(host::parts::state(saved)->components, std::vector<std::string>{});
    EXPECT_EQ(host::parts::state(other)->components, (std::vector<std::string>{"p3.prt", "p4.prt"}));

    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(PART_ask_modified(saved), 0);
    EXPECT_EQ(PART_ask_modified(other), 0);
    EXPECT_EQ(host::parts::state(saved)->components, std::vector<std::string>{"p2.prt"});
    EXPECT_EQ(host::parts::state(other)->components, std::vector<std::string>{"p3.prt"});
}

}  // namespace
