package com.korvimund.test;

import com.korvimund.jni.ScreenHandler;
import com.korvimund.jni.ScreenInterface;

public class RecordingScreenHandler implements ScreenHandler {
    public RecordingScreenHandler() {
        Recorder.made();
    }

    @Override
    public void screenEntry(ScreenInterface screen, int flags) {
        Recorder.record("screenEntry", screen, flags);
    }

    @Override
    public void screenExit(ScreenInterface screen, int flags) {
        Recorder.record("screenExit", screen, flags);
    }

    @Override
    public void screenKey(ScreenInterface screen, int key) {
        Recorder.record("screenKey", screen, key);
    }
}
