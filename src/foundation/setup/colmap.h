/*
 * colmap.h - the colour map (kind 15): colour names, the default colour of
 * each colour class, box line-style names and the font lists of the output
 * devices. Each load replaces all four tables; a failed load leaves them empty.
 */
#ifndef KORV_COLMAP_H
#define KORV_COLMAP_H

#include <cstdint>
#include <string>
#include <vector>

#include "korv/foundation/vofile.h"

struct COLOUR_NAME {
    uint16_t attr;
    std::string name;
    std::string alias; /* empty: none */
};

struct COLOUR_CLASS {
    uint8_t number;
    uint8_t kind;
    uint16_t attr;
    std::string name; /* empty: none */
};

struct LINE_STYLE {
    std::string name;
    uint8_t number;
};

/* Style bits of a font: which variants it offers. */
enum { FONT_BOLD = 0x3, FONT_ITALIC = 0xC, FONT_UNDERLINE = 0x30 };

struct FONT_ITEM {
    uint16_t style;
    std::vector<uint8_t> sizes;
    std::string font;
    std::string face;
};

struct DEVICE_SLOT {
    bool in_use = false;
    std::string name;
    std::vector<uint8_t> bytes;
    std::string first_text;
    std::string second_text;
    uint8_t default_size = 0;
    uint8_t second_byte = 0;
    std::vector<FONT_ITEM> fonts; /* sorted by font name, equal names in file order */
};

enum { DEVICE_SLOTS = 255 };

int colour_map_load(const char *file_name);
int colour_map_load_memory(const void *data, long size);
int colour_map_reader(QFILE *f);
void colour_map_free();

/* Readers of the tables. */
const std::vector<COLOUR_NAME> &colour_names();
const COLOUR_NAME *colour_name_find(const char *name);
const std::vector<COLOUR_CLASS> &colour_classes();
const COLOUR_CLASS *colour_class_find(int number);
const std::vector<LINE_STYLE> &line_styles();
const DEVICE_SLOT *device_slot(int index);
int device_slot_find(const char *name); /* -1: no such device */

#endif
