package com.korvimund.jni;

/** Events of the widgets of this kind; an int answer is the event's result. */
public interface TabCardHandler {
    default int cardTabEntry(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int cardTabExit(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int cardValidate(FieldInterface field, int occurrence, int flags) {
        return 0;
    }

    default int cardActivate(FieldInterface field, int value) {
        return 0;
    }

    default int cardDoubleClick(FieldInterface field, int value) {
        return 0;
    }

    default void cardCardEntry(FieldInterface card, int value) {
    }

    default void cardExpose(FieldInterface card, int value) {
    }

    default void cardCardExit(FieldInterface card, int value) {
    }

    default void cardHide(FieldInterface card, int value) {
    }
}
