package com.korvimund.jni;

/** Events of the widgets of this kind; an int answer is the event's result. */
public interface DynamicLabelHandler {
    default int labelEntry(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int labelExit(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int labelValidate(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int labelActivate(FieldInterface field, int value) {
        return 0;
    }

    default int labelDoubleClick(FieldInterface field, int value) {
        return 0;
    }
}
