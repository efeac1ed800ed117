package com.korvimund.jni;

/** Events of the widgets of this kind; an int answer is the event's result. */
public interface ActiveXHandler {
    default int activexEntry(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int activexExit(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int activexValidate(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int activexActivate(FieldInterface field, int value) {
        return 0;
    }

    default int activexDoubleClick(FieldInterface field, int value) {
        return 0;
    }
}
