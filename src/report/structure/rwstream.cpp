/*
 * rwstream.cpp - the stored form of a report structure.
 *
 * The structure of a screen is one byte stream: the records of the
 * inclusion list, then those of the tree. Each record, big-endian:
 *   offset  size  meaning
 *   0       2     code (1 Report, 2 name, 3 Format, 4 Group, 5 Detail,
 *                 6 list selector, 7 statement, 8 attribute, 9 copied edit
 *                 items, 10 shared Group)
 *   2       2     value, signed
 *   4       4     attribute id, or a node's boolean set
 *   8       2     data length n
 *   10      n     data: a text with its 0 byte, or for code 9 raw edit items
 * The stream is cut into pieces of 252 bytes, each an edit item of type 61:
 * [piece length + 3][61][piece][0], followed by one item [2][0].
 *
 * Checked: 1-9 bytes left is a cut record; a record's data lies inside the
 * stream (else the next decode finds fewer than 0 bytes left); node kinds
 * have their parents; selectors are 0-3; attribute records name types 1-6
 * and kinds 0-2; code-9 items lie inside their data. Any failure discards
 * everything read.
 */
#include <algorithm>
#include <cstring>

#include "korv/foundation/bigendian.h"
#include "korv/model/edits.h"
#include "rwalloc.h"
#include "rwnode.h"

namespace {

// Turns report trees into flat records and back. The writer walks a tree and emits a record for
// each node, followed by its attributes and edit items. A record has no link to its parent, so the
// reader depends on their order: it remembers the current Report, Format, Detail, Group and
// statement list and hangs each new node there. Copying a tree uses the same writer and reader
// without the byte stream, so what a record cannot carry is missing from a copy too.
enum { RECORD_HEAD = 10 };

// Each node gets one code-9 record for every type here, without data when it has no such items.
const int copied_edit_types[] = {59, 58, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82};

// Node types and record codes are numbered differently: a Format is type 2 but code 3, a Detail
// type 3 but code 5. The answer 0 makes the writer fail.
int node_code(int type)
{
    switch (type) {
    case RW_NODE_REPORT: return RW_REC_REPORT;
    case RW_NODE_FORMAT: return RW_REC_FORMAT;
    case RW_NODE_DETAIL: return RW_REC_DETAIL;
    case RW_NODE_GROUP: return RW_REC_GROUP;
    case RW_NODE_STATEMENT: return RW_REC_STATEMENT;
    case RW_NODE_NAME: return RW_REC_NAME;
    default: return 0;
    }
}

// Null and "" are both written without data, and so both read back as null.
void set_text_data(RW_STRUCT_RECORD *r, const char *text)
{
    if (text && *text)
        r->data.assign(text, text + std::strlen(text) + 1);
}

struct Writer {
    std::vector<RW_STRUCT_RECORD> *out;
    bool failed = false;
};

int write_visitor(RW_NODE **link, int event, void *context)
{
    Writer *w = static_cast<Writer *>(context);
    switch (event) {
    case RW_WALK_PAGE_HEADER:
    case RW_WALK_PAGE_TRAILER:
    case RW_WALK_GROUP_HEADER:
    case RW_WALK_GROUP_TRAILER: {
        RW_STRUCT_RECORD r{};
        // The walk announces only lists that hold something, so an empty header or trailer has no
        // selector.
        r.code = RW_REC_SELECT;
        r.value = static_cast<int16_t>(event == RW_WALK_PAGE_HEADER    ? 0
                                       : event == RW_WALK_PAGE_TRAILER ? 1
                                       : event == RW_WALK_GROUP_HEADER ? 2
                                                                       : 3);
        w->out->push_back(std::move(r));
        return 0;
    }
    case RW_WALK_ENTRY: break;
    default: return 0;
    }
    RW_NODE *node = *link;
    int code = node_code(node->type);
    if (!code) {
        w->failed = true;
        return 1;
    }
    RW_STRUCT_RECORD r{};
    r.code = static_cast<int16_t>(code);
    // A statement carries its action here and a Detail its kind, both integer 0. Other nodes carry
    // 0, which for a Format also ends the shared Groups on reading.
    r.value = static_cast<int16_t>(node->type == RW_NODE_STATEMENT && node->ints ? node->ints[0] : 0);
    if (node->type == RW_NODE_DETAIL && node->ints)
        r.value = static_cast<int16_t>(node->ints[0]);
    r.id = node->bools;
    set_text_data(&r, node->name);
    w->out->push_back(std::move(r));
    for (int i = 0; node->ints && i < node->int_count; ++i) {
        RW_STRUCT_RECORD a{};
        a.code = RW_REC_ATTR;
        a.id = RW_ATTR(node->type, RW_ATTR_INT, i);
        // Only the low 16 bits are stored: -1 comes back as -1, but 70000 as 4464.
        a.value = static_cast<int16_t>(static_cast<uint16_t>(node->ints[i]));
        w->out->push_back(std::move(a));
    }
    for (int i = 0; node->texts && i < node->text_count; ++i) {
        RW_STRUCT_RECORD a{};
        a.code = RW_REC_ATTR;
        a.id = RW_ATTR(node->type, RW_ATTR_TEXT, i);
        // Empty texts are written as well: on reading, a Format starts with a copy of the
        // attributes of the Format before it, and the record without data clears the inherited
        // text.
        set_text_data(&a, node->texts[i]);
        w->out->push_back(std::move(a));
    }
    const edit_item *list = edits_list_find(&node->header.extensions);
    for (int type : copied_edit_types) {
        RW_STRUCT_RECORD e{};
        e.code = RW_REC_EDITS;
        e.id = static_cast<uint32_t>(type);
        const edit_item *first = edit_items_find(const_cast<edit_item *>(list), type);
        if (first && *first) {
            size_t n = edits_list_size(first) - 1;
            e.data.assign(first, first + n);
            e.data.push_back(0);
            e.data.push_back(0);
            e.value = static_cast<int16_t>(e.data.size());
        }
        w->out->push_back(std::move(e));
    }
    return 0;
}

/* Applies decoded records to a tree in the making. */
class Reader {
  public:
    explicit Reader(bool inclusions = false) : inclusions_(inclusions) {}
    // What take() has not handed over is freed here, so a reader can be abandoned at a bad record.
    ~Reader()
    {
        sm_rw_tree_free(&root_);
        sm_rw_tree_free(&shared_);
        sm_rw_tree_free(&orphans_);
    }
    /* false: a bad record; everything read is then dropped by the caller. */
    bool apply(const RW_STRUCT_RECORD &r);
    // Needed after the last record and before take(): until then shared Groups have not reached
    // the last Format's Details.
    bool finish();
    RW_NODE *take()
    {
        RW_NODE *r = root_;
        root_ = nullptr;
        return r;
    }
    RW_NODE *root() const { return root_; }

  private:
    RW_NODE *make(const RW_STRUCT_RECORD &r, int type);
    /* Frees a list after forgetting every reference the reader keeps into it. */
    void drop(RW_NODE **list);
    void hand_out_shared();
    void top_append(RW_NODE *node) { append(&root_, node); }
    static void append(RW_NODE **head, RW_NODE *node)
    {
        while (*head)
            head = &(*head)->next;
        *head = node;
    }
    static RW_NODE *last_of(RW_NODE *head)
    {
        while (head && head->next)
            head = head->next;
        return head;
    }

    bool inclusions_;            /* reading the inclusion list: name nodes stand alone */
    RW_NODE *root_ = nullptr;
    RW_NODE *shared_ = nullptr;  /* shared Groups of the current Format */
    RW_NODE *orphans_ = nullptr; /* statements whose list is missing */
    // These point into the lists above and own nothing; a pointer added here must also be added to
    // the table in drop().
    RW_NODE *report_ = nullptr, *format_ = nullptr, *group_ = nullptr, *name_ = nullptr, *detail_ = nullptr;
    RW_NODE *first_detail_ = nullptr, *statement_ = nullptr, *node_ = nullptr;
    RW_NODE **list_ = nullptr; /* the statement list being filled; null: not placed */
    // Set by a selector even if its list does not exist, which sends the following statements to
    // orphans_ instead of the top level.
    bool list_selected_ = false;
    // Attribute records name a type, not a node, and go to the newest node of that type; slot 0 is
    // unused.
    RW_NODE *last_typed_[RW_NODE_NAME + 1] = {};
};

RW_NODE *Reader::make(const RW_STRUCT_RECORD &r, int type)
{
    RW_NODE *node = sm_rw_node_new(type);
    if (!node)
        return nullptr;
    node->bools = r.id;
    if (!r.data.empty() && r.data[0]) {
        const char *name = reinterpret_cast<const char *>(r.data.data());
        node->name = sm_rw_strdup(name);
        edit_put_text(&node->header.extensions, NAMED, name);
    }
    last_typed_[type] = node;
    node_ = node;
    return node;
}

void Reader::drop(RW_NODE **list)
{
    // list_ is not in this table, because it points at a link and not at a node; callers that go
    // on reading set it anew afterwards.
    RW_NODE **refs[] = {&report_, &format_, &group_, &name_, &detail_, &first_detail_, &statement_, &node_,
                        &last_typed_[1], &last_typed_[2], &last_typed_[3], &last_typed_[4], &last_typed_[5],
                        &last_typed_[6]};
    struct Forget {
        RW_NODE ***refs;
        size_t count;
    } forget{refs, sizeof refs / sizeof refs[0]};
    sm_rw_structure_walk(list, [](RW_NODE **link, int event, void *context) {
        if (event == RW_WALK_ENTRY) {
            Forget *f = static_cast<Forget *>(context);
            for (size_t i = 0; i < f->count; ++i)
                if (*f->refs[i] == *link)
                    *f->refs[i] = nullptr;
        }
        return 0;
    }, &forget);
    sm_rw_tree_free(list);
}

// Gives each fetching Detail from first_detail_ on its own copy of the shared Groups, in place of
// Groups it had. With Details of kinds 4, 5 and 4, the first and third get a copy and the second
// is left as it was. It works on the current Format, so it has to run before format_ changes.
void Reader::hand_out_shared()
{
    if (shared_ && format_) {
        RW_NODE *d = first_detail_ ? first_detail_ : format_->details;
        for (; d; d = d->next) {
            if (!d->ints || d->ints[0] != RW_DETAIL_FETCHES)
                continue;
            drop(&d->groups);
            d->groups = sm_rw_tree_copy(shared_);
            RW_NODE *prev = nullptr;
            for (RW_NODE *g = d->groups; g; g = g->next) {
                g->prev_group = prev;
                prev = g;
            }
        }
    }
    first_detail_ = nullptr;
}

bool Reader::apply(const RW_STRUCT_RECORD &r)
{
    switch (r.code) {
    case 0: return true;
    case RW_REC_REPORT: {
        hand_out_shared();
        drop(&shared_);
        // A new Report starts clean; a format_ left from the one before would pass its attributes
        // on to the first Format here.
        format_ = group_ = name_ = detail_ = statement_ = nullptr;
        list_ = nullptr;
        list_selected_ = false;
        RW_NODE *node = make(r, RW_NODE_REPORT);
        if (!node)
            return false;
        top_append(node);
        report_ = node;
        return true;
    }
    case RW_REC_NAME: {
        /* outside the inclusion list a name node is a Report's parameter */
        if (!report_ && !inclusions_)
            return false;
        RW_NODE *node = make(r, RW_NODE_NAME);
        if (!node)
            return false;
        if (report_)
            append(&report_->params, node);
        else
            top_append(node);
        name_ = node;
        return true;
    }
    case RW_REC_FORMAT: {
        hand_out_shared();
        // Value 0 or 1 ends the shared Groups, and 1 does only that, making no Format. With other
        // values they stay in force for the new Format, and value 3 also copies the page header
        // and trailer of the one before.
        if (r.value == 0 || r.value == 1) {
            drop(&shared_);
            group_ = nullptr;
        }
        statement_ = nullptr;
        list_ = nullptr;
        list_selected_ = false;
        if (r.value == 1)
            return true;
        RW_NODE *previous = format_;
        RW_NODE *node = make(r, RW_NODE_FORMAT);
        if (!node)
            return false;
        if (previous) {
            uint32_t bools = node->bools;
            sm_rw_attr_copy(previous, node, 0);
            node->bools = bools;
            if (r.value == 3) {
                node->page_header = sm_rw_tree_copy(previous->page_header);
                node->page_trailer = sm_rw_tree_copy(previous->page_trailer);
            }
        }
        if (report_)
            append(&report_->formats, node);
        else
            top_append(node);
        format_ = node;
        detail_ = nullptr;
        return true;
    }
    case RW_REC_DETAIL: {
        // A Detail with nothing to hang on gets an unnamed Format first, made by applying an
        // otherwise zeroed Format record.
        if (!detail_ && !format_ && !(root_ && root_->type == RW_NODE_DETAIL)) {
            RW_STRUCT_RECORD unnamed{};
            unnamed.code = RW_REC_FORMAT;
            if (!apply(unnamed))
                return false;
        }
        RW_NODE *node = make(r, RW_NODE_DETAIL);
        if (!node)
            return false;
        if (node->ints)
            node->ints[0] = r.value;
        if (format_)
            append(&format_->details, node);
        else
            top_append(node);
        if (!first_detail_)
            first_detail_ = node;
        // Without shared Groups, group_ may still name a Group of the Detail before, and a
        // selector 2 or 3 must not fill that one.
        if (!shared_)
            group_ = nullptr;
        detail_ = node;
        statement_ = nullptr;
        list_ = &node->statements;
        list_selected_ = false;
        return true;
    }
    case RW_REC_GROUP: {
        /* without a Detail only a list of Groups (a copy) may stand alone */
        if (!detail_ && root_ && root_->type != RW_NODE_GROUP)
            return false;
        RW_NODE *node = make(r, RW_NODE_GROUP);
        if (!node)
            return false;
        RW_NODE **head = detail_ ? &detail_->groups : &root_;
        // Taken before the append; afterwards the last node would be this one.
        node->prev_group = last_of(*head);
        append(head, node);
        group_ = node;
        statement_ = nullptr;
        // A Group takes no statements until a selector 2 or 3 names its header or trailer.
        list_ = nullptr;
        return true;
    }
    // Waits in shared_ until hand_out_shared copies it to the Details. The writer has no such
    // record, so after a save each Detail has Groups of its own.
    case RW_REC_SHARED_GROUP: {
        RW_NODE *node = make(r, RW_NODE_GROUP);
        if (!node)
            return false;
        node->prev_group = last_of(shared_);
        append(&shared_, node);
        group_ = node;
        statement_ = nullptr;
        list_ = nullptr;
        return true;
    }
    case RW_REC_SELECT: {
        RW_NODE **selected = nullptr;
        switch (r.value) {
        case 0: selected = format_ ? &format_->page_header : nullptr; break;
        case 1: selected = format_ ? &format_->page_trailer : nullptr; break;
        case 2: selected = group_ ? &group_->group_header : nullptr; break;
        case 3: selected = group_ ? &group_->group_trailer : nullptr; break;
        default: return false;
        }
        // The list starts over, so a page header copied from the Format before is replaced and not
        // added to.
        if (selected)
            drop(selected);
        list_ = selected;
        list_selected_ = true;
        statement_ = nullptr;
        return true;
    }
    case RW_REC_STATEMENT: {
        RW_NODE *node = make(r, RW_NODE_STATEMENT);
        if (!node)
            return false;
        if (node->ints)
            node->ints[0] = r.value;
        // The current list comes first, then the top level when the records are a bare statement
        // list, as in copying a page header. Otherwise the statement goes to orphans_, which
        // finish() discards.
        if (list_)
            append(list_, node);
        else if (!root_ && !list_selected_)
            root_ = node;
        else if (!list_selected_ && root_ && root_->type == RW_NODE_STATEMENT)
            top_append(node);
        else
            append(&orphans_, node);
        statement_ = node;
        return true;
    }
    case RW_REC_ATTR: {
        int type = static_cast<int>(r.id & 0xFF);
        int kind = static_cast<int>((r.id >> 8) & 0xFF);
        if (type < RW_NODE_REPORT || type > RW_NODE_NAME || kind > RW_ATTR_BOOL)
            return false;
        RW_NODE *node = last_typed_[type];
        if (!node)
            return true;
        if (kind == RW_ATTR_TEXT) {
            const char *text = r.data.empty() || !r.data[0] ? nullptr : reinterpret_cast<const char *>(r.data.data());
            // Text 0 of a statement, for example "a:b", also sets boolean 17.
            if (sm_rw_attr_set_str(node, r.id, text) == 0 && type == RW_NODE_STATEMENT && (r.id >> 16) == 0 &&
                text && std::strchr(text, ':'))
                node->bools |= 1u << RW_STMT_HAS_COLON;
        } else {
            sm_rw_attr_set_int(node, r.id, r.value);
        }
        return true;
    }
    case RW_REC_EDITS: {
        if (!node_ || r.data.empty())
            return true;
        int type = static_cast<int>(r.id & 0xFF);
        std::vector<edit_item> items;
        size_t at = 0;
        // A length of at least 2 keeps the loop moving. With id 59 the data [4][59][1][2][0][0]
        // gives one item of 4 bytes, then the 0 length stops it. An item of another type or
        // running past the data also ends the loop, and the record is still accepted.
        while (at + 2 <= r.data.size() && r.data[at] >= 2 && at + r.data[at] <= r.data.size() &&
               r.data[at + 1] == type) {
            items.insert(items.end(), r.data.begin() + static_cast<long>(at),
                         r.data.begin() + static_cast<long>(at + r.data[at]));
            at += r.data[at];
        }
        if (items.empty())
            return true;
        items.push_back(0);
        edit_replace(&node_->header.extensions, type, items.data());
        return true;
    }
    default: return false;
    }
}

bool Reader::finish()
{
    hand_out_shared();
    // Records of shared Groups alone become the tree themselves.
    if (shared_ && !root_) {
        root_ = shared_;
        shared_ = nullptr;
    }
    drop(&shared_);
    drop(&orphans_);
    return true;
}

/* Decodes one record: 1 a record, 0 the normal end, -1 a cut or overlong
 * record. */
int decode(const unsigned char *bytes, size_t size, size_t *at, RW_STRUCT_RECORD *r)
{
    if (*at == size)
        return 0;
    if (*at > size || size - *at < RECORD_HEAD)
        return -1;
    const unsigned char *p = bytes + *at;
    r->code = static_cast<int16_t>(be_get16(p, 0));
    r->value = static_cast<int16_t>(be_get16(p, 2));
    r->id = static_cast<uint32_t>(be_get32(p, 4));
    size_t n = be_get16u(p, 8);
    r->data.clear();
    // Data longer than the stream is left empty but still counted: with 20 bytes and n = 15 the
    // position becomes 25, and the next call answers -1.
    if (n != 0 && size - *at >= n + RECORD_HEAD) {
        r->data.assign(p + RECORD_HEAD, p + RECORD_HEAD + n);
        // Texts are closed with a 0 so that they can be read as strings; edit items are kept as
        // they are.
        if (r->code != RW_REC_EDITS)
            r->data.back() = 0;
    }
    *at += n + RECORD_HEAD;
    return 1;
}

} // namespace

bool sm_rw_records_write(RW_NODE *inclusions, RW_NODE *tree, std::vector<RW_STRUCT_RECORD> *out)
{
    Writer w{out};
    // The fix-up changes the nodes being written: statement positions are stored as integer 2, so
    // they must be right first.
    sm_rw_structure_fixup(inclusions);
    sm_rw_structure_fixup(tree);
    sm_rw_structure_walk(&inclusions, write_visitor, &w);
    if (!w.failed)
        sm_rw_structure_walk(&tree, write_visitor, &w);
    return !w.failed;
}

void sm_rw_records_encode(const std::vector<RW_STRUCT_RECORD> &records, std::vector<unsigned char> *out)
{
    for (const RW_STRUCT_RECORD &r : records) {
        unsigned char head[RECORD_HEAD];
        be_put16(head, 0, r.code);
        be_put16(head, 2, r.value);
        uint32_t id = r.id;
        head[4] = static_cast<unsigned char>(id >> 24);
        head[5] = static_cast<unsigned char>(id >> 16);
        head[6] = static_cast<unsigned char>(id >> 8);
        head[7] = static_cast<unsigned char>(id);
        // The length field has 16 bits, so longer data is cut at 65535 bytes.
        size_t n = r.data.size() > 0xFFFF ? 0xFFFF : r.data.size();
        head[8] = static_cast<unsigned char>(n >> 8);
        head[9] = static_cast<unsigned char>(n);
        out->insert(out->end(), head, head + RECORD_HEAD);
        out->insert(out->end(), r.data.begin(), r.data.begin() + static_cast<long>(n));
    }
}

int sm_rw_stream_read(const unsigned char *bytes, size_t size, RW_NODE **inclusions, RW_NODE **tree)
{
    *inclusions = nullptr;
    *tree = nullptr;
    size_t at = 0;
    RW_STRUCT_RECORD r{};
    Reader included(true);
    int rc;
    size_t before = 0;
    // Name records at the front, with their edit items, are the inclusion list. The first other
    // record is only looked at: before keeps its start, and the body reads it again.
    for (;;) {
        before = at;
        rc = decode(bytes, size, &at, &r);
        if (rc <= 0 || (r.code != RW_REC_NAME && r.code != RW_REC_EDITS))
            break;
        if (!included.apply(r))
            return -1;
    }
    if (rc < 0)
        return -1;
    Reader body;
    at = before;
    for (;;) {
        rc = decode(bytes, size, &at, &r);
        if (rc <= 0)
            break;
        if (!body.apply(r))
            return -1;
    }
    if (rc < 0 || !included.finish() || !body.finish())
        return -1;
    // Inclusions without a tree are not kept; the answer is still 0, with both lists null.
    if (!body.root())
        return 0;
    *inclusions = included.take();
    *tree = body.take();
    // Page headers copied while reading were numbered as bare lists, with position 0; only a pass
    // over the whole tree gives their real positions.
    sm_rw_structure_fixup(*tree);
    return 0;
}

// Copies the node with its later siblings and all below them. Names, booleans, attributes and the
// listed edit item types go over; keyed records, break values, group flags and the owning screen
// do not. Null also when a node's type is unknown or a record is refused.
RW_NODE *sm_rw_tree_copy(RW_NODE *first)
{
    if (!first)
        return nullptr;
    std::vector<RW_STRUCT_RECORD> records;
    if (!sm_rw_records_write(nullptr, first, &records))
        return nullptr;
    Reader reader;
    for (const RW_STRUCT_RECORD &r : records)
        if (!reader.apply(r))
            return nullptr;
    reader.finish();
    RW_NODE *copy = reader.take();
    sm_rw_structure_fixup(copy);
    return copy;
}

void sm_rw_stream_to_items(const std::vector<unsigned char> &stream, std::vector<unsigned char> *items)
{
    // 600 bytes give pieces of 252, 252 and 96, with item lengths 255, 255 and 99; 252 is the most
    // a one-byte length allows with the 3 bytes around it.
    for (size_t at = 0; at < stream.size(); at += RW_PIECE) {
        size_t n = std::min<size_t>(stream.size() - at, RW_PIECE);
        items->push_back(static_cast<unsigned char>(n + 3));
        items->push_back(RW_EDIT_STRUCTURE);
        items->insert(items->end(), stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + n));
        items->push_back(0);
    }
    items->push_back(2);
    items->push_back(0);
}

std::vector<unsigned char> sm_rw_items_to_stream(const unsigned char *list)
{
    std::vector<unsigned char> stream;
    const unsigned char *it = list;
    while (it && *it && it[1] != RW_EDIT_STRUCTURE)
        it += *it;
    // The pieces must lie one after another, as the first item of another type ends the stream.
    // The length byte, the type and the closing 0 are left out.
    while (it && *it >= 3 && it[1] == RW_EDIT_STRUCTURE) {
        stream.insert(stream.end(), it + 2, it + *it - 1);
        it += *it;
    }
    return stream;
}
