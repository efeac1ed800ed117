package com.korvimund.jni;

/** The Java side of an engine object of this kind. */
public class Field extends EngineObject implements FieldInterface {
    public Field(int id) {
        super(id);
    }
}
