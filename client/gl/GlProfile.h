#pragma once
// Which OpenGL the client draws with, said once: 3.3 core on the desktop, OpenGL ES 3.0
// (WebGL 2) in a browser. The shaders are written once for both, without a version line;
// `kShaderHeader` goes in front of each.
namespace strikecell::glprofile {

#ifdef __EMSCRIPTEN__
inline constexpr int kMajor = 3;
inline constexpr int kMinor = 0;
inline constexpr bool kEs = true;
inline constexpr const char* kName = "OpenGL ES 3.0 (WebGL 2)";
// ES has no default float precision in fragment shaders.
inline constexpr const char* kShaderHeader =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
#else
inline constexpr int kMajor = 3;
inline constexpr int kMinor = 3;
inline constexpr bool kEs = false;
inline constexpr const char* kName = "OpenGL 3.3 core";
inline constexpr const char* kShaderHeader = "#version 330 core\n";
#endif

}  // namespace strikecell::glprofile
