// Text layout in outline fonts: fontconfig finds the font files, FreeType
// reads them and cairo's FreeType backend measures the glyph advances. The
// only source of the host that includes these libraries.
//
// Scale: the character size is the height of a capital. Each face is
// measured once at its own em (units per em), so that cairo's advances are
// the font's design units; an advance in character sizes is then the summed
// glyph advances over the font's capital height (the OS/2 capital height,
// else the ink height of "H"). Metrics are unhinted, so nothing is rounded
// to a pixel grid.
#include "host/apps/annotation/text_layout.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "host/apps/drawing/tabular_notes.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/store/parts/parts.h"

HOST_CODE_TEXTS(HOST_TEXT_LAYOUT_CODES);

namespace host::annotation {
namespace {

constexpr const char* kModule = "text_layout";
constexpr const char* kFixedPitch = "DejaVu Sans Mono";
constexpr const char* kProportional = "DejaVu Sans";
constexpr const char* kBlockfont = "Blockfont";

// The FreeType library of the process, made on first use.
FT_Library freetype() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            ERROR_raise(kModule, __LINE__, ANN_ERR_FONT_UNREADABLE, "the font library cannot be started");
        return l;
    }();
    return library;
}

struct ScaledFontDeleter {
    void operator()(cairo_scaled_font_t* f) const { cairo_scaled_font_destroy(f); }
};

// A loaded face: the scaled font at the face's em and its capital height
// in the same units.
struct Face {
    std::unique_ptr<cairo_scaled_font_t, ScaledFontDeleter> font;
    double cap_height = 0;
};

// Loaded faces by family: fonts of the machine, not model state, so they
// stay loaded across resets and undo.
std::map<std::string, Face, std::less<>>& faces() {
    static std::map<std::string, Face, std::less<>> cache;
    return cache;
}

// The process's own fontconfig configuration (the machine's fonts), made on
// first use and given back at exit.
FcConfig* font_config() {
    struct Done {
        void operator()(FcConfig* c) const { FcConfigDestroy(c); }
    };
    static const std::unique_ptr<FcConfig, Done> config(FcInitLoadConfigAndFonts());
    if (!config) ERROR_raise(kModule, __LINE__, ANN_ERR_FONT_NOT_FOUND, "the font configuration cannot be read");
    return config.get();
}

void done_face(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

Face load_face(const std::string& family) {
    const std::string file = font_file(family);
    FT_Face ft = nullptr;
    if (FT_New_Face(freetype(), file.c_str(), 0, &ft) != 0 || !FT_IS_SCALABLE(ft))
        ERROR_raise(kModule, __LINE__, ANN_ERR_FONT_UNREADABLE, "font file %s of %s cannot be read", file.c_str(),
                    family.c_str());
    cairo_font_face_t* cface = cairo_ft_font_face_create_for_ft_face(ft, 0);
    // The cairo face owns the FreeType face from here on.
    static const cairo_user_data_key_t key{};
    if (cairo_font_face_set_user_data(cface, &key, ft, done_face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cface);
        FT_Done_Face(ft);
        ERROR_raise(kModule, __LINE__, HOST_ERR_NO_MEMORY, "no room for the face of %s", family.c_str());
    }
    const double em = ft->units_per_EM;
    double cap = 0;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->version >= 2 && os2->sCapHeight > 0)
        cap = os2->sCapHeight;

    cairo_matrix_t size, ctm;
    cairo_matrix_init_scale(&size, em, em);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    Face face;
    face.font.reset(cairo_scaled_font_create(cface, &size, &ctm, options));
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(cface);  // the scaled font keeps its reference
    if (cairo_scaled_font_status(face.font.get()) != CAIRO_STATUS_SUCCESS)
        ERROR_raise(kModule, __LINE__, ANN_ERR_FONT_UNREADABLE, "font file %s of %s cannot be measured", file.c_str(),
                    family.c_str());
    if (cap <= 0) {
        cairo_text_extents_t h;
        cairo_scaled_font_text_extents(face.font.get(), "H", &h);
        cap = h.height;
    }
    if (!(cap > 0))
        ERROR_raise(kModule, __LINE__, ANN_ERR_FONT_UNREADABLE, "font %s has no capital height", family.c_str());
    face.cap_height = cap;
    return face;
}

const Face& face_of(const std::string& family) {
    auto& cache = faces();
    if (auto it = cache.find(family); it != cache.end()) return it->second;
    return cache.emplace(family, load_face(family)).first->second;
}

// Summed advances of the text in font units and its character count.
std::pair<double, int> advances(const Face& face, std::string_view text) {
    if (text.empty()) return {0.0, 0};
    cairo_glyph_t* glyphs = nullptr;
    int n = 0;
    const cairo_status_t st = cairo_scaled_font_text_to_glyphs(
        face.font.get(), 0, 0, text.data(), static_cast<int>(text.size()), &glyphs, &n, nullptr, nullptr, nullptr);
    if (st == CAIRO_STATUS_INVALID_STRING)
        ERROR_raise(kModule, __LINE__, HOST_ERR_BAD_ARGUMENT, "the text is not valid UTF-8");
    if (st != CAIRO_STATUS_SUCCESS)
        ERROR_raise(kModule, __LINE__, HOST_ERR_NO_MEMORY, "the text cannot be laid out: %s",
                    cairo_status_to_string(st));
    cairo_text_extents_t ext;
    cairo_scaled_font_glyph_extents(face.font.get(), glyphs, n, &ext);
    cairo_glyph_free(glyphs);
    return {ext.x_advance, n};
}

}  // namespace

std::string font_file(const std::string& family) {
    FcConfig* config = font_config();
    std::string file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* found_family = nullptr;
            FcChar8* path = nullptr;
            // fontconfig answers its best substitute for any family: only the
            // family itself will do.
            if (FcPatternGetString(match, FC_FAMILY, 0, &found_family) == FcResultMatch &&
                FcStrCmpIgnoreCase(found_family, reinterpret_cast<const FcChar8*>(family.c_str())) == 0 &&
                FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec))
        ERROR_raise(kModule, __LINE__, ANN_ERR_FONT_NOT_FOUND, "no font file of %s is installed", family.c_str());
    return file;
}

Lettering default_lettering() { return Lettering{}; }

std::string outline_font(unsigned int part, int font) {
    if (font < 0) ERROR_raise(kModule, __LINE__, HOST_ERR_BAD_ARGUMENT, "font %d", font);
    const unsigned int p = part != 0 ? part : host::parts::work_part();
    // A part without a font table yet has only Blockfont: measuring makes
    // no table (a text measured for a query leaves the model as it was).
    const unsigned int table = host::tabnot::font_table_of(p);
    if (table == 0) {
        if (font != 0) ERROR_raise(kModule, __LINE__, HOST_ERR_BAD_ARGUMENT, "font %d of a part without fonts", font);
        return kFixedPitch;
    }
    char name[JQFONT_NAME_MAX + 1] = {};
    // Raises for a font the table does not hold.
    JQFONT_ask_font_name(table, font, name);
    return std::strcmp(name, kBlockfont) == 0 ? kFixedPitch : kProportional;
}

double advance(unsigned int part, int font, std::string_view text) {
    const Face& face = face_of(outline_font(part, font));
    return advances(face, text).first / face.cap_height;
}

namespace {
void check_lettering(const Lettering& lettering) {
    if (!(lettering.size > 0) || !(lettering.aspect > 0) || !std::isfinite(lettering.size) ||
        !std::isfinite(lettering.aspect) || !std::isfinite(lettering.char_spacing) ||
        !std::isfinite(lettering.line_spacing) || lettering.char_spacing < 0 || lettering.line_spacing < 0)
        ERROR_raise(kModule, __LINE__, HOST_ERR_BAD_ARGUMENT, "lettering size %g, aspect %g, spacings %g and %g",
                    lettering.size, lettering.aspect, lettering.char_spacing, lettering.line_spacing);
}
}  // namespace

std::vector<Contour> outline(unsigned int part, std::string_view line, const Lettering& lettering) {
    check_lettering(lettering);
    const Face& face = face_of(outline_font(part, lettering.font));
    std::vector<Contour> out;
    if (line.empty()) return out;
    cairo_glyph_t* glyphs = nullptr;
    int n = 0;
    const cairo_status_t st = cairo_scaled_font_text_to_glyphs(
        face.font.get(), 0, 0, line.data(), static_cast<int>(line.size()), &glyphs, &n, nullptr, nullptr, nullptr);
    if (st == CAIRO_STATUS_INVALID_STRING)
        ERROR_raise(kModule, __LINE__, HOST_ERR_BAD_ARGUMENT, "the text is not valid UTF-8");
    if (st != CAIRO_STATUS_SUCCESS)
        ERROR_raise(kModule, __LINE__, HOST_ERR_NO_MEMORY, "the text cannot be laid out: %s",
                    cairo_status_to_string(st));
    const std::unique_ptr<cairo_glyph_t, void (*)(cairo_glyph_t*)> held(glyphs, cairo_glyph_free);
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    struct ContextDeleter {
        void operator()(cairo_t* c) const { cairo_destroy(c); }
    };
    // An unbounded recording surface: nothing is drawn, only paths made.
    const std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr));
    const std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        ERROR_raise(kModule, __LINE__, HOST_ERR_NO_MEMORY, "no room to trace the glyphs");
    cairo_set_scaled_font(cr.get(), face.font.get());
    cairo_matrix_t em_matrix;
    cairo_scaled_font_get_font_matrix(face.font.get(), &em_matrix);
    cairo_set_tolerance(cr.get(), em_matrix.xx / 500.0);
    // Font units (y down) to drawing units (y up).
    const double sx = lettering.size * lettering.aspect / face.cap_height;
    const double sy = lettering.size / face.cap_height;
    for (int i = 0; i < n; ++i) {
        const double shift = i * lettering.char_spacing * lettering.size;
        cairo_new_path(cr.get());
        cairo_glyph_path(cr.get(), &glyphs[i], 1);
        cairo_path_t* path = cairo_copy_path_flat(cr.get());
        const std::unique_ptr<cairo_path_t, void (*)(cairo_path_t*)> held_path(path, cairo_path_destroy);
        if (path->status != CAIRO_STATUS_SUCCESS)
            ERROR_raise(kModule, __LINE__, HOST_ERR_NO_MEMORY, "no room for the outline of glyph %d", i);
        Contour* open = nullptr;
        for (int k = 0; k < path->num_data; k += path->data[k].header.length) {
            const cairo_path_data_t& d = path->data[k];
            if (d.header.type == CAIRO_PATH_MOVE_TO) {
                out.push_back(Contour{i, {}});
                open = &out.back();
            }
            if (d.header.type == CAIRO_PATH_CLOSE_PATH) {
                open = nullptr;
                continue;
            }
            if (!open) {
                // A line after a close starts again where the contour began.
                out.push_back(Contour{i, {}});
                open = &out.back();
            }
            const cairo_path_data_t& p = path->data[k + 1];
            open->points.push_back({p.point.x * sx + shift, -p.point.y * sy});
        }
    }
    // Contours of a single point draw nothing.
    std::erase_if(out, [](const Contour& c) { return c.points.size() < 2; });
    return out;
}

TextBox measure(unsigned int part, const std::vector<std::string>& lines, const Lettering& lettering) {
    check_lettering(lettering);
    const Face& face = face_of(outline_font(part, lettering.font));
    TextBox box;
    box.line_widths.reserve(lines.size());
    for (const std::string& line : lines) {
        const auto [units, chars] = advances(face, line);
        const double w = units / face.cap_height * lettering.size * lettering.aspect +
                         std::max(chars - 1, 0) * lettering.char_spacing * lettering.size;
        box.line_widths.push_back(w);
        box.width = std::max(box.width, w);
    }
    const auto n = static_cast<double>(lines.size());
    if (!lines.empty()) box.height = n * lettering.size + (n - 1) * lettering.line_spacing * lettering.size;
    return box;
}

}  // namespace host::annotation
