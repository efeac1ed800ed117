package com.korvimund.jni;

/** What a handler is given of a grid. */
public interface GridInterface {
}
