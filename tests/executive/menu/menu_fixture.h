/*
 * menu_fixture.h - menu scripts built byte by byte, written to a scratch
 * directory, a recording window-system hook, and a clean menu state with
 * the dispatcher installed for each test.
 */
#ifndef KORV_TEST_MENU_FIXTURE_H
#define KORV_TEST_MENU_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "korv/executive/exec.h"
#include "korv/executive/menus.h"
#include "korv/foundation/fcells.h"
#include "korv/model/modelstate.h"
#include "korv/model/screen.h"
#include "korv/winstack/reset.h"

using MenuBytesVec = std::vector<uint8_t>;

/* One tagged entry: a text with its NUL. */
inline MenuBytesVec text_entry(int tag, const std::string &text)
{
    /* The length byte counts itself, the tag, the text and the closing NUL, so "bar" gives 3 + 3 =
       6. It is a single byte, so a text can have at most 252 characters. */
    MenuBytesVec e{static_cast<uint8_t>(text.size() + 3), static_cast<uint8_t>(tag)};
    e.insert(e.end(), text.begin(), text.end());
    e.push_back(0);
    return e;
}

/* One item of an items() record. The mnemonic is a zero-based index into the label, with -1 for
   none: 1 in "Save" picks the a. The entries are complete tagged entries, written after the four
   numbers in the order given. */
struct ItemSpec {
    int type = MI_ACTION_BTTN;
    int mnemonic = -1;
    int accel = 0;
    int flags = 0x1900;
    std::vector<MenuBytesVec> entries;
};

/* A menu script file, record by record. */
class MenuScriptBytes {
  public:
    explicit MenuScriptBytes(int version = 0x0601, int kind = 12)
    {
        /* Bytes 6 and 7 hold the version, high byte first, so the default 0x0601 is written as 6,
           1. Tests can pass another version or kind to get a different header. */
        bytes_ = {'V', 'O', 0, 12, 0, 0, static_cast<uint8_t>(version >> 8), static_cast<uint8_t>(version),
                  static_cast<uint8_t>(kind), 0, 0, 0};
    }
    MenuScriptBytes &record(int type, int count, const MenuBytesVec &payload)
    {
        /* The length covers the six-byte record header as well as the payload, so a record without
           payload has length 6, as in the closing record that done() adds. */
        size_t length = payload.size() + 6;
        MenuBytesVec h{static_cast<uint8_t>(type), 0, static_cast<uint8_t>(length >> 8),
                       static_cast<uint8_t>(length), static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
        bytes_.insert(bytes_.end(), h.begin(), h.end());
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
        return *this;
    }
    MenuScriptBytes &menu(int flags, std::initializer_list<MenuBytesVec> entries)
    {
        MenuBytesVec p{static_cast<uint8_t>(flags >> 8), static_cast<uint8_t>(flags)};
        for (const MenuBytesVec &e : entries)
            p.insert(p.end(), e.begin(), e.end());
        /* A zero where the next entry's length would stand ends the list. It can't be mistaken for
           an entry, because a length counts at least its own byte. */
        p.push_back(0);
        return record(1, 0, p);
    }
    MenuScriptBytes &menu(const std::string &name, int flags = 0x1900) { return menu(flags, {text_entry(1, name)}); }
    /* Adds the items of the menu written just before, so call it directly after that menu(). */
    MenuScriptBytes &items(std::initializer_list<ItemSpec> items)
    {
        MenuBytesVec p;
        for (const ItemSpec &i : items) {
            /* Each number takes two bytes, high byte first. The default mnemonic of -1 comes out
               as FF FF. */
            for (int v : {i.type, i.mnemonic, i.accel, i.flags}) {
                p.push_back(static_cast<uint8_t>(v >> 8));
                p.push_back(static_cast<uint8_t>(v));
            }
            for (const MenuBytesVec &e : i.entries)
                p.insert(p.end(), e.begin(), e.end());
            p.push_back(0);
        }
        return record(2, static_cast<int>(items.size()), p);
    }
    /* An item with a name, a label and, for a submenu, the submenu's name. */
    static ItemSpec action(const std::string &name, const std::string &label = "", int accel = 0)
    {
        ItemSpec i;
        i.accel = accel;
        i.entries.push_back(text_entry(1, name));
        /* An empty label writes no entry at all, which differs from an entry holding an empty
           text. */
        if (!label.empty())
            i.entries.push_back(text_entry(6, label));
        return i;
    }
    static ItemSpec submenu(const std::string &name, const std::string &target)
    {
        ItemSpec i;
        i.type = MI_SUBMENU;
        /* The target is only a name, so it may belong to a later menu, to this same menu, or to
           none. */
        i.entries = {text_entry(1, name), text_entry(8, target)};
        return i;
    }
    /* Adds bytes with no header or length of their own; the caller must lay them out. */
    MenuScriptBytes &raw(const MenuBytesVec &b)
    {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    MenuBytesVec done() const
    {
        /* The closing record goes on a copy, so the builder can be extended and finished again. */
        MenuBytesVec b = bytes_;
        for (uint8_t v : {0xFF, 0, 0, 6, 0, 0})
            b.push_back(v);
        return b;
    }

  private:
    MenuBytesVec bytes_;
};

/* Notices to the window-system hook, in order. */
struct Notice {
    int request;
    int value;
    bool operator==(const Notice &o) const { return request == o.request && value == o.value; }
};
inline std::vector<Notice> &notices()
{
    /* A static inside an inline function is one object for the whole program, so the hook and the
       tests in every source file share the same list. */
    static std::vector<Notice> n;
    return n;
}
inline int record_notice(int request, int value, void *)
{
    notices().push_back({request, value});
    return 0;
}
inline std::ostream &operator<<(std::ostream &os, const Notice &n)
{
    /* Lets a failed comparison print the notices as pairs of numbers. */
    return os << "{" << n.request << "," << n.value << "}";
}

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        exec_reset();
        model_reset();
        /* The dispatcher goes in after exec_reset(), which would take it out again. */
        sm_mncrinit6();
        /* The list outlives each test, so entries of the previous one must go. */
        notices().clear();
        static int serial = 0;
        /* The process id separates test programs running side by side, and the serial separates
           the tests within one program. */
        dir_ = std::filesystem::temp_directory_path() /
               ("korvmenu_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        /* The hook goes first, so nothing the resets do is added to the list. */
        foundation_cells().ws_hook = nullptr;
        exec_reset();
        model_reset();
        std::filesystem::remove_all(dir_);
    }
    /* The script written as "<name>.mnu"; answers the name to load it by. */
    std::string script_file(const std::string &name, const MenuBytesVec &bytes)
    {
        /* The full path without its extension is both what the loader is given and the script name
           used in later calls. */
        std::string base = (dir_ / name).string();
        std::ofstream out(base + ".mnu", std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return base;
    }
    /* Tests call this at the point from which notices matter; earlier ones are not kept. */
    void record_notices() { foundation_cells().ws_hook = record_notice; }
    std::filesystem::path dir_;
};

#endif
