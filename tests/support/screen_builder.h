/*
 * screen_builder.h - builds screens in memory for tests: widgets (one or
 * more elements) with names and edits, groups, table views, regions and
 * boxes. The builder owns the screen until released.
 */
#ifndef KORV_TEST_SCREEN_BUILDER_H
#define KORV_TEST_SCREEN_BUILDER_H

#include <initializer_list>
#include <string>
#include <vector>

#include "korv/model/screen.h"

class ScreenBuilder {
  public:
    ScreenBuilder(int lines = 24, int columns = 80);
    ~ScreenBuilder();
    ScreenBuilder(const ScreenBuilder &) = delete;
    ScreenBuilder &operator=(const ScreenBuilder &) = delete;

    /* A widget of `elements` elements, the next ones line_step lines and
       column_step columns further; field numbers follow on. */
    WIDGET_REC *widget(int row, int column, int length, const char *name = nullptr,
                       int elements = 1, int line_step = 1, int column_step = 0);
    /* An edit item on any object; text payload with its NUL. */
    void edit(void *object, int type, const std::string &text);
    void edit_bytes(void *object, int type, const std::vector<unsigned char> &payload);
    /* An option menu's or combo box's list: items of its own, in order. */
    void option_items(WIDGET_REC *widget, const std::vector<std::string> &items);
    GROUP_REC *group(const char *name, std::initializer_list<WIDGET_REC *> members, int flags = 0);
    TVIEW_REC *tview(const char *name, std::initializer_list<WIDGET_REC *> members);
    REGION_REC *region(int row, int column, const char *text, int attribute = 7);
    BOX_REC *box(int top, int left, int bottom, int right, int attribute = 7);

    SCREEN_REC *screen() { return screen_; }
    /* Gives up ownership. */
    SCREEN_REC *release();

  private:
    void grow_fields(int more);
    SCREEN_REC *screen_;
};

/* The screen written as a screen file (empty when the writer failed). */
std::vector<unsigned char> screen_file_bytes(SCREEN_REC *screen, int options = 0);
/* Reads a screen file from bytes; the screen read (owned by the caller) or
   null, with the reader's result in *result. */
SCREEN_REC *screen_from_bytes(const std::vector<unsigned char> &bytes, int *result = nullptr);

/* A byte-by-byte description of a screen for comparing two screens object by
   object: positions, lengths, flag bytes, field numbers, edit lists,
   groups and their members, table views, regions and boxes. */
std::string screen_dump(SCREEN_REC *screen);

#endif
