// The floor of the hidden-object scene row (bench/speed/rows_scene.py): the quads
// of the engine's scene drawn with raw OpenGL, from a scene file the benchmark
// writes together with the engine's game folder (the same pictures, places and
// sizes). Pictures are PNG files (SDL_image); the movie is decoded with libtheora
// (TheoraFloor.h) on the main thread and its three planes go to textures that a shader converts;
// particles are stepped by a plain loop; texts are laid out from the font's text
// description. Consecutive quads of one texture and blend are one draw.
//
// The scene file, one item per line in drawing order ('#' starts a comment):
//   screen W H WINDOW_W WINDOW_H   a logical screen of W x H shown scaled and
//                                  centred in a full-screen window of that size
//                                  (drawn at that size, or with --canvas into a
//                                  W x H texture scaled into the window once)
//   texture NAME FILE              a picture
//   quad NAME CX CY W H ANGLE COLOUR BLEND
//                                  the whole picture NAME centred at (CX, CY),
//                                  W x H, turned ANGLE degrees, its colour times
//                                  COLOUR (0xAARRGGBB), BLEND "alpha" or "add"
//   particles NAME FILE X Y        a particle system (FILE: the 128-byte record of
//                                  the engine's particle files) emitting at (X, Y),
//                                  each particle the picture NAME, added
//   video FILE CX CY               a Theora movie, looping, at its own size
//   text NAME FONT X Y SCALE COLOUR TEXT...
//                                  TEXT in the font FONT (a text font description
//                                  whose page is the picture NAME), its left end
//                                  at X, its middle at Y
#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/floor/FloorGl.h"
#include "bench/floor/TheoraFloor.h"

namespace floorgl {

namespace {

constexpr float kStep = 1.0f / 60.0f;  // seconds per frame, fixed (the runner's step)
constexpr int kMaxParticles = 500;     // per system, as the engine's

struct Picture {
  GLuint tex = 0;
  int w = 0, h = 0;
};

enum class Blend { kAlpha, kAdd };

struct Quad {
  const Picture* picture;
  float cx, cy, w, h, angle;  // angle in radians
  uint32_t colour;
  Blend blend;
};

// A quad's four corners: centred at (cx, cy), w x h, turned by angle, its texture
// coordinates u0..u1, v0..v1.
void WriteQuad(Vertex* v, float cx, float cy, float w, float h, float angle, uint32_t colour, float u0 = 0,
               float v0 = 0, float u1 = 1, float v1 = 1) {
  const float c = std::cos(angle), s = std::sin(angle), hw = w / 2, hh = h / 2;
  const float dx[4] = {-hw, hw, hw, -hw}, dy[4] = {-hh, -hh, hh, hh};
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int i = 0; i < 4; ++i) v[i] = {cx + dx[i] * c - dy[i] * s, cy + dx[i] * s + dy[i] * c, colour, us[i], vs[i]};
}

uint32_t Pack(float r, float g, float b, float a) {
  auto byte = [](float x) { return static_cast<uint32_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// A particle system as a plain loop: the record's emission, lifetimes, direction
// and spread, speed, gravity, radial and tangential acceleration, size and colour
// from start to end.
class Particles {
 public:
  bool Load(const std::string& file, const Picture* picture, float x, float y) {
    std::ifstream in(file, std::ios::binary);
    unsigned char r[128];
    if (!in.read(reinterpret_cast<char*>(r), sizeof r)) return false;
    auto f = [&](int at) {
      float v;
      std::memcpy(&v, r + at, 4);
      return v;
    };
    int32_t emission;
    std::memcpy(&emission, r + 4, 4);
    mEmission = static_cast<float>(emission);
    mLifeMin = f(12), mLifeMax = f(16), mDirection = f(20), mSpread = f(24);
    mSpeedMin = f(32), mSpeedMax = f(36), mGravityMin = f(40), mGravityMax = f(44);
    mRadialMin = f(48), mRadialMax = f(52), mTangentialMin = f(56), mTangentialMax = f(60);
    mSizeStart = f(64), mSizeEnd = f(68);
    for (int i = 0; i < 4; ++i) mStart[i] = f(88 + 4 * i), mEnd[i] = f(104 + 4 * i);
    mPicture = picture;
    mX = x;
    mY = y;
    return true;
  }
  void Step(float dt) {
    for (size_t i = 0; i < mLive.size();) {
      P& p = mLive[i];
      p.age += dt;
      if (p.age >= p.life) {
        p = mLive.back();
        mLive.pop_back();
        continue;
      }
      float ux = p.x - mX, uy = p.y - mY;
      const float len = std::sqrt(ux * ux + uy * uy);
      if (len > 0) ux /= len, uy /= len;
      p.vx += (ux * p.radial - uy * p.tangential) * dt;
      p.vy += (uy * p.radial + ux * p.tangential + p.gravity) * dt;
      p.x += p.vx * dt;
      p.y += p.vy * dt;
      ++i;
    }
    float needed = dt * mEmission + mResidue;
    const int count = static_cast<int>(needed);
    mResidue = needed - static_cast<float>(count);
    for (int n = 0; n < count && mLive.size() < static_cast<size_t>(kMaxParticles); ++n) {
      P p;
      p.life = R(mLifeMin, mLifeMax);
      p.x = mX + R(-2, 2);
      p.y = mY + R(-2, 2);
      const float angle = R(0, mSpread) + mDirection - 1.5707964f - mSpread * 0.5f, speed = R(mSpeedMin, mSpeedMax);
      p.vx = std::cos(angle) * speed;
      p.vy = std::sin(angle) * speed;
      p.gravity = R(mGravityMin, mGravityMax);
      p.radial = R(mRadialMin, mRadialMax);
      p.tangential = R(mTangentialMin, mTangentialMax);
      if (p.life > 0) mLive.push_back(p);
    }
  }
  int Count() const { return static_cast<int>(mLive.size()); }
  // The particles' quads.
  void Write(Vertex* v) const {
    for (const P& p : mLive) {
      const float t = p.age / p.life, size = mSizeStart + (mSizeEnd - mSizeStart) * t;
      float c[4];
      for (int i = 0; i < 4; ++i) c[i] = mStart[i] < 0 ? 1.0f : mStart[i] + (mEnd[i] - mStart[i]) * t;
      WriteQuad(v, p.x, p.y, mPicture->w * size, mPicture->h * size, 0, Pack(c[0], c[1], c[2], c[3]));
      v += 4;
    }
  }
  const Picture* picture() const { return mPicture; }

 private:
  struct P {
    float x, y, vx, vy, age = 0, life, gravity, radial, tangential;
  };
  float R(float a, float b) { return a + (b - a) * mUniform(mRandom); }
  std::vector<P> mLive;
  const Picture* mPicture = nullptr;
  float mX = 0, mY = 0, mResidue = 0, mEmission = 0;
  float mLifeMin = 0, mLifeMax = 0, mDirection = 0, mSpread = 0, mSpeedMin = 0, mSpeedMax = 0;
  float mGravityMin = 0, mGravityMax = 0, mRadialMin = 0, mRadialMax = 0, mTangentialMin = 0, mTangentialMax = 0;
  float mSizeStart = 1, mSizeEnd = 1, mStart[4] = {}, mEnd[4] = {};
  std::mt19937 mRandom{7};
  std::uniform_real_distribution<float> mUniform{0.0f, 1.0f};
};

// A Theora movie read into memory and decoded frame by frame on this thread,
// from its start again at its end; the frame's three planes are textures.
class Movie {
 public:
  bool Open(const std::string& file) {
    mMovie = std::make_unique<TheoraMovie>(file);
    if (!mMovie->Ok() || !mMovie->Next(mFrame)) return false;
    mFps = mMovie->Fps();
    glGenTextures(3, mPlanes);
    return Upload();
  }
  // Advances the movie's clock by dt; a new frame is decoded and uploaded when due.
  bool Advance(float dt) {
    mClock += dt;
    bool fresh = false;
    while (mClock >= mShown + 1.0f / mFps) {
      mShown += 1.0f / mFps;
      if (!mMovie->Next(mFrame)) return false;
      fresh = true;
    }
    return !fresh || Upload();
  }
  void Bind() const {
    for (int i = 0; i < 3; ++i) {
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(GL_TEXTURE_2D, mPlanes[i]);
    }
    glActiveTexture(GL_TEXTURE0);
  }
  int Width() const { return static_cast<int>(mMovie->Info().pic_width); }
  int Height() const { return static_cast<int>(mMovie->Info().pic_height); }

 private:
  bool Upload() {
    for (int i = 0; i < 3; ++i) {
      glBindTexture(GL_TEXTURE_2D, mPlanes[i]);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, mFrame[i].stride);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, mFrame[i].width, mFrame[i].height, 0, GL_RED, GL_UNSIGNED_BYTE,
                   mFrame[i].data);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return true;
  }

  std::unique_ptr<TheoraMovie> mMovie;
  th_ycbcr_buffer mFrame{};
  GLuint mPlanes[3] = {};
  float mFps = 25, mClock = 0, mShown = 0;
};

// The glyphs of a text font description ("char id=.. x=.. y=.. width=..").
struct Font {
  struct Glyph {
    int x = 0, y = 0, w = 0, h = 0, xoffset = 0, yoffset = 0, advance = 0;
  };
  std::map<int, Glyph> glyphs;
  int lineHeight = 0;
  bool Load(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string kind, pair;
      words >> kind;
      std::map<std::string, int> v;
      while (words >> pair) {
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) v[pair.substr(0, eq)] = std::atoi(pair.c_str() + eq + 1);
      }
      if (kind == "common") lineHeight = v["lineHeight"];
      if (kind == "char")
        glyphs[v["id"]] = {v["x"], v["y"], v["width"], v["height"], v["xoffset"], v["yoffset"], v["xadvance"]};
    }
    return !glyphs.empty();
  }
};

// A laid-out text: its glyphs' quads.
void LayOut(const Font& font, const Picture* page, const std::string& text, float x, float y, float scale,
            uint32_t colour, std::vector<Quad>& out) {
  float pen = 0;
  const float top = y - font.lineHeight * scale / 2;
  for (unsigned char c : text) {
    auto it = font.glyphs.find(c);
    if (it == font.glyphs.end()) continue;
    const Font::Glyph& g = it->second;
    if (g.w > 0 && g.h > 0)
      out.push_back({page, x + (pen + g.xoffset + g.w / 2.0f) * scale, top + (g.yoffset + g.h / 2.0f) * scale,
                     g.w * scale, g.h * scale, 0, colour, Blend::kAlpha});
    pen += g.advance;
  }
}

// One item of the drawing order.
struct Item {
  enum Kind { kQuads, kParticles, kVideo } kind;
  std::vector<Quad> quads;  // kQuads: a picture, or a text's glyphs
  Particles* particles = nullptr;
  float cx = 0, cy = 0;  // kVideo
};

// Glyph sub-rectangles of a font page: the texture coordinates of each text quad.
struct GlyphUv {
  float u0, v0, u1, v1;
};

const char* kVideoFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vTex;
uniform sampler2D uY;
uniform sampler2D uCb;
uniform sampler2D uCr;
out vec4 fragColor;
void main() {
  float y = 1.164 * (texture(uY, vTex).r - 0.0625);
  float cb = texture(uCb, vTex).r - 0.5, cr = texture(uCr, vTex).r - 0.5;
  fragColor = vec4(y + 1.596 * cr, y - 0.391 * cb - 0.813 * cr, y + 2.018 * cb, 1.0) * vColor;
})";

}  // namespace

int Scene(const Options& o, const std::string& file, int frames, int warmup) {
  std::ifstream in(file);
  if (!in) return Fail(("cannot read " + file).c_str());
  const std::string folder = file.substr(0, file.find_last_of('/') + 1);
  auto path = [&](const std::string& name) { return name.size() && name[0] == '/' ? name : folder + name; };

  int screenW = 1024, screenH = 768, windowW = 1024, windowH = 768;
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w[0] == "screen" && w.size() == 5) {
      screenW = std::stoi(w[1]), screenH = std::stoi(w[2]), windowW = std::stoi(w[3]), windowH = std::stoi(w[4]);
    } else {
      w.push_back(line);  // texts keep their spaces
      lines.push_back(w);
    }
  }

  Window window;
  if (!window.Open(windowW, windowH, true)) return Fail("no window");
  const GLuint textured = TexturedProgram(screenW, screenH);
  if (!textured) return Fail("no shader program");
  const std::string videoVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTex;
out vec4 vColor;
out vec2 vTex;
void main() {
  gl_Position = vec4(aPos.x / )" + std::to_string(screenW / 2) +
                                  R"(.0 - 1.0, 1.0 - aPos.y / )" + std::to_string(screenH / 2) + R"(.0, 0.0, 1.0);
  vColor = aColor;
  vTex = aTex;
})";
  const GLuint video = LinkProgram(videoVertex.c_str(), kVideoFragment);
  if (!video) return Fail("no video program");
  glUseProgram(video);
  glUniform1i(glGetUniformLocation(video, "uY"), 0);
  glUniform1i(glGetUniformLocation(video, "uCb"), 1);
  glUniform1i(glGetUniformLocation(video, "uCr"), 2);

  IMG_Init(IMG_INIT_PNG);
  std::map<std::string, Picture> pictures;
  std::vector<std::unique_ptr<Particles>> systems;
  std::unique_ptr<Movie> movie;
  std::vector<Item> items;
  std::map<std::string, Font> fonts;
  std::vector<std::vector<GlyphUv>> itemUvs;  // per item: its quads' texture coordinates (one: all alike)
  for (const auto& w : lines) {
    const std::string& kind = w[0];
    if (kind == "texture" && w.size() >= 3) {
      SDL_Surface* s = IMG_Load(path(w[2]).c_str());
      if (!s) return Fail(("cannot load " + w[2]).c_str());
      SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(s);
      if (!argb) return Fail("cannot convert a picture");
      std::vector<uint32_t> px(static_cast<size_t>(argb->w) * argb->h);
      for (int y = 0; y < argb->h; ++y)
        std::memcpy(&px[static_cast<size_t>(y) * argb->w], static_cast<char*>(argb->pixels) + y * argb->pitch,
                    static_cast<size_t>(argb->w) * 4);
      pictures[w[1]] = {MakeTexture(argb->w, argb->h, px.data()), argb->w, argb->h};
      SDL_FreeSurface(argb);
    } else if (kind == "quad" && w.size() >= 10) {
      const Picture* p = &pictures.at(w[1]);
      Item item{Item::kQuads, {}, nullptr, 0, 0};
      item.quads.push_back({p, std::stof(w[2]), std::stof(w[3]), std::stof(w[4]), std::stof(w[5]),
                            std::stof(w[6]) * 3.1415927f / 180.0f, static_cast<uint32_t>(std::stoul(w[7], nullptr, 16)),
                            w[8] == "add" ? Blend::kAdd : Blend::kAlpha});
      items.push_back(item);
      itemUvs.push_back({{0, 0, 1, 1}});
    } else if (kind == "particles" && w.size() >= 6) {
      systems.push_back(std::make_unique<Particles>());
      if (!systems.back()->Load(path(w[2]), &pictures.at(w[1]), std::stof(w[3]), std::stof(w[4])))
        return Fail(("cannot read " + w[2]).c_str());
      items.push_back({Item::kParticles, {}, systems.back().get(), 0, 0});
      itemUvs.push_back({});
    } else if (kind == "video" && w.size() >= 5) {
      movie = std::make_unique<Movie>();
      if (!movie->Open(path(w[1]))) return Fail(("cannot play " + w[1]).c_str());
      items.push_back({Item::kVideo, {}, nullptr, std::stof(w[2]), std::stof(w[3])});
      itemUvs.push_back({});
    } else if (kind == "text" && w.size() >= 9) {
      const Picture* page = &pictures.at(w[1]);
      Font& font = fonts[w[2]];
      if (font.glyphs.empty() && !font.Load(path(w[2]))) return Fail(("cannot read " + w[2]).c_str());
      // The text: what follows the seventh word on the line.
      std::istringstream words(w.back());
      std::string skip, text;
      for (int i = 0; i < 7; ++i) words >> skip;
      std::getline(words, text);
      text.erase(0, text.find_first_not_of(' '));
      Item item{Item::kQuads, {}, nullptr, 0, 0};
      LayOut(font, page, text, std::stof(w[3]), std::stof(w[4]), std::stof(w[5]),
             static_cast<uint32_t>(std::stoul(w[6], nullptr, 16)), item.quads);
      std::vector<GlyphUv> glyphUvs;
      for (unsigned char c : text) {
        auto it = font.glyphs.find(c);
        if (it == font.glyphs.end() || it->second.w <= 0 || it->second.h <= 0) continue;
        const Font::Glyph& g = it->second;
        glyphUvs.push_back({static_cast<float>(g.x) / page->w, static_cast<float>(g.y) / page->h,
                            static_cast<float>(g.x + g.w) / page->w, static_cast<float>(g.y + g.h) / page->h});
      }
      items.push_back(item);
      itemUvs.push_back(glyphUvs);
    } else {
      return Fail(("a line the scene file does not know: " + w.back()).c_str());
    }
  }

  int maxQuads = 2;  // the video's, and the canvas's (--canvas)
  for (const Item& item : items) maxQuads += static_cast<int>(item.quads.size());
  maxQuads += static_cast<int>(systems.size()) * kMaxParticles;
  QuadStream stream(o.buffer, maxQuads);
  if (!stream.Ok()) return Fail("no buffer storage");
  glEnable(GL_BLEND);
  glClearColor(0, 0, 0, 1);
  // The logical screen scaled to fit the window, centred.
  const float scale = std::min(static_cast<float>(windowW) / screenW, static_cast<float>(windowH) / screenH);
  const int vw = static_cast<int>(screenW * scale), vh = static_cast<int>(screenH * scale);
  auto fitViewport = [&] { glViewport((windowW - vw) / 2, (windowH - vh) / 2, vw, vh); };
  fitViewport();
  // --canvas: the scene is drawn at the logical size into a texture, which the
  // frame's last quad scales into the window (its rows upside down: row 0 of a
  // texture drawn into is the bottom).
  GLuint canvas = 0, canvasFb = 0;
  Picture canvasPicture;
  if (o.canvas) {
    canvas = MakeTexture(screenW, screenH, nullptr);
    glGenFramebuffers(1, &canvasFb);
    glBindFramebuffer(GL_FRAMEBUFFER, canvasFb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, canvas, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return Fail("no canvas");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    canvasPicture = {canvas, screenW, screenH};
  }

  // The frame's quads are handed over in about o.parts parts, the first one
  // o.firstShare times smaller.
  const int partQuads = std::max(1, maxQuads / o.parts);
  const int firstPartQuads = std::max(1, partQuads / o.firstShare);
  // A run of quads of one program, picture and blend: written here, then drawn as one.
  std::vector<Vertex> scratch;
  scratch.reserve(static_cast<size_t>(maxQuads) * 4);
  int runCount = 0;
  const Picture* runPicture = nullptr;
  return RunFrames(
      o, window.window, frames, warmup,
      [&] {
        for (auto& s : systems) s->Step(kStep);
        if (movie) movie->Advance(kStep);
      },
      [&] {
        stream.BeginFrame();
        if (o.canvas) {
          glBindFramebuffer(GL_FRAMEBUFFER, canvasFb);
          glViewport(0, 0, screenW, screenH);
        }
        glClear(GL_COLOR_BUFFER_BIT);
        GLuint program = 0, tex = 0;
        Blend blend = Blend::kAlpha;
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        int sinceFlush = 0, flushAt = firstPartQuads;
        runCount = 0;
        runPicture = nullptr;
        scratch.clear();
        auto flushRun = [&] {
          if (!runCount) return true;
          Vertex* v = stream.Write(runCount);
          if (!v) return false;
          std::memcpy(v, scratch.data(), scratch.size() * sizeof(Vertex));
          stream.Draw();
          sinceFlush += runCount;
          if (o.parts > 1 && sinceFlush >= flushAt) {
            glFlush();
            sinceFlush = 0;
            flushAt = partQuads;
          }
          scratch.clear();
          runCount = 0;
          return true;
        };
        auto use = [&](GLuint p, const Picture* picture, Blend b) {
          if (p == program && picture == runPicture && b == blend) return true;
          if (!flushRun()) return false;
          if (p != program) glUseProgram(program = p);
          if (picture && picture->tex != tex) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, tex = picture->tex);
          }
          if (b != blend) glBlendFunc(GL_SRC_ALPHA, (blend = b) == Blend::kAdd ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
          runPicture = picture;
          return true;
        };
        for (size_t i = 0; i < items.size(); ++i) {
          const Item& item = items[i];
          if (item.kind == Item::kQuads) {
            for (size_t q = 0; q < item.quads.size(); ++q) {
              const Quad& quad = item.quads[q];
              if (!use(textured, quad.picture, quad.blend)) return false;
              const GlyphUv& uv = itemUvs[i][std::min(q, itemUvs[i].size() - 1)];
              scratch.resize(scratch.size() + 4);
              WriteQuad(&scratch[scratch.size() - 4], quad.cx, quad.cy, quad.w, quad.h, quad.angle, quad.colour, uv.u0,
                        uv.v0, uv.u1, uv.v1);
              ++runCount;
            }
          } else if (item.kind == Item::kParticles) {
            if (!use(textured, item.particles->picture(), Blend::kAdd)) return false;
            const int n = item.particles->Count();
            scratch.resize(scratch.size() + static_cast<size_t>(n) * 4);
            item.particles->Write(&scratch[scratch.size() - static_cast<size_t>(n) * 4]);
            runCount += n;
          } else {
            if (!use(video, nullptr, Blend::kAlpha)) return false;
            movie->Bind();
            tex = 0;
            scratch.resize(scratch.size() + 4);
            WriteQuad(&scratch[scratch.size() - 4], item.cx, item.cy, static_cast<float>(movie->Width()),
                      static_cast<float>(movie->Height()), 0, 0xFFFFFFFFu);
            ++runCount;
            if (!flushRun()) return false;
            runPicture = nullptr;
          }
        }
        if (!flushRun()) return false;
        if (o.canvas) {
          glBindFramebuffer(GL_FRAMEBUFFER, 0);
          glViewport(0, 0, windowW, windowH);
          glClear(GL_COLOR_BUFFER_BIT);
          fitViewport();
          glDisable(GL_BLEND);
          if (!use(textured, &canvasPicture, Blend::kAlpha)) return false;
          scratch.resize(4);
          WriteQuad(scratch.data(), screenW / 2.0f, screenH / 2.0f, static_cast<float>(screenW),
                    static_cast<float>(screenH), 0, 0xFFFFFFFFu, 0, 1, 1, 0);
          runCount = 1;
          if (!flushRun()) return false;
          glEnable(GL_BLEND);
        }
        stream.EndFrame();
        return true;
      });
}

}  // namespace floorgl
