package com.korvimund.jni;

/** Events of the widgets of this kind; an int answer is the event's result. */
public interface ScaleHandler {
    default int scaleEntry(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int scaleExit(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int scaleValidate(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int scaleActivate(FieldInterface field, int value) {
        return 0;
    }

    default int scaleDoubleClick(FieldInterface field, int value) {
        return 0;
    }
}
