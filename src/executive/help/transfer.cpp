/*
 * transfer.cpp - the transfer list of an item selection: which fields of
 * the help screen are copied to which fields of the calling screen, the
 * values read on the help screen and written back on the caller.
 */
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "helpstate.h"
#include "korv/executive/help.h"
#include "korv/model.h"
#include "korv/model/dataref.h"
#include "korv/model/modelstate.h"

namespace {
enum { TRANSFER_BAD = -2, NAME_LIMIT = 64 };
enum { STORED = 1, UNRESOLVED = -1 };

/* A reference of the list: "#n", "#+n", "#-n" (relative to a base field)
   or a name, either with an optional "[occurrence]". */
struct Ref {
    bool numbered = false;
    bool relative = false;
    int number = 0;
    std::string name;
    int occurrence = 0; /* 0: the base occurrence */
    bool ok = false;
};

Ref parse_ref(const std::string &text)
{
    Ref r;
    std::string body = text;
    size_t open = body.find('[');
    if (open != std::string::npos) {
        if (body.back() != ']')
            return r;
        std::string sub = body.substr(open + 1, body.size() - open - 2);
        char *end = nullptr;
        long o = std::strtol(sub.c_str(), &end, 10);
        if (sub.empty() || *end || o < 1)
            return r;
        r.occurrence = static_cast<int>(o);
        body.resize(open);
    }
    if (!body.empty() && body[0] == '#') {
        std::string n = body.substr(1);
        r.numbered = true;
        r.relative = !n.empty() && (n[0] == '+' || n[0] == '-');
        char *end = nullptr;
        long v = std::strtol(n.c_str(), &end, 10);
        size_t digits_at = r.relative ? 1 : 0;
        if (n.size() <= digits_at || !std::isdigit(static_cast<unsigned char>(n[digits_at])) || *end)
            return r;
        r.number = static_cast<int>(v);
    } else {
        if (body.empty())
            return r;
        r.name = body;
    }
    r.ok = true;
    return r;
}

/* Field number of a numbered reference against a base field. */
int ref_field(const Ref &r, int base) { return r.relative ? base + r.number : r.number; }

/* Text of a resolved reference on the current screen, trailing blanks cut. */
bool read_text(const Ref &r, int base_field, int base_occurrence, std::string *out)
{
    int occurrence = r.occurrence ? r.occurrence : base_occurrence;
    DATA_REF ref{};
    bool ok = r.numbered ? dataref_resolve(&ref, nullptr, ref_field(r, base_field), 0, occurrence, DR_READ) != nullptr
                         : dataref_resolve(&ref, r.name.c_str(), 0, 0, occurrence, DR_READ) != nullptr;
    if (ok) {
        std::string text(static_cast<size_t>(ref.length) + 1, '\0');
        int n = dataref_copy_text(text.data(), &ref);
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
        *out = text;
    }
    dataref_release(&ref, 0);
    return ok;
}
} // namespace

extern "C" int sm_transfer(const char *pairs)
{
    HelpState &h = help_now();
    if (!pairs)
        return TRANSFER_BAD;
    /* The caller's text may be a literal: the commas become blanks in a copy. */
    std::string text(pairs);
    int depth = 0;
    for (char &c : text) {
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        else if (c == ',' && depth == 0)
            c = ' ';
    }
    if (depth != 0) {
        h.transfers.clear();
        return TRANSFER_BAD;
    }
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end;
    }
    bool bad = words.size() % 2 != 0;
    for (const std::string &w : words)
        bad = bad || w.size() >= NAME_LIMIT || !parse_ref(w).ok;
    if (bad) {
        h.transfers.clear();
        return TRANSFER_BAD;
    }
    for (size_t i = 0; i < words.size(); i += 2)
        h.transfers.insert(h.transfers.begin(), TransferPair{words[i], words[i + 1], {}});
    return 0;
}

void transfer_read()
{
    HelpState &h = help_now();
    if (h.transfers.empty())
        h.transfers.push_back(TransferPair{"#+0", "#+0", {}});
    SCREEN_REC *s = model().current_screen;
    FIELD_REC *e = s ? s->cur_field : nullptr;
    int field = e ? e->field_no : 0;
    int occurrence = e ? sm_occur_no() : 0;
    for (TransferPair &p : h.transfers) {
        p.value.clear();
        read_text(parse_ref(p.source), field, occurrence, &p.value);
    }
}

int transfer_write(SCREEN_REC *caller)
{
    HelpState &h = help_now();
    if (!caller || model().current_screen != caller)
        return 0;
    int answer = 0;
    for (const TransferPair &p : h.transfers) {
        Ref r = parse_ref(p.target);
        int occurrence = r.occurrence ? r.occurrence : h.occurrence;
        int rc = r.numbered ? sm_o_putfield(ref_field(r, h.field_number), occurrence, p.value.c_str())
                            : sm_i_putfield(r.name.c_str(), occurrence, p.value.c_str());
        if (rc < 0)
            return UNRESOLVED;
        answer = STORED;
    }
    return answer;
}
