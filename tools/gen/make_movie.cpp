// Writes small Ogg Theora files for the sample game and the tests, from
// patterns drawn straight into Y'CbCr planes, so that nothing is downloaded.
//
//   lumaris-make-movie OUT.ogv [options]     (--help: the usage)
//     --size WxH        picture size (default 64x48)
//     --frames N        number of frames (default 10)
//     --fps N[/D]       frames per second, a whole number or a fraction such as
//                       30000/1001 (default 25)
//     --format F        420, 422 or 444 (default 420)
//     --pattern P       frames: each frame one flat grey, luma 16 + 16 * n (mod 224)
//                       green: a flat pure-green picture
//                       alpha: the left half grey by frame, the right half a
//                              horizontal brightness ramp (an alpha picture)
//                       intro: a sea at dusk with a rising moon (the sample's intro)
//                       detail: a textured scene like filmed footage (grain, moving
//                               waves and a drifting shape): the benchmark's movie
//                       testcard: flat colour bars over a grey ramp, a white box
//                                 sliding across (an easy movie to decode)
//                       orb: a golden orb on the left, its pulsing round glow as the
//                            alpha picture on the right
//     --serial S        the Theora stream's serial number (default 1000)
//     --second S        a second Theora stream (serial S, pattern green) after the first
//     --vorbis S        a Vorbis stream (serial S, silence) beside the video
#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
  std::string out;
  int width = 64, height = 48, frames = 10, fps = 25, fpsDenominator = 1;
  th_pixel_fmt format = TH_PF_420;
  std::string pattern = "frames";
  int serial = 1000, second = -1, vorbis = -1;
};

void WritePage(std::FILE* f, const ogg_page& p) {
  std::fwrite(p.header, 1, static_cast<size_t>(p.header_len), f);
  std::fwrite(p.body, 1, static_cast<size_t>(p.body_len), f);
}

// One Theora stream being written.
struct TheoraOut {
  th_enc_ctx* enc = nullptr;
  ogg_stream_state os;
  th_info info;
  std::string pattern;
  int chromaW = 0, chromaH = 0;
  std::vector<unsigned char> y, cb, cr;
};

void Fill(TheoraOut& t, int frame, int frames) {
  const int w = static_cast<int>(t.info.frame_width), h = static_cast<int>(t.info.frame_height);
  const int pw = static_cast<int>(t.info.pic_width), ph = static_cast<int>(t.info.pic_height);
  auto setChroma = [&](int cx, int cy, int vb, int vr) {
    t.cb[static_cast<size_t>(cy) * t.chromaW + cx] = static_cast<unsigned char>(vb);
    t.cr[static_cast<size_t>(cy) * t.chromaW + cx] = static_cast<unsigned char>(vr);
  };
  const int sx = w / t.chromaW, sy = h / t.chromaH;
  for (int yy = 0; yy < h; ++yy) {
    for (int xx = 0; xx < w; ++xx) {
      int Y = 16, Cb = 128, Cr = 128;
      if (t.pattern == "frames") {
        Y = 16 + (16 * frame) % 224;
      } else if (t.pattern == "green") {
        Y = 145, Cb = 54, Cr = 34;
      } else if (t.pattern == "alpha") {
        if (xx < pw / 2) {
          Y = 16 + (16 * frame) % 224;
        } else {
          Y = 16 + (219 * (xx - pw / 2)) / std::max(1, pw / 2 - 1);
        }
      } else if (t.pattern == "detail") {
        unsigned hsh = static_cast<unsigned>(xx * 73856093u ^ yy * 19349663u ^ frame * 83492791u);
        hsh ^= hsh >> 13;
        hsh *= 0x5bd1e995u;
        const int grain = static_cast<int>((hsh >> 24) % 24) - 12;
        const double wave = std::sin(xx * 0.045 + frame * 0.2) * std::cos(yy * 0.03 - frame * 0.15);
        Y = 110 + static_cast<int>(70 * wave) + grain;
        Cb = 128 + static_cast<int>(30 * std::sin(yy * 0.01 + frame * 0.05));
        Cr = 128 + static_cast<int>(30 * std::cos(xx * 0.008 - frame * 0.07));
        const double d = std::hypot(xx - (pw * 0.2 + frame * 6), yy - ph * 0.5);
        if (d < ph * 0.15) Y = 200 + grain, Cb = 100, Cr = 160;
        Y = std::max(16, std::min(235, Y));
      } else if (t.pattern == "testcard") {
        // Flat colour bars over a grey ramp, a white box sliding across the bars:
        // little changes from one frame to the next.
        static const int kBars[8][3] = {{180, 128, 128}, {168, 44, 136}, {145, 147, 44}, {133, 63, 52},
                                        {63, 193, 204},  {51, 109, 212}, {28, 212, 120}, {16, 128, 128}};
        if (yy < ph * 3 / 4) {
          const int* bar = kBars[std::min(7, xx * 8 / std::max(1, pw))];
          Y = bar[0], Cb = bar[1], Cr = bar[2];
        } else {
          Y = 16 + (219 * xx) / std::max(1, pw - 1);
        }
        const int box = ph / 6, bx = (frame * 8) % std::max(1, pw - box), by = ph / 3;
        if (xx >= bx && xx < bx + box && yy >= by && yy < by + box) Y = 235, Cb = 128, Cr = 128;
      } else if (t.pattern == "orb") {
        const int half = pw / 2;
        const int lx = xx < half ? xx : xx - half;
        const double pulse = 0.75 + 0.25 * std::sin(frame * 2 * 3.14159265 / std::max(1, frames));
        const double d = std::hypot(lx - half / 2.0, yy - ph / 2.0) / (std::min(half, ph) / 2.0);
        if (xx < half) {
          Y = 200 - static_cast<int>(60 * std::min(1.0, d)), Cb = 80, Cr = 170;
        } else {
          const double a = std::max(0.0, 1.0 - d / pulse);
          Y = 16 + static_cast<int>(219 * std::min(1.0, a * 1.4));
        }
      } else if (t.pattern == "intro") {
        // Sky to sea: dusk blues, a moon rising and the horizon shimmering.
        const double fy = static_cast<double>(yy) / std::max(1, ph - 1);
        const double horizon = 0.62;
        if (fy < horizon) {
          Y = 40 + static_cast<int>(60 * fy);
          Cb = 150 + static_cast<int>(20 * (1 - fy));
          Cr = 120 + static_cast<int>(25 * fy);
        } else {
          const double wave = std::sin(xx * 0.15 + frame * 0.5 + yy * 0.3);
          Y = 50 + static_cast<int>(20 * wave);
          Cb = 160;
          Cr = 110;
        }
        const double t01 = static_cast<double>(frame) / std::max(1, frames - 1);
        const double mx = pw * 0.7, my = ph * (0.55 - 0.35 * t01), r = ph * 0.09;
        const double d = std::hypot(xx - mx, yy - my);
        if (d < r)
          Y = 230, Cb = 120, Cr = 135;
        else if (d < r * 1.8)
          Y = std::min(235, Y + static_cast<int>(60 * (1.8 - d / r)));
      }
      t.y[static_cast<size_t>(yy) * w + xx] = static_cast<unsigned char>(Y);
      if (xx % sx == 0 && yy % sy == 0) setChroma(xx / sx, yy / sy, Cb, Cr);
    }
  }
}

bool StartTheora(TheoraOut& t, const Options& o, int serial, const std::string& pattern, std::FILE* f) {
  th_info_init(&t.info);
  t.info.frame_width = static_cast<ogg_uint32_t>((o.width + 15) & ~15);
  t.info.frame_height = static_cast<ogg_uint32_t>((o.height + 15) & ~15);
  t.info.pic_width = static_cast<ogg_uint32_t>(o.width);
  t.info.pic_height = static_cast<ogg_uint32_t>(o.height);
  t.info.pic_x = 0;
  t.info.pic_y = 0;
  t.info.colorspace = TH_CS_UNSPECIFIED;
  t.info.pixel_fmt = o.format;
  t.info.target_bitrate = 0;
  t.info.quality = 48;
  t.info.fps_numerator = static_cast<ogg_uint32_t>(o.fps);
  t.info.fps_denominator = static_cast<ogg_uint32_t>(o.fpsDenominator);
  t.info.aspect_numerator = 1;
  t.info.aspect_denominator = 1;
  t.info.keyframe_granule_shift = 6;
  t.enc = th_encode_alloc(&t.info);
  if (!t.enc) return false;
  t.pattern = pattern;
  const int w = static_cast<int>(t.info.frame_width), h = static_cast<int>(t.info.frame_height);
  t.chromaW = o.format == TH_PF_444 ? w : w / 2;
  t.chromaH = o.format == TH_PF_420 ? h / 2 : h;
  t.y.assign(static_cast<size_t>(w) * h, 16);
  t.cb.assign(static_cast<size_t>(t.chromaW) * t.chromaH, 128);
  t.cr.assign(static_cast<size_t>(t.chromaW) * t.chromaH, 128);
  ogg_stream_init(&t.os, serial);
  th_comment tc;
  th_comment_init(&tc);
  ogg_packet p;
  // The first header alone on the first page (the stream's beginning).
  if (th_encode_flushheader(t.enc, &tc, &p) <= 0) return false;
  ogg_stream_packetin(&t.os, &p);
  ogg_page page;
  while (ogg_stream_flush(&t.os, &page)) WritePage(f, page);
  th_comment_clear(&tc);
  return true;
}

void FinishTheoraHeaders(TheoraOut& t, std::FILE* f) {
  th_comment tc;
  th_comment_init(&tc);
  ogg_packet p;
  while (th_encode_flushheader(t.enc, &tc, &p) > 0) ogg_stream_packetin(&t.os, &p);
  ogg_page page;
  while (ogg_stream_flush(&t.os, &page)) WritePage(f, page);
  th_comment_clear(&tc);
}

void EncodeFrame(TheoraOut& t, int n, int frames, std::FILE* f) {
  Fill(t, n, frames);
  th_ycbcr_buffer buf;
  const int w = static_cast<int>(t.info.frame_width), h = static_cast<int>(t.info.frame_height);
  buf[0] = {w, h, w, t.y.data()};
  buf[1] = {t.chromaW, t.chromaH, t.chromaW, t.cb.data()};
  buf[2] = {t.chromaW, t.chromaH, t.chromaW, t.cr.data()};
  th_encode_ycbcr_in(t.enc, buf);
  ogg_packet p;
  while (th_encode_packetout(t.enc, n == frames - 1, &p) > 0) ogg_stream_packetin(&t.os, &p);
  ogg_page page;
  while (ogg_stream_pageout(&t.os, &page)) WritePage(f, page);
  if (n == frames - 1)
    while (ogg_stream_flush(&t.os, &page)) WritePage(f, page);
}

const char kUsage[] =
    "usage: lumaris-make-movie OUT.ogv [--size WxH] [--frames N] [--fps N[/D]] [--format 420|422|444]\n"
    "       [--pattern frames|green|alpha|intro|detail|testcard|orb] [--serial S] [--second S] [--vorbis S]\n"
    "       lumaris-make-movie --help\n"
    "Writes a small Ogg Theora movie of a drawn pattern (default 64x48, 10 frames at 25 fps, 420,\n"
    "pattern frames, serial 1000); --second adds a green Theora stream, --vorbis a silent Vorbis one.\n";

// A whole decimal number, or false.
bool ReadInt(const std::string& text, int& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  out = static_cast<int>(v);
  return true;
}

// Reads the command line into `o`; on a mistake, false with the reason in `error`.
bool ParseArguments(int argc, char** argv, Options& o, std::string& error) {
  static const char* const kPatterns[] = {"frames", "green", "alpha", "intro", "detail", "testcard", "orb"};
  auto fail = [&error](const std::string& why) {
    error = why;
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string k = argv[i];
    if (k.empty() || k[0] != '-') {
      if (!o.out.empty()) return fail("one movie at a time: " + o.out + " and " + k);
      o.out = k;
      continue;
    }
    static const char* const kOptions[] = {"--size",    "--frames", "--fps",    "--format",
                                           "--pattern", "--serial", "--second", "--vorbis"};
    if (std::find(std::begin(kOptions), std::end(kOptions), k) == std::end(kOptions))
      return fail("unknown option " + k);
    if (i + 1 >= argc) return fail(k + " needs a value");
    const std::string v = argv[++i];
    bool ok = false;
    if (k == "--size") {
      char rest = 0;
      ok = std::sscanf(v.c_str(), "%dx%d%c", &o.width, &o.height, &rest) == 2 && o.width > 0 && o.height > 0;
    } else if (k == "--frames") {
      ok = ReadInt(v, o.frames) && o.frames > 0;
    } else if (k == "--fps") {
      const size_t slash = v.find('/');
      ok = ReadInt(v.substr(0, slash), o.fps) && o.fps > 0 &&
           (slash == std::string::npos || (ReadInt(v.substr(slash + 1), o.fpsDenominator) && o.fpsDenominator > 0));
    } else if (k == "--format") {
      ok = v == "420" || v == "422" || v == "444";
      o.format = v == "444" ? TH_PF_444 : v == "422" ? TH_PF_422 : TH_PF_420;
    } else if (k == "--pattern") {
      ok = std::find(std::begin(kPatterns), std::end(kPatterns), v) != std::end(kPatterns);
      o.pattern = v;
    } else if (k == "--serial") {
      ok = ReadInt(v, o.serial);
    } else if (k == "--second") {
      ok = ReadInt(v, o.second) && o.second >= 0;
    } else if (k == "--vorbis") {
      ok = ReadInt(v, o.vorbis) && o.vorbis >= 0;
    }
    if (!ok) return fail("bad value for " + k + ": " + v);
  }
  if (o.out.empty()) return fail("no movie file named");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  Options o;
  std::string error;
  if (!ParseArguments(argc, argv, o, error)) {
    std::fprintf(stderr, "lumaris-make-movie: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  std::FILE* f = std::fopen(o.out.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "lumaris-make-movie: cannot write %s: %s\n", o.out.c_str(), std::strerror(errno));
    return 1;
  }

  std::vector<std::unique_ptr<TheoraOut>> streams;
  streams.push_back(std::make_unique<TheoraOut>());
  if (!StartTheora(*streams[0], o, o.serial, o.pattern, f)) return 1;
  if (o.second >= 0) {
    streams.push_back(std::make_unique<TheoraOut>());
    if (!StartTheora(*streams[1], o, o.second, "green", f)) return 1;
  }

  // A Vorbis stream of silence beside the video.
  vorbis_info vi;
  vorbis_dsp_state vd;
  vorbis_block vb;
  ogg_stream_state vos;
  if (o.vorbis >= 0) {
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, 1, 22050, 0.1f);
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_init(&vos, o.vorbis);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    ogg_stream_packetin(&vos, &h0);
    ogg_page page;
    while (ogg_stream_flush(&vos, &page)) WritePage(f, page);
    ogg_stream_packetin(&vos, &h1);
    ogg_stream_packetin(&vos, &h2);
    while (ogg_stream_flush(&vos, &page)) WritePage(f, page);
    vorbis_comment_clear(&vc);
  }
  for (auto& t : streams) FinishTheoraHeaders(*t, f);

  for (int n = 0; n < o.frames; ++n) {
    for (auto& t : streams) EncodeFrame(*t, n, o.frames, f);
    if (o.vorbis >= 0) {
      const int samples = static_cast<int>(std::max<int64_t>(1, int64_t{22050} * o.fpsDenominator / o.fps));
      float** buffer = vorbis_analysis_buffer(&vd, samples);
      std::memset(buffer[0], 0, sizeof(float) * static_cast<size_t>(samples));
      vorbis_analysis_wrote(&vd, samples);
      if (n == o.frames - 1) vorbis_analysis_wrote(&vd, 0);
      while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        ogg_packet p;
        while (vorbis_bitrate_flushpacket(&vd, &p)) ogg_stream_packetin(&vos, &p);
      }
      ogg_page page;
      while (ogg_stream_pageout(&vos, &page)) WritePage(f, page);
      if (n == o.frames - 1)
        while (ogg_stream_flush(&vos, &page)) WritePage(f, page);
    }
  }
  for (auto& t : streams) {
    th_encode_free(t->enc);
    ogg_stream_clear(&t->os);
    th_info_clear(&t->info);
  }
  if (o.vorbis >= 0) {
    ogg_stream_clear(&vos);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_info_clear(&vi);
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
