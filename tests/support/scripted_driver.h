/*
 * scripted_driver.h - a device driver for tests: raw bytes arrive at
 * scripted times on a fake clock (tenths of a second, or milliseconds for
 * the short waits of key sequences); waits advance the clock instead of
 * sleeping; display controls, commands and
 * sleeps are recorded. While one lives it is the installed driver and the
 * timer pool's clock.
 */
#ifndef KORV_TEST_SCRIPTED_DRIVER_H
#define KORV_TEST_SCRIPTED_DRIVER_H

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

/* Thrown when the engine waits without limit for input the script does not
   hold: a test that would hang fails instead. */
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("scripted input exhausted") {}
};

class ScriptedDriver {
  public:
    struct Call {
        int operation;           /* device operation */
        int value;               /* its integer (display control: the capability) */
        std::vector<int> ints;   /* cursor position of display control 12 */
        std::string text;        /* command text of operation 10 */
    };

    ScriptedDriver();
    ~ScriptedDriver();
    ScriptedDriver(const ScriptedDriver &) = delete;
    ScriptedDriver &operator=(const ScriptedDriver &) = delete;

    /* Bytes that arrive at time `at` (tenths of a second from the start). */
    void bytes_at(int at, const std::string &bytes) { bytes_at_ms(at * 100, bytes); }
    /* The same at `ms` milliseconds from the start. */
    void bytes_at_ms(int ms, const std::string &bytes);
    /* Bytes that arrive now. */
    void type(const std::string &bytes) { bytes_at_ms(now_ms_, bytes); }
    /* Bytes pasted now: the driver says each came in a paste, and drops
       what is left of them when told. */
    void paste(const std::string &bytes);
    /* One raw code (above 255 for keys a platform delivers whole). */
    void raw_at(int at, int code) { raw_at_ms(at * 100, code); }
    void raw_at_ms(int ms, int code);

    /* The clock in tenths (rounded down) and in milliseconds. */
    int now() const { return now_ms_ / 100; }
    int now_ms() const { return now_ms_; }
    int pending() const { return static_cast<int>(input_.size()); }
    /* Answer of operation 10 (run a command). */
    void command_result(int result) { command_result_ = result; }

    std::vector<Call> calls;  /* operations 7, 10 and 11, in order */
    int reads = 0;            /* keys handed out */
    int paste_dropped = 0;    /* pasted bytes dropped when told */

  private:
    struct Input {
        int at; /* milliseconds */
        int code;
        bool pasted = false;
    };
    static int entry(int operation, int value, void *data);
    int operation(int operation, int value, void *data);
    static unsigned tick();

    std::deque<Input> input_;
    int now_ms_ = 0;
    bool last_pasted_ = false;
    int command_result_ = 0;
    void *previous_driver_;
    void *previous_tick_;
};

#endif
