/*
 * setupcodes.h - the numbers of the setup variables, string options and
 * start-up settings rows, and the sizes of the names the setup keeps.
 */
#ifndef KORV_SETUPCODES_H
#define KORV_SETUPCODES_H

/* Setup variables; each value is a multi-string (strings ended by an empty
 * one). */
enum {
    SI_SETUP = 0,
    SI_TERM = 1,
    SI_MSGS = 2,
    SI_KEY = 3,
    SI_VIDEO = 4,
    SI_FLIBS = 5,
    SI_DICNAME = 6,
    SI_INICTRL = 7,
    SI_UNITS = 9,
    SI_SMMSGS = 10,
    SI_FMMSGS = 11,
    SI_QMMSGS = 12,
    SI_QXMSGS = 13,
    SI_UTMSGS = 14,
    SI_DMMSGS = 15,
    SI_TPMSGS = 16,
    SI_TPQIF = 17,
    SI_COLMAP = 18,
    SI_REM = 20,
    SI_QPLMODS = 21,
    SETUP_VAR_COUNT = 22,
};

/* String options. */
enum {
    SO_FEXTENSION = 0,
    SO_LPRINT = 1,
    SO_PATH = 2,
    SO_EDITOR = 3,
    SO_LDBLIBNAME = 4,
    SO_LDBNAME = 5,
    SO_VIEWER = 6,
    SO_STARTSCREEN = 7,
    SO_TPMONLIST = 8,
    SO_TPCLIPFILE = 9,
    SO_REXTENSION = 10,
    SO_RBHOST = 11,
    SO_RBPORT = 12,
    SO_RBCONFIG = 13,
    SO_JAVAFACTORY = 15,
    SO_JAVAEDITOR = 16,
    SO_JAVALIBRARY = 17,
    SO_JAVACOMPILE = 18,
    SO_COMPONENTPREFIX = 19,
    SO_IBMVJAVA = 20,
    SO_TPINIT = 21,
    SO_IBMWSADMIN = 22,
    SOPTION_COUNT = 23,
};

/* Start-up settings rows. */
enum {
    SET_SMBASE = 0,
    SET_SMTERM = 1,
    SET_SMPATH = 2,
    SET_SMVARS = 3,
    SET_SMUSER = 4,
    STARTUP_ROWS = 22,
};

enum { TERMINAL_NAME_SIZE = 30, USER_NAME_MAX = 8 };

#endif
