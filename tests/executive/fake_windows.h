/*
 * fake_windows.h - a window stack for executive tests: screens opened by
 * name from a table of known names (each with its key bindings), stacked
 * on the display list, closed and selected, every action logged.
 */
#ifndef KORV_TEST_FAKE_WINDOWS_H
#define KORV_TEST_FAKE_WINDOWS_H

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "korv/display/window.h"
#include "korv/executive/exec.h"
#include "korv/foundation.h"
#include "korv/foundation/smmem.h"
#include "korv/model/datacells.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/screen.h"
#include "screen_builder.h"

/* The executive reaches this object through plain function cells, whose captureless lambdas find
   it by instance(). So only one can be in use at a time, and the latest one built gets the calls.
   The stack itself is the model's list from current_screen down through below; the builders own
   the screens on it. */
class FakeWindows {
  public:
    /* Bindings of a screen, set when it opens. */
    std::map<std::string, std::map<int, std::string>> known;
    /* Screens built by a test's own function instead of one field "f1". */
    std::map<std::string, std::function<void(ScreenBuilder &)>> layouts;
    std::vector<std::string> log;
    int next_id = 1;

    FakeWindows()
    {
        instance() = this;
        ExecCells &c = exec_cells();
        c.window_open = [](const char *spec, int mode) { return instance()->open(spec, mode); };
        c.window_close = [] { return instance()->close(); };
        c.window_select = [](int index) { return instance()->select(index); };
        c.next_as_sibling = [] { instance()->sibling_next = true; };
        /* Sets the same flag bit on the top screen that open() gives a new one when
           next_as_sibling was called before it. */
        c.mark_sibling = [] {
            if (SCREEN_REC *s = model().current_screen)
                s->flags |= 0x10;
        };
        data_cells().display_top = [] { return model().current_screen; };
    }
    ~FakeWindows()
    {
        /* Goes through close() so that each screen's control strings and builder are released as
           well. */
        while (model().current_screen)
            close();
        data_cells().display_top = nullptr;
        instance() = nullptr;
    }

    /* Names on the display list, top first. */
    std::vector<std::string> stack() const
    {
        std::vector<std::string> names;
        for (SCREEN_REC *s = model().current_screen; s; s = s->below)
            names.push_back(s->name);
        return names;
    }
    SCREEN_REC *find(const std::string &name) const
    {
        for (SCREEN_REC *s = model().current_screen; s; s = s->below)
            if (name == s->name)
                return s;
        return nullptr;
    }

    int open(const char *spec, int mode)
    {
        std::string name;
        const char *p = skip_blanks(spec);
        /* A leading position is skipped and not applied: "(5,10)a" opens "a". The name ends at the
           next blank. */
        if (*p == '(')
            while (*p && *p++ != ')') {
            }
        p = skip_blanks(p);
        while (*p && *p != ' ')
            name += *p++;
        /* Looked up before anything is closed or logged, so a failed open leaves the stack as it
           was. */
        auto it = known.find(name);
        if (it == known.end())
            return -1;
        /* A form replaces the whole stack, so the closes appear in the log ahead of its "form"
           entry. */
        if (mode == WOPEN_FORM)
            while (model().current_screen)
                close();
        log.push_back((mode == WOPEN_FORM ? "form " : "window ") + name);
        auto b = std::make_unique<ScreenBuilder>();
        auto layout = layouts.find(name);
        if (layout == layouts.end())
            b->widget(1, 1, 10, "f1");
        SCREEN_REC *s = b->screen();
        s->name = sm_strdup(name.c_str());
        s->flags |= SF_NEW | (mode == WOPEN_FORM ? uint32_t{SF_FORM} : 0u) | (sibling_next ? 0x10u : 0u);
        /* The request holds for one window only; left set, it would mark the following ones too. */
        sibling_next = false;
        s->screen_id = next_id++;
        s->sibling_id = exec_sibling_group();
        s->below = model().current_screen;
        model().current_screen = s;
        for (const auto &[key, string] : it->second)
            screen_ctrl_string_put(s, key, string.c_str());
        builders.push_back(std::move(b));
        /* The layout runs once the screen is named and on the list. The builder has been moved
           into builders by now, so b is empty and back() is used. The name index is built last,
           when the fields exist. */
        if (layout != layouts.end()) {
            layout->second(*builders.back());
            screen_name_index_build(s);
        }
        return 0;
    }
    int close()
    {
        SCREEN_REC *s = model().current_screen;
        if (!s)
            return -1;
        log.push_back(std::string("close ") + s->name);
        model().current_screen = s->below;
        /* The control strings have to go while the screen still exists, since erasing its builder
           below ends the screen. */
        exec_service(EXEC_CTRL_FREE, s);
        for (auto it = builders.begin(); it != builders.end(); ++it)
            if ((*it)->screen() == s) {
                builders.erase(it);
                break;
            }
        return 0;
    }
    /* Index counted from the bottom of the stack. */
    int select(int index)
    {
        /* Listed bottom first, so index 0 is the oldest window. With a, w, v and index 1, w is
           taken out and put at the end, and relinking from the bottom gives a, v, w with w on top. */
        std::vector<SCREEN_REC *> order;
        for (SCREEN_REC *s = model().current_screen; s; s = s->below)
            order.insert(order.begin(), s);
        if (index < 0 || index >= static_cast<int>(order.size()))
            return -1;
        SCREEN_REC *chosen = order[static_cast<size_t>(index)];
        order.erase(order.begin() + index);
        order.push_back(chosen);
        SCREEN_REC *below = nullptr;
        for (SCREEN_REC *s : order) {
            s->below = below;
            below = s;
        }
        model().current_screen = chosen;
        log.push_back(std::string("select ") + chosen->name);
        return 0;
    }

  private:
    /* Returns a reference to the pointer so that the constructor can set it and the destructor can
       clear it. */
    static FakeWindows *&instance()
    {
        static FakeWindows *f = nullptr;
        return f;
    }
    bool sibling_next = false;
    std::vector<std::unique_ptr<ScreenBuilder>> builders;
};

#endif
