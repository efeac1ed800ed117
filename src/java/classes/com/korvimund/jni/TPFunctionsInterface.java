package com.korvimund.jni;

/** The engine's TPFunctions object as Java code sees it. */
public interface TPFunctionsInterface {
}
