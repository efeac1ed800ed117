package com.korvimund.jni;

/** Events of the widgets of this kind; an int answer is the event's result. */
public interface ComboboxHandler {
    default int comboboxEntry(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int comboboxExit(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int comboboxValidate(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int comboboxActivate(FieldInterface field, int value) {
        return 0;
    }

    default int comboboxDoubleClick(FieldInterface field, int value) {
        return 0;
    }
}
