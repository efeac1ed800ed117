package com.korvimund.jni;

/** The Java side of an engine object of this kind. */
public class Grid extends EngineObject implements GridInterface {
    public Grid(int id) {
        super(id);
    }
}
