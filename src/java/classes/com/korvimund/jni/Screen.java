package com.korvimund.jni;

/** The Java side of an engine object of this kind. */
public class Screen extends EngineObject implements ScreenInterface {
    public Screen(int id) {
        super(id);
    }
}
