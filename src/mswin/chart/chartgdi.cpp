/*
 * chartgdi.cpp - a plot's shapes drawn with GDI: filled polygons edged in
 * black, lines in their dash style and width, texts on their baselines.
 */
#include "chartgdi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "korv/foundation/osfile.h"

namespace {

/* The least text height on a device of pixels. */
enum { MIN_TEXT_PIXELS = 10 };
// The header's size is its eleven 16-bit words, 22 bytes, written ahead of the metafile's own
// bits.
enum { PLACEABLE_KEY = static_cast<int32_t>(0x9AC6CDD7), PLACEABLE_HEADER = 22, TWIPS_PER_INCH = 1440 };

// Maps plot coordinates, 0 to 1000 on both axes, onto the target rectangle. v grows upwards while
// device y grows downwards, so y is taken off the bottom edge: in a 400 by 300 rectangle at the
// origin, (500, 250) lands on x = 200, y = 300 - 75 = 225.
struct Frame {
    double left, bottom, width, height;
    int x(double u) const { return static_cast<int>(std::lround(left + u * width / 1000)); }
    int y(double v) const { return static_cast<int>(std::lround(bottom - v * height / 1000)); }
};

COLORREF colour_of(const RW_CHART_PLOT &plot, int entry)
{
    int r = 0, g = 0, b = 0;
    rw_chart_rgb(plot, entry, &r, &g, &b);
    return RGB(r, g, b);
}

// The numbers lie flat as u, v pairs; an odd one left at the end is dropped.
std::vector<POINT> points_of(const Frame &f, const std::vector<double> &p)
{
    std::vector<POINT> out;
    for (size_t i = 0; i + 1 < p.size(); i += 2)
        out.push_back(POINT{f.x(p[i]), f.y(p[i + 1])});
    return out;
}

/* A pen of the line's dash style; thin dashed pens need the cosmetic
   styles, wide ones a user style scaled to their width. */
HPEN pen_of(COLORREF colour, int dash, int width)
{
    width = std::clamp(width, 1, static_cast<int>(RW_CHART_MAX_WIDTH));
    const std::vector<int> &pattern = rw_chart_dashes(dash);
    if (pattern.empty())
        return CreatePen(PS_SOLID, width, colour);
    std::vector<DWORD> style;
    // Dash lengths count in line widths, so a pattern of 4, 2 at width 3 becomes 12, 6. The clamp
    // above keeps the width at 1 or more, so no length is scaled down to zero.
    for (int d : pattern)
        style.push_back(static_cast<DWORD>(d * width));
    LOGBRUSH brush{BS_SOLID, colour, 0};
    // Flat caps matter here: the default round ones would reach half a width into the gaps at both
    // ends of a dash.
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, static_cast<DWORD>(width), &brush,
                            static_cast<DWORD>(style.size()), style.data());
    return pen ? pen : CreatePen(PS_DASH, 1, colour);
}

/* The chart library's own font names stand for the nearest Windows
   faces; any other name is a face of its own. */
std::string face_of(const std::string &font)
{
    // rfind at position 0 is a prefix test, and 6 is the prefix's length. "GRAPH Duplex" gives
    // Times New Roman; an empty name or an unlisted "GRAPH " kind gives Arial.
    if (font.empty() || font.rfind("GRAPH ", 0) == 0) {
        const std::string kind = font.empty() ? "" : font.substr(6);
        if (kind == "Complex" || kind == "Triplex" || kind == "Duplex" || kind == "Century" || kind == "Palatino" ||
            kind == "Palintinox")
            return "Times New Roman";
        if (kind == "OCR")
            return "Courier New";
        return "Arial";
    }
    return font;
}

void text_at(HDC dc, const Frame &f, const RW_CHART_PLOT &plot, const RW_CHART_SHAPE &s)
{
    /* a small chart keeps its texts readable */
    int height = std::max(static_cast<int>(MIN_TEXT_PIXELS), static_cast<int>(std::lround(s.size * f.height / 1000)));
    LOGFONTA lf{};
    // A negative height asks GDI for the character height, without the internal leading a positive
    // cell height would include.
    lf.lfHeight = -height;
    lf.lfWeight = (s.style & RW_FONT_BOLD) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (s.style & RW_FONT_ITALIC) ? TRUE : FALSE;
    lf.lfUnderline = (s.style & RW_FONT_UNDERLINE) ? TRUE : FALSE;
    lf.lfCharSet = ANSI_CHARSET;
    // GDI counts angles in tenths of a degree, so 90 becomes 900. Both fields are set alike
    // because the compatible graphics mode expects them equal.
    lf.lfEscapement = lf.lfOrientation = s.angle * 10;
    // One byte less than the field is copied, so the zeroed structure still ends a long face name
    // with a NUL.
    std::strncpy(lf.lfFaceName, face_of(plot.font).c_str(), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextAlign(dc, TA_BASELINE | (s.anchor == 1 ? TA_CENTER : s.anchor == 2 ? TA_RIGHT : TA_LEFT));
    SetTextColor(dc, colour_of(plot, s.shade));
    TextOutA(dc, f.x(s.points[0]), f.y(s.points[1]), s.text.data(), static_cast<int>(s.text.size()));
    SelectObject(dc, old);
    DeleteObject(font);
}

} // namespace

int mw_chart_plot_draw(HDC dc, const RECT &rect, const RW_CHART_PLOT &plot)
{
    if (!dc || rect.right <= rect.left || rect.bottom <= rect.top)
        return -1;
    Frame f{static_cast<double>(rect.left), static_cast<double>(rect.bottom), static_cast<double>(rect.right - rect.left),
            static_cast<double>(rect.bottom - rect.top)};
    // Background mode, clipping, and the text colour and alignment that text_at leaves changed are
    // all put back by the RestoreDC at the end.
    int saved = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    HBRUSH background = CreateSolidBrush(colour_of(plot, plot.background));
    FillRect(dc, &rect, background);
    DeleteObject(background);
    IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    // One edge pen serves all the filled shapes; each fill selects the former pen back, so this
    // one is free to be deleted after the loop.
    HPEN edge = CreatePen(PS_SOLID, 1, colour_of(plot, plot.foreground));
    for (const RW_CHART_SHAPE &s : rw_chart_shapes(plot)) {
        // Points are counted in numbers, two to a point: a fill needs three points, a line two and
        // a text one. Shapes with fewer are skipped.
        if (s.kind == RW_CHART_SHAPE::FILL && s.points.size() >= 6) {
            std::vector<POINT> p = points_of(f, s.points);
            HBRUSH brush = CreateSolidBrush(colour_of(plot, s.shade));
            HGDIOBJ old_brush = SelectObject(dc, brush), old_pen = SelectObject(dc, edge);
            Polygon(dc, p.data(), static_cast<int>(p.size()));
            SelectObject(dc, old_brush);
            SelectObject(dc, old_pen);
            DeleteObject(brush);
        } else if (s.kind == RW_CHART_SHAPE::LINE && s.points.size() >= 4) {
            std::vector<POINT> p = points_of(f, s.points);
            HPEN pen = pen_of(colour_of(plot, s.shade), s.dash, s.width);
            HGDIOBJ old = SelectObject(dc, pen);
            Polyline(dc, p.data(), static_cast<int>(p.size()));
            SelectObject(dc, old);
            DeleteObject(pen);
        } else if (s.kind == RW_CHART_SHAPE::TEXT && s.points.size() >= 2 && !s.text.empty()) {
            text_at(dc, f, plot, s);
        }
    }
    DeleteObject(edge);
    RestoreDC(dc, saved);
    return 0;
}

extern "C" {

int sm_mw_chart_file_draw(HDC dc, const RECT *rect, const char *chart_file)
{
    RW_CHART_PLOT plot;
    if (!rect || rw_chart_plot_read(chart_file, &plot) != 0)
        return -1;
    return mw_chart_plot_draw(dc, *rect, plot);
}

int sm_mw_chart_file_wmf(const char *chart_file, const char *wmf_file, int width, int height)
{
    RW_CHART_PLOT plot;
    if (rw_chart_plot_read(chart_file, &plot) != 0)
        return -1;
    return mw_chart_plot_wmf(plot, wmf_file, width, height);
}

} // extern "C"

int mw_chart_plot_wmf(const RW_CHART_PLOT &plot, const char *wmf_file, int width, int height)
{
    // The box is stored in signed 16-bit words, hence the upper limit of 32767.
    if (!wmf_file || width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return -1;
    // A null name keeps the metafile in memory, so its bits can be written behind a header that
    // GDI does not supply.
    HDC dc = CreateMetaFileA(nullptr);
    if (!dc)
        return -1;
    RECT r{0, 0, width, height};
    // The result can be ignored: the context is not null and the sides are positive, the only
    // things the drawing refuses.
    mw_chart_plot_draw(dc, r, plot);
    // Closing also ends the life of dc, so it is not deleted separately.
    HMETAFILE mf = CloseMetaFile(dc);
    if (!mf)
        return -1;
    // The first call, without a buffer, only tells the size; the second fetches the bits.
    std::vector<unsigned char> bits(GetMetaFileBitsEx(mf, 0, nullptr));
    bool got = !bits.empty() && GetMetaFileBitsEx(mf, static_cast<UINT>(bits.size()), bits.data()) == bits.size();
    DeleteMetaFile(mf);
    if (!got)
        return -1;
    /* the placeable header: key, handle, box, units a inch, reserved, checksum */
    uint16_t words[11] = {};
    uint32_t key = static_cast<uint32_t>(PLACEABLE_KEY);
    // The key goes in low word first. The words not set here, the handle, the box's left and top
    // and the reserved pair, stay zero.
    words[0] = static_cast<uint16_t>(key & 0xffff);
    words[1] = static_cast<uint16_t>(key >> 16);
    words[5] = static_cast<uint16_t>(width);
    words[6] = static_cast<uint16_t>(height);
    words[7] = TWIPS_PER_INCH;
    // The checksum is the XOR of the ten words before it, so it must come after they are all
    // filled in.
    for (int i = 0; i < 10; ++i)
        words[10] ^= words[i];
    unsigned char header[PLACEABLE_HEADER];
    // Bytes are laid out low first by hand, so neither the host's byte order nor structure padding
    // can alter the header.
    for (int i = 0; i < 11; ++i) {
        header[2 * i] = static_cast<unsigned char>(words[i] & 0xff);
        header[2 * i + 1] = static_cast<unsigned char>(words[i] >> 8);
    }
    FILE *out = file_open_path(wmf_file, FOPEN_WB);
    if (!out)
        return -1;
    bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header &&
              std::fwrite(bits.data(), 1, bits.size(), out) == bits.size();
    // Buffered data may only reach the disk on closing, so a failed close fails the whole export.
    if (file_close(out) != 0)
        ok = false;
    return ok ? 0 : -1;
}
