package com.korvimund.jni;

/** Hands out the Java handler object of each screen object, by its Java tag. */
public interface FactoryInterface {
}
