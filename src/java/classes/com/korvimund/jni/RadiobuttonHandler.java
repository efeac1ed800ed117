package com.korvimund.jni;

/** Events of the widgets of this kind; an int answer is the event's result. */
public interface RadiobuttonHandler {
    default int radiobuttonEntry(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int radiobuttonExit(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int radiobuttonValidate(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int radiobuttonActivate(FieldInterface field, int value) {
        return 0;
    }

    default int radiobuttonDoubleClick(FieldInterface field, int value) {
        return 0;
    }
}
