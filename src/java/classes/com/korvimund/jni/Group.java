package com.korvimund.jni;

/** The Java side of an engine object of this kind. */
public class Group extends EngineObject implements GroupInterface {
    public Group(int id) {
        super(id);
    }
}
