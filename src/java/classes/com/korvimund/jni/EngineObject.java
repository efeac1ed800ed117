package com.korvimund.jni;

/** An engine object seen from Java: the engine finds it again by its id. */
public abstract class EngineObject {
    /** The engine's object id; the engine reads this field by name. */
    public final int id;

    protected EngineObject(int id) {
        this.id = id;
    }
}
