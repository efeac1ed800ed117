package com.korvimund.jni;

/** What a handler is given of a field group. */
public interface GroupInterface {
}
