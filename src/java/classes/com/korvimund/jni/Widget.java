package com.korvimund.jni;

/** The Java side of an engine object of this kind. */
public class Widget extends EngineObject {
    public Widget(int id) {
        super(id);
    }
}
