package com.korvimund.jni;

/** What a handler is given of a widget or field. */
public interface FieldInterface {
}
