package com.korvimund.test;

import com.korvimund.jni.CFunctions;

/** Java code calling the engine's QPL through CFunctions, as an application would. */
public final class Scripts {
    private Scripts() {
    }

    public static String run(String name) {
        return CFunctions.sm_qplcall("add(2, 3)") + "|" + CFunctions.sm_sqplcall("shout(\"" + name + "\")") + "|"
                + CFunctions.sm_dqplcall("half(5)");
    }
}
