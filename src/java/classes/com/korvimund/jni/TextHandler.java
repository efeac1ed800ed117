package com.korvimund.jni;

/** Events of the widgets of this kind; an int answer is the event's result. */
public interface TextHandler {
    default int textEntry(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int textExit(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int textValidate(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int textActivate(FieldInterface field, int value) {
        return 0;
    }

    default int textDoubleClick(FieldInterface field, int value) {
        return 0;
    }
}
