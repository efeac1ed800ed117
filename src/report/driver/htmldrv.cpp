/*
 * htmldrv.cpp - the HTML driver: the report as one document, each page a
 * table whose columns are the report's character columns, a navigation
 * bar above each page and a page index at the end. Every output item is
 * a cell spanning its columns; texts keep size, face and styles; the web
 * texts of widgets and of the report are carried into the tags.
 *
 * Texts that come from the report are escaped; markup, attributes and
 * scripts given as web properties are written as they stand, since being
 * markup is their purpose. A link, a file name or a face is an attribute
 * value and is escaped and quoted.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "korv/foundation/objopen.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/vofile.h"
#include "korv/foundation/records.h"
#include "korv/props/cells.h"
#include "korv/report/rwtypes.h"
#include "rwalloc.h"
#include "korv/report/rwchart.h"
#include "rwdevice.h"
#include "rwdriver.h"
#include "rwgeom.h"
#include "rwhandle.h"
#include "rwhtml.h"
#include "rwmsg.h"
#include "rwpicture.h"

namespace {

enum {
    PR_LINK = 9217, PR_ON_CLICK = 9221, PR_ON_LOAD = 9223, PR_ON_MOUSE_OVER = 9224, PR_ON_UNLOAD = 9227,
    PR_PREFIX_MARKUP = 9228, PR_ATTRIBUTES = 9229, PR_SUFFIX_MARKUP = 9230, PR_HEAD_MARKUP = 9231,
    PR_BODY_ATTRIBUTES = 9232, PR_IMAGE_MAP = 9234, PR_LINK_ATTRIBUTES = 9237, PR_HORIZ_ANCHOR = 3090,
    PR_VERTICAL_ANCHOR = 3091, PR_LABEL = 303, PR_WIDTH = 77, PR_HEIGHT = 76, PR_BG_COLOR_NUM = 15,
};
/* The background colour number of a transparent chart. */
enum { TRANSPARENT_BACKGROUND = 16384 };
enum { HEIGHT_DEFAULT = 6000, NAV_BUTTONS = 7, SPANS_MAX = 16 };

/* A cell of several lines: the lines below its own where its columns are
   taken. */
struct RowSpan {
    int32_t first_line, last_line; /* lines covered below the cell's own */
    int32_t first_column, columns;
};

/* The navigation buttons: picture file, alternative text; the bit of
   each is its index's power of two. */
const char *const k_nav[NAV_BUTTONS][2] = {
    {"rwwebpgu.gif", "Previous"}, {"rwwebpui.gif", "Previous"}, {"rwwebpgd.gif", "Next"},
    {"rwwebtop.gif", "Top"},      {"rwwebtpi.gif", "Top"},      {"rwwebind.gif", "Index"},
    {"rwwebbck.gif", "Back"},
};
enum { NAV_PREVIOUS = 0, NAV_PREVIOUS_FIRST = 1, NAV_NEXT = 2, NAV_TOP = 3, NAV_TOP_FIRST = 4, NAV_INDEX = 5 };

struct RW_HTML_STATE {
    int32_t cell_width;    /* twips per column */
    int32_t cell_height;   /* twips per line */
    int32_t left_columns;  /* left margin in columns */
    int32_t top_lines;     /* top margin in lines */
    int32_t page_columns;  /* page width in columns, at least 1 */
    int32_t page_lines;    /* page height in lines */
    int32_t pages;         /* pages started */
    int32_t column;        /* current column of the current table row */
    int32_t line;          /* current line of the page */
    int32_t rows;          /* rows of the open table, 0 when none is open */
    int32_t web;           /* running under the web layer when opened */
    int32_t nav_used;      /* navigation pictures written, one bit each */
    int32_t write_error;   /* sticky: a short write stops all output */
    int32_t pictures;      /* picture files written beside the document */
    RowSpan spans[SPANS_MAX]; /* cells of the open table reaching lines below */
    int32_t span_count;    /* of them in use */
    std::vector<std::string> *closing; /* pending closing texts of the open cell */
    FILE *stream;          /* null: nothing is written (web host) */
    char *file;            /* output file name, or null */
    bool shared;           /* the stream is the parent device's */
};

RW_HTML_STATE *state_of(RW_HANDLE device) { return query_out<RW_HTML_STATE *>(device, RW_Q_DRIVER_STATE); }

void put(RW_HTML_STATE *s, const std::string &text)
{
    if (s->write_error || !s->stream || text.empty())
        return;
    if (std::fwrite(text.data(), 1, text.size(), s->stream) != text.size())
        s->write_error = 1;
}

std::string number(int64_t v) { return std::to_string(v); }

const char *web_text(const RW_WEB_TEXTS *web, int id)
{
    const char *t = web ? sm_rw_web_text(web, id) : nullptr;
    return t && *t ? t : nullptr;
}

/* An escaped attribute value, quoted. */
std::string quoted(const char *text) { return "\"" + sm_html_escaped(text, -1, 0) + "\""; }

void scripts(RW_HTML_STATE *s, const RW_WEB_TEXTS *web)
{
    RW_TEXT_LIST *list = web ? sm_rw_web_scripts(web) : nullptr;
    if (!list)
        return;
    put(s, "<SCRIPT>");
    for (; list; list = list->next)
        put(s, std::string(list->text ? list->text : "") + "\n");
    put(s, "</SCRIPT>");
}

std::string button(RW_HTML_STATE *s, int index)
{
    s->nav_used |= 1 << index;
    return std::string("<IMG ALT=\"") + k_nav[index][1] + "\" SRC=\"" + k_nav[index][0] + "\" BORDER=0>";
}

/* The bar's anchor is closed at once and no heading wraps it: a table
   inside a link or a heading is not HTML that parsers take. */
void navigation(RW_HTML_STATE *s, int n)
{
    put(s, "<A NAME=\"ROPAGE" + number(n) + "\"></A><HR>");
    put(s, "<TABLE WIDTH=100%><TR><TD>\n");
    if (n < 2)
        put(s, button(s, NAV_PREVIOUS_FIRST));
    else
        put(s, "<A HREF=\"#ROPAGE" + number(n - 1) + "\">" + button(s, NAV_PREVIOUS) + "</A>\n");
    put(s, "<A HREF=\"#ROPAGE" + number(n + 1) + "\">" + button(s, NAV_NEXT) + "</A>\n");
    if (n < 2)
        put(s, button(s, NAV_TOP_FIRST));
    else
        put(s, "<A HREF=\"#ROPAGE1\">" + button(s, NAV_TOP) + "</A>\n");
    put(s, "<A HREF=\"#ROINDEX\">" + button(s, NAV_INDEX) + "</A></TD>\n");
    put(s, "</TR></TABLE><HR>\n");
}

void table_open(RW_HTML_STATE *s)
{
    put(s, "<TABLE CELLSPACING=0 CELLPADDING=0>\n<TR>\n");
    for (int i = 0; i < s->page_columns; ++i) {
        if (i >= 10 && i % 10 == 0)
            put(s, "\n");
        put(s, "<TD>&nbsp;</TD>");
    }
    put(s, "</TR><TR>\n");
    s->rows = 1;
    s->column = 0;
}

/* Columns from the current one on that cells of lines above take on the
   current line. */
int32_t columns_taken(const RW_HTML_STATE *s)
{
    int32_t taken = 0;
    for (int i = 0; i < s->span_count; ++i) {
        const RowSpan &r = s->spans[i];
        if (s->line < r.first_line || s->line > r.last_line)
            continue;
        int32_t from = std::max(r.first_column, s->column);
        int32_t to = std::min(r.first_column + r.columns, s->page_columns);
        if (to > from)
            taken += to - from;
    }
    return taken;
}

/* The rest of the current line as one empty cell, its columns less those
   that cells above still take. */
void line_fill(RW_HTML_STATE *s)
{
    int32_t free = s->page_columns - s->column - columns_taken(s);
    if (free > 0)
        put(s, "<TD COLSPAN=" + number(free) + ">&nbsp;</TD>");
    s->column = s->page_columns;
}

void line_next(RW_HTML_STATE *s)
{
    line_fill(s);
    put(s, "</TR><TR>");
    ++s->rows;
    ++s->line;
    s->column = 0;
}

/* A cell spanning lines: the lines it reaches are there before the table
   ends, so that no row span points past the table. */
void table_close(RW_HTML_STATE *s)
{
    int32_t last = s->line;
    for (int i = 0; i < s->span_count; ++i)
        last = std::max(last, s->spans[i].last_line);
    if (last > s->line) {
        put(s, "\n");
        while (s->line < last)
            line_next(s);
        line_fill(s);
    }
    put(s, "</TR></TABLE>\n");
    s->rows = 0;
    s->column = 0;
    s->span_count = 0;
}

/* Rows are finished down to the line of vertical position y (twips). */
void rows_to(RW_HTML_STATE *s, int32_t y)
{
    int32_t target = y / s->cell_height + s->top_lines + 1;
    if (s->line == target)
        return;
    put(s, "\n");
    while (s->line < target)
        line_next(s);
    put(s, "\n");
    s->line = target;
}

void span_add(RW_HTML_STATE *s, int32_t column, int32_t columns, int32_t rows)
{
    int kept = 0;
    for (int i = 0; i < s->span_count; ++i)
        if (s->spans[i].last_line >= s->line)
            s->spans[kept++] = s->spans[i];
    s->span_count = kept;
    if (s->span_count < SPANS_MAX)
        s->spans[s->span_count++] = {s->line + 1, s->line + rows - 1, column, columns};
}

int32_t position_of(RW_HANDLE device)
{
    int32_t position = 0;
    sm_rw_device_query(device, RW_Q_POSITION, &position);
    return position;
}

/* Opens the item's cell; false when the item starts beyond the page. */
bool cell_open(RW_HANDLE device, RW_HTML_STATE *s, const RW_ITEM *item, bool text)
{
    const RW_WEB_TEXTS *web = item->web;
    int32_t start = item->x / 100 + s->left_columns;
    int32_t span = item->w / 100;
    int32_t rows = item->h / 100;
    const char *link = web_text(web, PR_IMAGE_MAP);
    if (!link)
        link = web_text(web, PR_LINK);
    const char *anchor_text = web_text(web, PR_VERTICAL_ANCHOR);
    int anchor = anchor_text ? std::atoi(anchor_text) : 1;
    if (start >= s->page_columns)
        return false;
    rows_to(s, position_of(device));
    int placement = item->placement;
    const char *horizontal = web_text(web, PR_HORIZ_ANCHOR);
    if (placement == 0 && horizontal && std::atoi(horizontal) == 1)
        placement = 3;
    const char *align = nullptr;
    switch (placement) {
    case 2:
        align = "right";
        span = (item->x + item->w) / 100 - s->column;
        if (span < item->length + item->lead)
            span = item->length + item->lead;
        else if (item->lead > 0)
            span += item->lead;
        start = s->column;
        break;
    case 3: align = "center"; break;
    case 4:
        align = "right";
        span = (item->x + item->w) / 100 - s->column;
        start = s->column;
        break;
    default:
        start += item->lead;
        if (item->length < span)
            span = item->length;
        break;
    }
    const char *valign = anchor == 0 ? "top" : anchor == 2 ? "bottom" : text ? "baseline" : nullptr;
    if (s->column < start)
        put(s, "<TD COLSPAN=" + number(start - s->column) + ">&nbsp;</TD>");
    else {
        span -= s->column - start;
        start = s->column;
    }
    if (span < 1)
        span = 1;
    std::string tag = "<TD NOWRAP";
    if (span > 1)
        tag += " COLSPAN=" + number(span);
    if (rows > 1)
        tag += " ROWSPAN=" + number(rows);
    if (align)
        tag += std::string(" ALIGN=") + align;
    if (valign)
        tag += std::string(" VALIGN=") + valign;
    put(s, tag + ">");
    if (rows > 1)
        span_add(s, start, span, rows);
    s->column = start + span;
    scripts(s, web);
    s->closing->push_back("</TD>");
    if (link) {
        std::string a = "<A HREF=" + quoted(link);
        if (const char *over = web_text(web, PR_ON_MOUSE_OVER))
            a += " onMouseOver=" + quoted(over);
        if (const char *click = web_text(web, PR_ON_CLICK))
            a += " onClick=" + quoted(click);
        if (const char *attributes = web_text(web, PR_LINK_ATTRIBUTES))
            a += std::string(" ") + attributes;
        put(s, a + ">");
        s->closing->push_back("</A>");
    }
    if (const char *prefix = web_text(web, PR_PREFIX_MARKUP))
        put(s, prefix);
    if (const char *suffix = web_text(web, PR_SUFFIX_MARKUP))
        s->closing->push_back(suffix);
    return true;
}

void cell_close(RW_HTML_STATE *s)
{
    while (!s->closing->empty()) {
        put(s, s->closing->back());
        s->closing->pop_back();
    }
    put(s, "\n");
}

void text_item(RW_HANDLE device, RW_HTML_STATE *s, const RW_ITEM *item, const RW_ITEM_TEXT *t)
{
    if (t->style & RW_STYLE_BLANK)
        return;
    if (!cell_open(device, s, item, true))
        return;
    bool font = t->size != 0 || (t->font && *t->font);
    if (font) {
        std::string tag = "<FONT";
        if (t->size != 0) {
            int64_t size = (int64_t{t->size} * 35 - 2500) / 2000;
            tag += " SIZE=" + number(size < 1 ? 1 : size > 7 ? 7 : size);
        }
        if (t->font && *t->font)
            tag += " FACE=" + quoted(t->font);
        put(s, tag + ">");
    }
    bool bold = (t->style & 3) == 1, italic = ((t->style >> 2) & 3) == 1, underline = ((t->style >> 4) & 3) == 1;
    put(s, std::string(bold ? "<B>" : "") + (italic ? "<I>" : "") + (underline ? "<U>" : ""));
    put(s, sm_html_escaped(t->text, -1, 1));
    put(s, std::string(underline ? "</U>" : "") + (italic ? "</I>" : "") + (bold ? "</B>" : ""));
    if (font)
        put(s, "</FONT>");
    cell_close(s);
}

void box_item(RW_HANDLE device, RW_HTML_STATE *s, const RW_ITEM *item, const RW_ITEM_BOX *b)
{
    int32_t right = (item->x + item->w) / 100 + s->left_columns + item->lead;
    int32_t line = position_of(device) / s->cell_height + s->top_lines + 1;
    if (line < s->line || (line == s->line && right < s->column))
        return;
    if (!cell_open(device, s, item, false))
        return;
    int query = 0;
    switch (b->box_kind) {
    case RW_BOX_HLINE: put(s, "<HR>"); break;
    case RW_BOX_VLINE:
    case RW_BOX_VLINE2:
    case RW_BOX_VLINE3: query = RW_Q_BOX1 + 4; break;
    case RW_BOX_TOP_RIGHT: query = RW_Q_BOX1; break;
    case RW_BOX_TOP_LEFT: query = RW_Q_BOX1 + 1; break;
    case RW_BOX_BOTTOM_RIGHT: query = RW_Q_BOX1 + 2; break;
    case RW_BOX_BOTTOM_LEFT: query = RW_Q_BOX1 + 3; break;
    default: break;
    }
    if (query) {
        const char *text = query_out<const char *>(device, query);
        int32_t n = sm_rw_device_query(device, RW_Q_BOX1_LENGTH + (query - RW_Q_BOX1), nullptr);
        if (text && n > 0)
            put(s, std::string(text, static_cast<size_t>(n)));
    }
    cell_close(s);
}

/* Whether an attribute text names an attribute: outside its quoted
   parts, without regard to case. */
bool names_attribute(const char *attributes, const char *name)
{
    if (!attributes)
        return false;
    std::string outside;
    char quote = 0;
    for (const char *p = attributes; *p; ++p) {
        if (*p == '\\' && p[1]) {
            ++p;
            if (!quote)
                outside += ' ';
            continue;
        }
        if (quote) {
            if (*p == quote)
                quote = 0;
            continue;
        }
        if (*p == '"' || *p == '\'') {
            quote = *p;
            outside += ' ';
            continue;
        }
        outside += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    std::string upper;
    for (const char *p = name; *p; ++p)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return outside.find(upper) != std::string::npos;
}

void image_tag(RW_HANDLE device, RW_HTML_STATE *s, const RW_ITEM *item, const std::string &file, int width,
               int height)
{
    if (!cell_open(device, s, item, false))
        return;
    const RW_WEB_TEXTS *web = item->web;
    const char *attributes = web_text(web, PR_ATTRIBUTES);
    const char *anchor_text = web_text(web, PR_VERTICAL_ANCHOR);
    int anchor = anchor_text ? std::atoi(anchor_text) : 1;
    std::string tag = "<IMG SRC=" + quoted(file.c_str()) + (web_text(web, PR_IMAGE_MAP) ? " ISMAP" : "");
    auto add = [&](const char *name, const std::string &value, bool in_quotes) {
        if (names_attribute(attributes, name))
            return;
        tag += std::string(" ") + name + "=" + (in_quotes ? quoted(value.c_str()) : value);
    };
    if (height)
        add("HEIGHT", number(height), false);
    if (width)
        add("WIDTH", number(width), false);
    add("BORDER", "0", false);
    if (anchor == 0 || anchor == 2)
        add("ALIGN", anchor == 0 ? "top" : "bottom", true);
    if (const char *label = web_text(web, PR_LABEL))
        add("ALT", label, true);
    if (attributes)
        tag += std::string(" ") + attributes;
    put(s, tag + ">");
    cell_close(s);
}

std::string base_name(const std::string &path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directory_of(const char *file)
{
    std::string f = file ? file : "";
    size_t slash = f.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : f.substr(0, slash + 1);
}

/* A picture file beside the document: named after it and numbered in it,
   so that a run again writes the same files, not new ones each time. */
std::string picture_path(RW_HTML_STATE *s, const char *extension)
{
    if (!s->file || !*s->file)
        return sm_temp_image_name(extension);
    std::string name = base_name(s->file);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return directory_of(s->file) + name + "-" + number(++s->pictures) + "." + extension;
}

/* A picture is written once per report as a JPEG file beside the
   document; every later item of it names that file. */
void picture_item(RW_HANDLE device, RW_HTML_STATE *s, const RW_ITEM *item, const RW_ITEM_PICTURE *p)
{
    const RW_PICTURE *picture = p->picture;
    std::string file;
    if (const char *written = sm_rw_picture_file_of(p)) {
        file = written;
    } else {
        std::string path = picture_path(s, "jpg");
        FILE *out = file_open_path(path.c_str(), FOPEN_WB);
        if (out) {
            int rc = sm_rw_jpeg_write(picture, out);
            if (file_close(out) != 0)
                rc = -1;
            if (rc != 0) {
                file_remove(path.c_str());
                return;
            }
            file = base_name(path);
            sm_rw_picture_file_set(p, file.c_str());
        } else if (p->name && *p->name) {
            file = p->name;
        } else {
            return;
        }
    }
    bool decoded = picture && picture->pixels;
    image_tag(device, s, item, file, decoded ? picture->width : 0, decoded ? picture->height : 0);
}

/* A chart is exported as a GIF picture beside the document; its chart
   file is removed, as its consumer must. A failed export drops the item. */
void chart_item(RW_HANDLE device, RW_HTML_STATE *s, const RW_ITEM *item, const RW_ITEM_CHART *c)
{
    if (!c->file)
        return;
    const char *width_text = web_text(item->web, PR_WIDTH);
    const char *height_text = web_text(item->web, PR_HEIGHT);
    const char *background = web_text(item->web, PR_BG_COLOR_NUM);
    int width = width_text ? std::atoi(width_text) : (item->w * 10 + 50) / 100;
    int height = height_text ? std::atoi(height_text) : (item->h * 15 + 50) / 100;
    std::string path = picture_path(s, "gif");
    int rc = sm_chart_image_map(c->file, path.c_str(), height, width,
                                background && std::atoi(background) == TRANSPARENT_BACKGROUND);
    file_remove(c->file);
    if (rc != 0) {
        file_remove(path.c_str());
        return;
    }
    image_tag(device, s, item, base_name(path), width, height);
}

void page_index(RW_HTML_STATE *s)
{
    put(s, "<A NAME=\"ROINDEX\"></A><HR><P>\n");
    put(s, "<TABLE BORDER=0 WIDTH=100%><TR><TD>\n\n");
    put(s, "<TABLE BORDER=1>\n");
    /* ten pages a row; the heading spans the rows there are, no empty one */
    int rows = s->pages > 0 ? (s->pages + 9) / 10 : 1;
    put(s, std::string("<TR><TD VALIGN=center") + (rows > 1 ? " ROWSPAN=" + number(rows) : "") + ">Page Index</TD>");
    for (int i = 1; i <= s->pages; ++i) {
        put(s, "<TD CENTER><A HREF=\"#ROPAGE" + number(i) + "\">" + number(i) + "</A></TD>\n");
        if (i % 10 == 0 && i < s->pages)
            put(s, "</TR>\n<TR>");
    }
    put(s, "</TR></TABLE>\n");
    put(s, "</TD></TR></TABLE><HR>\n");
    for (int i = 1; i <= s->page_lines; ++i) {
        put(s, "<BR>");
        if (i >= 16 && (i - 16) % 15 == 0)
            put(s, "\n");
    }
}

/* The navigation pictures the document uses, copied beside it from the
   libraries unless a file of that name is there already. */
void nav_files(RW_HTML_STATE *s)
{
    std::string dir = directory_of(s->file);
    for (int i = NAV_BUTTONS - 1; i >= 0; --i) {
        if (!(s->nav_used & (1 << i)))
            continue;
        std::string target = dir + k_nav[i][0];
        if (FILE *there = file_open_path(target.c_str(), FOPEN_RB)) {
            file_close(there);
            continue;
        }
        QFILE *in = object_file_open(k_nav[i][0], KIND_ANY, 0);
        if (!in)
            continue;
        if (FILE *out = file_open_path(target.c_str(), FOPEN_WB)) {
            char buffer[4096];
            int32_t n;
            bool ok = true;
            while (ok && (n = vofile_read(in, buffer, sizeof buffer)) > 0)
                ok = std::fwrite(buffer, 1, static_cast<size_t>(n), out) == static_cast<size_t>(n);
            if (file_close(out) != 0 || !ok)
                file_remove(target.c_str());
        }
        vofile_close(in, 0);
    }
}

int html_open(RW_HANDLE device, RW_DRIVER_SLOT *slot)
{
    RW_HTML_STATE *s = rw_new<RW_HTML_STATE>();
    if (!s)
        return 1;
    s->closing = new std::vector<std::string>;
    s->web = web_mode_set(-1) > 0;
    const char *output = query_out<const char *>(device, RW_Q_OUTPUT);
    RW_HTML_STATE *parent = query_out<RW_HTML_STATE *>(device, RW_Q_PARENT_STATE);
    auto fail = [&] {
        delete s->closing;
        sm_rw_free(s->file);
        sm_rw_free(s);
        return 1;
    };
    if (output && *output) {
        bool append = sm_rw_device_query(device, RW_Q_NEW_OUTPUT, nullptr) == 0;
        s->file = sm_rw_strdup(output);
        s->stream = file_open_path(output, append ? FOPEN_AB : FOPEN_WB);
        if (!s->stream) {
            sm_rw_set_context(RW_CTX_FILE, output);
            sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_REPORT_FILE, RW_MSG_CREATE_OUTPUT));
            return fail();
        }
    } else if (parent) {
        std::vector<std::string> *closing = s->closing;
        *s = *parent;
        s->closing = closing;
        s->file = sm_rw_strdup(parent->file);
        s->shared = true;
    } else if (!s->web) {
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_REPORT, RW_MSG_HTML_NO_FILE));
        return fail();
    }
    if (!parent) {
        RW_GEOMETRY *g = query_out<RW_GEOMETRY *>(device, RW_Q_GEOMETRY);
        int32_t *lengths[] = {&g->width, &g->height, &g->left, &g->right, &g->top, &g->bottom};
        int shifts[] = {RW_UNIT_SHIFT_WIDTH, RW_UNIT_SHIFT_HEIGHT, RW_UNIT_SHIFT_LEFT,
                        RW_UNIT_SHIFT_RIGHT, RW_UNIT_SHIFT_TOP, RW_UNIT_SHIFT_BOTTOM};
        for (int i = 0; i < 6; ++i)
            if (*lengths[i] < 0) {
                *lengths[i] = i == 1 ? HEIGHT_DEFAULT : 0;
                g->units = (g->units & ~(3 << shifts[i])) | RW_UNIT_TWIPS << shifts[i];
            }
    }
    slot->state = s;
    return 0;
}

void document_head(RW_HANDLE device, RW_HTML_STATE *s, const RW_GEOMETRY *g)
{
    const char *title = query_out<const char *>(device, RW_Q_TITLE);
    const char *head = web_text(g->web, PR_HEAD_MARKUP);
    /* the engine's texts are Latin-1, written as they are */
    put(s, "<HEAD><TITLE>" + (title && *title ? sm_html_escaped(title, -1, 0) : "Korvimund Web Report Output") +
               "</TITLE> <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\"> " +
               (head ? head : "") + " </HEAD>\n");
    std::string body = "<BODY";
    if (const char *load = web_text(g->web, PR_ON_LOAD))
        body += " onLoad=" + quoted(load);
    if (const char *unload = web_text(g->web, PR_ON_UNLOAD))
        body += " onUnload=" + quoted(unload);
    const char *attributes = web_text(g->web, PR_BODY_ATTRIBUTES);
    put(s, body + " " + (attributes ? attributes : "") + ">\n");
    scripts(s, g->web);
}

int html_start_page(RW_HANDLE device, RW_HTML_STATE *s, const RW_GEOMETRY *g)
{
    if (s->pages == 0)
        document_head(device, s, g);
    s->pages++;
    s->cell_width = g->cell_width >= 1 ? g->cell_width : RW_CELL_WIDTH_DEFAULT;
    s->cell_height = g->cell_height >= 1 ? g->cell_height : RW_CELL_HEIGHT_DEFAULT;
    s->left_columns = (g->left > 0 ? g->left : 0) / s->cell_width;
    s->top_lines = (g->top > 0 ? g->top : 0) / s->cell_height;
    bool landscape = g->orientation == 1;
    s->page_columns = (landscape ? g->height : g->width) / s->cell_width;
    if (s->page_columns < 1)
        s->page_columns = 1;
    s->page_lines = (landscape ? g->width : g->height) / s->cell_height;
    s->column = 0;
    s->line = 0;
    if (s->page_lines > 0)
        navigation(s, s->pages);
    table_open(s);
    return s->write_error;
}

int html_end_page(RW_HANDLE device, RW_HTML_STATE *s)
{
    rows_to(s, position_of(device));
    table_close(s);
    return s->write_error;
}

int html_item(RW_HANDLE device, RW_HTML_STATE *s, RW_ITEM *item)
{
    if (!item->payload || !s->rows)
        return s->write_error;
    if (item->flags & RW_ITEM_TEXT_KIND)
        text_item(device, s, item, static_cast<const RW_ITEM_TEXT *>(item->payload));
    else if (item->flags & RW_ITEM_BOX_KIND)
        box_item(device, s, item, static_cast<const RW_ITEM_BOX *>(item->payload));
    else if (item->flags & RW_ITEM_PICTURE_KIND)
        picture_item(device, s, item, static_cast<const RW_ITEM_PICTURE *>(item->payload));
    else if (item->flags & RW_ITEM_CHART_KIND)
        chart_item(device, s, item, static_cast<const RW_ITEM_CHART *>(item->payload));
    return s->write_error;
}

int html_close(RW_HANDLE, RW_DRIVER_SLOT *slot)
{
    RW_HTML_STATE *s = static_cast<RW_HTML_STATE *>(slot->state);
    if (!s)
        return 0;
    if (s->shared) {
        /* the parent's state is the one still in its slot */
    } else {
        if (s->pages > 0) {
            if (s->rows)
                table_close(s);
            if (s->page_lines > 0)
                page_index(s);
            put(s, "</BODY>\n");
        }
        if (s->stream && file_close(s->stream) != 0)
            s->write_error = 1;
        if (!s->web && !s->write_error && s->file)
            nav_files(s);
    }
    delete s->closing;
    sm_rw_free(s->file);
    sm_rw_free(s);
    slot->state = nullptr;
    return 0;
}

} // namespace

/* A sub-report's device hands its page count and table position back to
   the parent's state at close. */
static void hand_back(RW_HANDLE device)
{
    RW_HTML_STATE *s = state_of(device);
    RW_HTML_STATE *parent = query_out<RW_HTML_STATE *>(device, RW_Q_PARENT_STATE);
    if (s && s->shared && parent) {
        parent->pages = s->pages;
        parent->rows = s->rows;
        parent->line = s->line;
        parent->column = s->column;
        parent->write_error |= s->write_error;
        parent->nav_used |= s->nav_used;
    }
}

int sm_rw_html_driver(RW_HANDLE device, int32_t operation, void *record)
{
    switch (operation) {
    case RW_OP_OPEN: return html_open(device, static_cast<RW_DRIVER_SLOT *>(record));
    case RW_OP_CLOSE:
        hand_back(device);
        return html_close(device, static_cast<RW_DRIVER_SLOT *>(record));
    case RW_OP_FONT:
        sm_rw_font_resolve(device, static_cast<RW_ITEM_TEXT *>(static_cast<RW_ITEM *>(record)->payload),
                           RW_FONTS_HTML);
        return 0;
    case RW_OP_CAP_AREAS:
    case RW_OP_CAP_OWN_PICTURES: return 1;
    default: break;
    }
    RW_HTML_STATE *s = state_of(device);
    if (!s)
        return 0;
    switch (operation) {
    case RW_OP_START_PAGE: return html_start_page(device, s, static_cast<const RW_GEOMETRY *>(record));
    case RW_OP_END_PAGE: return html_end_page(device, s);
    case RW_OP_ITEM: return html_item(device, s, static_cast<RW_ITEM *>(record));
    default: return 0;
    }
}
