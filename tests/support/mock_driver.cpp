/*
 * mock_driver.cpp - the scriptable driver of the database-manager tests.
 */
#include "mock_driver.h"

#include <set>

namespace {
MockDriver g_drivers[MOCK_SLOTS];
// While this is null, or the lookup gives null, a call is recorded with its request number only
// and no action runs; scripted answers still work.
mock_engine_lookup_fn g_lookup = nullptr;

/* Requests whose arg_ptr carries a text. */
const std::set<int> k_text_requests = {
    DM_REQ_EXEC_IMMEDIATE, DM_REQ_COMMIT,   DM_REQ_PREPARE_COMMIT, DM_REQ_SAVE,         DM_REQ_ROLLBACK,
    DM_REQ_BEGIN,          DM_REQ_PREPARE,  DM_REQ_TYPE,           DM_REQ_BROWSE,       DM_REQ_UPDATE,
    DM_REQ_SERVER,         DM_REQ_DATABASE, DM_REQ_CANCEL,         DM_REQ_BUFFER_SIZE,  DM_REQ_FLUSH,
    DM_REQ_DRIVER_OPT_SET, DM_REQ_DRIVER_OPT_GET, DM_REQ_CONN_OPT_SET, DM_REQ_CONN_OPT_GET, DM_REQ_SET_WORD,
};

// The common body of all slots: copies the engine record into a MockCall, takes the scripted
// answer, then lets an action replace it. With 5 and 0 queued and 7 standing, four requests in a
// row return 5, 0, 7 and 7.
int answer(int slot, int request)
{
    MockDriver &d = g_drivers[slot];
    DM_ENGINE *e = g_lookup ? g_lookup(nullptr) : nullptr;
    MockCall call;
    call.request = request;
    if (e) {
        call.conn = e->cur_conn && e->cur_conn->name ? e->cur_conn->name : "";
        call.cursor = e->cur_cursor ? e->cur_cursor->name : "-";
        if (k_text_requests.count(request) && e->arg_ptr)
            call.text = static_cast<const char *>(e->arg_ptr);
        if (request == DM_REQ_TRAN_DECLARE && e->arg_text)
            call.text = e->arg_text;
        // Ends at argc words or at the first null word, whichever comes first.
        for (int i = 0; i < e->argc && e->argv && e->argv[i]; ++i)
            call.argv.emplace_back(e->argv[i]);
        call.arg_int = e->arg_int;
        call.arg_index = e->arg_index;
    }
    // Recorded before the action runs, so the entry shows what the manager sent and not what the
    // action writes into the record.
    d.calls.push_back(call);
    int result = 0;
    auto q = d.queued.find(request);
    // A used-up queue stays in the map as an empty deque, so finding the request is not enough to
    // take an answer.
    if (q != d.queued.end() && !q->second.empty()) {
        result = q->second.front();
        q->second.pop_front();
    } else if (auto s = d.standing.find(request); s != d.standing.end()) {
        result = s->second;
    }
    // The queued answer is already used up here, even if the action replaces it. An action that
    // returns 0 keeps the scripted answer, so it cannot turn a nonzero answer into 0.
    if (auto a = d.actions.find(request); a != d.actions.end() && e) {
        int acted = a->second(e);
        if (acted)
            result = acted;
    }
    return result;
}

// A driver function is passed only the request, so each slot needs a function of its own to know
// which script to use. Raising MOCK_SLOTS means adding functions here and to the table.
int driver0(int request) { return answer(0, request); }
int driver1(int request) { return answer(1, request); }
int driver2(int request) { return answer(2, request); }
int driver3(int request) { return answer(3, request); }
constexpr dm_driver_fn k_fns[MOCK_SLOTS] = {driver0, driver1, driver2, driver3};
} // namespace

std::vector<int> MockDriver::requests() const
{
    std::vector<int> out;
    for (const MockCall &c : calls)
        out.push_back(c.request);
    return out;
}

std::vector<MockCall> MockDriver::calls_of(int request) const
{
    std::vector<MockCall> out;
    for (const MockCall &c : calls)
        if (c.request == request)
            out.push_back(c);
    return out;
}

int MockDriver::count(int request) const { return static_cast<int>(calls_of(request).size()); }

// Returned by reference so that a test can assign the lookup through it.
mock_engine_lookup_fn &mock_engine_lookup() { return g_lookup; }

// The slot is not checked; it must be from 0 to MOCK_SLOTS - 1, here and in mock_driver_fn.
MockDriver &mock_driver(int slot) { return g_drivers[slot]; }

dm_driver_fn mock_driver_fn(int slot) { return k_fns[slot]; }

// Clears scripts, actions and recorded calls of every slot, but leaves the engine lookup as it was
// set.
void mock_drivers_reset()
{
    for (MockDriver &d : g_drivers)
        d = MockDriver{};
}
