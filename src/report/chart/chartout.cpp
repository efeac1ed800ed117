/*
 * chartout.cpp - a plot's shapes written as EPS and drawn into a GIF
 * picture, whose texts take the layer's own bitmap font.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "korv/foundation/osfile.h"
#include "korv/report/rwchart.h"

namespace {

/* The EPS drawing's extents, which the PostScript driver scales from. */
constexpr double EPS_LEFT = 150, EPS_RIGHT = 2400, EPS_BOTTOM = 862, EPS_TOP = 2438;

/* Tenths without the locale. */
std::string tenths(double v)
{
    // Rounding to whole tenths comes before the sign is taken, so -12.34 becomes -123 and prints
    // "-12.3", while -0.04 becomes 0 and prints "0.0" without a minus.
    long long t = std::llround(v * 10);
    bool negative = t < 0;
    unsigned long long a = static_cast<unsigned long long>(negative ? -t : t);
    return (negative ? "-" : "") + std::to_string(a / 10) + "." + std::to_string(a % 10);
}

// Maps plot units, 0 to 1000 to the right and upwards, onto the EPS extents: (500, 0) gives
// "1275.0 862.0".
std::string point(double u, double v)
{
    return tenths(EPS_LEFT + u * (EPS_RIGHT - EPS_LEFT) / 1000) + " " +
           tenths(EPS_BOTTOM + v * (EPS_TOP - EPS_BOTTOM) / 1000);
}

/* Texts as hexadecimal strings: no delimiter, and no word of the text can
   be taken for an operator by whoever copies the drawing. */
std::string hex_string(const std::string &text)
{
    static const char digits[] = "0123456789abcdef";
    std::string h = "<";
    // The bytes must be unsigned: a negative char shifted right would index before the digit
    // table. "A" gives <41>.
    for (unsigned char c : text) {
        h += digits[c >> 4];
        h += digits[c & 0x0f];
    }
    return h + ">";
}

// Takes x and y in turn and needs at least one point; the callers check the size first. The path
// is left open and unpainted, so the caller adds closepath, fill or stroke.
std::string path(const std::vector<double> &p)
{
    std::string t = "newpath " + point(p[0], p[1]) + " moveto\n";
    for (size_t i = 2; i + 1 < p.size(); i += 2)
        t += point(p[i], p[i + 1]) + " lineto\n";
    return t;
}

/* A channel 0-255 as a fraction with three decimals. */
std::string fraction(int c)
{
    // Adding 1000 and dropping the first digit keeps leading zeros: 5 gives 19, then "1019", then
    // "0.019". 255 gives "1.000".
    return std::to_string(c / 255) + "." + std::to_string(c % 255 * 1000 / 255 + 1000).substr(1);
}

std::string colour(const RW_CHART_PLOT &plot, int entry)
{
    int r = 0, g = 0, b = 0;
    rw_chart_rgb(plot, entry, &r, &g, &b);
    // Equal channels need just one number, as setgray; the other colours take three.
    if (r == g && g == b)
        return fraction(r) + " setgray\n";
    return fraction(r) + " " + fraction(g) + " " + fraction(b) + " setrgbcolor\n";
}

const std::vector<int> &dashes(int style) { return rw_chart_dashes(style); }

/* The PostScript font of a chart's face and style: serif faces take
   Times, fixed ones Courier, every other one Helvetica. */
std::string ps_font(const std::string &face, int style)
{
    std::string f;
    // Lower case is made by hand for ASCII letters only, so matching a face does not depend on the
    // locale.
    for (char c : face)
        f += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    auto has = [&](const char *w) { return f.find(w) != std::string::npos; };
    bool bold = style & RW_FONT_BOLD, italic = style & RW_FONT_ITALIC;
    // "serif" counts only without "sans", so "Sans Serif" goes on to Helvetica.
    if (has("times") || has("roman") || (has("serif") && !has("sans")) || has("century") || has("palatin") ||
        has("complex") || has("triplex") || has("duplex")) {
        // Times has a suffix even when plain, and its slanted form is Italic where the other two
        // families say Oblique, so it cannot share the name building below.
        return bold && italic ? "Times-BoldItalic" : bold ? "Times-Bold" : italic ? "Times-Italic" : "Times-Roman";
    }
    const char *family = has("courier") || has("mono") || has("ocr") ? "Courier" : "Helvetica";
    std::string name = family;
    if (bold || italic)
        name += std::string("-") + (bold ? "Bold" : "") + (italic ? "Oblique" : "");
    return name;
}

std::string eps_line_style(int dash, int width)
{
    // One unit of width is 3 drawing units, as in the "3 setlinewidth" of the prologue, so width 2
    // gives 6.
    std::string t = std::to_string(3 * std::clamp(width, 1, static_cast<int>(RW_CHART_MAX_WIDTH))) + " setlinewidth [";
    // Dash lengths take the same factor of 3 but do not grow with the width, unlike in the raster.
    // An empty list gives "[ ]", which is a solid line in PostScript.
    for (int d : dashes(dash))
        t += " " + std::to_string(d * 3);
    return t + " ] 0 setdash\n";
}

// A picture in memory with one palette entry per pixel, row by row from the top. The pen, pattern
// and walked fields are set by the caller before a line; pattern and pen must be put back
// afterwards, because outlines of filled shapes are drawn with them too.
struct Raster {
    int width, height;
    std::vector<unsigned char> pixels;
    /* the pen of lines: its dash pattern and width in pixels */
    const std::vector<int> *pattern = nullptr;
    int pen = 1;
    // Steps taken since the line began. It runs on from one segment to the next, so dashes
    // continue round corners instead of starting afresh.
    long walked = 0;

    /* pixels, kept near the picture so that they stay integers */
    double px(double u) const { return std::clamp(u * width / 1000, -2.0, width + 2.0); }
    // Plot units grow upwards and pixel rows downwards, so v = 1000 is row 0 and v = 0 is the
    // height.
    double py(double v) const { return std::clamp(height - v * height / 1000, -2.0, height + 2.0); }
    // Points outside the picture are dropped here, so the drawing methods may run over the edge
    // without clipping.
    void set(int x, int y, int shade)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<unsigned char>(shade);
    }
    // Tells whether the current step falls on a dash or a gap; even entries of the pattern are
    // drawn. With lengths 4 and 2 and a pen of 1 the period is 6: step 7 is at 1, inside the first
    // dash, and step 5 falls in the gap.
    bool pen_down()
    {
        if (!pattern || pattern->empty())
            return true;
        // Lengths grow with the pen so that wide lines keep visible gaps. A non-empty pattern must
        // add up to more than zero, or the remainder below divides by zero.
        long period = 0;
        for (int d : *pattern)
            period += d * pen;
        long at = walked % period;
        for (size_t i = 0; i < pattern->size(); ++i) {
            at -= (*pattern)[i] * pen;
            if (at < 0)
                return i % 2 == 0;
        }
        return true;
    }
    // Stamps a square of pen by pen pixels: a pen of 3 covers -1 to 1 around the point, a pen of 2
    // covers -1 to 0.
    void dot(int x, int y, int shade)
    {
        for (int a = 0; a < pen; ++a)
            for (int b = 0; b < pen; ++b)
                set(x - pen / 2 + a, y - pen / 2 + b, shade);
    }
    // Bresenham's line, both ends included, so a segment of no length still sets one dot. The
    // clamping in px and py bounds the number of steps even for coordinates far outside the
    // picture.
    void segment(double u0, double v0, double u1, double v1, int shade)
    {
        int x0 = static_cast<int>(std::lround(px(u0))), y0 = static_cast<int>(std::lround(py(v0)));
        int x1 = static_cast<int>(std::lround(px(u1))), y1 = static_cast<int>(std::lround(py(v1)));
        // dy is kept negative so that a single err can weigh both directions.
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
        for (;;) {
            if (pen_down())
                dot(x0, y0, shade);
            // Counted in gaps as well, otherwise the pattern would never get past its first gap.
            ++walked;
            if (x0 == x1 && y0 == y1)
                break;
            int e2 = 2 * err;
            // Both tests can pass in one step, which moves diagonally: from (0,0) to (2,1) the
            // line visits (1,1) and then (2,1).
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    void polyline(const std::vector<double> &p, int shade, bool closed)
    {
        for (size_t i = 0; i + 3 < p.size(); i += 2)
            segment(p[i], p[i + 1], p[i + 2], p[i + 3], shade);
        // Joins the last point to the first, so the points need not repeat the start.
        if (closed && p.size() >= 4)
            segment(p[p.size() - 2], p[p.size() - 1], p[0], p[1], shade);
    }
    /* A text in the bitmap font, its baseline at v, turned by angle
       degrees; glyphs grow in whole pixels to come near the asked height,
       and a bold text is set twice a pixel apart. */
    void text(double u, double v, const std::string &t, double size, int anchor, int shade, int angle, int style)
    {
        double wanted = size * height / 1000;
        // The nearest whole factor, but at least 1, so small texts are still drawn.
        int scale = std::max(1, static_cast<int>(std::lround(wanted / (RW_GLYPH_HEIGHT + 1))));
        long long advance = static_cast<long long>(RW_GLYPH_ADVANCE) * scale;
        // The gap after the last glyph is taken off, so that centred and right-aligned texts line
        // up by their visible end.
        long long total = static_cast<long long>(t.size()) * advance - scale;
        double a = angle * 3.14159265358979323846 / 180;
        // The sine is negated because rows grow downwards, which makes positive angles turn
        // counter-clockwise: at 90 degrees the baseline runs up the picture.
        double ax = std::cos(a), ay = -std::sin(a); /* along the baseline, in pixels (y down) */
        double dx = -ay, dy = ax;                   /* down the glyph */
        // Anchor 1 centres the text on u, 2 ends it there, and other values start it there.
        double start = -(anchor == 1 ? total / 2.0 : anchor == 2 ? static_cast<double>(total) : 0.0);
        double ox = px(u), oy = py(v);
        auto put = [&](double along, double down) {
            set(static_cast<int>(std::lround(ox + ax * along + dx * down)),
                static_cast<int>(std::lround(oy + ay * along + dy * down)), shade);
        };
        int passes = (style & RW_FONT_BOLD) ? 2 : 1;
        // The cap of 1000 characters bounds the work for very long texts.
        for (size_t i = 0; i < t.size() && i < 1000; ++i) {
            double x0 = start + static_cast<double>(i) * static_cast<double>(advance);
            // The cast keeps bytes above 127 from becoming negative. In each row of the glyph the
            // bit 0x10 is the leftmost column.
            const unsigned char *glyph = rw_chart_glyph(static_cast<unsigned char>(t[i]));
            for (int row = 0; row < RW_GLYPH_HEIGHT; ++row)
                for (int col = 0; col < RW_GLYPH_WIDTH; ++col)
                    if (glyph[row] & (0x10 >> col))
                        for (int p = 0; p < passes; ++p)
                            for (int k = 0; k < scale; ++k)
                                for (int l = 0; l < scale; ++l)
                                    put(x0 + col * scale + k + p, (row - RW_GLYPH_HEIGHT) * scale + l);
            // Covers the full advance of each character, gaps included, so the underline is
            // unbroken.
            if (style & RW_FONT_UNDERLINE)
                for (long long k = 0; k < advance; ++k)
                    put(x0 + static_cast<double>(k), scale);
        }
    }
    /* Even-odd fill at pixel centres. */
    void polygon(const std::vector<double> &p, int shade)
    {
        size_t n = p.size() / 2;
        for (int y = 0; y < height; ++y) {
            double cy = y + 0.5;
            std::vector<double> crossings;
            for (size_t i = 0; i < n; ++i) {
                // The last point wraps round to the first, so the outline closes itself.
                size_t j = (i + 1) % n;
                double ya = py(p[2 * i + 1]), yb = py(p[2 * j + 1]);
                // An edge counts only when its ends lie on different sides of the row's centre.
                // That skips level edges, which would divide by zero below, and counts a corner
                // lying exactly on the centre consistently, so the crossings come in pairs.
                if ((ya <= cy) == (yb <= cy))
                    continue;
                double xa = px(p[2 * i]), xb = px(p[2 * j]);
                crossings.push_back(xa + (cy - ya) * (xb - xa) / (yb - ya));
            }
            std::sort(crossings.begin(), crossings.end());
            // Fills between the first and second crossing, the third and fourth, and so on.
            // Crossings at 2.3 and 5.7 set pixels 2 to 5, whose centres lie between them.
            for (size_t k = 0; k + 1 < crossings.size(); k += 2)
                for (int x = static_cast<int>(std::ceil(crossings[k] - 0.5));
                     x <= static_cast<int>(std::floor(crossings[k + 1] - 0.5)); ++x)
                    set(x, y, shade);
        }
    }
};


} // namespace

// Builds the whole drawing before writing it in one go; out stays open for the caller to close. A
// null out or a short write gives -1.
int rw_chart_eps_write(const RW_CHART_PLOT &plot, FILE *out)
{
    // The bounding box repeats the EPS extents as text, so the two must be changed together.
    std::string t = "%!PS-Adobe-3.0 EPSF-3.0\n"
                     "%%BoundingBox: 150 862 2400 2438\n"
                     "%%Creator: report chart\n"
                     "%%Title: chart\n"
                     "%%Pages: 1\n"
                     "%%EndComments\n";
    t += "3 setlinewidth 1 setlinejoin\n";
    // Painted before the shapes so that they lie on top; entry 15 outside the colour palette is
    // left to the bare page.
    if (plot.background != 15 || plot.palette == RW_PALETTE_COLOUR)
        t += colour(plot, plot.background) + "newpath " + point(0, 0) + " moveto " + point(1000, 0) + " lineto " +
             point(1000, 1000) + " lineto " + point(0, 1000) + " lineto closepath fill\n";
    std::string edge = colour(plot, plot.foreground);
    for (const RW_CHART_SHAPE &s : rw_chart_shapes(plot)) {
        if (s.kind == RW_CHART_SHAPE::FILL && s.points.size() >= 6) {
            // fill uses up the path, so gsave and grestore keep a copy of it, and of the graphics
            // state, for the outline stroke.
            t += path(s.points) + "closepath\ngsave " + colour(plot, s.shade) + "fill grestore\n" + edge + "stroke\n";
        } else if (s.kind == RW_CHART_SHAPE::LINE && s.points.size() >= 4) {
            // Width and dashes stay in force in PostScript until changed, so a styled line is
            // followed by a return to the plain style.
            bool styled = s.dash != RW_LINE_SOLID || s.width != 1;
            t += colour(plot, s.shade) + (styled ? eps_line_style(s.dash, s.width) : "") + path(s.points) + "stroke\n";
            if (styled)
                t += eps_line_style(RW_LINE_SOLID, 1);
        } else if (s.kind == RW_CHART_SHAPE::TEXT && s.points.size() >= 2) {
            // The text size is in thousandths of the drawing's height: 40 gives 40 * 1576 / 1000,
            // written "63.0".
            t += colour(plot, s.shade) + "/" + ps_font(plot.font, s.style) + " findfont " +
                 tenths(s.size * (EPS_TOP - EPS_BOTTOM) / 1000) + " scalefont setfont\n" +
                 point(s.points[0], s.points[1]) + " moveto";
            // Comes after moveto: the current point stays where it is and only the directions
            // turn, so the text rotates about its anchor. grestore takes the rotation back.
            if (s.angle != 0)
                t += " gsave " + std::to_string(s.angle) + " rotate";
            t += " " + hex_string(s.text);
            // The width is measured when the drawing is interpreted, as the font's metrics are not
            // known here. dup leaves the string on the stack for the show that follows.
            if (s.anchor == 1)
                t += " dup stringwidth pop 2 div neg 0 rmoveto";
            else if (s.anchor == 2)
                t += " dup stringwidth pop neg 0 rmoveto";
            t += " show";
            // After show the current point is at the end of the text, so the underline is drawn
            // backwards by the text's width, 2 units lower, and the usual line width is then
            // restored.
            if (s.style & RW_FONT_UNDERLINE)
                t += " currentpoint 2 sub moveto " + hex_string(s.text) +
                     " stringwidth pop neg 0 rlineto 1 setlinewidth stroke 3 setlinewidth";
            if (s.angle != 0)
                t += " grestore";
            t += "\n";
        }
    }
    t += "showpage\n%%EOF\n";
    return out && std::fwrite(t.data(), 1, t.size(), out) == t.size() ? 0 : -1;
}

int rw_chart_gif_write(const RW_CHART_PLOT &plot, const char *file, int width, int height, int transparent)
{
    enum { LARGEST = 4000 };
    // Keeps the picture to 16 million pixels at most, and a refused size returns before the file
    // is opened.
    if (width <= 0 || height <= 0 || width > LARGEST || height > LARGEST)
        return -1;
    // Every pixel starts as the background's entry; the pen and pattern start as a plain line one
    // pixel wide.
    Raster r{width, height,
             std::vector<unsigned char>(static_cast<size_t>(width) * static_cast<size_t>(height),
                                        static_cast<unsigned char>(rw_chart_table_entry(plot.background)))};
    int edge = rw_chart_table_entry(plot.foreground);
    for (const RW_CHART_SHAPE &s : rw_chart_shapes(plot)) {
        if (s.kind == RW_CHART_SHAPE::FILL && s.points.size() >= 6) {
            r.polygon(s.points, rw_chart_table_entry(s.shade));
            r.polyline(s.points, edge, true);
        } else if (s.kind == RW_CHART_SHAPE::LINE && s.points.size() >= 4) {
            r.pattern = &dashes(s.dash);
            r.pen = std::clamp(s.width, 1, static_cast<int>(RW_CHART_MAX_WIDTH));
            // Each line begins its pattern from the start, whatever was drawn before it.
            r.walked = 0;
            r.polyline(s.points, rw_chart_table_entry(s.shade), false);
            // Without this the outline of the next filled shape would take over the dashes.
            r.pattern = nullptr;
            r.pen = 1;
        } else if (s.kind == RW_CHART_SHAPE::TEXT && s.points.size() >= 2) {
            r.text(s.points[0], s.points[1], s.text, s.size, s.anchor, rw_chart_table_entry(s.shade), s.angle, s.style);
        }
    }
    unsigned char palette[16][3];
    // Pixels hold entry numbers, so the colours must be listed in the same order, 0 to 15.
    for (int i = 0; i < 16; ++i) {
        int red = 0, green = 0, blue = 0;
        rw_chart_rgb(plot, i, &red, &green, &blue);
        palette[i][0] = static_cast<unsigned char>(red);
        palette[i][1] = static_cast<unsigned char>(green);
        palette[i][2] = static_cast<unsigned char>(blue);
    }
    FILE *f = file ? file_open_path(file, FOPEN_WB) : nullptr;
    if (!f)
        return -1;
    // Transparency goes by entry number, with -1 for none.
    int rc = rw_gif_encode(f, r.pixels.data(), width, height, palette, transparent ? rw_chart_table_entry(plot.background) : -1);
    // The file is closed even after a failed encode, and a failed close turns the result into -1.
    if (file_close(f) != 0)
        rc = -1;
    return rc;
}
