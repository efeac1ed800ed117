package com.korvimund.test;

import com.korvimund.jni.CFunctions;

/** A Java thread that calls into the engine, for the monitor's tests. */
public final class MonitorProbe {
    private MonitorProbe() {
    }

    public static Thread start() {
        Thread t = new Thread(() -> CFunctions.sm_wcount());
        t.start();
        return t;
    }

    /** Waits until the thread blocks or ends: true when it blocked. */
    public static boolean blocks(Thread t) {
        for (;;) {
            Thread.State s = t.getState();
            if (s == Thread.State.BLOCKED)
                return true;
            if (s == Thread.State.TERMINATED)
                return false;
            Thread.yield();
        }
    }

    public static boolean finish(Thread t) throws InterruptedException {
        t.join();
        return t.getState() == Thread.State.TERMINATED;
    }
}
