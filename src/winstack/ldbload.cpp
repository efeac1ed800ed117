/*
 * ldbload.cpp - blocks come and go: a screen read without display and
 * taken off the window stack, closing it again through the window stack,
 * loading at start-up from the setup, and the stack of saved lists.
 */
#include <string>
#include <vector>

#include "korv/display/display.h"
#include "korv/emsg.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/libmembers.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "korv/ldb.h"
#include "korv/library.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/setup.h"
#include "korv/model/ldbint.h"
#include "korv/winstack/stackcells.h"

namespace {
// Loads and unloads blocks, which are screens kept on a list of their own instead of the window
// stack. A load opens the screen hidden through the ordinary window calls, takes it off the stack,
// reduces it and links it at the head of the list in ldb_state(). An unload unlinks it and puts it
// back on the stack for sm_close_screen to close. sm_ldb_init fills the list from the setup, while
// push and pop set whole lists aside and bring them back.
enum { SO_LDBLIBNAME = 4, SO_LDBNAME = 5, NO_LIBRARY = -1 };
constexpr const char *DEFAULT_BLOCK = "ldb";

/* An engine-wide integer set for a while and put back after. */
class IntegerSet {
  public:
    // The old value is read before the new one is set, and the destructor puts it back on every
    // way out of the scope, early returns included.
    IntegerSet(int code, int value) : code_(code), saved_(sm_inquire(code)) { sm_iset(code, value); }
    ~IntegerSet() { sm_iset(code_, saved_); }
    IntegerSet(const IntegerSet &) = delete;
    IntegerSet &operator=(const IntegerSet &) = delete;

  private:
    int code_, saved_;
};

/* A screen of no list closed as the current screen of the stack. */
void close_screen(SCREEN_REC *s)
{
    IntegerSet nodisp(I_NODISP, 1);
    WindowState &w = window_state();
    SCREEN_REC *current = model().current_screen;
    // Kept because linking the screen in and popping it both move display_top.
    SCREEN_REC *top = w.display_top;
    s->below = current;
    s->above = nullptr;
    if (current)
        current->above = s;
    w.display_top = s;
    if (!w.stack_base)
        w.stack_base = s;
    model().current_screen = s;
    sm_close_screen();
    if (model().current_screen == s) {
        /* Closing was refused: the screen is freed all the same. */
        screen_stack_take_off(s);
        screen_free(s);
    }
    w.display_top = top;
}

void link_at_head(SCREEN_REC *s)
{
    LdbState &st = ldb_state();
    ++st.generation;
    s->above = nullptr;
    s->below = st.head;
    if (st.head)
        st.head->above = s;
    st.head = s;
}

/* Words of a setup value split at blanks, '|' and ';'. */
std::vector<std::string> setup_words(int option)
{
    // The text is copied before the option is written again, since that call could replace what
    // the old pointer refers to.
    char *old = sm_soption(option, nullptr);
    std::string value = old ? old : "";
    if (!value.empty())
        sm_soption(option, value.c_str());
    std::vector<std::string> words;
    std::string word;
    // The added blank ends the last word. Runs of separators give no empty words: "a|b; c" yields
    // a, b and c.
    for (char c : value + " ") {
        if (c == ' ' || c == '\t' || c == '|' || c == ';') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

void make_active(int handle)
{
    // Failed loads give no positive handle, so callers can pass a load's result straight in.
    if (handle > 0)
        sm_ldb_h_state_set(handle, LDB_ACTIVE, 1);
}

int library_member_load(int library, const char *member, void *)
{
    int handle = ldb_read_block(member, library);
    // A negative number counts as a failure only if no loaded block has it as its handle.
    if (handle < 0 && !ldb_find_by_handle(handle))
        return 1;
    make_active(handle);
    return 0;
}

void libraries_load()
{
    for (const std::string &name : setup_words(SO_LDBLIBNAME)) {
        /* The default name is set whether or not the application has such
           a library: a missing one is passed over without a message. */
        int library = library_file_found(name.c_str()) ? sm_l_open(name.c_str()) : -1;
        if (library < 0)
            continue;
        library_members_each(library, KIND_SCREEN, library_member_load, nullptr);
        sm_l_close(library);
    }
}
} // namespace

int ldb_read_block(const char *name, int library)
{
    SCREEN_REC *s = nullptr;
    {
        // The inner scope ends the no-display setting before the screen is reduced.
        IntegerSet nodisp(I_NODISP, 1);
        WindowState &w = window_state();
        bool hidden = w.loading_hidden;
        w.loading_hidden = true;
        SCREEN_REC *before = model().current_screen;
        int r = library == NO_LIBRARY ? sm_r_window(name, 0, 0) : sm_l_window(library, name, 0, 0);
        SCREEN_REC *now = model().current_screen;
        // A zero result is not enough: the current screen must also have changed, or there is
        // nothing new to take.
        if (r == 0 && now && now != before) {
            sm_inval_window(now);
            screen_stack_take_off(now);
            s = now;
        }
        w.loading_hidden = hidden;
    }
    if (!s)
        return LDB_FAIL;
    if (!ldb_reduce(s)) {
        close_screen(s);
        return LDB_FAIL;
    }
    link_at_head(s);
    // The id is the block's handle; one from the cell replaces the id the screen had as a window.
    if (auto objid = stack_cells().screen_objid)
        s->screen_id = objid(s);
    return s->screen_id;
}

void ldb_unload_block(SCREEN_REC *s)
{
    LdbState &st = ldb_state();
    ++st.generation;
    // A block with none above it heads its list, but st.head moves only if that list is the
    // current one.
    if (s->above)
        s->above->below = s->below;
    else if (st.head == s)
        st.head = s->below;
    if (s->below)
        s->below->above = s->above;
    // The window stack uses the same two links, so they are cleared before the screen goes back
    // there.
    s->below = s->above = nullptr;
    close_screen(s);
}

void ldb_close_list(SCREEN_REC *head)
{
    LdbState &st = ldb_state();
    SCREEN_REC *saved = st.head;
    // Unloading moves st.head along, so the given list is made current for the loop. If it already
    // was, its old head is gone and must not be put back.
    st.head = head;
    while (st.head)
        ldb_unload_block(st.head);
    st.head = saved == head ? nullptr : saved;
}

extern "C" int sm_ldb_load(const char *name)
{
    return ldb_read_block(name && *name ? name : DEFAULT_BLOCK, NO_LIBRARY);
}

extern "C" int sm_ldb_unload(const char *name)
{
    SCREEN_REC *s = ldb_find_by_name(name);
    if (!s)
        return LDB_FAIL;
    ldb_unload_block(s);
    return LDB_OK;
}

extern "C" int sm_ldb_h_unload(int handle)
{
    SCREEN_REC *s = ldb_find_by_handle(handle);
    if (!s)
        return LDB_FAIL;
    ldb_unload_block(s);
    return LDB_OK;
}

extern "C" int sm_ldb_init(void)
{
    // Only the current list is closed; lists set aside by sm_ldb_push stay.
    ldb_close_list(ldb_state().head);
    if (auto debugger = window_cells().debugger)
        debugger(LDB_DEBUG_CLASS, LDB_DEBUG_INIT, nullptr);
    IntegerSet quiet(I_NOMSG, 1);
    libraries_load();
    // The named blocks come after the libraries and so end up ahead of them in the list.
    for (const std::string &name : setup_words(SO_LDBNAME))
        make_active(sm_ldb_load(name.c_str()));
    return LDB_OK;
}

extern "C" int sm_ldb_push(void)
{
    LdbState &st = ldb_state();
    if (!st.head)
        return LDB_FAIL;
    auto *node = static_cast<LdbStackNode *>(sm_fmalloc(sizeof(LdbStackNode)));
    if (!node) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        return LDB_NO_MEMORY;
    }
    // The blocks stay loaded on the saved node, and the current list starts out empty.
    node->list = st.head;
    node->next = st.stack;
    st.stack = node;
    st.head = nullptr;
    ++st.generation;
    return LDB_OK;
}

extern "C" int sm_ldb_pop(void)
{
    LdbState &st = ldb_state();
    // The current list is closed even if none was pushed; the call then fails and leaves the list
    // empty.
    ldb_close_list(st.head);
    LdbStackNode *node = st.stack;
    if (!node)
        return LDB_FAIL;
    st.stack = node->next;
    st.head = node->list;
    sm_ffree(node);
    ++st.generation;
    return LDB_OK;
}
