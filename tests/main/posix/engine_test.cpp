/*
 * engine_test.cpp - the korv executable in a terminal: what a user sees
 * first, and the terminal given back.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "pty_child.h"

namespace {

const char RESET_SEQUENCE[] = "\x1b[?1049l"; /* the xterm video file's reset */

std::string directory_of(const char *file) { return std::filesystem::path(file).parent_path().string(); }

/* In the child: the engine on the xterm files and the build's system
   library, with the application library when one is named. */
void run_engine(const char *app_library)
{
    std::string dir = directory_of(KORV_SYSLIB);
    std::string terms = KORV_TERMDIR;
    setenv("TERM", "xterm", 1);
    setenv("SMTERM", "xterm", 1);
    setenv("LC_ALL", "C", 1);
    setenv("SMBASE", dir.c_str(), 1);
    setenv("SMPATH", dir.c_str(), 1);
    setenv("SMMSGS", KORV_MSGFILE, 1);
    setenv("SMVIDEO", (terms + "/xterm.vid").c_str(), 1);
    setenv("SMKEY", (terms + "/xterm.key").c_str(), 1);
    unsetenv("SMVARS");
    unsetenv("SMSETUP");
    if (app_library)
        setenv("SMFLIBS", app_library, 1);
    else
        unsetenv("SMFLIBS");
    if (chdir(dir.c_str()) != 0)
        _exit(5);
    execl(KORV_EXE, "korv", static_cast<char *>(nullptr));
    _exit(6);
}

TEST(Engine, StartScreenIsPaintedAndTakesTyping)
{
    PtyChild child;
    ASSERT_TRUE(child.start([] { run_engine(KORV_APP_LIB); }));
    ASSERT_TRUE(child.read_until("Welcome to the test start screen")) << child.output();
    EXPECT_FALSE(child.cooked());
    child.send("Anna");
    ASSERT_TRUE(child.read_until("Anna")) << child.output();
    child.signal(SIGTERM);
    int status = child.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(child.cooked());
    EXPECT_NE(child.output().rfind(RESET_SEQUENCE), std::string::npos);
}

/* The libraries that only some functions use (TIFF files, JPEG pictures,
   the ODBC data sources) are not loaded to show the first screen: start-up
   neither maps nor relocates them. */
TEST(Engine, LibrariesOfFunctionsNotRunAreNotLoadedAtStart)
{
    PtyChild child;
    ASSERT_TRUE(child.start([] { run_engine(KORV_APP_LIB); }));
    ASSERT_TRUE(child.read_until("Welcome to the test start screen")) << child.output();
    std::ifstream file("/proc/" + std::to_string(child.pid()) + "/maps");
    std::string maps((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(maps.find("libc.so"), std::string::npos) << "the engine's own map was read: " << maps;
    for (const char *library : {"libtiff", "libjpeg", "libodbc"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library;
    child.signal(SIGTERM);
    child.wait();
}

TEST(Engine, TheExitKeyLeavesTheStartScreenAndEndsTheRun)
{
    PtyChild child;
    ASSERT_TRUE(child.start([] { run_engine(KORV_APP_LIB); }));
    ASSERT_TRUE(child.read_until("Welcome to the test start screen")) << child.output();
    size_t shown = child.output().size();
    /* Ctrl-E is EXIT on every terminal: the only screen closes. */
    child.send("\x05");
    int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(child.cooked());
    EXPECT_NE(child.output().find(RESET_SEQUENCE, shown), std::string::npos);
}

TEST(Engine, MissingStartScreenShowsItsMessageThenEnds)
{
    PtyChild child;
    ASSERT_TRUE(child.start([] { run_engine(nullptr); }));
    /* The message names the screen it could not find. */
    ASSERT_TRUE(child.read_until("(start_screen)")) << child.output();
    size_t message = child.output().find("ERROR:");
    ASSERT_NE(message, std::string::npos);
    child.send(" ");
    int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(child.cooked());
    /* The acknowledged message ends the run and the terminal is given back. */
    EXPECT_NE(child.output().find(RESET_SEQUENCE, message), std::string::npos);
}

/* The online help in character mode: the HELP key on a field with a topic
   starts the viewer program SMVIEWER names with the books directory, the
   collection and the topic; a stand-in records what it was given. */
TEST(Engine, TheHelpKeyStartsTheBookViewerWithTheFieldsTopic)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("korv-viewer-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string viewer = (dir / "viewer").string(), args = (dir / "args").string();
    {
        std::FILE *f = std::fopen(viewer.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "#!/bin/sh\nfor a in \"$@\"; do printf '[%%s]\\n' \"$a\"; done > \"%s.part\"\nmv \"%s.part\" \"%s\"\n",
                     args.c_str(), args.c_str(), args.c_str());
        std::fclose(f);
        std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    }
    static std::string viewer_path;
    viewer_path = viewer;
    PtyChild child;
    ASSERT_TRUE(child.start([] {
        setenv("SMVIEWER", viewer_path.c_str(), 1);
        run_engine(KORV_APP_LIB);
    }));
    ASSERT_TRUE(child.read_until("Welcome to the test start screen")) << child.output();
    child.send("\x1bOP"); /* F1, the HELP key of the xterm key file */
    std::string recorded;
    for (int i = 0; i < 200 && recorded.empty(); ++i) {
        if (std::FILE *f = std::fopen(args.c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f))
                recorded += line;
            std::fclose(f);
        } else {
            usleep(50 * 1000);
        }
    }
    EXPECT_EQ(recorded, "[]\n[start]\n[who is who]\n") << "books directory (not set), collection, topic";
    child.signal(SIGTERM);
    child.wait();
    std::filesystem::remove_all(dir);
}

} // namespace
