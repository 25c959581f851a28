// The object store, classes, handles, entity queries and model snapshots.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "tests/host/host_test.h"

namespace hc = host::control;
namespace ho = host::objects;

namespace {

using Objects = HostTest;

// Turns a string that the host allocated into a std::string and frees the host's block, so callers
// can compare it without leaking. The argument must not be null, since std::string cannot be built
// from a null pointer.
std::string take(char* s) {
    std::string out = s;
    SM_free(s);
    return out;
}

TEST_F(Objects, FixtureAnswersTypesClassesAndParts) {
    // Each brace describes one object as type, subtype and name, with the later fields optional.
    // The second, {6, 2, "ELLIPSE"}, becomes f.objects[1] and is the one queried below.
    auto f = hc::make_part("/parts/a.prt", {{3}, {6, 2, "ELLIPSE"}, {70, 0}});
    ASSERT_EQ(f.objects.size(), 3u);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(f.objects[1], &type, &subtype);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(subtype, 2);
    EXPECT_EQ(RM_ask_entity_type(f.objects[2]), 70);
    EXPECT_EQ(OM_ask_class(f.part), OM_CLASS_PART);
    EXPECT_EQ(ho::objects_of_part(f.part), f.objects);
    EXPECT_EQ(ho::find(f.objects[1])->name, "ELLIPSE");
    EXPECT_EQ(TAG_ask_pointer_of_tag(f.objects[0]), ho::find(f.objects[0]));

    ho::destroy(f.part);  // the part takes its objects with it
    for (auto t : f.objects) EXPECT_EQ(TAG_ask_pointer_of_tag(t), nullptr);
    EXPECT_TRUE(ho::live_objects().empty());
}

TEST_F(Objects, ClassTreeAndTagClassCheck) {
    OM_class_t curve = ho::register_class("TEST_curve_c", OM_CLASS_RM_ENTITY);
    OM_class_t arc = ho::register_class("TEST_arc_c", curve);
    // Registering a known name under the same parent gives back the existing class, not a second
    // one.
    EXPECT_EQ(ho::register_class("TEST_arc_c", curve), arc);
    EXPECT_EQ(OM_ask_class_of_name("TEST_arc_c"), arc);
    EXPECT_EQ(OM_ask_class_of_name("RM_entity_c"), OM_CLASS_RM_ENTITY);
    // An unknown name answers 0 and raises nothing, unlike a null name.
    EXPECT_EQ(OM_ask_class_of_name("nothing_c"), 0);
    EXPECT_TRUE(OM_is_subclass(arc, OM_CLASS_RM_ENTITY));
    // A class counts as its own subclass, but the relation does not run from parent to child, as
    // the next check shows.
    EXPECT_TRUE(OM_is_subclass(arc, arc));
    EXPECT_FALSE(OM_is_subclass(curve, arc));
    EXPECT_FALSE(OM_is_subclass(OM_CLASS_PART, OM_CLASS_RM_ENTITY));

    // The object is of the derived class, so a check against the curve class passes: arc descends
    // from curve.
    auto t = ho::create({arc, 5});
    EXPECT_EQ(hc::raised_code([&] { OM_check_tag_class("kx_curve", 10, t, curve); }), std::nullopt);
    int id = host::arm_library_frame();
    try {
        // Called directly, not through raised_code, because that gives only the code and the test
        // also needs the module, line and text. The module and line are the caller's own arguments
        // passed back, and the text names the object's actual class.
        OM_check_tag_class("kx_curve", 99, t, OM_CLASS_FEATURE);
        ADD_FAILURE();
    } catch (const host::HostError& e) {
        EXPECT_EQ(e.code(), HOST_ERR_WRONG_CLASS);
        EXPECT_EQ(e.module(), "kx_curve");
        EXPECT_EQ(e.line(), 99);
        EXPECT_NE(e.text().find("TEST_arc_c"), std::string::npos);
    }
    (void)id;
    // A tag of no object is reported as dead before its class matters. The value 999 works here
    // because this test makes only one object.
    EXPECT_EQ(hc::raised_code([&] { OM_check_tag_class("kx_curve", 11, 999, curve); }), HOST_ERR_DEAD_TAG);
}

TEST_F(Objects, HandlesRoundTrip) {
    EXPECT_EQ(TAG_ask_dm_of_name("NF"), 1);
    EXPECT_EQ(TAG_ask_dm_of_name("PD"), 2);
    // Room for a name of two letters and its terminator. The filler shows that the call writes
    // both.
    char name[4] = "zzz";
    TAG_ask_name_of_dm(2, name);
    EXPECT_STREQ(name, "PD");

    // A handle is the two-letter name, the file, then two numbers of eight hex digits, each after
    // a '#': 0x2a becomes 0000002a. The file name holds a '#' of its own, so taking a handle apart
    // must find the separators from the end, not from the first '#'.
    std::string h = take(TAG_compose_handle(1, "/dir/x#y.prt", 0x2a, 7));
    EXPECT_EQ(h, "NF/dir/x#y.prt#0000002a#00000007");
    unsigned char dm = 0;
    char* file = nullptr;
    unsigned sub = 0, version = 0;
    TAG_decompose_handle(h.c_str(), &dm, &file, &sub, &version);
    EXPECT_EQ(dm, 1);
    // The file name comes back as a block the caller owns, and take frees it.
    EXPECT_EQ(take(file), "/dir/x#y.prt");
    EXPECT_EQ(sub, 0x2au);
    EXPECT_EQ(version, 7u);

    auto f = hc::make_part("/parts/b.prt", {{3}, {5}});
    auto loose = ho::create({OM_CLASS_RM_ENTITY, 2});
    // Covers a part, objects inside a part and an object that belongs to none. Each must come back
    // from its handle as the same tag.
    for (auto t : {f.part, f.objects[0], f.objects[1], loose}) {
        std::string handle = take(TAG_ask_handle_of_tag(t));
        EXPECT_EQ(TAG_ask_tag_of_handle_tol(handle.c_str()), t) << handle;
    }
    // The handle has to be made while the object lives, since asking for the handle of a dead tag
    // raises. Resolving a well-formed handle whose object is gone answers 0 instead.
    std::string gone = take(TAG_ask_handle_of_tag(f.objects[1]));
    ho::destroy(f.objects[1]);
    EXPECT_EQ(TAG_ask_tag_of_handle_tol(gone.c_str()), 0u);
    EXPECT_EQ(RM_ask_new_tag_of_entity(ho::find(loose)->eid), loose);
    EXPECT_EQ(RM_ask_new_tag_of_entity(999999), 0u);
}

// Parts saved in different sessions may share entity ids when opened
// together: the id names the work part's object, else the first one made.
TEST_F(Objects, EntityIdSharedByTwoPartsNamesTheWorkPartsObject) {
    const unsigned int a = host::parts::create("/parts/a.prt");
    const unsigned int b = host::parts::create("/parts/b.prt");
    const unsigned int in_a = ho::create({OM_CLASS_RM_ENTITY, 3, 0, a});
    const std::uint32_t eid = ho::find(in_a)->eid;
    // Forces the id already used in the first part onto an object of the second, which ordinary
    // creation is not asked to do.
    const unsigned int in_b = ho::create_with_eid({OM_CLASS_RM_ENTITY, 5, 0, b}, eid);
    struct Case {
        unsigned int work;
        unsigned int expected;
    };
    // With b as work part the id names in_b, with a it names in_a, and with no work part (0) it
    // falls to in_a, the first made.
    for (const Case& c : {Case{b, in_b}, Case{a, in_a}, Case{0, in_a}}) {
        host::parts::set_work_part(c.work);
        EXPECT_EQ(RM_ask_new_tag_of_entity(eid), c.expected) << "work part " << c.work;
    }
    // The work part stays b, but after the destroy it has no object of this id, so the lookup
    // falls back to the one in the other part.
    host::parts::set_work_part(b);
    ho::destroy(in_b);
    EXPECT_EQ(RM_ask_new_tag_of_entity(eid), in_a);  // none left in the work part
}

// An address is looked up among the store's pages without being read: the
// live objects answer themselves, on the first page and past it; a dead
// object, an address inside an object and a block of no object answer
// null.
TEST_F(Objects, AddressesAreFoundWithoutReadingThem) {
    auto f = hc::make_part("/addresses.prt", {{3}});
    std::vector<unsigned int> made;
    // Enough objects to go past the store's first page, so that the front, the middle and the back
    // of the list test different places.
    for (int i = 0; i < 1100; ++i) made.push_back(ho::create({OM_CLASS_RM_ENTITY, 3, 0, f.part}));
    for (unsigned int t : {made.front(), made[700], made.back()}) {
        const ho::Object* o = ho::find(t);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(ho::find_address(o), o) << t;
        // Only the exact start of an object counts. Four bytes further on is still inside the
        // store but names nothing.
        EXPECT_EQ(ho::find_address(reinterpret_cast<const char*>(o) + 4), nullptr) << t;
    }
    const ho::Object* last = ho::find(made.back());
    // The address is taken before the destroy because find could not give it afterwards. From then
    // on it is only passed as a value and must not be dereferenced.
    const ho::Object* dead = ho::find(made[900]);
    ho::destroy(made[900]);
    EXPECT_EQ(ho::find_address(dead), nullptr);
    // The block is filled with a live object's tag, so a lookup that trusted the contents of
    // memory could take it for an object. It lies outside the store, so the answer is null.
    const std::uint64_t stray[8] = {made[3], made[3], made[3], made[3]};
    EXPECT_EQ(ho::find_address(stray), nullptr);
    EXPECT_EQ(ho::find_address(nullptr), nullptr);
    EXPECT_EQ(ho::find_address(last), last);
}

TEST_F(Objects, NullAndDeadInputsRaiseHostErrors) {
    auto f = hc::make_part("/p.prt", {{3}});
    auto dead = f.objects[0];
    ho::destroy(dead);
    int i = 0;
    unsigned u = 0;
    unsigned char dm = 0;
    char* file = nullptr;
    // Dead and zero tags give the dead tag error, null pointers the null argument error, and
    // malformed handles the bad handle error: "NF#1" is too short, 0000002g has a digit that is
    // not hex, and QQ is no known name.
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    } cases[] = {
        {"type of dead", [&] { RM_ask_entity_type(dead); }, HOST_ERR_DEAD_TAG},
        {"type of null tag", [&] { RM_ask_entity_type(0); }, HOST_ERR_DEAD_TAG},
        {"type null output", [&] { RM_ask_entity_type_and_subtype(f.part, nullptr, &i); }, HOST_ERR_NULL_ARGUMENT},
        {"class of dead", [&] { OM_ask_class(dead); }, HOST_ERR_DEAD_TAG},
        {"handle of dead", [&] { TAG_ask_handle_of_tag(dead); }, HOST_ERR_DEAD_TAG},
        {"tag of null handle", [&] { TAG_ask_tag_of_handle_tol(nullptr); }, HOST_ERR_NULL_ARGUMENT},
        {"short handle", [&] { TAG_ask_tag_of_handle_tol("NF#1"); }, HOST_ERR_BAD_HANDLE},
        {"bad hex", [&] { TAG_ask_tag_of_handle_tol("NFa#0000002g#00000001"); }, HOST_ERR_BAD_HANDLE},
        {"bad dm", [&] { TAG_ask_tag_of_handle_tol("QQa#0000002a#00000001"); }, HOST_ERR_BAD_HANDLE},
        {"decompose null", [&] { TAG_decompose_handle(nullptr, &dm, &file, &u, &u); }, HOST_ERR_NULL_ARGUMENT},
        {"decompose null out", [&] { TAG_decompose_handle("NF#00000001#00000001", &dm, nullptr, &u, &u); },
         HOST_ERR_NULL_ARGUMENT},
        {"compose null file", [&] { TAG_compose_handle(1, nullptr, 1, 1); }, HOST_ERR_NULL_ARGUMENT},
        {"compose bad dm", [&] { TAG_compose_handle(9, "f", 1, 1); }, HOST_ERR_BAD_HANDLE},
        {"dm of null", [&] { TAG_ask_dm_of_name(nullptr); }, HOST_ERR_NULL_ARGUMENT},
        {"dm of unknown", [&] { TAG_ask_dm_of_name("XX"); }, HOST_ERR_BAD_HANDLE},
        {"name of dm null", [&] { TAG_ask_name_of_dm(1, nullptr); }, HOST_ERR_NULL_ARGUMENT},
        {"class of null name", [&] { OM_ask_class_of_name(nullptr); }, HOST_ERR_NULL_ARGUMENT},
        {"object in dead part",
         [&] {
             // The last field is the owning part, and here it holds a destroyed object's tag, so
             // the creation itself must be refused.
             ho::create({OM_CLASS_RM_ENTITY, 3, 0, dead});
         },
         HOST_ERR_DEAD_TAG},
        {"destroy dead", [&] { ho::destroy(dead); }, HOST_ERR_DEAD_TAG},
    };
    // Several of these calls return allocated strings when they succeed. The unchanged count shows
    // that a refusal leaves no block behind.
    std::size_t live = hc::live_blocks();
    for (const auto& c : cases) EXPECT_EQ(hc::raised_code(c.call), c.code) << c.what;
    EXPECT_EQ(hc::live_blocks(), live);
    // Looking up the pointer of a dead tag answers null and does not raise, unlike the queries
    // above.
    EXPECT_EQ(TAG_ask_pointer_of_tag(dead), nullptr);
}

struct Colour {
    int colour = 0;
};
// A table of rows keyed by object tag. Indexing makes a missing row, while find answers null for
// it. Rows vanish with their object, return with a restored snapshot and are cleared by a reset,
// which matters because the table outlives each test.
host::TagTable<Colour> colours("test colours");

// A step of a part's cycle finds the next object after any tag, whether the
// part's tags are dense or spread among another part's, and after a tag of
// no object of the part.
TEST_F(Objects, NextOfPartFollowsCreationOrderWhateverTheSpacing) {
    const ho::tag_t a = ho::create_part("a.prt"), b = ho::create_part("b.prt");
    std::vector<ho::tag_t> mine;
    // Runs of the part's objects between runs of the other's, of growing
    // and shrinking lengths.
    for (int run : {1, 5, 2, 40, 1, 1, 17, 3}) {
        for (int i = 0; i < run; ++i) mine.push_back(ho::create({OM_CLASS_RM_ENTITY, 2, 0, a}));
        // The other part's run is 7 - run % 7 long, so never empty: 6 objects after a run of 1, 2
        // after a run of 40.
        for (int i = 0; i < 7 - run % 7; ++i) ho::create({OM_CLASS_RM_ENTITY, 2, 0, b});
    }
    auto any = [](const ho::Object&) { return true; };
    // Tries every tag from 0 up to the next one to be handed out, so it also starts from the parts
    // themselves, from the other part's objects and from beyond the last object, where 0 is
    // expected. The list is in creation order with rising tags, so its first tag above the start
    // is the nearest.
    for (ho::tag_t after = 0; after <= ho::next_tag(); ++after) {
        ho::tag_t expected = 0;
        for (ho::tag_t t : mine)
            if (t > after) {
                expected = t;
                break;
            }
        ASSERT_EQ(ho::next_of_part(a, after, any), expected) << after;
    }
}

TEST_F(Objects, SnapshotRestoresTheWholeModel) {
    auto f = hc::make_part("/s.prt", {{3}, {5}});
    colours[f.objects[0]].colour = 4;
    host::ModelSnapshot snap = host::snapshot_model();

    // The model is changed both ways after the snapshot, one object added and one destroyed, so
    // the restore must remove as well as bring back.
    auto extra = ho::create({OM_CLASS_RM_ENTITY, 2, 0, f.part});
    colours[extra].colour = 9;
    ho::destroy(f.objects[0]);  // its row goes with it
    EXPECT_EQ(colours.find(f.objects[0]), nullptr);

    host::restore_model(snap);
    // The destroyed object returns under its old tag and in its old place, so tags held from
    // before the snapshot are valid again.
    EXPECT_EQ(ho::live_objects(), (std::vector<unsigned>{f.part, f.objects[0], f.objects[1]}));
    ASSERT_NE(colours.find(f.objects[0]), nullptr);
    EXPECT_EQ(colours.find(f.objects[0])->colour, 4);
    EXPECT_EQ(colours.find(extra), nullptr);
    // The tag of an object that the restore removed is never handed out again.
    EXPECT_NE(ho::create({OM_CLASS_RM_ENTITY, 2}), extra);
    EXPECT_EQ(TAG_ask_pointer_of_tag(extra), nullptr);

    // A reset empties the side tables along with the objects.
    hc::reset();
    EXPECT_TRUE(ho::live_objects().empty());
    EXPECT_EQ(colours.size(), 0u);
}

}  // namespace

namespace {

TEST_F(Objects, TagSetsKeepFirstInsertionOrderOnce) {
    const unsigned int set = OM_create_tag_set();
    ASSERT_NE(set, 0u);
    // 70 and 12 come twice but count once, at their first place, which leaves 70, 12, 41. The set
    // takes plain numbers: no objects with these tags are made here.
    for (unsigned int t : {70u, 12u, 70u, 41u, 12u}) OM_add_to_tag_set(set, t);
    EXPECT_EQ(OM_ask_tag_set_size(set), 3);
    EXPECT_TRUE(OM_is_in_tag_set(set, 41));
    EXPECT_FALSE(OM_is_in_tag_set(set, 42));
    int count = -1;
    unsigned int* tags = nullptr;
    OM_flatten_tag_set(set, &count, &tags);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<unsigned int>(tags, tags + count), (std::vector<unsigned int>{70, 12, 41}));
    SM_free(tags);
    // An empty set flattens to no array; a deleted handle is refused.
    const unsigned int empty = OM_create_tag_set();
    // The variable still holds the array freed above, so the null below proves that the call
    // writes it even for an empty set.
    OM_flatten_tag_set(empty, &count, &tags);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(tags, nullptr);
    OM_delete_tag_set(set);
    EXPECT_EQ(hc::raised_code([&] { OM_add_to_tag_set(set, 5); }), HOST_ERR_BAD_HANDLE);
    EXPECT_EQ(hc::raised_code([&] { OM_delete_tag_set(set); }), HOST_ERR_BAD_HANDLE);
}

}  // namespace
