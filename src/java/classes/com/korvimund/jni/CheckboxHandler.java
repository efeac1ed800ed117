package com.korvimund.jni;

/** Events of the widgets of this kind; an int answer is the event's result. */
public interface CheckboxHandler {
    default int checkboxEntry(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int checkboxExit(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int checkboxValidate(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int checkboxActivate(FieldInterface field, int value) {
        return 0;
    }

    default int checkboxDoubleClick(FieldInterface field, int value) {
        return 0;
    }
}
