/*
 * inquiry.h - the engine-wide integers and texts that sm_inquire, sm_iset,
 * sm_pinquire and sm_pset answer, and the cells through which they reach
 * the layers that keep the rest: modes of the data-entry loop, the zoom,
 * the function call that runs, the status line, the mouse and the device.
 */
#ifndef KORV_MODEL_INQUIRY_H
#define KORV_MODEL_INQUIRY_H

#include <cstdint>

#include "korv/model/screen.h"

/* sm_inquire and sm_iset codes. */
enum {
    I_NODISP = 0,
    I_NOMSG = 1,
    I_INSMODE = 2,
    I_LMASK = 3,
    I_AMASK = 4,
    I_LFLAGS = 5,
    I_AFLAGS = 6,
    I_TOUCH = 7,
    I_INXFORM = 8,
    I_NOWSEL = 9,
    I_UCRSR = 10,
    I_ADDMODE = 11,
    I_SETTABLE_COUNT = 12,
    I_STATE_FIRST = 16384,
    I_NLINES = 16384,
    I_NCOLMS = 16385,
    I_NUMFLDS = 16386,
    I_INHELP_CODE = 16387,
    I_FLDNO = 16388,
    I_MXLINES = 16389,
    I_MXCOLMS = 16390,
    I_BSNESS = 16391,
    I_UNUSED = 16392,
    I_INERROR_CODE = 16393,
    I_INZOOM_CODE = 16394,
    I_STATE_COUNT = 11,
};

/* Mouse state kept by the mouse input. */
struct MOUSE_STATE {
    int line, column;            /* display position of the last event */
    uint8_t modifiers[3];        /* shift, control, alt */
    uint8_t buttons[8];          /* button bytes */
    uint8_t first_button;        /* the first button flag */
    FIELD_REC *element;          /* element under the mouse, or null */
    SCREEN_REC *screen;          /* screen under the mouse, or null */
    double time;                 /* time of the last event */
};

/* The function call that runs, for the SC_A codes. */
struct ACTIVE_CALL {
    int field_number, occurrence, modified;
};

struct InquiryCells {
    /* Data-entry loop: insert and add mode toggled (a toggle answers the
       new mode). The modes themselves are the I_INSMODE and I_ADDMODE
       integers. */
    int (*insert_toggle)() = nullptr;
    int (*add_toggle)() = nullptr;
    /* Executive: non-zero while a zoom window is open. */
    int (*zoom_open)() = nullptr;
    /* Data entry: the field call that runs (non-zero when one runs), and
       the modified state of a running group function (-1 when none). */
    int (*field_call)(ACTIVE_CALL *out) = nullptr;
    int (*group_call_modified)() = nullptr;
    /* Display: the status-line text and its 1,024 attributes, read and
       written; the display's description record. */
    const char *(*status_text)() = nullptr;
    void (*status_text_set)(const char *text) = nullptr;
    const unsigned char *(*status_attrs)() = nullptr;
    void (*status_attrs_set)(const unsigned char *attrs) = nullptr;
    unsigned char *(*display_params)() = nullptr;
    /* Mouse input: its state, or null without one. */
    const MOUSE_STATE *(*mouse)() = nullptr;
};

struct InquiryState {
    InquiryCells cells;
    int settable[I_SETTABLE_COUNT] = {};       /* storage of the settable integers */
    int *settable_at[I_SETTABLE_COUNT] = {};   /* where each lives; null: in settable */
    int state[I_STATE_COUNT] = {};             /* storage of the state integers */
    int *state_at[I_STATE_COUNT] = {};         /* where each lives; null: in state */
    char yes[3] = {'y', 'Y', 0};               /* P_YES */
    char no[3] = {'n', 'N', 0};                /* P_NO */
    char terminal[30] = {};                    /* P_TERM */
    const char *dictionary = "";               /* P_DICNAME */
    const char *version = "";                  /* P_VERNO */
    const char *video_override[82] = {};       /* control texts set by sm_pset */
    unsigned char *status_attr_copy = nullptr; /* the block SP_STATATTR answers */
};

InquiryState &inquiry_state();
inline InquiryCells &inquiry_cells() { return inquiry_state().cells; }
/* Test support: every value and cell back to its start. */
void inquiry_state_reset();

/* Where the integer of a code lives; null for codes answered by code. */
int *inquiry_int(int code);
/* An engine-wide integer kept elsewhere: sm_inquire and sm_iset use it there. */
void inquiry_bind(int code, int *where);
/* The yes and no characters from a loaded message text. */
void inquiry_yes_no_set(const char *yes, const char *no);

int field_inquire_ref(struct DATA_REF *ref, int code);
int group_ref_inquire(struct DATA_REF *ref, int code);

#endif
