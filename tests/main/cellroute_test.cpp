/*
 * cellroute_test.cpp - which upward cells a key crosses: every function
 * cell of cells.def is wrapped in a counting stand-in after start-up, and
 * a typed letter must cross only the cells the README's key route names.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>

#include "cellheaders.h"
#include "installers.h"
#include "korv/executive/keycodes.h"
#include "screen_builder.h"
#include "scripted_driver.h"

namespace {

std::map<std::string, int> &crossings()
{
    static std::map<std::string, int> heard;
    return heard;
}

/* A data cell (a flag or a pointer to a value) is left as it is. */
template <int N, typename T> struct Tap {
    static void wrap(T &, const char *) {}
};

template <int N, typename R, typename... A> struct Tap<N, R (*)(A...)> {
    static inline R (*real)(A...) = nullptr;
    static inline const char *name = nullptr;
    static R call(A... a)
    {
        ++crossings()[name];
        return real(a...);
    }
    static void wrap(R (*&slot)(A...), const char *slot_name)
    {
        if (!slot || slot == &call)
            return;
        real = slot;
        name = slot_name;
        slot = &call;
    }
};

template <int N, typename Slot> void tap(Slot &&get, const char *name)
{
    auto &slot = get();
    Tap<N, std::remove_reference_t<decltype(slot)>>::wrap(slot, name);
}

void tap_every_cell()
{
#define CELL(boundary, slot, provider) tap<__COUNTER__>([]() -> auto & { return slot; }, #slot);
#define ABSENT(boundary, slot, reason)
#include "cells.def"
#undef CELL
#undef ABSENT
}

/* The cells crossed while the input loop reads the keys the driver holds,
   up to the end key. */
std::map<std::string, int> crossed_reading(ScriptedDriver &driver, const std::string &typed)
{
    driver.type(typed);
    driver.raw_at_ms(driver.now_ms(), KEY_QUIT);
    crossings().clear();
    while (sm_input(IN_AUTO) != KEY_QUIT) {
    }
    return crossings();
}

/* One typed letter crosses the cells the README's key route names: the
   transaction manager hears of the change once, as the model's data change
   (it used to hear the same key a second time, as a field event of data
   entry), and the other cells are the debugger's key events and the
   queries of the cursor's move. */
TEST(CellRoute, ATypedLetterCrossesTheCellsOfTheKeyRoute)
{
    ScriptedDriver driver;
    installers_run();
    tap_every_cell();
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(2, 0, 10, "name");
    model().current_screen = b.screen();
    sm_gofield(1);
    crossed_reading(driver, ""); /* the field's entry, once */
    std::map<std::string, int> baseline = crossed_reading(driver, "");
    std::map<std::string, int> letter = crossed_reading(driver, "x");
    EXPECT_EQ(w->elements[0].text[0], 'x');
    for (const auto &[cell, count] : baseline)
        letter[cell] -= count;
    EXPECT_EQ(letter["data_cells().data_change"], 1);
    EXPECT_EQ(letter["entry_tm_field_event()"], 0);
    std::string route;
    for (const auto &[cell, count] : letter)
        if (count)
            route += cell + " x" + std::to_string(count) + "\n";
    EXPECT_EQ(route, "cursor_state().cells.field_first_column x1\n"
                     "data_cells().data_change x1\n"
                     "grid_services().grid_of x2\n"
                     "key_cells().debugger x2\n");
    model().current_screen = nullptr;
}

} // namespace
