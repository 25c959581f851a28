// Datum identifiers and multiple datums: datum data built step by step
// and made into a datum feature, the second check of a multiple datum,
// refusals that make nothing, targets taken over, labels, removal, undo and
// the part file.
#include <functional>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_datums.h"
#include "host/base/services/memory.h"
#include "host/model/feature/undo.h"
#include "tests/host/apps/annotation/saved_parts.h"
#include "tests/host/apps/tolerancing/tolerance_records.h"

namespace {

// The helpers stack up: identifier and multiple fill a type record, data_of puts faces and that
// type into an allocated block, and create turns the block into a datum feature of part_ and
// releases it. A test that must alter the block first, or pass a list of targets, calls data_of
// and TOL_FEAT_create_datum itself and then owes a free_data.
class Datums : public ToleranceFeatureTest {
protected:
    // Datum data on the faces, of the type; answers the block (release
    // with free_data).
    static TOL_FEAT_datum_data_t* data_of(std::vector<unsigned int> faces, const TOL_FEAT_datum_type_t& type,
                                          int feature_type = 4, int pattern_type = 0) {
        TOL_FEAT_datum_data_t* d = TOL_FEAT_alloc_datum_data();
        try {
            // refs borrows the storage of the by-value faces, which lives only until data_of
            // returns.
            const TOL_FEAT_face_refs_t refs{static_cast<int>(faces.size()), faces.data(), nullptr};
            TOL_FEAT_set_datum_feature_atts(d, &refs);
            TOL_FEAT_set_feature_types(d, feature_type, pattern_type);
            TOL_FEAT_set_datum_type(d, &type);
        } catch (...) {
            // The caller never gets the pointer when a setter raises, so the block has to go here.
            // The refusal cases compare block counts and would see it left over.
            free_data(d);
            throw;
        }
        return d;
    }
    // Two steps: the contents first, then the block itself. Records on the stack, such as out in
    // the tests, take only the first call.
    static void free_data(TOL_FEAT_datum_data_t* d) {
        TOL_FEAT_free_datum_data(d);
        SM_free(d);
    }
    static TOL_FEAT_datum_type_t identifier(const char* label, int item = 0) {
        // Zeroed, so existing is 0 and names no datum to change; tests that want a change set it
        // afterwards.
        TOL_FEAT_datum_type_t t{};
        t.kind = TOL_DATUM_IDENTIFIER;
        // The pointer goes in as given, null and empty text included, which the refusal cases
        // depend on.
        t.label = label;
        t.item = item;
        return t;
    }
    static TOL_FEAT_datum_type_t multiple(std::vector<unsigned int>& members, int third = 0) {
        TOL_FEAT_datum_type_t t{};
        t.kind = TOL_DATUM_MULTIPLE;
        // Points into the caller's vector, hence the non-const reference: the vector must outlive
        // the record and not be resized meanwhile. An empty vector gives a count of 0.
        t.datums = members.data();
        t.num_datums = static_cast<int>(members.size());
        t.third_item = third;
        return t;
    }
    unsigned int create(std::vector<unsigned int> faces, const TOL_FEAT_datum_type_t& type) {
        TOL_FEAT_datum_data_t* d = data_of(std::move(faces), type);
        // Releases the block on a normal return and when TOL_FEAT_create_datum raises alike.
        struct Free {
            TOL_FEAT_datum_data_t* d;
            ~Free() { free_data(d); }
        } hold{d};
        return TOL_FEAT_create_datum(part_, d, nullptr);
    }
    static std::string label(unsigned int datum) {
        char* l = TOL_FEAT_ask_datum_label(datum);
        // Copied before the block is freed; a null label reads as "(none)", since a string can't
        // be built from null.
        const std::string out = l ? l : "(none)";
        SM_free(l);
        return out;
    }
    int objects() const { return host::tolerancing::live_objects(part_); }
};

TEST_F(Datums, ADatumFeatureMadeFromItsData) {
    // Taken before data_of, so equality after free_data shows that neither the data nor the
    // creation left a block held.
    const std::size_t before = blocks();
    // 9 and 2 differ from the defaults 4 and 0 of data_of, so the values read back must have come
    // through the data.
    TOL_FEAT_datum_data_t* d = data_of({bottom_, top_}, identifier("A", 7), 9, 2);
    TOL_FEAT_set_datum_aggregate(d, 1);
    const unsigned int f = TOL_FEAT_create_datum(part_, d, nullptr);
    free_data(d);
    EXPECT_EQ(blocks(), before);
    ASSERT_TRUE(TOL_FEAT_is_tolerance_feature(f));
    EXPECT_EQ(TOL_FEAT_ask_feature_type(f), 9);
    EXPECT_EQ(TOL_FEAT_ask_pattern_type(f), 2);
    int n = 0;
    unsigned int* faces = nullptr;
    TOL_FEAT_ask_faces(f, &n, &faces);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(faces[0], bottom_);
    EXPECT_EQ(faces[1], top_);
    SM_free(faces);
    const unsigned int datum = TOL_FEAT_ask_datum_of_feature(f);
    TOL_FEAT_datum_data_t out{};
    TOL_FEAT_ask_feature_datum_data(f, &out);
    // When data is read, existing holds the datum's own tag.
    EXPECT_EQ(out.existing, datum);
    EXPECT_EQ(out.kind, TOL_DATUM_IDENTIFIER);
    EXPECT_STREQ(out.label, "A");
    EXPECT_EQ(out.item, 7);
    EXPECT_EQ(out.aggregate, 1);
    EXPECT_EQ(out.num_datums, 0);
    TOL_FEAT_free_datum_data(&out);
    EXPECT_EQ(TOL_FEAT_ask_num_datums(f), 1);
    EXPECT_EQ(TOL_FEAT_ask_feature_of_datum(datum), f);
}

// The second check: two members at least, each a live identifier of a
// datum feature of the part, not the feature's own, none twice.
TEST_F(Datums, SecondCheck) {
    make_datums();
    const unsigned int own_feature = TOL_FEAT_ask_feature_of_datum(datum_a_);
    // Carries no datum, so the rows using it are decided by their members alone.
    const unsigned int plain = make_feature({bottom_});
    std::vector<unsigned int> ab = {datum_a_, datum_b_};
    const unsigned int abf = create({right_}, multiple(ab));
    const unsigned int ab_datum = TOL_FEAT_ask_datum_of_feature(abf);
    TOL_FEAT_datum_data_t target{};
    target.kind = TOL_DATUM_POINT_TARGET;
    const unsigned int point = TOL_FEAT_add_datum(make_feature({hole_}), &target);
    // The tag is kept past the removal to serve as a dead member.
    const unsigned int dead = make_datum(make_feature({bottom_}), "X");
    ASSERT_EQ(raised([&] { TOL_FEAT_delete_datum(TOL_FEAT_ask_feature_of_datum(dead)); }), 0);
    struct Case {
        const char* what;
        unsigned int feature;
        std::vector<unsigned int> members;
        int ok;
    };
    // The members A and B pass for plain and fail for own_feature, so there the feature alone
    // decides. The other refused rows start with the valid datum_a_, leaving the count or the
    // second member as the cause.
    const std::vector<Case> cases = {
        {"two identifiers", plain, {datum_a_, datum_b_}, 1},
        {"three in any order", plain, {datum_c_, datum_a_, datum_b_}, 1},
        {"one", plain, {datum_a_}, 0},
        {"one twice", plain, {datum_a_, datum_a_}, 0},
        {"the feature's own", own_feature, {datum_a_, datum_b_}, 0},
        {"a multiple datum", plain, {datum_a_, ab_datum}, 0},
        {"a target", plain, {datum_a_, point}, 0},
        {"a removed datum", plain, {datum_a_, dead}, 0},
        {"a feature", plain, {datum_a_, own_feature}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TOL_FEAT_multiple_datum_second_check(c.feature, static_cast<int>(c.members.size()),
                                                       c.members.data()),
                  c.ok);
    }
    // The check of a single tag: just a live identifier passes, and a face, which is no datum at
    // all, answers 0.
    EXPECT_EQ(TOL_FEAT_is_datum_so_ok(datum_a_), 1);
    EXPECT_EQ(TOL_FEAT_is_datum_so_ok(ab_datum), 0);
    EXPECT_EQ(TOL_FEAT_is_datum_so_ok(point), 0);
    EXPECT_EQ(TOL_FEAT_is_datum_so_ok(dead), 0);
    EXPECT_EQ(TOL_FEAT_is_datum_so_ok(top_), 0);
}

TEST_F(Datums, RefusalsMakeNothing) {
    make_datums();
    std::vector<unsigned int> one = {datum_a_};
    std::vector<unsigned int> none;
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    };
    // The first three cases build data and create nothing, so the refusal comes while data_of
    // runs. Zero members and one member end in different codes, 1810008 and 1810043.
    const std::vector<Case> cases = {
        {"an empty label", [&] { free_data(data_of({bottom_}, identifier(""))); }, 1830022},
        {"no label", [&] { free_data(data_of({bottom_}, identifier(nullptr))); }, 1830022},
        {"a multiple datum of none", [&] { free_data(data_of({bottom_}, multiple(none))); }, 1810008},
        {"a multiple datum of one", [&] { create({bottom_}, multiple(one)); }, 1810043},
        {"data without a type", [&] {
             TOL_FEAT_datum_data_t* d = TOL_FEAT_alloc_datum_data();
             struct Free {
                 TOL_FEAT_datum_data_t* d;
                 // Runs while the refusal unwinds, keeping the block count level.
                 ~Free() { free_data(d); }
             } f{d};
             TOL_FEAT_create_datum(part_, d, nullptr);
         }, HOST_ERR_BAD_ARGUMENT},
        {"a face of no body", [&] { create({part_}, identifier("Q")); }, 1830006},
        {"a datum to change", [&] {
             TOL_FEAT_datum_type_t t = identifier("Q");
             // A tag in existing asks for a change to that datum, which creation refuses.
             t.existing = datum_a_;
             create({bottom_}, t);
         }, HOST_ERR_BAD_ARGUMENT},
        {"a list of identifiers", [&] {
             TOL_FEAT_datum_data_t* d = data_of({bottom_}, identifier("Q"));
             struct Free {
                 TOL_FEAT_datum_data_t* d;
                 ~Free() { free_data(d); }
             } f{d};
             // The list accompanying a new datum is for targets; an identifier in it is refused.
             unsigned int tags[] = {datum_b_};
             const TOL_FEAT_tag_list_t list{1, tags};
             TOL_FEAT_create_datum(part_, d, &list);
         }, HOST_ERR_BAD_ARGUMENT},
        {"a feature's removal without a datum", [&] { TOL_FEAT_delete_datum(make_feature({bottom_})); }, 1810050},
        {"an identifier's label cleared", [&] { TOL_FEAT_set_datum_label(datum_a_, nullptr, 0); }, 1830022},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both counts are taken anew for each case, so one case can't hide what another left.
        const int before = objects();
        const std::size_t held = blocks();
        EXPECT_EQ(raised(c.call), c.code);
        // The removal case makes its feature first.
        EXPECT_LE(objects(), before + 1);
        // No slack here, unlike the object count: even the case that makes a feature must release
        // its blocks.
        EXPECT_EQ(blocks(), held);
        EXPECT_EQ(label(datum_a_), "A");
    }
}

// A multiple datum reads its members' labels while it has none of its own;
// a dead member is passed over; undo brings it back.
TEST_F(Datums, LabelsOfAMultipleDatum) {
    make_datums();
    // Out of alphabetical order, so "B-A-C" can come only from the order of the members.
    std::vector<unsigned int> members = {datum_b_, datum_a_, datum_c_};
    const unsigned int f = create({right_}, multiple(members, 11));
    const unsigned int m = TOL_FEAT_ask_datum_of_feature(f);
    EXPECT_EQ(label(m), "B-A-C");
    int st = 0;
    // Set before the removal, so one undo takes back the removal and the label changes after it.
    const unsigned int mark = UNDO_JQ_set_mark(1, "labels", &st);
    TOL_FEAT_delete_datum(TOL_FEAT_ask_feature_of_datum(datum_a_));
    EXPECT_EQ(label(m), "B-C");
    // Flag 1 still sets the label here: the joined "B-C" doesn't count as a label of the datum's
    // own.
    TOL_FEAT_set_datum_label(m, "K", 1);
    EXPECT_EQ(label(m), "K");
    TOL_FEAT_set_datum_label(m, "L", 1);  // flag 1 keeps a label it has
    EXPECT_EQ(label(m), "K");
    // Clearing is allowed for a multiple datum, which falls back to its members; an identifier
    // refuses the same call with 1830022.
    TOL_FEAT_set_datum_label(m, nullptr, 0);
    EXPECT_EQ(label(m), "B-C");
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "labels"), 0);
    EXPECT_EQ(label(m), "B-A-C");
    TOL_FEAT_datum_data_t out{};
    TOL_FEAT_ask_datum_data(m, &out);
    ASSERT_EQ(out.num_datums, 3);
    // The member is back under its old tag and in its old place.
    EXPECT_EQ(out.datums[1], datum_a_);
    EXPECT_EQ(out.third_item, 11);
    // The data gives only the datum's own label, so it is null although label(m) reads "B-A-C".
    EXPECT_EQ(out.label, nullptr);
    TOL_FEAT_free_datum_data(&out);
}

// Targets handed with a new datum move to the new feature, which then
// holds them with its datum.
TEST_F(Datums, TargetsTakenOver) {
    const unsigned int holder = make_feature({top_});
    TOL_FEAT_datum_data_t target{};
    target.kind = TOL_DATUM_LINE_TARGET;
    const unsigned int line = TOL_FEAT_add_datum(holder, &target);
    TOL_FEAT_datum_data_t* d = data_of({bottom_}, identifier("T"));
    unsigned int tags[] = {line};
    const TOL_FEAT_tag_list_t list{1, tags};
    const unsigned int f = TOL_FEAT_create_datum(part_, d, &list);
    free_data(d);
    // The moved line target and the new identifier make 2, and the old holder is left with none.
    EXPECT_EQ(TOL_FEAT_ask_num_datums(f), 2);
    EXPECT_EQ(TOL_FEAT_ask_num_datums(holder), 0);
    EXPECT_EQ(label(TOL_FEAT_ask_datum_of_feature(f)), "T");
}

// The feature's and the datum's set operations.
TEST_F(Datums, DataHandedToAFeatureOrADatum) {
    make_datums();
    const unsigned int plain = make_feature({bottom_});
    // Built without data_of because the feature already has its faces; only the type is needed.
    TOL_FEAT_datum_data_t* d = TOL_FEAT_alloc_datum_data();
    const TOL_FEAT_datum_type_t p = identifier("P", 2);
    TOL_FEAT_set_datum_type(d, &p);
    // The feature has no datum yet, so this makes one. The same call further down finds it and
    // changes it in place, keeping its tag.
    TOL_FEAT_set_feature_datum_data(plain, d);
    const unsigned int made = TOL_FEAT_ask_datum_of_feature(plain);
    ASSERT_NE(made, 0u);
    EXPECT_EQ(label(made), "P");
    // Into a multiple datum, then through the datum itself into another.
    std::vector<unsigned int> ab = {datum_a_, datum_b_};
    const TOL_FEAT_datum_type_t m = multiple(ab, 5);
    TOL_FEAT_set_datum_type(d, &m);
    EXPECT_STREQ(d->label, "P");  // a multiple datum keeps the data's label
    TOL_FEAT_set_feature_datum_data(plain, d);
    EXPECT_EQ(TOL_FEAT_ask_datum_of_feature(plain), made);
    EXPECT_EQ(label(made), "P");
    // The datum would be a member of itself. Setting the type accepts the list; the refusal comes
    // when the data is handed to the datum.
    std::vector<unsigned int> own = {made, datum_a_};
    const TOL_FEAT_datum_type_t bad = multiple(own);
    TOL_FEAT_set_datum_type(d, &bad);
    EXPECT_EQ(raised([&] { TOL_FEAT_set_datum_data(made, d); }), 1810043);
    TOL_FEAT_datum_type_t other = identifier("Q");
    // Names datum_a_ while the data goes to another datum, and both ways of handing it over refuse
    // the mismatch.
    other.existing = datum_a_;
    TOL_FEAT_set_datum_type(d, &other);
    EXPECT_EQ(raised([&] { TOL_FEAT_set_datum_data(made, d); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(raised([&] { TOL_FEAT_set_feature_datum_data(plain, d); }), HOST_ERR_BAD_ARGUMENT);
    free_data(d);
    TOL_FEAT_datum_data_t out{};
    TOL_FEAT_ask_datum_data(made, &out);
    EXPECT_EQ(out.kind, TOL_DATUM_MULTIPLE);
    // The refused list carried third item 0, so 5 shows the datum still holds the last accepted
    // data.
    EXPECT_EQ(out.third_item, 5);
    TOL_FEAT_free_datum_data(&out);
}

TEST_F(Datums, SavedWithThePart) {
    make_datums();
    std::vector<unsigned int> members = {datum_c_, datum_b_};
    TOL_FEAT_datum_data_t* d = data_of({right_}, multiple(members, 13));
    TOL_FEAT_set_datum_aggregate(d, 1);
    const unsigned int f = TOL_FEAT_create_datum(part_, d, nullptr);
    free_data(d);
    const unsigned int m = TOL_FEAT_ask_datum_of_feature(f);
    // Differs from the joined "C-B", so reading "CB" after reopening proves the label itself was
    // saved.
    TOL_FEAT_set_datum_label(m, "CB", 0);
    // Read before the part is reopened; the datum is then found by this number and not by the tag
    // m.
    const std::uint32_t eid = host::objects::require(m).eid;
    const unsigned int part = save_and_reopen(part_, "datums.prt");
    // Stays 0 when nothing matches, and the assertion after the loop stops the test there.
    unsigned int again = 0;
    for (unsigned int t : host::objects::objects_of_part(part))
        if (host::objects::require(t).eid == eid) again = t;
    ASSERT_TRUE(TOL_FEAT_is_datum(again));
    TOL_FEAT_datum_data_t out{};
    TOL_FEAT_ask_datum_data(again, &out);
    EXPECT_EQ(out.kind, TOL_DATUM_MULTIPLE);
    EXPECT_STREQ(out.label, "CB");
    EXPECT_EQ(out.third_item, 13);
    EXPECT_EQ(out.aggregate, 1);
    ASSERT_EQ(out.num_datums, 2);
    // Members are compared by label, since datum_c_ and datum_b_ are tags from before the
    // reopening.
    EXPECT_EQ(label(out.datums[0]), "C");
    EXPECT_EQ(label(out.datums[1]), "B");
    TOL_FEAT_free_datum_data(&out);
}

}  // namespace
