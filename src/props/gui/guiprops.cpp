/*
 * guiprops.cpp - the GUI family: add-in values of screens, widgets, static
 * labels and group widgets (lengths in platform units, anchors, shrinking,
 * pixmaps, window styles), the application's toolbar, row margin and
 * message-box width, and what the window system is told after a set.
 */
#include "guiprops.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "answers.h"
#include "builtin.h"
#include "korv/display/rect.h"
#include "korv/display/window.h"
#include "korv/executive/menus.h"
#include "korv/foundation/messages.h"
#include "korv/foundation/smmem.h"
#include "korv/model/addin.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/regions.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "korv/wsrequests.h"

namespace {

/* Property ids the family serves. */
enum {
    P_HEIGHT = 76, P_WIDTH = 77, P_START_ROW = 100, P_START_COLUMN = 101, P_END_ROW = 102, P_END_COLUMN = 103,
    P_ARRAY_SIZE = 109, P_POPUP_MENU = 304, P_DEFAULT_ROW_MARGIN = 367, P_ICON = 3075, P_POINTER = 3079,
    P_GRID_WIDTH = 3081, P_GRID_HEIGHT = 3082, P_GUI_HEIGHT = 3085, P_GUI_WIDTH = 3086, P_GUI_START_COLUMN = 3087,
    P_GUI_START_ROW = 3088, P_GUI_SPACING = 3089, P_HORIZ_ANCHOR = 3090, P_VERTICAL_ANCHOR = 3091,
    P_ACTIVE_PIXMAP = 3100, P_ARMED_PIXMAP = 3101, P_INACTIVE_PIXMAP = 3108, P_GUI_END_ROW = 3109,
    P_GUI_END_COLUMN = 3110, P_MIN_HORIZ_SPACE = 3120, P_MIN_VERT_SPACE = 3121, P_REGION_MARGIN = 3122,
    P_HORIZ_SHRINKING = 3124, P_VERT_SHRINKING = 3125, P_WALLPAPER_PIXMAP = 3131, P_AUTO_HORIZ_RESIZE = 3132,
    P_AUTO_VERT_RESIZE = 3133, P_HORIZ_MIN_SIZE = 3134, P_VERT_MIN_SIZE = 3135, P_HORIZ_MAX_SIZE = 3136,
    P_VERT_MAX_SIZE = 3137, P_TRIM_ENDS = 3139, P_CONTROL_NAME = 3142, P_CLSID = 3144, P_OTHER_PROPS = 3145, P_ROW_MARGIN = 3148,
    P_CLOSE_ITEM = 3202, P_STARTUP = 3204, P_KEEP_ON_TOP = 3205, P_KEEP_IN_FRAME = 3206, P_PARENT_WINDOW = 3207,
    P_MAX_MIN = 3208, P_CUSTOMER_DRAWN = 3224, P_POSITION_REGION = 3225, P_WALLPAPER_STYLE = 3228,
    P_KEEP_IMAGE_SIZE = 3231, P_TOOLBAR_ALLOWED_SITES = 3232, P_TOOLBAR_CURRENT_SITE = 3233,
    P_TOOLBAR_HIDDEN = 3234, P_TOOLBAR_SHOW_LABELS = 3235, P_TOOLBAR_X_POSITION = 3236,
    P_TOOLBAR_Y_POSITION = 3237, P_MESSAGE_BOX_WIDTH = 3328,
};

/* Add-in codes. */
enum {
    // C_ codes carry texts and B_ codes carry flags; the handlers tell them apart by comparing
    // with ADDIN_FLAG_FIRST.
    C_ICON = 3, C_POINTER = 7, C_GRID_WIDTH = 9, C_GRID_HEIGHT = 10, C_POPUP_MENU = 12, C_HEIGHT = 13, C_WIDTH = 14,
    C_START_COLUMN = 15, C_START_ROW = 16, C_SPACING = 17, C_HORIZ_ANCHOR = 18, C_VERT_ANCHOR = 19,
    C_ACTIVE_PIXMAP = 28, C_ARMED_PIXMAP = 29, C_INACTIVE_PIXMAP = 36, C_END_ROW = 37, C_END_COLUMN = 38,
    C_PLACED_COLUMN = 41, C_PLACED_ROW = 42, C_PLACED_SPACING = 43, C_MIN_HORIZ_SPACE = 48, C_MIN_VERT_SPACE = 49,
    // The codes from C_MIN_HORIZ_SPACE to C_VERT_SHRINKING must stay consecutive, because
    // gui_addin_set resets them as one range when a box's position region is switched off.
    C_REGION_MARGIN = 50, C_REGION_MARGIN_COPY = 51, C_HORIZ_SHRINKING = 52, C_VERT_SHRINKING = 53,
    // C_HORIZ_MIN to C_VERT_MAX must stay consecutive too: is_size tests them as a range.
    C_WALLPAPER = 59, C_HORIZ_MIN = 62, C_VERT_MIN = 63, C_HORIZ_MAX = 64, C_VERT_MAX = 65, C_TRIM_ENDS = 67,
    C_IMAGE_WIDTH = 68, C_IMAGE_HEIGHT = 69, C_CONTROL_NAME = 70, C_CLSID = 72, C_OTHER_PROPS = 73,
    C_ROW_MARGIN = 76,
    B_CLOSE_ITEM = 130, B_ICONIFIED = 132, B_MAXIMIZED = 133, B_NOT_MAXIMIZABLE = 134, B_NOT_MINIMIZABLE = 136,
    B_KEEP_ON_TOP = 142, B_KEEP_IN_FRAME = 143, B_PARENT_WINDOW = 148, B_CUSTOMER_DRAWN = 152,
    B_POSITION_REGION = 153, B_WALLPAPER_TILE = 156, B_AUTO_HORIZ = 157, B_AUTO_VERT = 158, B_KEEP_IMAGE = 159,
};

/* Values of the mapped rows. */
enum { PV_NORMAL = 0, PV_ICONIFIED = 1, PV_MAXIMIZED = 2 };
// These name what the window may do, while the two stored flags say what it may not do, so the
// mapping in the get and set handlers is crossed.
enum { PV_NEITHER = 0, PV_BOTH = 1, PV_MINIMIZEABLE = 2, PV_MAXIMIZEABLE = 3 };
enum { PV_CENTERED = 1, PV_TILE = 10 };
// gui_addin_set uses the distance from PV_TRIM_LEFT as an index into its letters, so the order and
// the absence of gaps matter.
enum { PV_TRIM_LEFT = 130, PV_TRIM_RIGHT = 131, PV_TRIM_BOTH = 132, PV_TRIM_NEITHER = 133 };

/* Widget types and the forms of group widgets. */
constexpr uint32_t T(int type) { return 1u << type; }
// The numbers serve as bit positions through T(), so each must stay below 32.
enum {
    WT_DYNAMIC_LABEL = 1, WT_SINGLE_LINE = 2, WT_MULTILINE = 3, WT_PUSH = 4, WT_TOGGLE = 5, WT_RADIO = 6,
    WT_CHECK = 7, WT_LIST_BOX = 9, WT_TAB_CARD = 15, WT_ACTIVEX = 20,
};
constexpr uint32_t ALL = 0xFFFFFFFFu;
constexpr uint32_t NOT_CARD = ALL & ~T(WT_TAB_CARD);
constexpr uint32_t BUTTONS = T(WT_PUSH) | T(WT_TOGGLE) | T(WT_RADIO) | T(WT_CHECK);

/* Edit of an object that sizes to its contents ("1"). */
enum { ED_SIZE_TO_CONTENTS = 102 };
/* Longest setting of an ActiveX control. */
constexpr size_t OTHER_PROPS_MAX = 251;

/* Layout mode in which the platform lays a screen out. */
enum { LAYOUT_PLATFORM = 3 };
/* Screen flag of a dialog. */
constexpr uint32_t SCR_DIALOG = 0x20000;
/* Largest character window a screen's platform size asks for. */
constexpr int MAX_WINDOW_CELLS = 254;
/* Rounds of array_size the platform may ask for after one set: its
   answer settles at once, so more rounds mean a platform that keeps
   answering. */
constexpr int ARRAY_SIZE_ROUNDS = 8;

// What tell() passes to the window system. It lives on the stack of tell(), so its address is good
// only during that call.
struct PROPERTY_NOTICE {
    int32_t kind;
    void *object;
};

// Valid only for requests found in a table of PROP_ROW_ARG_MASK rows. The toolbar and ActiveX
// tables have another row type, and their handlers do not use it.
const PROP_ROW_ARG_MASK *row_of(const PROP_REQUEST *r) { return static_cast<const PROP_ROW_ARG_MASK *>(r->sub_row); }
EXT_BLOCK **chain_of(const PROP_REQUEST *r) { return obj_ext_chain(r->object); }

// May return null for an object without an owner; platform_layout checks for that.
SCREEN_REC *screen_of(const PROP_REQUEST *r)
{
    if (r->kind == OBJ_SCREEN)
        return static_cast<SCREEN_REC *>(r->object);
    return static_cast<OBJ_HEADER *>(r->object)->owner;
}

/* Without a window system every screen adjusts to its area. */
bool platform_layout(const PROP_REQUEST *r)
{
    SCREEN_REC *s = screen_of(r);
    return foundation_cells().ws_hook && s && s->layout_mode == LAYOUT_PLATFORM;
}

// Texts that hold lengths, the only ones whose decimal character is translated. Pixmap names and
// other texts keep their dots.
bool is_geometry_text(int code)
{
    switch (code) {
    case C_GRID_WIDTH: case C_GRID_HEIGHT: case C_HEIGHT: case C_WIDTH: case C_START_COLUMN: case C_START_ROW:
    case C_SPACING: case C_END_ROW: case C_END_COLUMN: case C_MIN_HORIZ_SPACE: case C_MIN_VERT_SPACE:
    case C_REGION_MARGIN: case C_HORIZ_MIN: case C_VERT_MIN: case C_HORIZ_MAX: case C_VERT_MAX: return true;
    default: return false;
    }
}

// Together with is_position and is_anchor this decides in applies() whether a row that does not
// fit is an error or is passed on to the built-in family.
bool is_size(int code)
{
    return code == C_HEIGHT || code == C_WIDTH || (code >= C_HORIZ_MIN && code <= C_VERT_MAX) || code == B_AUTO_HORIZ ||
           code == B_AUTO_VERT;
}

bool is_position(int code)
{
    return code == C_START_COLUMN || code == C_START_ROW || code == C_SPACING || code == C_END_ROW ||
           code == C_END_COLUMN;
}

bool is_anchor(int code) { return code == C_HORIZ_ANCHOR || code == C_VERT_ANCHOR; }

// Properties stored as their opposite: a stored 0 reads as on and a stored 1 as off. Both
// gui_addin_get and gui_addin_set must turn the value over.
bool inverted(int code)
{
    return code == B_CLOSE_ITEM || code == B_KEEP_IN_FRAME || code == B_POSITION_REGION || code == 140 ||
           code == 145 || code == 146;
}

// Gives the flag as stored. For a code listed in inverted() the caller has to negate the result
// itself, as applies() does for B_KEEP_IN_FRAME.
bool flag_on(const PROP_REQUEST *r, int code)
{
    int on = 0;
    addin_prop_get(chain_of(r), code, &on);
    return on != 0;
}

const char *value_text(const PROP_REQUEST *r, int code) { return addin_prop_get(chain_of(r), code, nullptr); }

bool has_text(const PROP_REQUEST *r, int code)
{
    const char *t = value_text(r, code);
    return t && *t;
}

int32_t store(const PROP_REQUEST *r, int code, int flag, const char *text)
{
    // addin_prop_set takes writable text, so it gets a copy. A null text is passed on as null and
    // is not the same as an empty one.
    std::string copy = text ? text : "";
    int rc = addin_prop_set(chain_of(r), code, flag, text ? copy.data() : nullptr);
    // Only -2 is reported as a range error; any other failure counts as lack of memory.
    return rc == -2 ? PR_E_RANGE : rc ? PR_E_MALLOC : 0;
}

// Returns the window system's answer. platform_array_size reads it as a wanted array size; the
// change notices ignore it.
int tell(const PROP_REQUEST *r, int request, int code)
{
    PROPERTY_NOTICE notice{r->kind, r->object};
    return prop_ws(request, code, &notice);
}


/* Where a row applies: PR_E_PROP lets the built-in family answer,
   PR_E_ERROR says the row does not fit this object. */
int32_t applies(const PROP_REQUEST *r)
{
    const PROP_ROW_ARG_MASK *row = row_of(r);
    int code = row->arg, id = r->prop_id;
    // Rows and columns counted in characters belong to the built-in family unless the platform
    // lays the screen out. Height and width fall under this test for screens only.
    bool character_row = id == P_START_ROW || id == P_START_COLUMN || id == P_END_ROW || id == P_END_COLUMN ||
                         (r->kind == OBJ_SCREEN && (id == P_HEIGHT || id == P_WIDTH));
    if (character_row && !platform_layout(r))
        return PR_E_PROP;
    // For a type the row does not cover, a geometry property is refused outright, while others go
    // to the built-in family.
    bool geometry = is_size(code) || is_position(code) || is_anchor(code);
    switch (r->kind) {
    case OBJ_WIDGET: {
        auto *w = static_cast<WIDGET_REC *>(r->object);
        // The mask to five bits keeps the shift in T() in range. A tab card (15) sets bit 15,
        // which NOT_CARD lacks, so asking for its platform height ends in PR_E_ERROR.
        if (!(row->type_mask & T(w->widget_type & 0x1F)))
            return geometry ? PR_E_ERROR : PR_E_PROP;
        // A grid column takes no size, position or anchor of its own.
        if (geometry && (w->ext_bits & EXT_BITS_GRID_COLUMN))
            return PR_E_ERROR;
        // Keeping the image size is answered here only when the widget has an active pixmap.
        if (code == B_KEEP_IMAGE && !has_text(r, C_ACTIVE_PIXMAP))
            return PR_E_PROP;
        break;
    }
    case OBJ_BOX: {
        auto *b = static_cast<BOX_REC *>(r->object);
        // For boxes the row's mask holds form bits, not widget type bits, so the two kinds of
        // table cannot share rows.
        if (!(row->type_mask & box_form_bit(b)))
            return geometry ? PR_E_ERROR : PR_E_PROP;
        if (is_anchor(code) && box_form_bit(b) == F_BOX && flag_on(r, B_POSITION_REGION))
            return PR_E_ERROR; /* stored inverted: set means off */
        break;
    }
    case OBJ_SCREEN: {
        auto *s = static_cast<SCREEN_REC *>(r->object);
        bool dialog = s->flags & SCR_DIALOG;
        // The flag is stored inverted: a screen with nothing stored counts as being in the frame.
        bool in_frame = !flag_on(r, B_KEEP_IN_FRAME);
        bool style = id == P_KEEP_IN_FRAME || id == P_KEEP_ON_TOP || id == P_PARENT_WINDOW;
        if (id == P_KEEP_IN_FRAME && dialog)
            return PR_E_PROP;
        // Keeping on top is served for dialogs and for screens outside the frame.
        if (id == P_KEEP_ON_TOP && !dialog && in_frame)
            return PR_E_PROP;
        // A parent window is served only for a screen that is no dialog, stands outside the frame
        // and is not kept on top.
        if (id == P_PARENT_WINDOW && (dialog || in_frame || flag_on(r, B_KEEP_ON_TOP)))
            return PR_E_PROP;
        // The window style properties can be set only in an interactive request; reading them is
        // not restricted.
        if (style && (r->flags & PROP_F_SETTING) && !(r->flags & PROP_F_INTERACTIVE))
            return PR_E_NO_SET;
        break;
    }
    default: break;
    }
    // The control name and class id are read-only here, for interactive requests as well.
    if ((code == C_CONTROL_NAME || code == C_CLSID) && (r->flags & PROP_F_SETTING))
        return PR_E_NO_SET;
    return 0;
}

/* A stored length shown with the application's decimal character. */
const char *shown_text(const char *text, int code)
{
    int decimal = msg_decimal_char();
    // The stored text is returned untouched when there is nothing to translate. Otherwise a copy
    // is changed, so "2.5" shows as "2,5" with a decimal comma while the stored value keeps its
    // dot.
    if (!text || !is_geometry_text(code) || decimal == '.' || !std::strchr(text, '.'))
        return text;
    char *out = scratch_buffer();
    std::snprintf(out, SCRATCH_SIZE, "%s", text);
    for (char *p = out; *p; ++p)
        if (*p == '.')
            *p = static_cast<char>(decimal);
    return out;
}

/* The object's size in pixels from the platform, "%ip"; null when it has
   none. */
const char *platform_size(const PROP_REQUEST *r, int code)
{
    // Interactive and setting requests get no measured size, so they see the empty stored value
    // instead of a number nobody entered.
    if (r->flags & (PROP_F_INTERACTIVE | PROP_F_SETTING))
        return nullptr;
    WIDGET_RECT rect{};
    if (!widget_rect_get(r->object, &rect) || !rect.platform_valid)
        return nullptr;
    // A rectangle from top 10 to bottom 34 gives "24p".
    int n = code == C_HEIGHT ? rect.platform.bottom - rect.platform.top : rect.platform.right - rect.platform.left;
    char *out = scratch_buffer();
    std::snprintf(out, SCRATCH_SIZE, "%ip", n);
    return out;
}

// Turns the stored fraction into 0, 1 or 2, the reverse of the fractions in gui_addin_set: ".5"
// gives 1 and "1" gives 2. The limits at 0.25 and 0.75 send other fractions to the nearest choice.
// With nothing stored, the vertical anchor is 1 and the horizontal one 0.
int anchor_value(const char *text, int code)
{
    if (!text || !*text)
        return code == C_VERT_ANCHOR ? 1 : 0;
    double v = std::strtod(text, nullptr);
    return v > 0.75 ? 2 : v > 0.25 ? 1 : 0;
}

// Reads back the letters of "DKP" written by gui_addin_set; 'D' and a missing text both give 0.
int shrink_value(const char *text)
{
    switch (text ? text[0] : 0) {
    case 'K': return 1;
    case 'P': return 2;
    default: return 0;
    }
}

// Reads back the letters written by gui_addin_set; "N" and a missing text both mean neither end.
int trim_value(const char *text)
{
    switch (text ? text[0] : 0) {
    case '1': return PV_TRIM_LEFT;
    case '2': return PV_TRIM_RIGHT;
    case 'B': return PV_TRIM_BOTH;
    default: return PV_TRIM_NEITHER;
    }
}

/* The platform may size an array after a set: its answer becomes the
   object's array_size, and it is asked again. A platform that keeps
   answering is stopped once the size stands, or after a few rounds. */
int32_t platform_array_size(const PROP_REQUEST *r, int code)
{
    // An answer of 0 means the platform wants no change, and then no object id is looked up.
    int n = tell(r, WSR_PROPERTY_OTHER, code);
    int id = n ? sm_prop_objid_of(PROP_SPACE_API, r->object) : 0;
    for (int round = 0; n != 0 && round < ARRAY_SIZE_ROUNDS; ++round) {
        int now = sm_prop_get_int(id, P_ARRAY_SIZE);
        // With array_size 3 and an answer of 5 the size is set to 5 and the platform is asked
        // again; a second answer of 5 matches and ends the loop.
        if (n == now)
            break;
        // A refused size ends the exchange, and the error of the inner set becomes the result of
        // the outer one.
        if (sm_prop_set_int(id, P_ARRAY_SIZE, n) < 0)
            return sm_prop_error();
        n = tell(r, WSR_PROPERTY_OTHER, P_ARRAY_SIZE);
    }
    return 0;
}

} // namespace

// One state for the whole process, created on first use. It holds values that belong to no object,
// such as the message-box width.
GuiPropState &gui_prop_state()
{
    static GuiPropState s;
    return s;
}

void gui_prop_state_reset() { gui_prop_state() = GuiPropState{}; }

namespace {

// The row is checked first, then properties whose stored form differs from their value are mapped;
// what remains is answered as a flag or a text according to its code.
int32_t gui_addin_get(PROP_REQUEST *r)
{
    if (!r->object)
        return PR_E_ERROR;
    if (int32_t rc = applies(r))
        return rc;
    int code = row_of(r)->arg;
    switch (r->prop_id) {
    case P_STARTUP:
        // Iconified wins if both flags are stored.
        return prop_answer(r, flag_on(r, B_ICONIFIED) ? PV_ICONIFIED : flag_on(r, B_MAXIMIZED) ? PV_MAXIMIZED : PV_NORMAL);
    case P_MAX_MIN: {
        // With only the not-minimizable flag stored the answer is PV_MAXIMIZEABLE; with neither
        // flag it is PV_BOTH.
        bool no_min = flag_on(r, B_NOT_MINIMIZABLE), no_max = flag_on(r, B_NOT_MAXIMIZABLE);
        return prop_answer(r, no_min && no_max ? PV_NEITHER : no_min ? PV_MAXIMIZEABLE : no_max ? PV_MINIMIZEABLE : PV_BOTH);
    }
    case P_WALLPAPER_STYLE: return prop_answer(r, flag_on(r, B_WALLPAPER_TILE) ? PV_TILE : PV_CENTERED);
    case P_HORIZ_SHRINKING:
    case P_VERT_SHRINKING: return prop_answer(r, shrink_value(value_text(r, code)));
    case P_TRIM_ENDS: return prop_answer(r, trim_value(value_text(r, code)));
    case P_HORIZ_ANCHOR:
    case P_VERTICAL_ANCHOR: return prop_answer(r, anchor_value(value_text(r, code), code));
    default: break;
    }
    if (code >= ADDIN_FLAG_FIRST) {
        // For example, nothing stored for B_CLOSE_ITEM reads as 1, and nothing stored for
        // B_KEEP_ON_TOP as 0.
        bool on = flag_on(r, code);
        return prop_answer(r, inverted(code) ? !on : on);
    }
    const char *text = value_text(r, code);
    // Without a stored height or width the measured size in pixels is the answer, if the platform
    // has one.
    if ((code == C_HEIGHT || code == C_WIDTH) && (!text || !*text))
        if (const char *pixels = platform_size(r, code))
            return prop_answer_text(r, pixels);
    return prop_answer_text(r, shown_text(text, code));
}

/* The text to store: a length takes "." for the decimal character. */
std::string stored_text(const char *text, int code)
{
    // The reverse of shown_text: "2,5" is stored as "2.5" with a decimal comma, so anchor_value
    // and is_zero_length can read numbers the same way whatever the application's setting.
    std::string t = text ? text : "";
    int decimal = msg_decimal_char();
    if (is_geometry_text(code) && decimal != '.')
        for (char &c : t)
            if (c == decimal)
                c = '.';
    return t;
}

/* A length of nothing: "0", "0p" and the like. */
bool is_zero_length(const std::string &text)
{
    // strtod returns 0 for text that is no number, so the first character must be a digit or a
    // dot. An empty text is not a zero length.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.'))
        return false;
    return std::strtod(text.c_str(), nullptr) == 0;
}

/* A label that sizes to its contents loses its trailing blanks (one
   character at least stays). */
void trim_label(REGION_REC *label)
{
    int length = 0;
    const edit_item *sized = edit_find_len(obj_ext_chain(label), ED_SIZE_TO_CONTENTS, &length);
    // The label must carry the edit with the value "1"; otherwise its blanks are left alone.
    if (!sized || length < 1 || sized[0] != '1' || !label->text)
        return;
    int n = label->length;
    // A label of "Name" and two blanks goes from length 6 to 4, and one of blanks only stops at 1.
    while (n > 1 && label->text[n - 1] == ' ')
        --n;
    if (n != label->length)
        region_resize(label, n);
}

// The value is first turned into its stored form, then dependent values are adjusted, the value is
// stored, and only then is the window system told. A failed store returns before that last notice.
int32_t gui_addin_set(PROP_REQUEST *r)
{
    if (!r->object)
        return PR_E_ERROR;
    int code = row_of(r)->arg;
    int value = r->int_value;
    switch (r->prop_id) {
    case P_STARTUP:
    case P_MAX_MIN: {
        // Each of these properties is kept as two flags. Setting P_MAX_MIN to PV_MAXIMIZEABLE
        // stores not-minimizable as 1 and not-maximizable as 0.
        int first = r->prop_id == P_STARTUP ? B_ICONIFIED : B_NOT_MINIMIZABLE;
        int second = r->prop_id == P_STARTUP ? B_MAXIMIZED : B_NOT_MAXIMIZABLE;
        bool a = r->prop_id == P_STARTUP ? value == PV_ICONIFIED : value == PV_NEITHER || value == PV_MAXIMIZEABLE;
        bool b = r->prop_id == P_STARTUP ? value == PV_MAXIMIZED : value == PV_NEITHER || value == PV_MINIMIZEABLE;
        // Both flags are stored before either notice goes out, so the window system does not see a
        // new first flag beside an old second one.
        if (int32_t rc = store(r, first, a, nullptr); rc || (rc = store(r, second, b, nullptr)))
            return rc;
        tell(r, WSR_PROPERTY_CHANGED, first);
        tell(r, WSR_PROPERTY_CHANGED, second);
        return 0;
    }
    default: break;
    }
    // Only one of the two is used: the flag for codes from ADDIN_FLAG_FIRST up, the text for those
    // below.
    std::string text;
    int flag = 0;
    switch (r->prop_id) {
    // Any value other than PV_CENTERED is stored as tiled.
    case P_WALLPAPER_STYLE: flag = value != PV_CENTERED; break;
    case P_HORIZ_SHRINKING:
    case P_VERT_SHRINKING:
        // The value indexes the string below, so it must be checked first. 0, 1 and 2 store 'D',
        // 'K' and 'P'.
        if (value < 0 || value > 2)
            return PR_E_ERROR;
        text = "DKP"[value];
        break;
    case P_TRIM_ENDS: {
        static const char *const letters[] = {"1", "2", "B", "N"};
        if (value < PV_TRIM_LEFT || value > PV_TRIM_NEITHER)
            return PR_E_ERROR;
        // PV_TRIM_LEFT (130) stores "1" and PV_TRIM_NEITHER (133) stores "N".
        text = letters[value - PV_TRIM_LEFT];
        break;
    }
    case P_HORIZ_ANCHOR:
    case P_VERTICAL_ANCHOR: {
        static const char *const fractions[] = {"0", ".5", "1"};
        // Keeps the index within the three fractions; value 1 stores ".5", which anchor_value
        // reads back as 1.
        if (value < 0 || value > 2)
            return PR_E_ERROR;
        text = fractions[value];
        break;
    }
    default:
        if (code >= ADDIN_FLAG_FIRST)
            flag = inverted(code) ? !value : value != 0;
        else
            text = stored_text(r->text_value, code);
        break;
    }
    // A pixmap can change the size of its object, so width and height are announced as well,
    // before the new name is stored.
    if (r->kind != OBJ_SCREEN && (code == C_ACTIVE_PIXMAP || code == C_ARMED_PIXMAP || code == C_INACTIVE_PIXMAP)) {
        tell(r, WSR_PROPERTY_CHANGED, C_WIDTH);
        tell(r, WSR_PROPERTY_CHANGED, C_HEIGHT);
    }
    // A width of zero on a static label is the moment when a label sized to its contents sheds its
    // blanks.
    if (r->kind == OBJ_REGION && code == C_WIDTH && is_zero_length(text))
        trim_label(static_cast<REGION_REC *>(r->object));
    if (r->kind == OBJ_SCREEN && (code == C_HEIGHT || code == C_WIDTH)) {
        auto *s = static_cast<SCREEN_REC *>(r->object);
        // Takes the leading whole number and ignores any unit: "24p" asks for 25 cells. Text
        // without a number asks for 1, and "300" is capped at 254.
        long cells = std::strtol(text.c_str(), nullptr, 10) + 1;
        int n = cells > MAX_WINDOW_CELLS ? MAX_WINDOW_CELLS : cells < 1 ? 1 : static_cast<int>(cells);
        // The dimension that is not being set keeps its present size.
        sm_window_resize(s, code == C_HEIGHT ? n : s->lines, code == C_WIDTH ? n : s->columns);
    }
    // A new start or spacing makes the placed values out of date, so all three are reset,
    // whichever of the properties was set.
    if (code == C_START_COLUMN || code == C_START_ROW || code == C_SPACING)
        for (int placed : {C_PLACED_COLUMN, C_PLACED_ROW, C_PLACED_SPACING})
            if (int32_t rc = store(r, placed, 0, nullptr))
                return rc;
    // Switching the property off also resets the image size that was kept for it.
    if (code == B_KEEP_IMAGE && !value)
        for (int image : {C_IMAGE_WIDTH, C_IMAGE_HEIGHT})
            if (int32_t rc = store(r, image, 0, nullptr))
                return rc;
    // A flag is stored with a null text, since store() treats an empty text as a text.
    bool is_flag = code >= ADDIN_FLAG_FIRST;
    if (int32_t rc = store(r, code, flag, is_flag ? nullptr : text.c_str()))
        return rc;
    // The flag is inverted, so 1 means the position region was switched off. The spacing, margin
    // and shrinking values, including the margin's copy, are then reset.
    if (code == B_POSITION_REGION && flag)
        for (int c = C_MIN_HORIZ_SPACE; c <= C_VERT_SHRINKING; ++c)
            if (int32_t rc = store(r, c, 0, nullptr))
                return rc;
    // The region margin is kept under two codes, and a change has to reach both.
    if (code == C_REGION_MARGIN)
        if (int32_t rc = store(r, C_REGION_MARGIN_COPY, 0, text.c_str()))
            return rc;
    /* the screen's popup is made again from the new name when next asked for */
    if (code == C_POPUP_MENU && r->kind == OBJ_SCREEN)
        menu_request(MENU_OP_SCREEN_POPUP_DROP, 0, r->object);
    // Sent after the stores, so a window system that reads the value back finds the new one.
    tell(r, WSR_PROPERTY_CHANGED, code);
    // Screens have no array size; for other kinds the platform may now ask for one.
    return r->kind == OBJ_SCREEN ? 0 : platform_array_size(r, code);
}

/* The settings of an ActiveX control: the n-th add-in item of code 73
   holds element n's; an element without one between others holds the
   empty text, so that removing one leaves the others where they are. */
int element_of(const PROP_REQUEST *r) { return r->element > 0 ? r->element : 1; }

// The null test comes before the cast, so the callers can use the object's chain once this returns
// true.
bool is_activex(const PROP_REQUEST *r)
{
    return r->kind == OBJ_WIDGET && r->object &&
           (static_cast<WIDGET_REC *>(r->object)->widget_type & 0x1F) == WT_ACTIVEX;
}

int32_t gui_activex_get(PROP_REQUEST *r)
{
    if (!is_activex(r))
        return PR_E_PROP;
    int length = 0;
    // An element without an item answers the empty text, just like one that holds an empty item in
    // the middle.
    const edit_item *p = edit_find_nth_index(chain_of(r), ED_ADDIN, C_OTHER_PROPS, element_of(r), &length);
    return prop_answer_text(r, p && length > 0 ? reinterpret_cast<const char *>(p) : "");
}

int32_t gui_activex_set(PROP_REQUEST *r)
{
    if (!is_activex(r))
        return PR_E_PROP;
    const char *text = r->text_value ? r->text_value : "";
    // The limit is checked before anything is changed, so a text that is too long leaves the items
    // as they were.
    size_t length = std::strlen(text);
    if (length > OTHER_PROPS_MAX)
        return PR_E_RANGE;
    EXT_BLOCK **chain = chain_of(r);
    // count is the number of items stored, which can be less than the number of elements.
    int n = element_of(r), count = edit_count(chain, ED_ADDIN, C_OTHER_PROPS);
    int rc = 0;
    if (length > 0) {
        // Fills the gap up to the item before n. With one item stored, setting element 4 adds
        // empty items 2 and 3 and then stores item 4.
        while (rc == 0 && count < n - 1)
            rc = edit_put_item(chain, ED_ADDIN, C_OTHER_PROPS, ++count, "", 1);
        // The length includes the closing zero, because gui_activex_get returns the stored bytes
        // as a C string.
        if (rc == 0)
            rc = edit_put_item(chain, ED_ADDIN, C_OTHER_PROPS, n, text, length + 1);
    } else if (n < count) {
        // Removing a middle item would move the later ones to other elements, so it is emptied
        // instead.
        rc = edit_put_item(chain, ED_ADDIN, C_OTHER_PROPS, n, "", 1);
    } else if (n == count) {
        /* the last one goes, with the empty ones before it */
        int length_at = 0;
        // With items "a", "" and "b", clearing element 3 removes items 3 and 2 and stops at "a".
        // An element beyond the last item has nothing to clear.
        do {
            rc = edit_put_item(chain, ED_ADDIN, C_OTHER_PROPS, count--, nullptr, 0);
            // count has already gone down, so this looks at the new last item; with none left the
            // loop ends.
            const edit_item *p = count ? edit_find_nth_index(chain, ED_ADDIN, C_OTHER_PROPS, count, &length_at) : nullptr;
            if (!p || (length_at > 0 && p[0]))
                break;
        } while (rc == 0);
    }
    if (rc)
        return PR_E_MALLOC;
    tell(r, WSR_PROPERTY_CHANGED, C_OTHER_PROPS);
    return 0;
}

// Toolbar values are held by the window system, not in add-in items. Without one the request goes
// to the built-in family.
int32_t gui_toolbar_get(PROP_REQUEST *r)
{
    ws_hook_fn hook = foundation_cells().ws_hook;
    if (!hook)
        return PR_E_PROP;
    int32_t value = 0;
    int rc = hook(WSR_TOOLBAR_PROP_GET, r->prop_id, &value);
    // A negative result is passed on as the error code, so value is used only after success.
    return rc < 0 ? rc : prop_answer(r, value);
}

int32_t gui_toolbar_set(PROP_REQUEST *r)
{
    ws_hook_fn hook = foundation_cells().ws_hook;
    if (!hook)
        return PR_E_PROP;
    // The hook gets a pointer to a local copy, so whatever it writes there does not reach the
    // request.
    int32_t value = r->int_value;
    return hook(WSR_TOOLBAR_PROP_SET, r->prop_id, &value);
}

/* No window system: no row margin to speak of. */
constexpr int NO_ROW_MARGIN = 9999;

int32_t gui_row_margin_get(PROP_REQUEST *r)
{
    ws_hook_fn hook = foundation_cells().ws_hook;
    // The same request reads and sets the margin: -1 as the code asks for the present value.
    return prop_answer(r, hook ? hook(WSR_GROUP_QUERY, -1, nullptr) : NO_ROW_MARGIN);
}

int32_t gui_row_margin_set(PROP_REQUEST *r)
{
    // Negative values must be stopped here, because -1 would be taken as a query and not as a
    // setting.
    if (r->int_value < 0)
        return PR_E_PROP_VAL;
    prop_ws(WSR_GROUP_QUERY, r->int_value, nullptr);
    return 0;
}

constexpr int MSGBOX_WIDTH_LOW = 70, MSGBOX_WIDTH_HIGH = 4096;

int32_t gui_msgbox_width_get(PROP_REQUEST *r) { return prop_answer(r, gui_prop_state().message_box_width); }

int32_t gui_msgbox_width_set(PROP_REQUEST *r)
{
    // The check comes before the assignment, so a refused width leaves the old one in place.
    if (int32_t rc = sm_prop_range_check(r, MSGBOX_WIDTH_LOW, MSGBOX_WIDTH_HIGH))
        return rc;
    gui_prop_state().message_box_width = r->int_value;
    return 0;
}

// Like the other row tables here, it ends with a row whose id is 0, which must stay last.
const PROP_ROW_ID widget_activex[] = {{P_OTHER_PROPS}, {0}};

const PROP_ROW_ID app_toolbar[] = {
    {P_TOOLBAR_ALLOWED_SITES}, {P_TOOLBAR_CURRENT_SITE}, {P_TOOLBAR_HIDDEN}, {P_TOOLBAR_SHOW_LABELS},
    {P_TOOLBAR_X_POSITION},    {P_TOOLBAR_Y_POSITION},   {0},
};
// These rows carry their own handlers, so properties with nothing in common can share one entry of
// gui_kinds.
const PROP_ROW_FUNCS app_funcs[] = {
    {P_DEFAULT_ROW_MARGIN, 0, gui_row_margin_get, gui_row_margin_set},
    {P_MESSAGE_BOX_WIDTH, 0, gui_msgbox_width_get, gui_msgbox_width_set},
    {0, 0, nullptr, nullptr},
};

// Several properties may share one code: P_HEIGHT and P_GUI_HEIGHT both use C_HEIGHT, the first
// only under platform layout. For P_STARTUP and P_MAX_MIN the code is just the first of two flags.
// applies() does not look at the mask of a screen.
const PROP_ROW_ARG_MASK screen_rows[] = {
    {P_STARTUP, B_ICONIFIED, ALL},           {P_MAX_MIN, B_NOT_MINIMIZABLE, ALL},
    {P_GRID_HEIGHT, C_GRID_HEIGHT, ALL},     {P_GRID_WIDTH, C_GRID_WIDTH, ALL},
    {P_MIN_HORIZ_SPACE, C_MIN_HORIZ_SPACE, ALL}, {P_MIN_VERT_SPACE, C_MIN_VERT_SPACE, ALL},
    {P_REGION_MARGIN, C_REGION_MARGIN, ALL}, {P_POPUP_MENU, C_POPUP_MENU, ALL},
    {P_CLOSE_ITEM, B_CLOSE_ITEM, ALL},       {P_KEEP_ON_TOP, B_KEEP_ON_TOP, ALL},
    {P_KEEP_IN_FRAME, B_KEEP_IN_FRAME, ALL}, {P_PARENT_WINDOW, B_PARENT_WINDOW, ALL},
    {P_POINTER, C_POINTER, ALL},             {P_ICON, C_ICON, ALL},
    {P_WALLPAPER_PIXMAP, C_WALLPAPER, ALL},  {P_WALLPAPER_STYLE, B_WALLPAPER_TILE, ALL},
    {P_GUI_HEIGHT, C_HEIGHT, ALL},           {P_GUI_WIDTH, C_WIDTH, ALL},
    {P_HEIGHT, C_HEIGHT, ALL},               {P_WIDTH, C_WIDTH, ALL},
    {P_HORIZ_SHRINKING, C_HORIZ_SHRINKING, ALL}, {P_VERT_SHRINKING, C_VERT_SHRINKING, ALL},
    {0, 0, 0},
};

// The mask argument limits only the two platform start rows; the other rows cover every type. The
// character rows still pass through the layout test in applies().
#define PLACEMENT_ROWS(start_mask)                                                                             \
    {P_GUI_START_ROW, C_START_ROW, start_mask}, {P_GUI_START_COLUMN, C_START_COLUMN, start_mask},                 \
        {P_GUI_END_ROW, C_END_ROW, ALL}, {P_GUI_END_COLUMN, C_END_COLUMN, ALL}, {P_GUI_SPACING, C_SPACING, ALL},   \
        {P_START_ROW, C_START_ROW, ALL}, {P_START_COLUMN, C_START_COLUMN, ALL}, {P_END_ROW, C_END_ROW, ALL},       \
        {P_END_COLUMN, C_END_COLUMN, ALL}

// The third field has one bit for each widget type that has the property. Horizontal limits
// include single-line widgets and vertical ones do not.
const PROP_ROW_ARG_MASK widget_rows[] = {
    {P_GUI_HEIGHT, C_HEIGHT, NOT_CARD},
    {P_GUI_WIDTH, C_WIDTH, NOT_CARD},
    {P_HEIGHT, C_HEIGHT, NOT_CARD},
    {P_WIDTH, C_WIDTH, NOT_CARD},
    {P_AUTO_HORIZ_RESIZE, B_AUTO_HORIZ, T(WT_SINGLE_LINE) | T(WT_MULTILINE) | T(WT_LIST_BOX) | T(WT_ACTIVEX)},
    {P_AUTO_VERT_RESIZE, B_AUTO_VERT, T(WT_MULTILINE) | T(WT_LIST_BOX) | T(WT_ACTIVEX)},
    {P_HORIZ_MIN_SIZE, C_HORIZ_MIN, T(WT_SINGLE_LINE) | T(WT_MULTILINE) | T(WT_LIST_BOX)},
    {P_HORIZ_MAX_SIZE, C_HORIZ_MAX, T(WT_SINGLE_LINE) | T(WT_MULTILINE) | T(WT_LIST_BOX)},
    {P_VERT_MIN_SIZE, C_VERT_MIN, T(WT_MULTILINE) | T(WT_LIST_BOX)},
    {P_VERT_MAX_SIZE, C_VERT_MAX, T(WT_MULTILINE) | T(WT_LIST_BOX)},
    {P_ACTIVE_PIXMAP, C_ACTIVE_PIXMAP, T(WT_DYNAMIC_LABEL) | BUTTONS | T(WT_TAB_CARD)},
    {P_ARMED_PIXMAP, C_ARMED_PIXMAP, BUTTONS},
    {P_INACTIVE_PIXMAP, C_INACTIVE_PIXMAP, T(WT_DYNAMIC_LABEL) | BUTTONS},
    {P_CUSTOMER_DRAWN, B_CUSTOMER_DRAWN, T(WT_DYNAMIC_LABEL) | T(WT_PUSH) | T(WT_TOGGLE)},
    {P_KEEP_IMAGE_SIZE, B_KEEP_IMAGE, ALL},
    PLACEMENT_ROWS(NOT_CARD),
    {P_HORIZ_ANCHOR, C_HORIZ_ANCHOR, NOT_CARD},
    {P_VERTICAL_ANCHOR, C_VERT_ANCHOR, NOT_CARD},
    {P_CONTROL_NAME, C_CONTROL_NAME, T(WT_ACTIVEX)},
    {P_CLSID, C_CLSID, T(WT_ACTIVEX)},
    {0, 0, 0},
};

// applies() does not test the mask for labels, so ALL here only fills the field.
const PROP_ROW_ARG_MASK label_rows[] = {
    {P_GUI_HEIGHT, C_HEIGHT, ALL},     {P_GUI_WIDTH, C_WIDTH, ALL}, {P_HEIGHT, C_HEIGHT, ALL},
    {P_WIDTH, C_WIDTH, ALL},           {P_ACTIVE_PIXMAP, C_ACTIVE_PIXMAP, ALL},
    PLACEMENT_ROWS(ALL),
    {P_HORIZ_ANCHOR, C_HORIZ_ANCHOR, ALL}, {P_VERTICAL_ANCHOR, C_VERT_ANCHOR, ALL},
    {0, 0, 0},
};

constexpr uint32_t ALL_FORMS = F_BOX | F_HLINE | F_VLINE | F_GRID | F_CHART | F_LAYOUT | F_DECK;
// The masks follow the shape of each form: horizontal lines have horizontal size limits but no
// vertical ones, and vertical lines the reverse.
const PROP_ROW_ARG_MASK box_rows[] = {
    {P_GUI_HEIGHT, C_HEIGHT, F_GRID},
    {P_GUI_WIDTH, C_WIDTH, F_GRID},
    {P_HEIGHT, C_HEIGHT, F_GRID},
    {P_WIDTH, C_WIDTH, F_GRID},
    {P_ROW_MARGIN, C_ROW_MARGIN, F_GRID},
    {P_AUTO_HORIZ_RESIZE, B_AUTO_HORIZ, F_HLINE | F_GRID | F_CHART},
    {P_HORIZ_MIN_SIZE, C_HORIZ_MIN, F_HLINE | F_GRID | F_CHART},
    {P_HORIZ_MAX_SIZE, C_HORIZ_MAX, F_HLINE | F_GRID | F_CHART},
    {P_AUTO_VERT_RESIZE, B_AUTO_VERT, F_VLINE | F_GRID | F_CHART},
    {P_VERT_MIN_SIZE, C_VERT_MIN, F_VLINE | F_GRID | F_CHART},
    {P_VERT_MAX_SIZE, C_VERT_MAX, F_VLINE | F_GRID | F_CHART},
    {P_POSITION_REGION, B_POSITION_REGION, F_BOX},
    {P_MIN_HORIZ_SPACE, C_MIN_HORIZ_SPACE, F_BOX},
    {P_MIN_VERT_SPACE, C_MIN_VERT_SPACE, F_BOX},
    {P_REGION_MARGIN, C_REGION_MARGIN, F_BOX},
    {P_TRIM_ENDS, C_TRIM_ENDS, F_HLINE | F_VLINE},
    {P_GUI_START_ROW, C_START_ROW, ALL_FORMS},
    {P_GUI_START_COLUMN, C_START_COLUMN, ALL_FORMS & ~F_LAYOUT},
    {P_GUI_END_ROW, C_END_ROW, F_BOX | F_CHART | F_DECK | F_VLINE},
    {P_GUI_END_COLUMN, C_END_COLUMN, ALL_FORMS & ~(F_GRID | F_LAYOUT | F_VLINE)},
    {P_GUI_SPACING, C_SPACING, ALL_FORMS},
    {P_START_ROW, C_START_ROW, ALL_FORMS},
    {P_START_COLUMN, C_START_COLUMN, ALL_FORMS & ~F_LAYOUT},
    {P_END_ROW, C_END_ROW, F_BOX | F_CHART | F_DECK | F_VLINE},
    {P_END_COLUMN, C_END_COLUMN, ALL_FORMS & ~(F_GRID | F_LAYOUT | F_VLINE)},
    {P_HORIZ_ANCHOR, C_HORIZ_ANCHOR, ALL_FORMS & ~F_LAYOUT},
    {P_VERTICAL_ANCHOR, C_VERT_ANCHOR, ALL_FORMS & ~F_LAYOUT},
    {P_HORIZ_SHRINKING, C_HORIZ_SHRINKING, ALL_FORMS},
    {P_VERT_SHRINKING, C_VERT_SHRINKING, ALL_FORMS},
    {0, 0, 0},
};

// Gives the table and the size of its rows, so that tables with different row types fit the same
// fields of gui_kinds.
#define ROWS(table) static_cast<const void *>(table), static_cast<int32_t>(sizeof(table[0]))

} // namespace

// A kind may have several entries, one for each type of row. The handlers must match the table
// beside them: gui_addin_get and gui_addin_set read a code from the row and so need
// PROP_ROW_ARG_MASK.
const PROP_KIND_ROW gui_kinds[] = {
    {OBJ_APPLICATION, ROWS(app_toolbar), gui_toolbar_get, gui_toolbar_set},
    {OBJ_APPLICATION, ROWS(app_funcs), prop_kind_get, prop_kind_set},
    {OBJ_SCREEN, ROWS(screen_rows), gui_addin_get, gui_addin_set},
    {OBJ_WIDGET, ROWS(widget_rows), gui_addin_get, gui_addin_set},
    {OBJ_WIDGET, ROWS(widget_activex), gui_activex_get, gui_activex_set},
    {OBJ_REGION, ROWS(label_rows), gui_addin_get, gui_addin_set},
    {OBJ_BOX, ROWS(box_rows), gui_addin_get, gui_addin_set},
    {0, nullptr, 0, nullptr, nullptr},
};

int gui_props_register() { return sm_prop_family_register(GUI_FAMILY_BASE, gui_names, gui_kinds); }
