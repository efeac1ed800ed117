package com.korvimund.jni;

/** The engine's WLEServerFunctions object as Java code sees it. */
public interface WLEServerFunctionsInterface {
}
