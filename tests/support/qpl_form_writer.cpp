/*
 * Builds both forms as byte vectors, appending record after record. Statement numbers go through
 * the compact encoding in either form, while record headers use plain bytes. Form A holds places
 * in the source text and has one-byte record lengths; form B carries the texts themselves and has
 * two-byte lengths. Sizes are not checked, so a test must keep its data within the limits of each
 * record.
 */
#include "qpl_form_writer.h"

// Values below 128 take one byte. Larger ones take two, high part first with the top bit set as
// the mark: 300 becomes 0x81 0x2c. Fifteen bits are left for the value, so the range is 0 to
// 32767.
std::vector<uint8_t> qpl_compact(int value)
{
    if (value < 128)
        return {static_cast<uint8_t>(value)};
    return {static_cast<uint8_t>(0x80 | (value >> 8)), static_cast<uint8_t>(value & 0xff)};
}

namespace {
void append(std::vector<uint8_t> &out, const std::vector<uint8_t> &more) { out.insert(out.end(), more.begin(), more.end()); }

// The length byte counts itself and the kind, so a payload of 3 bytes gives 5, and 253 bytes is
// the most that fits.
void edit_record(std::vector<uint8_t> &out, int kind, const std::vector<uint8_t> &payload)
{
    out.push_back(static_cast<uint8_t>(payload.size() + 2));
    out.push_back(static_cast<uint8_t>(kind));
    append(out, payload);
}

// The size counts the six header bytes and is written high byte first, as is the count: a payload
// of 300 bytes gives 306, written as 1 and 50.
void record(std::vector<uint8_t> &out, int type, int subtype, int count, const std::vector<uint8_t> &payload)
{
    size_t n = payload.size() + 6;
    out.insert(out.end(), {static_cast<uint8_t>(type), static_cast<uint8_t>(subtype), static_cast<uint8_t>(n >> 8),
                           static_cast<uint8_t>(n), static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)});
    append(out, payload);
}
} // namespace

std::vector<uint8_t> qpl_form_a(const std::vector<std::string> &lines, const std::vector<FormProc> &procs)
{
    std::vector<uint8_t> out;
    for (const std::string &l : lines) {
        std::vector<uint8_t> payload(l.begin(), l.end());
        // An empty line gets no closing zero, so its record is just 2, 40, while "ab" gives 5, 40,
        // 'a', 'b', 0.
        if (!l.empty())
            payload.push_back(0);
        edit_record(out, 40, payload);
    }
    for (const FormProc &p : procs) {
        std::vector<uint8_t> header;
        // A procedure without a name still gets its header record, with nothing in it.
        if (p.named) {
            append(header, qpl_compact(p.line));
            append(header, qpl_compact(p.length));
            append(header, qpl_compact(p.offset));
        }
        edit_record(out, 53, header);
        std::vector<uint8_t> body;
        // All statements of a procedure share one record. Each takes 6 to 12 bytes, so 21
        // statements fit whatever their values and 42 at the very most.
        for (const FormStatement &s : p.statements)
            for (int v : {s.kind, s.line, s.last_colon, s.colons, s.length, s.offset})
                append(body, qpl_compact(v));
        if (!body.empty())
            edit_record(out, 54, body);
    }
    // A zero where the next length would stand ends the records; a real length is at least 2.
    out.push_back(0);
    return out;
}

std::vector<uint8_t> qpl_form_b(const std::vector<FormProc> &procs, int compiled_after)
{
    std::vector<uint8_t> out = {'V', 'O', 0, 12, 0, 0, 1, 0, 11, 0, 0, 0};
    int i = 0;
    for (const FormProc &p : procs) {
        // Compares the index before counting up, so 0 puts the record ahead of the first procedure
        // and the default of -1 matches none.
        if (i++ == compiled_after)
            record(out, 30, 0, 0, {});
        std::vector<uint8_t> header;
        if (p.named) {
            header.assign(p.header.begin(), p.header.end());
            header.push_back(0);
        }
        record(out, 10, p.flags, p.named ? 1 : 0, header);
        if (p.statements.empty())
            continue;
        std::vector<uint8_t> body;
        for (const FormStatement &s : p.statements) {
            // The length comes from the text itself, not from the statement's length member, and
            // leaves out the zero added after the text.
            for (int v : {s.kind, s.line, s.last_colon, s.colons, static_cast<int>(s.text.size())})
                append(body, qpl_compact(v));
            body.insert(body.end(), s.text.begin(), s.text.end());
            body.push_back(0);
        }
        record(out, 20, 0, static_cast<int>(p.statements.size()), body);
    }
    // The loop ends before its index can equal the number of procedures, so a record after the
    // last one is written here.
    if (compiled_after == static_cast<int>(procs.size()))
        record(out, 30, 0, 0, {});
    // The closing record is a bare header: 255, 0, 0, 6, 0, 0.
    record(out, 255, 0, 0, {});
    return out;
}
