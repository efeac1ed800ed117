/*
 * tmexport.cpp - export and import of a transaction's working state (per
 * table view: current occurrence, link values, copied ranges, images and
 * the data that differs from the database), so that a transaction survives
 * its screen being closed and opened again. The format and its reader are
 * in tmstream.cpp; an import applies nothing unless the whole stream reads.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korv/foundation/osfile.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/bitop.h"
#include "korv/props.h"
#include "korv/tm/tm.h"
#include "korv/tm/tmexport.h"
#include "tmcore.h"
#include "tminfo.h"
#include "tmstream.h"

namespace {
// The file entry points all share this one name, so each file export replaces the one before it,
// and an import reads whatever kind of stream was exported last.
const char k_file[] = "export.dat";
/* Longest stream an import reads. */
constexpr size_t k_stream_max = 64u << 20;

// The copy comes from malloc because its owners release it with free, as set_link_values does with
// link_value. The text must not be null; a failed allocation gives null.
char *dup_text(const char *text)
{
    size_t n = std::strlen(text) + 1;
    auto *p = static_cast<char *>(std::malloc(n));
    if (p)
        std::memcpy(p, text, n);
    return p;
}

// Both directions use this test: write_tv to choose the column names it lists, values_in_order to
// choose the columns that get a value back. Changing it for one side only would shift values
// between columns.
bool saved_entry(const TM_COLUMN *c) { return (c->col_flags & TMC_FIELD) && c->value && *c->value; }
bool linked_entry(const TM_COLUMN *c)
{
    return (c->col_flags & TMC_FIELD) && (c->col_flags & TMC_LINKED) && c->join_kind != TMJ_SAME_SV;
}

// Trailing blanks are cut, so "AB  " gives "AB" and padding alone does not count as data. Field
// number 0 or an occurrence without data gives an empty text.
std::string occ_text(int field_number, int occ)
{
    char *p = field_number ? sm_o_fptr(field_number, occ) : nullptr;
    std::string t = p ? p : "";
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

/* The whole text of a word-wrapped member. */
std::string wrapped_text(int field_number)
{
    int n = sm_ww_length(field_number);
    if (n <= 0)
        return "";
    // The extra byte leaves room for a terminator, and the resize below drops it again: with n =
    // 10 the buffer has 11 bytes, and the result keeps at most 10. A negative count gives an empty
    // text.
    std::string t(static_cast<size_t>(n) + 1, '\0');
    int got = sm_gwrap(t.data(), field_number, n + 1);
    t.resize(static_cast<size_t>(got > 0 ? std::min(got, n) : 0));
    return t;
}

/* Makes the transaction's screen current for the length of a call and puts
   the current screen and table view back afterwards. */
struct Restore {
    // Member initialisers run before the constructor body, so this holds the caller's screen
    // although the body may replace the current one.
    SCREEN_REC *screen = model().current_screen;
    std::string tv;
    explicit Restore(TM_TRANSACTION *t)
    {
        tm_attr_get_text(TM_TV_NAME, tv);
        if (t && t->screen)
            model().current_screen = t->screen;
    }
    ~Restore()
    {
        // Without a current transaction there is nothing to hold the table view name. The name is
        // stored while the transaction's screen is still current, and only then does the caller's
        // screen return.
        if (tm_state().current)
            tm_attr_store_text(TM_TV_NAME, tv.c_str());
        model().current_screen = screen;
    }
};

// Switches tracking off for a scope and puts the former setting back on every way out. Both
// imports hold one around apply_tv, so the field writes made there run untracked.
struct Tracking {
    bool was = tm_tracking_set(false);
    ~Tracking() { tm_tracking_set(was); }
};

// The order is that of the member chain. It matters because the data lines of a row carry no names
// and are matched to the N records by position.
std::vector<WIDGET_REC *> members_of(TM_TV_INFO *info)
{
    std::vector<WIDGET_REC *> out;
    for (WIDGET_REC *w = tm_tv_first_member(info->tv_object); w; w = tm_tv_next_member(w))
        out.push_back(w);
    return out;
}

/* Extension block of a widget whose data went into a stream while the
   application ran under the web layer (payload: one flag byte). */
constexpr int EXT_TM_EXPORTED = 24;

// A negative answer, as for a property that cannot be read, counts as not being under the web
// layer.
bool in_web() { return sm_prop_get_int(PR_APPLICATION, sm_prop_name_to_id("in_web")) > 0; }

// A block already present is reused, so a widget exported repeatedly keeps a single one. If no
// block can be allocated the widget stays unmarked and the export goes on.
void exported_mark(WIDGET_REC *w)
{
    if (EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_TM_EXPORTED)) {
        *ext_data<unsigned char>(b) = 1;
        return;
    }
    if (EXT_BLOCK *b = ext_block_new(EXT_TM_EXPORTED, EXT_HEAD + 1)) {
        *ext_data<unsigned char>(b) = 1;
        ext_block_push(&w->h.extensions, b);
    }
}

void exported_marks_clear(SCREEN_REC *screen)
{
    // Field numbers start at 1. Comparing with widget_fldno clears a widget only at its own
    // number, even if several numbers lead to it. With a null screen the loop does not run.
    for (int f = 1; screen && f <= screen->field_count; ++f)
        if (WIDGET_REC *w = screen_widget_of(screen, f); w && widget_fldno(w) == f)
            ext_block_unlink(&w->h.extensions, EXT_TM_EXPORTED, 1);
}

// Appends one table view as tagged lines: name, occurrences, link values, copied ranges, column
// names, images, member names, then the rows. Names go before the values that depend on them,
// since image values and row lines are matched by position. With force every row is written as
// data, whatever the mode or the images say.
void write_tv(std::string &out, TM_TV_INFO *info, bool force)
{
    out += 'T';
    tm_stream_put_text(out, info->name);
    out += "\nO";
    tm_stream_put_int(out, info->cur_occ);
    tm_stream_put_int(out, info->parenting_occ);
    out += '\n';
    for (auto [tag, list] : {std::pair{'K', info->key_cols}, std::pair{'I', info->insert_cols}})
        for (TM_COLUMN *c = list; c; c = c->next)
            if (linked_entry(c)) {
                out += tag;
                tm_stream_put_text(out, c->value);
                tm_stream_put_text(out, c->link_value);
                out += '\n';
            }
    // The highest copied occurrence is kept because the screen may now hold fewer rows than were
    // copied; the row count below uses it.
    int last_copied = 0;
    for (TM_BI_RANGE *r = info->copied_ranges; r; r = r->next) {
        out += 'S';
        tm_stream_put_int(out, r->first);
        tm_stream_put_int(out, r->last);
        out += '\n';
        last_copied = std::max(last_copied, r->last);
    }
    for (auto [tag, list] : {std::pair{'Q', info->key_cols}, std::pair{'q', info->select_cols}})
        for (TM_COLUMN *c = list; c; c = c->next)
            if (saved_entry(c)) {
                out += tag;
                tm_stream_put_text(out, c->value);
                out += '\n';
            }
    // Images go out from first to last and apply_tv appends them in the order read, so the chain
    // keeps its order.
    for (TM_BI_IMAGE *i = info->images_first; i; i = i->next) {
        out += 'D';
        tm_stream_put_int(out, i->status);
        tm_stream_put_int(out, i->occ);
        out += '\n';
        for (auto [tag, v] : {std::pair{'k', i->key_values}, std::pair{'n', i->select_values}})
            for (; v; v = v->next) {
                out += tag;
                tm_stream_put_text(out, v->text);
                out += '\n';
            }
    }
    std::vector<WIDGET_REC *> members = members_of(info);
    // These marks are what sm_tm_ap_exported reports. They are set while the text is being built,
    // before the write callback has received any of it.
    if (in_web())
        for (WIDGET_REC *w : members)
            exported_mark(w);
    // Members may differ in their number of occurrences, and the longest decides: with 3 and 5 the
    // table view has 5 rows.
    int most = 0;
    for (WIDGET_REC *w : members) {
        out += 'N';
        tm_stream_put_text(out, tm_widget_label(w));
        out += '\n';
        most = std::max(most, sm_num_occurs(widget_fldno(w)));
    }
    // With bi_state 0 the rows reach at least to the last copied one: 3 occurrences now and a
    // range ending at 5 give m = 5. In other states m would be 3.
    int m = info->bi_state == 0 ? std::max(most, last_copied) : most;
    int mode = info->transaction ? info->transaction->mode : TM_INITIAL_MODE;
    bool unwritten_mode = mode == TM_INITIAL_MODE || mode == TM_VIEW_MODE;
    int run = 0;
    // Adjacent skipped rows share one u record. If rows 1 to 4 are skipped, 5 is written and 6 to
    // 7 are skipped, the output is a count of 4, the lines of row 5, and a count of 2. The run
    // must be flushed before a written row, or the import would put that row at the wrong
    // occurrence.
    auto flush_run = [&] {
        if (run) {
            out += 'u';
            tm_stream_put_int(out, run);
            out += '\n';
            run = 0;
        }
    };
    for (int occ = 1; occ <= m; ++occ) {
        TM_BI_IMAGE *image = tm_bi_find(false, occ, info);
        // Without force a row is skipped in initial or view mode, in a table view that is not
        // updatable, or when it was copied and has no image, which means it is unchanged. A row
        // outside the copied ranges is not skipped for lack of an image.
        bool skip = !force && (unwritten_mode || !info->updatable || (tm_bi_range_find(occ, info) && !image));
        if (skip) {
            ++run;
            continue;
        }
        flush_run();
        for (WIDGET_REC *w : members) {
            /* a wrapped text is one row's: all of it goes with the first */
            bool wraps = tm_member_wrapped(w);
            if (wraps && occ > 1) {
                // The placeholder keeps one line per member in each written row, so the lines
                // after it still match their members.
                out += "w\n";
                continue;
            }
            std::string now = wraps ? wrapped_text(widget_fldno(w)) : occ_text(widget_fldno(w), occ);
            const char *before = image ? tm_bi_saved_value(info, tm_widget_label(w), occ) : nullptr;
            // Without force, data is written only for a row with an image, where the member has no
            // saved value or a different one. Saved "10" and now "12" gives a d line; still "10"
            // gives an i line, which the import fills from the image. A row without an image gets
            // i lines throughout.
            if (!force && (!image || (before && now == before))) {
                out += "i\n";
                continue;
            }
            out += 'd';
            tm_stream_put_text(out, now.c_str());
            out += '\n';
        }
    }
    // Skipped rows at the end have no written row after them to flush their count.
    flush_run();
    out += "E\n";
}

// Hands over at most 65536 bytes a call: 150000 bytes go as 65536, 65536 and 18928. The callback
// must take the whole chunk, since any other count ends the export with -1.
int write_all(void *stream, tm_write_fn write, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        int chunk = static_cast<int>(std::min<size_t>(bytes.size() - done, 1u << 16));
        int n = write(stream, bytes.data() + done, chunk);
        if (n != chunk)
            return -1;
        done += static_cast<size_t>(n);
    }
    return 0;
}

/* A transaction stream of the table views a filter takes. */
template <class F> int export_filtered(void *stream, tm_write_fn write, int force, F take)
{
    TM_TRANSACTION *t = tm_state().current;
    if (!t || !write)
        return -1;
    // The members are read through the current screen, so the transaction's own screen has to be
    // current while the text is built.
    Restore restore(t);
    std::string out;
    for (TM_TV_INFO *v = t->tv_list; v; v = v->next)
        if (take(v))
            write_tv(out, v, force != 0);
    // The end record is written even if the filter took no table view. The callback is first
    // called after this, when the whole stream is in memory.
    out += "t\n";
    return write_all(stream, write, out);
}

// The callback returns the number of bytes read, 0 at the end and a negative number on failure;
// short reads are fine.
int read_all(void *stream, tm_read_fn read, std::string &bytes)
{
    if (!read)
        return -1;
    char buffer[4096];
    for (;;) {
        int n = read(stream, buffer, static_cast<int>(sizeof buffer));
        if (n < 0)
            return -1;
        if (n == 0)
            return 0;
        bytes.append(buffer, static_cast<size_t>(n));
        // The limit is tested after each append, so a stream of exactly 64 MiB passes and a longer
        // one stops the reading at the first block beyond it.
        if (bytes.size() > k_stream_max)
            return -1;
    }
}

// Rebuilds an image's values in the order of the present column list, not of the stream. With
// names a, b, texts 1, 2 and columns b, c, a, the chain is 2, empty, 1. Names without a column are
// dropped.
TM_BI_VALUE *values_in_order(TM_COLUMN *list, const std::vector<std::string> &names,
                             const std::vector<std::string> &texts)
{
    TM_BI_VALUE *head = nullptr, **tail = &head;
    for (TM_COLUMN *c = list; c; c = c->next) {
        if (!saved_entry(c))
            continue;
        const char *text = "";
        for (size_t i = 0; i < names.size() && i < texts.size(); ++i)
            if (names[i] == c->value) {
                text = texts[i].c_str();
                break;
            }
        auto *v = static_cast<TM_BI_VALUE *>(std::calloc(1, sizeof(TM_BI_VALUE)));
        char *copy = v ? dup_text(text) : nullptr;
        // One test covers both allocations, because free accepts null. The caller gets the chain
        // built so far, which is properly ended since calloc zeroed each next pointer.
        if (!copy) {
            std::free(v);
            return head;
        }
        v->text = copy;
        *tail = v;
        tail = &v->next;
    }
    return head;
}

// Only the first column of a matching name is looked at; the search ends there even if that column
// is not linked. A link without a value in the stream clears the column's old value.
void set_link_values(TM_COLUMN *list, const std::vector<TmStreamLink> &links)
{
    for (const TmStreamLink &l : links)
        for (TM_COLUMN *c = list; c; c = c->next) {
            if (!(c->col_flags & TMC_FIELD) || !c->value || l.value != c->value)
                continue;
            if ((c->col_flags & TMC_LINKED) && c->join_kind != TMJ_SAME_SV) {
                std::free(c->link_value);
                c->link_value = l.link_value ? dup_text(l.link_value->c_str()) : nullptr;
            }
            break;
        }
}

/* Applies one parsed block to its table view; the stream was checked. */
void apply_tv(TM_TV_INFO *info, const TmStreamTv &tv)
{
    info->cur_occ = tv.cur_occ;
    info->parenting_occ = tv.parenting_occ;
    // Makes this table view the current one for the calls below. The caller's Restore puts the
    // former name back.
    tm_attr_store_text(TM_TV_NAME, info->name);
    set_link_values(info->key_cols, tv.keys_linked);
    set_link_values(info->insert_cols, tv.inserts_linked);
    // Must come before the lists are rebuilt: the ranges below are stored from the list head on,
    // which would lose any range still hanging there.
    tm_bi_drop(info, true);
    TM_BI_RANGE **tail = &info->copied_ranges;
    for (auto [first, last] : tv.ranges) {
        auto *r = static_cast<TM_BI_RANGE *>(std::malloc(sizeof(TM_BI_RANGE)));
        if (!r)
            break;
        *r = TM_BI_RANGE{nullptr, first, last};
        *tail = r;
        tail = &r->next;
    }
    for (const TmStreamImage &s : tv.images) {
        auto *image = static_cast<TM_BI_IMAGE *>(std::calloc(1, sizeof(TM_BI_IMAGE)));
        if (!image)
            break;
        image->status = s.status;
        image->occ = s.occ;
        image->key_values = values_in_order(info->key_cols, tv.key_names, s.keys);
        image->select_values = values_in_order(info->select_cols, tv.select_names, s.selects);
        // Appends to a doubly linked chain: the first image becomes the head, and each later one
        // is hooked behind the former last.
        image->prev = info->images_last;
        (info->images_last ? info->images_last->next : info->images_first) = image;
        info->images_last = image;
        if (s.status == BI_DELETED)
            ++info->deleted_images;
    }
    /* The member map: a name that is a field of this table view's widget. */
    std::vector<int> fields;
    for (const std::string &name : tv.members) {
        int f = tm_field_number(name.c_str());
        SCREEN_REC *s = model().current_screen;
        WIDGET_REC *w = s && f ? screen_widget_of(s, f) : nullptr;
        bool member = w && tm_widget_tview(w) == info->tv_object;
        // A name that is no member here keeps its place as 0, so that fields, tv.members and the
        // lines of a row share one index.
        fields.push_back(member ? widget_fldno(w) : 0);
        if (member)
            sm_1clear_array(widget_fldno(w));
    }
    // Occurrences count from 1 and advance by the length of a skipped run or by one written row:
    // after a run of 4 the next row is occurrence 5.
    int occ = 1;
    for (const TmStreamOcc &o : tv.occs) {
        if (o.skipped) {
            /* rows the database holds unchanged: validated already */
            for (int k = 0; k < o.skipped; ++k)
                for (int f : fields)
                    if (f)
                        sm_o_bitop(f, occ + k, BIT_SET, N_VALIDED);
            occ += o.skipped;
            continue;
        }
        for (size_t i = 0; i < o.lines.size() && i < fields.size(); ++i) {
            const TmStreamLine &line = o.lines[i];
            int f = fields[i];
            // A w line has nothing to store, because the d line of the first row brought the whole
            // wrapped text.
            if (!f || line.tag == 'w')
                continue;
            if (line.tag == 'd') {
                // For a null line w stays null, neither branch writes, and the field remains as
                // the clearing above left it.
                WIDGET_REC *w = line.null ? nullptr : screen_widget_of(model().current_screen, f);
                if (w && tm_member_wrapped(w))
                    sm_pwrap(f, line.text.c_str());
                else if (w)
                    sm_o_putfield(f, occ, line.text.c_str());
            } else {
                // An i line takes its value from the images rebuilt above, so these must be in
                // place before any row is applied. Without a saved value the field's present text
                // is stored again.
                const char *before = tm_bi_saved_value(info, tv.members[i].c_str(), occ);
                std::string text = before ? before : occ_text(f, occ);
                sm_o_putfield(f, occ, text.c_str());
            }
        }
        ++occ;
    }
}

/* Imports a checked transaction stream whose blocks the filter accepts. */
template <class F> int import_filtered(void *stream, tm_read_fn read, F accept)
{
    TM_TRANSACTION *t = tm_state().current;
    std::string bytes;
    if (!t || read_all(stream, read, bytes) != 0)
        return -1;
    TmStreamTransaction parsed;
    size_t pos = 0;
    if (!tm_stream_parse_transaction(bytes, &pos, parsed))
        return -1;
    Restore restore(t);
    std::vector<TM_TV_INFO *> targets;
    // All blocks are resolved before the first is applied, so an unknown table view, or one the
    // filter refuses, fails the import with nothing changed. Each pass adds one target or returns,
    // which keeps targets and parsed.tvs in step.
    for (const TmStreamTv &tv : parsed.tvs) {
        TM_TV_INFO *info = tm_find_tv(tv.name.c_str());
        if (!info || !accept(info))
            return -1;
        targets.push_back(info);
    }
    // Declared after Restore and so destroyed first: tracking returns to its former setting before
    // the screen and table view do.
    Tracking off;
    for (size_t i = 0; i < targets.size(); ++i)
        apply_tv(targets[i], parsed.tvs[i]);
    return 0;
}

/* ---- the file wrappers ---- */

int file_write(void *stream, const char *bytes, int count)
{
    // With an item size of 1 the result is a byte count, which write_all compares with the chunk;
    // a short write thus fails the export.
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), static_cast<FILE *>(stream)));
}
int file_read(void *stream, char *buffer, int count)
{
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), static_cast<FILE *>(stream)));
}

template <class F> int with_export_file(F run)
{
    file_remove(smbase_expand(k_file));
    FILE *f = file_open_path(k_file, FOPEN_WB);
    if (!f)
        return -1;
    int rc = run(f);
    // Buffered bytes may reach the file only on closing, so a failed close makes the export fail
    // even when each write succeeded.
    if (file_close(f) != 0)
        rc = -1;
    return rc;
}
template <class F> int with_import_file(F run)
{
    FILE *f = file_open_path(k_file, FOPEN_RB);
    if (!f)
        return -1;
    int rc = run(f);
    file_close(f);
    return rc;
}
} // namespace

extern "C" int sm_tm_export_data(void *stream, tm_write_fn write, int force)
{
    return export_filtered(stream, write, force, [](TM_TV_INFO *) { return true; });
}

extern "C" int tm_export_tv_stream(void *stream, tm_write_fn write, int force, const char *tv_name)
{
    // Without this check an unknown name would match no table view, and a stream with nothing but
    // its end record would count as success.
    if (!tm_find_tv(tv_name))
        return -1;
    std::string name = tv_name;
    return export_filtered(stream, write, force, [&](TM_TV_INFO *v) { return name == v->name; });
}

extern "C" int tm_export_sv_stream(void *stream, tm_write_fn write, int force, const char *tv_name)
{
    TM_TV_INFO *head = tm_find_tv(tv_name);
    if (!head)
        return -1;
    // Selects by the shared sv_head pointer, so the name given has to be that of the table view
    // heading the group.
    return export_filtered(stream, write, force, [&](TM_TV_INFO *v) { return v->sv_head == head; });
}

extern "C" int sm_tm_import_data(void *stream, tm_read_fn read)
{
    return import_filtered(stream, read, [](TM_TV_INFO *) { return true; });
}

extern "C" int tm_import_tv_stream(void *stream, tm_read_fn read, const char *tv_name)
{
    // A std::string cannot be built from a null pointer, so a null name is made empty first.
    std::string name = tv_name ? tv_name : "";
    return import_filtered(stream, read, [&](TM_TV_INFO *v) { return name == v->name; });
}

extern "C" int tm_import_sv_stream(void *stream, tm_read_fn read, const char *tv_name)
{
    TM_TV_INFO *head = tm_find_tv(tv_name);
    if (!head)
        return -1;
    // The filter refuses rather than skips: one block from outside the group makes the whole
    // import fail.
    return import_filtered(stream, read, [&](TM_TV_INFO *v) { return v->sv_head == head; });
}

extern "C" int sm_tm_ap_exported(int field_number)
{
    SCREEN_REC *screen = model().current_screen;
    WIDGET_REC *w = screen && field_number > 0 ? screen_widget_of(screen, field_number) : nullptr;
    EXT_BLOCK *b = w ? ext_block_find(w->h.extensions, EXT_TM_EXPORTED) : nullptr;
    return b ? *ext_data<unsigned char>(b) : 0;
}

extern "C" int sm_tm_export_screen_data(void *stream, tm_write_fn write, int force)
{
    SCREEN_REC *screen = model().current_screen;
    TmState &s = tm_state();
    if (!s.list || !write)
        return -1;
    TM_TRANSACTION *current = s.current;
    // Old marks go first, so that afterwards only widgets of this export are marked.
    exported_marks_clear(screen);
    /* the screen's default transaction is written without its name */
    std::string default_name = tm_screen_tran_name(screen);
    // The import turns an empty name into the default name of its own screen, so the two names
    // need not be the same.
    auto written_name = [&](TM_TRANSACTION *t) { return default_name == t->name ? "" : t->name; };
    std::string out;
    for (TM_TRANSACTION *t = s.list; t; t = t->next) {
        if (t->screen != screen)
            continue;
        out += 'Z';
        tm_stream_put_int(out, t->mode);
        tm_stream_put_text(out, written_name(t));
        out += '\n';
        // Set before Restore is built, since that reads the table view name of the current
        // transaction. The inner scope ends before the next transaction becomes current, so each
        // name goes back to the transaction it came from.
        s.current = t;
        {
            Restore restore(t);
            for (TM_TV_INFO *v = t->tv_list; v; v = v->next)
                write_tv(out, v, force != 0);
        }
        out += "t\n";
    }
    s.current = current;
    // Records which transaction to return to. The name is empty for the default transaction, and
    // also when the current one is missing or belongs to another screen.
    out += 'z';
    tm_stream_put_text(out, current && current->screen == screen ? written_name(current) : "");
    out += '\n';
    return write_all(stream, write, out);
}

// Parses the whole stream before issuing any command. After that it works block by block: a
// failing command or an unknown table view ends the import at once, and blocks already applied
// stay applied.
extern "C" int sm_tm_import_screen_data(void *stream, tm_read_fn read)
{
    std::string bytes;
    if (read_all(stream, read, bytes) != 0)
        return -1;
    TmStreamScreen parsed;
    size_t pos = 0;
    if (!tm_stream_parse_screen(bytes, &pos, parsed))
        return -1;
    // Indexed by the mode number in the block: 1 sends "copy", 4 sends "copy_for_update". The
    // empty entry at 3 sends nothing and leaves the mode as it is.
    static const char *const k_mode_commands[] = {"close", "copy", "copy_for_view", "", "copy_for_update"};
    std::string default_name = tm_screen_tran_name(model().current_screen);
    int rc = 0;
    for (const TmStreamScreen::Block &b : parsed.blocks) {
        /* the default transaction started with the screen */
        rc = sm_tm_command(b.name.empty() ? ("change " + default_name).c_str() : ("start " + b.name).c_str());
        if (rc == 0 && b.mode >= 0 && b.mode <= 4 && *k_mode_commands[b.mode])
            rc = sm_tm_command(k_mode_commands[b.mode]);
        if (rc == 0) {
            // The change or start command above has made the block's transaction current, so the
            // lookups and apply_tv work on it.
            TM_TRANSACTION *t = tm_state().current;
            Restore restore(t);
            std::vector<TM_TV_INFO *> targets;
            for (const TmStreamTv &tv : b.data.tvs) {
                TM_TV_INFO *info = tm_find_tv(tv.name.c_str());
                if (!info) {
                    rc = -1;
                    break;
                }
                targets.push_back(info);
            }
            if (rc == 0) {
                Tracking off;
                for (size_t i = 0; i < targets.size(); ++i)
                    apply_tv(targets[i], b.data.tvs[i]);
            }
        }
        if (rc)
            return rc;
    }
    // Each block made its own transaction current, so the recorded one is selected last. A stream
    // without blocks leaves the current transaction alone and returns 0.
    if (!parsed.blocks.empty())
        rc = sm_tm_command(("change " + (parsed.current.empty() ? default_name : parsed.current)).c_str());
    return rc;
}

extern "C" int sm_tm_export_data_fp(void)
{
    return with_export_file([](FILE *f) { return sm_tm_export_data(f, file_write, 0); });
}
extern "C" int sm_tm_import_data_fp(void)
{
    return with_import_file([](FILE *f) { return sm_tm_import_data(f, file_read); });
}
extern "C" int sm_tm_export_screen_data_fp(void)
{
    // Forced, unlike the other file exports: the rows carry their data, with no u or i lines, so
    // restoring them needs no saved values.
    return with_export_file([](FILE *f) { return sm_tm_export_screen_data(f, file_write, 1); });
}
extern "C" int sm_tm_import_screen_data_fp(void)
{
    return with_import_file([](FILE *f) { return sm_tm_import_screen_data(f, file_read); });
}
extern "C" int sm_tm_export_sv_data_fp(const char *tv_name)
{
    return with_export_file([&](FILE *f) { return tm_export_sv_stream(f, file_write, 0, tv_name); });
}
extern "C" int sm_tm_import_sv_data_fp(const char *tv_name)
{
    return with_import_file([&](FILE *f) { return tm_import_sv_stream(f, file_read, tv_name); });
}
extern "C" int sm_tm_export_tv_data_fp(const char *tv_name)
{
    return with_export_file([&](FILE *f) { return tm_export_tv_stream(f, file_write, 0, tv_name); });
}
extern "C" int sm_tm_import_tv_data_fp(const char *tv_name)
{
    return with_import_file([&](FILE *f) { return tm_import_tv_stream(f, file_read, tv_name); });
}
