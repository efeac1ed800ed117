package com.korvimund.jni;

/** What a handler is given of a screen. */
public interface ScreenInterface {
}
