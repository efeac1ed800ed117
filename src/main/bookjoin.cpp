/*
 * bookjoin.cpp - the book browser of the online help: the platform's where
 * one is installed; in character mode the viewer program that the
 * SMVIEWER setting names, started with the books directory, the collection
 * and the topic and not waited for.
 */
#include "bookjoin.h"

#include <string>

#include "korv/executive/help.h"
#include "korv/foundation.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/options.h"
#include "korv/install.h"
#include "korv/pi/pi.h"

namespace {
enum { PO_HELP_BOOK = 3084, SLOT_ONLINE_HELP = 105, SHOWN = 0, NOT_SHOWN = -1 };
/* Closes the browser's help; a started program is not ours to close. */
constexpr const char *QUIT_TOPIC = "SM_RESERVED_QUIT_TAG";
constexpr const char *DEFAULT_COLLECTION = "korv4";

/* One word of a command line that the launcher splits: quoted, with its
   quotes escaped, so that blanks and quotes stay inside it. */
std::string word(const char *text)
{
    std::string out = "\"";
    for (const char *p = text ? text : ""; *p; ++p) {
        if (*p == '"')
            out += '\\';
        out += *p;
    }
    return out + "\"";
}

int viewer_run(const HELP_BOOK *book)
{
    if (std::string(book->topic ? book->topic : "") == QUIT_TOPIC)
        return SHOWN;
    const char *viewer = setup_value("SMVIEWER");
    if (!viewer || !*viewer)
        return NOT_SHOWN;
    std::string line = word(viewer) + " " + word(book->books_dir) + " " + word(book->collection) + " " +
                       word(book->topic);
    return sm_launch(line.c_str()) == 0 ? SHOWN : NOT_SHOWN;
}
} // namespace

namespace join {
int book_show(const HELP_BOOK *book)
{
    if (pi_call_fn platform = sm_pi_platform_callback())
        return platform(PO_HELP_BOOK, 0, const_cast<HELP_BOOK *>(book));
    return viewer_run(book);
}

void book_browser_install()
{
    FNC_ENTRY row{};
    row.name = const_cast<char *>("sm_dynatext_help_hook");
    row.func = reinterpret_cast<sm_func_t>(sm_dynatext_help_hook);
    int count = 1;
    sm_install(SLOT_ONLINE_HELP, &row, &count);
    dynatext_collection_set(DEFAULT_COLLECTION);
}
} // namespace join
