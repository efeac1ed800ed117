/*
 * tmscreen.cpp - the default transaction name of a screen and the lookup
 * of a screen's transactions.
 */
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "korv/executive.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/tm/tm.h"
#include "tmcore.h"

// Ties transactions to the life of a screen: sm_tm_scr_func turns entry, exit and expose into
// start, finish and change commands. The name comes from the screen's number and file name:
// screen_id 7 and "forms/order entry.x" give "7_order_entry", cut to size - 1 characters if
// longer, so the terminator fits. On exit, tm_screen_transaction looks for transactions of the
// model's current screen, not of the screen passed in, so the two have to be the same then.
char *tm_default_tran_name(char *buffer, SCREEN_REC *screen, int size)
{
    if (!buffer || size <= 0)
        return buffer;
    buffer[0] = '\0';
    if (!screen)
        return buffer;
    std::string name = screen->name ? screen->name : "";
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // The directory is already gone, so a dot in a folder name cannot cut the name short.
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    std::string text = std::to_string(static_cast<long>(screen->screen_id)) + "_" + name;
    if (text.size() > static_cast<size_t>(size - 1))
        text.resize(static_cast<size_t>(size - 1));
    for (char &c : text)
        if (std::isspace(static_cast<unsigned char>(c)))
            c = '_';
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

char *tm_screen_tran_name(SCREEN_REC *screen)
{
    // One shared buffer: the next call overwrites the name, which is why sm_tm_scr_func copies it
    // into a string.
    static char name[TM_NAME_SIZE];
    return tm_default_tran_name(name, screen, TM_NAME_SIZE);
}

int tm_screen_transaction(char *name_buffer)
{
    if (!name_buffer)
        return 0;
    // A name the caller passes in is kept if such a transaction exists. Otherwise the buffer,
    // which must hold TM_NAME_SIZE bytes, is overwritten with the first match or emptied.
    if (name_buffer[0] && sm_tm_find_transaction(name_buffer))
        return 1;
    SCREEN_REC *s = model().current_screen;
    for (TM_TRANSACTION *t = tm_state().list; s && t; t = t->next) {
        if (t->screen == s) {
            std::memcpy(name_buffer, t->name, TM_NAME_SIZE);
            return 1;
        }
    }
    name_buffer[0] = '\0';
    return 0;
}

namespace {
constexpr int k_entry = 128, k_exit = 16, k_expose = 256;
const char k_scr_tag[] = "mkitso: sm_tm_scr_func";

void scr_failure(int code)
{
    const char *text = tm_error_code_text(code);
    sm_tm_error(k_scr_tag, text ? text : "", nullptr, TM_EMSG);
}

std::string current_name()
{
    TM_TRANSACTION *t = tm_state().current;
    return t ? t->name : "";
}

int run(const std::string &command) { return sm_tm_command(command.c_str()); }

/* A listing run hands the screen's statements to the listing hook and
   ends the application with the screen; the screen is not entered, so
   closing it runs no exit processing. */
void listing_run(SCREEN_REC *screen, bool started)
{
    if (started && run("SELECT") == 0)
        run("SAVE");
    // Runs even when the start or the SELECT failed; only SAVE depends on them.
    run("FINISH");
    screen->flags &= ~uint32_t{SF_ENTERED};
    sm_close_screen();
    qm_appclose();
    tm_state().listing_hook = nullptr;
    tm_state().screen_closed = true;
}
} // namespace

int sm_tm_scr_func(SCREEN_REC *screen, int flags)
{
    if (!screen || !tm_tv_first_on(screen))
        return 0;
    const char *root = tm_item_text(&screen->h.extensions, DM_ROOT, 0);
    if (root && nocase_compare(root, "-none-", -1) == 0)
        return 0;
    std::string name = tm_screen_tran_name(screen);
    // Other bits are dropped so that the exact compares below work: 128 is a plain entry, 384 an
    // entry by expose, which starts nothing and only makes an existing transaction current again.
    int f = flags & (k_entry | k_exit | k_expose);
    if (f == k_exit) {
        /* every transaction of the screen ends with it */
        for (;;) {
            char found[TM_NAME_SIZE] = "";
            if (!tm_screen_transaction(found))
                break;
            if (tm_command_running()) {
                scr_failure(DM_TM_ERR_IN_PROGRESS);
                break;
            }
            int rc = 0;
            if (current_name() != found)
                rc = run(std::string("change ") + found);
            if (rc == 0 || rc == DM_TM_ERR_NO_TRANSACTION)
                run("finish");
            // A transaction that outlived its finish would be found again on the next pass, so the
            // loop gives up here instead of running forever.
            if (sm_tm_find_transaction(found))
                break;
        }
    } else if (f == k_entry) {
        if (tm_command_running()) {
            scr_failure(DM_TM_ERR_IN_PROGRESS);
        } else {
            int started = run("start " + name);
            if (tm_state().listing_hook)
                listing_run(screen, started == 0);
        }
    } else if (f == (k_entry | k_expose)) {
        if (sm_tm_find_transaction(name.c_str()) && current_name() != name) {
            if (tm_command_running())
                scr_failure(DM_TM_ERR_IN_PROGRESS);
            else if (run("change " + name) == 0)
                tm_menu_styles();
        }
    }
    return 0;
}
