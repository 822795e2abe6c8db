// SDL2 loaded when the window host starts: the loader's reasons, and tegn's
// statuses and messages when the library is not there.
#ifdef TEGN_WINDOW_HOST
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "hosts/core/app.h"
#include "hosts/core/options.h"
#include "hosts/window/sdlapi.h"
#include "hosts/window/window.h"
#include "tests/hosts/programs.h"

namespace {

constexpr const char* Missing = "libtegn-no-such-sdl.so.0";

bool RunTimeLibraryInstalled() {
  void* l = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (l) ::dlclose(l);
  return l != nullptr;
}

TEST(SdlLoader, NamesTheLibraryThatCannotBeLoaded) {
  struct Case {
    std::vector<std::string> names;
    std::string why;  // the start of the reason
  };
  const std::vector<Case> cases = {
      {{Missing}, std::string("cannot load the SDL2 library ") + Missing + " ("},
      // A library that loads but is not SDL2: the first function it lacks.
      {{"libc.so.6"}, "the SDL2 library libc.so.6 has no SDL_SetHint (SDL 2.0.5 or later is needed)"},
      // The one that got furthest is the reason, whatever its place.
      {{Missing, "libc.so.6"}, "the SDL2 library libc.so.6 has no SDL_SetHint"},
      {{}, "no SDL2 library to load"},
  };
  for (const Case& c : cases) {
    hosts::sdl::Api api;
    std::string why;
    EXPECT_FALSE(hosts::sdl::Load(c.names, api, why)) << c.why;
    EXPECT_EQ(why.substr(0, c.why.size()), c.why);
    EXPECT_EQ(api.SetHint, nullptr) << "a failed load leaves the table as it was";
  }
}

TEST(SdlLoader, TakesTheFirstLibraryThatLoadsAndResolvesEveryFunction) {
  if (!RunTimeLibraryInstalled()) GTEST_SKIP() << "libSDL2-2.0.so.0 is not installed";
  hosts::sdl::Api api;
  std::string why = "left over";
  ASSERT_TRUE(hosts::sdl::Load({Missing, "libSDL2-2.0.so.0"}, api, why));
  EXPECT_EQ(why, "");
#define TEGN_SDL_CHECK(name) EXPECT_NE(api.name, nullptr) << "SDL_" #name;
  TEGN_SDL_FUNCTIONS(TEGN_SDL_CHECK)
#undef TEGN_SDL_CHECK
  // The pointers are SDL's own: a hint set through one is read back by SDL.
  void* l = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  ASSERT_NE(l, nullptr) << "the library stays loaded";
  auto getHint = reinterpret_cast<decltype(&::SDL_GetHint)>(::dlsym(l, "SDL_GetHint"));
  ASSERT_NE(getHint, nullptr);
  EXPECT_EQ(api.SetHint("TEGN_TEST_HINT", "7"), SDL_TRUE);
  EXPECT_STREQ(getHint("TEGN_TEST_HINT"), "7");
  ::dlclose(l);
}

// tegn without SDL2 on the machine: each run in a process of its own, where
// no earlier test has loaded the library yet. The display is one that no X
// server has, should the window host open after all.
struct WithoutSdl : ::testing::Test {
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  [[noreturn]] void Run(std::vector<std::string> args, const char* display) {
    hosts::sdl::libraryNames = {Missing};
    if (display) ::setenv("DISPLAY", display, 1);
    else ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    hosts::Hosts h;
    h.window = hosts::OpenWindow;
    h.terminal = [](hosts::Session&, std::string& why) -> std::optional<hosts::Device> {
      why = "no terminal in this test";
      return std::nullopt;
    };
    hosts::HostIo io{[](std::string_view t) { std::cout << t << std::flush; },
                     [](std::string_view t) { std::cerr << t << std::flush; }};
    args.insert(args.end(), {"--dir", std::filesystem::temp_directory_path().string()});
    std::exit(hosts::Main(args, hoststest::KeyProgram, h, io));
  }
};

TEST_F(WithoutSdl, TheChosenWindowHostCannotRunAndSaysWhichLibraryIsMissing) {
  EXPECT_EXIT(Run({"--host", "window"}, ":9999"), ::testing::ExitedWithCode(hosts::ExitUnavailable),
              "^tegn: the window host cannot run: cannot load the SDL2 library libtegn-no-such-sdl\\.so\\.0 "
              "\\([^\n]+\\)\n$");
}

TEST_F(WithoutSdl, ByDefaultADisplayWithoutSdlFallsBackToTheTerminal) {
  EXPECT_EXIT(Run({}, ":9999"), ::testing::ExitedWithCode(hosts::ExitUnavailable),
              "^tegn: no window \\(cannot load the SDL2 library libtegn-no-such-sdl\\.so\\.0 \\([^\n]+\\)\\); "
              "using the terminal\n"
              "tegn: the terminal host cannot run: no terminal in this test \\(with --keys FILE tegn runs "
              "headless\\)\n$");
}

}  // namespace
#endif
