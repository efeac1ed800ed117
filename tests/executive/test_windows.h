/*
 * test_windows.h - screens for executive tests, opened by name through the
 * real window stack from the memory form list: each known name with its key
 * bindings (set when it opens), laid out with one field "f1" or by a test's
 * own function. What the stack does is logged from its screen events:
 * "form a", "window b" on opening, "close b", "select a" when a window is
 * brought up over others.
 */
#ifndef KORV_TEST_TEST_WINDOWS_H
#define KORV_TEST_TEST_WINDOWS_H

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "korv/display/window.h"
#include "korv/executive/exec.h"
#include "korv/executive/zoom.h"
#include "korv/foundation/libcells.h"
#include "korv/model/modelstate.h"
#include "korv/model/screen.h"
#include "korv/model/screenstack.h"
#include "korv/model/datacells.h"
#include "korv/winstack/stackcells.h"
#include "memory_forms.h"
#include "saved.h"
#include "screen_builder.h"

class TestWindows {
  public:
    /* Bindings of a screen, set when it opens. */
    std::map<std::string, std::map<int, std::string>> known;
    /* Screens built by a test's own function instead of one field "f1". */
    std::map<std::string, std::function<void(ScreenBuilder &)>> layouts;
    /* Run when a screen of that name has opened, current. */
    std::map<std::string, std::function<void()>> on_open;
    std::vector<std::string> log;
    /* Where the log goes (a test may merge it with its own events). */
    std::vector<std::string> *log_to = &log;

    TestWindows()
    {
        instance() = this;
        forms = std::make_unique<MemoryForms>();
        /* What start-up fills for the stack from the executive. */
        data_cells().data_change = notified;
        stack_cells().zoom_close = zoom_close_all;
        library_cells().formlist_open = listed_open;
    }
    ~TestWindows()
    {
        MemoryForms::close_all();
        forms.reset();
        data_cells().data_change = nullptr;
        stack_cells().zoom_close = nullptr;
        library_cells().formlist_open = formlist_open;
        instance() = nullptr;
    }

  private:
    /* Every known name listed as it is now, before each open. */
    static QFILE *listed_open(const char *name)
    {
        if (TestWindows *w = instance())
            w->list();
        return formlist_open(name);
    }
    void list()
    {
        for (const auto &[name, bindings] : known) {
            auto layout = layouts.find(name);
            forms->add(name, 24, 80, layout == layouts.end() ? std::function<void(ScreenBuilder &)>{} : layout->second);
        }
    }

  public:
    /* Names on the display list, top first. */
    std::vector<std::string> stack() const
    {
        std::vector<std::string> names;
        for (SCREEN_REC *s = model().current_screen; s; s = s->below)
            names.push_back(s->name ? s->name : "");
        return names;
    }
    SCREEN_REC *find(const std::string &name) const
    {
        for (SCREEN_REC *s = model().current_screen; s; s = s->below)
            if (s->name && name == s->name)
                return s;
        return nullptr;
    }

  private:
    static TestWindows *&instance()
    {
        static TestWindows *w = nullptr;
        return w;
    }
    /* The screen told of is the current one. */
    static int notified(int operation, int flags, int, int, FIELD_REC *)
    {
        enum { SCREEN_EVENT = 5 };
        TestWindows *w = instance();
        SCREEN_REC *s = model().current_screen;
        if (!w || operation != SCREEN_EVENT)
            return 0;
        const char *name = s && s->name ? s->name : "";
        /* A window covered or left for a selection reports its exit with
           K_EXPOSE; only a selection follows it with an exposed entry
           before any open or close. */
        bool exposed = flags & K_EXPOSE;
        if ((flags & K_ENTRY) && !exposed && s) {
            w->selecting = false;
            w->log_to->push_back(((s->flags & SF_FORM) ? "form " : "window ") + std::string(name));
            auto it = w->known.find(name);
            if (it != w->known.end())
                for (const auto &[key, string] : it->second)
                    screen_ctrl_string_put(s, key, string.c_str());
            auto run = w->on_open.find(name);
            if (run != w->on_open.end())
                run->second();
        } else if ((flags & K_EXIT) && !exposed) {
            w->selecting = false;
            w->log_to->push_back("close " + std::string(name));
        } else if ((flags & K_EXIT) && exposed) {
            w->selecting = true;
        } else if ((flags & K_ENTRY) && exposed && w->selecting) {
            w->selecting = false;
            w->log_to->push_back("select " + std::string(name));
        }
        return 0;
    }
    bool selecting = false;
    std::unique_ptr<MemoryForms> forms;
};

#endif
