/*
 * capture_driver.h - a device driver for tests that records every call: the
 * operation, the integer and the integers of the record the pointer carries
 * (display controls 12, 18, 25 and 38). What the line output shows is taken
 * by a function the test sets, since the compose line belongs to the display.
 */
#ifndef KORV_TEST_CAPTURE_DRIVER_H
#define KORV_TEST_CAPTURE_DRIVER_H

#include <functional>
#include <string>
#include <vector>

struct DriverCall {
    int op;
    int value;
    std::vector<int> record; /* the record's integers */
    std::string text;        /* line output: the characters sent */
    std::vector<unsigned> attrs; /* line output: their attributes */
};

struct CaptureDriver {
    std::vector<DriverCall> calls;
    /* Fills text and attrs of a line-output call. */
    std::function<void(DriverCall &)> on_line;
    /* Answer of operations 4, 5 and 8 (keys to hand out, -1 when none);
       operation 9 drops them. */
    std::vector<int> keys;

    /* Display controls only, in order. */
    std::vector<DriverCall> controls(int number = -1) const;
    void clear() { calls.clear(); }
};

/* The driver function; it records into the capture set with capture_use. */
int capture_driver(int operation, int value, void *data);
void capture_use(CaptureDriver *capture);

#endif
