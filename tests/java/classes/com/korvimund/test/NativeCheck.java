package com.korvimund.test;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.List;

/** The native methods a class declares, each as "name signature" in JNI form. */
public final class NativeCheck {
    private NativeCheck() {
    }

    public static String[] natives(Class<?> c) {
        List<String> out = new ArrayList<>();
        for (Method m : c.getDeclaredMethods()) {
            if (!Modifier.isNative(m.getModifiers()))
                continue;
            StringBuilder sig = new StringBuilder("(");
            for (Class<?> p : m.getParameterTypes())
                sig.append(descriptor(p));
            sig.append(')').append(descriptor(m.getReturnType()));
            out.add(m.getName() + " " + sig);
        }
        return out.toArray(new String[0]);
    }

    static String descriptor(Class<?> c) {
        if (c.isArray())
            return "[" + descriptor(c.getComponentType());
        if (c == int.class) return "I";
        if (c == double.class) return "D";
        if (c == boolean.class) return "Z";
        if (c == long.class) return "J";
        if (c == void.class) return "V";
        return "L" + c.getName().replace('.', '/') + ";";
    }
}
