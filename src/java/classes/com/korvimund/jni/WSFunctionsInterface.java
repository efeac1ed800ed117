package com.korvimund.jni;

/** The engine's WSFunctions object as Java code sees it. */
public interface WSFunctionsInterface {
}
