package com.korvimund.test;

import com.korvimund.jni.ScreenHandler;
import com.korvimund.jni.ScreenInterface;

public class ThrowingScreenHandler implements ScreenHandler {
    @Override
    public void screenEntry(ScreenInterface screen, int flags) {
        throw new IllegalStateException("handler failed on entry");
    }
}
