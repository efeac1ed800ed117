/*
 * rundialog.h - the run dialog: the report file, the report, its
 * arguments and destination the user picked, made into a run text; the
 * Report menu of the system menu bar that opens it.
 */
#ifndef KORV_REPORT_RUNDIALOG_H
#define KORV_REPORT_RUNDIALOG_H

#include <string>
#include <vector>

/* Destination groups. */
enum { RW_SEND_VIEW = 1, RW_SEND_PRINT = 2, RW_SEND_PRINT_TO_FILE = 3 };

struct RW_RUN_DIALOG {
    std::string file;   /* empty: none */
    std::string report; /* "(main)" or empty: the file's main report */
    std::vector<std::string> args; /* each with its double quotes escaped */
    int no_warnings = 0;
    int group = RW_SEND_VIEW;
};

RW_RUN_DIALOG &sm_rw_run_dialog();
void sm_rw_run_dialog_args_set(const std::vector<std::string> &args);
/* The arguments as they were typed (without the escapes). */
std::vector<std::string> sm_rw_run_dialog_args_typed();
/* The run text of the dialog's state; a group that names no destination
 * becomes view. */
std::string sm_rw_run_text_build(RW_RUN_DIALOG &state);
void sm_rw_run_dialog_reset();

extern "C" {
int sm_rw_browse_menu(char *screen);
int sm_rw_browse_filebox(char *filter, char *title);
int sm_rw_browse_run(void);
int sm_rw_browse_start(int edited);
int sm_rw_browse_dropdown(void);
int sm_rw_browse_args_restore(void);
int sm_rw_browse_args_save(void);
int sm_rw_brwbin_entry(char *screen, int context);
}

/* Adds the Report menu and installs the run dialog's functions. */
void sm_rw_editor_menus_install();
void sm_rw_report_close_down();
/* Reads keys in the current screen until it closes; the last key. */
int sm_rw_key_loop();

#endif
