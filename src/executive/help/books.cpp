/*
 * books.cpp - the engine's own online-help hook: a topic, with or without
 * its collection, shown by the book browser with the books directory and
 * collection set for it.
 */
#include <cstring>
#include <string>

#include "helpstate.h"
#include "korv/executive/exec.h"
#include "korv/executive/help.h"
#include "korv/foundation/options.h"

namespace {
constexpr const char *BASICS_TOPIC = "edBasics";
constexpr const char *SMBASE_WORD = "$SMBASE";
constexpr size_t COLLECTION_MAX = 31;
constexpr size_t BLANK_TOPIC_MAX = 3;
enum { NOT_SHOWN = -1 };

BookSettings &books() { return help_record().books; }

// The drive colon counts too, so a directory such as "C:books" ends in a separator followed by
// "books".
bool is_separator(char c) { return c == '\\' || c == ':' || c == '/'; }

/* Empty, or nothing but a few blanks: the general topic. */
bool is_blank_topic(const std::string &topic)
{
    // Four blanks are too many for this test and go on as the topic itself; an empty topic passes,
    // since the search then finds nothing.
    return topic.size() <= BLANK_TOPIC_MAX && topic.find_first_not_of(' ') == std::string::npos;
}
} // namespace

extern "C" int sm_dynatext_help_hook(char *topic)
{
    if (!topic)
        return 0;
    std::string text = topic;
    if (is_blank_topic(text))
        text = BASICS_TOPIC;
    if (!text.empty() && text[0] == '@')
        text.erase(0, 1);
    const char *collection = dynatext_default_collection();
    // Declared outside the block below because collection may point into it until the browser has
    // been called.
    std::string named;
    if (size_t bang = text.find('!'); bang != std::string::npos) {
        // With "manual!setup" the collection is "manual" and the topic "setup"; a collection name
        // is cut after 31 characters.
        named = text.substr(0, bang).substr(0, COLLECTION_MAX);
        text.erase(0, bang + 1);
        if (text.empty())
            text = BASICS_TOPIC;
        /* the report writer's and the web layer's books are in the default collection */
        if (named != "rw" && named != "web")
            collection = named.c_str();
    }
    // The request holds bare pointers into text, named and the settings, all of which outlive the
    // call.
    HELP_BOOK request{dynatext_books_dir(), collection, text.c_str()};
    auto show = exec_cells().book_show;
    return show ? show(&request) : NOT_SHOWN;
}

// A null name means no collection is set, which differs from an empty name: that one is set and
// handed out as "".
void dynatext_collection_set(const char *name)
{
    BookSettings &b = books();
    b.collection_set = name != nullptr;
    b.collection = name ? name : "";
}

// Normalises the directory before storing it. "C:\docs\books\" loses its last separator, then the
// "\books" part, and is kept as "C:/docs". Null unsets it, and dynatext_books_dir then returns
// null.
void dynatext_books_dir_set(const char *directory)
{
    BookSettings &b = books();
    b.books_dir_set = directory != nullptr;
    b.books_dir.clear();
    if (!directory)
        return;
    std::string d = directory;
    if (!d.empty() && is_separator(d.back()))
        d.pop_back();
    const std::string last = "books";
    // The size test keeps the index below from going under zero, so a bare "books" stays, as does
    // "mybooks", which has no separator before the word.
    if (d.size() > last.size() && d.compare(d.size() - last.size(), last.size(), last) == 0 &&
        is_separator(d[d.size() - last.size() - 1]))
        d.erase(d.size() - last.size() - 1);
    if (size_t at = d.find(SMBASE_WORD); at != std::string::npos) {
        const char *base = setup_value("SMBASE");
        d.replace(at, std::strlen(SMBASE_WORD), base ? base : "");
    }
    // Done last so that backslashes brought in by the value of SMBASE are turned as well.
    for (char &c : d)
        if (c == '\\')
            c = '/';
    b.books_dir = d;
}

const char *dynatext_default_collection()
{
    const BookSettings &b = books();
    return b.collection_set ? b.collection.c_str() : nullptr;
}

const char *dynatext_books_dir()
{
    const BookSettings &b = books();
    return b.books_dir_set ? b.books_dir.c_str() : nullptr;
}
