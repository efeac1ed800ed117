/*
 * msgtext_test.cpp - every message the engine's code can raise has a text
 * in the compiled message file. The numbers come from the sources: each
 * SM_, DM_, QM_ or FM_ name the code mentions, valued by the code's own
 * definition or else by the constant table, that falls in class SM or DM.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <cstdlib>

#include "korv/emsg.h"
#include "korv/foundation/messages.h"
#include "korv/messages.h"

namespace {

namespace fs = std::filesystem;

enum { CLASS_SM = 8, CLASS_DM = 13, CLASS_SIZE = 4096 };
/* A message the scan must find: the screen-not-found message. */
enum { SM_NOFORM_NUMBER = 32782 };

/* Names in the message classes that are not messages. */
const std::set<std::string> k_not_messages = {
    "DM_DBG_CLASS", "DM_DBG_ENTER", "DM_DBG_ERROR", "DM_DBG_EXIT", "DM_DBG_WARNING", /* debugger events */
    "SM_MB_ICONWARNING", /* a message box's icon, passed by name */
};

/* Families the code reaches by adding to the first: the first name and the
   number of messages. */
struct Family {
    const char *first;
    int count;
};
const Family k_families[] = {
    {"SM_DAYA1", 7}, {"SM_DAYL1", 7}, {"SM_MONA1", 12}, {"SM_MONL1", 12}, {"SM_0DEF_DTIME", 10}, {"FM_YR4", 29},
};

bool in_message_class(long value)
{
    long cls = value / CLASS_SIZE;
    return value >= 0 && (cls == CLASS_SM || cls == CLASS_DM);
}

std::map<std::string, long> constant_table()
{
    std::map<std::string, long> table;
    std::ifstream in(std::string(KORV_SOURCE_DIR) + "/data/constants.txt");
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        std::string value = line.substr(tab + 1);
        char *end = nullptr;
        long v = std::strtol(value.c_str(), &end, 10);
        if (!value.empty() && end && *end == '\0')
            table[line.substr(0, tab)] = v;
    }
    return table;
}

struct SourceScan {
    std::map<std::string, long> defined; /* name = number written in the code */
    std::set<std::string> mentioned;     /* message-class names the code uses */
};

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool message_name(const std::string &w)
{
    if (w.size() < 4 || w[2] != '_')
        return false;
    std::string prefix = w.substr(0, 2);
    if (prefix != "SM" && prefix != "DM" && prefix != "QM" && prefix != "FM")
        return false;
    for (char c : w)
        if (std::islower(static_cast<unsigned char>(c)))
            return false;
    return true;
}

/* The names of one text, and "name = digits" definitions among them. */
void scan_text(const std::string &s, SourceScan &scan)
{
    size_t i = 0;
    while (i < s.size()) {
        if (!word_char(s[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < s.size() && word_char(s[i]))
            ++i;
        std::string w = s.substr(start, i - start);
        if (!message_name(w))
            continue;
        scan.mentioned.insert(w);
        size_t j = i;
        while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j])))
            ++j;
        if (j >= s.size() || s[j] != '=' || (j + 1 < s.size() && s[j + 1] == '='))
            continue;
        ++j;
        while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j])))
            ++j;
        size_t digits = j;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
            ++j;
        if (j > digits && (j >= s.size() || !word_char(s[j])))
            scan.defined.emplace(w, std::stol(s.substr(digits, j - digits)));
    }
}

SourceScan scan_sources()
{
    SourceScan scan;
    for (const auto &entry : fs::recursive_directory_iterator(std::string(KORV_SOURCE_DIR) + "/src")) {
        std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        scan_text(text.str(), scan);
    }
    return scan;
}

class MessageTexts : public ::testing::Test {
  protected:
    void SetUp() override
    {
        messages_reset();
        ASSERT_EQ(sm_msgread("SM", CLASS_SM, 3, KORV_MSGFILE), 0);
        ASSERT_EQ(sm_msgread("DM", CLASS_DM, 3, KORV_MSGFILE), 0);
        table = constant_table();
        scan = scan_sources();
    }
    void TearDown() override { messages_reset(); }

    /* The number the code raises for a name; -1 when nothing values it. */
    long number_of(const std::string &name) const
    {
        auto d = scan.defined.find(name);
        if (d != scan.defined.end())
            return d->second;
        auto t = table.find(name);
        return t == table.end() ? -1 : t->second;
    }

    std::map<std::string, long> table;
    SourceScan scan;
};

TEST_F(MessageTexts, EveryRaisedMessageHasAText)
{
    std::map<long, std::string> wanted;
    for (const std::string &name : scan.mentioned) {
        long n = number_of(name);
        if (in_message_class(n) && !k_not_messages.count(name))
            wanted.emplace(n, name);
    }
    for (const Family &f : k_families) {
        long first = number_of(f.first);
        ASSERT_TRUE(in_message_class(first)) << f.first;
        for (int i = 0; i < f.count; ++i)
            wanted.emplace(first + i, std::string(f.first) + "+" + std::to_string(i));
    }
    /* A scan that found nothing would prove nothing. */
    ASSERT_GT(wanted.size(), 150u);
    ASSERT_EQ(wanted.count(SM_NOFORM_NUMBER), 1u);
    std::string without;
    for (const auto &[number, name] : wanted) {
        const char *text = sm_msgfind(static_cast<int>(number));
        if (!text || !*text)
            without += " " + name + "(" + std::to_string(number) + ")";
    }
    EXPECT_EQ(without, "") << "messages without a text";
}

TEST_F(MessageTexts, CodeAndConstantTableGiveTheSameNumbers)
{
    std::string differ;
    for (const auto &[name, value] : scan.defined) {
        auto t = table.find(name);
        if (in_message_class(value) && t != table.end() && t->second != value)
            differ += " " + name + "(" + std::to_string(value) + "/" + std::to_string(t->second) + ")";
    }
    EXPECT_EQ(differ, "");
}

} // namespace
