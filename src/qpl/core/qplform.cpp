/*
 * qplform.cpp - the compiled forms of a module. Compact numbers are one
 * byte 0x00-0x7F, or two bytes with the high bit of the first set:
 * (first AND 0x7F) * 256 + second.
 *
 * Form A: edit records inside an object's QPL text.
 *   offset 0, 1 byte: record length n, header included (0 ends the chain)
 *   offset 1, 1 byte: kind: 40 source line, 53 procedure header, 54 statements
 *   offset 2, n-2:    payload
 *   40: the line's text and a NUL; a text ending in a backslash continues.
 *   53: length 2 for top-level code, else compact line, length, offset of
 *       the header text within its logical line.
 *   54: statements of six compact numbers: kind, line, last colon, colons,
 *       text length, text offset within its logical line.
 *   Checked: every record inside the text; numbers inside their record;
 *   statement kinds 1-76; statements never go back to an earlier line;
 *   texts inside the line records; a structure the compiler makes
 *   (qplstructure.h).
 *
 * Form B: an object of kind 11 in the engine's record format.
 *   type 10: procedure; second header byte its flags (2 real, 8 string);
 *            header word non-zero: the payload is its header text, whose
 *            last byte becomes the NUL.
 *   type 20: statements of the procedure before it; header word the count;
 *            each five compact numbers (kind, line, last colon, colons,
 *            length L), then L bytes of text and a NUL.
 *   type 30: ends the reading; the module's kind becomes 1. 255: the end.
 *   Checked: every statement inside its record, kinds 1-76, the NUL; a
 *   structure the compiler makes (qplstructure.h).
 */
#include <cstring>
#include <string>
#include <vector>

#include "korv/foundation/records.h"
#include "qplstmtform.h"
#include "qplstructure.h"
#include "qplrec.h"

namespace {
enum { REC_LINE = 40, REC_PROC_HEADER = 53, REC_STATEMENTS = 54 };
enum { B_PROC = 10, B_STATEMENTS = 20, B_COMPILED = 30 };
constexpr int FORM_OK = 0;
constexpr int FORM_BAD = -1;
constexpr uint8_t COMPACT_LONG = 0x80;

bool kind_valid(int kind) { return kind >= 1 && kind <= K_LAST; }


QPL_PROC *proc_make(const char *header, size_t n, uint32_t flags)
{
    size_t extra = header ? n + 1 : 0;
    auto *block = static_cast<char *>(sm_fmalloc(sizeof(QPL_PROC) + extra));
    if (!block)
        return nullptr;
    auto *p = reinterpret_cast<QPL_PROC *>(block);
    *p = QPL_PROC{};
    p->flags = flags;
    if (header) {
        p->header = block + sizeof(QPL_PROC);
        std::memcpy(p->header, header, n);
        p->header[n] = 0;
    }
    return p;
}

/* Builds a list in order; frees it unless released. */
struct ProcList {
    QPL_PROC *head = nullptr;
    QPL_PROC **tail = &head;
    QPL_STMT **stmt_tail = nullptr;
    ~ProcList() { qpl_procs_free(head); }
    void add(QPL_PROC *p)
    {
        *tail = p;
        tail = &p->next;
        stmt_tail = &p->first;
    }
    void add(QPL_STMT *s)
    {
        *stmt_tail = s;
        stmt_tail = &s->next;
    }
    QPL_PROC *release()
    {
        QPL_PROC *p = head;
        head = nullptr;
        return p;
    }
};
} // namespace

int qpl_varint_read(const uint8_t *&p, const uint8_t *end, int *value)
{
    if (p >= end)
        return FORM_BAD;
    if (!(*p & COMPACT_LONG)) {
        *value = *p++;
        return FORM_OK;
    }
    if (end - p < 2)
        return FORM_BAD;
    *value = (p[0] & 0x7f) * 256 + p[1];
    p += 2;
    return FORM_OK;
}

/* ---- Form A ---- */

namespace {
struct LineRecords {
    std::vector<const uint8_t *> lines; /* payload of each line record, by line number - 1 */
    std::vector<int> lengths;           /* text length without the NUL */
};

/* Copies L characters from offset O of the logical line starting at line N. */
bool qpl_line_text(const LineRecords &r, int line, int length, int offset, std::string &out)
{
    out.clear();
    if (length < 1)
        return true;
    for (size_t i = static_cast<size_t>(line) - 1; line >= 1 && i < r.lines.size(); ++i) {
        const char *text = reinterpret_cast<const char *>(r.lines[i]);
        int d = r.lengths[i];
        bool continues = d > 0 && text[d - 1] == '\\';
        if (continues)
            --d;
        if (offset >= d) {
            offset -= d;
        } else {
            int take = d - offset < length - static_cast<int>(out.size()) ? d - offset : length - static_cast<int>(out.size());
            out.append(text + offset, static_cast<size_t>(take));
            offset = 0;
        }
        if (static_cast<int>(out.size()) == length)
            return true;
        if (!continues)
            return false;
    }
    return false;
}

/* Result-type flags from the header's line: d double, s string, p plain. */
int header_flags(const LineRecords &r, int line, uint32_t *flags)
{
    for (size_t i = static_cast<size_t>(line) - 1; line >= 1 && i < r.lines.size(); ++i) {
        const char *text = reinterpret_cast<const char *>(r.lines[i]);
        const char *p = skip_blanks(text);
        if (!*p || (p[0] == '\\' && !p[1]))
            continue;
        switch (*p) {
        case 'd': case 'D': *flags = PF_REAL; return FORM_OK;
        case 's': case 'S': *flags = PF_STRING; return FORM_OK;
        case 'p': case 'P': *flags = 0; return FORM_OK;
        default: return FORM_BAD;
        }
    }
    return FORM_BAD;
}
} // namespace

/* Reads the line records of a QPL text, then the compiled records after
   them when there are any. *out stays null when the text has no compiled
   records; 0, or an error code for a damaged text. */
int qpl_module_read(const uint8_t *records, size_t size, QPL_PROC **out, std::string *source)
{
    *out = nullptr;
    LineRecords lines;
    size_t at = 0;
    while (at + 1 < size && records[at] && records[at + 1] == REC_LINE) {
        size_t n = records[at];
        if (n < 2 || at + n > size)
            return SM_FILEIO;
        const uint8_t *payload = records + at + 2;
        size_t text = n - 2;
        size_t len = text ? strnlen(reinterpret_cast<const char *>(payload), text) : 0;
        if (text && len == text)
            return SM_FILEIO; /* the NUL must be inside the record */
        lines.lines.push_back(text ? payload : reinterpret_cast<const uint8_t *>(""));
        lines.lengths.push_back(static_cast<int>(len));
        if (source) {
            source->append(reinterpret_cast<const char *>(lines.lines.back()), len);
            source->push_back('\n');
        }
        at += n;
    }
    if (at + 1 >= size || !records[at] || records[at + 1] != REC_PROC_HEADER)
        return 0;
    ProcList list;
    int last_line = 0;
    std::string text;
    while (at + 1 < size && records[at] && records[at + 1] == REC_PROC_HEADER) {
        size_t n = records[at];
        if (n < 2 || at + n > size)
            return SM_FILEIO;
        const uint8_t *p = records + at + 2, *end = records + at + n;
        QPL_PROC *proc = nullptr;
        if (n == 2) {
            proc = proc_make(nullptr, 0, 0);
        } else {
            int line = 0, length = 0, offset = 0;
            uint32_t flags = 0;
            if (qpl_varint_read(p, end, &line) || qpl_varint_read(p, end, &length) || qpl_varint_read(p, end, &offset) ||
                p != end || !qpl_line_text(lines, line, length, offset, text) || header_flags(lines, line, &flags))
                return SM_FILEIO;
            proc = proc_make(text.c_str(), text.size(), flags);
        }
        if (!proc)
            return SM_MALLOC;
        list.add(proc);
        at += n;
        while (at + 1 < size && records[at] && records[at + 1] == REC_STATEMENTS) {
            size_t m = records[at];
            if (m < 2 || at + m > size)
                return SM_FILEIO;
            const uint8_t *q = records + at + 2, *qend = records + at + m;
            while (q < qend) {
                int v[6];
                for (int &x : v)
                    if (qpl_varint_read(q, qend, &x))
                        return SM_FILEIO;
                if (!kind_valid(v[0]) || v[1] < last_line || !qpl_line_text(lines, v[1], v[4], v[5], text))
                    return SM_FILEIO;
                last_line = v[1];
                QPL_STMT *st = qpl_stmt_new(v[0], v[1], v[2], v[3], text.c_str(), text.size());
                if (!st)
                    return SM_MALLOC;
                list.add(st);
            }
            at += m;
        }
    }
    if (!qpl_structure_valid(list.head))
        return SM_FILEIO;
    *out = list.release();
    qpl_stmt_forms_make(*out);
    return 0;
}

/* ---- Form B ---- */

int qpl_library_module_read(QFILE *f, QPL_PROC **out, int *kind)
{
    *out = nullptr;
    *kind = MODK_SOURCE;
    FILE_HEADER fh{};
    if (file_header_read(f, &fh) != 0)
        return SM_FILEIO;
    ProcList list;
    bool in_proc = false;
    std::vector<uint8_t> payload;
    for (;;) {
        REC_HEADER h{};
        if (record_header_read(f, &h) != 0 || vofile_error(f))
            return SM_FILEIO;
        if (h.type == REC_TYPE_END)
            break;
        uint32_t header_size = h.short_form ? REC_SHORT_SIZE : REC_LONG_SIZE;
        if (h.length < header_size || h.length - header_size > static_cast<uint32_t>(VAR_BYTES_MAX))
            return SM_FILEIO;
        payload.resize(h.length - header_size);
        if (!payload.empty() &&
            vofile_read(f, payload.data(), static_cast<int32_t>(payload.size())) != static_cast<int32_t>(payload.size()))
            return SM_FILEIO;
        if (h.type == B_COMPILED) {
            *kind = MODK_COMPILED;
            break;
        }
        if (h.type == B_PROC) {
            uint32_t flags = static_cast<uint32_t>(h.subtype) & (PF_REAL | PF_STRING);
            QPL_PROC *p = nullptr;
            if (h.count) {
                if (payload.empty())
                    return SM_FILEIO;
                p = proc_make(reinterpret_cast<const char *>(payload.data()), payload.size() - 1, flags);
            } else {
                p = proc_make(nullptr, 0, flags);
            }
            if (!p)
                return SM_MALLOC;
            list.add(p);
            in_proc = true;
            continue;
        }
        if (h.type != B_STATEMENTS) {
            in_proc = false;
            continue;
        }
        if (!in_proc)
            continue;
        const uint8_t *q = payload.data(), *end = payload.data() + payload.size();
        for (int i = 0; i < h.count; ++i) {
            int v[5];
            for (int &x : v)
                if (qpl_varint_read(q, end, &x))
                    return SM_FILEIO;
            if (!kind_valid(v[0]) || end - q < v[4] + 1 || q[v[4]] != 0)
                return SM_FILEIO;
            QPL_STMT *st = qpl_stmt_new(v[0], v[1], v[2], v[3], reinterpret_cast<const char *>(q), static_cast<size_t>(v[4]));
            if (!st)
                return SM_MALLOC;
            list.add(st);
            q += v[4] + 1;
        }
    }
    /* The parameter list marks its procedure. */
    for (QPL_PROC *p = list.head; p; p = p->next)
        for (QPL_STMT *s = p->first; s; s = s->next)
            if (s->kind == K_DEREF)
                p->flags |= PF_PARAMS;
    if (!qpl_structure_valid(list.head))
        return SM_FILEIO;
    *out = list.release();
    qpl_stmt_forms_make(*out);
    return 0;
}

QPL_STMT *qpl_stmt_new(int kind, int line, int last_colon, int colons, const char *text, size_t n)
{
    auto *block = static_cast<char *>(sm_fmalloc(sizeof(QPL_STMT) + n + 1));
    if (!block)
        return nullptr;
    auto *st = reinterpret_cast<QPL_STMT *>(block);
    st->next = nullptr;
    st->kind = static_cast<uint16_t>(kind);
    st->line = static_cast<uint16_t>(line);
    st->last_colon = static_cast<uint16_t>(last_colon);
    st->colons = static_cast<uint16_t>(colons);
    st->text = block + sizeof(QPL_STMT);
    st->marks = 0;
    st->fast_state = 0;
    st->fast_use = 0;
    st->fast = nullptr;
    st->loop_state = 0;
    st->loop = nullptr;
    std::memcpy(st->text, text, n);
    st->text[n] = 0;
    return st;
}
