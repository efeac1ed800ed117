/*
 * java_env.cpp - what every Java test process needs before it starts: the
 * sanitizer options a VM runs under (it takes SIGSEGV for its own checks and
 * keeps memory to the end), and the environment the bridge reads.
 */
#include <cstdlib>

extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:use_sigaltstack=0";
}

namespace {
struct JavaTestEnvironment {
    JavaTestEnvironment()
    {
        setenv("JAVA_HOME", KORV_JAVA_HOME, 1);
        setenv("SMBASE", KORV_BUILD_DIR, 1);
        setenv("CLASSPATH", KORV_TEST_JAR, 1);
    }
} environment;
} // namespace
