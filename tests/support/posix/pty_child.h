/*
 * pty_child.h - runs a piece of a test in a child process on a
 * pseudo-terminal, so that terminal modes, signals and the bytes written
 * can be looked at from the other side.
 */
#ifndef KORV_TEST_PTY_CHILD_H
#define KORV_TEST_PTY_CHILD_H

#include <functional>
#include <string>

class PtyChild {
  public:
    ~PtyChild();
    /* Starts the child on a terminal of that size; it runs body and ends. */
    bool start(const std::function<void()> &body, int rows = 24, int cols = 80);
    /* Reads until the output holds the marker; false after many empty polls. */
    bool read_until(const std::string &marker);
    void send(const std::string &bytes);
    /* The terminal's modes as the child left them: canonical input and echo on. */
    bool cooked();
    void resize(int rows, int cols);
    void signal(int sig);
    /* Waits for the child; its wait status. */
    int wait();
    const std::string &output() const { return out_; }
    int pid() const { return pid_; }

  private:
    void drain();
    int master_ = -1;
    int pid_ = -1;
    std::string out_;
};

/* In the child: writes a text straight to the terminal. */
void pty_say(const std::string &text);

#endif
