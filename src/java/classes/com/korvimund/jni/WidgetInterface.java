package com.korvimund.jni;

/** What Java code may ask of any engine object: its properties and the function objects. */
public interface WidgetInterface {
}
