package com.korvimund.test;

/** A plain Java class that scripts create and call. */
public class ScriptTarget {
    private String name = "";

    public ScriptTarget() {
    }

    public ScriptTarget(String name) {
        this.name = name;
    }

    public String greet(String who) {
        return "Hello " + who + " from " + name;
    }

    /** Appends to the caller's text: an argument written back. */
    public void exclaim(StringBuilder text) {
        text.append('!');
    }

    /** Doubles every element: an array written back. */
    public int doubleAll(int[] values) {
        for (int i = 0; i < values.length; ++i)
            values[i] *= 2;
        return values.length;
    }

    public String repeat(String text, int times) {
        return text.repeat(times);
    }

    public int add(int a, int b) {
        return a + b;
    }

    public ScriptTarget twin() {
        return new ScriptTarget(name + "'s twin");
    }

    public boolean both(boolean a, boolean b) {
        return a && b;
    }

    public void fail() {
        throw new IllegalStateException("the target failed");
    }

    public String getName() {
        return name;
    }

    public void setName(String name) {
        this.name = name;
    }
}
