package com.korvimund.test;

import com.korvimund.jni.ButtonHandler;
import com.korvimund.jni.FieldInterface;
import com.korvimund.jni.TabCardHandler;
import com.korvimund.jni.TextHandler;

/** Text entry answers 7, validation -3, a double click 5, a button's activation the key. */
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

    @Override
    public int textDoubleClick(FieldInterface field, int occurrence) {
        Recorder.record("textDoubleClick", field, occurrence);
        return 5;
    }

    @Override
    public void cardCardEntry(FieldInterface card, int reason) {
        Recorder.record("cardCardEntry", card, reason);
    }

    @Override
    public void cardExpose(FieldInterface card, int reason) {
        Recorder.record("cardExpose", card, reason);
    }

    @Override
    public void cardCardExit(FieldInterface card, int reason) {
        Recorder.record("cardCardExit", card, reason);
    }

    @Override
    public void cardHide(FieldInterface card, int reason) {
        Recorder.record("cardHide", card, reason);
    }
}
