package com.korvimund.jni;

/** Events of the widgets of this kind; an int answer is the event's result. */
public interface OptionmenuHandler {
    default int optionmenuEntry(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int optionmenuExit(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int optionmenuValidate(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int optionmenuActivate(FieldInterface field, int value) {
        return 0;
    }

    default int optionmenuDoubleClick(FieldInterface field, int value) {
        return 0;
    }
}
