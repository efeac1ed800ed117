/*
 * function_bridge.h - a recording installed-function bridge for the real
 * entry, exit and validation processing: each field, group and grid
 * function it calls is written down as "<level> <entry|exit|validate>",
 * fields with their number. The default field and group functions stand
 * for every field's and group's own; a grid names its functions "grid"
 * and "row", a card "card".
 */
#ifndef KORV_TEST_FUNCTION_BRIDGE_H
#define KORV_TEST_FUNCTION_BRIDGE_H

#include <map>
#include <string>
#include <vector>

#include "korv/install.h"
#include "korv/model/screenstack.h"
#include "screen_builder.h"
#include "valstate.h"

class FunctionBridge {
  public:
    /* Edit types of a grid's entry and exit functions and its rows'. */
    enum { FE_CPROG = 37, FX_CPROG = 50, GRE_CPROG = 94, GRX_CPROG = 95, CPROG = 7, CARD_FE_CPROG = 105,
           CARD_FX_CPROG = 106 };
    /* What a function answers: by level and phase, 0 when not listed. */
    using Answer = intptr_t (*)(const std::string &event);

    static std::vector<std::string> &events()
    {
        static std::vector<std::string> e;
        return e;
    }
    static Answer &answer()
    {
        static Answer a = nullptr;
        return a;
    }
    /* Fills validation's bridge cells and installs the default field and
       group functions. */
    static void install()
    {
        events().clear();
        answer() = nullptr;
        ValidationCells &c = validation_state().cells;
        c.func_lookup = lookup;
        c.func_call = call;
        static FNC_ENTRY field_default[] = {{const_cast<char *>("field"), nullptr, 0, 0, 0, 0}};
        static FNC_ENTRY group_default[] = {{const_cast<char *>("group"), nullptr, 0, 0, 0, 0}};
        /* sm_install answers the count of the row it replaced there. */
        int one = 1;
        sm_install(SLOT_FIELD_DEFAULT, field_default, &one);
        one = 1;
        sm_install(SLOT_GROUP_DEFAULT, group_default, &one);
    }
    /* A card's entry and exit functions. */
    static void card_functions(ScreenBuilder &b, WIDGET_REC *card)
    {
        b.edit(card, CARD_FE_CPROG, "card");
        b.edit(card, CARD_FX_CPROG, "card");
    }
    /* A grid's entry, exit, row entry and row exit functions. */
    static void grid_functions(ScreenBuilder &b, BOX_REC *grid)
    {
        b.edit(grid, FE_CPROG, "grid");
        b.edit(grid, FX_CPROG, "grid");
        b.edit(grid, GRE_CPROG, "row");
        b.edit(grid, GRX_CPROG, "row");
    }

  private:
    static const char *phase(intptr_t context)
    {
        return (context & K_ENTRY) ? "entry" : (context & K_EXIT) ? "exit" : "validate";
    }
    static FNC_ENTRY *lookup(int, const char *name)
    {
        static std::map<std::string, FNC_ENTRY> rows;
        FNC_ENTRY &row = rows[name];
        row.name = const_cast<char *>(rows.find(name)->first.c_str());
        return &row;
    }
    static intptr_t call(int type, FNC_ENTRY *entry, intptr_t value, void *data)
    {
        std::string event = entry->name;
        if (type == CALL_GROUP) {
            event += std::string(" ") + phase(value);
        } else {
            const FIELD_CALL *rec = static_cast<const FIELD_CALL *>(data);
            event += std::string(" ") + phase(rec->context);
            if (type == CALL_FIELD)
                event += " " + std::to_string(rec->field_number);
        }
        events().push_back(event);
        return answer() ? answer()(event) : 0;
    }
};

#endif
