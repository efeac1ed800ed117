/*
 * recording_platform.h - a fake platform layer for the platform interface
 * core: its dispatcher logs every platform operation (code, integer,
 * pointer) and answers from a script. Words the "window system" delivers
 * arrive in the input queue at a pump step; the input timer (platform
 * 257/258) runs out after as many blocking pump steps as it has tenths. A
 * blocking pump step with nothing to deliver and no timer running throws,
 * so a test that would hang fails instead. While one lives it is the
 * core's platform callback.
 */
#ifndef KORV_TEST_RECORDING_PLATFORM_H
#define KORV_TEST_RECORDING_PLATFORM_H

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

struct PlatformIdle : std::runtime_error {
    PlatformIdle() : std::runtime_error("the platform would wait for ever") {}
};

class RecordingPlatform {
  public:
    struct Call {
        int operation;
        int value;
        void *data;
    };
    using Action = std::function<int(int value, void *data)>;

    RecordingPlatform();
    ~RecordingPlatform();
    RecordingPlatform(const RecordingPlatform &) = delete;
    RecordingPlatform &operator=(const RecordingPlatform &) = delete;

    /* The next call of `operation` answers `answer` (answers queue up). */
    void answer(int operation, int answer) { script_[operation].push_back(answer); }
    /* Every call of `operation` without a queued answer answers this. */
    void always(int operation, int answer) { defaults_[operation] = answer; }
    /* Every call of `operation` runs `action`, whose result is the answer
       (a queued answer still comes first). */
    void on(int operation, Action action) { actions_[operation] = std::move(action); }
    /* Words pushed into the input queue at the next pump step. */
    void deliver(std::vector<int> words) { input_.push_back(std::move(words)); }

    std::vector<int> operations() const;
    int count(int operation) const;
    /* The integers of every call of `operation`, in order. */
    std::vector<int> values(int operation) const;
    void clear() { calls.clear(); }
    /* Calls of `operation` are answered but not logged (an operation every
       flush sends, for tests about something else), or logged again. */
    void quiet(int operation) { quiet_.insert(operation); }
    void loud(int operation) { quiet_.erase(operation); }

    std::vector<Call> calls;

  private:
    static int entry(int operation, int value, void *data);
    int dispatch(int operation, int value, void *data);

    std::map<int, std::deque<int>> script_;
    std::map<int, int> defaults_;
    std::map<int, Action> actions_;
    std::set<int> quiet_;
    std::deque<std::vector<int>> input_;
    int timer_ = 0; /* tenths left on the input timer */
    void *previous_;
};

#endif
