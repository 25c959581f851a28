// Host laws kept with a feature's model (kept_law.h).
#include "host/model/feature/kept_law.h"
#include "host/store/parts/row_fields.h"

#include <algorithm>
#include <cstdint>

#include "host/store/parts/part_file.h"

namespace host::feature {

// Moves laws between three forms: a host_law with its own arrays, a KeptLaw held by value, and
// fields of a part-file row. keep_law copies a law in and give_law hands out a fresh one, which
// free_law releases. The write and read functions mirror each other field by field, so a change to
// one side needs the same change to the other. The spine and the law curve are written apart from
// the law's main fields, as strings of objects from which a new curve-manager object is made on
// reading. The readers check counts against what was read and raise a format error when they
// disagree.
KeptLaw keep_law(const host_law* law) {
    KeptLaw k;
    if (!law) return k;
    k.present = true;
    k.head = *law;
    // The head must not keep pointers to the caller's arrays. Being null, they also let give_law
    // tell free_law which arrays it has not copied yet.
    k.head.positions = k.head.parameters = k.head.values = nullptr;
    k.head.expressions = nullptr;
    // A negative count is taken as none. The parameters, values and expressions share this count;
    // the positions have their own, in doubles.
    const int n = std::max(law->n_values, 0);
    k.positions = copy_in(std::max(law->n_position_doubles, 0), law->positions);
    k.parameters = copy_in(n, law->parameters);
    k.values = copy_in(n, law->values);
    k.expressions = copy_in(n, law->expressions);
    return k;
}

// The spine and law curve go over as the numbers in the head, not as new objects; the four arrays
// are new blocks.
host_law* give_law(const KeptLaw& k) {
    if (!k.present) return nullptr;
    auto* law = static_cast<host_law*>(SM_alloc(sizeof(host_law)));
    *law = k.head;
    // A copy that fails half-way is released, not left behind.
    try {
        law->positions = copy_out(k.positions);
        law->parameters = copy_out(k.parameters);
        law->values = copy_out(k.values);
        law->expressions = copy_out(k.expressions);
    } catch (...) {
        // Arrays not reached yet are still null here, as copied from the head.
        free_law(law);
        throw;
    }
    return law;
}

// The record itself is listed last, since the other releases read their pointers out of it.
void free_law(host_law* law) {
    if (!law) return;
    // Every block goes, also when giving back one of them fails.
    each_then_raise([&] { SM_free(law->positions); }, [&] { SM_free(law->parameters); },
                    [&] { SM_free(law->values); }, [&] { SM_free(law->expressions); }, [&] { SM_free(law); });
}

namespace {

namespace pf = host::part_file;
namespace fl = host::part_file::fields;
using fl::put_object;
using fl::put_objects;
using fl::put_reals;
constexpr std::string_view kWhat = "a law";


}  // namespace

// A missing law is the single byte 0. The number of values is not written on its own:
// read_kept_law takes it from the length of the values.
void write_kept_law(pf::Writer& out, const pf::SaveContext& ctx, const KeptLaw& law) {
    out.u8(law.present ? 1 : 0);
    if (!law.present) return;
    const host_law& h = law.head;
    out.i32(h.type);
    for (double d : {h.one, h.tolerance, h.zero, h.tolerance2, h.fine_tolerance}) out.f64(d);
    put_object(out, ctx, h.base_direction);
    out.i32(h.base_sense);
    for (double d : h.frame) out.f64(d);
    out.i32(h.n_position_doubles);
    put_reals(out, law.positions);
    put_reals(out, law.parameters);
    put_reals(out, law.values);
    out.u32(static_cast<std::uint32_t>(law.expressions.size()));
    for (unsigned int e : law.expressions) put_object(out, ctx, e);
    put_object(out, ctx, h.exp_a);
    put_object(out, ctx, h.exp_b);
}

// Reads the fields in the order write_kept_law puts them; the spine and law curve stay 0 until
// read_law_curves sets them.
KeptLaw read_kept_law(pf::Reader& in, const pf::LoadContext& ctx) {
    KeptLaw law;
    const std::uint8_t present = in.u8();
    if (present > 1) throw pf::FormatError("a law is neither there nor missing");
    if (!present) return law;
    law.present = true;
    host_law& h = law.head;
    h.type = in.i32();
    for (double* d : {&h.one, &h.tolerance, &h.zero, &h.tolerance2, &h.fine_tolerance}) *d = in.f64();
    h.base_direction = fl::get_object(in, ctx, kWhat);
    h.base_sense = in.i32();
    for (double& d : h.frame) d = in.f64();
    h.n_position_doubles = in.i32();
    law.positions = fl::get_reals(in, kWhat);
    law.parameters = fl::get_reals(in, kWhat);
    law.values = fl::get_reals(in, kWhat);
    law.expressions.resize(fl::get_count(in, 4, kWhat));
    for (unsigned int& e : law.expressions) e = fl::get_object(in, ctx, kWhat);
    h.exp_a = fl::get_object(in, ctx, kWhat);
    h.exp_b = fl::get_object(in, ctx, kWhat);
    // The sign is tested before the cast, which would turn -1 into a huge size. Parameters and
    // expressions may be missing, but when there they must pair with the values: 3 values go with
    // 0 or 3 parameters.
    if (h.n_position_doubles < 0 || static_cast<std::size_t>(h.n_position_doubles) != law.positions.size() ||
        (!law.parameters.empty() && law.parameters.size() != law.values.size()) ||
        (!law.expressions.empty() && law.expressions.size() != law.values.size()))
        throw pf::FormatError("a law has arrays of other sizes than it says");
    // Set from the array itself, so the count and the values cannot differ.
    h.n_values = static_cast<int>(law.values.size());
    return law;
}

// Writes the counts, then the flags, then the objects of all the strings in one run; the counts
// tell where one string ends and the next begins.
void write_law_curve(pf::Writer& out, const pf::SaveContext& ctx, int cm) {
    profiles::Strings strings = profiles::strings_of_cm(cm);
    // Strings whose flags do not go with them are written as none, framed
    // as every other entry (with its objects count), so that what follows
    // reads in its place.
    if (strings.per_string.size() != strings.dir.size()) strings = {};
    out.u32(static_cast<std::uint32_t>(strings.per_string.size()));
    for (int n : strings.per_string) out.i32(n);
    for (int d : strings.dir) out.i32(d);
    put_objects(out, ctx, strings.objects);
}

int read_law_curve(pf::Reader& in, const pf::LoadContext& ctx, bool present, std::string_view what) {
    if (in.done()) return 0;
    profiles::Strings strings;
    // No strings still carry their (empty) objects count: an entry is read
    // whole, also when it holds none, or the next one reads out of place.
    const std::uint32_t n = in.u32();
    // A string takes eight bytes, its count and its flag. Dividing what is left avoids an overflow
    // of n * 8: with 20 bytes left, at most 2 strings pass.
    if (n > in.left() / 8) throw pf::FormatError(std::string(what) + "'s law strings are longer than the row");
    for (std::uint32_t i = 0; i < n; ++i) strings.per_string.push_back(in.i32());
    for (std::uint32_t i = 0; i < n; ++i) strings.dir.push_back(in.i32());
    strings.objects = fl::get_objects(in, ctx, what);
    std::size_t total = 0;
    for (int k : strings.per_string) {
        // Refused before it is added, or a negative count could make a wrong total come out right.
        if (k < 0) throw pf::FormatError(std::string(what) + "'s law string of fewer than no objects");
        total += static_cast<std::size_t>(k);
    }
    // Counts of 2 and 1 need exactly 3 objects.
    if (total != strings.objects.size())
        throw pf::FormatError(std::string(what) + "'s law strings do not hold their objects");
    // The entry has been read whole by now, so the row stands at the next one even when the law is
    // missing and the strings are dropped.
    return present && !strings.objects.empty() ? profiles::make_cm(strings) : 0;
}

void write_law_curves(pf::Writer& out, const pf::SaveContext& ctx, const KeptLaw& law) {
    // Two entries are written even for a missing law (as curve 0), because read_law_curves reads
    // two.
    for (int cm : {law.present ? law.head.spine : 0, law.present ? law.head.law_curve : 0})
        write_law_curve(out, ctx, cm);
}

void read_law_curves(pf::Reader& in, const pf::LoadContext& ctx, KeptLaw& law, std::string_view what) {
    // The order of this list is the order in the row: swapping it would exchange spine and law
    // curve.
    for (int* cm : {&law.head.spine, &law.head.law_curve}) *cm = read_law_curve(in, ctx, law.present, what);
}

void write_strings(part_file::Writer& out, const part_file::SaveContext& ctx, const profiles::Strings& s) {
    out.u32(static_cast<std::uint32_t>(s.per_string.size()));
    for (int n : s.per_string) out.i32(n);
    // A string without a flag of its own is written with 1, so the flags match the counts in
    // number: 3 strings with 2 flags get a third flag of 1.
    for (std::size_t i = 0; i < s.per_string.size(); ++i) out.i32(i < s.dir.size() ? s.dir[i] : 1);
    part_file::fields::put_objects(out, ctx, s.objects);
}

profiles::Strings read_strings(part_file::Reader& in, const part_file::LoadContext& ctx, std::string_view what) {
    profiles::Strings s;
    // Eight bytes again, for the count and the flag of a string.
    const std::uint32_t n = part_file::fields::get_count(in, 8, what);
    long total = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        s.per_string.push_back(in.i32());
        // Without this test, counts of 3 and -1 would pass for 2 objects.
        if (s.per_string.back() < 0)
            throw part_file::FormatError(std::string(what) + "'s string has a negative count");
        total += s.per_string.back();
    }
    for (std::uint32_t i = 0; i < n; ++i) s.dir.push_back(in.i32());
    s.objects = part_file::fields::get_objects(in, ctx, what);
    if (static_cast<long>(s.objects.size()) != total)
        throw part_file::FormatError(std::string(what) + "'s strings hold other objects than they count");
    return s;
}

}  // namespace host::feature
