package com.korvimund.jni;

import java.io.File;
import java.io.IOException;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * The application's class loader: handler classes are looked up here, in the
 * paths added at run time, before the class path the VM started with.
 */
public class Loader extends URLClassLoader {
    private Loader parentLoader;

    public Loader() {
        super(new URL[0], Loader.class.getClassLoader());
    }

    /** The class, or null when it cannot be found or loaded. */
    @Override
    public Class<?> loadClass(String name, boolean resolve) {
        try {
            if (parentLoader != null) {
                Class<?> found = parentLoader.loadClass(name, resolve);
                if (found != null)
                    return found;
            }
            return super.loadClass(name, resolve);
        } catch (ClassNotFoundException | LinkageError e) {
            return null;
        }
    }

    /** A loader asked first; null asks only this one. */
    public void setKrvLoader(Loader loader) {
        parentLoader = loader == this ? null : loader;
    }

    /** A directory or archive searched for classes from now on. */
    public void addPath(String path) {
        try {
            addURL(new File(path).toURI().toURL());
        } catch (MalformedURLException e) {
            /* A path that names nothing adds nothing. */
        }
    }

    /** Called by the engine when it lets go of the loader. */
    public void discard() {
        try {
            close();
        } catch (IOException e) {
            /* Nothing is left to release. */
        }
    }
}
