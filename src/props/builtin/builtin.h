/*
 * builtin.h - the built-in property family: its tables and the generic
 * handlers several kind rows share.
 */
#ifndef KORV_PROPS_BUILTIN_H
#define KORV_PROPS_BUILTIN_H

#include <cstdint>

#include "korv/props.h"
#include "korv/props/request.h"

/* The argument of the request's sub-row (every row shape but the bare id
   carries it right after the property id). */
inline int32_t prop_row_arg(const PROP_REQUEST *r) { return static_cast<const PROP_ROW_ARG *>(r->sub_row)->arg; }

extern const NAME_ID_ROW builtin_names[];
extern const PROP_KIND_ROW builtin_kinds[];

int builtin_props_register();
/* A push button given a screen's default (non-zero default_role) or cancel
   role for its occurrence 1, or the role cleared (null widget); 0 or
   non-zero when it failed. */
int button_role_apply(struct SCREEN_REC *screen, int default_role, struct WIDGET_REC *widget);

int32_t prop_ext_string_get(PROP_REQUEST *r);
int32_t prop_ext_string_set(PROP_REQUEST *r);
int32_t prop_id_get(PROP_REQUEST *r);
int32_t prop_widget_type_get(PROP_REQUEST *r);
int32_t prop_ctype_get(PROP_REQUEST *r);
int32_t prop_ctype_set(PROP_REQUEST *r);
int32_t prop_edit_name_get(PROP_REQUEST *r);
int32_t prop_sync_name_set(PROP_REQUEST *r);
int32_t prop_group_get(PROP_REQUEST *r);
int32_t prop_group_set(PROP_REQUEST *r);
int32_t prop_tab_stop_get(PROP_REQUEST *r);
int32_t prop_tab_stop_set(PROP_REQUEST *r);
int32_t prop_tview_member_get(PROP_REQUEST *r);
int32_t prop_sync_get(PROP_REQUEST *r);
int32_t prop_sync_set(PROP_REQUEST *r);
int32_t prop_max_bundles_get(PROP_REQUEST *r);
int32_t prop_max_bundles_set(PROP_REQUEST *r);
int32_t prop_splitter_get(PROP_REQUEST *r);
int32_t prop_splitter_set(PROP_REQUEST *r);
int32_t prop_widget_get(PROP_REQUEST *r);
int32_t prop_widget_set(PROP_REQUEST *r);
/* Of the rows of one property, the first whose type mask holds the bit
   answers the get (PR_E_PROP when none does); the set goes to the row
   the get chose. */
int32_t prop_masked_get(PROP_REQUEST *r, uint32_t bit);
int32_t prop_masked_set(PROP_REQUEST *r);
int32_t prop_widget_ext_get(PROP_REQUEST *r);
int32_t prop_widget_status_set(PROP_REQUEST *r);

/* Colour and attribute rows (screens, widgets, static labels, group
   widgets); the row's arg is the colour edit or the attribute mask. */
int32_t prop_colour_type_get(PROP_REQUEST *r);
int32_t prop_colour_type_set(PROP_REQUEST *r);
int32_t prop_colour_name_get(PROP_REQUEST *r);
int32_t prop_colour_name_set(PROP_REQUEST *r);
int32_t prop_attr_get(PROP_REQUEST *r);
int32_t prop_attr_set(PROP_REQUEST *r);
int32_t prop_password_char_get(PROP_REQUEST *r);
int32_t prop_password_char_set(PROP_REQUEST *r);

/* Font rows of screens, widgets, static labels and group widgets. */
int32_t prop_font_get(PROP_REQUEST *r);
int32_t prop_font_set(PROP_REQUEST *r);

/* Static label rows. */
int32_t prop_label_geometry_get(PROP_REQUEST *r);
int32_t prop_label_geometry_set(PROP_REQUEST *r);
int32_t prop_label_text_get(PROP_REQUEST *r);
int32_t prop_label_text_set(PROP_REQUEST *r);

/* Widget flag-bit rows (the row's arg is the bit number). */
int32_t prop_flag_get(PROP_REQUEST *r);
int32_t prop_flag_set(PROP_REQUEST *r);
int32_t prop_flag_inverted_get(PROP_REQUEST *r);
int32_t prop_flag_inverted_set(PROP_REQUEST *r);

/* Active state, case conversion and value limits of widgets. */
int32_t prop_active_get(PROP_REQUEST *r);
int32_t prop_active_set(PROP_REQUEST *r);
int32_t prop_convert_case_get(PROP_REQUEST *r);
int32_t prop_convert_case_set(PROP_REQUEST *r);
int32_t prop_limit_set(PROP_REQUEST *r);

/* Hidden and selected state, keystroke filters, masks and expressions,
   null values, justification, word wrap and the data format of widgets. */
int32_t prop_hidden_get(PROP_REQUEST *r);
int32_t prop_hidden_set(PROP_REQUEST *r);
int32_t prop_box_hidden_get(PROP_REQUEST *r);
int32_t prop_box_hidden_set(PROP_REQUEST *r);
int32_t prop_selected_get(PROP_REQUEST *r);
int32_t prop_selected_set(PROP_REQUEST *r);
int32_t prop_filter_get(PROP_REQUEST *r);
int32_t prop_filter_set(PROP_REQUEST *r);
int32_t prop_data_mask_get(PROP_REQUEST *r);
int32_t prop_data_mask_set(PROP_REQUEST *r);
int32_t prop_expression_get(PROP_REQUEST *r);
int32_t prop_expression_set(PROP_REQUEST *r);
int32_t prop_null_get(PROP_REQUEST *r);
int32_t prop_null_set(PROP_REQUEST *r);
int32_t prop_justification_get(PROP_REQUEST *r);
int32_t prop_justification_set(PROP_REQUEST *r);
int32_t prop_word_wrap_get(PROP_REQUEST *r);
int32_t prop_word_wrap_set(PROP_REQUEST *r);
int32_t prop_data_format_get(PROP_REQUEST *r);
int32_t prop_data_format_set(PROP_REQUEST *r);

/* Widgets in lists: column headings and sorting, the list-box selection
   mode, and drop-down lists (the row's arg is the heading's edit type). */
int32_t prop_sort_order_get(PROP_REQUEST *r);
int32_t prop_sort_order_set(PROP_REQUEST *r);
int32_t prop_column_get(PROP_REQUEST *r);
int32_t prop_column_set(PROP_REQUEST *r);
int32_t prop_column_text_get(PROP_REQUEST *r);
int32_t prop_column_title_set(PROP_REQUEST *r);
int32_t prop_listbox_type_get(PROP_REQUEST *r);
int32_t prop_listbox_type_set(PROP_REQUEST *r);
int32_t prop_drop_down_get(PROP_REQUEST *r);
int32_t prop_drop_down_set(PROP_REQUEST *r);
int32_t prop_drop_down_data_get(PROP_REQUEST *r);
int32_t prop_drop_down_data_set(PROP_REQUEST *r);
int32_t prop_drop_down_index_get(PROP_REQUEST *r);
int32_t prop_drop_down_index_set(PROP_REQUEST *r);

/* Numeric-format and check-digit rows of widgets (the row's arg is the
   offset into the edit). */
int32_t prop_amount_get(PROP_REQUEST *r);
int32_t prop_amount_set(PROP_REQUEST *r);
int32_t prop_check_digit_get(PROP_REQUEST *r);
int32_t prop_check_digit_set(PROP_REQUEST *r);

/* Date/time format rows of widgets (by the request's property id). */
int32_t prop_date_get(PROP_REQUEST *r);
int32_t prop_date_set(PROP_REQUEST *r);

/* Identity, link, navigation and caption rows of widgets (by the
   request's property id). */
int32_t prop_fldnum_get(PROP_REQUEST *r);
int32_t prop_link_get(PROP_REQUEST *r);
int32_t prop_link_set(PROP_REQUEST *r);
int32_t prop_ctrl_string_get(PROP_REQUEST *r);
int32_t prop_ctrl_string_set(PROP_REQUEST *r);
int32_t prop_tab_get(PROP_REQUEST *r);
int32_t prop_tab_set(PROP_REQUEST *r);
int32_t prop_help_get(PROP_REQUEST *r);
int32_t prop_help_set(PROP_REQUEST *r);
int32_t prop_popup_script_set(PROP_REQUEST *r);
int32_t prop_default_cancel_get(PROP_REQUEST *r);
int32_t prop_default_cancel_set(PROP_REQUEST *r);
int32_t prop_mnemonic_get(PROP_REQUEST *r);
int32_t prop_mnemonic_set(PROP_REQUEST *r);
int32_t prop_border_get(PROP_REQUEST *r);
int32_t prop_border_set(PROP_REQUEST *r);
int32_t prop_caption_get(PROP_REQUEST *r);
int32_t prop_caption_set(PROP_REQUEST *r);

/* Application rows. */
int32_t prop_mouse_get(PROP_REQUEST *r);
int32_t prop_app_ctrl_get(PROP_REQUEST *r);
int32_t prop_app_ctrl_set(PROP_REQUEST *r);
int32_t prop_app_env_get(PROP_REQUEST *r);
int32_t prop_session_get(PROP_REQUEST *r);
int32_t prop_session_set(PROP_REQUEST *r);
int32_t prop_idle_timeout_get(PROP_REQUEST *r);
int32_t prop_idle_timeout_set(PROP_REQUEST *r);
int32_t prop_provider_url_get(PROP_REQUEST *r);
int32_t prop_provider_url_set(PROP_REQUEST *r);
int32_t prop_tooltip_style_get(PROP_REQUEST *r);
int32_t prop_tooltip_style_set(PROP_REQUEST *r);
int32_t prop_message_get(PROP_REQUEST *r);
int32_t prop_message_set(PROP_REQUEST *r);
int32_t prop_component_system_get(PROP_REQUEST *r);
int32_t prop_component_system_set(PROP_REQUEST *r);
int32_t prop_compat1_get(PROP_REQUEST *r);
int32_t prop_compat1_set(PROP_REQUEST *r);
int32_t prop_compat2_get(PROP_REQUEST *r);
int32_t prop_compat2_set(PROP_REQUEST *r);

/* Screen rows. */
int32_t prop_screen_title_set(PROP_REQUEST *r);
int32_t prop_screen_status_set(PROP_REQUEST *r);
int32_t prop_screen_style_get(PROP_REQUEST *r);
int32_t prop_screen_style_set(PROP_REQUEST *r);
int32_t prop_screen_count_get(PROP_REQUEST *r);
int32_t prop_screen_size_set(PROP_REQUEST *r);
int32_t prop_screen_name_get(PROP_REQUEST *r);
int32_t prop_screen_name_set(PROP_REQUEST *r);
int32_t prop_screen_ctrl_get(PROP_REQUEST *r);
int32_t prop_screen_ctrl_set(PROP_REQUEST *r);
int32_t prop_screen_hidden_get(PROP_REQUEST *r);
int32_t prop_screen_hidden_set(PROP_REQUEST *r);
int32_t prop_screen_3d_get(PROP_REQUEST *r);
int32_t prop_screen_3d_set(PROP_REQUEST *r);
int32_t prop_screen_member_get(PROP_REQUEST *r);
int32_t prop_screen_type_get(PROP_REQUEST *r);
int32_t prop_screen_type_set(PROP_REQUEST *r);
int32_t prop_screen_button_get(PROP_REQUEST *r);
int32_t prop_screen_button_set(PROP_REQUEST *r);
int32_t prop_viewport_get(PROP_REQUEST *r);
int32_t prop_viewport_set(PROP_REQUEST *r);

/* Group widgets: their tables, and walkers that pick the row whose form
   mask holds the widget's form. */
extern const PROP_ROW_ARG_MASK box_edits[];
extern const PROP_ROW_MASK_FUNCS box_funcs[];
int32_t prop_box_ext_get(PROP_REQUEST *r);
int32_t prop_box_get(PROP_REQUEST *r);
int32_t prop_box_set(PROP_REQUEST *r);

/* Form mask bits, one per form of a group widget. The first of its flags
   that is set decides its form; without one it is a plain line. */
enum : uint32_t { F_BOX = 1, F_HLINE = 2, F_VLINE = 4, F_GRID = 8, F_CHART = 16, F_LAYOUT = 32, F_DECK = 64 };
struct BOX_REC;
uint32_t box_form_bit(const BOX_REC *b);

#endif
