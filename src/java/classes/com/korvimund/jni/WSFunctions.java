package com.korvimund.jni;

/** Made once by the engine and handed to Java code. */
public class WSFunctions implements WSFunctionsInterface {
}
