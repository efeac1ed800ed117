/*
 * wshook.cpp - the core's window-system hook: one selection on the request
 * code. Requests the core only passes on go to the platform as a platform
 * operation with the same integer and pointer; a set of requests answers 0
 * whatever their handler or the platform said.
 */
#include <algorithm>
#include <iterator>

#include "area.h"
#include "colorrecs.h"
#include "colorwalk.h"
#include "arealayout.h"
#include "commit.h"
#include "focus.h"
#include "follow.h"
#include "geometry.h"
#include "korv/display/rect.h"
#include "korv/model.h"
#include "lists.h"
#include "message.h"
#include "propchange.h"
#include "korv/model/arrays.h"
#include "korv/model/wrap.h"
#include "korv/platformops.h"
#include "korv/executive/menus.h"
#include "pimouse.h"
#include "viewport.h"
#include "korv/wsrequests.h"
#include "pievents.h"
#include "pigroup.h"
#include "pimenus.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"
#include "screenmarks.h"
#include "objmoved.h"
#include "selection.h"
#include "selkeys.h"
#include "statusline.h"
#include "updates.h"
#include "wrapsel.h"

namespace {

/* A request the hook hands to the platform unchanged. */
struct FORWARD {
    // Compared with the incoming code; the first matching row wins, so a request should stand in
    // the table once.
    int request;
    int operation;
};

// dispatch searches this table before its switch, so a request listed here never reaches a case
// there. A request that needs work in the core as well must be taken out of the table and given a
// case.
constexpr FORWARD k_forwards[] = {
    {WSR_CLOSE_DOWN, PO_END},
    {WSR_HELP_CURSOR, PO_HELP_CURSOR},
    {WSR_TOOLTIP_STYLE, PO_TOOLTIP_STYLE_GET},
    {WSR_TOOLTIPS, PO_TOOLTIP_STYLE_SET},
    {WSR_STATUS_PANES, PO_STATUS_PANES},
    {WSR_TOOLBAR_MODE, PO_TOOLBAR_MODE},
    {WSR_MESSAGE_OTHER, PO_MESSAGE_OTHER},
    {WSR_FONT_ENUM, PO_FONT_ENUM},
    {WSR_CHARTS_REDRAW, PO_CHARTS_REDRAW},
    {WSR_PLATFORM_3085, PO_PASS_3085},
    {WSR_FONT_PARTS, PO_FONT_PARTS},
    {WSR_WRAP_LINE_BOUNDS, PO_WRAP_LINE_BOUNDS},
    {WSR_WRAP_LINE_MOVE, PO_WRAP_LINE_MOVE},
    {WSR_CLOSE_CHECK, PO_CLOSE_CHECK},
    {WSR_COLOUR_ENTRIES, PO_COLOUR_ENTRIES},
    {WSR_CHART_EXPORT, PO_CHART_EXPORT},
    {WSR_GRID_GROUP, PO_GRID_GROUP},
    {WSR_CONTAINER, PO_CONTAINER},
};

/* What request 1792 carries: the element and the range about to change
   (first -1: all of it). */
struct FIELD_CHANGE {
    // The record travels behind the hook's untyped pointer, so the sender's layout must agree with
    // this one member for member; no check is made when the pointer is cast.
    FIELD_REC *field;
    int32_t first;
    int32_t last;
};

/* Requests answered 0 whatever was done for them. */
bool answers_zero(int code)
{
    // Only the answer is decided here. The request's handler has already run by then, so a case in
    // dispatch may return whatever its handler gives without the caller ever seeing it.
    switch (code) {
    case WSR_PRESS_FIELD:
    case WSR_CLOSE_DOWN:
    case WSR_FLUSH:
    case WSR_LIBRARY_OPEN:
    case WSR_HELP_CURSOR:
    case WSR_KEYMAPS:
    case WSR_SCREEN_CLOSE:
    case WSR_BLOCK_FREE:
    case WSR_GEOMETRY_REREAD:
    case WSR_FOCUS_RESYNC:
    case WSR_GEOMETRY_PENDING:
    case WSR_MENU_NOTHING:
    case WSR_MENU_UNLINKED:
    case WSR_MENU_ITEM_HIDE:
    case WSR_MENU_DESTROY:
    case WSR_MENU_OPENER_GONE:
    case WSR_TOOLBAR_DISPLAY:
    case WSR_SCROLL_BRACKET:
    case WSR_SHIFT_BRACKET:
    case WSR_ACTIVATION_QUEUED:
    case WSR_HELP_VIEWER:
    case WSR_LABEL_TEXT:
    case WSR_LABEL_SIZE:
    case WSR_LABEL_ATTRIBUTE:
    case WSR_CHARTS_REDRAW:
    case WSR_OBJECT_MOVED: return true;
    default:
        // Both ranges are inclusive and rest on the numeric order of the request codes. A new code
        // numbered between the ends would silently answer 0 too. Because of the second range, the
        // -1 that sm_pi_text_cut returns when there is nothing to copy does not reach the sender
        // of WSR_CUT.
        return (code >= WSR_STATUS_CHANGED && code <= WSR_STATUS_PANES) || (code >= WSR_CUT && code <= WSR_REPLACE);
    }
}

/* The platform's answer to a toolbar property request, as the property
   system reads it. */
int toolbar_answer(int answer)
{
    // Success is PI_TOOLBAR_PROP, not 0. With no platform callback pi_platform itself answers 0,
    // so the property system is then told PI_NO_WINDOW rather than success.
    switch (answer) {
    case PI_TOOLBAR_PROP: return 0;
    case -1: return PI_NO_RECORD;
    case 0: return PI_NO_WINDOW;
    default: return -1;
    }
}

/* A platform dialog: the focus state knows a modal dialog is up. */
int modal(int operation, int value, void *data)
{
    // A count rather than a flag, so that a dialog opened while another is up does not end the
    // modal state when it closes. The count must go up before the platform call, because the
    // dialog is up during that call, and come down after it on the way out.
    PI_FOCUS &f = pi_state().focus;
    ++f.modal_count;
    int answer = pi_platform(operation, value, data);
    --f.modal_count;
    return answer;
}

// Dereferences without a test, so each caller checks the pointer for null first. The two members
// are untyped; the request code alone says what they point to.
const MENU_PAIR &pair(void *data) { return *static_cast<MENU_PAIR *>(data); }

/* The change mask of a group request. */
int group_mask(int code)
{
    // The default stands for WSR_CHART_REDRAW, the one remaining code that the caller's case list
    // lets through. A group request added to that list without a row here would be marked as a
    // chart redraw.
    switch (code) {
    case WSR_GROUP_COLOURS: return PGC_COLOURS;
    case WSR_GROUP_BORDER: return PGC_BORDER;
    case WSR_GROUP_ATTR_4: return PGC_ATTR_4;
    case WSR_GROUP_ATTR_8: return PGC_ATTR_8;
    case WSR_GROUP_ATTR_32: return PGC_ATTR_32;
    case WSR_GROUP_ATTR_16: return PGC_ATTR_16;
    case WSR_CHART_REDRAW_DATA: return PGC_CHART_REDRAW_DATA;
    default: return PGC_CHART_REDRAW;
    }
}

/* The index (field number - 1) of the current field. */
int current_index() { return sm_getcurno() - 1; }

// Works in three steps: the change notice, the forwarding table, then the switch. The pointer's
// real type depends on the code alone, so a wrong cast in a case compiles without complaint; check
// what the sender passes before changing one.
int dispatch(int code, int value, void *data)
{
    // Comes first, so the notice goes out for forwarded and unknown codes as well, and before the
    // request's own handler has changed anything.
    sm_pi_change_notify(code, data);
    auto row = std::find_if(std::begin(k_forwards), std::end(k_forwards),
                            [code](const FORWARD &f) { return f.request == code; });
    if (row != std::end(k_forwards))
        return pi_platform(row->operation, value, data);
    switch (code) {
    case WSR_KEY: return sm_pi_internal_event(value);
    case WSR_DRAIN: return sm_pi_events_drain();
    // Flushes the core's updates, has the platform update the frame and pumps messages until none
    // is handled, flushing again after each one that was.
    case WSR_FLUSH: sm_pi_pump_frame(); return 0;
    case WSR_KEYMAPS: sm_pi_keymaps_load(); return 0;
    case WSR_HELP_VIEWER: sm_pi_help_setup(value); return 0;
    case WSR_TOOLBAR_PROP_GET: return toolbar_answer(pi_platform(PO_TOOLBAR_PROP_GET, value, data));
    case WSR_TOOLBAR_PROP_SET: return toolbar_answer(pi_platform(PO_TOOLBAR_PROP_SET, value, data));
    case WSR_FILE_DIALOG: return modal(PO_FILE_DIALOG, value, data);
    case WSR_FOLDER_DIALOG: return modal(PO_FOLDER_DIALOG, value, data);
    // The request's own integer and pointer are dropped here, which is why it is not a row of the
    // forwarding table.
    case WSR_PLATFORM_NUMBER: return pi_platform(PO_PLATFORM_NUMBER, 0, nullptr);
    case WSR_IS_GOTO_EVENT: return value == PI_EV_GOTO ? 1 : 0;
    // Only the first member of the pair is used for a menu as a whole; the item requests below
    // read both.
    case WSR_MENU_CHANGED: return data ? sm_pi_menu_prop_changed(value, static_cast<MENU_NODE *>(pair(data).first)) : 0;
    case WSR_MENU_INSTALL:
        return data ? sm_pi_menu_request(value, static_cast<SCREEN_REC *>(pair(data).first),
                                         static_cast<MENU_INSTANCE *>(pair(data).second))
                    : 0;
    case WSR_MENU_UNLINKED: {
        auto *node = static_cast<MENU_SHOW_NODE *>(data);
        return node ? sm_pi_menu_unlink(node->menu, node->instance) : 0;
    }
    // The three item requests share one payload, unpacked once, and part only at the call. Hiding
    // has its answer replaced by 0 in the hook, while the changed and show requests pass theirs
    // back.
    case WSR_MENU_ITEM_HIDE:
    case WSR_MENU_ITEM_CHANGED:
    case WSR_MENU_ITEM_SHOW: {
        if (!data)
            return 0;
        auto *menu = static_cast<MENU_NODE *>(pair(data).first);
        auto *item = static_cast<MENU_ITEM *>(pair(data).second);
        if (code == WSR_MENU_ITEM_HIDE)
            return sm_pi_menu_item_hide(value, menu, item);
        if (code == WSR_MENU_ITEM_SHOW)
            return sm_pi_menu_show(value, menu, item);
        return sm_pi_menu_item_changed(value, menu, item);
    }
    case WSR_MENU_DESTROY: return sm_pi_menu_destroy(static_cast<MENU_NODE *>(data));
    case WSR_MENU_POPUP: return sm_pi_menu_select();
    case WSR_MENU_OPENER_GONE: return sm_pi_menu_object_gone(static_cast<MENU_INSTANCE *>(data));
    case WSR_TOOLBAR_DISPLAY: return sm_pi_toolbar_want(value);
    case WSR_GEOMETRY: return sm_pi_screen_scroll_request(static_cast<const PI_VIEWPORT *>(data));
    case WSR_FOLLOW_CURSOR: return sm_pi_follow_cursor_request(static_cast<const PI_VIEWPORT *>(data));
    case WSR_WINDOW_STATE_GET: return sm_pi_window_state_get(static_cast<WINDOW_STATE *>(data));
    case WSR_WINDOW_STATE_SET: return sm_pi_window_state_set(static_cast<const WINDOW_STATE *>(data));
    case WSR_PRESS_FIELD: return sm_pi_mouse_press_field(value);
    case WSR_PRESSED_IN: return sm_pi_mouse_is_in_field(value, static_cast<FIELD_REC *>(data));
    case WSR_CARET_VISIBLE: return sm_pi_caret_visibility_request(value);
    case WSR_CARET_MODE: return sm_pi_caret_mode_request(value);
    case WSR_DELAY_CURSOR: return sm_pi_cursor_shape(value);
    // This command and the five below act on the field that is current when the request arrives
    // and ignore the request's integer and pointer. Deleting, pasting and replacing mostly queue
    // keys, so the field's data changes when the executive reads them, not before the hook
    // returns.
    case WSR_CUT: return sm_pi_text_cut(current_index());
    case WSR_COPY: return sm_pi_text_copy(current_index());
    case WSR_PASTE: return sm_pi_text_paste(current_index(), PASTE_CLIPBOARD);
    // Key 0 means that no keystroke caused the deletion, so none is queued again after it.
    case WSR_DELETE: return sm_pi_text_delete_selection(current_index(), 0);
    case WSR_SELECT_ALL: return sm_pi_text_select_all_cursor(current_index());
    case WSR_REPLACE: return sm_pi_text_replace_selection(current_index());
    // A field in the pointer takes precedence over the current one. Field numbers start at 1 and
    // indexes at 0, so field number 3 becomes index 2. The integer is the key that caused the
    // deletion, which is queued again afterwards unless it is BKSP or DELE.
    case WSR_SELECTION_DELETE: {
        auto *field = static_cast<FIELD_REC *>(data);
        return sm_pi_text_delete_selection(field ? field->field_no - 1 : current_index(), value);
    }
    // Here the integer is a field number, so 4 asks about index 3. The answer is the selection's
    // length, and its start is stored through the pointer.
    case WSR_SELECTION_SPAN: return sm_pi_text_selection_span(value - 1, static_cast<int *>(data));
    case WSR_SELECTION_CLEAR: return sm_pi_text_clear_selection(value - 1);
    case WSR_SELECTION_KEYS: return sm_pi_text_select_key(value, static_cast<FIELD_REC *>(data));
    case WSR_WRAP_KEYS: return sm_pi_wrap_edit_key(value, static_cast<FIELD_REC *>(data));
    case WSR_WRAP_TEXT: {
        /* the platform's control re-wraps the changed range: count
           characters inserted at start, or start..end deleted */
        const auto *change = static_cast<const WS_WRAP_CHANGE *>(data);
        // Without a widget there is no platform control to re-wrap, so the change is answered 0
        // and dropped.
        if (!change || !change->element || !change->element->widget)
            return 0;
        /* offsets are in the whole text, which the first element holds */
        FIELD_REC *first = &change->element->widget->elements[0];
        // An insertion passes the start twice, which makes the replaced range empty: 3 characters
        // at 10 become (10, 10, 3). A deletion of 10 to 14 becomes (10, 14, 0).
        return change->count > 0 ? sm_pi_update_queue_text_edit(first, change->start, change->start, change->count)
                                 : sm_pi_update_queue_text_edit(first, change->start, change->end, 0);
    }
    case WSR_FIELD_TEXT: {
        auto *change = static_cast<FIELD_CHANGE *>(data);
        // The integer goes along as the second argument, and the range is passed on as it stands,
        // including a first of -1.
        return change ? sm_pi_update_queue_text(change->field, value, change->first, change->last) : 0;
    }
    case WSR_FIELD_BIT: {
        auto *change = static_cast<WS_ELEM_VALUE *>(data);
        return change ? sm_pi_field_update_request(value, change->element, change->value, change->extra) : 0;
    }
    // Both requests carry the same element and value record; only the update queued for them
    // differs.
    case WSR_SHIFT_OFFSET:
    case WSR_FIRST_SHOWN: {
        auto *notice = static_cast<WS_ELEM_VALUE *>(data);
        if (!notice)
            return 0;
        return code == WSR_SHIFT_OFFSET ? sm_pi_update_queue_shift_offset(notice->element, notice->value)
                                        : sm_pi_update_queue_first_occ(notice->element, notice->value);
    }
    case WSR_OPTION_DROP: return sm_pi_option_menu_drop(value, static_cast<FIELD_REC *>(data));
    case WSR_LIST_TOP: return sm_pi_list_set_top(value, static_cast<FIELD_REC *>(data));
    case WSR_ACTIVATION_QUEUED:
        // A field without a platform element has no widget to carry the flag, so the notice is
        // then dropped without an error.
        if (PI_ELEMENT *e = data ? sm_pi_element_of_field(static_cast<FIELD_REC *>(data)) : nullptr)
            e->widget->flags |= PW_ACTIVATION_QUEUED;
        return 0;
    case WSR_OCC_ATTRIBUTE: {
        auto *notice = static_cast<WS_ELEM_VALUE *>(data);
        return notice ? sm_pi_update_queue_attr(notice->element, value, notice->value, notice->extra) : 0;
    }
    case WSR_DEFAULT_STATE: return sm_pi_update_queue_state(static_cast<FIELD_REC *>(data));
    case WSR_MNEMONIC: return sm_pi_update_queue_mnemonic(static_cast<FIELD_REC *>(data));
    case WSR_RANGE: return sm_pi_update_queue_range(static_cast<FIELD_REC *>(data));
    case WSR_MESSAGE_SHOW: return sm_pi_message_prepare(static_cast<const MSGBOX_REQUEST *>(data));
    case WSR_MESSAGE_END: sm_pi_message_end(); return 0;
    case WSR_SCREEN_COLOURS: return sm_pi_screen_colors_changed(static_cast<SCREEN_REC *>(data));
    case WSR_SCREEN_TITLE: return sm_pi_screen_title_changed(static_cast<SCREEN_REC *>(data));
    case WSR_WINDOW_STYLE: return sm_pi_screen_style_changed(static_cast<SCREEN_REC *>(data));
    case WSR_SCREEN_EXT91: return sm_pi_screen_ext91_changed(static_cast<SCREEN_REC *>(data));
    // The pointer is the changed object itself and the kind is fixed at 0. WSR_PROPERTY_CHANGED
    // reaches the same function but unpacks the kind and the object from a notice record.
    case WSR_SCREEN_PROPERTY: return sm_pi_property_changed(value, 0, data);
    case WSR_OBJECT_MOVED: return sm_pi_object_moved(static_cast<WIDGET_RECT *>(data));
    case WSR_STATUS_CHANGED: return sm_pi_status_line_changed(value);
    case WSR_STATUS_SHOW: return sm_pi_status_line_refresh();
    case WSR_PROPERTY_CHANGED: {
        auto *notice = static_cast<PI_PROPERTY_NOTICE *>(data);
        return notice ? sm_pi_property_changed(value, notice->kind, notice->object) : 0;
    }
    case WSR_WIDGET_LENGTH: return sm_pi_update_queue_size(static_cast<WIDGET_REC *>(data));
    case WSR_WIDGET_DATA_LENGTH: return sm_pi_update_queue_data_length(static_cast<WIDGET_REC *>(data), value);
    // One queue function serves both bars, so the request code is turned into the update kind that
    // tells them apart.
    case WSR_VSCROLL:
    case WSR_HSCROLL:
        return sm_pi_update_queue_scroll_bar(static_cast<WIDGET_REC *>(data),
                                             code == WSR_VSCROLL ? UK_VSCROLL : UK_HSCROLL, value);
    case WSR_WIDGET_HIDDEN: return sm_pi_update_queue_hidden(static_cast<WIDGET_REC *>(data), value);
    case WSR_JUSTIFY: return sm_pi_update_queue_widget(static_cast<WIDGET_REC *>(data), UK_JUSTIFY, value);
    case WSR_COLUMN_HEADING: return sm_pi_update_queue_widget(static_cast<WIDGET_REC *>(data), UK_HEADING, 0);
    case WSR_OCC_COUNT: return sm_pi_update_queue_occ_shift(value, static_cast<FIELD_REC *>(data));
    case WSR_OCC_INSERT: return sm_pi_update_queue_array_shift(value, static_cast<DATA_REF *>(data));
    // The two brackets suspend updates under separate reasons, and the integer is passed through
    // unchanged. Keep the reasons distinct, since the reason is all that tells the two calls
    // apart.
    case WSR_SCROLL_BRACKET: sm_pi_updates_suspend(US_ARRAY_SCROLL, value); return 0;
    case WSR_SHIFT_BRACKET: sm_pi_updates_suspend(US_OCC_SHIFT, value); return 0;
    case WSR_SCREEN_OPEN: return sm_pi_screen_open(static_cast<SCREEN_REC *>(data));
    case WSR_SCREEN_CLOSE: return sm_pi_screen_close(static_cast<SCREEN_REC *>(data), value);
    // Both codes give the same answer, whether the screen is shown; the second does not return a
    // window.
    case WSR_SCREEN_HAS_WINDOW:
    case WSR_SCREEN_WINDOW: return sm_pi_screen_is_shown(static_cast<SCREEN_REC *>(data));
    case WSR_SCREEN_REPAINT:
        /* the display's size-change record, the screen first */
        return data ? sm_pi_screen_repaint_request(*static_cast<SCREEN_REC **>(data)) : 0;
    case WSR_SCREEN_HIDDEN: return sm_pi_screen_hide_request(static_cast<SCREEN_REC *>(data));
    case WSR_SCREEN_SHOWN: return sm_pi_screen_show_request(static_cast<SCREEN_REC *>(data));
    case WSR_OPEN_INACTIVE: return sm_pi_one_shot_flag(value, data);
    case WSR_AT_CURSOR: return sm_pi_one_shot_flag2();
    case WSR_KEEP_HIDDEN: return sm_pi_screen_keep_hidden(static_cast<SCREEN_REC *>(data), value);
    case WSR_WIDGET_NEW: return sm_pi_widget_realize_request(static_cast<WIDGET_REC *>(data));
    // The caller's integer chooses how the rebuild goes; WSR_WIDGET_RECREATE below is the same
    // call with that integer fixed at 1.
    case WSR_WIDGET_REBUILD: return sm_pi_widget_rebuild_request(static_cast<WIDGET_REC *>(data), value);
    case WSR_FIT_ROWS: return sm_pi_widget_fit_rows(static_cast<WIDGET_REC *>(data), value);
    case WSR_FIT_COLUMNS: return sm_pi_widget_fit_columns(static_cast<WIDGET_REC *>(data), value);
    case WSR_WIDGET_RECREATE: return sm_pi_widget_rebuild_request(static_cast<WIDGET_REC *>(data), 1);
    // This request and the next carry the platform's PI_SCREEN, while the one after them and most
    // screen requests carry the model's SCREEN_REC. The untyped pointer hides the difference.
    case WSR_SCREEN_LAYOUT: return sm_pi_screen_layout(static_cast<PI_SCREEN *>(data));
    case WSR_GEOMETRY_REREAD: return sm_pi_geometry_commit(static_cast<PI_SCREEN *>(data));
    case WSR_GEOMETRY_PENDING: return sm_pi_geometry_centre_request(static_cast<SCREEN_REC *>(data));
    case WSR_OBJECT_RECT: return sm_pi_object_rect_request(static_cast<WIDGET_RECT *>(data));
    case WSR_AREA_BOUNDS: return sm_pi_area_bounds_request(static_cast<PI_BOUNDS_REQ *>(data));
    case WSR_POSITION_TEXT: return sm_pi_position_text(static_cast<PI_POSITION_TEXT_REQ *>(data));
    case WSR_LABEL_NEW: return sm_pi_label_create_request(static_cast<REGION_REC *>(data));
    // A label, like a group further down, is freed through its rebuild function, with the integer
    // passed along to say how.
    case WSR_LABEL_FREE: return sm_pi_label_rebuild_request(static_cast<REGION_REC *>(data), value);
    case WSR_LABEL_TEXT: return sm_pi_label_colors_request(static_cast<REGION_REC *>(data));
    case WSR_LABEL_SIZE: return sm_pi_label_resize_request(static_cast<REGION_REC *>(data));
    case WSR_LABEL_ATTRIBUTE: return sm_pi_label_attr_request(static_cast<REGION_REC *>(data));
    case WSR_GROUP_NEW: return sm_pi_group_create_request(static_cast<BOX_REC *>(data));
    case WSR_GROUP_FREE: return sm_pi_group_rebuild_request(static_cast<BOX_REC *>(data), value);
    case WSR_GROUP_COLOURS:
    case WSR_GROUP_BORDER:
    case WSR_GROUP_ATTR_4:
    case WSR_GROUP_ATTR_8:
    case WSR_GROUP_ATTR_32:
    case WSR_GROUP_ATTR_16:
    case WSR_CHART_REDRAW_DATA:
    // Every listed code ends in the same marking call; group_mask turns the code into the change
    // bit, so the two lists must be kept in step.
    case WSR_CHART_REDRAW: return sm_pi_group_mark_changed(static_cast<BOX_REC *>(data), group_mask(code));
    case WSR_GROUP_QUERY: return sm_pi_grid_line_width(value);
    // The pointer may be a widget, a label or a group here, so it is handed on without a cast.
    case WSR_WIDGET_MOVE:
    case WSR_LABEL_MOVE:
    case WSR_GROUP_MOVE:
    case WSR_GROUP_RESIZE: return sm_pi_screen_mark_dirty(data);
    // An unknown request is not an error: it answers 0, just as a handler with nothing to do
    // would.
    default: return 0;
    }
}

} // namespace

// The single entry from outside. The work is always done first and the answer is settled
// afterwards, so adding a code to answers_zero changes what the caller sees but not what happens.
extern "C" int sm_pi_window_system_hook(int code, int value, void *data)
{
    int answer = dispatch(code, value, data);
    return answers_zero(code) ? 0 : answer;
}
