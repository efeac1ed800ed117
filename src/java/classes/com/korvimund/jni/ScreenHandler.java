package com.korvimund.jni;

/** Screen events of the screens whose Java tag names this handler. */
public interface ScreenHandler {
    default void screenEntry(ScreenInterface screen, int flags) {
    }

    default void screenExit(ScreenInterface screen, int flags) {
    }

    default void screenKey(ScreenInterface screen, int key) {
    }

    default void screenWebEnter(ScreenInterface screen) {
    }

    default void screenWebExit(ScreenInterface screen) {
    }
}
