package com.korvimund.jni;

/** Events of the widgets of this kind; an int answer is the event's result. */
public interface ButtonHandler {
    default int buttonEntry(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int buttonExit(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int buttonValidate(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int buttonActivate(FieldInterface field, int value) {
        return 0;
    }

    default int buttonDoubleClick(FieldInterface field, int value) {
        return 0;
    }
}
