package com.korvimund.jni;

/** The application object; its id is always 2147483647. */
public class Application extends EngineObject implements ApplicationInterface {
    public Application(int id) {
        super(id);
    }
}
