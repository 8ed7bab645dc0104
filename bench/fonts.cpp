// Text drawing and layout on the CPU side: a screen of text (about 2,000 glyphs
// per frame) turned into glyph quads, and measuring and wrapping a long
// paragraph. Quads go to a backend that only counts them, so the figures are the
// font's own cost, without the GPU.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/resources/ResourceBackend.h"
#include "platform/text/luxFont.h"

namespace {

// Installs itself as the resource backend for its whole life. Every texture request returns the
// address of the same member, and each drawn quad is counted rather than drawn.
class CountingBackend final : public luxResourceBackend {
 public:
  // The backend is uninstalled in the destructor, so it must outlive any font made from it. Each
  // benchmark declares the backend before the font, so the font is destroyed first.
  CountingBackend() { luxResourceBackend::Install(this); }
  ~CountingBackend() override { luxResourceBackend::Install(nullptr); }
  luxTexture* LoadTexture(const char*, uint32_t, bool) override { return Token(); }
  luxTexture* LoadTextureFile(const std::string&) override { return Token(); }
  luxTexture* CreateTexture(int, int) override { return Token(); }
  void FreeTexture(luxTexture*) override {}
  // Every texture reports 512 x 512 at 4 bytes a pixel, 1,048,576 bytes, whatever pointer is
  // passed.
  int TextureWidth(luxTexture*) override { return 512; }
  int TextureHeight(luxTexture*) override { return 512; }
  int TextureByteSize(luxTexture*) override { return 512 * 512 * 4; }
  uint32_t* LockTexture(luxTexture*, bool) override { return nullptr; }
  void UnlockTexture(luxTexture*) override {}
  bool ReadResource(const std::string&, std::string&) override { return false; }
  bool FileExists(const std::string&) override { return false; }
  void WriteLog(const std::string&) override {}
  // Each quad adds its third vertex's x into sink, so its contents are read and not only counted.
  void DrawQuad(const luxQuadRecord& q) override {
    ++quads;
    sink += q.v[2].x;
  }
  // Totals for one run of a benchmark, summed over all its iterations; dividing by iterations
  // gives the per-frame figure.
  long quads = 0;
  float sink = 0;

 private:
  luxTexture* Token() { return reinterpret_cast<luxTexture*>(&token); }
  int token = 0;
};

// The sentence is exactly 80 characters, colour markup included.
const char* kSentence = "The lighthouse keeper's <color:ffcc00>brass key</color> lies under the old map. ";

// Whole sentences are appended until the size reaches chars, so the length rounds up to a multiple
// of 80: Paragraph(200) is 240 characters and Paragraph(2000) is exactly 2000. Zero gives an empty
// string.
std::string Paragraph(size_t chars) {
  std::string p;
  while (p.size() < chars) p += kSentence;
  return p;
}

void BM_DrawScreenOfText(benchmark::State& state) {
  CountingBackend backend;
  luxFont font(backend.LoadTexture("", 0, false));  // the built-in font
  // 40 lines of 80 characters with colour markup (about 2,000 glyphs), one
  // call per line as text entities draw them.
  std::vector<std::string> lines;
  // Each line starts at offset 0 to 6 of a 240-character string, and 6 + 80 never passes the end.
  // The shifting start changes where each line cuts into the markup.
  for (int i = 0; i < 40; ++i) lines.push_back(Paragraph(200).substr(size_t(i % 7), 80));
  for (auto _ : state) {
    // Line i sits at y = 10 + 18i, so the last line is at 712.
    for (size_t i = 0; i < lines.size(); ++i) font.Render(10.0f, 10.0f + 18.0f * float(i), 0, lines[i]);
  }
  state.counters["glyphs/frame"] = double(backend.quads) / double(state.iterations());
  state.SetItemsProcessed(backend.quads);
}
BENCHMARK(BM_DrawScreenOfText);

void BM_DrawJustifiedBox(benchmark::State& state) {
  CountingBackend backend;
  luxFont font(backend.LoadTexture("", 0, false));
  font.justifyWidth = 900;
  const std::string text = Paragraph(2000);
  for (auto _ : state) font.RenderFormattedInBox(0, 0, 900, 700, luxFont::AlignCenter, text);
  state.counters["glyphs/frame"] = double(backend.quads) / double(state.iterations());
  state.SetItemsProcessed(backend.quads);
}
BENCHMARK(BM_DrawJustifiedBox);

void BM_MeasureParagraph(benchmark::State& state) {
  CountingBackend backend;
  luxFont font(backend.LoadTexture("", 0, false));
  // range(0) is 2000 from Arg, so the bytes figure counts the real text size per call.
  const std::string text = Paragraph(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(font.MeasureTextUtf8(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MeasureParagraph)->Arg(2000);

void BM_WrapParagraph(benchmark::State& state) {
  CountingBackend backend;
  luxFont font(backend.LoadTexture("", 0, false));
  const std::string text = Paragraph(size_t(state.range(0)));
  // The conversion happens once before the loop, so only LayoutInBox is timed.
  const std::u16string wide = font.ToWide(text);
  for (auto _ : state) {
    float x, y;
    int breaks;
    benchmark::DoNotOptimize(font.LayoutInBox(0, 0, 600, 700, 0, wide, &x, &y, &breaks));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_WrapParagraph)->Arg(2000);

void BM_CountWrappedLines(benchmark::State& state) {
  CountingBackend backend;
  luxFont font(backend.LoadTexture("", 0, false));
  const std::string text = Paragraph(2000);
  for (auto _ : state) benchmark::DoNotOptimize(font.CountWrappedLines(600, text));
}
BENCHMARK(BM_CountWrappedLines);

void BM_ConvertChangingText(benchmark::State& state) {
  CountingBackend backend;
  luxFont font(backend.LoadTexture("", 0, false));
  // The counter grows every iteration, so every string converted is new. The cache counter reports
  // how large the font's cache ended up after all those distinct strings.
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(font.ToWide("Time left: " + std::to_string(i++)));
  state.counters["cache"] = double(font.WideCacheSize());
}
BENCHMARK(BM_ConvertChangingText);

}  // namespace

BENCHMARK_MAIN();
