package com.korvimund.jni;

/** The Java side of an engine object of this kind. */
public class Widget extends EngineObject implements FieldInterface {
    public Widget(int id) {
        super(id);
    }
}
