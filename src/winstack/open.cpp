/*
 * open.cpp - opening screens by name, from a memory image, from an open
 * stream or at the cursor.
 */
#include <cstring>
#include <string>

#include "korv/display/display.h"
#include "korv/emsg.h"
#include "korv/bitop.h"
#include "korv/foundation.h"
#include "korv/foundation/fname.h"
#include "korv/foundation/objlookup.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation/vofile.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/scrfile.h"
#include "korv/winstack/stackcells.h"
#include "stackwork.h"

namespace {
// Callers of sm_d_window pass an image without a length, so this figure is the size given to
// cfile_memory_open.
enum { MEMORY_IMAGE_SIZE = 65520 };

/* open_name for the length of one open; restored on every path. */
class OpenName {
  public:
    // The old pointer moves into saved_ without being freed, so nested opens restore their names
    // in reverse order. screen_init_push copies open_name as the name of a new screen, so the
    // scope has to cover the whole read.
    explicit OpenName(const char *name) : saved_(window_state().open_name)
    {
        window_state().open_name = name ? sm_strdup(name) : nullptr;
    }
    ~OpenName()
    {
        sm_ffree(window_state().open_name);
        window_state().open_name = saved_;
    }
    void set(const char *name)
    {
        // Copied before the old name is freed: when memory runs out, the earlier name stays in
        // force.
        char *copy = sm_strdup(name);
        if (!copy)
            return;
        sm_ffree(window_state().open_name);
        window_state().open_name = copy;
    }
    OpenName(const OpenName &) = delete;
    OpenName &operator=(const OpenName &) = delete;

  private:
    char *saved_;
};

// Drops sibling and viewport requests that an open did not use up, for example because the file
// was not found; otherwise the next window would take them. defer_entry is left alone.
void pending_clear_open()
{
    PENDING_OPEN &p = window_state().pending;
    p.sibling = 0;
    p.viewport_pending = 0;
}

struct APPMGR_OPEN_REQ {
    const char *name;
    int row, column;
};

// A kept copy from the saved list wins over the application manager and the file. The file is
// opened whatever the manager answers; a nonzero answer only keeps the caller's name in open_name
// instead of the name the stream reports.
int open_by_name(const char *name, int row, int column)
{
    OpenName scope(name);
    int result;
    if (saved_screen_available(name, row)) {
        result = saved_screen_open(name, row, column);
    } else {
        int answered = 0;
        if (auto appmgr = stack_cells().appmgr) {
            APPMGR_OPEN_REQ req{name, row, column};
            answered = appmgr(APPMGR_OPEN, &req, nullptr, nullptr);
        }
        QFILE *f = object_file_open(name, KIND_SCREEN, 0);
        if (!f) {
            result = screen_open_error_named(SM_NOFORM_RESULT, name);
        } else {
            if (!answered) {
                char full[VOFILE_NAME_SIZE] = "";
                vofile_name(f, 2, full);
                full[VOFILE_NAME_SIZE - 1] = 0;
                if (full[0])
                    scope.set(full);
            }
            result = screen_file_read(row, column, f);
        }
    }
    pending_clear_open();
    return result;
}
} // namespace

int saved_screen_open(const char *name, int row, int column)
{
    // Null when the name is not on the saved list or has no kept screen.
    SCREEN_REC *s = saved_copy_of(name);
    if (!s)
        return SM_NOFORM_RESULT;
    // Without a current screen the row becomes -1, and screen_push then opens a form at 0, 0.
    int at = model().current_screen && row >= 0 ? row : -1;
    int result = screen_push(s, at, column, true);
    if (result)
        return result;
    s->flags |= SF_NEW;
    // Forgotten only after the push succeeded. When an open form is reopened, the closing inside
    // screen_push still has to find it in its node, or its objects would not be kept.
    saved_copy_forget(s);
    // The id is read before entry, because the screen may be closed during it; s is used again
    // only once the id is known to be open.
    int id = s->screen_id;
    screen_enter_after_read(s, 0);
    if (!screen_id_is_open(id) || model().current_screen != s)
        return 0;
    screen_arrays_rewind(s);
    for (int f = 0; f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        // Passes over empty slots and later elements, so a widget is handled once, through its
        // first element.
        if (!e || e != &e->widget->elements[0])
            continue;
        int number = widget_fldno(e->widget);
        if (edit_find(&e->widget->h.extensions, SDATETIME))
            sm_clear_array(number);
        // The bits are cleared after sm_clear_array, so that clearing a date field cannot leave it
        // marked.
        sm_t_bitop(number, BIT_CLR, N_MDT);
        sm_t_bitop(number, BIT_CLR, N_VALIDED);
    }
    return 0;
}

int screen_read_named(QFILE *stream, int row, int column, const char *name)
{
    OpenName scope(name);
    return screen_file_read(row, column, stream);
}

void cursor_window_position(int *row, int *column)
{
    ws_send(WSR_AT_CURSOR, 0, nullptr);
    *row = *column = 0;
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return;
    sm_cursor_recompute(s);
    FIELD_REC *e = s->cur_field;
    int line, col;
    if (e && (e->flags[0] & 2)) {
        if (window_state().submenu_count > 0) {
            line = e->row - 1;
            col = e->column + e->widget->elem_length;
        } else {
            line = e->row + 1;
            col = e->column;
        }
    } else {
        line = s->cursor_line + 1;
        col = s->cursor_column;
    }
    // The origin turns screen positions into display positions. Negative results become 0, since
    // screen_push takes a negative row as a request for a form.
    line += s->origin_line;
    col += s->origin_column;
    *row = line < 0 ? 0 : line;
    *column = col < 0 ? 0 : col;
}

int service_screen_open(const char *name, int as_form)
{
    // Answers quietly, where sm_r_window would show an error message for an empty name.
    if (!name || !*name)
        return SM_NOFORM_RESULT;
    return as_form ? sm_r_window(name, -1, -1) : sm_r_window(name, 0, 0);
}

extern "C" int sm_r_window(const char *name, int row, int column)
{
    if (!name || !*name)
        return screen_open_error_named(SM_NOFORM_RESULT, "");
    return open_by_name(name, row, column);
}

extern "C" int sm_r_form(const char *name) { return sm_r_window(name, -1, -1); }

extern "C" int sm_r_at_cur(const char *name)
{
    int row = 0, column = 0;
    cursor_window_position(&row, &column);
    return sm_r_window(name, row, column);
}

extern "C" int sm_d_window(const char *image, int row, int column)
{
    // A null image never reaches cfile_memory_open and gives WS_FAIL.
    QFILE *f = image ? cfile_memory_open(image, MEMORY_IMAGE_SIZE) : nullptr;
    if (!f)
        return WS_FAIL;
    int result = screen_file_read(row, column, f);
    pending_clear_open();
    return result;
}

extern "C" int sm_d_form(const char *image) { return sm_d_window(image, -1, -1); }

extern "C" int sm_d_at_cur(const char *image)
{
    int row = 0, column = 0;
    cursor_window_position(&row, &column);
    return sm_d_window(image, row, column);
}
