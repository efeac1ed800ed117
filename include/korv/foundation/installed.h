/*
 * installed.h - what the layers above the foundation read of the installed
 * function lists and single-hook slots: the row flags, the list and slot
 * numbers, the rows themselves, and the cells through which installation
 * tells those layers that a list or slot changed.
 */
#ifndef KORV_FOUNDATION_INSTALLED_H
#define KORV_FOUNDATION_INSTALLED_H

#include <cstddef>

#include "korv/install.h"

/* Call-flag bits of a row. */
enum {
    CALL_CONTROL = 0x01,
    CALL_NOT_INXFORM = 0x02,
    CALL_TEXT = 0x04,
    CALL_PROTO = 0x08,
    CALL_DOUBLE = 0x10,
    CALL_NONE = 0x20,
    CALL_EXPANDED = 0x40,
    CALL_REVERSED = 0x80,
    CALL_TEXT_OR_DOUBLE = CALL_TEXT | CALL_DOUBLE,
};

enum {
    LIST_FIRST = 15,
    LIST_SCROLL = 18,
    LIST_PROTO = 20,
    LIST_TIMER = 21,
    LIST_MOUSE = 24,
    LIST_LAST = 30,
    LIST_RANGE_LAST = 99,
};
enum { SLOT_PLAYBACK = 7, SLOT_AVAIL = 9, SLOT_DEFAULT_SCROLL = 102, SLOT_SECOND_SCROLL = 104 };

/* What installation tells the layers above it; empty until they exist. */
struct InstallCells {
    void (*timer_table_rebuild)() = nullptr;     /* after a call for list 21 */
    void (*mouse_driver_notify)() = nullptr;     /* after a call for list 24 */
    void (*key_filter_reread)() = nullptr;       /* after slots 7-9 change */
    void *(*alloc)(size_t) = nullptr;            /* null: sm_fmalloc */
};
InstallCells &install_cells();

/* One function QPL may call: its prototype ("name(s,i)"), the function and
 * its call flags. Subsystems keep a constant table of these and install it
 * at start-up with builtins_install. */
struct BuiltinRow {
    const char *prototype;
    sm_func_t function;
    unsigned char flags;
};
template <class F> sm_func_t builtin_fn(F *f) { return reinterpret_cast<sm_func_t>(f); }

/* Installs the rows into the prototyped list. The list keeps the name
 * pointers, so the names are copied once into storage that lives as long
 * as the program. */
void builtins_install(const BuiltinRow *rows, int count);
template <std::size_t N> void builtins_install(const BuiltinRow (&rows)[N]) { builtins_install(rows, static_cast<int>(N)); }

/* Row array of a list (count through *count), null outside 15-30. */
FNC_ENTRY *install_list(int number, int *count);
/* Row of a single-hook slot, null when empty. */
const FNC_ENTRY *install_slot(int slot);
/* One function, without a name, as a slot's hook: -1 when it replaced one. */
int install_single_hook(int slot, sm_func_t fn);

/* A list's rows taken out whole, leaving it empty, and put back later in
 * place of whatever it then holds; for a caller that needs the list to
 * itself for a while. */
struct INSTALL_SAVED {
    FNC_ENTRY *rows;
    int count;
};
void install_list_take(int number, INSTALL_SAVED *saved);
void install_list_put_back(int number, const INSTALL_SAVED *saved);

#endif
