package com.korvimund.jni;

/** What handler factories and function objects are given of the application. */
public interface ApplicationInterface {
}
