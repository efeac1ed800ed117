package com.korvimund.jni;

/** Made once by the engine with the application and handed to Java code. */
public class ComFunctions implements ComFunctionsInterface {
    protected final ApplicationInterface application;

    public ComFunctions(ApplicationInterface application) {
        this.application = application;
    }
}
