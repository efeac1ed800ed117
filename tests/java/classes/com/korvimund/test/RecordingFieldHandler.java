package com.korvimund.test;

import com.korvimund.jni.ButtonHandler;
import com.korvimund.jni.FieldInterface;
import com.korvimund.jni.TabCardHandler;
import com.korvimund.jni.TextHandler;

/** Text entry answers 7, validation -3, a button's activation the key. */
public class RecordingFieldHandler implements TextHandler, ButtonHandler, TabCardHandler {
    @Override
    public int textEntry(FieldInterface field, int occurrence, int flags) {
        Recorder.record("textEntry", field, occurrence, flags);
        return 7;
    }

    @Override
    public int textValidate(FieldInterface field, int occurrence, int flags) {
        Recorder.record("textValidate", field, occurrence, flags);
        return -3;
    }

    @Override
    public int buttonActivate(FieldInterface field, int key) {
        Recorder.record("buttonActivate", field, key);
        return key;
    }

    @Override
    public int cardTabEntry(FieldInterface field, int occurrence, int flags) {
        Recorder.record("cardTabEntry", field, occurrence, flags);
        return 1;
    }
}
