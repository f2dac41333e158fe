/*
 * Draws a DrawList with OpenGL in stages. Meshes and lines go into a scene target at render size,
 * which is stretched into a frame target at window size; labels, image effects, the interface and
 * the overlay are added there, and the result is copied to the window. Lines, labels, interface
 * and overlay all collect vertices in ui_, which FlushUi draws and empties. DrawInterface also
 * sets the scale and offsets that WindowToInterface inverts. The frame target keeps the finished
 * picture for ReadPixels and SavePng. A GL context must be current throughout, destruction
 * included.
 */
#include "client/gl/GlOutput.h"

#include <GL/glew.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "client/gl/GlFont.h"
#include "client/gl/GlProfile.h"
#include "client/gl/Icons.h"
#include "client/gl/Shapes.h"
#include "platform/core/Log.h"
#include "platform/render/ImageEffect.h"

namespace strikecell {

using sc::Color;
using sc::DrawItem;
using sc::Mat4;
using sc::PrimitiveType;
using sc::Quat;
using sc::Vec2;
using sc::Vec3;

namespace {

// ---- shaders ----

const char* kMeshVs = R"(layout(location=0) in vec3 aPos;
layout(location=1) in vec3 aNormal;
layout(location=2) in mat4 iModel;
layout(location=6) in vec4 iColor;
layout(location=7) in vec4 iEmission;
uniform mat4 uViewProj;
out vec3 vWorld; out vec3 vNormal; out vec4 vColor; out vec4 vEmission;
void main() {
  vec4 w = iModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = normalize(mat3(transpose(inverse(iModel))) * aNormal);
  vColor = iColor; vEmission = iEmission;
  gl_Position = uViewProj * w;
})";

// Emission alpha above 0.5 selects the unlit path; otherwise ambient, sun, a fill for surfaces
// facing up or down, and the lamps add up. A lamp fades linearly to nothing at 10 units, so at 5
// units a surface facing it gets half its colour. The arrays hold 8 lamps, the limit DrawScene
// keeps to.
const char* kMeshFs = R"(in vec3 vWorld; in vec3 vNormal; in vec4 vColor; in vec4 vEmission;
uniform vec3 uSunDir; uniform vec3 uAmbient; uniform vec3 uEye;
uniform vec3 uFogColor; uniform vec2 uFog; // start, end; end <= start: no fog
uniform int uLamps; uniform vec3 uLampPos[8]; uniform vec3 uLampColor[8];
out vec4 oColor;
void main() {
  vec3 c;
  if (vEmission.a > 0.5) {
    c = vEmission.rgb;
  } else {
    vec3 n = normalize(vNormal);
    vec3 light = uAmbient + vec3(0.75) * max(dot(n, -uSunDir), 0.0) + vec3(0.25) * abs(n.y);
    for (int i = 0; i < uLamps; ++i) {
      vec3 d = uLampPos[i] - vWorld;
      float r = length(d);
      light += uLampColor[i] * max(dot(n, d / max(r, 1e-4)), 0.0) * clamp(1.0 - r / 10.0, 0.0, 1.0);
    }
    c = vColor.rgb * light;
  }
  if (uFog.y > uFog.x) {
    float f = clamp((length(vWorld - uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    c = mix(c, uFogColor, f);
  }
  oColor = vec4(c, vColor.a);
})";

// Plain coloured, optionally textured (the font atlas's red channel is coverage).
const char* kFlatVs = R"(layout(location=0) in vec3 aPos;
layout(location=1) in vec2 aUv;
layout(location=2) in vec4 aColor;
uniform mat4 uMvp;
out vec2 vUv; out vec4 vColor;
void main() { vUv = aUv; vColor = aColor; gl_Position = uMvp * vec4(aPos, 1.0); })";

// Only alpha is scaled by the texture. A solid texel reads 1 there, so plain quads and glyphs can
// share one program, one texture and one draw call.
const char* kFlatFs = R"(in vec2 vUv; in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vec4(vColor.rgb, vColor.a * texture(uTex, vUv).r); })";

// One oversized triangle built from the vertex number, without any vertex buffer. Vertices 0, 1
// and 2 land at (-1,-1), (3,-1) and (-1,3), which covers the whole screen with no diagonal seam,
// and vUv runs from 0 to 1 across the visible part.
const char* kPassVs = R"(out vec2 vUv;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vUv = p; gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})";

// One program for every image effect; the uMode numbers must match those passed in DrawEffects,
// and an unknown mode copies the picture. Mode 4 lays hard edges over the picture, 7 replaces the
// picture by edge and background colours, and 8 blends edges in by their strength. In mode 8
// uAmount2 widens the sampling distance: 8 gives 2 texels, and anything up to 4 gives 1.
const char* kPassFs = R"(in vec2 vUv;
uniform sampler2D uSrc; uniform int uMode; uniform vec4 uColor; uniform float uAmount; uniform vec2 uTexel;
uniform float uTime; uniform vec4 uBack; uniform float uAmount2;
out vec4 oColor;
float lum(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  vec3 s = texture(uSrc, vUv).rgb;
  vec3 o = s;
  if (uMode == 1) {            // flash
    o = mix(s, uColor.rgb, clamp(uColor.a, 0.0, 1.0));
  } else if (uMode == 2) {     // night vision
    float n = fract(sin(dot(vUv * 913.0 + uTime, vec2(12.9898, 78.233))) * 43758.5453);
    float l = clamp(lum(s) * uAmount + 0.04 + 0.05 * n, 0.0, 1.0);
    o = vec3(0.15, 1.0, 0.2) * l;
  } else if (uMode == 3) {     // thermal
    float l = lum(s);
    o = l < 0.33 ? mix(vec3(0.0, 0.0, 0.3), vec3(0.6, 0.0, 0.6), l / 0.33)
      : l < 0.66 ? mix(vec3(0.6, 0.0, 0.6), vec3(1.0, 0.3, 0.0), (l - 0.33) / 0.33)
                 : mix(vec3(1.0, 0.3, 0.0), vec3(1.0, 1.0, 0.8), (l - 0.66) / 0.34);
  } else if (uMode == 4) {     // edges
    float gx = lum(texture(uSrc, vUv + vec2(uTexel.x, 0)).rgb) - lum(texture(uSrc, vUv - vec2(uTexel.x, 0)).rgb);
    float gy = lum(texture(uSrc, vUv + vec2(0, uTexel.y)).rgb) - lum(texture(uSrc, vUv - vec2(0, uTexel.y)).rgb);
    float e = step(uAmount, length(vec2(gx, gy)));
    o = mix(s, uColor.rgb, e * uColor.a);
  } else if (uMode == 7 || uMode == 8) {  // edges only / edges blended
    vec2 d = uTexel * (uMode == 8 ? max(uAmount2 * 0.25, 1.0) : 1.0);
    float gx = lum(texture(uSrc, vUv + vec2(d.x, 0)).rgb) - lum(texture(uSrc, vUv - vec2(d.x, 0)).rgb);
    float gy = lum(texture(uSrc, vUv + vec2(0, d.y)).rgb) - lum(texture(uSrc, vUv - vec2(0, d.y)).rgb);
    float g = length(vec2(gx, gy));
    if (uMode == 7) o = mix(uBack.rgb, uColor.rgb, step(uAmount, g));
    else o = mix(s, uColor.rgb, clamp(g * uAmount, 0.0, 1.0));
  } else if (uMode == 5) {     // tint
    o = s * uColor.rgb;
  } else if (uMode == 6) {     // black (an effect with nothing to draw)
    o = vec3(0.0);
  }
  oColor = vec4(o, 1.0);
})";

// Returns 0 and fills error on failure, so error must point to a string.
GLuint Compile(GLenum kind, const char* src, std::string* error) {
    GLuint s = glCreateShader(kind);
    // The profile's header goes in front of each source, which is why the shader strings above
    // begin directly with their declarations.
    const char* parts[] = {glprofile::kShaderHeader, src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        *error = std::string("shader: ") + buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns 0 with the reason in error as soon as one stage fails, so a caller can test the program
// handle alone.
GLuint Link(const char* vs, const char* fs, std::string* error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader attached to a program is only marked for deletion here; GL releases it together
    // with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        *error = std::string("program: ") + buf;
        return 0;
    }
    return p;
}

// Maps view depth n to -1 and f to 1 after the division by w. Needs 0 < n < f, which
// ViewProjection ensures. The field of view is the vertical one: 60 degrees gives t = 1.732, and
// the aspect ratio then narrows x.
Mat4 Perspective(float fovDeg, float aspect, float n, float f) {
    Mat4 p;
    float t = 1.0f / std::tan(fovDeg * 0.5f * 3.14159265f / 180.0f);
    // Entries not set below must be 0, m[15] among them, or w would not be z alone.
    std::fill(std::begin(p.m), std::end(p.m), 0.0f);
    p.m[0] = t / aspect;
    p.m[5] = t;
    // The camera looks along +z: w = z.
    p.m[10] = (f + n) / (f - n);
    p.m[11] = 1;
    p.m[14] = -2 * f * n / (f - n);
    return p;
}

// The inverse of the camera's placement: the world is first moved so that the eye is the origin,
// then turned back by the camera's rotation. Swapping the factors would rotate around the world's
// origin instead.
Mat4 View(Vec3 eye, Quat rot) {
    Mat4 r = Mat4::TRS({0, 0, 0}, Quat::Inverse(rot), {1, 1, 1});
    Mat4 t = Mat4::TRS(-eye, Quat::identity(), {1, 1, 1});
    return r * t;
}

// Maps window pixels, with the origin at the bottom left and y up, to clip space. For a width of
// 1920, x = 0 becomes -1, 960 becomes 0 and 1920 becomes 1. Entries not set here keep the values
// Mat4 starts with.
Mat4 Ortho(float w, float h) {
    Mat4 o;
    o.m[0] = 2 / w;
    o.m[5] = 2 / h;
    o.m[10] = -1;
    o.m[12] = -1;
    o.m[13] = -1;
    return o;
}

}  // namespace

// ---- GL objects ----

struct GlOutput::Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0;
    // Does nothing while the size is unchanged, so it can be called on every frame. The depth
    // choice is not compared: a target must be asked for with the same withDepth each time.
    // Creating a target leaves its framebuffer bound, so callers bind what they need afterwards.
    void Make(int width, int height, bool withDepth) {
        if (w == width && h == height && fbo) return;
        Free();
        w = width;
        h = height;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // There are no mipmaps, and GL's default minifying filter expects them; without this line
        // the texture would be incomplete and could not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The edge effects sample next to the current pixel; clamping stops them from reading the
        // opposite side of the picture at the border.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        if (withDepth) {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            // Scene and frame both get their depth buffer here, and so in one format. Draw copies
            // depth between them, which GL allows only between equal formats.
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        }
    }
    void Free() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteTextures(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        // Zeroed handles make a second Free harmless and tell Make that the target has to be built
        // again.
        fbo = color = depth = 0;
        w = h = 0;
    }
};

// Owns the GL objects of the renderer apart from the font's and the white texture Init makes when
// there is no font.
struct GlOutput::Programs {
    GLuint mesh = 0, flat = 0, pass = 0;
    // A vertex array without attributes, for the full-screen pass: core profiles refuse to draw
    // with none bound.
    GLuint emptyVao = 0;
    GLuint flatVao = 0, flatVbo = 0;
    // Shared by the vertex arrays of all shapes and refilled for each run of items in DrawScene.
    GLuint instVbo = 0;
    struct Shape { GLuint vao = 0, vbo = 0; GLsizei count = 0; };
    std::map<PrimitiveType, Shape> shapes;
    // The scene target has the render size and the frame target the window's size, both with
    // depth. Ping is the scratch image that an effect is drawn into before it is copied back to
    // the frame.
    Target scene, ping, pong, frame;
    // Also runs after an Init that stopped halfway: GL's delete calls ignore handles that are
    // still 0.
    ~Programs() {
        for (auto& [k, s] : shapes) {
            glDeleteVertexArrays(1, &s.vao);
            glDeleteBuffers(1, &s.vbo);
        }
        for (Target* t : {&scene, &ping, &pong, &frame}) t->Free();
        glDeleteVertexArrays(1, &emptyVao);
        glDeleteVertexArrays(1, &flatVao);
        glDeleteBuffers(1, &flatVbo);
        glDeleteBuffers(1, &instVbo);
        glDeleteProgram(mesh);
        glDeleteProgram(flat);
        glDeleteProgram(pass);
    }
};

// Hands out only a fully initialised object; if Init fails, the partly built one is destroyed and
// the result is null, with the reason in error.
std::unique_ptr<GlOutput> GlOutput::Create(sc::Log& log, const std::string& fontPath, std::string* error) {
    std::unique_ptr<GlOutput> out(new GlOutput());
    if (!out->Init(log, fontPath, error)) return nullptr;
    return out;
}

// Defined here because Programs is a complete type only in this file, and deleting it through a
// unique_ptr needs the complete type.
GlOutput::~GlOutput() = default;

// A shader that does not build is fatal, while a missing font is only logged: shapes and panels
// can still be drawn without texts.
bool GlOutput::Init(sc::Log& log, const std::string& fontPath, std::string* error) {
    gl_ = std::make_unique<Programs>();
    if (!(gl_->mesh = Link(kMeshVs, kMeshFs, error))) return false;
    if (!(gl_->flat = Link(kFlatVs, kFlatFs, error))) return false;
    if (!(gl_->pass = Link(kPassVs, kPassFs, error))) return false;
    glGenVertexArrays(1, &gl_->emptyVao);
    glGenBuffers(1, &gl_->instVbo);

    const std::pair<PrimitiveType, Mesh> shapes[] = {
        {PrimitiveType::Cube, Cube()},         {PrimitiveType::Sphere, Sphere()}, {PrimitiveType::Capsule, Capsule()},
        {PrimitiveType::Cylinder, Cylinder()}, {PrimitiveType::Plane, Plane()},   {PrimitiveType::Quad, QuadMesh()},
    };
    for (const auto& [type, mesh] : shapes) {
        Programs::Shape s;
        glGenVertexArrays(1, &s.vao);
        glBindVertexArray(s.vao);
        glGenBuffers(1, &s.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
        // Mesh vertices are six floats, position then normal, hence the 24-byte stride, the normal
        // at byte 12 and the vertex count of size / 6.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.v.size() * sizeof(float)), mesh.v.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
        // Per instance: a matrix, a colour and an emission (alpha: emissive), 24 floats.
        glBindBuffer(GL_ARRAY_BUFFER, gl_->instVbo);
        // Locations 2 to 5 take the four columns of the matrix, 6 the colour and 7 the emission,
        // for example i = 4 at byte 64. The divisor of 1 advances them per instance instead of per
        // vertex. Each pointer call records the buffer bound at that moment, so instVbo must be
        // bound before this loop.
        for (int i = 0; i < 6; ++i) {
            glEnableVertexAttribArray(GLuint(2 + i));
            glVertexAttribPointer(GLuint(2 + i), 4, GL_FLOAT, GL_FALSE, 96, reinterpret_cast<void*>(uintptr_t(16 * i)));
            glVertexAttribDivisor(GLuint(2 + i), 1);
        }
        s.count = GLsizei(mesh.v.size() / 6);
        gl_->shapes[type] = s;
    }

    glGenVertexArrays(1, &gl_->flatVao);
    // The flat layout is nine floats, 36 bytes: position at 0, texture coordinates at 12, colour
    // at 20. Each vert lambda below must append its values in this order.
    glBindVertexArray(gl_->flatVao);
    glGenBuffers(1, &gl_->flatVbo);
    glBindBuffer(GL_ARRAY_BUFFER, gl_->flatVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 36, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 36, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 36, reinterpret_cast<void*>(20));
    // Unbinding keeps later buffer and attribute calls from altering this vertex array by
    // accident.
    glBindVertexArray(0);

    font_ = std::make_unique<GlFont>();
    if (!font_->Load(fontPath)) {
        log.Error("client: no font at '" + fontPath + "' (Debian's fonts-dejavu-core); texts are not drawn");
        // Plain quads still need the solid texel.
        GLuint tex = 0;
        unsigned char white = 255;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        // A 1x1 texture is complete with its single level, so it works with the default filters,
        // and any coordinate reads full coverage.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
        noFontTexture_ = tex;
    }
    return true;
}

// Takes effect at the next Draw, which resizes the frame target. At least 1 pixel is kept because
// the sizes end up as divisors, even if a minimised window reports 0.
void GlOutput::SetWindowSize(int w, int h) {
    windowW_ = std::max(1, w);
    windowH_ = std::max(1, h);
}

// The size of the 3D view alone; the height is a divisor in ViewProjection, hence the lower limit
// of 1.
void GlOutput::SetRenderSize(int w, int h) {
    renderW_ = std::max(1, w);
    renderH_ = std::max(1, h);
}

// Undoes the mapping of DrawInterface and flips y, since window points count downwards. It uses
// the scale of the last drawn frame. In a 1280x720 window with a 1920x1080 reference the scale is
// 2/3, so (640, 180) becomes (960, 810).
Vec2 GlOutput::WindowToInterface(Vec2 p) const {
    return {(p.x - uiOffX_) / uiScale_, (float(windowH_) - p.y - uiOffY_) / uiScale_};
}

// Draws one whole frame. The order matters: labels need the scene's depth in the frame target,
// effects must change the view but not the interface, and the overlay comes last to lie on top.
void GlOutput::Draw(const sc::DrawList& list) {
    auto start = std::chrono::steady_clock::now();
    // Cleared first, because the drawing steps below add to the counters.
    stats_ = {};
    gl_->scene.Make(renderW_, renderH_, true);
    gl_->frame.Make(windowW_, windowH_, true);

    const sc::DrawCamera* cam = list.viewCamera();
    // The camera may be null; DrawScene then only clears its target, and labels and effects are
    // skipped.
    DrawScene(list, cam);

    // The scene's image (and its depth, for the labels) fills the window; labels, image
    // effects and the interface are drawn at the window's own resolution, so that texts
    // stay sharp whatever the graphics level renders the 3D view at.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->scene.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl_->frame.fbo);
    glBlitFramebuffer(0, 0, renderW_, renderH_, 0, 0, windowW_, windowH_, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Depth is copied separately because GL permits only nearest filtering for it.
    glBlitFramebuffer(0, 0, renderW_, renderH_, 0, 0, windowW_, windowH_, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    if (cam) {
        DrawLabels(list, *cam);
        DrawEffects(*cam);
    }
    // The steps before leave different framebuffers and states behind, depending on the camera and
    // its effects, so everything the interface relies on is set again.
    glBindFramebuffer(GL_FRAMEBUFFER, gl_->frame.fbo);
    glViewport(0, 0, windowW_, windowH_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    DrawInterface(list);
    DrawOverlay();

    // The window gets a copy, so the picture stays readable in the frame target after present.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->frame.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, windowW_, windowH_, 0, 0, windowW_, windowH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    drawn_ = true;
    // Measured before present, so waiting for the display is not counted. It is the time spent
    // issuing commands; the GPU may still be working.
    stats_.drawMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (present) present();
}

// Draws the 3D view without labels into the scene target: clear, lighting set-up, instanced items
// in list order, then the lines.
void GlOutput::DrawScene(const sc::DrawList& list, const sc::DrawCamera* cam) {
    glBindFramebuffer(GL_FRAMEBUFFER, gl_->scene.fbo);
    glViewport(0, 0, renderW_, renderH_);
    // The sky wins over the camera's background. The same colour serves as fog, so distant things
    // fade into what is behind them.
    Color bg = list.hasSky ? list.sky : cam ? cam->background : Color(0, 0, 0, 1);
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!cam) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);

    const Mat4 viewProj = ViewProjection(*cam);

    GLuint p = gl_->mesh;
    glUseProgram(p);
    // No transposing: the matrices are stored by columns, with the translation in m[12] to m[14].
    glUniformMatrix4fv(glGetUniformLocation(p, "uViewProj"), 1, GL_FALSE, viewProj.m);
    Vec3 sun = Vec3(0.35f, -1.0f, 0.55f).normalized();
    glUniform3f(glGetUniformLocation(p, "uSunDir"), sun.x, sun.y, sun.z);
    // The added 0.1 keeps unlit surfaces visible even when the scene's ambient colour is black.
    glUniform3f(glGetUniformLocation(p, "uAmbient"), list.ambient.r + 0.1f, list.ambient.g + 0.1f,
                list.ambient.b + 0.1f);
    glUniform3f(glGetUniformLocation(p, "uEye"), cam->position.x, cam->position.y, cam->position.z);
    glUniform3f(glGetUniformLocation(p, "uFogColor"), bg.r, bg.g, bg.b);
    float farClip = cam->farClip;
    if (list.hasSky)
        glUniform2f(glGetUniformLocation(p, "uFog"), std::min(40.0f, farClip * 0.5f), std::min(220.0f, farClip));
    else
        glUniform2f(glGetUniformLocation(p, "uFog"), 0, 0);
    // The nearest lamps light the scene, and the nearest two flashes (additive glows: muzzle
    // flashes, blasts); a firefight's many streaks and sparks never put the room's lamps out.
    std::vector<const DrawItem*> lamps, flashes;
    for (const DrawItem& it : list.items)
        if (it.emissive && !it.seeThrough) (it.additive ? flashes : lamps).push_back(&it);
    auto nearest = [&](std::vector<const DrawItem*>& v, size_t n) {
        std::sort(v.begin(), v.end(), [&](const DrawItem* a, const DrawItem* b) {
            return Vec3::Distance(a->world.translation(), cam->position) <
                   Vec3::Distance(b->world.translation(), cam->position);
        });
        if (v.size() > n) v.resize(n);
    };
    nearest(flashes, 2);
    // Flashes are picked first and lamps fill the remaining places: two flashes leave six lamps.
    // The total never passes 8, the size of the shader's arrays and of lp and lc below.
    nearest(lamps, 8 - flashes.size());
    lamps.insert(lamps.end(), flashes.begin(), flashes.end());
    float lp[24] = {}, lc[24] = {};
    for (size_t i = 0; i < lamps.size(); ++i) {
        Vec3 t = lamps[i]->world.translation();
        lp[i * 3] = t.x, lp[i * 3 + 1] = t.y, lp[i * 3 + 2] = t.z;
        lc[i * 3] = lamps[i]->emission.r, lc[i * 3 + 1] = lamps[i]->emission.g, lc[i * 3 + 2] = lamps[i]->emission.b;
    }
    glUniform1i(glGetUniformLocation(p, "uLamps"), int(lamps.size()));
    glUniform3fv(glGetUniformLocation(p, "uLampPos"), 8, lp);
    glUniform3fv(glGetUniformLocation(p, "uLampColor"), 8, lc);

    // One instanced call per run of items of one shape, mesh and shading; colours ride
    // along per instance.
    const auto& items = list.items;
    stats_.items = int(items.size());
    // How an item blends: 0 opaque, 1 over what is behind (alpha), 2 added to it, 3 drawn
    // over everything (see-through, unlit).
    auto blendOf = [](const DrawItem& it) {
        // The order of the tests decides for items with several traits: see-through beats
        // additive, and additive beats a translucent colour.
        return it.seeThrough ? 3 : it.additive ? 2 : it.color.a < 1 ? 1 : 0;
    };
    size_t i = 0;
    // Only neighbours are joined, so items keep the list's order, on which the result of blending
    // depends.
    while (i < items.size()) {
        size_t j = i + 1;
        const int blend = blendOf(items[i]);
        while (j < items.size() && items[j].shape == items[i].shape && items[j].mesh == items[i].mesh &&
               items[j].emissive == items[i].emissive && blendOf(items[j]) == blend)
            ++j;
        PrimitiveType shape = items[i].shape == PrimitiveType::None ? PrimitiveType::Cube : items[i].shape;
        Mat4 standIn;
        if (items[i].shape == PrimitiveType::None) standIn = Mat4::TRS({0, StandInSize(items[i].mesh).y / 2, 0},
                                                                       Quat::identity(), StandInSize(items[i].mesh));
        inst_.clear();
        for (size_t k = i; k < j; ++k) {
            const DrawItem& it = items[k];
            Mat4 m = it.shape == PrimitiveType::None ? it.world * standIn : it.world;
            // Sixteen matrix floats, four of colour and four of emission: the 24 floats per
            // instance that Init describes to GL.
            inst_.insert(inst_.end(), std::begin(m.m), std::end(m.m));
            inst_.insert(inst_.end(), {it.color.r, it.color.g, it.color.b, it.color.a});
            // The item's own colour goes in as emission with the flag at 1, so the shader skips
            // lighting while alpha still comes from the colour.
            if (blend == 3) inst_.insert(inst_.end(), {it.color.r, it.color.g, it.color.b, 1.0f});
            else inst_.insert(inst_.end(), {it.emission.r, it.emission.g, it.emission.b, it.emissive ? 1.0f : 0.0f});
        }
        if (blend != 0) {
            glEnable(GL_BLEND);
            // Additive items keep all of what is behind them and add their colour scaled by alpha;
            // the others cover it in proportion to alpha.
            glBlendFunc(GL_SRC_ALPHA, blend == 2 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            // Blended items are still tested against depth but do not write it, so they cannot
            // hide something drawn later behind them.
            glDepthMask(GL_FALSE);
        }
        if (blend == 3) glDisable(GL_DEPTH_TEST);
        const auto& s = gl_->shapes[shape];
        glBindBuffer(GL_ARRAY_BUFFER, gl_->instVbo);
        // Giving the buffer new contents as a whole lets the driver use fresh storage instead of
        // waiting for the previous run's draw.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(inst_.size() * sizeof(float)), inst_.data(), GL_STREAM_DRAW);
        glBindVertexArray(s.vao);
        glDrawArraysInstanced(GL_TRIANGLES, 0, s.count, GLsizei(j - i));
        ++stats_.drawCalls;
        // Back to the opaque state for the next run. The depth mask matters beyond this function
        // as well: glClear leaves depth untouched while it is off.
        if (blend != 0) {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        if (blend == 3) glEnable(GL_DEPTH_TEST);
        i = j;
    }

    // Lines as ribbons facing the eye, and labels: flat geometry in world space.
    ui_.clear();
    // Without a font the 1x1 white texture is bound, where any coordinate will do.
    const float su = font_->loaded() ? font_->solidU() : 0.5f, sv = font_->loaded() ? font_->solidV() : 0.5f;
    auto vert = [&](Vec3 p, float u, float v, Color c) { ui_.insert(ui_.end(), {p.x, p.y, p.z, u, v, c.r, c.g, c.b, c.a}); };
    for (const sc::DrawLine& l : list.lines) {
        const size_t n = l.points.size();
        // Lines of no or one point draw nothing, which also keeps n - 1 from being 0 in the
        // divisions. Writing k + 1 < n avoids the wrap-around that n - 1 would have at 0.
        for (size_t k = 0; k + 1 < n; ++k) {
            float t0 = float(k) / float(n - 1), t1 = float(k + 1) / float(n - 1);
            Vec3 a = l.points[k], b = l.points[k + 1];
            // Perpendicular both to the segment and to the direction from the eye, so the ribbon
            // turns its flat side to the camera.
            Vec3 side = Vec3::Cross(b - a, a - cam->position).normalized();
            // Width and colour change by point number, not by distance. With 5 points and a width
            // going from 0.2 to 0, the second point has t = 0.25 and a half width of 0.075.
            float w0 = (l.startWidth + (l.endWidth - l.startWidth) * t0) / 2;
            float w1 = (l.startWidth + (l.endWidth - l.startWidth) * t1) / 2;
            Color c0 = Color::Lerp(l.startColor, l.endColor, t0), c1 = Color::Lerp(l.startColor, l.endColor, t1);
            Vec3 q[4] = {a - side * w0, a + side * w0, b + side * w1, b - side * w1};
            vert(q[0], su, sv, c0), vert(q[1], su, sv, c0), vert(q[2], su, sv, c1);
            vert(q[0], su, sv, c0), vert(q[2], su, sv, c1), vert(q[3], su, sv, c1);
        }
    }
    if (!ui_.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Depth testing is still on, so solid items in front hide the lines.
        FlushUi(viewProj.m);
        glDisable(GL_BLEND);
    }
    glDisable(GL_DEPTH_TEST);
}

// The aspect ratio is that of the render size even for labels, which are drawn at window size: the
// scene is stretched to the window, and labels must be stretched alike to stay in place. The
// limits on the clip distances keep Perspective from dividing by 0.
Mat4 GlOutput::ViewProjection(const sc::DrawCamera& cam) const {
    const float aspect = float(renderW_) / float(renderH_);
    const float nearClip = std::max(cam.nearClip, 1e-3f);
    return Perspective(cam.fieldOfView, aspect, nearClip, std::max(cam.farClip, nearClip * 2)) *
           View(cam.position, cam.rotation);
}

// Draws world-space texts into the frame target, after Draw has copied the scene's depth there and
// before the image effects, which therefore act on labels too.
void GlOutput::DrawLabels(const sc::DrawList& list, const sc::DrawCamera& camera) {
    if (!font_->loaded() || list.labels.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, gl_->frame.fbo);
    glViewport(0, 0, windowW_, windowH_);
    const sc::DrawCamera* cam = &camera;
    ui_.clear();
    auto vert = [&](Vec3 p, float u, float v, Color c) { ui_.insert(ui_.end(), {p.x, p.y, p.z, u, v, c.r, c.g, c.b, c.a}); };
    {
        for (const sc::DrawLabel& l : list.labels) {
            auto text = GlFont::Decode(l.text);
            if (text.empty()) continue;
            // World units per baked pixel: a line height of 0.48 gives 0.01.
            const float k = l.lineHeight / GlFont::kBakedPx;
            float x = -font_->Width(text) / 2;
            // Read from the side the eye is on.
            Vec3 z = Vec3(l.world.m[8], l.world.m[9], l.world.m[10]);
            // When the eye is on the label's +z side, x is mirrored so that the text does not read
            // backwards.
            const float flip = Vec3::Dot(z, cam->position - l.world.translation()) > 0 ? -1.0f : 1.0f;
            for (uint32_t c : text) {
                const GlFont::Glyph& g = font_->glyph(c);
                float x0 = (x + g.x0) * k * flip, x1 = (x + g.x1) * k * flip;
                // Glyph y counts down and world y up, hence the minus sign. The added 0.35 * 48 =
                // 16.8 baked pixels put the baseline below the label's origin, so the letters sit
                // roughly centred on it.
                float y0 = -(g.y0 + GlFont::kBakedPx * 0.35f) * k, y1 = -(g.y1 + GlFont::kBakedPx * 0.35f) * k;
                Vec3 q[4] = {l.world.MultiplyPoint({x0, y1, 0}), l.world.MultiplyPoint({x0, y0, 0}),
                             l.world.MultiplyPoint({x1, y0, 0}), l.world.MultiplyPoint({x1, y1, 0})};
                vert(q[0], g.u0, g.v1, l.color), vert(q[1], g.u0, g.v0, l.color), vert(q[2], g.u1, g.v0, l.color);
                vert(q[0], g.u0, g.v1, l.color), vert(q[2], g.u1, g.v0, l.color), vert(q[3], g.u1, g.v1, l.color);
                x += g.advance;
            }
        }
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Glyph quads are mostly transparent; if they wrote depth, their empty corners would cut holes
    // into labels drawn later behind them.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Mat4 viewProj = ViewProjection(camera);
    FlushUi(viewProj.m);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
}

// Runs the camera's effects over the frame target one after another, each starting from the result
// of the one before, so their order in the list matters.
void GlOutput::DrawEffects(const sc::DrawCamera& cam) {
    if (cam.effects.empty() && !cam.blank) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    gl_->ping.Make(windowW_, windowH_, false);
    GLuint p = gl_->pass;
    glUseProgram(p);
    glBindVertexArray(gl_->emptyVao);
    glUniform1i(glGetUniformLocation(p, "uSrc"), 0);
    glUniform2f(glGetUniformLocation(p, "uTexel"), 1.0f / float(windowW_), 1.0f / float(windowH_));
    // Not a clock: the night-vision grain changes with the number of items, and an unchanged list
    // gives the same picture again.
    glUniform1f(glGetUniformLocation(p, "uTime"), float(stats_.items % 97) * 0.37f);
    auto pass = [&](int mode, Color c, float amount, Color back = Color::black(), float amount2 = 0) {
        // frame -> ping, then copy back, so that the frame target always holds the result.
        glBindFramebuffer(GL_FRAMEBUFFER, gl_->ping.fbo);
        glViewport(0, 0, windowW_, windowH_);
        glActiveTexture(GL_TEXTURE0);
        // Drawing into ping is necessary because GL leaves the result undefined when a texture is
        // read while it is also being drawn to.
        glBindTexture(GL_TEXTURE_2D, gl_->frame.color);
        glUniform1i(glGetUniformLocation(p, "uMode"), mode);
        glUniform4f(glGetUniformLocation(p, "uColor"), c.r, c.g, c.b, c.a);
        glUniform1f(glGetUniformLocation(p, "uAmount"), amount);
        glUniform4f(glGetUniformLocation(p, "uBack"), back.r, back.g, back.b, back.a);
        glUniform1f(glGetUniformLocation(p, "uAmount2"), amount2);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->ping.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl_->frame.fbo);
        glBlitFramebuffer(0, 0, windowW_, windowH_, 0, 0, windowW_, windowH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    };
    // A blank camera shows black whatever its effects are, so these are not run.
    if (cam.blank) {
        pass(6, Color::black(), 0);
        return;
    }
    for (const auto& m : cam.effects) {
        // The shader's name identifies the effect; the material's own name is used only when it
        // has no shader. A name that matches none below becomes a tint by the material's colour.
        const std::string& name = m->shader ? m->shader->name : m->name;
        namespace fx = sc::effects;
        if (name == fx::Flash) pass(1, m->color, 0);
        else if (name == fx::NightVision) pass(2, m->color, m->GetFloat("_Gain", 2));
        else if (name == fx::Thermal) pass(3, m->color, 0);
        else if (name == fx::Edges) pass(4, m->color, m->GetFloat("_Threshold", 0.2f));
        else if (name == fx::EdgesOnly)
            pass(7, m->GetColor("_Color", Color::white()), m->GetFloat("_Threshold", 0.25f),
                 m->GetColor("_BackColor", Color::black()));
        else if (name == fx::EdgesBlend)
            pass(8, m->GetColor("_Color", Color::black()), m->GetFloat("_Strength", 1), Color::black(),
                 m->GetFloat("_Smooth", 8));
        else pass(5, m->color, 0);
    }
}

// Draws the vertices in ui_ as triangles and empties it for the next user. Blending and depth
// state are the caller's task. The matrix decides whether the positions are world units or window
// pixels.
void GlOutput::FlushUi(const float* mvp) {
    if (ui_.empty()) return;
    GLuint p = gl_->flat;
    glUseProgram(p);
    glUniformMatrix4fv(glGetUniformLocation(p, "uMvp"), 1, GL_FALSE, mvp);
    glUniform1i(glGetUniformLocation(p, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, font_->loaded() ? font_->texture() : noFontTexture_);
    glBindVertexArray(gl_->flatVao);
    glBindBuffer(GL_ARRAY_BUFFER, gl_->flatVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ui_.size() * sizeof(float)), ui_.data(), GL_STREAM_DRAW);
    // Nine floats make one vertex, in the layout that Init sets for flatVao.
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(ui_.size() / 9));
    ++stats_.drawCalls;
    ui_.clear();
}

namespace {

// Words wrapped to `width` (baked pixels); explicit line breaks kept.
std::vector<std::vector<uint32_t>> Wrap(const GlFont& font, const std::vector<uint32_t>& text, float width) {
    // There is a line from the start, so empty text yields one empty line and lines.back() is
    // valid throughout.
    std::vector<std::vector<uint32_t>> lines(1);
    std::vector<uint32_t> word;
    auto flushWord = [&] {
        if (word.empty()) return;
        auto& line = lines.back();
        // The line is measured again with the new word added, so the space between them counts
        // towards the width.
        std::vector<uint32_t> trial = line;
        if (!trial.empty()) trial.push_back(' ');
        trial.insert(trial.end(), word.begin(), word.end());
        // A word is moved down only if the line already holds something; a single word wider than
        // the limit is neither split nor preceded by an empty line.
        if (!line.empty() && font.Width(trial) > width) lines.push_back(word);
        else line = std::move(trial);
        word.clear();
    };
    for (uint32_t c : text) {
        if (c == '\n') {
            flushWord();
            // Two line breaks in a row leave an empty line between them.
            lines.emplace_back();
        } else if (c == ' ') {
            // Several spaces in a row act as one, because flushing an empty word does nothing;
            // leading spaces vanish the same way.
            flushWord();
        } else {
            word.push_back(c);
        }
    }
    flushWord();
    return lines;
}

}  // namespace

void GlOutput::DrawInterface(const sc::DrawList& list) {
    // Interface pixels fit the window whole, centred (the canvases' reference size).
    Vec2 ref = list.canvases.empty() ? Vec2(1920, 1080) : list.canvases.front().pixelSize;
    ref.x = std::max(ref.x, 1.0f);
    ref.y = std::max(ref.y, 1.0f);
    // The smaller ratio fits both directions. A 1600x1200 window with a 1920x1080 reference gets
    // min(0.833, 1.111) = 0.833; the interface is then 900 pixels high, with a margin of 150 above
    // and below. The first canvas sets the scale for all.
    uiScale_ = std::min(float(windowW_) / ref.x, float(windowH_) / ref.y);
    uiOffX_ = (float(windowW_) - ref.x * uiScale_) / 2;
    uiOffY_ = (float(windowH_) - ref.y * uiScale_) / 2;
    uiRefH_ = ref.y;
    // Leaving only now keeps WindowToInterface usable on frames that have no canvas.
    if (list.canvases.empty()) return;

    const float su = font_->loaded() ? font_->solidU() : 0.5f, sv = font_->loaded() ? font_->solidV() : 0.5f;
    auto vert = [&](Vec2 p, float u, float v, Color c) {
        ui_.insert(ui_.end(), {p.x * uiScale_ + uiOffX_, p.y * uiScale_ + uiOffY_, 0, u, v, c.r, c.g, c.b, c.a});
    };
    auto quad = [&](Vec2 a, Vec2 b, Color c) {  // a: bottom left, b: top right
        vert(a, su, sv, c), vert({a.x, b.y}, su, sv, c), vert(b, su, sv, c);
        vert(a, su, sv, c), vert(b, su, sv, c), vert({b.x, a.y}, su, sv, c);
    };
    const IconTriangle triangle = [&](Vec2 a, Vec2 b, Vec2 t, Color c) {
        vert(a, su, sv, c), vert(b, su, sv, c), vert(t, su, sv, c);
    };
    // Centred in lo..hi, wrapped to its width.
    auto text = [&](const std::string& str, Vec2 lo, Vec2 hi, float fontSize, Color c) {
        if (!font_->loaded() || str.empty()) return;
        const float k = fontSize / GlFont::kBakedPx;
        // Written this way round it rejects NaN as well as 0 and negative sizes, before k is used
        // as a divisor.
        if (!(k > 0)) return;
        auto lines = Wrap(*font_, GlFont::Decode(str), (hi.x - lo.x) / k);
        const float lineH = fontSize * 1.15f;
        // The block of lines is centred in height: two lines at font size 20 are 23 apart, so the
        // top lies 23 above the middle.
        float top = (lo.y + hi.y) / 2 + lineH * float(lines.size()) / 2;
        for (const auto& line : lines) {
            float x = (lo.x + hi.x) / 2 - font_->Width(line) * k / 2;
            // Baseline: a little below the middle of the line box.
            float base = top - lineH * 0.5f - fontSize * 0.35f;
            for (uint32_t ch : line) {
                const GlFont::Glyph& g = font_->glyph(ch);
                // Interface y points up while glyph y points down, so y1 gives the lower edge.
                Vec2 a(x + g.x0 * k, base - g.y1 * k), b(x + g.x1 * k, base - g.y0 * k);
                vert(a, g.u0, g.v1, c), vert({a.x, b.y}, g.u0, g.v0, c), vert(b, g.u1, g.v0, c);
                vert(a, g.u0, g.v1, c), vert(b, g.u1, g.v0, c), vert({b.x, a.y}, g.u1, g.v1, c);
                x += g.advance * k;
            }
            top -= lineH;
        }
    };
    for (const sc::DrawCanvas& canvas : list.canvases) {
        for (const sc::DrawUiItem& it : canvas.items) {
            // An item is drawn as the upright box around its four corners, so a rotated one
            // appears unrotated.
            Vec2 lo = it.corners[0], hi = it.corners[0];
            for (const Vec2& c : it.corners) {
                lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
                hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
            }
            Color c = it.color;
            // Locked items are shown at half their opacity.
            if (it.locked) c.a *= 0.5f;
            if (it.kind == sc::DrawUiItem::Kind::Image) {
                if (it.control && it.sprite.empty()) {
                    // Controls without a picture of their own get the standard panel: dark,
                    // tinted by their colour, with a light rim.
                    Color rim(0.75f * c.r, 0.8f * c.g, 0.9f * c.b, c.a);
                    Color body(0.13f * c.r, 0.15f * c.g, 0.2f * c.b, 0.9f * c.a);
                    quad(lo, hi, rim);
                    // The body is inset by 3 interface units on each side, and what stays
                    // uncovered of the first quad is the rim.
                    quad(lo + Vec2(3, 3), hi - Vec2(3, 3), body);
                } else if (it.sprite.empty()) {
                    float fill = sc::Mathf::Clamp01(it.fillAmount);
                    // Bars fill from the left: a fill of 0.25 on an item 200 wide draws 50.
                    quad(lo, {lo.x + (hi.x - lo.x) * fill, hi.y}, c);
                } else if (!DrawIcon(it.sprite, lo, {lo.x + (hi.x - lo.x) * sc::Mathf::Clamp01(it.fillAmount), hi.y}, c,
                                     triangle)) {
                    // A picture the client has no drawing of: a tile with the name's initials.
                    quad(lo, hi, Color(0.22f * c.r, 0.25f * c.g, 0.3f * c.b, 0.9f * c.a));
                    text(IconInitials(it.sprite), lo, hi, std::min(hi.x - lo.x, hi.y - lo.y) * 0.45f, c);
                }
                // Only items of another kind go on to the text call below.
                continue;
            }
            text(it.text, lo, hi, it.fontSize, c);
        }
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Mat4 o = Ortho(float(windowW_), float(windowH_));
    // All canvases go out in a single batch. Depth testing is off, so later items simply cover
    // earlier ones, and panels and texts stay in list order.
    FlushUi(o.m);
    glDisable(GL_BLEND);
}

// Draws the overlay lines at a fixed size in window pixels, independent of the interface's scale.
// Positions here count down from the top left; vert turns them over for Ortho.
void GlOutput::DrawOverlay() {
    if (overlay.empty() || !font_->loaded()) return;
    const float size = 18, lineH = 22, k = size / GlFont::kBakedPx;
    const float su = font_->solidU(), sv = font_->solidV();
    auto vert = [&](Vec2 p, float u, float v, Color c) {
        ui_.insert(ui_.end(), {p.x, float(windowH_) - p.y, 0, u, v, c.r, c.g, c.b, c.a});
    };
    float width = 0;
    for (const auto& l : overlay) width = std::max(width, font_->Width(GlFont::Decode(l)) * k);
    Color shade(0, 0, 0, 0.6f);
    // The backing grows with the text: three lines put its lower edge at 12 + 66 = 78. Its quads
    // are added first so that the letters come out on top.
    Vec2 a(4, 4), b(16 + width, 12 + lineH * float(overlay.size()));
    vert(a, su, sv, shade), vert({b.x, a.y}, su, sv, shade), vert(b, su, sv, shade);
    vert(a, su, sv, shade), vert(b, su, sv, shade), vert({a.x, b.y}, su, sv, shade);
    // The baseline of the first line, 26 pixels from the top; glyph offsets are relative to it.
    float y = 8 + size;
    Color white(1, 1, 0.85f, 1);
    for (const auto& l : overlay) {
        float x = 10;
        for (uint32_t ch : GlFont::Decode(l)) {
            const GlFont::Glyph& g = font_->glyph(ch);
            Vec2 p0(x + g.x0 * k, y + g.y0 * k), p1(x + g.x1 * k, y + g.y1 * k);  // y down
            vert(p0, g.u0, g.v0, white), vert({p1.x, p0.y}, g.u1, g.v0, white), vert(p1, g.u1, g.v1, white);
            vert(p0, g.u0, g.v0, white), vert(p1, g.u1, g.v1, white), vert({p0.x, p1.y}, g.u0, g.v1, white);
            x += g.advance * k;
        }
        y += lineH;
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Mat4 o = Ortho(float(windowW_), float(windowH_));
    FlushUi(o.m);
    glDisable(GL_BLEND);
}

// Gives the last drawn frame, top row first, and returns false before the first Draw. The size
// comes from the frame target, since a SetWindowSize made after that Draw has not changed the
// picture yet.
bool GlOutput::ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) const {
    if (!drawn_ || !gl_->frame.fbo) return false;
    w = gl_->frame.w;
    h = gl_->frame.h;
    // Converting before multiplying keeps large sizes from overflowing int.
    std::vector<uint8_t> up(size_t(w) * size_t(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->frame.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    rgba.resize(up.size());
    const size_t row = size_t(w) * 4;
    // GL delivers the bottom row first, while image files start at the top: at a height of 720,
    // output row 0 is read row 719.
    for (int y = 0; y < h; ++y) std::copy_n(&up[size_t(h - 1 - y) * row], row, &rgba[size_t(y) * row]);
    return true;
}

// Writes the last drawn frame, not a new one. On failure it returns false and stores the reason in
// error, which must not be null.
bool GlOutput::SavePng(const std::string& path, std::string* error) const {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (!ReadPixels(px, w, h)) {
        *error = "no frame was drawn";
        return false;
    }
    if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
        *error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace strikecell
