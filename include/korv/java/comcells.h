/*
 * comcells.h - the COM functions the Java bridge's natives forward to. The
 * COM service sits in a layer above the bridge, so the natives reach it
 * through these cells, which start-up fills.
 */
#ifndef KORV_JAVA_COMCELLS_H
#define KORV_JAVA_COMCELLS_H

struct JavaComCells {
    int (*result)() = nullptr;
    int (*delete_id)(int) = nullptr;
    int (*obj_destroy)(int, int) = nullptr;
    int (*obj_create)(const char *) = nullptr;
    int (*set_handler)(int, const char *, const char *) = nullptr;
    int (*set_property)(int, const char *, const char *) = nullptr;
    int (*set_prop)(int, const char *, const char *) = nullptr;
    char *(*result_msg)() = nullptr;
    char *(*call_method)(const char *) = nullptr;
    char *(*call)(const char *) = nullptr;
    char *(*get_property)(int, const char *) = nullptr;
    char *(*get_prop)(int, const char *) = nullptr;
    void (*onerror)(const char *) = nullptr;
};
JavaComCells &java_com_cells();

#endif
