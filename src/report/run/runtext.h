/*
 * runtext.h - the run text of a report: "<file>[!<report>] [(<args>)]
 * [options]" split into words, the first word into file, report and
 * arguments, the rest matched against the option table.
 */
#ifndef KORV_REPORT_RUNTEXT_H
#define KORV_REPORT_RUNTEXT_H

#include <cstdint>
#include <string>

#include "korv/report/rwtypes.h"

/* Split flags. */
enum { RW_SPLIT_PLAIN = 0x01, RW_SPLIT_OPTIONS_VAR = 0x10, RW_SPLIT_STATEMENT = 0x20, RW_SPLIT_COMMAS = 0x40 };

enum { RW_INT_SLOTS = 22, RW_TEXT_SLOTS = 11 };

struct RW_RUN_OPTIONS {
    int32_t view;
    char *file;
    char *report;
    char *args;
    char *device;
    char *output;
    char *service;
    int32_t remote;
    int32_t async;
    char *driver;
    char *spool;
    char *printer;
    RW_GEOMETRY geometry;
    RW_DRIVER_OPTIONS *driver_options;
    int32_t overwrite;
    int32_t append;
    int32_t close_page;
    int32_t warnings; /* 0 showwarnings, 1 nowarnings, -1 neither */
    int32_t print;
    int32_t print_to_file;
    int32_t first_page;
    int32_t last_page;
    int32_t no_cancel;
    char *first_word;
    char *forward[2]; /* option texts handed to a remote run */
};

struct RW_WORDS {
    int count = 0;
    char **words = nullptr;
};

int sm_rw_run_text_split(const char *text, RW_WORDS *out, int flags);
void sm_rw_words_free(RW_WORDS *words);
/* 0, 1 a bad option or value, 2 no words or conflicting options. */
int sm_rw_run_text_parse(int count, char **words, RW_RUN_OPTIONS *options, int subreport);
int sm_rw_options_scan(int count, char **words, int32_t *ints, char **texts, RW_RUN_OPTIONS *options);
void sm_rw_run_options_free(RW_RUN_OPTIONS *options);
/* Whole road from text to options: split with flags, then parse. */
int sm_rw_run_text_read(const char *text, int flags, RW_RUN_OPTIONS *options, int subreport);
const char *sm_rw_options_var();
/* The RWOPTIONS text in force for the run going on (not inserted twice). */
void sm_rw_options_in_force_set(const char *text);
int sm_rw_unrecognized(const char *word);
/* The usage lines: joined with "%N" (display) or printed two options a
 * line (batch). */
void sm_rw_usage();
std::string sm_rw_usage_text(int batch);
/* No display: usage and messages go to standard output. */
void sm_rw_batch_set(int batch);
int sm_rw_batch();

#endif
