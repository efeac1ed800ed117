package com.korvimund.jni;

/** The factory used when no other is configured. */
public class ClassTagFactory implements FactoryInterface {
    protected final ApplicationInterface application;

    public ClassTagFactory(ApplicationInterface application) {
        this.application = application;
    }
}
