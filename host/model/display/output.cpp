// Shaded images (PNG, drawn with cairo), VRML worlds and Windows metafiles
// (WMF, written with libuemf) of the work part, from the kernel's facets
// and the part's curves.
#include "host/model/display/output.h"

#include <cairo.h>
#include <uwmf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/model/display/settings.h"
#include "host/base/hook.h"
#include "host/kernel/engine/kernel.h"
#include "host/kernel/engine/outline.h"
#include "host/numeric/curves.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace host::output {
namespace {

constexpr int kWindowWidth = 800, kWindowHeight = 600;  // the shading window after a reset
constexpr double kMetaWidth = 1024, kMetaHeight = 768;  // the graphics window's picture
// A ratio, not a length: scene_of multiplies it by the longest side of the model's box, so a part
// 200 units long is faceted with a tolerance of 10.
constexpr double kFacetTolerance = 0.05;                // of the model's size
constexpr int kCurveSteps = 64;

// Kept between calls of the entry points. The window size feeds the animation frames and the VRML
// field of view; SH_batch_shade takes its size from its arguments instead. open_window sets
// handle[0] only, and picture holds the last metafile made for the window.
struct State {
    int width = kWindowWidth, height = kWindowHeight;
    unsigned int handle[2] = {0, 0};
    std::string picture;
};
State& st() { return service_state<State>("shading output"); }
// Calls st() once during static initialisation, so the state is asked for before an entry point
// first uses it.
const bool registered = (st(), true);

struct Rgb {
    double r, g, b;
};

// Corners are stored as x, y, z three times over. The colour is the body's unshaded one; draw
// works out the shade from the corners.
struct Triangle {
    double p[9];
    Rgb colour;
};
// Consecutive points are joined. A polyline of fewer than two points draws nothing, because draw
// makes one segment for each neighbouring pair.
struct Polyline {
    std::vector<double> points;  // three doubles a point
    Rgb colour;
};
// Everything is in model coordinates. dots holds three doubles for each entry of dot_colours, so
// the dot starting at index i has colour i / 3. When any is false the box is all zeros and the
// lists are empty.
struct Scene {
    std::vector<Triangle> triangles;
    std::vector<Polyline> lines;
    std::vector<double> dots;
    std::vector<Rgb> dot_colours;
    bool any = false;
    double box[6] = {0, 0, 0, 0, 0, 0};
};

// Numbers outside 0 to 216 are clamped rather than refused, so a caller that wants an error must
// check first, as SH_batch_shade does. The name is asked for only because the call fills it.
Rgb colour_of(int number) {
    char name[UICO_NAME_CHARS + 1];
    double v[3];
    UICO_ask_color(std::clamp(number, 0, 216), 0, name, v);
    return {v[0], v[1], v[2]};
}

// The attributes in the entity store win; only an object without a record there is looked up
// through ES_ask_entity_color.
int entity_colour(unsigned int object) {
    const entity::Attrs* a = entity::find(object);
    return a ? a->color : ES_ask_entity_color(object);
}

// An object with no attribute record counts as visible.
bool shown(unsigned int object) {
    const entity::Attrs* a = entity::find(object);
    return !(a && a->blanked);
}

// Gathers the visible bodies, points and curves of the work part as plain triangles, polylines and
// dots. Fails when there is no work part; a part without a model box gives an empty scene, which
// the painters still turn into a picture of the background alone.
Scene scene_of(const Call& call) {
    Scene s;
    const unsigned int work = CONTEXT_ask_work_part();
    if (work == 0) call.fail(HOST_ERR_DEAD_TAG, "no work part");
    s.any = display_settings::model_box(work, s.box);
    if (!s.any) return s;
    // The floor of 1e-6 keeps the tolerances above zero for a model whose box has no extent, such
    // as a single point.
    const double size = std::max({s.box[1] - s.box[0], s.box[3] - s.box[2], s.box[5] - s.box[4], 1e-6});
    for (unsigned int o : objects::objects_of_part(work)) {
        const objects::Object& ob = objects::require(o);
        if (!shown(o)) continue;
        const Rgb colour = colour_of(entity_colour(o));
        if (ob.type == HOST_TYPE_SOLID && ob.subtype == HOST_SUBTYPE_BODY) {
            const int body = kernel::entity_of(o);
            if (body == 0) continue;
            int count = 0;
            double* points = nullptr;
            ZQ_BODY_facet(body, kFacetTolerance * size, &count, &points);
            // Each facet takes nine consecutive doubles, so facet 2 starts at points[18].
            for (int i = 0; i < count; ++i) {
                Triangle t{};
                std::copy(points + 9 * i, points + 9 * i + 9, t.p);
                t.colour = colour;
                s.triangles.push_back(t);
            }
            // The facet array belongs to this function once it is returned, and the triangles hold
            // copies by now.
            if (points) SM_free(points);
            // Edges use a fifth of the facet tolerance, so for a model of size 200 the facets get
            // 10 and the edges 2. They are drawn black whatever the body's colour, which sets them
            // off from the shaded faces.
            for (auto& line : kernel::edge_polylines(body, kFacetTolerance * size * 0.2))
                s.lines.push_back({std::move(line), {0, 0, 0}});
        } else if (ob.type == HOST_TYPE_POINT) {
            double p[3];
            ES_ask_coordinates_of_point(o, p);
            s.dots.insert(s.dots.end(), p, p + 3);
            s.dot_colours.push_back(colour);
        } else if (ob.type == HOST_TYPE_LINE || ob.type == HOST_TYPE_ARC || ob.type == HOST_TYPE_CONIC ||
                   ob.type == HOST_TYPE_SPLINE) {
            auto c = curves::curve_of(o);
            if (!c) continue;
            double lim[2];
            // The curve is sampled at 65 evenly spaced parameter values between its limits, both
            // ends included. Even steps in the parameter need not be even steps in length.
            hostnum::curve_limits(c->record(), lim);
            Polyline pl{{}, colour};
            for (int k = 0; k <= kCurveSteps; ++k) {
                double p[3];
                // A sample that cannot be evaluated is left out, so its neighbours end up joined
                // by a straight segment.
                if (hostnum::curve_evaluate(c->record(), 0, lim[0] + (lim[1] - lim[0]) * k / kCurveSteps, p, nullptr) ==
                    hostnum::CurveError::ok)
                    pl.points.insert(pl.points.end(), p, p + 3);
            }
            // Six doubles are two points, the least that makes a segment.
            if (pl.points.size() >= 6) s.lines.push_back(std::move(pl));
        }
    }
    return s;
}

// The isometric view: the eye looks along -(1, 1, 1); screen y grows down.
struct View {
    // cx and cy are the projected point that lands in the middle of the picture, and scale is
    // pixels (or metafile units) per projected unit. The defaults serve an empty scene, where
    // nothing is divided or scaled.
    double scale = 1, cx = 0, cy = 0, w = 1, h = 1;
    // Projects along the (1, 1, 1) direction, with y still growing upwards. The model's X axis
    // goes right and down, (1, 0, 0) giving (0.866, -0.5); Y goes left and down, (-0.866, -0.5); Z
    // goes straight up, (0, 1).
    static void project(const double p[3], double& x, double& y) {
        const double c30 = std::sqrt(3.0) / 2;
        x = (p[0] - p[1]) * c30;
        y = p[2] - (p[0] + p[1]) * 0.5;
    }
    void at(const double p[3], double& x, double& y) const {
        double u, v;
        project(p, u, v);
        x = w / 2 + (u - cx) * scale;
        // Subtracting here turns the upward y of project into the downward y of the screen.
        y = h / 2 - (v - cy) * scale;
    }
};

// Frames the projected box with a margin. A unit cube projects to 1.732 by 2, so in 800 x 600 the
// candidates are 461.9 and 300; the smaller times 0.9 gives a scale of 270, and the cube is 540
// high.
View fit(const Scene& s, double w, double h) {
    View v;
    v.w = w;
    v.h = h;
    if (!s.any) return v;
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick the low or high side on each axis: i = 5 is high X, low Y, high
        // Z. All eight corners are needed because any of them may be extreme once projected.
        const double p[3] = {s.box[(i & 1) ? 1 : 0], s.box[(i & 2) ? 3 : 2], s.box[(i & 4) ? 5 : 4]};
        double x, y;
        View::project(p, x, y);
        lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
    }
    const double sx = hi[0] - lo[0], sy = hi[1] - lo[1];
    // A direction without extent gives 1e300, so that the other direction decides. If both are
    // flat, the result exceeds 1e299 and the next line falls back to a scale of 1.
    v.scale = 0.9 * std::min(sx > 0 ? w / sx : 1e300, sy > 0 ? h / sy : 1e300);
    if (v.scale > 1e299) v.scale = 1;
    v.cx = (lo[0] + hi[0]) / 2;
    v.cy = (lo[1] + hi[1]) / 2;
    return v;
}

// What a picture is drawn with, in the painter's order: the background
// first, then facets, line segments and dots (screen coordinates, y
// growing down).
class Painter {
public:
    // Painters are used through this base class by draw, which calls background exactly once and
    // before the other three. MetafilePainter depends on that, since its background writes the
    // file header.
    virtual ~Painter() = default;
    virtual void background(Rgb colour, double w, double h) = 0;
    virtual void facet(const double xy[6], Rgb colour) = 0;
    virtual void segment(const double xy[4], Rgb colour) = 0;
    virtual void dot(double x, double y, double radius, Rgb colour) = 0;
};

constexpr double kDotRadius = 2.0;

// The view of a turning model: the same centre and scale for every turn,
// so that the whole model stays in the picture whichever way it is turned
// (the box's diagonal fits the picture's smaller side).
View fit_turning(const Scene& s, double w, double h) {
    View v;
    v.w = w;
    v.h = h;
    if (!s.any) return v;
    const double centre[3] = {(s.box[0] + s.box[1]) / 2, (s.box[2] + s.box[3]) / 2, (s.box[4] + s.box[5]) / 2};
    // The turn is about the box's centre, so this point does not move and stays in the middle of
    // each frame.
    View::project(centre, v.cx, v.cy);
    const double diagonal = std::hypot(s.box[1] - s.box[0], s.box[3] - s.box[2], s.box[5] - s.box[4]);
    v.scale = diagonal > 0 ? 0.9 * std::min(w, h) / diagonal : 1;
    return v;
}

// The scene turned by angle (radians) about the model's axis (0 X, 1 Y,
// 2 Z) through the centre of its box; the box stays the unturned one.
Scene turned(const Scene& s, int axis, double angle) {
    // Works on a copy, so the caller can turn the same scene again for the next frame.
    Scene t = s;
    const double centre[3] = {(s.box[0] + s.box[1]) / 2, (s.box[2] + s.box[3]) / 2, (s.box[4] + s.box[5]) / 2};
    const double c = std::cos(angle), sn = std::sin(angle);
    // The cyclic choice keeps the sense of rotation the same for the three axes: X turns Y towards
    // Z, Y turns Z towards X, Z turns X towards Y. About Z, 90 degrees takes a point on +X from
    // the centre to +Y.
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;  // the plane the turn moves in
    auto turn = [&](double* p) {
        const double a = p[i] - centre[i], b = p[j] - centre[j];
        p[i] = centre[i] + a * c - b * sn;
        p[j] = centre[j] + a * sn + b * c;
    };
    for (Triangle& tr : t.triangles)
        for (int k = 0; k < 3; ++k) turn(tr.p + 3 * k);
    for (Polyline& pl : t.lines)
        for (std::size_t k = 0; k + 2 < pl.points.size(); k += 3) turn(pl.points.data() + k);
    for (std::size_t k = 0; k + 2 < t.dots.size(); k += 3) turn(t.dots.data() + k);
    return t;
}

// Hidden surfaces are handled by order alone: there is no depth buffer, so whatever is drawn later
// covers what is already there. Pieces are ordered by the mean depth of their corners, which is an
// approximation for large or interlocking facets.
void draw(Painter& out, const Scene& s, const View& v, Rgb background) {
    out.background(background, v.w, v.h);
    const double k = 1 / std::sqrt(3.0);
    const double eye[3] = {k, k, k};
    // The light comes from above, over the viewer's left shoulder, so that
    // faces of different directions show different shades.
    const double ln = std::sqrt(0.2 * 0.2 + 0.5 * 0.5 + 0.85 * 0.85);
    // Brought to unit length so that its product with a unit normal stays between -1 and 1, which
    // the shade formula relies on.
    const double light[3] = {0.2 / ln, 0.5 / ln, 0.85 / ln};
    // The mean distance of n points along the direction to the eye. Larger means nearer, so an
    // ascending sort puts far pieces first.
    auto depth_of = [&](const double* p, int n) {
        double d = 0;
        for (int i = 0; i < n; ++i) d += p[3 * i] * eye[0] + p[3 * i + 1] * eye[1] + p[3 * i + 2] * eye[2];
        return d / n;
    };
    // Facets and line segments drawn far ones first (painter's order);
    // a segment counts a little nearer than the faces it bounds.
    const double size = std::max({s.box[1] - s.box[0], s.box[3] - s.box[2], s.box[5] - s.box[4], 1e-6});
    // Either t or seg is set, never both, and the drawing loop tells them apart by seg. The
    // pointers refer into the scene, which must stay unchanged until the loop is done.
    struct Piece {
        double depth;
        const Triangle* t;
        const double* seg;
        const Rgb* colour;
    };
    std::vector<Piece> pieces;
    for (const Triangle& t : s.triangles) pieces.push_back({depth_of(t.p, 3), &t, nullptr, &t.colour});
    for (const Polyline& pl : s.lines)
        for (std::size_t i = 0; i + 5 < pl.points.size(); i += 3)
            pieces.push_back(
                {depth_of(pl.points.data() + i, 2) + 1e-3 * size, nullptr, pl.points.data() + i, &pl.colour});
    // A stable sort keeps pieces of equal depth in the order of the scene, so the same scene gives
    // the same picture each time.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.depth < b.depth; });
    for (const Piece& piece : pieces) {
        if (piece.seg) {
            double xy[4];
            v.at(piece.seg, xy[0], xy[1]);
            v.at(piece.seg + 3, xy[2], xy[3]);
            out.segment(xy, *piece.colour);
            continue;
        }
        const Triangle* t = piece.t;
        const double a[3] = {t->p[3] - t->p[0], t->p[4] - t->p[1], t->p[5] - t->p[2]};
        const double b[3] = {t->p[6] - t->p[0], t->p[7] - t->p[1], t->p[8] - t->p[2]};
        // The cross product of two sides is the facet's normal, not yet of unit length.
        const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A facet without area has no normal, and its zero length would be divided by below.
        if (len <= 0) continue;
        // Shade runs from 0.3, edge-on to the light, to 1.0, facing it. The absolute value makes
        // the order of the corners irrelevant. A face square to Z gets about 0.89, one square to Y
        // 0.65 and one square to X 0.44.
        const double shade = 0.3 + 0.7 * std::fabs((n[0] * light[0] + n[1] * light[1] + n[2] * light[2]) / len);
        double xy[6];
        for (int i = 0; i < 3; ++i) v.at(t->p + 3 * i, xy[2 * i], xy[2 * i + 1]);
        out.facet(xy, {t->colour.r * shade, t->colour.g * shade, t->colour.b * shade});
    }
    // Dots come after the sorted pieces, so points are visible even when they lie behind a body.
    for (std::size_t i = 0; i + 2 < s.dots.size(); i += 3) {
        double x, y;
        v.at(s.dots.data() + i, x, y);
        out.dot(x, y, kDotRadius, s.dot_colours[i / 3]);
    }
}

void draw(Painter& out, const Scene& s, double w, double h, Rgb background) {
    draw(out, s, fit(s, w, h), background);
}

// ---- cairo: the shaded images ----------------------------------------------

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

class CairoPainter : public Painter {
public:
    explicit CairoPainter(cairo_surface_t* surface) : cr_(cairo_create(surface)) {}
    cairo_status_t status() const { return cairo_status(cr_.get()); }
    void background(Rgb c, double, double) override {
        // The size is ignored, because painting covers the whole surface.
        cairo_set_source_rgb(cr_.get(), c.r, c.g, c.b);
        cairo_paint(cr_.get());
    }
    void facet(const double xy[6], Rgb c) override {
        cairo_t* cr = cr_.get();
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_move_to(cr, xy[0], xy[1]);
        cairo_line_to(cr, xy[2], xy[3]);
        cairo_line_to(cr, xy[4], xy[5]);
        cairo_close_path(cr);
        // The path is kept so that the stroke below can use the same outline; a plain fill would
        // clear it.
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);  // closes the seams between facets
    }
    void segment(const double xy[4], Rgb c) override {
        cairo_t* cr = cr_.get();
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_set_line_width(cr, 1.0);
        cairo_move_to(cr, xy[0], xy[1]);
        cairo_line_to(cr, xy[2], xy[3]);
        cairo_stroke(cr);
    }
    void dot(double x, double y, double radius, Rgb c) override {
        cairo_set_source_rgb(cr_.get(), c.r, c.g, c.b);
        cairo_arc(cr_.get(), x, y, radius, 0, 2 * M_PI);
        cairo_fill(cr_.get());
    }

private:
    // Owns the drawing context only; the surface belongs to the caller.
    Context cr_;
};

// ---- the Windows metafile of the graphics window -----------------------------
//
// A placeable metafile (WMF) written with libuemf: one logical unit per
// pixel of the window's picture, 96 units an inch; the background a
// rectangle, facets polygons filled in their shade, line segments
// polylines of two points, dots ellipses; one pen and one brush at a time,
// made when the colour changes and deleted when the next one is selected.

constexpr unsigned int kMetaUnitsPerInch = 96;
constexpr double kMetaLargest = 32767;  // the largest logical coordinate

// Channels outside 0 to 1 are clamped before rounding, so 0.5 becomes 128 and 1.2 becomes 255
// instead of wrapping.
U_COLORREF colour_ref(Rgb c) {
    const auto byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return U_RGB(byte(c.r), byte(c.g), byte(c.b));
}

bool same(U_COLORREF a, U_COLORREF b) { return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue; }

// Coordinates are rounded to whole units and held within plus or minus 32767, so a far-off point
// lands on the limit rather than wrapping round in 16 bits.
U_POINT16 point16(double x, double y) {
    const auto unit = [](double v) {
        return static_cast<int16_t>(std::lround(std::clamp(v, -kMetaLargest, kMetaLargest)));
    };
    return {unit(x), unit(y)};
}

// Writes records in the order in which it is called: background first, then any shapes, then
// finish once. The Call is held by reference and must outlive the painter.
class MetafilePainter : public Painter {
public:
    explicit MetafilePainter(const Call& call) : call_(call) {
        // The records are gathered in memory: the file is written whole
        // once the picture is finished, or not at all.
        WMFTRACK* track = nullptr;
        // wmf_start insists on opening a file by name, so it is given a harmless one, and the
        // stream is then swapped for a memory stream.
        if (wmf_start("/dev/null", 1 << 16, 1 << 16, &track) != 0) fail("no metafile can be started");
        track_.reset(track);
        std::fclose(track->fp);
        track->fp = open_memstream(&bytes_, &size_);
        if (!track->fp) fail("no memory for the metafile");
        WMFHANDLES* handles = nullptr;
        if (wmf_htable_create(16, 16, &handles) != 0) fail("no object table for the metafile");
        handles_.reset(handles);
    }
    // A painter left before finish still has its stream open. It is closed before bytes_ is freed,
    // because the memory stream goes on using that buffer until then.
    ~MetafilePainter() override {
        if (track_ && track_->fp) {
            std::fclose(track_->fp);
            track_->fp = nullptr;
        }
        track_.reset();
        std::free(bytes_);
    }
    MetafilePainter(const MetafilePainter&) = delete;
    MetafilePainter& operator=(const MetafilePainter&) = delete;

    void background(Rgb c, double w, double h) override {
        // The default picture of 1024 x 768 units comes to 10.67 x 8 inches.
        U_PAIRF inches{static_cast<float>(w / kMetaUnitsPerInch), static_cast<float>(h / kMetaUnitsPerInch)};
        char* header = U_WMRHEADER_set(&inches, kMetaUnitsPerInch);
        if (!header || wmf_header_append(reinterpret_cast<U_METARECORD*>(header), track_.get(), 1) != 0)
            fail("the metafile's header");
        // Sets the logical window to exactly w by h units, with the origin at the top left,
        // matching the screen coordinates from View::at.
        add(U_WMRSETWINDOWORG_set(point16(0, 0)));
        add(U_WMRSETWINDOWEXT_set(point16(w, h)));
        use(c);
        add(U_WMRRECTANGLE_set(U_RECT16_set(point16(0, 0), point16(w, h))));
    }
    void facet(const double xy[6], Rgb c) override {
        use(c);
        const U_POINT16 p[3] = {point16(xy[0], xy[1]), point16(xy[2], xy[3]), point16(xy[4], xy[5])};
        add(U_WMRPOLYGON_set(3, p));
    }
    void segment(const double xy[4], Rgb c) override {
        // Only the pen matters for a line, so the brush stays as the last filled shape left it.
        use_pen(c);
        const U_POINT16 p[2] = {point16(xy[0], xy[1]), point16(xy[2], xy[3])};
        add(U_WMRPOLYLINE_set(2, p));
    }
    void dot(double x, double y, double radius, Rgb c) override {
        use(c);
        add(U_WMRELLIPSE_set(U_RECT16_set(point16(x - radius, y - radius), point16(x + radius, y + radius))));
    }

    // The finished metafile's bytes.
    std::string finish() {
        // Ends the record list, closes the stream and copies out its bytes. The copy must come
        // after wmf_finish, since a memory stream sets its buffer pointer and size only on a flush
        // or close.
        add(U_WMREOF_set());
        if (wmf_finish(track_.get()) != 0) fail("the metafile cannot be finished");
        track_->fp = nullptr;  // closed by the finish
        std::string out(bytes_, size_);
        // The header's size counts the words of the metafile proper, which
        // the placeable record only precedes (libuemf counts it too).
        constexpr std::size_t kPlaceable = 22, kSizeAt = kPlaceable + 6;
        if (out.size() < kSizeAt + 4) fail("the metafile is cut short");
        // Metafile sizes count 16-bit words. A stream of 1022 bytes less the 22 of the placeable
        // record leaves 1000 bytes, or 500 words.
        const auto words = static_cast<std::uint32_t>((out.size() - kPlaceable) / 2);
        // Stored low byte first, as the format requires on any machine: 500 becomes F4 01 00 00.
        for (int i = 0; i < 4; ++i) out[kSizeAt + i] = static_cast<char>(words >> (8 * i) & 0xFF);
        return out;
    }

private:
    struct TrackDeleter {
        void operator()(WMFTRACK* t) const { wmf_free(&t); }
    };
    struct HandlesDeleter {
        void operator()(WMFHANDLES* h) const { wmf_htable_free(&h); }
    };
    [[noreturn]] void fail(const char* what) const { call_.fail(HOST_ERR_NO_MEMORY, "%s", what); }
    // The last argument of wmf_append hands the record over to be freed, so callers build one and
    // forget it. A null record, which the builders return on failure, ends the call here.
    void add(char* record) {
        if (!record || wmf_append(reinterpret_cast<U_METARECORD*>(record), track_.get(), 1) != 0)
            fail("a record of the metafile");
    }
    // Pen and brush of the colour (facets and dots are outlined in their
    // own colour, which closes the seams between facets).
    void use(Rgb c) {
        // Pen first, then brush; each is made only if its own colour differs from the current one,
        // so a run of facets in one shade costs no extra records.
        use_pen(c);
        const U_COLORREF ref = colour_ref(c);
        // Compared after rounding to bytes, so two shades that look the same in the file share a
        // brush. An empty slot means none has been made yet, whatever the stored colour says.
        if (brush_ && same(brush_colour_, ref)) return;
        uint32_t made = 0;
        add(wcreatebrushindirect_set(&made, handles_.get(), U_WLOGBRUSH_set(U_BS_SOLID, ref, 0)));
        replace(brush_, made);
        brush_colour_ = ref;
    }
    void use_pen(Rgb c) {
        const U_COLORREF ref = colour_ref(c);
        if (pen_ && same(pen_colour_, ref)) return;
        uint32_t made = 0;
        add(wcreatepenindirect_set(&made, handles_.get(), U_PEN_set(U_PS_SOLID, 1, ref)));
        replace(pen_, made);
        pen_colour_ = ref;
    }
    // Selects the object just made and deletes the one it replaces.
    void replace(std::optional<uint32_t>& slot, uint32_t made) {
        add(wselectobject_set(made, handles_.get()));
        if (slot) {
            // A copy is passed because the call writes through the pointer.
            uint32_t old = *slot;
            add(wdeleteobject_set(&old, handles_.get()));
        }
        slot = made;
    }

    const Call& call_;
    std::unique_ptr<WMFTRACK, TrackDeleter> track_;
    std::unique_ptr<WMFHANDLES, HandlesDeleter> handles_;
    char* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::optional<uint32_t> pen_, brush_;
    U_COLORREF pen_colour_{}, brush_colour_{};
};

// The metafile of the scene on a window of w x h units.
std::string metafile(const Call& call, const Scene& s, double w, double h, Rgb background) {
    MetafilePainter out(call);
    draw(out, s, w, h, background);
    return out.finish();
}

// ---- animations ---------------------------------------------------------------------

constexpr long long kMostFrames = 3600;
constexpr double kDefaultStepDegrees = 10;

// An animation's definition: the model's axis it turns about and the turn
// from one frame to the next.
struct Turn {
    int axis;
    double step;  // radians
};

// "x", "y" or "z", optionally followed by ":" and the degrees of a step
// (not 0, at most 360 either way); 10 degrees when none are given.
std::optional<Turn> parse_turn(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    if (a != 'x' && a != 'y' && a != 'z') return std::nullopt;
    double degrees = kDefaultStepDegrees;
    if (text.size() > 1) {
        if (text[1] != ':' || text.size() == 2) return std::nullopt;
        char* end = nullptr;
        degrees = std::strtod(text.c_str() + 2, &end);
        // Text that is not a number stops strtod at its start, so the check for leftover
        // characters catches it as well as trailing ones. The finite check is needed because
        // strtod also reads "inf" and "nan".
        if (*end != '\0' || !std::isfinite(degrees) || degrees == 0 || std::fabs(degrees) > 360) return std::nullopt;
    }
    return Turn{a - 'x', degrees * M_PI / 180};
}

// Frame n of an animation written to file: "turn.png" or "turn" gives
// "turn_0003.png" for frame 3.
std::string frame_file(const std::string& file, int frame) {
    std::string base = file;
    // Only a lower-case ending is removed, and a name that is just ".png" is kept, so the base is
    // never empty on that account.
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
    // Just large enough for the biggest int: an underscore, ten digits, ".png" and the terminator
    // make 16. Four digits are a minimum, so frame 12345 is written in full.
    char number[16];
    std::snprintf(number, sizeof number, "_%04d.png", frame);
    return base + number;
}

// Shared by the still image and the animation frames, which differ only in the view they pass. The
// picture's size comes from the view, whose w and h were whole numbers to begin with.
void write_png(const Call& call, const Scene& s, const View& view, Rgb background, const char* file) {
    const int width = static_cast<int>(view.w), height = static_cast<int>(view.h);
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    // cairo reports a failed creation through the surface's status, not by a null pointer, so the
    // status has to be asked.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        call.fail(HOST_ERR_NO_MEMORY, "no image of %d x %d pixels", width, height);
    {
        CairoPainter painter(surface.get());
        draw(painter, s, view, background);
    }
    const cairo_status_t written = cairo_surface_write_to_png(surface.get(), file);
    if (written != CAIRO_STATUS_SUCCESS) call.fail(SH_ERR_FILE, "%s: %s", file, cairo_status_to_string(written));
}

}  // namespace

void open_window(unsigned int handle) { st().handle[0] = handle; }
// Empty until DSS_WMF_create_metafile is called for the window. The reference shows the next
// picture once that one is replaced.
const std::string& window_picture() { return st().picture; }
void window_size(int& width, int& height) {
    width = st().width;
    height = st().height;
}

// Gives the pixels row by row from the top, each as 0xRRGGBB. On failure it returns false and
// leaves the outputs as they were.
bool read_png(const std::string& file, int& width, int& height, std::vector<unsigned int>& pixels) {
    Surface surface(cairo_image_surface_create_from_png(file.c_str()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
    cairo_surface_flush(surface.get());
    width = cairo_image_surface_get_width(surface.get());
    height = cairo_image_surface_get_height(surface.get());
    // Rows may be padded, so the stride and not four times the width leads from one row to the
    // next.
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t word;
            std::memcpy(&word, data + static_cast<std::size_t>(y) * stride + 4 * x, 4);
            // The mask drops the top byte, which is alpha or unused depending on the image.
            pixels[static_cast<std::size_t>(y) * width + x] = word & 0xFFFFFF;
        }
    return true;
}

}  // namespace host::output

namespace ho = host::output;

extern "C" {

void SH_batch_shade(const char* file, int width, int height, int background) {
    auto call = HOST_ENTRY_TEXT(file, width, height, background);
    call.need(file, "the file name");
    if (width < 1 || height < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "an image of %d x %d pixels", width, height);
    // Checked here because colour_of would quietly clamp a wrong number.
    if (background < 0 || background > 216) call.fail(HOST_ERR_BAD_ARGUMENT, "background colour %d", background);
    const ho::Scene s = ho::scene_of(call);
    ho::write_png(call, s, ho::fit(s, width, height), ho::colour_of(background), file);
}

// Lasts until the next set or reset. The values take effect in later animations and VRML worlds,
// not in pictures already made.
void SH_set_window(int width, int height) {
    auto call = HOST_ENTRY(width, height);
    if (width < 1 || height < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a window of %d x %d", width, height);
    ho::st().width = width;
    ho::st().height = height;
}

void SH_reset_window(void) {
    HOST_ENTRY();
    ho::st().width = ho::kWindowWidth;
    ho::st().height = ho::kWindowHeight;
}

void SH_vrml(const char* file, double scale, int curves) {
    auto call = HOST_ENTRY_TEXT(file, scale, curves);
    call.need(file, "the file name");
    // Written as a negation so that a NaN is refused too.
    if (!(scale > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "scale %g", scale);
    const ho::Scene s = ho::scene_of(call);
    // The whole world is built in memory first, so an error while gathering the scene leaves an
    // existing file untouched.
    std::string out = "#VRML V2.0 utf8\n";
    char buf[256];
    const double cx = (s.box[0] + s.box[1]) / 2 * scale, cy = (s.box[2] + s.box[3]) / 2 * scale,
                 cz = (s.box[4] + s.box[5]) / 2 * scale;
    const double size = std::max({s.box[1] - s.box[0], s.box[3] - s.box[2], s.box[5] - s.box[4], 1e-6}) * scale;
    const double aspect = static_cast<double>(ho::st().width) / ho::st().height;
    // The viewer stands on the +Z side of the centre, at twice the largest side, and looks down -Z
    // by VRML's default. For a window narrower than it is high the angle is widened: 400 x 600 has
    // aspect 0.667 and gives 1.178 radians.
    std::snprintf(buf, sizeof buf, "Viewpoint { position %.6g %.6g %.6g fieldOfView %.6g }\n", cx, cy, cz + 2 * size,
                  aspect >= 1 ? 0.785398 : 0.785398 / aspect);
    out += buf;
    auto colour = [&](const ho::Rgb& c) {
        std::snprintf(buf, sizeof buf,
                      "  appearance Appearance { material Material { diffuseColor %.4g %.4g %.4g } }\n", c.r, c.g, c.b);
        out += buf;
    };
    if (!s.triangles.empty()) {
        out += "Shape {\n";
        colour(s.triangles.front().colour);
        // Both sides of the faces are shown, so the order of a facet's corners does not decide
        // whether it is visible.
        out += "  geometry IndexedFaceSet {\n    solid FALSE\n    coord Coordinate { point [\n";
        for (const ho::Triangle& t : s.triangles)
            for (int k = 0; k < 3; ++k) {
                std::snprintf(buf, sizeof buf, "      %.9g %.9g %.9g,\n", t.p[3 * k] * scale, t.p[3 * k + 1] * scale,
                              t.p[3 * k + 2] * scale);
                out += buf;
            }
        out += "    ] }\n    coordIndex [\n";
        for (std::size_t i = 0; i < s.triangles.size(); ++i) {
            // Facets share no points: each has its own three in the list above, so facet 2 uses 6,
            // 7 and 8. The -1 ends a face.
            std::snprintf(buf, sizeof buf, "      %zu, %zu, %zu, -1,\n", 3 * i, 3 * i + 1, 3 * i + 2);
            out += buf;
        }
        out += "    ]\n  }\n}\n";
    }
    // Any value other than 1 leaves out body edges and curves alike, since both are in the scene's
    // lines.
    if (curves == 1)
        for (const ho::Polyline& pl : s.lines) {
            out += "Shape {\n";
            colour(pl.colour);
            out += "  geometry IndexedLineSet {\n    coord Coordinate { point [\n";
            for (std::size_t k = 0; k + 2 < pl.points.size(); k += 3) {
                std::snprintf(buf, sizeof buf, "      %.9g %.9g %.9g,\n", pl.points[k] * scale,
                              pl.points[k + 1] * scale, pl.points[k + 2] * scale);
                out += buf;
            }
            out += "    ] }\n    coordIndex [";
            for (std::size_t k = 0; k < pl.points.size() / 3; ++k) out += " " + std::to_string(k) + ",";
            out += " -1 ]\n  }\n}\n";
        }
    std::FILE* f = std::fopen(file, "wb");
    if (!f) call.fail(SH_ERR_FILE, "%s cannot be written", file);
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // Closing may be where buffered data first fails to reach the disk, so its result counts. It
    // stands first in the condition so that the file is closed even after a short write.
    if (std::fclose(f) != 0 || !ok) call.fail(SH_ERR_FILE, "%s cannot be written", file);
}

// Refuses every call; the arguments have no effect on the outcome.
void SH_adaptive(int w1, int w2, int w3, int w4, int w5, int w6, int w7, int w8, int w9, int w10, int w11, int w12,
                 int w13) {
    auto call = HOST_ENTRY(w1, w2, w3, w4);
    (void)w5, (void)w6, (void)w7, (void)w8, (void)w9, (void)w10, (void)w11, (void)w12, (void)w13;
    call.fail(HOST_ERR_OUT_OF_SCOPE, "web-viewable shaded output is not made by this host");
}

int SH_batch_animate(const char* file, const char* definition, int first, int last) {
    auto call = HOST_ENTRY_TEXT(file, definition, first, last);
    int status;
    if (call.status(status)) return status;
    call.need(file, "the file name");
    call.need(definition, "the animation's definition");
    const std::optional<ho::Turn> turn = ho::parse_turn(definition);
    if (!turn) call.fail(HOST_ERR_BAD_ARGUMENT, "animation definition \"%s\"", definition);
    if (first < 0 || first > last || static_cast<long long>(last) - first >= ho::kMostFrames)
        call.fail(HOST_ERR_BAD_ARGUMENT, "frames %d to %d", first, last);
    const ho::Scene s = ho::scene_of(call);
    // One view serves all the frames; fitting each turned scene anew would make the model jump and
    // change size.
    const ho::View view = ho::fit_turning(s, ho::st().width, ho::st().height);
    const ho::Rgb background = ho::colour_of(0);
    // Each frame is written beside its place and renamed into it once all
    // are written: a failure leaves no frame of this call and the files of
    // an earlier animation as they were.
    struct Written {
        std::vector<std::pair<std::string, std::string>> files;  // written, final
        // Runs on every way out. After a failure it removes the temporary files; after success the
        // list has been emptied and nothing is removed.
        ~Written() {
            for (const auto& f : files) std::remove(f.first.c_str());
        }
    } written;
    for (int frame = first; frame <= last; ++frame) {
        const std::string name = ho::frame_file(file, frame);
        // Listed before it is written, so that a half-written file is removed as well.
        written.files.emplace_back(name + ".partial", name);
        // Each frame turns the original scene by the full angle, so rounding does not build up
        // from frame to frame. With a 10 degree step, frame 5 stands at 50 degrees, and a range
        // starting at 5 begins there.
        ho::write_png(call, ho::turned(s, turn->axis, turn->step * frame), view, background,
                      written.files.back().first.c_str());
    }
    for (const auto& [from, to] : written.files)
        if (std::rename(from.c_str(), to.c_str()) != 0) call.fail(SH_ERR_FILE, "%s cannot be written", to.c_str());
    written.files.clear();
    return 0;
}

int DSS_DVC_ask_current_device(void) {
    auto call = HOST_ENTRY();
    return static_cast<int>(call.int_out(0, 1));
}

// Device 1 is the only one accepted. The pointer leads into the kept state, so a later open_window
// shows through it.
const unsigned int* DSS_DVC_ask_device_handle(int device) {
    auto call = HOST_ENTRY(device);
    if (device != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "device %d", device);
    return ho::st().handle;
}

// Destination 0 keeps the picture for the window and needs that window's handle; destination 1
// writes it to the file and ignores the handle. The scale enlarges the picture's units, not the
// model alone.
void DSS_WMF_create_metafile(int destination, const char* file, int reserved, unsigned int handle, double scale,
                             int reserved2, int reserved3) {
    auto call = HOST_ENTRY_TEXT(file, destination, handle, scale);
    (void)reserved, (void)reserved2, (void)reserved3;
    if (destination != 0 && destination != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "destination %d", destination);
    const double w = ho::kMetaWidth * scale, h = ho::kMetaHeight * scale;
    // Coordinates must fit in 16 bits, and the width reaches the limit first: a scale of 32 gives
    // 32768 and is refused, while 31.9 gives 32665.6 and passes.
    if (!(scale > 0) || w > ho::kMetaLargest || h > ho::kMetaLargest)
        call.fail(HOST_ERR_BAD_ARGUMENT, "scale %g", scale);
    if (destination == 1) call.need(file, "the file name");
    else if (handle == 0 || handle != ho::st().handle[0]) call.fail(HOST_ERR_BAD_ARGUMENT, "window %u", handle);
    std::string picture = ho::metafile(call, ho::scene_of(call), w, h, ho::colour_of(0));
    if (destination == 0) {
        ho::st().picture = std::move(picture);
        return;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(picture.data(), static_cast<std::streamsize>(picture.size()));
    out.close();
    // Tested once after closing, which covers a failed open, write or final flush, as the stream
    // keeps its error state.
    if (!out) call.fail(SH_ERR_FILE, "%s cannot be written", file);
}

}  // extern "C"
