/*
 * mltfilter.cpp - a binary binding tied to a multiline text widget: the
 * filter function through which a driver streams the widget's text in and
 * out, and dm_blob_set_mlt that makes such a binding.
 */
#include <cstring>
#include <string>

#include "binary.h"
#include "korv/dm/dmcells.h"
#include "korv/install.h"
#include "korv/model.h"

namespace {
enum { LIST_PROTOTYPED = 20, CALL_INT = 0x08 };
enum { OP_GET = 1, OP_SET = 2, DATA_WIDGET = -3 };
/* Binding kind of the filter's bindings. */
enum { KIND_FILTER = 4 };
/* Operations of the filter. */
enum {
    MLT_OPEN_WRITE = 1,
    MLT_WRITE = 2,
    MLT_CLEAR = 4,
    MLT_LENGTH = 5,
    MLT_READ = 6,
    MLT_AT_END = 7,
    MLT_HOLDS = 8,
    MLT_CLEAR_TOO = 9,
    MLT_CLOSED = 12,
    MLT_TRANSFER_LENGTH = 14,
    MLT_OP_LAST = 14,
};
/* Answers of the filter. */
enum { MLT_FAIL = -1, MLT_UNKNOWN = -2, MLT_LAST_PART = -3, MLT_EMPTY = -4, MLT_HOLDS_TEXT = -5 };

constexpr char k_filter_name[] = "dm_blob_mlt_filter";
char g_filter_row[] = "dm_blob_mlt_filter(i)";

// Shared by all filter bindings, so one transfer has to finish before another starts.
// MLT_OPEN_WRITE and MLT_LENGTH set the position back to 0 and must come before the first write or
// read.
DmMltFilter g_filter;

// The name is the copy dm_blob_set_mlt stored on the current binding.
const char *widget_name()
{
    const char *name = static_cast<const char *>(dm_blob_occ_data(OP_GET, DATA_WIDGET, nullptr));
    return name && *name ? name : nullptr;
}

// On entry cur_len is the room at cur_data; on return it is the number of bytes placed there, with
// no terminator added. With room 10 and 25 characters of text, the calls deliver 10, 10 and 5, and
// the third answers MLT_LAST_PART. The caller must set cur_len to the room again before each call.
int filter_read(DM_BLOB_BINDING *b, const char *name)
{
    char *out = static_cast<char *>(b->cur_data);
    int room = b->cur_len;
    if (!out || room <= 0)
        return MLT_FAIL;
    int total = sm_n_ww_length(name);
    if (total < 0)
        return MLT_FAIL;
    /* the widget read keeps a byte of its buffer for the terminator */
    std::string buffer(static_cast<size_t>(room) + 1, '\0');
    int n = sm_n_ww_read(name, buffer.data(), room, g_filter.position);
    if (n < 0)
        return MLT_FAIL;
    // The first read fills at most room - 1 characters, so the last place is filled by a read of
    // one more: 9 + 1 for a room of 10.
    if (n == room - 1 && g_filter.position + n < total) {
        char last[2] = "";
        if (sm_n_ww_read(name, last, sizeof last, g_filter.position + n) == 1)
            buffer[static_cast<size_t>(n++)] = last[0];
    }
    std::memcpy(out, buffer.data(), static_cast<size_t>(n));
    b->cur_len = n;
    g_filter.position += n;
    return g_filter.position < total ? 0 : MLT_LAST_PART;
}
} // namespace

DmMltFilter &dm_mlt_filter() { return g_filter; }

void dm_mlt_filter_reset() { g_filter = DmMltFilter{}; }

// Works on the current binding, which must be of kind KIND_FILTER. Operations within the range but
// without a case of their own answer 0.
extern "C" int dm_blob_mlt_filter(int op)
{
    if (op < MLT_OPEN_WRITE || op > MLT_OP_LAST)
        return MLT_UNKNOWN;
    DM_BLOB_BINDING *b = dm_blob_current();
    if (!b || b->kind != KIND_FILTER)
        return MLT_FAIL;
    const char *name = widget_name();
    switch (op) {
    case MLT_OPEN_WRITE:
        g_filter.position = 0;
        return name && sm_n_1clear_array(name) >= 0 ? 0 : MLT_FAIL;
    case MLT_CLEAR:
    case MLT_CLEAR_TOO:
        return name && sm_n_1clear_array(name) >= 0 ? 0 : MLT_FAIL;
    case MLT_WRITE: {
        if (!name || b->cur_len < 0 || (b->cur_len > 0 && !b->cur_data))
            return MLT_FAIL;
        std::string text(static_cast<const char *>(b->cur_data), static_cast<size_t>(b->cur_len));
        // Cuts the part at its first zero byte: five bytes holding "ab", a zero and "cd" write
        // "ab" and move the position by 2.
        text.resize(std::strlen(text.c_str()));
        int written = text.empty() ? 0 : sm_n_ww_write(name, text.c_str(), g_filter.position);
        g_filter.position += static_cast<int>(text.size());
        return written == static_cast<int>(text.size()) ? 0 : MLT_FAIL;
    }
    case MLT_LENGTH: {
        int length = name ? sm_n_ww_length(name) : -1;
        if (length < 0)
            return MLT_FAIL;
        // Starts a read: the length taken now is what MLT_AT_END later compares the position with.
        g_filter.length = length;
        g_filter.position = 0;
        return 0;
    }
    case MLT_READ:
        return name ? filter_read(b, name) : MLT_FAIL;
    case MLT_AT_END:
        // 0 means the end is reached, MLT_FAIL that text remains; with length 25, position 20
        // still answers MLT_FAIL.
        return g_filter.position >= g_filter.length ? 0 : MLT_FAIL;
    case MLT_HOLDS: {
        int length = name ? sm_n_ww_length(name) : -1;
        return length < 0 ? MLT_FAIL : length > 0 ? MLT_HOLDS_TEXT : MLT_EMPTY;
    }
    case MLT_CLOSED:
        sm_ffree(dm_blob_occ_data(OP_GET, DATA_WIDGET, nullptr));
        // The slot is cleared so that no freed name is left for widget_name to find.
        dm_blob_occ_data(OP_SET, DATA_WIDGET, nullptr);
        return 0;
    case MLT_TRANSFER_LENGTH: {
        int length = name ? sm_n_ww_length(name) : -1;
        if (length < 0)
            return MLT_FAIL;
        b->cur_len = length;
        return 0;
    }
    default:
        return 0;
    }
}

// Ties a widget to a binding, creating the binding when no existing one has that name. On success
// the binding is left current.
extern "C" int dm_blob_set_mlt(const char *widget, const char *binding)
{
    DM_ENGINE *e = dm_current();
    if (!widget || !*widget || !binding || !*binding || std::strcmp(widget, binding) == 0 || !e || e->binary_size == 0)
        return -1;
    auto lookup = dm_cells().func_lookup;
    // The filter must be installed before dm_blob_create, which looks it up by name and fails
    // without it.
    const FNC_ENTRY *installed = lookup ? lookup(LIST_PROTOTYPED, k_filter_name) : nullptr;
    if (!installed || !installed->func) {
        FNC_ENTRY row{g_filter_row, reinterpret_cast<sm_func_t>(dm_blob_mlt_filter), 0, CALL_INT, 0, 0};
        int one = 1;
        sm_install(LIST_PROTOTYPED, &row, &one);
    }
    // The cast is harmless because OP_SET just reads the name. If no binding matches the whole
    // text, it is read as a declaration, so "pic[3]" makes a binding "pic" with 3 occurrences; a
    // length in it is not used.
    if (dm_blob_select(OP_SET, const_cast<char *>(binding)) <= 0) {
        const char *p = binding;
        char name[DM_NAME_SIZE];
        int length = 0, count = 0;
        int rc = dm_bin_item_read(&p, name, &length, &count);
        if (rc)
            return rc;
        rc = dm_blob_create(name, count, KIND_FILTER, k_filter_name);
        if (rc)
            return rc;
        if (dm_blob_select(OP_SET, name) <= 0)
            return -1;
    }
    // Copied before the old name is freed, so a failed copy leaves the earlier widget in place.
    char *copy = sm_strdup(widget);
    if (!copy)
        return -1;
    sm_ffree(dm_blob_occ_data(OP_GET, DATA_WIDGET, nullptr));
    return dm_blob_occ_data(OP_SET, DATA_WIDGET, copy) == copy ? 0 : -1;
}
