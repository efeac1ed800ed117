package com.korvimund.jni;

/** Field-group events; the answer is the event's result. */
public interface GroupHandler {
    default int groupEntry(GroupInterface group, int flags) {
        return 0;
    }

    default int groupExit(GroupInterface group, int flags) {
        return 0;
    }

    default int groupValidate(GroupInterface group, int flags) {
        return 0;
    }
}
