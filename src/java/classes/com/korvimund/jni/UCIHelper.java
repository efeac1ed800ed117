package com.korvimund.jni;

import java.lang.reflect.Array;
import java.lang.reflect.Constructor;
import java.lang.reflect.Executable;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;

/**
 * Calls Java methods for scripts: the engine asks for a method by name and
 * argument count, passes each argument as text (an array as a String[],
 * an object as itself), and reads the result and the written-back
 * arguments. Made anew for every operation.
 *
 * Type string of resolveMethod: three characters per argument, last
 * argument first: 'I' when the argument is written back (a StringBuilder
 * or an array), 'A' for an array, then the value type: '-' text, 'B'
 * boolean, 'O' object, 'I' int, 'F' float or double, 'L' long.
 */
public class UCIHelper {
    public Object returnValue;
    public int lastObjError;
    public int lastError;
    public String lastMessage;

    /** Message numbers of the engine's failures (JV_ family). */
    public static final int JV_EXCEPTION = 33240, JV_NOMETHOD = 33243;

    private Executable resolved;

    public UCIHelper() {
    }

    protected void fail(int message, String details) {
        lastObjError = -1;
        lastError = message;
        lastMessage = details;
    }

    /** No descriptor is needed: methods are chosen by name and count. */
    public int xlateDescriptor(String descriptor) {
        return 0;
    }

    public String resolveMethod(Class<?> c, Object object, String name, int count) {
        resolved = null;
        if ("<init>".equals(name)) {
            for (Constructor<?> k : c.getConstructors())
                if (k.getParameterCount() == count) {
                    resolved = k;
                    break;
                }
        } else {
            for (Method m : c.getMethods())
                if (m.getName().equals(name) && m.getParameterCount() == count) {
                    resolved = m;
                    break;
                }
        }
        if (resolved == null) {
            fail(JV_NOMETHOD, c.getName() + "." + name + " with " + count + " arguments");
            return null;
        }
        Class<?>[] types = resolved.getParameterTypes();
        StringBuilder s = new StringBuilder();
        for (int i = types.length - 1; i >= 0; --i)
            s.append(typeChars(types[i]));
        return s.toString();
    }

    static String typeChars(Class<?> t) {
        if (t.isArray())
            return "IA" + valueType(t.getComponentType());
        if (t == StringBuilder.class || t == StringBuffer.class)
            return "I--";
        return "--" + valueType(t);
    }

    static char valueType(Class<?> t) {
        if (t == boolean.class || t == Boolean.class) return 'B';
        if (t == int.class || t == Integer.class || t == short.class || t == Short.class || t == byte.class)
            return 'I';
        if (t == long.class || t == Long.class) return 'L';
        if (t == double.class || t == Double.class || t == float.class || t == Float.class) return 'F';
        if (t == String.class || t == CharSequence.class || t == char.class || t == Character.class) return '-';
        if (t == StringBuilder.class || t == StringBuffer.class) return '-';
        return 'O';
    }

    static Object fromText(Class<?> t, Object value) {
        if (!(value instanceof String))
            return value;
        String s = ((String) value).trim();
        if (t == String.class || t == CharSequence.class || t == Object.class) return value;
        if (t == StringBuilder.class) return new StringBuilder((String) value);
        if (t == StringBuffer.class) return new StringBuffer((String) value);
        if (t == boolean.class || t == Boolean.class) return Boolean.valueOf(s);
        if (t == int.class || t == Integer.class) return s.isEmpty() ? 0 : Integer.valueOf(s);
        if (t == short.class || t == Short.class) return s.isEmpty() ? (short) 0 : Short.valueOf(s);
        if (t == byte.class) return s.isEmpty() ? (byte) 0 : Byte.valueOf(s);
        if (t == long.class || t == Long.class) return s.isEmpty() ? 0L : Long.valueOf(s);
        if (t == double.class || t == Double.class) return s.isEmpty() ? 0.0 : Double.valueOf(s);
        if (t == float.class || t == Float.class) return s.isEmpty() ? 0.0f : Float.valueOf(s);
        if (t == char.class || t == Character.class) return ((String) value).isEmpty() ? ' ' : ((String) value).charAt(0);
        return value;
    }

    static String toText(Object o) {
        return o == null ? "" : o.toString();
    }

    /** Calls the method resolveMethod chose; written-back arguments replace their texts in args. */
    public int callMethod(Class<?> c, Object object, Object[] args) {
        if (resolved == null) {
            fail(JV_NOMETHOD, "callMethod before resolveMethod");
            return -1;
        }
        Class<?>[] types = resolved.getParameterTypes();
        Object[] actual = new Object[types.length];
        try {
            for (int i = 0; i < types.length; ++i) {
                Object a = args == null || i >= args.length ? null : args[i];
                if (types[i].isArray() && a instanceof String[]) {
                    String[] texts = (String[]) a;
                    Object array = Array.newInstance(types[i].getComponentType(), texts.length);
                    for (int j = 0; j < texts.length; ++j)
                        Array.set(array, j, fromText(types[i].getComponentType(), texts[j]));
                    actual[i] = array;
                } else {
                    actual[i] = fromText(types[i], a);
                }
            }
            if (resolved instanceof Constructor) {
                returnValue = ((Constructor<?>) resolved).newInstance(actual);
            } else {
                returnValue = ((Method) resolved).invoke(object, actual);
                /* Values are texts for scripts; only objects stay objects. */
                if (returnValue instanceof Number || returnValue instanceof Boolean
                        || returnValue instanceof Character || returnValue instanceof CharSequence)
                    returnValue = returnValue.toString();
            }
        } catch (InvocationTargetException e) {
            Throwable cause = e.getCause() != null ? e.getCause() : e;
            fail(JV_EXCEPTION, cause.toString());
            return -1;
        } catch (ReflectiveOperationException | IllegalArgumentException e) {
            fail(JV_EXCEPTION, e.toString());
            return -1;
        }
        for (int i = 0; i < types.length && args != null && i < args.length; ++i) {
            if (types[i].isArray()) {
                int n = Array.getLength(actual[i]);
                String[] back = new String[n];
                for (int j = 0; j < n; ++j)
                    back[j] = toText(Array.get(actual[i], j));
                args[i] = back;
            } else if (types[i] == StringBuilder.class || types[i] == StringBuffer.class) {
                args[i] = toText(actual[i]);
            }
        }
        return 0;
    }

    /** A bean property by its getter. */
    public String getProperty(Object object, String name) {
        try {
            Method m = object.getClass().getMethod("get" + Character.toUpperCase(name.charAt(0)) + name.substring(1));
            return toText(m.invoke(object));
        } catch (InvocationTargetException e) {
            fail(JV_EXCEPTION, String.valueOf(e.getCause()));
        } catch (ReflectiveOperationException | RuntimeException e) {
            fail(JV_NOMETHOD, e.toString());
        }
        return null;
    }

    /** A bean property by its one-argument setter. */
    public int setProperty(Object object, String name, String value) {
        String setter = "set" + Character.toUpperCase(name.charAt(0)) + name.substring(1);
        for (Method m : object.getClass().getMethods()) {
            if (!m.getName().equals(setter) || m.getParameterCount() != 1)
                continue;
            try {
                m.invoke(object, fromText(m.getParameterTypes()[0], value));
                return 0;
            } catch (InvocationTargetException e) {
                fail(JV_EXCEPTION, String.valueOf(e.getCause()));
                return -1;
            } catch (ReflectiveOperationException | RuntimeException e) {
                fail(JV_EXCEPTION, e.toString());
                return -1;
            }
        }
        fail(JV_NOMETHOD, setter);
        return -1;
    }
}
