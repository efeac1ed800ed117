/*
 * rwprint.h - the print setup of the process: driver, device-description
 * file, spool file and command, paper, margins and orientation, read from
 * "rptvuepr.ini" at start-up and written back at close-down when asked;
 * and the devices the viewer prints and views through.
 */
#ifndef KORV_REPORT_RWPRINT_H
#define KORV_REPORT_RWPRINT_H

#include <string>

#include "korv/report/rwtypes.h"

struct RW_RUN_OPTIONS;

enum RW_SETUP_TEXT {
    RW_SET_DRIVER,
    RW_SET_DEVICEFILE,
    RW_SET_SPOOL_FILE,
    RW_SET_SPOOL_COMMAND,
    RW_SET_PAPER_SIZE,
    RW_SET_CUSTOM_PAPER_SIZE,
    RW_SET_LEFTMARGIN,
    RW_SET_RIGHTMARGIN,
    RW_SET_TOPMARGIN,
    RW_SET_BOTTOMMARGIN,
    RW_SET_TEXT_COUNT
};

struct RW_PRINT_SETUP {
    char *text[RW_SET_TEXT_COUNT]; /* each null or an owned copy */
    int orientation;               /* 0 portrait, 1 landscape */
    int pipe;
    int save_on_exit;
    const char *output_driver; /* "windows", "postscript" or "text" */
    void *device_data;         /* printer data of the GUI driver, or DEVICEFILE */
    RW_GEOMETRY geometry;      /* the default page geometry */
    int range;                 /* 1: only pages first..last */
    int first, last;
    int to_file;
    char *output; /* output file of the current print */
    int gui;      /* printing goes through the GUI printer driver */
    std::string file; /* the settings file found at start-up */
};

RW_PRINT_SETUP &sm_rw_print_setup();

/* A value of the settings file: the rest of the first line that begins
 * with the key, blanks skipped; empty when there is none. */
std::string sm_rw_print_setting(const char *file, const char *key);

void sm_rw_print_text_set(int which, const char *text);
/* "Generic Printer" when no driver is set. */
const char *sm_rw_print_driver_shown();
void sm_rw_print_driver_choose();
void sm_rw_print_geometry_remake();
void sm_rw_print_geometry_default(RW_GEOMETRY *geometry);

void sm_rw_print_settings_read();
void sm_rw_print_settings_save();
/* Writes the setup to the settings file: 0, or -1 when it cannot be. */
int sm_rw_print_settings_write(const char *file);

/* kind 0 view (metafile into the run options' output), 1 print, 2 print
 * to a file. */
RW_HANDLE sm_rw_print_open(int kind, RW_RUN_OPTIONS *options);
void sm_rw_print_deliver();

void sm_rw_print_reset();

#endif
