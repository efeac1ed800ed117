package com.korvimund.jni;

/** Events of the widgets of this kind; an int answer is the event's result. */
public interface ListboxHandler {
    default int listboxEntry(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int listboxExit(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int listboxValidate(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int listboxActivate(FieldInterface field, int value) {
        return 0;
    }

    default int listboxDoubleClick(FieldInterface field, int value) {
        return 0;
    }
}
