/*
 * fbrun.cpp - the file box run: the native dialog through the
 * window-system hook, else the built-in screen run by the data-entry
 * loop, which lists the directories and the files matching the pattern.
 * The process is always left in the directory where the box started.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "fbpath.h"
#include "inputstate.h"
#include "selgroup.h"

#include "korv/bitop.h"
#include "korv/display.h"
#include "korv/display/status.h"
#include "korv/emsg.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/filebox.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/messages.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation/startup.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"

namespace {

enum { SM_OPENDIR = 33030, SM_GETFILES = 33031, SM_CHDIR = 33032, SM_GETCWD = 33033 };
enum { PLAIN_ATTR = 7, DRIVES_MAX = 27 };
enum { EDIT_TITLE = 36, JFILEBOX_BUFFER = 256, LIST_MAX = 2000 };
/* The drop-down items of the "directory" field: its item edits. */
enum { ITEM_EDIT = 26, EDIT_HEAD = 2, ITEM_TEXT_MAX = 200, DIRECTORY_MAX = 255 };

std::string cwd()
{
    char *dir = current_dir_dup();
    std::string s = dir ? dir : "";
    sm_ffree(dir);
    return s;
}

void message(int number, const std::string &detail = "")
{
    const char *text = sm_msg_get(number);
    std::string m = text ? text : "";
    if (!detail.empty())
        m += " (" + detail + ")";
    sm_emsg(m.c_str());
}

/* One character box: where it started, its options and pattern. */
struct Box {
    std::string start;      /* the directory to go back to */
    int options = 0;
    std::string pattern = "*";
    bool directories_only = false;
    SCREEN_REC *screen = nullptr;
    std::string shown;      /* the directory as the field shows it (it may be cut) */
    int nl_route = 0;       /* the routings of NL and XMIT before the box */
    int xmit_route = 0;
};

/* The character box running, for its field functions. */
Box *g_box = nullptr;

std::string field_text(const char *name)
{
    const char *p = sm_n_fptr(name);
    std::string s = p ? p : "";
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    return s;
}

bool change_dir(Box &box, const std::string &dir)
{
    if (dir.empty())
        return true;
    if (current_dir_set(dir.c_str()) != 0) {
        message(SM_CHDIR, dir);
        return false;
    }
    std::string now = cwd();
    if (now.empty()) {
        message(SM_GETCWD);
        return false;
    }
    sm_n_putfield("directory", now.c_str());
    sm_n_bitop("directory", BIT_CLR, N_MDT);
    box.shown = field_text("directory");
    return true;
}


/* The list's items, its old marks cleared: a mark stands for an item of
   the directory listed before. */
void list_put(const char *field, const std::vector<std::string> &items)
{
    int number = sm_n_fldno(field);
    if (number <= 0)
        return;
    int occurrences = std::max(sm_num_occurs(number), static_cast<int>(items.size()));
    for (int n = 1; n <= occurrences; ++n) {
        sm_o_bitop(number, n, BIT_CLR, N_SELECTED);
        sm_o_putfield(number, n, n <= static_cast<int>(items.size()) ? items[static_cast<size_t>(n) - 1].c_str() : "");
    }
}

/* The list's item chosen in its selection group: the selected occurrence,
   else the one under the cursor; 0 when the cursor is elsewhere. */
int chosen_occurrence(const char *group, FIELD_REC *at)
{
    SCREEN_REC *s = model().current_screen;
    int occurrence = 0;
    if (GROUP_REC *g = s ? group_find_by_name(group, s) : nullptr)
        if (group_find_selected(g, &occurrence) >= 0 && occurrence > 0)
            return occurrence;
    return at ? elem_occurrence(at) : 0;
}

/* Selects an item of a list unless it is selected already: in a group of
   one or none, selecting it again would take the mark away. */
void item_select(int field, int occurrence)
{
    if (field > 0 && occurrence > 0 && sm_o_bitop(field, occurrence, BIT_TST, N_SELECTED) != 1)
        field_select_item(field, occurrence);
}

/* The directory's subdirectories and the files matching the pattern. */
void lists_rebuild(Box &box)
{
    std::string dir = cwd();
    DIR_SEARCH *search = dir_search_open(dir.empty() ? "." : dir.c_str());
    if (!search) {
        message(SM_OPENDIR, dir);
        return;
    }
    /* A large directory takes a while: say so first. */
    const char *reading = sm_msg_get(SM_GETFILES);
    sm_d_msg_line(reading ? reading : "", PLAIN_ATTR);
    if (!foundation_cells().ws_hook)
        sm_flush();
    std::vector<std::string> dirs, files;
    while (dir_search_next(search) && dirs.size() + files.size() < LIST_MAX) {
        std::string name = search->name ? search->name : "";
        if (name.empty() || name == "." || name == "..")
            continue;
        if (search->is_directory)
            dirs.push_back(name);
        else if (!box.directories_only && fb_match(name.c_str(), box.pattern.c_str()))
            files.push_back(name);
    }
    dir_search_close(search);
    std::sort(files.begin(), files.end());
    char drives[DRIVES_MAX] = {};
    drive_letters(drives);
    list_put("dirlist", fb_directory_items(dirs, drives));
    list_put("filelist", files);
    item_select(sm_n_fldno("dirlist"), 1);
    sm_n_putfield("wild", box.pattern.c_str());
    sm_n_bitop("wild", BIT_CLR, N_MDT);
    sm_d_msg_line("", PLAIN_ATTR);
}


/* What the "wild" field holds: a directory part is gone to, the file part
   becomes the pattern when it has a wildcard. */
void wild_apply(Box &box, const std::string &text)
{
    std::string dir, file;
    fb_split(text, &dir, &file);
    if (!dir.empty())
        change_dir(box, dir);
    box.pattern = file.empty() ? "*" : file;
    lists_rebuild(box);
}

enum Act { STAY, COMPLETE };

Act act_on_field(Box &box)
{
    SCREEN_REC *s = model().current_screen;
    FIELD_REC *e = s ? s->cur_field : nullptr;
    const char *name = e ? obj_name(e->widget) : nullptr;
    if (!name)
        return COMPLETE;
    std::string field = name;
    if (field == "dirlist") {
        const char *p = sm_o_fptr(widget_fldno(e->widget), chosen_occurrence("dirlistgrp", e));
        std::string dir = p ? p : "";
        dir.erase(dir.find_last_not_of(' ') + 1);
        if (!dir.empty() && change_dir(box, dir))
            lists_rebuild(box);
        return STAY;
    }
    if (field == "directory") {
        std::string dir = field_text("directory");
        if (dir != box.shown) {
            if (change_dir(box, dir))
                lists_rebuild(box);
            return STAY;
        }
        return COMPLETE;
    }
    if (field == "filelist") {
        const char *p = sm_fptr(e->field_no);
        std::string file = p ? p : "";
        file.erase(file.find_last_not_of(' ') + 1);
        if (!file.empty())
            item_select(widget_fldno(e->widget), elem_occurrence(e));
        if (!(box.options & FB_NEW) && !file.empty()) {
            sm_n_putfield("wild", file.c_str());
            sm_n_bitop("wild", BIT_CLR, N_MDT);
        }
        return COMPLETE;
    }
    return COMPLETE;
}

bool readable(const std::string &path)
{
    FILE *f = file_open_path(path.c_str(), FOPEN_RB);
    if (!f)
        return false;
    file_close(f);
    return true;
}

/* The recent directories as the drop-down list of "directory"; Enter
   there goes to the directory taken from it. */
void recent_offer(SCREEN_REC *screen)
{
    int f = sm_n_fldno("directory");
    if (f < 1 || f > screen->field_count)
        return;
    std::vector<edit_item> items;
    for (int n = 0; n < filebox_recent_count(); ++n) {
        std::string text = filebox_recent(n);
        if (text.size() > ITEM_TEXT_MAX)
            continue;
        items.push_back(static_cast<edit_item>(text.size() + 1 + EDIT_HEAD));
        items.push_back(ITEM_EDIT);
        items.insert(items.end(), text.begin(), text.end());
        items.push_back(0);
    }
    items.push_back(0);
    WIDGET_REC *w = screen->fields[f - 1]->widget;
    edit_replace(obj_ext_chain(w), ITEM_EDIT, items.data());
    /* The field holds a whole path, shifting when it is longer than the
       field; a directory taken from the list stays in it for Enter. */
    if (w->elem_length < DIRECTORY_MAX)
        widget_field_modify(w, FD_SHLENG, DIRECTORY_MAX);
    sm_n_bitop("directory", BIT_SET, N_NOTAB);
}

const char *const CHECK_NAMES[] = {"status1", "status2"};
const int CHECK_BITS[] = {FB_BUTTON1, FB_BUTTON2};

/* The check buttons show the caller's texts when the options ask for
   them, a letter after "&" as their mnemonic; else they are hidden. */
void check_buttons_show(const Box &box)
{
    const char *texts[2] = {nullptr, nullptr};
    filebox_texts_get(&texts[0], &texts[1]);
    for (int k = 0; k < 2; ++k) {
        int f = sm_n_fldno(CHECK_NAMES[k]);
        if (f < 1 || f > box.screen->field_count)
            continue;
        WIDGET_REC *w = box.screen->fields[f - 1]->widget;
        std::string text = texts[k] ? texts[k] : "";
        if (!(box.options & CHECK_BITS[k]) || text.empty()) {
            obj_hidden_state_set(w, 1);
            continue;
        }
        int mnemonic = -1;
        std::string label = fb_label(text, &mnemonic);
        if (mnemonic >= 0) {
            unsigned char at = static_cast<unsigned char>(mnemonic);
            edit_put(obj_ext_chain(w), ACCEL, &at, 1);
        }
        sm_n_putfield(CHECK_NAMES[k], label.c_str());
    }
}

/* The result's bits of the check buttons checked. */
int check_bits()
{
    int bits = 0;
    for (int k = 0; k < 2; ++k)
        if (sm_n_fldno(CHECK_NAMES[k]) > 0 && sm_n_bitop(CHECK_NAMES[k], BIT_TST, N_SELECTED) == 1)
            bits |= CHECK_BITS[k];
    return bits;
}

/* The box's clean-up: the key routings back and the starting directory
   gone back to. */
void box_reset(Box &box)
{
    g_box = nullptr;
    sm_keyoption(NL, KEY_ROUTING, box.nl_route);
    sm_keyoption(XMIT, KEY_ROUTING, box.xmit_route);
    if (current_dir_set(box.start.c_str()) != 0)
        message(SM_CHDIR, box.start);
}

/* Runs the box on the screen opened; the chosen path, empty for none. */
std::string box_loop(Box &box)
{
    for (;;) {
        int key = sm_input(IN_AUTO);
        if (model().current_screen != box.screen)
            return {};
        switch (key) {
        case QCTL: exec_service(EXEC_KEY_RUN, &key); continue;
        case KEY_QUIT:
        case CLWIN:
        case CLAPP:
        case EXIT: return {};
        case NL:
        case XMIT: break;
        default: continue;
        }
        if (act_on_field(box) == STAY)
            continue;
        std::string directory = cwd();
        if (box.directories_only)
            return directory;
        std::string wild = field_text("wild");
        if (wild.empty())
            continue;
        if (fb_has_wildcard(wild)) {
            wild_apply(box, wild);
            sm_n_gofield("wild");
            continue;
        }
        std::string path = fb_path(wild, directory, box.start, box.start);
        std::string full = fb_path(wild, directory, "", "");
        if (!(box.options & (FB_SAVE | FB_NEW)) && !readable(full)) {
            message(SM_NOFILE, wild);
            continue;
        }
        filebox_pattern_remember(box.pattern.c_str(), directory.c_str());
        filebox_recent_add(directory.c_str());
        return path;
    }
}

/* The character box on screen "qmfilebx" or "qmdirbx". */
int char_box(const char *screen_name, std::string *chosen, const char *directory, const char *pattern,
             const char *title, int options, bool directories_only, int *bits)
{
    Box box;
    box.options = options;
    box.directories_only = directories_only;
    box.start = cwd();
    if (box.start.empty()) {
        message(SM_GETCWD);
        return -1;
    }
    SCREEN_REC *before = model().current_screen;
    if (sm_r_at_cur(screen_name) != 0 || model().current_screen == before)
        return -1;
    box.screen = model().current_screen;
    if (title && *title)
        edit_put_text(obj_ext_chain(box.screen), EDIT_TITLE, title);
    filebox_recent_add(box.start.c_str());
    recent_offer(box.screen);
    check_buttons_show(box);
    std::string dir = directory && *directory ? directory : "";
    if (dir.empty())
        if (const char *remembered = filebox_pattern_directory(pattern ? pattern : ""))
            dir = remembered;
    if (dir.empty() || current_dir_set(dir.c_str()) != 0)
        dir = box.start;
    std::string text = pattern && *pattern ? pattern : "*";
    if (change_dir(box, dir))
        wild_apply(box, text);
    /* Enter acts on the field it is pressed in: the loop sees it. */
    box.nl_route = sm_keyoption(NL, KEY_ROUTING, RETURN);
    box.xmit_route = sm_keyoption(XMIT, KEY_ROUTING, RETURN);
    g_box = &box;
    *chosen = box_loop(box);
    if (bits)
        *bits = chosen->empty() || model().current_screen != box.screen ? 0 : check_bits();
    /* Done here unless the screen's exit function did it: the screen was
       closed under the loop. */
    if (g_box == &box)
        box_reset(box);
    if (model().current_screen == box.screen)
        sm_close_window();
    return chosen->empty() ? 0 : 1;
}

/* The native dialog: 1 chosen, 0 not, -2 not handled. */
int native_box(int request, std::string *chosen, const char *directory, const char *pattern, const char *title,
               int *options)
{
    ws_hook_fn ws = foundation_cells().ws_hook;
    if (!ws)
        return -2;
    std::string start = directory && *directory ? directory : "";
    if (start.empty()) {
        bool wild = pattern && fb_has_wildcard(pattern);
        const char *remembered = filebox_pattern_directory(wild ? pattern : "");
        start = remembered ? remembered : cwd();
        if (start.empty()) {
            message(SM_GETCWD);
            return 0;
        }
    }
    FILEBOX_REQUEST r{nullptr, nullptr, start.c_str(), pattern ? pattern : "", title ? title : "", 0};
    int answer = ws(request, options ? *options : 0, &r);
    if (request == WS_DIRBOX && answer == 0)
        return -2;
    if (r.end_directory) {
        filebox_pattern_remember(pattern ? pattern : "", r.end_directory);
        filebox_recent_add(r.end_directory);
    }
    if (options)
        *options = r.button_bits;
    *chosen = r.result ? r.result : "";
    return chosen->empty() ? 0 : 1;
}

/* A double click on a list accepts as Enter does. */
int fbx_mdbl()
{
    sm_ungetkey(NL);
    return 0;
}

const BuiltinRow builtins[] = {
    {"fbx_mdbl()", builtin_fn(fbx_mdbl), CALL_PROTO},
};

/* Validation of a field the user changed and left (modified, not yet
   validated); the box's own, so nothing while no box runs. */
enum { CTX_VALIDED = 32, CTX_MDT = 64 };
bool typed_in(int flags) { return g_box && (flags & CTX_MDT) && !(flags & CTX_VALIDED); }

std::string trimmed(const char *text)
{
    std::string t = text ? text : "";
    t.erase(t.find_last_not_of(' ') + 1);
    t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
    return t;
}

/* "wild" left changed: its directory part is gone to and its file part
   is the new pattern, the lists showing what it matches. */
int fbx_wild(int, char *text, int, int flags)
{
    if (!typed_in(flags))
        return 0;
    wild_apply(*g_box, trimmed(text));
    sm_n_bitop("wild", BIT_CLR, N_MDT);
    return 0;
}

/* "directory" left changed: the box goes there (-1 when it cannot). */
int fbx_directory(int, char *text, int, int flags)
{
    if (!typed_in(flags))
        return 0;
    sm_n_bitop("directory", BIT_CLR, N_MDT);
    if (!change_dir(*g_box, trimmed(text)))
        return -1;
    lists_rebuild(*g_box);
    return 0;
}

bool group_has_selection(const char *name)
{
    SCREEN_REC *s = model().current_screen;
    GROUP_REC *g = s ? group_find_by_name(name, s) : nullptr;
    int occurrence = 0;
    return g && group_find_selected(g, &occurrence) >= 0;
}

/* The cursor entering a file of the list by the keyboard: once a file is
   chosen the choice follows the cursor and its name goes into "wild" (not
   for a new name, which the user types); with none chosen "wild" keeps the
   pattern. */
int fbx_filelist(int field, char *text, int occurrence, int flags)
{
    if (!g_box || !(flags & K_ENTRY) || input_state().last_key == MOUS)
        return 0;
    std::string file = trimmed(text);
    if (file.empty())
        return 0;
    if (group_has_selection("filelistgrp")) {
        SCREEN_REC *s = model().current_screen;
        int base = field > 0 && field <= s->field_count ? widget_fldno(s->fields[field - 1]->widget) : 0;
        item_select(base, occurrence);
    } else {
        file = g_box->pattern;
    }
    if (g_box->options & FB_NEW)
        return 0;
    sm_n_putfield("wild", file.c_str());
    sm_n_bitop("wild", BIT_CLR, N_MDT);
    return 0;
}

/* The cursor coming into the list of files by the keyboard goes to the
   file chosen; 1 when it moved. */
int fbx_file_grp(char *group, int flags)
{
    SCREEN_REC *s = model().current_screen;
    if (!g_box || !s || !(flags & K_ENTRY) || input_state().last_key == MOUS)
        return 0;
    GROUP_REC *g = group ? group_find_by_name(group, s) : nullptr;
    int occurrence = 0;
    int index = g ? group_find_selected(g, &occurrence) : -1;
    if (index < 0 || index >= s->field_count || occurrence <= 0)
        return 0;
    WIDGET_REC *w = s->fields[index]->widget;
    FIELD_REC *at = s->cur_field;
    if (at && at->widget == w && elem_occurrence(at) == occurrence)
        return 0;
    return sm_o_gofield(widget_fldno(w), occurrence) == 0 ? 1 : 0;
}

/* The screen's exit function: the clean-up when the box's screen closes,
   also when something else than the box closed it. */
int fbx_reset(char *, int flags)
{
    if (g_box && (flags & K_EXIT) && !(flags & K_EXPOSE))
        box_reset(*g_box);
    return 0;
}

enum { LIST_FIELD_FUNCTIONS = 15, LIST_SCREEN_FUNCTIONS = 16, LIST_GROUP_FUNCTIONS = 19 };
using field_fn = int (*)(int, char *, int, int);
using named_fn = int (*)(char *, int);
FNC_ENTRY field_functions[] = {
    {const_cast<char *>("fbx_wild"), reinterpret_cast<sm_func_t>(static_cast<field_fn>(fbx_wild)), 0, 0, 0, 0},
    {const_cast<char *>("fbx_directory"), reinterpret_cast<sm_func_t>(static_cast<field_fn>(fbx_directory)), 0, 0, 0,
     0},
    {const_cast<char *>("fbx_filelist"), reinterpret_cast<sm_func_t>(static_cast<field_fn>(fbx_filelist)), 0, 0, 0,
     0},
};
FNC_ENTRY screen_functions[] = {
    {const_cast<char *>("fbx_reset"), reinterpret_cast<sm_func_t>(static_cast<named_fn>(fbx_reset)), 0, 0, 0, 0},
};
FNC_ENTRY group_functions[] = {
    {const_cast<char *>("fbx_file_grp"), reinterpret_cast<sm_func_t>(static_cast<named_fn>(fbx_file_grp)), 0, 0, 0,
     0},
};

} // namespace

void filebox_builtins_install()
{
    builtins_install(builtins);
    int count = static_cast<int>(std::size(field_functions));
    sm_install(LIST_FIELD_FUNCTIONS, field_functions, &count);
    count = static_cast<int>(std::size(screen_functions));
    sm_install(LIST_SCREEN_FUNCTIONS, screen_functions, &count);
    count = static_cast<int>(std::size(group_functions));
    sm_install(LIST_GROUP_FUNCTIONS, group_functions, &count);
}

extern "C" int sm_filebox(char *buffer, int size, const char *directory, const char *pattern, const char *title,
                          int options)
{
    std::string chosen;
    int bits = options;
    int r = native_box(WS_FILEBOX, &chosen, directory, pattern, title, &bits);
    if (r == -2) {
        bits = 0;
        r = char_box("qmfilebx", &chosen, directory, pattern, title, options, false, &bits);
    }
    if (r <= 0) {
        if (buffer && size > 0)
            buffer[0] = '\0';
        return r;
    }
    int copied = fb_copy_result(buffer, size, chosen);
    if (copied < 0)
        return -1;
    return 1 | (bits & (FB_BUTTON1 | FB_BUTTON2));
}

extern "C" int sm_jfilebox(const char *target, const char *directory, const char *pattern, const char *title,
                           int options)
{
    if (!target || !*target || sm_n_fldno(target) <= 0)
        return -1;
    char path[JFILEBOX_BUFFER] = {};
    int r = sm_filebox(path, JFILEBOX_BUFFER, directory, pattern, title, options);
    if ((r & 1) == 1 && r > 0 && sm_n_putfield(target, path) != 0)
        return -1;
    return r;
}

const char *dirbox_run(const char *directory, const char *pattern, const char *title)
{
    static std::string chosen;
    chosen.clear();
    int r = native_box(WS_DIRBOX, &chosen, directory, pattern, title, nullptr);
    if (r == -2)
        r = char_box("qmdirbx", &chosen, directory, pattern, title, FB_OPEN, true, nullptr);
    return r == 1 ? chosen.c_str() : nullptr;
}
