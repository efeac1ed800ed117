/*
 * labelprops.cpp - a static label's own properties: its position, length,
 * size to contents and text.
 */
#include <cstring>

#include "answers.h"
#include "builtin.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/smmem.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/regions.h"
#include "korv/props/request.h"

namespace {
// Answers and changes a label's fields, converting between the one-based rows and columns of a
// request and the zero-based ones in the record. A new position or length is checked against the
// owner screen before the label changes. Length changes go through resize, which swaps the text
// buffer and notifies the window system. The size-to-contents edit links the setters: while it is
// on, setting the text also sets the length, and setting the length turns it off.
enum { ROW_START_ROW = 100, ROW_START_COLUMN = 101, ROW_LENGTH = 104, ROW_SIZE_TO_CONTENTS = 127 };
enum { ED_SIZE_TO_CONTENTS = 102 };
// Also the largest length the uint8_t cast in resize can hold; 256 would be stored as 0.
enum { LABEL_MAX = 255 };
/* Window-system requests about a label ({kind 3, label}). */
enum { GEOMETRY_SIZE_TO_CONTENTS = 0, GEOMETRY_GUI_WIDTH = 14, NOTICE_RESIZE = 127 };
enum : uint32_t { SCR_CHANGED = 0x200000 };

struct GEOMETRY_NOTICE {
    int32_t kind;
    void *object;
};

REGION_REC *label_of(PROP_REQUEST *r) { return static_cast<REGION_REC *>(r->object); }

int ws_label(PROP_REQUEST *r, int request, int value)
{
    GEOMETRY_NOTICE notice{OBJ_REGION, r->object};
    return prop_ws(request, value, &notice);
}

// The option is stored as the character '1', so a missing edit, an empty one or any other first
// byte reads as off.
bool sized_to_contents(REGION_REC *label)
{
    int length = 0;
    const edit_item *item = edit_find_len(obj_ext_chain(label), ED_SIZE_TO_CONTENTS, &length);
    return item && length >= 1 && item[0] == '1';
}

void repaint(REGION_REC *label)
{
    if (SCREEN_REC *s = label->h.owner)
        s->flags |= SCR_CHANGED;
}

/* A new text buffer of n characters, the old text kept and padded with
 * blanks. */
int32_t resize(PROP_REQUEST *r, int n)
{
    REGION_REC *label = label_of(r);
    auto *text = static_cast<char *>(sm_fmalloc(static_cast<size_t>(n) + 1));
    // Nothing has been changed yet, so a failed allocation leaves the label with its old text and
    // length.
    if (!text)
        return PR_E_MALLOC;
    // The shorter length bounds the copy: growing from 3 to 5 keeps 3 characters and leaves 2
    // blanks, shrinking from 5 to 3 keeps the first 3.
    int keep = n < label->length ? n : label->length;
    std::memset(text, ' ', static_cast<size_t>(n));
    if (label->text)
        std::memcpy(text, label->text, static_cast<size_t>(keep));
    text[n] = '\0';
    repaint(label);
    sm_ffree(label->text);
    label->text = text;
    label->length = static_cast<uint8_t>(n);
    // The notices go out only after the text and length are both in place, so a hook that reads
    // the label sees them agree.
    if (foundation_cells().ws_hook) {
        ws_label(r, WSR_PROPERTY_OTHER, NOTICE_RESIZE);
        ws_label(r, WSR_PROPERTY_CHANGED, GEOMETRY_GUI_WIDTH);
    }
    return 0;
}

/* Does a label at row, column and length fit the screen? */
bool fits(PROP_REQUEST *r, int row, int column, int length)
{
    SCREEN_REC *s = label_of(r)->h.owner;
    if (!s || (foundation_cells().ws_hook && (r->flags & PROP_F_INTERACTIVE)))
        return true;
    // The row and column are zero-based: on 80 columns, column 70 with length 10 ends at 80 and
    // fits, while length 11 does not.
    return row < s->lines && column + length <= s->columns;
}

} // namespace

int32_t prop_label_geometry_get(PROP_REQUEST *r)
{
    REGION_REC *label = label_of(r);
    switch (r->prop_id) {
    case ROW_START_ROW: return prop_answer(r, label->row + 1);
    case ROW_START_COLUMN: return prop_answer(r, label->column + 1);
    case ROW_LENGTH: return prop_answer(r, label->length);
    default: return prop_answer(r, sized_to_contents(label) ? 1 : 0, PROP_T_BOOL);
    }
}

int32_t prop_label_geometry_set(PROP_REQUEST *r)
{
    REGION_REC *label = label_of(r);
    EXT_BLOCK **chain = obj_ext_chain(label);
    if (r->prop_id == ROW_SIZE_TO_CONTENTS) {
        if (!r->int_value) {
            if (edit_put(chain, ED_SIZE_TO_CONTENTS, nullptr, 0))
                return PR_E_MALLOC;
            if (foundation_cells().ws_hook)
                ws_label(r, WSR_PROPERTY_CHANGED, GEOMETRY_SIZE_TO_CONTENTS);
            return 0;
        }
        int n = label->length;
        // Trailing blanks are dropped but one character stays, so an all-blank label shrinks to
        // length 1, not 0.
        while (n > 1 && label->text && label->text[n - 1] == ' ')
            --n;
        if (n != label->length) {
            if (int32_t rc = resize(r, n))
                return rc;
        }
        if (edit_put_text(chain, ED_SIZE_TO_CONTENTS, "1"))
            return PR_E_MALLOC;
        if (foundation_cells().ws_hook)
            ws_label(r, WSR_PROPERTY_CHANGED, GEOMETRY_SIZE_TO_CONTENTS);
        return 0;
    }
    if (int rc = sm_prop_range_check(r, 1, LABEL_MAX))
        return rc;
    // Starts from the present geometry and replaces just the requested part, so fits judges the
    // label as it would be afterwards.
    int row = label->row, column = label->column, length = label->length;
    switch (r->prop_id) {
    case ROW_START_ROW: row = r->int_value - 1; break;
    case ROW_START_COLUMN: column = r->int_value - 1; break;
    default: length = r->int_value;
    }
    if (!fits(r, row, column, length))
        return PR_E_BEYOND_SCREEN;
    if (r->prop_id == ROW_LENGTH) {
        // An explicit length ends sizing to contents; otherwise the next text set would replace
        // that length.
        if (edit_put(chain, ED_SIZE_TO_CONTENTS, nullptr, 0))
            return PR_E_MALLOC;
        return resize(r, length);
    }
    repaint(label);
    region_move(label, row, column);
    return 0;
}

int32_t prop_label_text_get(PROP_REQUEST *r)
{
    REGION_REC *label = label_of(r);
    r->type = PROP_T_TEXT;
    // Answers the label's own buffer, padding blanks included; the pointer goes stale once resize
    // frees that buffer.
    r->text_value = label->text ? label->text : "";
    return 0;
}

int32_t prop_label_text_set(PROP_REQUEST *r)
{
    REGION_REC *label = label_of(r);
    const char *text = r->text_value ? r->text_value : "";
    size_t n = std::strlen(text);
    if (sized_to_contents(label)) {
        // The length follows the text within 1 to 255: 300 characters give 255, and an empty text
        // gives 1, shown as a single blank.
        int length = static_cast<int>(n < size_t{LABEL_MAX} ? n : size_t{LABEL_MAX});
        if (length < 1)
            length = 1;
        SCREEN_REC *s = label->h.owner;
        if (!foundation_cells().ws_hook && s && label->column + length > s->columns)
            return PR_E_BEYOND_SCREEN;
        if (length != label->length) {
            if (int32_t rc = resize(r, length))
                return rc;
        }
    } else {
        repaint(label);
    }
    // Read after resize, since the length may just have changed. With room 5, "Hi" becomes "Hi"
    // and three blanks; a longer text is cut to the room.
    size_t room = label->length;
    std::memset(label->text, ' ', room);
    std::memcpy(label->text, text, n < room ? n : room);
    label->text[room] = '\0';
    prop_ws(WSR_LABEL_ATTRIBUTE, 0, label);
    return 0;
}
