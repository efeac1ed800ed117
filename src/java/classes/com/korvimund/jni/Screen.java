package com.korvimund.jni;

/** The Java side of an engine object of this kind. */
public class Screen extends EngineObject {
    public Screen(int id) {
        super(id);
    }
}
