package com.korvimund.jni;

/** The engine's ComFunctions object as Java code sees it. */
public interface ComFunctionsInterface {
}
