package com.korvimund.jni;

/** Events of the widgets of this kind; an int answer is the event's result. */
public interface TogglebuttonHandler {
    default int togglebuttonEntry(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int togglebuttonExit(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int togglebuttonValidate(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int togglebuttonActivate(FieldInterface field, int value) {
        return 0;
    }

    default int togglebuttonDoubleClick(FieldInterface field, int value) {
        return 0;
    }
}
