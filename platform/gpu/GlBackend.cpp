#include "platform/gpu/GlBackend.h"

#include <unistd.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gpu/ProgramCache.h"
#include "platform/os/GlDriverPreload.h"
#include "platform/os/StartupMarks.h"
#include "platform/os/Window.h"

namespace lux::gpu {

namespace {

const char* kVertexShader = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTex;
layout(location = 3) in vec2 aTex2;
uniform mat4 uProj;
uniform mat4 uView;
out vec4 vColor;
out vec2 vTex;
out vec2 vTex2;
void main() {
  gl_Position = uProj * (uView * vec4(aPos, 1.0));
  // Framebuffers keep row 0 at the top.
  gl_Position.y = -gl_Position.y;
  vColor = aColor;
  vTex = aTex;
  vTex2 = aTex2;
}
)";

// The fragment stage, specialised by the #defines put in front of it: TEX0 0 (no
// texture: the vertex colour), 1 (texture times vertex colour) or 2 (texture plus
// vertex colour, alpha multiplied); TEX1 0 or 1 (times the mask texture). A draw's
// state picks one of these programs, so no fragment branches on it.
// Every program reads the same inputs (vColor, and vTex whole), the mask programs
// vTex2 as well: the software rasterizer builds the per-triangle set-up code for
// each set of inputs a program reads, anew in every process (milliseconds each,
// not kept in its shader cache), so the untextured program reads vTex too, in a
// way that changes nothing: the colour, an 8-bit value in [0, 1], is capped at 1.
const char* kFragmentShader = R"(
in vec4 vColor;
in vec2 vTex;
in vec2 vTex2;
uniform sampler2D uTex0;
uniform sampler2D uTex1;
out vec4 fragColor;
void main() {
#if TEX0 == 0
  vec4 c = min(vColor, vec4(max(max(vTex.x, vTex.y), 1.0)));
#elif TEX0 == 1
  vec4 c = texture(uTex0, vTex) * vColor;
#else
  vec4 t = texture(uTex0, vTex);
  vec4 c = vec4(min(t.rgb + vColor.rgb, vec3(1.0)), t.a * vColor.a);
#endif
#if TEX1
  c *= texture(uTex1, vTex2);
#endif
  // Alpha test: a fragment passes when its alpha is at least 1/255.
  if (c.a < 0.5 / 255.0) discard;
  fragColor = c;
}
)";

// The program that draws the back buffer into the window: its texture as it is.
const char* kPresentFragmentShader = R"(
in vec2 vTex;
uniform sampler2D uTex0;
out vec4 fragColor;
void main() {
  fragColor = texture(uTex0, vTex);
}
)";

// A video picture's conversion (see luxVideoPicture) into the pixels of its
// texture, drawn one fragment per pixel: each pixel from its Y', Cb and Cr values
// (8-bit integer planes, fetched without filtering) in the integer terms of
// BT.601's studio range, exactly as the CPU conversion
// (platform/video/ColourConvert.cpp) computes them. The #defines put in front of
// it: VIDEO_ALPHA, the alpha is the red of the pixel uAlphaOffset columns to the
// right; VIDEO_KEY, the colour key; VIDEO_SOFT, the soft edges. Only the
// picture's part of the planes is uploaded: uPhase is the picture's origin
// within its first chroma sample, uShift the chroma's subsampling.
const char* kVideoFragmentShader = R"(
uniform usampler2D uPlaneY;
uniform usampler2D uPlaneCb;
uniform usampler2D uPlaneCr;
uniform ivec2 uPhase;
uniform ivec2 uShift;
uniform ivec2 uSize;
uniform int uAlphaOffset;
uniform ivec4 uKey;   // channel (0 red, 1 green, 2 blue), low, boost, high
uniform ivec2 uSoft;  // the ramps' widths
out vec4 fragColor;

ivec3 Rgb(ivec2 p) {
  ivec2 l = p + uPhase;
  ivec2 c = l >> uShift;
  int y = 298 * (int(texelFetch(uPlaneY, l, 0).r) - 16) + 128;
  int cb = int(texelFetch(uPlaneCb, c, 0).r) - 128;
  int cr = int(texelFetch(uPlaneCr, c, 0).r) - 128;
  return clamp((ivec3(y) + ivec3(409 * cr, -100 * cb - 208 * cr, 516 * cb)) >> 8, 0, 255);
}

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec3 rgb = Rgb(p);
  int a = 255;
#if VIDEO_ALPHA
  a = Rgb(p + ivec2(uAlphaOffset, 0)).r;
#endif
#if VIDEO_KEY
  // When the key channel is above both others, the excess over their mean
  // becomes transparency and the key channel takes that mean.
  int k = uKey.x;
  int o1 = rgb[(k + 1) % 3], o2 = rgb[(k + 2) % 3];
  if (rgb[k] > o1 && rgb[k] > o2) {
    int avg = (o1 + o2) / 2;
    int d = rgb[k] - avg;
    if (d > uKey.y) a = 255 - (d > uKey.w ? 255 : min(d + uKey.z, 255));
    rgb[k] = avg;
  }
#endif
#if VIDEO_SOFT
  int sx = max(uSoft.x, 1), sy = max(uSoft.y, 1);
  bool left = p.x < sx, right = p.x > uSize.x - sx, top = p.y < sy, bottom = p.y > uSize.y - sy;
  if ((left || right) && (top || bottom)) {
    int dx = left ? p.x : uSize.x - p.x;
    int dy = top ? p.y : uSize.y - p.y;
    // In ints as on the processor while dx * dy * 255 fits 32 bits (the
    // distances are below the sizes); ramps wider than that (sizes a script
    // set near the int range) in floats, where 65536 * 65536 is no 0.
    if (sx <= 8421504 / sy)
      a = clamp(dx * dy * 255 / (sx * sy), 0, 255);
    else
      a = int(clamp(float(dx) / float(sx) * (float(dy) / float(sy)) * 255.0, 0.0, 255.0));
  } else {
    if (left) a = p.x * 255 / sx;
    else if (right) a = (uSize.x - p.x) * 255 / sx;
    else if (top) a = p.y * 255 / sy;
    else if (bottom) a = (uSize.y - p.y) * 255 / sy;
    a = clamp(a, 0, 255);
    if (a > 240) a = 255;
  }
#endif
  fragColor = vec4(rgb, a) / 255.0;
}
)";

unsigned Compile(GLenum type, const char* prefix, const char* source, std::string& error) {
  const GLuint s = glCreateShader(type);
  const char* parts[2] = {prefix, source};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("Can't compile shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLenum GlFactor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SrcColor: return GL_SRC_COLOR;
    case BlendFactor::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestAlpha: return GL_DST_ALPHA;
    case BlendFactor::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::DestColor: return GL_DST_COLOR;
    case BlendFactor::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
  }
  return GL_ONE;
}

// A quad over the whole viewport for identity matrices (x, y from -1 to 1), in
// one colour, its texture from u, v = 0 at x, y = -1 to 1 at x, y = 1.
void WholeViewportQuad(luxQuadVertex (&quad)[4], uint32_t color) {
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    quad[i].x = corners[i][0];
    quad[i].y = corners[i][1];
    quad[i].col = color;
    quad[i].tx = (corners[i][0] + 1) / 2;
    quad[i].ty = (corners[i][1] + 1) / 2;
  }
}

}  // namespace

// The same as the engine's windows: the window's framebuffer serves as the
// screen when it has what the off-screen one has.
void GlBackend::PrepareContextAttributes() { lux::os::SetGlWindowAttributes(); }

std::unique_ptr<GlBackend> GlBackend::Create(SDL_Window* window, std::string& error, const std::string& programCache) {
  if (!window) {
    error = "Can't create GL context: no window";
    return nullptr;
  }
  PrepareContextAttributes();
  SDL_GLContext ctx = SDL_GL_CreateContext(window);
  if (!ctx) {
    error = std::string("Can't create GL context: ") + SDL_GetError();
    return nullptr;
  }
  lux::os::MarkStartup("GL context made");
  lux::os::ReleaseGlDriverPreload();
  std::unique_ptr<GlBackend> b(new GlBackend);
  b->mWindow = window;
  b->mContext = ctx;
  b->mCachePath = programCache;
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is not supported";
    return nullptr;
  }
  if (!b->Init(error)) return nullptr;
  return b;
}

bool GlBackend::Init(std::string& error) {
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  mRendererName = renderer ? renderer : "";
  mConvertsVideo = !IsSoftwareRasterizer(mRendererName);
  mVersionText = version ? version : "";
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &mMaxTextureSize);

  // Each program is linked on its first use (the untextured one now: a fault in
  // the shared sources shows here), from the program cache when it has it.
  if (!mCachePath.empty()) {
    mCacheKey = ProgramCacheKey(
        {mRendererName, mVersionText, kVertexShader, kFragmentShader, kPresentFragmentShader, kVideoFragmentShader});
    // Our programs take some tens of kilobytes: a larger file is not read at all.
    std::string data;
    std::ifstream in(mCachePath, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size > 0 && size <= kMaxProgramCacheBytes) {
      data.resize(static_cast<size_t>(size));
      in.seekg(0);
      if (!in.read(data.data(), size)) data.clear();
    }
    mCached = ParseProgramCache(data, mCacheKey, kAllPrograms);
  }
  lux::os::MarkStartup("program cache read");
  if (!LinkProgram(0, error)) return false;
  lux::os::MarkStartup("first program linked");

  // The vertex stream that draws append to (see Stream), and the quad index
  // buffer built once: for quad n the indices 4n, 4n+1, 4n+2, 4n+2, 4n+3, 4n.
  glGenVertexArrays(1, &mVao);
  glBindVertexArray(mVao);
  mStreamPersistentAllowed = HasBufferStorage();
  MakeStreamBuffer(mStreamFirstCapacity);
  std::vector<uint16_t> indices(6000);
  for (int n = 0; n < 1000; ++n) {
    const uint16_t b = static_cast<uint16_t>(4 * n);
    uint16_t* p = &indices[6 * n];
    p[0] = b;
    p[1] = b + 1;
    p[2] = b + 2;
    p[3] = b + 2;
    p[4] = b + 3;
    p[5] = b;
  }
  lux::os::MarkStartup("vertex ring made");
  glGenBuffers(1, &mIbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIbo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(uint16_t), indices.data(), GL_STATIC_DRAW);

  // Samplers: stage 0 by filter and addressing; stage 1 (masks) point-sampled and
  // clamped to a transparent border.
  for (int lin = 0; lin < 2; ++lin)
    for (int clamp = 0; clamp < 2; ++clamp) {
      GLuint s;
      glGenSamplers(1, &s);
      glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, lin ? GL_LINEAR : GL_NEAREST);
      glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, lin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
      const GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
      glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
      glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
      mSamplers0[lin][clamp] = s;
    }
  glGenSamplers(1, &mSampler1);
  glSamplerParameteri(mSampler1, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(mSampler1, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  glSamplerParameteri(mSampler1, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glSamplerParameteri(mSampler1, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  const float border[4] = {0, 0, 0, 0};
  glSamplerParameterfv(mSampler1, GL_TEXTURE_BORDER_COLOR, border);
  BindStage0Sampler();
  glBindSampler(1, mSampler1);

  // Fixed states: no culling, blending on, depth test "less or equal".
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  mBlendSrc = GL_SRC_ALPHA;
  mBlendDst = GL_ONE_MINUS_SRC_ALPHA;
  glBlendFunc(mBlendSrc, mBlendDst);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glEnable(GL_SCISSOR_TEST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // What the window's own framebuffer holds: the picture is drawn straight into
  // it only when it has what the off-screen buffer has (a stencil and a depth
  // buffer) and no alpha channel, which the off-screen buffer lacks (blending with
  // the destination's alpha must see it opaque).
  {
    GLint drawBuffer = GL_BACK, doubleBuffered = 1;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
    mWindowDrawBuffer = static_cast<unsigned>(drawBuffer);
    mDoubleBuffered = doubleBuffered != 0 && drawBuffer == GL_BACK;
    auto bits = [](GLenum attachment, GLenum what) {
      GLint type = GL_NONE, value = 0;
      glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
      if (type == GL_NONE) return 0;
      glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, what, &value);
      return static_cast<int>(value);
    };
    const GLenum color = drawBuffer == GL_FRONT ? GL_FRONT_LEFT : GL_BACK_LEFT;
    mWindowUsable = (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control")) &&
                    bits(color, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) == 8 &&
                    bits(color, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE) == 0 &&
                    bits(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE) >= 8 &&
                    bits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE) >= 16;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  return true;
}

// Links program i (i < kPrograms: texture stage 0 as i / 2, stage 1 as i % 2; or the
// present program), from the program cache or else from the sources, and gives it
// its samplers (and the present program its matrices).
bool GlBackend::LinkProgram(int i, std::string& error) {
  Program& p = mPrograms[i];
  if (p.id) return true;
  if (p.failed) return false;
  GLuint id = 0;
  if (static_cast<size_t>(i) < mCached.size() && !mCached[i].bytes.empty()) {
    id = glCreateProgram();
    glProgramBinary(id, mCached[i].format, mCached[i].bytes.data(), static_cast<GLsizei>(mCached[i].bytes.size()));
    mCached[i] = CachedProgram();
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (ok) {
      ++mProgramsFromCache;
    } else {
      glDeleteProgram(id);
      id = 0;
    }
  }
  if (!id) {
    p.failed = true;
    mCacheStale = true;
    if (!mVertexShader) mVertexShader = Compile(GL_VERTEX_SHADER, "#version 330 core\n", kVertexShader, error);
    if (!mVertexShader) return false;
    std::string prefix = "#version 330 core\n";
    const char* source = kFragmentShader;
    if (i == kPresentProgram) {
      source = kPresentFragmentShader;
    } else if (i >= kVideoProgram) {
      const int v = i - kVideoProgram;
      source = kVideoFragmentShader;
      prefix += "#define VIDEO_KEY " + std::to_string(v & 1) + "\n#define VIDEO_SOFT " + std::to_string((v >> 1) & 1) +
                "\n#define VIDEO_ALPHA " + std::to_string((v >> 2) & 1) + "\n";
    } else {
      prefix += "#define TEX0 " + std::to_string(i / 2) + "\n#define TEX1 " + std::to_string(i % 2) + "\n";
    }
    const unsigned fs = Compile(GL_FRAGMENT_SHADER, prefix.c_str(), source, error);
    if (!fs) return false;
    id = glCreateProgram();
    glAttachShader(id, mVertexShader);
    glAttachShader(id, fs);
    glLinkProgram(id);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
      glDeleteProgram(id);
      error = "Can't link shader program";
      return false;
    }
    p.failed = false;
  }
  p.id = id;
  glUseProgram(id);
  mCurrent = &p;
  p.locProj = glGetUniformLocation(id, "uProj");
  p.locView = glGetUniformLocation(id, "uView");
  glUniform1i(glGetUniformLocation(id, "uTex0"), 0);
  glUniform1i(glGetUniformLocation(id, "uTex1"), 1);
  if (i == kPresentProgram || i >= kVideoProgram) {
    const Matrix4 identity = Matrix4::Identity();
    glUniformMatrix4fv(p.locProj, 1, GL_FALSE, identity.m);
    glUniformMatrix4fv(p.locView, 1, GL_FALSE, identity.m);
  }
  if (i >= kVideoProgram) {
    // The planes are on units of their own (3 to 5), which have no sampler objects.
    glUniform1i(glGetUniformLocation(id, "uPlaneY"), 3);
    glUniform1i(glGetUniformLocation(id, "uPlaneCb"), 4);
    glUniform1i(glGetUniformLocation(id, "uPlaneCr"), 5);
    VideoUniforms& u = mVideoUniforms[i - kVideoProgram];
    u.phase = glGetUniformLocation(id, "uPhase");
    u.shift = glGetUniformLocation(id, "uShift");
    u.size = glGetUniformLocation(id, "uSize");
    u.alphaOffset = glGetUniformLocation(id, "uAlphaOffset");
    u.key = glGetUniformLocation(id, "uKey");
    u.soft = glGetUniformLocation(id, "uSoft");
  }
  ++mLinkedPrograms;
  // The cache is written once the base programs are linked, and again for each
  // video program compiled after that.
  const bool baseDone = i < kBasePrograms ? ++mLinkedBase == kBasePrograms : mLinkedBase == kBasePrograms;
  if (baseDone) {
    if (mVertexShader) glDeleteShader(mVertexShader);
    mVertexShader = 0;
    if (mCacheStale) WriteProgramCache();
  }
  return true;
}

// Writes every program into the program cache: a new file, renamed over the old
// one, so a reader never sees half of it. A failure leaves no file behind.
void GlBackend::WriteProgramCache() {
  if (mCachePath.empty()) return;
  mCacheStale = false;
  std::vector<CachedProgram> programs(kAllPrograms);
  for (int i = 0; i < kAllPrograms; ++i) {
    if (!mPrograms[i].id) continue;  // a video program no picture has needed yet
    GLint length = 0;
    glGetProgramiv(mPrograms[i].id, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    programs[i].bytes.resize(static_cast<size_t>(length));
    GLenum format = 0;
    GLsizei written = 0;
    glGetProgramBinary(mPrograms[i].id, length, &written, &format, programs[i].bytes.data());
    if (written <= 0) return;
    programs[i].bytes.resize(static_cast<size_t>(written));
    programs[i].format = format;
  }
  const std::string data = FormatProgramCache(programs, mCacheKey);
  const std::string temp = mCachePath + "." + std::to_string(getpid()) + ".tmp";
  bool written = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    written = out && out.write(data.data(), static_cast<std::streamsize>(data.size())) && out.flush();
  }
  if (!written || std::rename(temp.c_str(), mCachePath.c_str()) != 0) std::remove(temp.c_str());
}

// The program i made current; false when it cannot be linked (nothing is drawn).
bool GlBackend::UseProgram(int i) {
  Program& p = mPrograms[i];
  if (mCurrent == &p) return true;
  std::string error;
  if (!p.id && !LinkProgram(i, error)) return false;
  glUseProgram(p.id);
  mCurrent = &p;
  return true;
}

// The software rasterizer builds the machine code of a program for each state it
// is drawn with, on the first such draw (and each set of inputs costs some
// milliseconds more). The first frame builds what it draws with; the presents after
// it each draw a few invisible pixels with one more program in its usual state,
// until every program has been drawn with, so that no later frame pays for a
// program it meets first.
const GlBackend::WarmDraw GlBackend::kWarmDraws[] = {
    // Every program with alpha blending, then the textured one with additive
    // blending (glows, particles).
    {0, false}, {2, false}, {1, false}, {3, false}, {4, false}, {5, false}, {2, true},
};

void GlBackend::WarmNextProgram() {
  if (mWarmed >= kWarmDrawCount) return;
  if (!mWarmTex) {
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    glActiveTexture(GL_TEXTURE2);
    glGenTextures(1, &mWarmTex);
    glBindTexture(GL_TEXTURE_2D, mWarmTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
  }
  const WarmDraw& w = kWarmDraws[mWarmed++];
  if (UseProgram(w.program)) {
    // Into the screen's framebuffer (its formats and the way it is drawn are part
    // of what the machine code is built for), in the current depth, stencil and
    // filtering states, with a colour of alpha 0: the alpha test discards every
    // fragment, so no pixel changes. Every other state it changes is put back.
    Program& p = mPrograms[w.program];
    const Matrix4 identity = Matrix4::Identity();
    glUniformMatrix4fv(p.locProj, 1, GL_FALSE, identity.m);
    glUniformMatrix4fv(p.locView, 1, GL_FALSE, identity.m);
    p.projStamp = p.viewStamp = 0;  // its next draw gives it the current matrices
    const GpuFramebuffer bound = mScreenBound ? 0 : mBoundFbo;
    BindFramebuffer(0);
    glViewport(0, 0, 4, 4);
    glScissor(0, 0, 4, 4);
    glBlendFunc(GL_SRC_ALPHA, w.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, w.program >= 2 ? mWarmTex : 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, (w.program & 1) ? mWarmTex : 0);
    luxQuadVertex quad[4];
    WholeViewportQuad(quad, 0x00FFFFFFu);
    glDrawElementsBaseVertex(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, Stream(quad, 4));
    glBindTexture(GL_TEXTURE_2D, mTex1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mTex0);
    glBlendFunc(mBlendSrc, mBlendDst);
    BindFramebuffer(bound);
    ApplyViewport();
  }
  if (mWarmed == kWarmDrawCount) {
    glDeleteTextures(1, &mWarmTex);
    mWarmTex = 0;
    // The present program too (a window drawn pixel for pixel never uses it), so
    // that every program is linked and the program cache can be written.
    std::string error;
    LinkProgram(kPresentProgram, error);
  }
}

GlBackend::~GlBackend() {
  if (!mContext) return;
  SDL_GL_MakeCurrent(mWindow, static_cast<SDL_GLContext>(mContext));
  for (auto& e : mTargetDepth) glDeleteRenderbuffers(1, &e.second);
  for (auto& e : mStreamed) ReleaseStreamed(e.second);
  if (mBackFbo) glDeleteFramebuffers(1, &mBackFbo);
  if (mBackColor) glDeleteTextures(1, &mBackColor);
  if (mBackDepth) glDeleteRenderbuffers(1, &mBackDepth);
  for (auto& row : mSamplers0) glDeleteSamplers(2, row);
  if (mSampler1) glDeleteSamplers(1, &mSampler1);
  if (mIbo) glDeleteBuffers(1, &mIbo);
  DropStreamFences();
  if (mVbo) glDeleteBuffers(1, &mVbo);
  if (mVao) glDeleteVertexArrays(1, &mVao);
  for (Program& p : mPrograms)
    if (p.id) glDeleteProgram(p.id);
  if (mVertexShader) glDeleteShader(mVertexShader);
  if (mWarmTex) glDeleteTextures(1, &mWarmTex);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(mContext));
}

void GlBackend::BindStage0Sampler() { glBindSampler(0, mSamplers0[mLinear ? 1 : 0][mClamp ? 1 : 0]); }

GpuTexture GlBackend::CreateTexture(int w, int h, const uint32_t* argb, bool mipmaps, bool rgbOnly) {
  GLuint t = 0;
  glGenTextures(1, &t);
  if (!t) return 0;
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, t);
  while (glGetError() != GL_NO_ERROR) {
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // The unsized RGBA form lets the driver keep the pixels in the order they come
  // in (B, G, R, A): Mesa then copies them instead of reordering every pixel (a
  // 1024 x 512 picture: 0.19 ms instead of 0.45 on llvmpipe), still 8 bits a channel.
  glTexImage2D(GL_TEXTURE_2D, 0, rgbOnly ? GL_RGB8 : GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &t);
    glActiveTexture(GL_TEXTURE0);
    return 0;
  }
  if (mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    mMipmapped.insert(t);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  return t;
}

void GlBackend::UpdateTexture(GpuTexture tex, int x, int y, int w, int h, const uint32_t* argb, int rowPitch) {
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPitch);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (mMipmapped.count(tex)) glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

bool GlBackend::ReadTexture(GpuTexture tex, int w, int h, uint32_t* argb) {
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, tex);
  while (glGetError() != GL_NO_ERROR) {
  }
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
  const bool ok = glGetError() == GL_NO_ERROR;
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  return ok;
}

void GlBackend::DeleteTexture(GpuTexture tex) {
  if (!tex) return;
  mMipmapped.erase(tex);
  auto streamed = mStreamed.find(tex);
  if (streamed != mStreamed.end()) {
    ReleaseStreamed(streamed->second);
    mStreamed.erase(streamed);
  }
  glDeleteTextures(1, &tex);
}

GpuFramebuffer GlBackend::CreateFramebuffer(GpuTexture tex, int w, int h, bool depth) {
  GLuint fb = 0;
  glGenFramebuffers(1, &fb);
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  GLuint rb = 0;
  if (depth) {
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    if (rb) glDeleteRenderbuffers(1, &rb);
    glDeleteFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, mBoundFbo);
    return 0;
  }
  if (rb) mTargetDepth[fb] = rb;
  glBindFramebuffer(GL_FRAMEBUFFER, mBoundFbo);
  return fb;
}

void GlBackend::DeleteFramebuffer(GpuFramebuffer fb) {
  if (!fb) return;
  auto it = mTargetDepth.find(fb);
  if (it != mTargetDepth.end()) {
    glDeleteRenderbuffers(1, &it->second);
    mTargetDepth.erase(it);
  }
  if (mBoundFbo == fb) BindFramebuffer(0);
  glDeleteFramebuffers(1, &fb);
}

void GlBackend::BindFramebuffer(GpuFramebuffer fb) {
  mScreenBound = fb == 0;
  mBoundFbo = fb ? fb : ScreenFbo();
  glBindFramebuffer(GL_FRAMEBUFFER, mBoundFbo);
  if (DrawingIntoWindow() != mUpperLeft) {
    mUpperLeft = DrawingIntoWindow();
    // The window's rows go from the bottom: the clip origin at the upper left
    // turns the picture over (the rasterizer's rules for edges follow it, so the
    // pixels are those drawn off-screen), and rectangles are turned over with it.
    glClipControl(mUpperLeft ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    ApplyViewport();
  }
}

// The off-screen buffer at the back buffer's size, made when first needed.
bool GlBackend::MakeBackFbo() {
  if (mBackFbo && mBackFboW == mBackW && mBackFboH == mBackH) return mBackFboOk;
  if (!mBackFbo) glGenFramebuffers(1, &mBackFbo);
  if (!mBackColor) glGenTextures(1, &mBackColor);
  if (!mBackDepth) glGenRenderbuffers(1, &mBackDepth);
  // The colour is a texture: Present draws it into the window.
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, mBackColor);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, mBackW, mBackH, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindRenderbuffer(GL_RENDERBUFFER, mBackDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, mBackW, mBackH);
  glBindFramebuffer(GL_FRAMEBUFFER, mBackFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mBackColor, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mBackDepth);
  mBackFboOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  mBackFboW = mBackW;
  mBackFboH = mBackH;
  glBindFramebuffer(GL_FRAMEBUFFER, mBoundFbo);
  return mBackFboOk;
}

// The window's framebuffer when the picture fills it pixel for pixel; the
// off-screen buffer when it is scaled or letterboxed (or the window cannot serve).
// The screen, when bound, is bound again in its new form.
void GlBackend::ChooseScreenPath() {
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(mWindow, &dw, &dh);
  const bool direct = mAllowDirect && mWindowUsable && dw == mBackW && dh == mBackH;
  if (!direct) MakeBackFbo();
  if (direct == mDirect) return;
  mDirect = direct;
  mShownFromBack = false;
  if (mScreenBound) BindFramebuffer(0);
}

void GlBackend::AllowWindowFramebuffer(bool allow) {
  mAllowDirect = allow;
  ChooseScreenPath();
}

bool GlBackend::ResizeBackBuffer(int w, int h) {
  if (w <= 0 || h <= 0) return false;
  mBackW = w;
  mBackH = h;
  ChooseScreenPath();
  BindFramebuffer(0);
  return mDirect || mBackFboOk;
}

void GlBackend::SetBlendFactors(BlendFactor src, BlendFactor dst) {
  mBlendSrc = GlFactor(src);
  mBlendDst = GlFactor(dst);
  glBlendFunc(mBlendSrc, mBlendDst);
}

void GlBackend::SetColorAdd(bool add) { mColorAdd = add; }

void GlBackend::SetDepthWrite(bool on) {
  mDepthWrite = on;
  glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void GlBackend::SetDepthTest(bool on) {
  mDepthTest = on;
  if (on)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
}

void GlBackend::SetStencilTest(bool on) {
  mStencilTest = on;
  if (on)
    glEnable(GL_STENCIL_TEST);
  else
    glDisable(GL_STENCIL_TEST);
}

// Modes 3 and 4 keep the reference value the last mode set (the one kept here:
// reading it back from GL would make a threaded driver catch up).
void GlBackend::SetStencilMode(int mode) {
  const GLint ref = mStencilRef;
  switch (mode) {
    case 0:  // draw only where the stencil is 1
      glStencilFunc(GL_EQUAL, 1, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      mStencilRef = 1;
      break;
    case 1:
      glStencilFunc(GL_ALWAYS, 1, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      mStencilRef = 1;
      break;
    case 2:
      glStencilFunc(GL_ALWAYS, 0, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      mStencilRef = 0;
      break;
    case 3:
      glStencilFunc(GL_ALWAYS, ref, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      break;
    case 4:
      glStencilFunc(GL_ALWAYS, ref, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
      break;
    default: break;
  }
}

void GlBackend::SetTextureFilter(bool linear) {
  mLinear = linear;
  BindStage0Sampler();
}

void GlBackend::SetTextureClamp(bool clamp) {
  mClamp = clamp;
  BindStage0Sampler();
}

void GlBackend::BindTexture(int stage, GpuTexture tex) {
  glActiveTexture(stage == 0 ? GL_TEXTURE0 : GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, tex);
  glActiveTexture(GL_TEXTURE0);
  (stage == 0 ? mTex0 : mTex1) = tex;
}

void GlBackend::SetViewport(int x, int y, int w, int h) {
  mViewport[0] = x;
  mViewport[1] = y;
  mViewport[2] = w;
  mViewport[3] = h;
  ApplyViewport();
}

void GlBackend::ApplyViewport() {
  const int y = DrawingIntoWindow() ? mBackH - mViewport[1] - mViewport[3] : mViewport[1];
  glViewport(mViewport[0], y, mViewport[2], mViewport[3]);
  glScissor(mViewport[0], y, mViewport[2], mViewport[3]);
}

void GlBackend::SetProjection(const Matrix4& m) {
  mProj = m;
  ++mProjStamp;
}

void GlBackend::SetView(const Matrix4& m) {
  mView = m;
  ++mViewStamp;
}

// The program for the draw's state, made current with the current matrices.
bool GlBackend::UseProgramForState() {
  const int i = (mTex0 ? (mColorAdd ? 4 : 2) : 0) + (mTex1 ? 1 : 0);
  if (!UseProgram(i)) return false;
  Program& p = mPrograms[i];
  if (p.projStamp != mProjStamp) {
    glUniformMatrix4fv(p.locProj, 1, GL_FALSE, mProj.m);
    p.projStamp = mProjStamp;
  }
  if (p.viewStamp != mViewStamp) {
    glUniformMatrix4fv(p.locView, 1, GL_FALSE, mView.m);
    p.viewStamp = mViewStamp;
  }
  return true;
}

// The vertex stream: draws append their vertices to one buffer and name where
// they start (the base vertex).
//
// With buffer storage the buffer is a ring mapped once, for good: vertices are
// copied straight into it, and a draw makes no GL call but the draw. (A driver that
// runs GL on a thread of its own, like Mesa's threaded dispatch, would have to
// catch up with that thread to map a buffer, for every draw.) After each present
// a fence marks how far the ring's draws go; a region is written again only when
// the fence after its draws has passed. When a frame needs more than is free the
// ring grows (double, up to its largest size); at that size the write waits for
// the oldest draws.
//
// Without it: each draw maps its part of a buffer (unsynchronised, behind the
// previous draws), and the buffer is orphaned when full.

bool GlBackend::HasBufferStorage() {
  return epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_buffer_storage");
}

// A new stream buffer of the given size: a ring when allowed and possible, else
// a buffer mapped per draw (kStreamVertices). The old one goes (the driver keeps
// its storage while draws still read it).
void GlBackend::MakeStreamBuffer(int vertices) {
  // The fences of the old buffer free nothing of the new one; those after frames
  // still count the frames in flight.
  for (StreamFence& f : mStreamFences) f.position = 0;
  if (mVbo) glDeleteBuffers(1, &mVbo);
  mVbo = 0;
  mStreamData = nullptr;
  glGenBuffers(1, &mVbo);
  glBindBuffer(GL_ARRAY_BUFFER, mVbo);
  if (mStreamPersistentAllowed) {
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(vertices) * sizeof(luxQuadVertex);
    glBufferStorage(GL_ARRAY_BUFFER, bytes, nullptr, flags);
    mStreamData = glMapBufferRange(GL_ARRAY_BUFFER, 0, bytes, flags);
    if (!mStreamData) {  // a buffer with storage cannot be given other storage
      glDeleteBuffers(1, &mVbo);
      glGenBuffers(1, &mVbo);
      glBindBuffer(GL_ARRAY_BUFFER, mVbo);
      mStreamPersistentAllowed = false;
    }
  }
  mStreamCapacity = mStreamData ? vertices : kStreamVertices;
  if (!mStreamData) glBufferData(GL_ARRAY_BUFFER, mStreamCapacity * sizeof(luxQuadVertex), nullptr, GL_STREAM_DRAW);
  mStreamUsed = 0;
  mStreamHead = 0;
  mStreamLimit = static_cast<uint64_t>(mStreamCapacity);
  // The vertex layout names the buffer: given again for each new one.
  const GLsizei stride = sizeof(luxQuadVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
}

void GlBackend::ConfigureStream(bool persistent, int firstVertices, int maxVertices) {
  mStreamFirstCapacity = std::max(firstVertices, 4);
  mStreamMaxCapacity = std::max({maxVertices, mStreamFirstCapacity, 2 * kDrawMaxVertices});
  mStreamPersistentAllowed = persistent && HasBufferStorage();
  MakeStreamBuffer(mStreamFirstCapacity);
}

// Appends vertices to the stream; returns the first one's index.
int GlBackend::Stream(const luxQuadVertex* vertices, int vertexCount) {
  const size_t bytes = static_cast<size_t>(vertexCount) * sizeof(luxQuadVertex);
  if (mStreamData) {
    // A draw's vertices are never split over the ring's end: they start the next lap.
    const uint64_t capacity = static_cast<uint64_t>(mStreamCapacity);
    uint64_t start = mStreamHead;
    if (start % capacity + vertexCount > capacity) start += capacity - start % capacity;
    if (start + vertexCount > mStreamLimit && !MakeStreamRoom(start + vertexCount))
      return Stream(vertices, vertexCount);  // a new ring
    const int first = static_cast<int>(start % capacity);
    std::memcpy(static_cast<luxQuadVertex*>(mStreamData) + first, vertices, bytes);
    mStreamHead = start + vertexCount;
    return first;
  }
  // Append behind the previous draws of this buffer; when it is full, orphan it and
  // start again at 0. Reallocating the whole buffer for every draw made many small
  // draws (a texture change per quad) several times slower.
  if (mStreamUsed + vertexCount > kStreamVertices) {
    glBufferData(GL_ARRAY_BUFFER, kStreamVertices * sizeof(luxQuadVertex), nullptr, GL_STREAM_DRAW);
    mStreamUsed = 0;
  }
  const GLintptr offset = static_cast<GLintptr>(mStreamUsed) * sizeof(luxQuadVertex);
  void* dst = glMapBufferRange(GL_ARRAY_BUFFER, offset, static_cast<GLsizeiptr>(bytes),
                               GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  if (dst) {
    std::memcpy(dst, vertices, bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);
  } else {
    glBufferSubData(GL_ARRAY_BUFFER, offset, static_cast<GLsizeiptr>(bytes), vertices);
  }
  const int first = mStreamUsed;
  mStreamUsed += vertexCount;
  return first;
}

// Frees the ring up to end (a position): takes in the fences that have passed;
// if that is not enough, grows the ring (false: the caller starts again in the
// new one), or at its largest waits for the draws that read the region.
bool GlBackend::MakeStreamRoom(uint64_t end) {
  ReleaseStream(false);
  if (end <= mStreamLimit) return true;
  if (mStreamCapacity < mStreamMaxCapacity) {
    MakeStreamBuffer(std::min(mStreamCapacity * 2, mStreamMaxCapacity));
    return false;
  }
  // The draws written so far are fenced (unless a fence covers what end needs),
  // and the fences waited for in order until the region is free. A capacity of at
  // least twice a draw's vertices makes this always enough.
  const uint64_t needed = end - static_cast<uint64_t>(mStreamCapacity);
  if (mStreamFences.empty() || mStreamFences.back().position < needed)
    mStreamFences.push_back({glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), mStreamHead, false});
  while (end > mStreamLimit && !mStreamFences.empty()) ReleaseStream(true);
  return true;
}

// After a present: a fence behind the frame's draws, the passed fences taken in,
// and a wait while more than kMaxFramesInFlight frames are not drawn yet.
void GlBackend::FenceFrame() {
  mStreamFences.push_back({glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), mStreamHead, true});
  ++mFramesInFlight;
  ReleaseStream(false);
  while (mFramesInFlight > kMaxFramesInFlight) ReleaseStream(true);
}

// Takes in the fences that have passed, oldest first: the ring is free up to a
// capacity beyond the last one's position. wait: waits for the oldest one.
void GlBackend::ReleaseStream(bool wait) {
  while (!mStreamFences.empty()) {
    const StreamFence& f = mStreamFences.front();
    GLsync sync = static_cast<GLsync>(f.sync);
    GLenum state = glClientWaitSync(sync, wait ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
    while (wait && state == GL_TIMEOUT_EXPIRED) state = glClientWaitSync(sync, 0, 1000000000);
    if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED && state != GL_WAIT_FAILED) return;
    mStreamLimit = std::max(mStreamLimit, f.position + static_cast<uint64_t>(mStreamCapacity));
    if (f.frame) --mFramesInFlight;
    glDeleteSync(sync);
    mStreamFences.pop_front();
    wait = false;
  }
}

void GlBackend::DropStreamFences() {
  for (const StreamFence& f : mStreamFences) glDeleteSync(static_cast<GLsync>(f.sync));
  mStreamFences.clear();
  mFramesInFlight = 0;
}

void GlBackend::Draw(PrimKind kind, const luxQuadVertex* vertices, int count) {
  if (count <= 0) return;
  const int perPrim = kind == PrimKind::Lines ? 2 : kind == PrimKind::Triangles ? 3 : 4;
  const int vertexCount = count * perPrim;
  if (vertexCount > kDrawMaxVertices) return;  // a batch never holds more
  if (!UseProgramForState()) return;
  const GLint first = Stream(vertices, vertexCount);
  if (mScreenBound) {
    mShownFromBack = false;
    if ((mPendingDepth && mDepthTest) || (mPendingStencil && mStencilTest)) ClearPendingDepthStencil();
  }
  switch (kind) {
    case PrimKind::Lines: glDrawArrays(GL_LINES, first, count * 2); break;
    case PrimKind::Triangles: glDrawArrays(GL_TRIANGLES, first, count * 3); break;
    case PrimKind::Quads: glDrawElementsBaseVertex(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, nullptr, first); break;
  }
  if (mAwaitWindowCommand && mScreenBound) AwaitWindowCommand();
}

void GlBackend::Clear(int flags, uint32_t argb, float depth, int stencil) {
  if (mScreenBound) {
    mShownFromBack = false;
    // The screen's depth and stencil are cleared when a draw first tests them:
    // most frames never do, and then cost no clear of either. (Until then nothing
    // reads or writes them, so the values are the same as if cleared now.) A
    // depth clear of part of the screen is done at once.
    const bool wholeScreen = mViewport[0] == 0 && mViewport[1] == 0 && mViewport[2] == mBackW && mViewport[3] == mBackH;
    if ((flags & LUX_CLEAR_DEPTH) && !wholeScreen) ClearPendingDepthStencil();
    if ((flags & LUX_CLEAR_DEPTH) && wholeScreen) {
      mPendingDepth = true;
      mPendingDepthValue = depth;
      flags &= ~LUX_CLEAR_DEPTH;
    }
    if (flags & LUX_CLEAR_STENCIL) {
      mPendingStencil = true;
      mPendingStencilValue = stencil;
      flags &= ~LUX_CLEAR_STENCIL;
    }
  }
  GLbitfield bits = 0;
  if (flags & LUX_CLEAR_COLOR) {
    glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                 (argb >> 24) / 255.0f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & LUX_CLEAR_DEPTH) {
    glClearDepth(depth);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (bits & GL_DEPTH_BUFFER_BIT) glDepthMask(GL_TRUE);
  if (bits) glClear(bits);
  if (bits && mAwaitWindowCommand && mScreenBound) AwaitWindowCommand();
  if (flags & LUX_CLEAR_STENCIL) {
    // The stencil is cleared whole: a clip rectangle (the scissor) must not
    // leave old stencil values outside it for later masks to find.
    glClearStencil(stencil);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
  }
  if ((bits & GL_DEPTH_BUFFER_BIT) && !mDepthWrite) glDepthMask(GL_FALSE);
}

// The screen's depth and stencil clears put off by Clear, done together (they
// share one buffer), whole.
void GlBackend::ClearPendingDepthStencil() {
  GLbitfield bits = 0;
  if (mPendingDepth) {
    glClearDepth(mPendingDepthValue);
    glDepthMask(GL_TRUE);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (mPendingStencil) {
    glClearStencil(mPendingStencilValue);
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  if (!bits) return;
  mPendingDepth = mPendingStencil = false;
  glDisable(GL_SCISSOR_TEST);
  glClear(bits);
  glEnable(GL_SCISSOR_TEST);
  if ((bits & GL_DEPTH_BUFFER_BIT) && !mDepthWrite) glDepthMask(GL_FALSE);
}

bool GlBackend::ReadPixels(int x, int y, int w, int h, uint32_t* argb) {
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!DrawingIntoWindow()) {
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
    return glGetError() == GL_NO_ERROR;
  }
  // The window: after the swap (nothing drawn since) its frame is on the front
  // buffer. Its rows are read from the bottom and put back in order.
  glReadBuffer(mShownFromBack && mDoubleBuffered ? GL_FRONT : mWindowDrawBuffer);
  glReadPixels(x, mBackH - y - h, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
  const bool ok = glGetError() == GL_NO_ERROR;
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
    uint32_t* a = argb + static_cast<size_t>(top) * w;
    uint32_t* b = argb + static_cast<size_t>(bottom) * w;
    std::memcpy(row.data(), a, row.size() * 4);
    std::memcpy(a, b, row.size() * 4);
    std::memcpy(b, row.data(), row.size() * 4);
  }
  return ok;
}

void GlBackend::Flush() { glFlush(); }

// A driver with a thread of its own (Mesa's GL thread) asks the X server for the
// window's size when it meets the first command for the window after a swap: a
// round trip, on that thread. The swap has just woken this thread through the X
// server, and the scheduler often runs a woken thread on its waker's processor:
// this thread's next work (the game's update) then keeps the X server from
// answering until the X server is moved elsewhere, and the driver thread, with the
// rasterizer behind it, waits. With software GL on 8 processors (10,000 sprites
// moved from a script), that wait was over 1 ms in a quarter of the frames, up to
// 3 ms, 0.6 ms on average. Asking for the error state makes this thread wait
// until the commands given since the swap are done (as a rule, that first one
// alone), and the X server runs meanwhile: the round trip takes about 0.1 ms, as
// for a program that waits for its driver after its draw, and the rest of the
// frame is not waited for. (Every check of GL's errors here clears them first:
// none misses one read here.)
void GlBackend::AwaitWindowCommand() {
  mAwaitWindowCommand = false;
  (void)glGetError();
}

void GlBackend::Present() {
  if (mDirect) {
    SDL_GL_SwapWindow(mWindow);
    mShownFromBack = true;
    mAwaitWindowCommand = true;
  } else {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(mWindow, &dw, &dh);
    DrawBackBufferToWindow(dw, dh);
    SDL_GL_SwapWindow(mWindow);
  }
  if (!mPresentedOnce) {
    lux::os::MarkStartup("first frame swapped");
    lux::os::ReportStartupWhenAsked();
  }
  mPresentedOnce = true;
  // The frame's draws are fenced here: a driver's GL thread (Mesa's) has caught
  // up with the swap, so the fence makes no one wait; a device that queues frames
  // is waited for when it holds too many.
  FenceFrame();
  // The GL thread has caught up with the swap: the fences of the sets copied from
  // in the frame are made here without a wait.
  for (auto& e : mStreamed)
    for (StreamSet& set : e.second.sets) ReleaseStreamFence(false, set);
  WarmNextProgram();
  ChooseScreenPath();
}

// The back buffer goes into the window as one textured quad of its own program,
// with blending and the tests off. (A framebuffer blit does the same, but the
// software rasterizer builds the machine code of its blit programs anew in every
// process: 30 to 70 ms before the first frame is seen. A program of ours is built
// once and then found in the driver's shader cache.) Every state it changes is
// put back.
void GlBackend::DrawBackBufferToWindow(int dw, int dh) {
  if (mDirect) return;  // the picture is in the window already
  if (!UseProgram(kPresentProgram)) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, dw, dh);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  if (mDepthTest) glDisable(GL_DEPTH_TEST);
  if (mStencilTest) glDisable(GL_STENCIL_TEST);
  glBindTexture(GL_TEXTURE_2D, mBackColor);  // unit 0 is the active one
  glBindSampler(0, mSamplers0[(dw == mBackW && dh == mBackH) ? 0 : 1][1]);
  // Its matrices are the identity (set at start). The window's row 0 is the bottom
  // and the vertex stage turns y over, so the texture's top row (v = 0) goes to
  // y = -1 here.
  luxQuadVertex quad[4];
  WholeViewportQuad(quad, 0);
  glDrawElementsBaseVertex(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, Stream(quad, 4));
  glBindTexture(GL_TEXTURE_2D, mTex0);
  BindStage0Sampler();
  if (mStencilTest) glEnable(GL_STENCIL_TEST);
  if (mDepthTest) glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glEnable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, mBoundFbo);
  ApplyViewport();
}

void GlBackend::SetVSync(bool on) { SDL_GL_SetSwapInterval(on ? 1 : 0); }

// ---------------------------------------------------------------------------
// Textures written every frame, and video pictures

bool GlBackend::IsSoftwareRasterizer(const std::string& name) {
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (name.find(software) != std::string::npos) return true;
  return false;
}

// Takes in a set's fence when it has passed (made first if its copy has none
// yet); wait: waits for it.
void GlBackend::ReleaseStreamFence(bool wait, StreamSet& set) {
  if (set.copied) {
    set.copied = false;
    set.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  }
  if (!set.fence) return;
  GLsync sync = static_cast<GLsync>(set.fence);
  GLenum state = glClientWaitSync(sync, wait ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
  while (wait && state == GL_TIMEOUT_EXPIRED) state = glClientWaitSync(sync, 0, 1000000000);
  if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED && state != GL_WAIT_FAILED) return;
  glDeleteSync(sync);
  set.fence = nullptr;
}

void GlBackend::ReleaseStreamed(StreamedTexture& t) {
  for (StreamSet& set : t.sets) {
    if (set.fence) glDeleteSync(static_cast<GLsync>(set.fence));
    set.fence = nullptr;
    set.copied = false;
    glDeleteTextures(3, set.planes);
    for (unsigned& p : set.planes) p = 0;
  }
  for (int i = 0; i < 3; ++i) t.planeW[i] = t.planeH[i] = 0;
  if (t.buffer) glDeleteBuffers(1, &t.buffer);  // unmapped with it
  t.buffer = 0;
  t.mapped = nullptr;
  t.setBytes = 0;
  t.staging.clear();
  if (t.fb) {
    if (mBoundFbo == t.fb) BindFramebuffer(0);
    glDeleteFramebuffers(1, &t.fb);
  }
  t.fb = 0;
}

// Two sets of setBytes each: in a buffer mapped for good where the driver has
// buffer storage, else (unless mappedOnly) in memory. Made anew when the size changes.
bool GlBackend::PrepareStreamBuffer(StreamedTexture& t, size_t setBytes, bool mappedOnly) {
  if (t.setBytes == setBytes && (t.mapped || !mappedOnly)) return true;
  for (StreamSet& set : t.sets) ReleaseStreamFence(true, set);  // the copies from the old buffer are done
  if (t.buffer) glDeleteBuffers(1, &t.buffer);
  t.buffer = 0;
  t.mapped = nullptr;
  t.staging.clear();
  t.setBytes = setBytes;
  if (mStreamPersistentAllowed) {
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(2 * setBytes);
    glGenBuffers(1, &t.buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, t.buffer);
    glBufferStorage(GL_PIXEL_UNPACK_BUFFER, bytes, nullptr, flags);
    t.mapped = static_cast<uint8_t*>(glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, bytes, flags));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    if (!t.mapped) {
      glDeleteBuffers(1, &t.buffer);
      t.buffer = 0;
    }
  }
  if (t.mapped) return true;
  if (mappedOnly) {
    t.setBytes = 0;
    return false;
  }
  t.staging.resize(setBytes);
  return true;
}

// The framebuffer over the target, and plane textures of the given sizes in
// each set (made anew when the sizes change), with their buffer.
bool GlBackend::PreparePlanes(StreamedTexture& t, GpuTexture target, const int (&w)[3], const int (&h)[3]) {
  if (!t.fb) {
    t.fb = CreateFramebuffer(target, w[0], h[0], false);
    if (!t.fb) return false;
  }
  if (!t.sets[0].planes[0] || !std::equal(w, w + 3, t.planeW) || !std::equal(h, h + 3, t.planeH)) {
    glActiveTexture(GL_TEXTURE2);
    for (StreamSet& set : t.sets) {
      ReleaseStreamFence(true, set);
      glDeleteTextures(3, set.planes);
      glGenTextures(3, set.planes);
      for (int i = 0; i < 3; ++i) {
        glBindTexture(GL_TEXTURE_2D, set.planes[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8UI, w[i], h[i], 0, GL_RED_INTEGER, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
  }
  // Rows of 8-bit values are read 4 bytes aligned (the unpack alignment).
  size_t bytes = 0;
  for (int i = 0; i < 3; ++i) {
    t.planeW[i] = w[i];
    t.planeH[i] = h[i];
    t.offset[i] = bytes;
    bytes += static_cast<size_t>((w[i] + 3) & ~3) * h[i];
  }
  return PrepareStreamBuffer(t, bytes, false);
}

int GlBackend::NextStreamSet(StreamedTexture& t) {
  const int s = t.next;
  t.next ^= 1;
  ReleaseStreamFence(true, t.sets[s]);
  return s;
}

uint32_t* GlBackend::MapTextureWrite(GpuTexture tex, int w, int h) {
  if (!tex || w <= 0 || h <= 0) return nullptr;
  StreamedTexture& t = mStreamed[tex];
  if (!PrepareStreamBuffer(t, static_cast<size_t>(w) * h * 4, true)) {
    ReleaseStreamed(t);
    mStreamed.erase(tex);
    return nullptr;
  }
  t.writeW = w;
  t.writeH = h;
  return reinterpret_cast<uint32_t*>(t.mapped + static_cast<size_t>(NextStreamSet(t)) * t.setBytes);
}

void GlBackend::UnmapTextureWrite(GpuTexture tex) {
  auto it = mStreamed.find(tex);
  if (it == mStreamed.end() || !it->second.writeW) return;
  StreamedTexture& t = it->second;
  const int s = t.next ^ 1;  // the set MapTextureWrite gave
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, t.buffer);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.writeW, t.writeH, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                  reinterpret_cast<const void*>(static_cast<size_t>(s) * t.setBytes));
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  t.sets[s].copied = true;  // fenced at the present (see StreamSet)
  if (mMipmapped.count(tex)) glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  t.writeW = t.writeH = 0;
}

bool GlBackend::ConvertVideoPicture(GpuTexture target, const luxVideoPicture& p) {
  const int program = kVideoProgram + (p.key ? 1 : 0) + (p.softEdges ? 2 : 0) + (p.alphaOffset > 0 ? 4 : 0);
  if (!target || p.width <= 0 || p.height <= 0 || p.alphaOffset < 0 || p.chromaShiftX < 0 || p.chromaShiftX > 1 ||
      p.chromaShiftY < 0 || p.chromaShiftY > 1 || p.x < 0 || p.y < 0 || !p.planes[0] || !p.planes[1] || !p.planes[2])
    return false;
  // The parts of the planes the picture reads: its luma from the start of its
  // first chroma sample, and the chroma samples under it.
  const int phaseX = p.x & p.chromaShiftX, phaseY = p.y & p.chromaShiftY;
  const int inW = p.width + p.alphaOffset;
  const int x0[3] = {p.x - phaseX, p.x >> p.chromaShiftX, p.x >> p.chromaShiftX};
  const int y0[3] = {p.y - phaseY, p.y >> p.chromaShiftY, p.y >> p.chromaShiftY};
  int w[3] = {inW + phaseX, 0, 0}, h[3] = {p.height + phaseY, 0, 0};
  w[1] = w[2] = ((p.x + inW - 1) >> p.chromaShiftX) - x0[1] + 1;
  h[1] = h[2] = ((p.y + p.height - 1) >> p.chromaShiftY) - y0[1] + 1;
  if (w[0] > mMaxTextureSize || h[0] > mMaxTextureSize) return false;
  if (!mConvertsVideo || !UseProgram(program)) return false;
  StreamedTexture& v = mStreamed[target];
  if (!PreparePlanes(v, target, w, h)) {
    ReleaseStreamed(v);
    mStreamed.erase(target);
    return false;
  }

  // The planes into the set used least recently (its last conversion is done).
  const int s = NextStreamSet(v);
  StreamSet& set = v.sets[s];
  uint8_t* base = v.mapped ? v.mapped + s * v.setBytes : v.staging.data();
  for (int i = 0; i < 3; ++i) {
    const size_t pitch = static_cast<size_t>((w[i] + 3) & ~3);
    for (int r = 0; r < h[i]; ++r)
      std::memcpy(base + v.offset[i] + r * pitch, p.planes[i] + static_cast<long>(y0[i] + r) * p.strides[i] + x0[i],
                  static_cast<size_t>(w[i]));
  }
  glActiveTexture(GL_TEXTURE2);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (v.mapped) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, v.buffer);
  for (int i = 0; i < 3; ++i) {
    glBindTexture(GL_TEXTURE_2D, set.planes[i]);
    // From the buffer (an offset into it), which a threaded driver takes without
    // catching up; else from memory.
    const uint8_t* from =
        v.mapped ? reinterpret_cast<const uint8_t*>(s * v.setBytes + v.offset[i]) : v.staging.data() + v.offset[i];
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w[i], h[i], GL_RED_INTEGER, GL_UNSIGNED_BYTE, from);
  }
  if (v.mapped) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  for (int i = 0; i < 3; ++i) {
    glActiveTexture(GL_TEXTURE3 + i);
    glBindTexture(GL_TEXTURE_2D, set.planes[i]);
  }
  glActiveTexture(GL_TEXTURE0);

  // One fragment per pixel of the target's picture, written as it comes (no
  // blending); every state changed is put back.
  const VideoUniforms& u = mVideoUniforms[program - kVideoProgram];
  glUniform2i(u.phase, phaseX, phaseY);
  glUniform2i(u.shift, p.chromaShiftX, p.chromaShiftY);
  glUniform2i(u.size, p.width, p.height);
  glUniform1i(u.alphaOffset, p.alphaOffset);
  glUniform4i(u.key, std::min(std::max(p.keyChannel, 0), 2), p.keyLow, p.keyBoost, p.keyHigh);
  glUniform2i(u.soft, p.softX, p.softY);
  const GpuFramebuffer bound = mScreenBound ? 0 : mBoundFbo;
  BindFramebuffer(v.fb);
  glViewport(0, 0, p.width, p.height);
  glScissor(0, 0, p.width, p.height);
  glDisable(GL_BLEND);
  if (mDepthTest) glDisable(GL_DEPTH_TEST);
  if (mStencilTest) glDisable(GL_STENCIL_TEST);
  luxQuadVertex quad[4];
  WholeViewportQuad(quad, 0xFFFFFFFFu);
  glDrawElementsBaseVertex(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, Stream(quad, 4));
  if (v.mapped) set.copied = true;  // fenced at the present (see StreamSet)
  if (mStencilTest) glEnable(GL_STENCIL_TEST);
  if (mDepthTest) glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  BindFramebuffer(bound);
  ApplyViewport();
  return true;
}

}  // namespace lux::gpu
