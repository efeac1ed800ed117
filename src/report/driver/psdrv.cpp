/*
 * psdrv.cpp - the PostScript driver: a document with its comments, the
 * built-in prolog of placement operators, a page per
 * report page, texts placed by the prolog's operators and box edges as
 * one path stroked at the page end. Coordinates are points from the page
 * bottom; every number is written without the locale's help, so a comma
 * as decimal sign never reaches the document.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "korv/datetime.h"
#include "korv/foundation/libmembers.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/smmem.h"
#include "rwalloc.h"
#include "korv/report/rwchart.h"
#include "rwdevice.h"
#include "rwdriver.h"
#include "rwgeom.h"
#include "rwhandle.h"
#include "rwmsg.h"
#include "rwpicture.h"

namespace {

// SIZE_DEFAULT is in twips: 240 / 20 makes 12 points. QUARTER_INCH is not; ps_open stores it
// together with the inch unit.
enum { PAGE_HEIGHT_START = 792, TWIPS_PER_POINT = 20, QUARTER_INCH = 250, SIZE_DEFAULT = 240,
       VERSION_MAJOR = 7, VERSION_MINOR = 0 };

// Made by ps_open, kept in the driver slot between calls and freed by ps_close.
struct RW_PS_STATE {
    FILE *stream;
    // Set when the stream came from sm_rw_spool_open; otherwise it stays null and ps_close skips
    // the spooling.
    char *spool_name;
    int32_t page_height; /* points */
    // Sheets begun so far. Zero also tells ps_start_page that the document head is still to be
    // written.
    int32_t pages;
    bool continuous;     /* the report has no page height: the driver cuts its sheets */
    int64_t sheet_top;   /* position (twips) where the sheet being drawn begins */
    int64_t sheet_body;  /* twips a sheet holds between its top and bottom margins */
    int32_t left, top;   /* margins (twips) each sheet is moved by */
    bool line_drawn;     /* an item of the current line is on the sheet */
    int32_t web;
    // The stream belongs to the parent device: ps_close then writes no trailer and leaves the
    // stream open.
    bool shared;
};

/* The built-in prolog: {name or null, text}; a named line starts a definition. */
const char *const k_prolog[][2] = {
    {"/ushow", "{ dup stringwidth pop gsave currentfont /FontInfo get dup"},
    {nullptr, "/UnderlinePosition get 12 mul 1000 div"},
    {nullptr, "0 exch rmoveto exch 0 rlineto"},
    {nullptr, "/UnderlineThickness get 12 mul 1000 div setlinewidth stroke"},
    {nullptr, "grestore show } def"},
    {"/tshow", "{0 gt {ushow} {show} ifelse} def"},
    {"/sshow", "{0 gt {tshow} {pop pop} ifelse} def"},
    {"/is_inside", "{/c exch def /b exch def /a exch def"},
    {nullptr, "a b ge a c le and} def"},
    {"/set_st_off", "{/w exch def /c2 exch def /c1 exch def"},
    {nullptr, "/n ind def off n 0 put"},
    {nullptr, "0 1 ind 1 sub {/i exch def"},
    {nullptr, "y1 i get c1 c2 is_inside"},
    {nullptr, "y2 i get c1 c2 is_inside and"},
    {nullptr, "{y1 i c1 put y2 i c2 put off i w put /n i def} if } for"},
    {nullptr, "n ind ge {"},
    {nullptr, "y1 n c1 put y2 n c2 put off n w put"},
    {nullptr, "/ind ind 1 add def} if } def"},
    {"/get_st_off", "{/c2 exch def /c1 exch def"},
    {nullptr, "/rv -1 def"},
    {nullptr, "0 1 ind 1 sub {/i exch def"},
    {nullptr, "c1 y1 i get y2 i get is_inside"},
    {nullptr, "c2 y1 i get y2 i get is_inside or"},
    {nullptr, "rv 0 lt rv off i get gt or and"},
    {nullptr, "{/rv off i get def} if } for"},
    {nullptr, "rv 0 lt {0} {rv} ifelse} def"},
    {"/fmvto", "{/fs exch def findfont fs scalefont setfont"},
    {nullptr, "/hcmd exch def /scmd exch def"},
    {nullptr, "/str exch def /tw exch def /tc2 exch def /tc1 exch def"},
    {nullptr, "/vpos exch def /hpos exch def"},
    {nullptr, "hpos vpos moveto"},
    {nullptr, "tc1 tc2 0 set_st_off"},
    {nullptr, "tc1 tc2 0 false /rstack rstack 1 add def} def"},
    {"/cmvto", "{/fs exch def findfont fs scalefont setfont"},
    {nullptr, "/hcmd exch def /scmd exch def"},
    {nullptr, "/str exch def /tw exch def /tc2 exch def /tc1 exch def"},
    {nullptr, "/vpos exch def /hpos exch def"},
    {nullptr, "/tw tw str stringwidth pop sub def"},
    {nullptr, "hpos tw 2 div add vpos moveto"},
    {nullptr, "str scmd hcmd sshow"},
    {nullptr, "tc1 tc2 0 set_st_off"},
    {nullptr, "tc1 tc2 0 false /rstack rstack 1 add def} def"},
    {"/rmvto", "{/fs exch def findfont fs scalefont setfont"},
    {nullptr, "/hcmd exch def /scmd exch def"},
    {nullptr, "/str exch def /tw exch def /tc2 exch def /tc1 exch def"},
    {nullptr, "/vpos exch def /hpos exch def"},
    {nullptr, "/tw tw str stringwidth pop sub def"},
    {nullptr, "hpos tw add vpos moveto"},
    {nullptr, "str scmd hcmd sshow"},
    {nullptr, "tc1 tc2 0 set_st_off"},
    {nullptr, "tc1 tc2 0 false /rstack rstack 1 add def} def"},
    {"/nmvto", "{/fs exch def findfont fs scalefont setfont"},
    {nullptr, "/hcmd exch def /scmd exch def"},
    {nullptr, "/str exch def /tw exch def /tc2 exch def /tc1 exch def"},
    {nullptr, "/vpos exch def /hpos exch def"},
    {nullptr, "/tw tw str stringwidth pop sub def"},
    {nullptr, "hpos vpos moveto"},
    {nullptr, "str scmd hcmd sshow"},
    {nullptr, "tc1 tc2 tw set_st_off"},
    {nullptr, "tc1 tc2 0 false /rstack rstack 1 add def} def"},
    {"/lmvto", "{/fs exch def findfont fs scalefont setfont"},
    {nullptr, "/hcmd exch def /scmd exch def"},
    {nullptr, "/str exch def /tw exch def /tc2 exch def /tc1 exch def"},
    {nullptr, "/vpos exch def /hpos exch def"},
    {nullptr, "/tw tw str stringwidth pop sub def"},
    {nullptr, "/stw tc1 tc2 get_st_off def"},
    {nullptr, "hpos stw sub vpos moveto"},
    {nullptr, "str scmd hcmd sshow"},
    {nullptr, "tc1 tc2 tw stw add set_st_off"},
    {nullptr, "tc1 tc2 0 false /rstack rstack 1 add def} def"},
    {"/pushrstack", "{true /rstack rstack 1 add def} def"},
    {"/poprstack", "{0 1 rstack 1 sub{pop {"},
    {nullptr, "/fs exch def findfont fs scalefont setfont"},
    {nullptr, "/hcmd exch def /scmd exch def"},
    {nullptr, "/str exch def /tw exch def /tc2 exch def /tc1 exch def"},
    {nullptr, "/vpos exch def /hpos exch def"},
    {nullptr, "/tw tw str stringwidth pop sub def"},
    {nullptr, "/stw tc1 tc2 get_st_off def"},
    {nullptr, "hpos tw stw add add vpos moveto"},
    {nullptr, "str scmd hcmd sshow"},
    {nullptr, "tc1 tc2 tw stw add set_st_off } {"},
    {nullptr, "set_st_off } ifelse } for /rstack 0 def } def"},
    {"/jline", "{/ind 0 def poprstack /ind 0 def} def"},
    {"/dummypic", "{2 2 8 [ 2 0 0 -2 0 0] {<7090A0C0>} image} def"},
    {"/readstring", "{ currentfile exch readhexstring pop } bind def"},
};

RW_PS_STATE *state_of(RW_HANDLE device) { return query_out<RW_PS_STATE *>(device, RW_Q_DRIVER_STATE); }

// Returns 0 or 1, so callers can gather results with |= and go on writing. A short write or a
// missing stream counts as failure.
int put(RW_PS_STATE *s, const std::string &text)
{
    return s->stream && std::fwrite(text.data(), 1, text.size(), s->stream) == text.size() ? 0 : 1;
}

/* Twips as points with two decimals: 5 twips are 0.25 points. */
std::string points2(int64_t twips)
{
    // A point is 20 twips or 100 hundredths, hence the factor 5. The sign is kept apart because
    // the whole part alone would lose it: -7 twips are -35 hundredths, whose whole part is 0, and
    // come out as "-0.35".
    int64_t hundredths = twips * 5;
    bool negative = hundredths < 0;
    uint64_t v = static_cast<uint64_t>(negative ? -hundredths : hundredths);
    char text[48];
    std::snprintf(text, sizeof text, "%s%llu.%02llu", negative ? "-" : "", static_cast<unsigned long long>(v / 100),
                  static_cast<unsigned long long>(v % 100));
    return text;
}

std::string number(int64_t v) { return std::to_string(v); }

/* The characters PostScript takes as delimiters or blanks cannot stand in
 * a literal name: the common faces get their PostScript names, others
 * have those characters replaced. */
std::string font_name(const char *face)
{
    static const char *const k_faces[][2] = {
        {"Courier New", "Courier"}, {"Times New Roman", "Times-Roman"}, {"Arial", "Helvetica"},
        {"Times", "Times-Roman"},
    };
    std::string f = face && *face ? face : "Courier";
    for (const auto &row : k_faces) {
        size_t n = std::strlen(row[0]);
        // A face matches when the name ends there or a style suffix follows, and the suffix is
        // kept: "Courier New-Bold" becomes "Courier-Bold". "Arial Narrow" does not match "Arial"
        // and leaves the loop below as "Arial-Narrow".
        if (f.compare(0, n, row[0]) == 0 && (f.size() == n || f[n] == '-'))
            return row[1] + f.substr(n);
    }
    for (char &c : f)
        if (std::strchr(" \t\r\n\f()<>[]{}/%", c) || static_cast<unsigned char>(c) < 33 ||
            static_cast<unsigned char>(c) > 126)
            c = '-';
    return f;
}

// A PostScript string stands between parentheses, so a parenthesis or backslash in the text needs
// a backslash before it: "a(b" becomes "a\(b". Null gives an empty string.
std::string escaped(const char *text)
{
    std::string out;
    for (const char *p = text ? text : ""; *p; ++p) {
        if (*p == '(' || *p == ')' || *p == '\\')
            out += '\\';
        out += *p;
    }
    return out;
}

// The output is taken from the first source that is set: a named file, a named spool, the parent's
// stream, and last the default spool. A named file that cannot be opened is an error; the other
// sources are not tried in its place.
int ps_open(RW_HANDLE device, RW_DRIVER_SLOT *slot)
{
    RW_PS_STATE *s = rw_new<RW_PS_STATE>();
    if (!s)
        return 1;
    s->page_height = PAGE_HEIGHT_START;
    bool append = sm_rw_device_query(device, RW_Q_NEW_OUTPUT, nullptr) == 0;
    const char *output = query_out<const char *>(device, RW_Q_OUTPUT);
    const char *spool = query_out<const char *>(device, RW_Q_SPOOL);
    RW_PS_STATE *parent = query_out<RW_PS_STATE *>(device, RW_Q_PARENT_STATE);
    if (output && *output) {
        s->stream = file_open_path(output, append ? FOPEN_A : FOPEN_W);
        if (!s->stream) {
            sm_rw_set_context(RW_CTX_FILE, output);
            sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_REPORT_FILE, RW_MSG_CREATE_OUTPUT));
        }
    } else if (spool && *spool) {
        s->stream = sm_rw_spool_open(spool, &s->spool_name);
    } else if (parent) {
        s->stream = parent->stream;
        // Page numbers go on from the parent's. If the parent has begun a page, the count also
        // keeps ps_start_page from writing a second head into the same stream.
        s->pages = parent->pages;
        s->web = parent->web;
        s->shared = true;
    } else {
        s->stream = sm_rw_spool_open(nullptr, &s->spool_name);
    }
    // The slot has not been given the state yet, so ps_close could not free it; that must happen
    // here.
    if (!s->stream) {
        sm_rw_free(s->spool_name);
        sm_rw_free(s);
        return 1;
    }
    RW_GEOMETRY *g = query_out<RW_GEOMETRY *>(device, RW_Q_GEOMETRY);
    int32_t *margins[] = {&g->left, &g->right, &g->top, &g->bottom};
    int shifts[] = {RW_UNIT_SHIFT_LEFT, RW_UNIT_SHIFT_RIGHT, RW_UNIT_SHIFT_TOP, RW_UNIT_SHIFT_BOTTOM};
    // A negative margin means none was set; zero is a real margin and stays.
    for (int i = 0; i < 4; ++i)
        if (*margins[i] < 0) {
            *margins[i] = QUARTER_INCH;
            // Each margin has a two-bit unit field in units. Only its own field is cleared and set
            // to inches, so the units of the other margins survive.
            g->units = (g->units & ~(3 << shifts[i])) | RW_UNIT_INCHES << shifts[i];
        }
    slot->state = s;
    return 0;
}

/* The site's own prolog: the plain-file member "rwprolog.ps" of an open
 * library, when one holds it. */
int site_prolog(RW_PS_STATE *s)
{
    // The name returned is a temporary copy that this function must both remove and free, even
    // when writing fails. Having no such member is no error.
    char *file = library_member_to_temp("rwprolog.ps");
    if (!file)
        return 0;
    int rc = 0;
    if (FILE *in = file_open_path(file, FOPEN_R)) {
        char piece[81];
        // Lines longer than 80 characters arrive in several pieces; nothing is added between them,
        // so they are copied unchanged.
        while (rc == 0 && std::fgets(piece, sizeof piece, in))
            rc |= put(s, piece);
        file_close(in);
    }
    file_remove(file);
    sm_ffree(file);
    return rc;
}

// Writes everything that comes before the first page. The page count is not known yet, so the
// comment says (atend) and ps_close gives the number in the trailer.
int document_head(RW_HANDLE device, RW_PS_STATE *s)
{
    const char *title = query_out<const char *>(device, RW_Q_TITLE);
    const char *date = sm_sdtime("y%0m/%0d/%4y %0h:%0M:%0s");
    std::string head = "%!PS-Adobe-\n%%Creator: Korvimund Reportorix " + number(VERSION_MAJOR) + "." +
                       number(VERSION_MINOR) + "\n%%CreationDate: " + (date ? date : "") + "\n%%Title: " +
                       (title && *title ? title : "Untitled") + "\n%%Pages: (atend)\n%%EndComments\n";
    int rc = put(s, head);
    for (const auto &row : k_prolog) {
        std::string line;
        // The tabs bring the text to column 16: a name of 8 or more characters needs one, a
        // shorter one such as "/ushow" needs two.
        if (row[0])
            line = std::string(row[0]) + (std::strlen(row[0]) >= 8 ? "\t" : "\t\t");
        else
            line = "\t\t";
        rc |= put(s, line + row[1] + "\n");
    }
    // Comes after the built-in prolog, so a definition here replaces a built-in one of the same
    // name.
    rc |= site_prolog(s);
    rc |= put(s, "%%EndProlog\n");
    const char *start = query_out<const char *>(device, RW_Q_DOC_START);
    int32_t n = sm_rw_device_query(device, RW_Q_DOC_START_LENGTH, nullptr);
    // The text is taken by its length, not up to a terminator.
    if (start && n > 0)
        rc |= put(s, std::string(start, static_cast<size_t>(n)));
    return rc;
}

int32_t position_of(RW_HANDLE device)
{
    int32_t position = 0;
    sm_rw_device_query(device, RW_Q_POSITION, &position);
    return position;
}

/* The head of a sheet: its number, the saved context, the margins. */
int sheet_begin(RW_PS_STATE *s, int orientation)
{
    // Counted before it is written, so the first sheet is number 1.
    s->pages++;
    int rc = put(s, "%%Page: " + number(s->pages) + " " + number(s->pages) + "\n");
    // The save is undone by the "context restore" that ends the sheet, which also drops these
    // definitions. They must therefore be written again for each sheet: the prolog's operators
    // count on rstack, ind and the three arrays.
    rc |= put(s, "/context save def\n/rstack 0 def\n/ind 0 def\n/y1 255 array def\n/y2 255 array def\n"
                 "/off 255 array def\n1 1 scale\n");
    // Turns the page a quarter: with a page height of 612, the point (x, y) lands at (612 - y, x).
    // This has to precede the margin shift, which is meant along the turned axes.
    if (orientation == 1)
        rc |= put(s, number(s->page_height) + " 0 translate\n90 rotate\n");
    // The top margin moves the drawing down, and y grows upwards, hence the minus: margins of 360
    // and 720 twips give "18.00 -36.00 translate".
    rc |= put(s, points2(s->left) + " " + points2(-s->top) + " translate\n");
    return rc;
}

int ps_start_page(RW_HANDLE device, RW_PS_STATE *s, const RW_GEOMETRY *g)
{
    int rc = s->pages == 0 ? document_head(device, s) : 0;
    /* a continuous report has no page height: it starts at the top of a
       letter page rather than below the page, and goes on to the next
       sheet where one is full */
    s->continuous = g->height <= 0;
    s->page_height = g->height > 0 ? g->height / TWIPS_PER_POINT : PAGE_HEIGHT_START;
    s->left = g->left > 0 ? g->left : 0;
    s->top = g->top > 0 ? g->top : 0;
    // For a height of 792 points and top and bottom margins of 720 twips each, this is 15840 - 720
    // - 720 = 14400 twips.
    s->sheet_body = int64_t{s->page_height} * TWIPS_PER_POINT - s->top - (g->bottom > 0 ? g->bottom : 0);
    s->sheet_top = 0;
    s->line_drawn = false;
    // sheet_begin reads the page height and margins from the state, so it has to come after they
    // are set.
    return rc | sheet_begin(s, g->orientation);
}

/* The position of an item's line on its sheet. In a continuous report a
   line that would pass the sheet's bottom begins the next sheet. */
int64_t sheet_position(RW_HANDLE device, RW_PS_STATE *s, const RW_ITEM *item, int *rc)
{
    int64_t position = position_of(device);
    // Only the first item of a line may begin a sheet, which keeps the items of a line together. A
    // line already at the sheet's top stays there even if it is too tall, since a further sheet
    // would not help it.
    if (s->continuous && !s->line_drawn && position > s->sheet_top) {
        RW_RECT r = sm_rw_item_rect(item);
        // With a body of 14400 twips, a sheet top of 0 and an item 240 high at position 14300, the
        // end is 14540: a new sheet begins, its top becomes 14300 and the item's position on it is
        // 0.
        if (position + r.offset + r.height - s->sheet_top > s->sheet_body) {
            *rc |= put(s, "0.25 setlinewidth stroke\nshowpage context restore\n");
            *rc |= sheet_begin(s, 0);
            s->sheet_top = position;
        }
    }
    s->line_drawn = true;
    return position - s->sheet_top;
}

// The names returned must be defined in k_prolog. pushrstack draws nothing yet: it leaves the
// operands on the stack for the jline at the line's end. fmvto records the text's extent but,
// unlike nmvto, has no show in it.
const char *placement_operator(int placement, int style)
{
    switch (placement) {
    case 1: return "lmvto";
    case 2: return "pushrstack";
    case 3: return "cmvto";
    case 4: return "rmvto";
    default: return (style & (1 << 30)) ? "fmvto" : "nmvto";
    }
}

int ps_text(RW_HANDLE device, RW_PS_STATE *s, const RW_ITEM *item, const RW_ITEM_TEXT *t)
{
    RW_RECT r = sm_rw_item_rect(item);
    int rc = 0;
    // Must come before the text's own line is written, because it may end the sheet and begin
    // another.
    int64_t position = sheet_position(device, s, item, &rc);
    int32_t size = t->size > 0 ? t->size : SIZE_DEFAULT;
    // Centres the text in the item, taking a line as 1.2 times the size: size 240 needs 288 twips,
    // so in a height of 480 it starts 96 below the item's top.
    int64_t top = position + r.offset + (r.height - int64_t{size} * 12 / 10) / 2;
    int64_t hpos = r.x / TWIPS_PER_POINT;
    // Turns the distance from the top into a height above the page bottom, less the text size. In
    // the example above, at the top of a 792 point page: 792 - 96 / 20 - 12 = 792 - 4 - 12 = 776.
    int64_t vpos = s->page_height - top / TWIPS_PER_POINT - size / TWIPS_PER_POINT;
    // Other placements ignore the lead. A lead of 3 with a cell_width of 144 moves the text 432 /
    // 20 = 21 points to the right.
    if (item->placement == 0)
        hpos += int64_t{item->lead} * item->cell_width / TWIPS_PER_POINT;
    bool underline = ((t->style >> 4) & 3) == 1;
    // A blank text is still written, with 0 as its drawn flag, so that the operators record its
    // extent without showing it.
    bool drawn = !(t->style & RW_STYLE_BLANK);
    // The order of the operands is fixed by the prolog, which takes them off the stack from the
    // last to the first. An example is "72 776 0 480 100 (Total) 0 1 /Courier 12 nmvto". The third
    // and fourth are the item's upper and lower bounds in twips; the prolog just compares them, to
    // find texts that overlap in height. The other measures are whole points.
    std::string line = number(hpos) + " " + number(vpos) + " " + number(r.offset) + " " +
                       number(int64_t{r.offset} + r.height) + " " + number(r.width / TWIPS_PER_POINT) + " (" +
                       escaped(t->text) + ") " + (underline ? "1" : "0") + " " + (drawn ? "1" : "0") + " /" +
                       font_name(t->font) + " " + number(size / TWIPS_PER_POINT) + " " +
                       placement_operator(item->placement, t->style) + "\n";
    return rc | put(s, line);
}

struct EdgeWriter {
    RW_PS_STATE *state;
    int rc;
};

// Called by sm_rw_box_edges for an edge. It adds to the current path without stroking, and a
// failed write is kept in w->rc, since the return value is 0 in either case.
int edge(void *data, int32_t x, int32_t y, int32_t length, int horizontal)
{
    EdgeWriter *w = static_cast<EdgeWriter *>(data);
    int64_t h = int64_t{w->state->page_height} * TWIPS_PER_POINT;
    int64_t x2 = horizontal ? int64_t{x} + length : x, y2 = horizontal ? y : int64_t{y} + length;
    // y is measured from the top and turned over here. On a 792 point page, a horizontal edge at x
    // 720, y 1440 and 2880 long runs from "36.00 720.00" to "180.00 720.00".
    w->rc |= put(w->state, points2(x) + " " + points2(h - y) + " moveto\n" + points2(x2) + " " + points2(h - y2) +
                               " lineto\n");
    return 0;
}

/* The chart's drawing: the EPS file past its 6 comment lines, up to the
   piece that shows the page. */
int eps_copy(RW_PS_STATE *s, const char *file)
{
    enum { SKIPPED_LINES = 6, PIECE = 80 };
    FILE *in = file_open_path(file, FOPEN_RB);
    if (!in)
        return 0;
    char piece[PIECE];
    int lines = 0, rc = 0;
    while (rc == 0 && std::fgets(piece, sizeof piece, in)) {
        bool line_end = std::strchr(piece, '\n') != nullptr;
        if (lines < SKIPPED_LINES) {
            // A long line comes in several pieces and counts once, at the piece that holds its
            // line end.
            lines += line_end ? 1 : 0;
            continue;
        }
        // A showpage from the chart would put out the report's page before it is complete.
        // Whatever follows it in the file is left out as well.
        if (std::strstr(piece, "showpage"))
            break;
        rc = put(s, piece);
    }
    file_close(in);
    return rc;
}

// The first kind that matches decides. A text item without a payload falls through to the tests
// for the other kinds.
int ps_item(RW_HANDLE device, RW_PS_STATE *s, RW_ITEM *item)
{
    int rc = 0;
    if ((item->flags & RW_ITEM_TEXT_KIND) && item->payload) {
        rc = ps_text(device, s, item, static_cast<const RW_ITEM_TEXT *>(item->payload));
    } else if (item->flags & RW_ITEM_BOX_KIND) {
        int64_t position = sheet_position(device, s, item, &rc);
        EdgeWriter w{s, 0};
        sm_rw_box_edges(item, static_cast<int32_t>(position), edge, &w);
        rc |= w.rc;
    } else if (item->flags & RW_ITEM_PICTURE_KIND) {
        /* the image runs down from the item's top: its matrix turns rows over */
        RW_RECT r = sm_rw_item_rect(item);
        int64_t position = sheet_position(device, s, item, &rc);
        int64_t h = int64_t{s->page_height} * TWIPS_PER_POINT;
        const RW_ITEM_PICTURE *p = static_cast<const RW_ITEM_PICTURE *>(item->payload);
        // The origin moves to the item's top left corner, and the scale makes one unit the item's
        // full width and height. gsave and grestore keep this from the items that follow.
        rc |= put(s, "gsave\n" + points2(r.x) + " " + points2(h - position - r.offset) + " translate\n" +
                        points2(r.width) + " " + points2(r.height) + " scale\n");
        // Writes to the stream directly rather than through put; a missing payload is passed on as
        // a null picture.
        rc |= sm_rw_ps_image(p ? p->picture : nullptr, s->stream);
        rc |= put(s, "grestore\n");
    } else if (item->flags & RW_ITEM_CHART_KIND) {
        RW_RECT r = sm_rw_item_rect(item);
        int64_t position = sheet_position(device, s, item, &rc);
        int64_t h = int64_t{s->page_height} * TWIPS_PER_POINT;
        // Fits the drawing's area, 150 to 2400 across and 862 to 2438 up, into the item: a width
        // of 4500 twips is 225.00 points, so xs is 225 / 2250 = 0.1. The last translate is divided
        // by xs and ys because the scale is already in force.
        rc |= put(s, "gsave\n/xs " + points2(r.width) + " 2400 150 sub div def\n/ys " + points2(r.height) +
                        " 2438 862 sub div def\nxs ys scale 150 neg 862 neg translate\n" + points2(r.x) + " xs div " +
                        points2(h - position - r.offset) + " " + points2(r.height) + " sub ys div translate\n");
        RW_ITEM_CHART *c = static_cast<RW_ITEM_CHART *>(item->payload);
        // The export gets the address of the name and may change it, so the name is tested again
        // before each further use.
        if (c && c->file)
            sm_rw_chart_export(&c->file, 0);
        if (c && c->file && rc == 0)
            rc = eps_copy(s, c->file);
        // The file is removed even when the copy failed, and the name is cleared so that the item
        // does not keep a freed pointer.
        if (c && c->file) {
            file_remove(c->file);
            sm_rw_free(c->file);
            c->file = nullptr;
        }
        // The copy may have stopped in the middle of a line, hence the line end before grestore.
        rc |= put(s, "\ngrestore\n");
    }
    if (rc == 0 && sm_rw_status_poll(device, "Postscript"))
        rc = 1;
    return rc;
}

// Closing without a state is no error, and clearing the slot at the end makes a second close
// harmless.
int ps_close(RW_HANDLE device, RW_DRIVER_SLOT *slot)
{
    RW_PS_STATE *s = static_cast<RW_PS_STATE *>(slot->state);
    if (!s)
        return 0;
    const char *end = query_out<const char *>(device, RW_Q_DOC_END);
    int32_t n = sm_rw_device_query(device, RW_Q_DOC_END_LENGTH, nullptr);
    int rc = end && n > 0 ? put(s, std::string(end, static_cast<size_t>(n))) : 0;
    if (s->shared) {
        // Hands the count back so that the parent's page numbers and its trailer include these
        // pages.
        if (RW_PS_STATE *parent = query_out<RW_PS_STATE *>(device, RW_Q_PARENT_STATE))
            parent->pages = s->pages;
    } else {
        // Without a page no head was written either, so there is no trailer to add.
        if (s->pages > 0)
            rc |= put(s, "0.25 setlinewidth stroke\nshowpage context restore\n%%Trailer\n%%Pages: " +
                             number(s->pages) + "\n%%EOF\n");
        if (s->stream != stdout) {
            // Buffered text may reach the file only now, so a failing close means a failed
            // document.
            if (file_close(s->stream) != 0)
                rc = 1;
        } else {
            std::fflush(s->stream);
        }
        // Comes after the close, when the spooled file is complete.
        if (s->spool_name)
            sm_rw_spool_close(query_out<const char *>(device, RW_Q_SPOOL), &s->spool_name);
    }
    sm_rw_free(s->spool_name);
    sm_rw_free(s);
    slot->state = nullptr;
    return rc;
}

// Bold is bits 0 and 1 of the style, italic bits 2 and 3, and the value 1 turns each on. Bits 4
// and 8 of resolved suppress the matching suffix. "Courier New" in bold becomes "Courier
// New-Bold", which font_name then maps.
void bold_italic(RW_ITEM_TEXT *t, int resolved)
{
    if (!t || !t->font)
        return;
    bool bold = (t->style & 3) == 1 && !(resolved & 4);
    bool italic = ((t->style >> 2) & 3) == 1 && !(resolved & 8);
    if (!bold && !italic)
        return;
    std::string face = std::string(t->font) + "-" + (bold ? "Bold" : "") + (italic ? "Italic" : "");
    char *copy = sm_rw_strdup(face.c_str());
    // The old name is freed once the copy exists; without memory the text keeps its plain face.
    if (copy) {
        sm_rw_free(t->font);
        t->font = copy;
    }
}

} // namespace

int sm_rw_ps_driver(RW_HANDLE device, int32_t operation, void *record)
{
    // These operations come before the state is looked up: open has none yet, close takes it from
    // the slot, and fonts need none.
    switch (operation) {
    case RW_OP_OPEN: return ps_open(device, static_cast<RW_DRIVER_SLOT *>(record));
    case RW_OP_CLOSE: return ps_close(device, static_cast<RW_DRIVER_SLOT *>(record));
    case RW_OP_FONT: {
        RW_ITEM_TEXT *t = static_cast<RW_ITEM_TEXT *>(static_cast<RW_ITEM *>(record)->payload);
        // The font is resolved first, so the suffix is added to whatever face that call leaves in
        // the item.
        bold_italic(t, sm_rw_font_resolve(device, t, RW_FONTS_POSTSCRIPT));
        return 0;
    }
    default: break;
    }
    RW_PS_STATE *s = state_of(device);
    if (!s)
        return 0;
    switch (operation) {
    case RW_OP_START_PAGE: return ps_start_page(device, s, static_cast<const RW_GEOMETRY *>(record));
    case RW_OP_LINE:
        // The next item starts a new line and may again begin a sheet. jline draws the texts held
        // back by pushrstack and clears the recorded extents.
        s->line_drawn = false;
        return put(s, "jline\n");
    // The order matters: stroke the gathered edges, show the page, then restore the context saved
    // by sheet_begin.
    case RW_OP_END_PAGE: return put(s, "0.25 setlinewidth stroke\nshowpage context restore\n");
    case RW_OP_ITEM: return ps_item(device, s, static_cast<RW_ITEM *>(record));
    default: return 0;
    }
}
