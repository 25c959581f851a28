// The VRML importer (host/apps/exchange/mesh_import.h): a reader of the
// face sets of a VRML 2.0 world and of the transforms above them.
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/apps/exchange/mesh_import.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"

namespace host::mesh_import {
namespace {

// A 4 x 4 affine matrix, rows of the upper three used (the last row is 0 0 0 1).
struct Affine {
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    // The product applies o first and this matrix second, so a chain of placements is written with
    // the outermost on the left. With a translation by 1 along x on the left and a scaling by 2 on
    // the right, the point (1, 0, 0) goes to x = 3; in the other order it would go to 4.
    Affine operator*(const Affine& o) const {
        Affine r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) {
                // The last row 0 0 0 1 is not stored, so its share is added by hand: it carries
                // this matrix's own translation into the fourth column and adds nothing to the
                // other three.
                double v = (j == 3) ? m[i][3] : 0;
                for (int k = 0; k < 3; ++k) v += m[i][k] * o.m[k][j];
                r.m[i][j] = v;
            }
        return r;
    }
    std::array<double, 3> apply(const double p[3]) const {
        std::array<double, 3> r{};
        for (int i = 0; i < 3; ++i) r[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3];
        return r;
    }
    // The determinant of the 3 x 3 part; the translation has no influence on it. Its sign tells
    // whether the placement mirrors: a scale of -1 1 1 gives -1, while -1 -1 1 gives 1, which is
    // only a half turn.
    double det() const {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
};

Affine vrml_translation(double x, double y, double z) {
    Affine a;
    a.m[0][3] = x, a.m[1][3] = y, a.m[2][3] = z;
    return a;
}
Affine vrml_scaling(double x, double y, double z) {
    Affine a;
    a.m[0][0] = x, a.m[1][1] = y, a.m[2][2] = z;
    return a;
}
// A turn by angle about an axis (Rodrigues); a zero axis is no turn.
Affine vrml_rotation(double x, double y, double z, double angle) {
    Affine a;
    const double l = std::sqrt(x * x + y * y + z * z);
    // Written as a negated comparison so that a length that is not a number also gives the
    // identity, and the division below never sees a zero length.
    if (!(l > 0)) return a;
    x /= l, y /= l, z /= l;
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    // The angle is in radians and positive turns are counter-clockwise seen from the tip of the
    // axis. For the axis 0 0 1 and a quarter turn, c is 0 and s is 1, so the first column becomes
    // (0, 1, 0): x is taken to y.
    const double r[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                            {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                            {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a.m[i][j] = r[i][j];
    return a;
}

// A recursive descent reader with a single cursor, i_, over the whole text. Scene nodes are walked
// by node, which hands the accumulated placement down to geometry, where triangles are added to
// out_; the skip_ methods move the cursor over the rest without touching out_. The text and the
// parameters are held by reference and must outlive the reader, and read serves once, since it
// moves the result out and leaves the cursor at the end.
class VrmlReader {
public:
    VrmlReader(const std::string& text, const FACET_vrml_params_t& p) : t_(text), p_(p) {}

    VrmlRead read() {
        // The header needs no stepping over: it begins with '#', so skip_space passes its line as
        // a comment. Only these ten characters are compared, and what follows them on the line is
        // ignored.
        if (t_.compare(0, 10, "#VRML V2.0") != 0) fail(VRML_ERR_SYNTAX, "no \"#VRML V2.0\" header");
        while (!at_end()) node(Affine{}, 0);
        if (out_.triangles.empty()) fail(VRML_ERR_NO_FACES, "no faces");
        return std::move(out_);
    }

private:
    static constexpr int kDepthLimit = 200;  // nesting of nodes

    // The byte reported is where the cursor stands when the error is noticed, which after a
    // token() call is just behind the token complained of.
    [[noreturn]] void fail(int code, const char* what) const {
        ERROR_raise("vrml_import", __LINE__, code, "%s (byte %zu)", what, i_);
    }

    void skip_space() {
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (c == '#') {
                while (i_ < t_.size() && t_[i_] != '\n') ++i_;
            } else if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
                // Commas separate values in VRML just as blanks do, so "1, 2" and "1 2" read
                // alike.
                ++i_;
            } else {
                break;
            }
        }
    }
    bool at_end() {
        skip_space();
        return i_ >= t_.size();
    }
    // The next token: one of { } [ ], a quoted string, or a word.
    std::string peek() {
        const std::size_t keep = i_;
        std::string w = token();
        i_ = keep;
        return w;
    }
    // A returned token is never empty, which lets skip_value look at w[0] unchecked. The end of
    // the text is an error here and so in peek too; this is what ends the loops that wait for a
    // closing bracket or brace in a file cut short.
    std::string token() {
        skip_space();
        if (i_ >= t_.size()) fail(VRML_ERR_SYNTAX, "the file ends early");
        const char c = t_[i_];
        if (c == '{' || c == '}' || c == '[' || c == ']') return std::string(1, t_[i_++]);
        const std::size_t s = i_;
        if (c == '"') {
            ++i_;
            while (i_ < t_.size() && t_[i_] != '"') i_ += (t_[i_] == '\\') ? 2 : 1;
            if (i_ >= t_.size()) fail(VRML_ERR_SYNTAX, "a string is not closed");
            ++i_;
            // The quotes stay on the string, so that a quoted "}" cannot be taken for a closing
            // brace and skip_value can tell a string by its first character.
            return t_.substr(s, i_ - s);
        }
        while (i_ < t_.size()) {
            const char d = t_[i_];
            if (std::isspace(static_cast<unsigned char>(d)) || d == ',' || d == '#' || d == '{' || d == '}' ||
                d == '[' || d == ']' || d == '"')
                break;
            ++i_;
        }
        return t_.substr(s, i_ - s);
    }
    void expect(const char* what) {
        if (token() != what) fail(VRML_ERR_SYNTAX, what);
    }
    static bool numeric(const std::string& w) {
        if (w.empty()) return false;
        const char c = w[0];
        return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
    }
    double number() {
        const std::string w = token();
        char* end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        // The whole token must be used up, so "1.5x" is refused. The numeric test refuses words
        // such as "inf" and "nan", which strtod itself would accept.
        if (!numeric(w) || end == w.c_str() || *end != '\0') fail(VRML_ERR_SYNTAX, "a number expected");
        // Reached by a value too large for a double, such as 1e999, and by a signed "-inf", which
        // passes the test on the first character.
        if (!std::isfinite(v)) fail(VRML_ERR_BAD_NUMBER, "a number that is not finite");
        return v;
    }
    long integer() {
        const double v = number();
        // Indices are read as doubles, so "3.0" is taken as 3. The bound of 2e9 keeps the
        // conversion within range even where long has 32 bits.
        if (v != std::floor(v) || std::fabs(v) > 2e9) fail(VRML_ERR_SYNTAX, "an index expected");
        return long(v);
    }
    bool boolean() {
        const std::string w = token();
        if (w == "TRUE") return true;
        if (w == "FALSE") return false;
        fail(VRML_ERR_SYNTAX, "TRUE or FALSE expected");
    }

    // Passes over a value of a field this reader does not use.
    void skip_value(int depth) {
        const std::string w = peek();
        if (w == "[") {
            token();
            while (peek() != "]") skip_value(depth + 1);
            token();
        } else if (w == "{" || w == "}" || w == "]") {
            fail(VRML_ERR_SYNTAX, "a value expected");
        } else if (numeric(w) || w == "TRUE" || w == "FALSE" || w[0] == '"') {
            token();
            // The reader has no table of field types, so it cannot know how many numbers a value
            // holds and takes them until something else comes. In "diffuseColor 0.8 0.8 0.8
            // shininess 0.2" the run ends at "shininess", since a field name does not begin like a
            // number.
            while (!at_end()) {
                const std::string v = peek();
                if (!numeric(v)) break;
                token();
            }
        } else {
            skip_node(depth + 1);
        }
    }
    // Passes over a node: [DEF name] Type { fields }, USE name, or NULL.
    void skip_node(int depth) {
        if (depth > kDepthLimit) fail(VRML_ERR_SYNTAX, "nodes nested too deep");
        std::string w = token();
        // USE and NULL have no body, so they must be dealt with before a brace is expected.
        if (w == "USE") {
            token();
            return;
        }
        if (w == "NULL") return;
        if (w == "DEF") {
            token();
            w = token();
        }
        expect("{");
        skip_fields(depth);
    }
    void skip_fields(int depth) {
        while (peek() != "}") {
            const std::string f = token();
            if (f == "[" || f == "]" || f == "{") fail(VRML_ERR_SYNTAX, "a field name expected");
            skip_value(depth + 1);
        }
        token();
    }

    void children(const Affine& a, int depth) {
        if (peek() == "[") {
            token();
            while (peek() != "]") node(a, depth + 1);
            token();
        } else {
            node(a, depth + 1);
        }
    }

    // A node of the scene at the placement a.
    void node(const Affine& a, int depth) {
        if (depth > kDepthLimit) fail(VRML_ERR_SYNTAX, "nodes nested too deep");
        std::string w = token();
        if (w == "DEF") {
            token();
            w = token();
        }
        if (w == "USE") {
            token();
            // No table of DEF names is kept, so a USE adds no triangles; it is counted as skipped
            // for the caller to report.
            ++out_.skipped;
            return;
        }
        if (w == "Transform" || w == "Group") {
            expect("{");
            // These are the VRML defaults, which together give the identity, so a field left out
            // has no effect on the placement.
            double tr[3] = {0, 0, 0}, rot[4] = {0, 0, 1, 0}, sc[3] = {1, 1, 1}, ce[3] = {0, 0, 0},
                   so[4] = {0, 0, 1, 0};
            std::size_t kids = std::string::npos;
            while (peek() != "}") {
                const std::string f = token();
                double* into = nullptr;
                int n = 0;
                if (w == "Transform" && f == "translation") into = tr, n = 3;
                else if (w == "Transform" && f == "rotation") into = rot, n = 4;
                else if (w == "Transform" && f == "scale") into = sc, n = 3;
                else if (w == "Transform" && f == "center") into = ce, n = 3;
                else if (w == "Transform" && f == "scaleOrientation") into = so, n = 4;
                if (into) {
                    for (int k = 0; k < n; ++k) into[k] = number();
                } else if (f == "children") {
                    // The fields of a node may come in any order, and "children" may stand before
                    // "translation" or "scale". The cursor is therefore noted and the value passed
                    // over; the children are read after the closing brace. Skipping leaves out_
                    // alone, so nothing is counted twice.
                    kids = i_;  // read once the placement is known
                    skip_value(depth + 1);
                } else {
                    skip_value(depth + 1);
                }
            }
            token();
            const std::size_t end = i_;
            if (kids != std::string::npos) {
                Affine here = a;
                if (w == "Transform" && p_.apply_transforms) {
                    const Affine r = vrml_rotation(so[0], so[1], so[2], so[3]);
                    const Affine rb = vrml_rotation(so[0], so[1], so[2], -so[3]);
                    // Read from the right: the centre is moved to the origin, the scale is applied
                    // along the axes given by scaleOrientation, then come the rotation, the way
                    // back from the centre and the translation, and last the parent's placement.
                    // With centre 1 0 0 and scale 2 2 2 alone, the point (1, 0, 0) stays and (2,
                    // 0, 0) goes to (3, 0, 0).
                    here = a * vrml_translation(tr[0], tr[1], tr[2]) * vrml_translation(ce[0], ce[1], ce[2]) *
                           vrml_rotation(rot[0], rot[1], rot[2], rot[3]) * r * vrml_scaling(sc[0], sc[1], sc[2]) *
                           rb * vrml_translation(-ce[0], -ce[1], -ce[2]);
                }
                // The cursor goes back to the noted children and afterwards to the end of this
                // node. Without the second step, the fields behind the children would be read as
                // nodes.
                i_ = kids;
                children(here, depth);
                i_ = end;
            }
            return;
        }
        if (w == "Shape") {
            expect("{");
            while (peek() != "}") {
                const std::string f = token();
                if (f == "geometry") geometry(a, depth + 1);
                else skip_value(depth + 1);
            }
            token();
            return;
        }
        if (w == "{" || w == "}" || w == "[" || w == "]") fail(VRML_ERR_SYNTAX, "a node expected");
        // A node of another type is passed over whole, with whatever it contains, and is not added
        // to the skipped count.
        expect("{");
        skip_fields(depth);
    }

    void geometry(const Affine& a, int depth) {
        // Peeked rather than taken, because skip_node wants to read the type word itself.
        std::string w = peek();
        if (w == "DEF") {
            token();
            token();
            w = peek();
        }
        if (w != "IndexedFaceSet") {
            if (!p_.skip_other) fail(VRML_ERR_OTHER, "geometry other than a face set");
            ++out_.skipped;
            skip_node(depth);
            return;
        }
        token();
        expect("{");
        std::vector<double> points;
        std::vector<long> index;
        bool ccw = true;
        while (peek() != "}") {
            const std::string f = token();
            if (f == "coord") {
                std::string c = token();
                if (c == "DEF") {
                    token();
                    c = token();
                }
                if (c != "Coordinate") fail(VRML_ERR_SYNTAX, "Coordinate expected");
                expect("{");
                while (peek() != "}") {
                    const std::string g = token();
                    if (g != "point") {
                        skip_value(depth + 1);
                        continue;
                    }
                    if (peek() == "[") {
                        token();
                        while (peek() != "]") points.push_back(number());
                        token();
                    } else {
                        // Without brackets the field holds a single point, hence exactly three
                        // numbers.
                        for (int k = 0; k < 3; ++k) points.push_back(number());
                    }
                }
                token();
            } else if (f == "coordIndex") {
                if (peek() == "[") {
                    token();
                    while (peek() != "]") index.push_back(integer());
                    token();
                } else {
                    index.push_back(integer());
                }
            } else if (f == "ccw") {
                ccw = boolean();
            } else {
                skip_value(depth + 1);
            }
        }
        token();
        // Checked only after the closing brace, as are the indices below, because coordIndex and
        // ccw may come before coord.
        if (points.size() % 3 != 0) fail(VRML_ERR_SYNTAX, "points of three coordinates expected");
        const long count = long(points.size() / 3);
        const bool turn = p_.honour_ccw && !ccw;
        const bool mirrored = a.det() < 0;  // a mirroring placement turns the faces round
        std::vector<long> face;
        auto flush = [&] {
            // A face is cut into a fan around its first corner: 4 5 6 7 gives 4 5 6 and 4 6 7. A
            // face of fewer than three corners gives nothing, and the bound is written as k + 1 so
            // that an empty face does not wrap the unsigned size.
            for (std::size_t k = 1; k + 1 < face.size(); ++k) {
                Triangle t;
                long v[3] = {face[0], face[k], face[k + 1]};
                // Two reversals cancel out: a clockwise face under a mirroring placement already
                // comes out counter-clockwise, so corners are swapped only when exactly one of the
                // two holds.
                if (turn != mirrored) std::swap(v[1], v[2]);
                for (int j = 0; j < 3; ++j) {
                    const std::array<double, 3> q = a.apply(&points[3 * v[j]]);
                    for (int c = 0; c < 3; ++c) t.p[3 * j + c] = q[c];
                }
                out_.triangles.push_back(t);
            }
            face.clear();
        };
        for (long i : index) {
            if (i == -1) {
                flush();
                continue;
            }
            // This test is what makes the unchecked access to points in flush valid. With 8
            // points, 0 to 7 pass; negative values other than -1 are refused.
            if (i < 0 || i >= count) fail(VRML_ERR_INDEX, "an index out of range");
            face.push_back(i);
        }
        // The -1 behind the last face may be left out, so a face still pending is closed here;
        // after a final -1 the list is empty and this adds nothing.
        flush();
        ++out_.shapes;
    }

    const std::string& t_;
    const FACET_vrml_params_t& p_;
    std::size_t i_ = 0;
    VrmlRead out_;
};

}  // namespace

VrmlRead read_vrml(const std::string& text, const FACET_vrml_params_t& params) {
    return VrmlReader(text, params).read();
}

}  // namespace host::mesh_import

namespace mi = host::mesh_import;

void FACET_set_default_vrml_params(FACET_vrml_params_t* params) {
    auto call = HOST_ENTRY(params);
    call.need(params, "the parameters");
    *params = FACET_vrml_params_t{};
    params->units = 0;
    params->tolerance = 1e-5f;
    params->max_facets = 0;
    params->apply_transforms = 1;
    params->honour_ccw = 1;
    params->skip_other = 1;
    params->require_closed = 0;
}

int FACET_validate_vrml_params(const FACET_vrml_params_t* params) {
    auto call = HOST_ENTRY(params);
    call.need(params, "the parameters");
    const FACET_vrml_params_t& p = *params;
    // A tolerance that is not a number fails both comparisons and is refused. The reserved words
    // must be zero, so a caller should start from FACET_set_default_vrml_params, which clears the
    // whole structure first.
    const bool ok = p.units >= 0 && p.units <= 2 && p.tolerance >= 0 && p.tolerance <= 1 && p.max_facets >= 0 &&
                    p.apply_transforms <= 1 && p.honour_ccw <= 1 && p.skip_other <= 1 && p.require_closed <= 1 &&
                    p.reserved_1 == 0 && p.reserved_2 == 0;
    return ok ? 0 : VRML_ERR_BAD_PARAMS;
}

void FACET_import_vrml(const char* file, const FACET_vrml_params_t* params, unsigned int* model, int* shapes,
                       int* facets, int* skipped) {
    auto call = HOST_ENTRY_TEXT(file, params, model, shapes, facets);
    call.need(file, "the file name");
    call.need(params, "the parameters");
    if (!model || !shapes || !facets || !skipped) call.fail(HOST_ERR_NULL_ARGUMENT, "an output is null");
    // The validation only returns a code; here it becomes an error of the call, raised before the
    // file is read.
    if (FACET_validate_vrml_params(params) != 0) call.fail(VRML_ERR_BAD_PARAMS, "parameters refused");
    const std::string text = mi::read_file(__func__, file, VRML_ERR_FILE);
    const mi::VrmlRead r = mi::read_vrml(text, *params);
    mi::Build b;
    b.units = params->units;
    b.tolerance = params->tolerance;
    b.max_facets = params->max_facets;
    // The reader passes on corners alone and does not read normals from the file, so these have to
    // come from the corner order settled in geometry.
    b.recompute_normals = true;
    b.require_closed = params->require_closed != 0;
    b.too_many = VRML_ERR_TOO_MANY;
    b.empty = VRML_ERR_NO_FACES;
    b.open = VRML_ERR_OPEN_MODEL;
    int n = 0;
    const unsigned int m = mi::make_model(__func__, r.triangles, b, mi::base_name(file), n);
    *model = m;
    *shapes = r.shapes;
    *facets = n;
    *skipped = r.skipped;
}
