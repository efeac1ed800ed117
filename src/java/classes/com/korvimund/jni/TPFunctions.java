package com.korvimund.jni;

/** Made once by the engine with the application and handed to Java code. */
public class TPFunctions implements TPFunctionsInterface {
    protected final ApplicationInterface application;

    public TPFunctions(ApplicationInterface application) {
        this.application = application;
    }
}
